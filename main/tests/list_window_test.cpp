// The job list's commands: Delete on a selection, "Clear Finished" and "Clear List", Space on
// the current row, and the keys of Start, Pause and Stop.

#include "converter_thread.h"
#include "media_fixtures.h"
#include "video_list_view.h"
#include "window_test_support.h"

#include <QMenu>
#include <QMenuBar>
#include <QTextEdit>

using namespace kivo::test;

// Drives the commands of the job list through a real window and checks the rows left, the message
// boxes recorded in `boxes` and the request flags of the converter. five_rows() puts a long clip
// in row 0, so a conversion is still running while a test acts on the list. stop_conversion() has
// to end that run before the next case starts a new window or the row can be cleared. `answer` is
// the reply the message boxes get, and it stays in force until a test sets it again.
class TListWindowTest : public TWindowTestCase {
    Q_OBJECT

private:
    // Five rows; the first converts (a long clip, stopped by the test) when `converting`.
    void five_rows(bool converting) {
        // With one job at a time and rows 1 to 4 unchecked below, the long clip in row 0 is the
        // only job that can be converting.
        one_job_at_a_time();
        choose_profile("MPEG-4 Video Format");
        add({long_clip(), clip_with_audio(), sound_only(), clip_with_audio(), sound_only()});
        if (!converting)
            return;
        for (int row = 1; row < 5; ++row)
            driver().check_row(row, false);
        driver().press("ConvertBtn");
        // The job reaches JOB_CONVERTING some time after the button is pressed. The callers depend
        // on that state, so the helper waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(job_at(0)->state == JOB_CONVERTING, 20000);
    }

    // File names without their folders, so that the expected lists do not depend on where the
    // clips are kept.
    QStringList sources() const {
        QStringList names;
        for (int row = 0; row < driver().list()->row_count(); ++row)
            names << QFileInfo(driver().row_text(row, COLUMN_NAME)).fileName();
        return names;
    }

    // Does nothing when no conversion runs, so a loop can call it after every case. Otherwise it
    // returns only after the wait for the end.
    void stop_conversion() {
        if (!driver().converting())
            return;
        driver().press("ConvertStopBtn");
        wait_for_end();
    }

    static QStringList names_of(const QList<QAction*>& actions) {
        QStringList names;
        for (const QAction* action : actions)
            names << action->objectName();
        return names;
    }

private slots:
    void initTestCase() {
        long_clip();
        clip_with_audio();
        sound_only();
    }

    // Delete takes every selected job but the one converting; a selection of only that job
    // keeps it with the message.
    void delete_takes_every_selected_job_but_the_converting_one() {
        // `remaining` counts from five rows: with {0, 1, 2, 4} selected only row 3 is left, and
        // with all five selected during a conversion only row 0 is. Selecting row 0 alone while it
        // converts removes nothing and is the one case that shows a message.
        const struct {
            bool converting;
            std::vector<int> selected;
            bool delete_enabled;
            int remaining;
            bool refused; // the message that the converting job stays
        } cases[] = {
            {false, {0, 1, 2, 4}, true, 1, false},
            {false, {3}, true, 4, false},
            {true, {0, 1, 2, 3, 4}, true, 1, false},
            {true, {0}, false, 5, true},
            {false, {}, false, 5, false},
        };
        for (const auto& c : cases) {
            // Each case counts its boxes from zero, also the last one, which follows the refusal.
            start_window();
            five_rows(c.converting);
            // Drops whatever selection adding the rows left, so that `selected` alone decides,
            // above all in the case that selects nothing.
            driver().list()->clearSelection();
            for (int row : c.selected)
                driver().list()->row(row)->setSelected(true);
            QCOMPARE(driver().action("DeleteBtn")->isEnabled(), c.delete_enabled);
            QCOMPARE(driver().action("Delete1")->isEnabled(), c.delete_enabled);
            QCOMPARE(driver().action("Delete2")->isEnabled(), c.delete_enabled);
            // The handler is called directly because the actions are disabled when only the
            // converting job is selected, and a disabled action would not trigger. This way the
            // message is reached.
            form->DeleteBtnClick();
            QCOMPARE(driver().list()->row_count(), c.remaining);
            QCOMPARE(int(boxes.size()), c.refused ? 1 : 0);
            if (c.refused)
                QCOMPARE(boxes[0].text,
                         QStringLiteral("You can't delete this video when it is converting"));
            // The current job is the first selected row left, or none.
            _JOB_BLOCK* first_left = driver().list()->first_selected_job();
            // When all five rows are selected during a conversion, row 0 survives still selected
            // and is the current job. Where every selected row was deleted, both sides are null
            // and the summary must be empty.
            QCOMPARE(driver().current_job(), first_left);
            if (!first_left)
                QVERIFY(driver().summary()->toPlainText().isEmpty());
            stop_conversion();
        }
        // The one row converting was kept: it is the long clip.
        QCOMPARE(sources().value(0), QStringLiteral("window_long_90s.avi"));
    }

    void clear_finished_and_clear_list() {
        QMenu* action_menu = nullptr;
        for (QAction* title : form->menuBar()->actions())
            if (title->text() == QStringLiteral("&Action"))
                action_menu = title->menu();
        QVERIFY(action_menu);
        QStringList expected = {QStringLiteral("Delete1"), QStringLiteral("ClearFinished1"),
                                QStringLiteral("ClearList1")};
        // Joining the names with commas checks that the three entries stand next to each other in
        // this order. A separator has an empty object name by default and would break the run.
        QVERIFY(names_of(action_menu->actions()).join(',').contains(expected.join(',')));
        expected = {QStringLiteral("Delete2"), QStringLiteral("ClearFinished2"),
                    QStringLiteral("ClearList2")};
        QVERIFY(names_of(driver().menu("VideoPopupMenu")->actions())
                    .join(',')
                    .contains(expected.join(',')));
        QCOMPARE(driver().action("ClearFinished1")->text(), QStringLiteral("Clear Finished"));
        QCOMPARE(driver().action("ClearList2")->text(), QStringLiteral("Clear List"));

        // Rows 1 and 3 are converted (one fails), then row 0 converts.
        five_rows(false);
        for (int row : {0, 2, 4})
            driver().check_row(row, false);
        // Without an output file name the job in row 3 fails, so "Clear Finished" is tested on a
        // failed job as well as a converted one.
        copy_text(job_at(3)->output_file_name, "");
        driver().press("ConvertBtn");
        wait_for_end();
        // Clears all check marks first, so that the second run takes row 0 and no other.
        driver().press("UnselectAll1");
        driver().check_row(0, true);
        driver().press("ConvertBtn");
        QTRY_VERIFY_WITH_TIMEOUT(job_at(0)->state == JOB_CONVERTING, 20000);
        // Row 1 is finished and about to be removed. Selecting it lets the test see that no
        // current job remains once its row is gone.
        select_rows({1});
        driver().press("ClearFinished2");
        QCOMPARE(sources(),
                 QStringList({"window_long_90s.avi", "window_sound.wav", "window_sound.wav"}));
        QVERIFY(driver().current_job() == nullptr);

        // "Clear List" asks; Cancel keeps everything, OK all but the converting job.
        answer = QMessageBox::Cancel;
        driver().press("ClearList1");
        QCOMPARE(boxes.back().caption, QStringLiteral("Query"));
        // Three rows are left and row 0 is converting, so the question counts 2.
        QCOMPARE(boxes.back().text,
                 QStringLiteral("Do you want to remove all 2 videos from the list?"));
        QCOMPARE(driver().list()->row_count(), 3);
        answer = QMessageBox::Ok;
        driver().press("ClearList2");
        QCOMPARE(sources(), QStringList({"window_long_90s.avi"}));
        stop_conversion();
        // With the conversion stopped, row 0 is no longer exempt. `answer` is still OK, so the
        // list ends up empty.
        driver().press("ClearList1");
        QCOMPARE(driver().list()->row_count(), 0);
        const auto asked = boxes.size();
        driver().press("ClearList1"); // an empty list asks nothing
        QCOMPARE(boxes.size(), asked);
    }

    // Space checks and clears the current row from whichever cell has the focus.
    void space_toggles_the_current_rows_check_box() {
        add({clip_with_audio(), sound_only()});
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        TVideoListView* list = driver().list();
        list->setFocus();
        // The check mark belongs to the name column whichever cell is current. Two presses per
        // column leave row 1 checked again for the next pass, and row 0 must stay checked
        // throughout.
        for (int column = 0; column < COLUMN_COUNT; ++column) {
            list->setCurrentIndex(list->model()->index(1, column));
            QTest::keyClick(list, Qt::Key_Space);
            QCOMPARE(list->row(1)->checkState(COLUMN_NAME), Qt::Unchecked);
            QTest::keyClick(list, Qt::Key_Space);
            QCOMPARE(list->row(1)->checkState(COLUMN_NAME), Qt::Checked);
            QCOMPARE(list->row(0)->checkState(COLUMN_NAME), Qt::Checked);
        }
    }

    // The keys are those the menus show, and work wherever the focus is in the window.
    void keys_of_start_pause_and_stop() {
        // Each command has two menu entries that must show the same key. Qt triggers neither of
        // two active shortcuts that clash, so the key presses further down also show that the
        // pairs do not get in each other's way.
        const struct {
            QAction* entry;
            QAction* list_entry;
            QKeySequence key;
        } keys[] = {
            {driver().action("StartConverting1"), driver().action("StartEncoding1"),
             QKeySequence(Qt::CTRL | Qt::Key_Return)},
            {driver().action("PauseConverting1"), driver().action("Pause1"),
             QKeySequence(Qt::CTRL | Qt::Key_P)},
            {driver().action("StopConverting1"), driver().action("Stop1"),
             QKeySequence(Qt::CTRL | Qt::Key_Period)},
        };
        for (const auto& key : keys) {
            QCOMPARE(key.entry->shortcut(), key.key);
            QCOMPARE(key.list_entry->shortcut(), key.key);
        }
        one_job_at_a_time();
        choose_profile("MPEG-4 Video Format");
        add({long_clip()});
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        select_rows({0});
        // The focus in a settings page's edit, as after typing a title.
        QWidget* title = form->findChild<QWidget*>(QStringLiteral("TitileEdit"));
        // The key goes to an edit outside the list, which shows that the shortcut belongs to the
        // whole window. Focus may arrive late, hence the wait before the key is sent.
        title->setFocus();
        QTRY_VERIFY(title->hasFocus());
        QTest::keyClick(title, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(driver().converting());
        // Pause is pressed only once the job is really converting, not merely after the run was
        // started.
        QTRY_VERIFY_WITH_TIMEOUT(job_at(0)->state == JOB_CONVERTING, 20000);
        QTest::keyClick(driver().list(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(int(driver().converter()->pause_request), 1);
        // The start key doubles as resume: during a paused run it takes pause_request from 1 back
        // to 0.
        QTest::keyClick(driver().list(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(int(driver().converter()->pause_request), 0);
        QTest::keyClick(driver().list(), Qt::Key_Period, Qt::ControlModifier);
        // The flag is read before the wait, while the run is still ending. The long clip is cut
        // off part way, so its job ends as cancelled rather than as a success.
        QCOMPARE(int(driver().converter()->stop_request), 1);
        wait_for_end();
        QCOMPARE(int(job_at(0)->error_code), int(RESULT_CANCELLED));
    }
};

int main(int argc, char* argv[]) {
    return run_window_test<TListWindowTest>(argc, argv);
}

#include "list_window_test.moc"
