// What the window remembers beside "SkinName" and "outputing_path": its size and place, the
// divider between list and summary, the column widths, the profile chosen last and the
// preview's volume.

#include "Kivovideoplayer.h"
#include "media_fixtures.h"
#include "player_console.h"
#include "video_list_view.h"
#include "window_test_support.h"

#include <QComboBox>
#include <QSettings>
#include <QSlider>
#include <QSplitter>
#include <QToolButton>

using namespace kivo::test;

namespace {

// Two QSettings objects on the same organization and application names share their values within
// the process, so what the window stores can be read here at once, and what a test stores is seen
// by the next window.
QSettings program_settings() {
    return QSettings(QStringLiteral("KIVOSOFT"), QStringLiteral("KIVOMOVTOWMA"));
}

} // namespace

// Each test changes the window that init() made, starts another one over the same settings and
// checks what came back.
class TRememberedWindowTest : public TWindowTestCase {
    Q_OBJECT

private:
    // The new window is built before the assignment destroys the old one, so close() has to come
    // first and must be accepted. A failing QVERIFY leaves only this helper, not the test that
    // called it.
    void next_start() {
        QVERIFY(form->close());
        form = std::make_unique<TKIVOVideoForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

private slots:
    void initTestCase() { sound_only(); }
    void init() {
        start_window();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void the_layout_and_the_last_profile_come_back() {
        form->setGeometry(40, 50, 1100, 700);
        QTRY_COMPARE(form->size(), QSize(1100, 700));
        // The splitter fits the requested sizes to the room it has, so the sizes it reports are
        // kept for the comparison, not 700 and 300.
        driver().list_splitter()->setSizes({700, 300});
        const QList<int> divided = driver().list_splitter()->sizes();
        driver().list()->setColumnWidth(COLUMN_NAME, 301);
        driver().list()->setColumnWidth(COLUMN_OUTPUT_FILE, 222);
        choose_profile("DVD Video Format");
        // The profile is stored as soon as it is chosen, while the window is still open, and
        // without the "(*.vob)" that the box shows.
        QCOMPARE(program_settings().value(QStringLiteral("ProfileName")).toString(),
                 QStringLiteral("DVD Video Format"));
        const QRect place = form->geometry();

        next_start();
        QCOMPARE(form->geometry(), place);
        QCOMPARE(driver().list_splitter()->sizes(), divided);
        QCOMPARE(driver().list()->columnWidth(COLUMN_NAME), 301);
        QCOMPARE(driver().list()->columnWidth(COLUMN_OUTPUT_FILE), 222);
        QCOMPARE(driver().profiles()->currentText(), QStringLiteral("DVD Video Format (*.vob)"));
        // A job added now takes the restored profile, so the choice is in force and not merely
        // displayed.
        add({sound_only()});
        QCOMPARE(QString::fromUtf8(job_at(0)->profile_name), QStringLiteral("DVD Video Format"));
        // The skin and the folder are kept beside them, as before.
        QVERIFY(program_settings().contains(QStringLiteral("SkinName")));
    }

    // Values that are not of the window's keep what the window had.
    void stored_values_it_cannot_use_are_left_out() {
        const int designed_width = driver().list()->columnWidth(COLUMN_TARGET);
        const QString designed_profile = driver().profiles()->currentText();
        // The old window is gone before the settings are written, so it cannot store its own
        // values over them.
        form.reset();
        program_settings().setValue(QStringLiteral("ProfileName"), QStringLiteral("No such"));
        // Three kinds of unusable width: no number, a negative one and zero, which would leave a
        // column that cannot be seen.
        program_settings().setValue(
            QStringLiteral("ColumnWidths"),
            QStringList{QStringLiteral("wide"), QStringLiteral("-4"), QStringLiteral("0")});
        program_settings().setValue(QStringLiteral("ListSplitter"), QByteArray("garbage"));
        program_settings().setValue(QStringLiteral("WindowGeometry"), QByteArray("garbage"));
        program_settings().setValue(QStringLiteral("PreviewVolume"), 400);
        form = std::make_unique<TKIVOVideoForm>();
        QCOMPARE(driver().profiles()->currentText(), designed_profile);
        QCOMPARE(driver().list()->columnWidth(COLUMN_TARGET), designed_width);
        QVERIFY(driver().list()->columnWidth(COLUMN_NAME) > 0);
        // The stored 400 ends as 100, the value a fresh console shows.
        QCOMPARE(driver().console()->VolumeSlider->value(), 100);
        QVERIFY(form->width() > 0 && driver().list_splitter()->sizes().value(0) > 0);
    }

    // The console's volume and mute are kept, and what the player plays at.
    void the_preview_volume_is_kept() {
        TPlayerConsole* console = driver().console();
        QVERIFY(console->VolumeSlider->isEnabled());
        QVERIFY(console->MuteBtn->isEnabled());
        QCOMPARE(console->VolumeSlider->value(), 100);
        console->VolumeSlider->setValue(35);
        QCOMPARE(player_volume(), 35);
        console->MuteBtn->click();
        QCOMPARE(player_volume(), 0);
        // Muting silences the player but leaves the stored volume at 35; the mute has a key of its
        // own.
        QCOMPARE(program_settings().value(QStringLiteral("PreviewVolume")).toInt(), 35);
        QVERIFY(program_settings().value(QStringLiteral("PreviewMuted")).toBool());

        // The player's volume is moved away from 0 first, so the 0 read after the restart must
        // come from the new window applying the stored mute.
        player_set_volume(100);
        next_start();
        console = driver().console();
        QCOMPARE(console->VolumeSlider->value(), 35);
        QVERIFY(console->MuteBtn->isChecked());
        QCOMPARE(player_volume(), 0);
        console->MuteBtn->click();
        QCOMPARE(player_volume(), 35);
    }
};

int main(int argc, char* argv[]) {
    return run_window_test<TRememberedWindowTest>(argc, argv);
}

#include "remembered_window_test.moc"
