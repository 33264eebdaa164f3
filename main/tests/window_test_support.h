#pragma once

// What the window tests share: sources made with the ffmpeg tool, a fresh window over fresh
// settings for each test, message boxes recorded instead of shown, and the window's driver
// (window_driver.h) for the usual moves of a user.

#include "KivoVideoMain.h"
#include "window_driver.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTest>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace kivo::test {

// 1 s 160x120 mpeg4 and 440 Hz stereo mp2, AVI.
std::string clip_with_audio();
// 1 s 440 Hz stereo pcm_s16le, WAV.
std::string sound_only();
// 90 s 320x240 mpeg4 and mp2, AVI: several seconds of work even on a fast machine.
std::string long_clip();

struct shown_box {
    QString caption;
    QString text;
};

// Each test starts with a fresh window and ends with it closed; a test case that needs more
// before each test declares its own init().
class TWindowTestCase : public QObject {
    Q_OBJECT

private slots:
    void init() { start_window(); }
    void cleanup() { form.reset(); }

protected:
    // Message boxes are recorded in `boxes` and answered with `answer`.
    void record_boxes();
    // Empty settings, no saved job list, no videos folder; then a new window.
    void start_window();

    // The window as its user meets it.
    TWindowDriver driver() const { return TWindowDriver(*form); }
    void add(const std::vector<std::string>& paths) { driver().add(paths); }
    _JOB_BLOCK* job_at(int row) const { return driver().job_at(row); }
    void select_rows(std::initializer_list<int> rows) { driver().select_rows(rows); }
    void choose_profile(const char* name) { driver().choose_profile(name); }
    // "Jobs at once": 1.
    void one_job_at_a_time() { driver().choose_jobs_at_once(1); }
    void wait_for_end() { driver().wait_for_end(); }
    QString videos() const { return home + QStringLiteral("/Videos"); }

    std::unique_ptr<TKIVOVideoForm> form;
    std::vector<shown_box> boxes;
    std::function<void(const shown_box&)> on_box;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    QString home = qEnvironmentVariable("HOME");
};

// A home of its own for the test program (settings, saved list, videos folder), no session
// bus; removed at the end.
std::string make_test_home();

template <typename Test> int run_window_test(int argc, char* argv[]) {
    const std::string home = make_test_home();
    QApplication application(argc, argv);
    Test test;
    const int status = QTest::qExec(&test, argc, argv);
    std::filesystem::remove_all(home);
    return status;
}

} // namespace kivo::test
