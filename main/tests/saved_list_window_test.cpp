// Nothing lost: the question before quitting with work left, and the job list saved as it
// changes and restored at the next start, also after a crash, with a damaged or newer file
// set aside and sources that have gone shown as such.

#include "job_list_store.h"
#include "media_fixtures.h"
#include "settings_pages.h"
#include "settings_pages_driving.h"
#include "video_list_view.h"
#include "window_test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSaveFile>
#include <QTextEdit>
#include <QTimer>
#include <csignal>
#include <filesystem>

using namespace kivo::test;

namespace {

// The first argument that turns this test program into the child that crashes; main() looks for
// it.
constexpr const char* CRASH_CHILD = "--change-the-list-and-crash";

// The path comes from the store itself, so the tests read and write the very file the window uses.
QString saved_file() {
    return TJobListStore::default_file();
}

// A file that cannot be opened gives the same empty result as an empty one, so a caller can poll
// for a file that is not written yet.
QByteArray contents_of(const QString& file) {
    QFile input(file);
    return input.open(QIODevice::ReadOnly) ? input.readAll() : QByteArray();
}

// Opening for writing creates the file but not its folder, so the folder is made first. The file
// is closed when the function returns, and the contents are then there for the next window to
// read.
void write_file(const QString& file, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile output(file);
    QVERIFY(output.open(QIODevice::WriteOnly));
    output.write(contents);
}

// The files set aside next to the saved list.
QStringList set_aside_files() {
    // The pattern asks for a dot after the whole file name, so the saved list itself does not
    // match, only names that continue it. The result holds bare names without the folder.
    const QFileInfo saved(saved_file());
    return QDir(saved.absolutePath())
        .entryList({saved.fileName() + QStringLiteral(".*")}, QDir::Files, QDir::Name);
}

// A copy of a fixture under a name of its own in `folder`.
std::string copy_of(const std::string& fixture, const QString& folder, const QString& name) {
    QDir().mkpath(folder);
    const QString copy = folder + QLatin1Char('/') + name;
    // QFile::copy does not overwrite, so a copy left from before has to go first.
    QFile::remove(copy);
    QFile::copy(QString::fromStdString(fixture), copy);
    return copy.toStdString();
}

} // namespace

// The tests drive the window in `form` through driver(), find the message boxes it showed in
// `boxes` and choose the reply to them with `answer`. A restart replaces the window but leaves the
// saved file as it is.
class TSavedListWindowTest : public TWindowTestCase {
    Q_OBJECT

private:
    QString sources() const { return home + QStringLiteral("/sources"); }

    // The next start of the program, over what the last one left.
    void restart_window() {
        // The old window is destroyed before the new one reads the file, and the boxes are emptied
        // in between, so those found afterwards belong to the new start. The rows come back in
        // steps, hence the wait before a test may look at them.
        form.reset();
        boxes.clear();
        form = std::make_unique<TKIVOVideoForm>();
        driver().wait_for_restore();
    }

    void type_title(const QString& title) {
        QLineEdit* edit = driver().pages()->TitileEdit;
        enter(edit, title);
    }

    // One column from top to bottom, so that it can be compared as a whole before and after a
    // restart.
    QStringList row_texts(int column) const {
        QStringList texts;
        for (int row = 0; row < driver().list()->row_count(); ++row)
            texts << driver().list()->row(row)->text(column);
        return texts;
    }

private slots:
    void initTestCase() {
        clip_with_audio();
        sound_only();
        long_clip();
    }

    // Quitting with jobs converting, or checked and not converted, asks; Cancel keeps the
    // window open and the work going.
    void quitting_with_work_left_asks_first() {
        const struct {
            const char* situation;
            QString question; // empty: none is asked
        } cases[] = {
            {"converting", QStringLiteral("Videos are being converted. Do you want to stop the "
                                          "conversion and quit?")},
            {"two waiting",
             QStringLiteral("2 checked videos are not converted yet. Do you want to quit?")},
            {"one waiting",
             QStringLiteral("A checked video is not converted yet. Do you want to quit?")},
            {"nothing left", QString()},
        };
        for (const auto& c : cases) {
            start_window();
            const std::string situation = c.situation;
            choose_profile("MPEG-4 Video Format");
            add({long_clip(), clip_with_audio()});
            // Added rows start checked. "two waiting" therefore needs no step of its own, "one
            // waiting" unchecks one of the two, and "nothing left" unchecks both.
            if (situation == "converting") {
                driver().press("ConvertBtn");
                // Pressing the button is not enough: the question about a running conversion is
                // expected only once a job has really begun.
                QTRY_VERIFY_WITH_TIMEOUT(job_at(0)->state == JOB_CONVERTING, 20000);
            } else if (situation == "one waiting") {
                driver().check_row(0, false);
            } else if (situation == "nothing left") {
                driver().press("UnselectAll1");
            }
            form->show();
            answer = QMessageBox::Cancel;
            // close() returns false when the window refuses to go. With Cancel as the answer that
            // happens exactly in the cases that ask a question.
            QCOMPARE(form->close(), c.question.isEmpty());
            QCOMPARE(int(boxes.size()), c.question.isEmpty() ? 0 : 1);
            if (c.question.isEmpty()) {
                QVERIFY(!form->isVisible());
                continue;
            }
            QCOMPARE(boxes[0].caption, QStringLiteral("Query"));
            QCOMPARE(boxes[0].text, c.question);
            QVERIFY(form->isVisible());
            // Cancel must not disturb the work: a running conversion still runs, and the waiting
            // cases have not started one.
            QCOMPARE(driver().converting(), situation == "converting");
            // The same window is closed once more, now with consent, and this also ends a running
            // conversion.
            answer = QMessageBox::Ok;
            QVERIFY(form->close());
            QVERIFY(!driver().converting());
        }
    }

    // Sources, profiles, changed settings, check boxes, output names and results come back.
    void the_list_comes_back_at_the_next_start() {
        one_job_at_a_time();
        choose_profile("MPEG-4 Video Format");
        add({clip_with_audio(), sound_only(), clip_with_audio()});
        // Edits go to the selected row. Row 0 gets a title and the AVI profile, row 1 is only
        // unchecked, and row 2 gets an output name of its own, so each row differs from the others
        // in what must be restored.
        select_rows({0});
        type_title(QStringLiteral("Der erste Titel"));
        choose_profile("AVI - Audio-Video Interleaved");
        driver().check_row(1, false);
        select_rows({2});
        enter(driver().pages()->OutputVideoFileEdit, videos() + QStringLiteral("/my own name.mp4"));
        driver().press("ConvertBtn");
        wait_for_end();
        // The records are taken after the conversion, so they hold the results too, and as values,
        // because the jobs go away with the window.
        std::vector<_JOB_RECORD> before;
        for (int row = 0; row < 3; ++row)
            before.push_back(job_record(*job_at(row)));
        const QStringList checks = row_texts(COLUMN_TARGET);
        QVERIFY(form->close());

        restart_window();
        QCOMPARE(driver().list()->row_count(), 3);
        for (int row = 0; row < 3; ++row) {
            const _JOB_RECORD after = job_record(*job_at(row));
            QCOMPARE(after.source, before[row].source);
            QVERIFY(after.fields == before[row].fields);
        }
        QCOMPARE(row_texts(COLUMN_TARGET), checks);
        QCOMPARE(job_at(0)->title, std::string("Der erste Titel"));
        QCOMPARE(QString::fromUtf8(job_at(0)->profile_name),
                 QStringLiteral("AVI - Audio-Video Interleaved"));
        QCOMPARE(driver().list()->row(1)->checkState(COLUMN_NAME), Qt::Unchecked);
        QCOMPARE(int(job_at(0)->state), int(JOB_FINISHED));
        // Row 1 was unchecked when the conversion started, so it is still waiting while row 0 has
        // finished.
        QCOMPARE(int(job_at(1)->state), int(JOB_WAITING));
        QCOMPARE(driver().row_text(2, COLUMN_OUTPUT_FILE),
                 videos() + QStringLiteral("/my own name.mp4"));
        // The message of a finished job is shown again when its row is selected, although this
        // window has converted nothing.
        select_rows({0});
        QCOMPARE(driver().status_text(),
                 QStringLiteral("The Video converting has been successufully done!"));
        QVERIFY(boxes.empty());
    }

    // A source gone since is shown with its name, marked, and never converted; it is kept in
    // the list, so that it is a job again once the file is back.
    void a_source_that_has_gone_is_shown_and_kept() {
        // Both sources are copies, so that renaming one does not take the shared fixture away from
        // other tests.
        const std::string kept = copy_of(clip_with_audio(), sources(), QStringLiteral("kept.avi"));
        const std::string gone = copy_of(clip_with_audio(), sources(), QStringLiteral("gone.avi"));
        add({kept, gone});
        // Both rows are converted first, so the row whose source goes away was saved with a
        // success and an output file.
        driver().press("ConvertBtn");
        wait_for_end();
        QVERIFY(form->close());
        // The file is moved between the two windows, so the loss is first met while the list is
        // being restored.
        QFile::rename(QString::fromStdString(gone), sources() + QStringLiteral("/away.avi"));

        restart_window();
        QCOMPARE(driver().list()->row_count(), 2);
        TJobItem* missing = driver().list()->row(1);
        QVERIFY(missing->source_missing());
        QCOMPARE(missing->text(COLUMN_NAME), QString::fromStdString(gone));
        QCOMPARE(missing->text(COLUMN_STATUS), QStringLiteral("Missing"));
        // Drawn as its text, not as the "Success" it had: no blue in its status cell.
        form->resize(1400, 800);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Looks through the pixels of one status cell for a strong blue: blue above 150 with red
        // and green both below 100. A pixel of (40, 80, 200) counts, a grey of (160, 160, 160)
        // does not.
        const auto status_has_blue = [this](int row) {
            TVideoListView* list = driver().list();
            const QRect cell = list->visualRect(list->model()->index(row, COLUMN_STATUS));
            const QImage image = list->viewport()->grab().toImage();
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    if (const QColor seen = image.pixelColor(x, y);
                        seen.blue() > 150 && seen.red() < 100 && seen.green() < 100)
                        return true;
            return false;
        };
        // Row 0 succeeded and does show blue, which proves that the search can find it; without
        // this the check on row 1 could pass for the wrong reason.
        QVERIFY(status_has_blue(0));
        QVERIFY(!status_has_blue(1));
        QCOMPARE(missing->text(COLUMN_TARGET), QStringLiteral("WMA - Windows Media Audio"));
        QVERIFY(missing->toolTip(COLUMN_NAME)
                    .startsWith(QStringLiteral("The source file is no longer there!")));
        select_rows({1});
        // A selected row without its source yields no current job, so code that uses current_job()
        // must be ready for null even with a selection. The summary and the status line still tell
        // the user about the row.
        QVERIFY(driver().current_job() == nullptr);
        QVERIFY(driver().summary()->toPlainText().contains(QString::fromStdString(gone)));
        QCOMPARE(driver().status_text(),
                 QStringLiteral("ERROR: The source file is no longer there!"));
        // Start converts the other row and leaves this one alone.
        const QString gone_output = QString::fromUtf8(job_at(1)->output_file_name);
        // The output of the first conversion is removed, so that a file of this name further down
        // could only come from converting the missing row.
        QVERIFY(QFile::remove(gone_output));
        // Row 0 is put back to waiting, so that finding it finished again shows that the second
        // run did take place.
        job_at(0)->state = JOB_WAITING;
        driver().press("ConvertBtn");
        wait_for_end();
        QCOMPARE(int(job_at(0)->state), int(JOB_FINISHED));
        QVERIFY(!QFile::exists(gone_output));
        QVERIFY(form->close());

        QFile::rename(sources() + QStringLiteral("/away.avi"), QString::fromStdString(gone));
        restart_window();
        QCOMPARE(driver().list()->row_count(), 2);
        QVERIFY(!driver().list()->row(1)->source_missing());
        // With the file back the row is a full job again: it has its one input file and the check
        // mark it was saved with.
        QCOMPARE(job_at(1)->input_file_count, 1);
        QCOMPARE(driver().list()->row(1)->checkState(COLUMN_NAME), Qt::Checked);
    }

    // A file that cannot be read as a list, or a newer one, is set aside whole with a message;
    // the window starts with what could be read.
    void a_damaged_or_newer_file_is_set_aside() {
        // A sound job as JSON text, to be placed beside a bad one in the last case.
        const QByteArray good_job =
            QJsonDocument(saved_job({clip_with_audio(), {{"title", "good"}}}, true)).toJson();
        // A list cut off in its first text, with bytes that are no UTF-8.
        static constexpr char cut_off[] = "{\"format\": \"kivo-video-conv\x00\xff garbage";
        const struct {
            // Names the case in a failure message.
            const char* what;
            QByteArray contents;
            const char* aside;  // the name's middle part
            const char* starts; // the message's start
            int rows;
        } cases[] = {
            {"not JSON", QByteArray(cut_off, sizeof cut_off - 1), "damaged",
             "The saved job list is damaged (", 0},
            {"no list", "{\"format\": \"something else\", \"version\": 1, \"jobs\": []}", "damaged",
             "The saved job list is damaged (it is no job list of this program)", 0},
            {"newer",
             "{\"format\": \"kivo-video-converter job list\", \"version\": 2, \"jobs\": []}",
             "newer", "The saved job list was written by a newer version of the program.", 0},
            {"one bad job",
             "{\"format\": \"kivo-video-converter job list\", \"version\": 1, \"jobs\": [" +
                 good_job + ", {\"source\": 7}]}",
             "damaged", "1 jobs of the saved job list could not be read.", 1},
        };
        for (const auto& c : cases) {
            start_window();
            // The window is destroyed before the file is written, so it cannot save its own list
            // over the prepared contents.
            form.reset();
            write_file(saved_file(), c.contents);
            restart_window();
            // The message may appear a little after the rows are restored, so it is waited for.
            QTRY_COMPARE(int(boxes.size()), 1);
            QCOMPARE(boxes[0].caption, QStringLiteral("Warning"));
            QVERIFY2(boxes[0].text.startsWith(QString::fromLatin1(c.starts)),
                     qPrintable(boxes[0].text));
            const QStringList aside = set_aside_files();
            // One file for each round: start_window() has to leave nothing from the round before,
            // or the count would grow from case to case.
            QCOMPARE(aside.size(), 1);
            QVERIFY2(aside[0].contains(QLatin1String(c.aside)), c.what);
            // The message names the file set aside, so the user can find it.
            QVERIFY(boxes[0].text.contains(aside[0]));
            // Set aside whole means byte for byte, including the zero byte and the broken text of
            // the first case.
            QCOMPARE(
                contents_of(QFileInfo(saved_file()).absolutePath() + QLatin1Char('/') + aside[0]),
                c.contents);
            // In "one bad job" the sound entry is kept and the one whose source is a number is
            // dropped, which leaves one row; the other cases start empty.
            QCOMPARE(driver().list()->row_count(), c.rows);
            if (c.rows == 1)
                QCOMPARE(job_at(0)->title, std::string("good"));
            // The list is saved again as it goes on.
            add({sound_only()});
            QVERIFY(form->close());
            QVERIFY(QFile::exists(saved_file()));
            restart_window();
            // The added job joins what was read, so 0 rows become 1, and 1 becomes 2. No message
            // this time: the file written since then reads without complaint.
            QCOMPARE(driver().list()->row_count(), c.rows + 1);
            QVERIFY(boxes.empty());
        }
    }

    // The program killed right after a change: the change was saved a moment after it was
    // made, and the next start has it.
    void a_crash_after_a_change_loses_nothing() {
        // The child works on the same saved list, so this process gives up its window first and
        // cannot write to the file as well.
        form.reset();
        QProcess child;
        // What the child writes to its error output appears in that of the test, which helps when
        // it fails.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(CRASH_CHILD), QString::fromStdString(clip_with_audio()),
                     QString::fromStdString(sound_only())});
        // Twice the 60 seconds the child allows itself for the save, so a child that gives up can
        // still end by itself and be told apart from one that hangs.
        QVERIFY(child.waitForFinished(120000));
        // Death by SIGKILL counts as a crash, while the child's `return 1` is a normal exit. This
        // line therefore also fails when the change never reached the disk.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        restart_window();
        QCOMPARE(driver().list()->row_count(), 2);
        QCOMPARE(job_at(0)->title, std::string("changed before the crash"));
        QCOMPARE(driver().list()->row(1)->checkState(COLUMN_NAME), Qt::Unchecked);
        QCOMPARE(QString::fromUtf8(job_at(1)->profile_name), QStringLiteral("WAV Format"));
    }

    // 5000 saved jobs come back in steps: the window's events keep being served meanwhile.
    void five_thousand_jobs_come_back_while_the_window_responds() {
        constexpr int JOBS = 5000;
        const QString folder = home + QStringLiteral("/many");
        QDir().mkpath(folder);
        QList<QJsonObject> jobs;
        for (int index = 0; index < JOBS; ++index) {
            const std::string link =
                (folder + QStringLiteral("/clip%1.wav").arg(index)).toStdString();
            // Hard links give 5000 separate names without copying the sound 5000 times. The folder
            // has to be on the same file system as the fixture, and a link that cannot be made
            // throws.
            std::filesystem::create_hard_link(sound_only(), link);
            // Even rows are saved as checked and odd ones as unchecked, so the last row, 4999,
            // must come back unchecked.
            jobs << saved_job({link, {{"title", std::to_string(index)}}}, index % 2 == 0);
        }
        form.reset();
        // The list is written through the store directly, which spares the test adding 5000 files
        // in a window. An empty result means that it was saved.
        QVERIFY(TJobListStore().save(jobs).isEmpty());

        int ticks = 0;
        int rows_at_first_tick = -1;
        // restart_window() is not used here because it would wait until the restore is over, and
        // the restore is what has to be watched.
        form = std::make_unique<TKIVOVideoForm>();
        QTimer tick;
        // The timer can fire only when the event loop gets its turn. Ticks are counted only while
        // the restore is running, so those before or after it prove nothing, and the first tick
        // that sees rows notes how many there are.
        connect(&tick, &QTimer::timeout, this, [&] {
            if (!driver().restoring())
                return;
            ++ticks;
            if (rows_at_first_tick < 0 && driver().list()->row_count() > 0)
                rows_at_first_tick = driver().list()->row_count();
        });
        tick.start(20);
        // This wait runs the event loop that serves both the restore and the timer. It allows ten
        // minutes.
        QTRY_VERIFY_WITH_TIMEOUT(driver().list()->row_count() == JOBS, 600000);
        tick.stop();
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
        // A number strictly between 0 and 5000 shows that a tick came in the middle of the work. A
        // restore done in one go would leave -1 here, since no tick would see part of the list.
        QVERIFY(rows_at_first_tick > 0 && rows_at_first_tick < JOBS);
        QCOMPARE(job_at(JOBS - 1)->title, std::to_string(JOBS - 1));
        QCOMPARE(driver().list()->row(JOBS - 1)->checkState(COLUMN_NAME), Qt::Unchecked);
        QVERIFY(boxes.empty());
    }
};

namespace {

// The child of a_crash_after_a_change_loses_nothing: adds the files, changes the list as a
// user does, waits until the change is on disk and kills itself.
int change_the_list_and_crash(int argc, char* argv[]) {
    // The child never enters the test harness, so it needs an application object and a driver of
    // its own.
    QApplication application(argc, argv);
    TKIVOVideoForm form;
    TWindowDriver user(form);
    std::vector<std::string> files;
    // The files start at index 2, after the program's name and the argument that chose this
    // branch.
    for (int index = 2; index < argc; ++index)
        files.push_back(argv[index]);
    user.add(files);
    // The row is selected before each edit, since the title and the profile go to the selected
    // job: the title to row 0, WAV to row 1.
    user.select_rows({0});
    enter(user.pages()->TitileEdit, QStringLiteral("changed before the crash"));
    user.select_rows({1});
    pick(user.profiles(), QStringLiteral("WAV Format (*.wav)"));
    user.check_row(1, false);
    // The wait keeps the event loop running, without which a save that is due a moment later would
    // not happen. The file is read again and again until both texts are in it; a file not there
    // yet reads as empty and simply means waiting on.
    const bool saved = QTest::qWaitFor(
        [] {
            const QByteArray contents = contents_of(saved_file());
            return contents.contains("changed before the crash") && contents.contains("WAV Format");
        },
        60000);
    if (!saved)
        return 1;
    // SIGKILL cannot be caught, so no destructor and no closing of the window gets a chance to
    // save. The next start finds only what was on disk before this line.
    std::raise(SIGKILL);
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    // The child's branch comes before the harness, which would otherwise run all the tests again
    // inside the child. The argument is made a std::string so that the text is compared and not
    // two pointers.
    if (argc > 1 && std::string(argv[1]) == CRASH_CHILD)
        return change_the_list_and_crash(argc, argv);
    return run_window_test<TSavedListWindowTest>(argc, argv);
}

#include "saved_list_window_test.moc"
