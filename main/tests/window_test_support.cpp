/*
 * Gives each window test a clean start. make_test_home points HOME and the XDG folders into a
 * temporary directory; it must run before start_window, which deletes the folders found through
 * them and then builds a new window.
 */
#include "window_test_support.h"

#include "media_fixtures.h"
#include "message_box.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <cstdlib>
#include <sys/stat.h>

namespace kivo::test {

std::string clip_with_audio() {
    return fixture("window_clip.avi");
}

std::string sound_only() {
    return fixture("window_sound.wav");
}

std::string long_clip() {
    return fixture("window_long_90s.avi");
}

void TWindowTestCase::record_boxes() {
    set_message_box_handler(
        [this](const QString& caption, const QString& text, QMessageBox::StandardButtons) {
            // Stored before on_box runs, while answer is read after it, so on_box can still choose
            // the reply to this very box.
            boxes.push_back({caption, text});
            if (on_box)
                on_box(boxes.back());
            return answer;
        });
}

void TWindowTestCase::start_window() {
    // The old window goes first, so nothing it writes while closing survives the clearing.
    form.reset();
    QSettings(QStringLiteral("KIVOSOFT"), QStringLiteral("KIVOMOVTOWMA")).clear();
    QDir(videos()).removeRecursively();
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).removeRecursively();
    boxes.clear();
    on_box = nullptr;
    answer = QMessageBox::Ok;
    // Installed before the window exists, so a box shown during its construction is recorded too.
    record_boxes();
    form = std::make_unique<TKIVOVideoForm>();
}

std::string make_test_home() {
    const std::string home = make_temp_dir("kivo-window-test");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    // No session bus but one a test starts itself.
    const std::string runtime = home + "/run";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_VIDEOS_DIR");
    return home;
}

} // namespace kivo::test
