/*
 * Drives the real panel and console against the running player, off screen and with a dummy sound
 * device. Each test opens a clip, either through the console with a job or directly with
 * player_open, and then waits for pictures, positions or message boxes while Qt events are
 * processed. The player works alongside the test, so results are polled with a time limit rather
 * than read at once. The fixture counts the pictures presented and answers message boxes by
 * itself, and it closes the player after each test.
 */
#include "Kivovideoplayer.h"
#include "job_source.h"
#include "media_fixtures.h"
#include "opt_block.h"
#include "player_console.h"
#include "player_fixtures.h"
#include "player_panel.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

using namespace kivo::test;
using namespace std::chrono_literals;

namespace {

// Events are processed before each check of the condition, because the console's timer and the
// panel's signals are delivered on this thread. A plain wait_until would hold them up, and a
// condition that depends on them would not come true.
bool wait_with_events(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = 5000ms) {
    return wait_until(
        [&] {
            QCoreApplication::processEvents();
            return condition();
        },
        limit);
}

// The condition never holds, so the wait lasts its full limit and its result is ignored.
void run_events_for(std::chrono::milliseconds time) {
    wait_with_events([] { return false; }, time);
}

// Builds a job with one source file, whose facts are read from the opened container. Tests hand
// the console only a raw pointer to it, so they keep the returned owner alive while the console
// uses the job.
std::unique_ptr<_JOB_BLOCK> make_job(const std::string& file) {
    auto job = std::make_unique<_JOB_BLOCK>();
    AVFormatContext* container = nullptr;
    EXPECT_EQ(avformat_open_input(&container, file.c_str(), nullptr, nullptr), 0);
    // From here the container has an owner that outlives the reading of its facts below.
    InputContextPtr opened(container);
    job->input_files[0] = source_facts(container, file.c_str());
    job->input_file_count = 1;
    return job;
}

struct ShownBox {
    QString title;
    QString text;
};

// Shared set-up for the widget tests: a 320x240 panel, a console, and a timer that notes and
// closes message boxes. The panel's size matters, since tests compare pictures and pixel positions
// with it.
class PlayerWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        panel.resize(320, 240);
        panel.show();
        console.show();
        QObject::connect(&panel, &TPlayerPanel::picture_presented, [this] { ++pictures; });
        // Answers every message box the console or the panel opens, and notes it.
        box_closer.setInterval(20);
        // A modal box runs its own event loop, in which this timer still fires. That lets a click
        // handler that opens a box return to the test without a user.
        QObject::connect(&box_closer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // Title and text are copied before the box is closed, so they can be checked after
                // it is gone.
                boxes.push_back({box->windowTitle(), box->text()});
                box->done(QMessageBox::Ok);
            }
        });
        box_closer.start();
        run_events_for(50ms);
    }
    // Runs after a failed ASSERT too, so an open player does not carry over into the next test.
    void TearDown() override { player_close(); }

    // Play and its menu action share one state; the other buttons, the slider, their actions and
    // the refresh timer share the second. So (true, false) is a stopped console with a job,
    // (false, true) a playing one and (true, true) a paused one.
    void expect_enabled(bool play, bool others) {
        EXPECT_EQ(console.PlayBtn->isEnabled(), play);
        EXPECT_EQ(console.PlayVideo1->isEnabled(), play);
        for (QWidget* control :
             {static_cast<QWidget*>(console.PauseBtn), static_cast<QWidget*>(console.StopBtn),
              static_cast<QWidget*>(console.PrevBtn), static_cast<QWidget*>(console.NextBtn),
              static_cast<QWidget*>(console.VideoSlider)})
            EXPECT_EQ(control->isEnabled(), others) << control->objectName().toStdString();
        EXPECT_EQ(console.PauseVideo1->isEnabled(), others);
        EXPECT_EQ(console.StopVideo1->isEnabled(), others);
        EXPECT_EQ(console.VideoRefreshTimer->isActive(), others);
    }

    TPlayerPanel panel;
    TPlayerConsole console;
    QTimer box_closer;
    std::vector<ShownBox> boxes;
    int pictures = 0;
};

// Counts matching pixels in one column; `from` is included and `to` is not.
int rows_with_colour(const QImage& image, int column, QRgb colour, int from, int to) {
    int rows = 0;
    for (int y = from; y < to; ++y)
        rows += image.pixel(column, y) == colour;
    return rows;
}

} // namespace

TEST_F(PlayerWidgets, ConsoleNamesAndCaptions) {
    EXPECT_EQ(panel.objectName(), "Panel1");
    EXPECT_EQ(console.objectName(), "ControlPanel");
    EXPECT_EQ(console.PlayBtn->text(), "Play");
    EXPECT_EQ(console.PauseBtn->text(), "Pause");
    EXPECT_EQ(console.StopBtn->text(), "Stop");
    EXPECT_EQ(console.PrevBtn->text(), "Forward");
    EXPECT_EQ(console.NextBtn->text(), "Backward");
    EXPECT_EQ(console.VideoTimeLabel->text(), "00:00:00/00:00:00");
    EXPECT_EQ(console.PlayVideo1->text(), "Play Video");
    EXPECT_EQ(console.VideoRefreshTimer->interval(), 200);
    // No job has been set yet, so even Play is disabled.
    expect_enabled(false, false);
}

TEST_F(PlayerWidgets, PlayWarnsOnceThenPlaysPausesAndStops) {
    auto job = make_job(av_long_clip());
    console.set_job(job.get());
    expect_enabled(true, false);
    console.update_player_controls(true);
    expect_enabled(false, false);
    console.update_player_controls(false);

    console.PlayBtnClick();
    // The click returns only after the box was answered, so the warning is already noted here.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Warning");
    EXPECT_EQ(boxes[0].text, "This is only for previewing the source video file.");
    ASSERT_TRUE(player_is_open());
    expect_enabled(false, true);

    console.PauseBtnClick();
    EXPECT_TRUE(player_is_paused());
    expect_enabled(true, true);
    console.PlayBtnClick(); // resumes
    EXPECT_FALSE(player_is_paused());
    console.PauseBtnClick();
    console.PauseBtnClick(); // a second pause resumes too
    EXPECT_FALSE(player_is_paused());

    // A conversion disables the whole console, Play included.
    console.update_player_controls(true);
    expect_enabled(false, false);
    console.update_player_controls(false);

    console.StopBtnClick();
    EXPECT_FALSE(player_is_open());
    expect_enabled(true, false);
    console.PlayBtnClick();
    EXPECT_TRUE(player_is_open());
    // The count is still one after a stop and a second Play, so the warning was not repeated.
    EXPECT_EQ(boxes.size(), 1u);
    console.stop();
    EXPECT_FALSE(player_is_open());
}

TEST_F(PlayerWidgets, TimerMovesTheSliderAndTheTimeLabel) {
    auto job = make_job(av_long_clip());
    console.set_job(job.get());
    console.PlayBtnClick();
    ASSERT_TRUE(player_is_open());
    // The slider counts whole seconds: its maximum is 30 for the 30-second clip.
    EXPECT_TRUE(wait_with_events([&] { return console.VideoSlider->value() >= 1; }));
    EXPECT_EQ(console.VideoSlider->maximum(), 30);
    EXPECT_TRUE(console.VideoTimeLabel->text().startsWith("00:00:0"));
    EXPECT_TRUE(console.VideoTimeLabel->text().endsWith("/00:00:30"));

    // Moving the slider seeks; the timer follows the new position.
    console.VideoSlider->setValue(20);
    EXPECT_TRUE(wait_with_events([] { return player_position_seconds() >= 19; }));
    EXPECT_TRUE(wait_with_events([&] { return console.VideoSlider->value() >= 19; }));
}

TEST_F(PlayerWidgets, QuickDragOfTheSliderEndsWhereItIsLetGo) {
    auto job = make_job(av_long_clip());
    console.set_job(job.get());
    console.PlayBtnClick();
    ASSERT_TRUE(wait_with_events([this] { return pictures > 3; }));
    QSlider* slider = console.VideoSlider;
    slider->setSliderDown(true);
    // No events are processed between these positions, so the moves come faster than playback can
    // follow, and only the last one, 20, may decide where it ends up.
    for (int value : {3, 6, 9, 13, 17, 20})
        slider->setSliderPosition(value);
    slider->setSliderDown(false);
    EXPECT_TRUE(wait_with_events([] { return player_position_seconds() >= 19; }))
        << player_position_seconds();
    // Playback goes on during the wait, so the position may have passed 20 a little.
    EXPECT_LE(player_position_seconds(), 22);
}

TEST_F(PlayerWidgets, SkipWhilePausedShowsOnePictureAndStaysPaused) {
    auto job = make_job(av_long_clip());
    console.set_job(job.get());
    console.PlayBtnClick();
    ASSERT_TRUE(wait_with_events([this] { return pictures > 3; }));
    console.PauseBtnClick();
    // Gives pictures already on their way time to arrive. One that came after `seen` was noted
    // would pass for the picture of the skip.
    run_events_for(300ms);
    const QImage before = panel.current_image();
    const int seen = pictures;
    console.NextBtnClick();
    EXPECT_TRUE(player_is_paused());
    EXPECT_TRUE(wait_with_events([&] { return pictures > seen; }));
    EXPECT_NE(panel.current_image(), before);
    // The time follows once the device has played the new position's first sound.
    EXPECT_TRUE(wait_with_events([] { return player_position_seconds() >= 14; }));
    // Playback was paused shortly after the start, so one skip forward has to land between 14 and
    // 17 seconds, and the skip back must return to within 2 seconds of the start.
    EXPECT_LE(player_position_seconds(), 17);

    console.PrevBtnClick();
    EXPECT_TRUE(player_is_paused());
    EXPECT_TRUE(wait_with_events([] { return player_position_seconds() <= 2; }));
}

TEST_F(PlayerWidgets, WaveformShowsOneBandPerChannel) {
    struct Case {
        std::string file;
        int channels;
    };
    // 5.1 sound plays as stereo.
    for (const Case& c : {Case{mono_wav(), 1}, Case{stereo_wav(), 2}, Case{surround_wav(), 2}}) {
        ASSERT_TRUE(player_open(c.file, 0, 0));
        // One channel gets all 240 rows; two get 120 each, with their centres at rows 60 and 180.
        const int band = 240 / c.channels;
        // Of every fourth column, those where the trace crosses the middle of the band.
        const auto traced = [&](const QImage& image, int channel) {
            const int centre = channel * band + band / 2;
            int columns = 0;
            for (int x = 0; x < 320; x += 4)
                columns +=
                    rows_with_colour(image, x, qRgb(255, 255, 255), centre - 20, centre + 20) > 0;
            return columns;
        };
        // A busy machine's sound device may take the first sound only after a few pictures,
        // which show a flat line.
        QImage image;
        const bool every_band_traced = wait_with_events([&] {
            image = panel.current_image();
            // The size is checked first because the pixel reads below assume a 320x240 picture.
            if (image.size() != QSize(320, 240))
                return false;
            // Every fourth of 320 columns makes 80 samples, and more than 60 must show the trace.
            // The rest may fall where the tone crosses zero.
            for (int channel = 0; channel < c.channels; ++channel)
                if (traced(image, channel) <= 60)
                    return false;
            return true;
        });
        ASSERT_TRUE(every_band_traced) << c.channels << " channels";
        for (int channel = 0; channel < c.channels; ++channel) {
            // A 1/8 full-scale tone stays well inside its band.
            const int centre = channel * band + band / 2;
            // For mono the amplitude is 240 * 9 / 20 = 108 rows, so a 1/8 full-scale tone reaches
            // about 13 rows from the centre, well short of the 25 allowed here.
            EXPECT_EQ(
                rows_with_colour(image, 100, qRgb(255, 255, 255), channel * band, centre - 25), 0);
        }
        const int blue_rows = rows_with_colour(image, 10, qRgb(0, 0, 255), 0, 240);
        // A blue line separates neighbouring bands: none for mono, one for stereo, at row 120.
        EXPECT_EQ(blue_rows, c.channels - 1);
        if (c.channels == 2) {
            EXPECT_EQ(image.pixel(300, 120), qRgb(0, 0, 255));
        }
        player_close();
    }
}

TEST_F(PlayerWidgets, PanelPaintsThePlayersPicturesAtItsOwnSize) {
    ASSERT_TRUE(player_open(kivo::test::video_only_clip(), 0, 0));
    ASSERT_TRUE(wait_with_events([&] { return panel.current_image().size() == QSize(320, 240); }));
    panel.resize(400, 150);
    EXPECT_TRUE(wait_with_events([&] { return panel.current_image().size() == QSize(400, 150); }));
    // The 4:3 picture fills the height and leaves black on both sides; the panel shows it.
    const QImage painted = panel.grab().toImage();
    // At a height of 150 a 4:3 picture is 200 wide, which leaves (400 - 200) / 2 = 100 black
    // columns on each side. Columns 5 and 395 lie in those margins, and the loop below scans the
    // picture's own columns, 100 to 299.
    EXPECT_EQ(painted.pixel(5, 75), qRgb(0, 0, 0));
    EXPECT_EQ(painted.pixel(395, 75), qRgb(0, 0, 0));
    int coloured = 0;
    for (int x = 100; x < 300; ++x)
        coloured += painted.pixel(x, 40) != qRgb(0, 0, 0);
    EXPECT_GT(coloured, 150);
}

TEST_F(PlayerWidgets, UndecodableSourceShowsTheMessageAndTheConsoleFallsBack) {
    const std::string file = undecodable_wav();
    auto job = make_job(file);
    console.set_job(job.get());
    console.PlayBtnClick();
    EXPECT_FALSE(player_is_open());
    // The preview warning may be noted first, so the last box is the one examined.
    EXPECT_TRUE(wait_with_events([&] { return !boxes.empty() && boxes.back().title == "ERROR"; }));
    EXPECT_EQ(boxes.back().text.toStdString(), file + ": could not open codecs\n");
    expect_enabled(true, false);
}

TEST_F(PlayerWidgets, SourceGoneSinceTheJobWasMadeShowsTheMessage) {
    const std::string folder = kivo::test::make_temp_dir("player-gone");
    const std::string file = folder + "/gone.wav";
    std::filesystem::copy_file(mono_wav(), file);
    auto job = make_job(file);
    // The job was made while the file existed, so the failure appears only when the player opens
    // it.
    std::filesystem::remove(file);
    console.set_job(job.get());
    console.PlayBtnClick();
    EXPECT_TRUE(wait_with_events([&] { return !boxes.empty() && boxes.back().title == "ERROR"; }));
    EXPECT_EQ(boxes.back().text.toStdString(), file + ": could not open the file\n");
    EXPECT_TRUE(wait_with_events([] { return !player_is_open(); }));
    EXPECT_TRUE(wait_with_events(
        [&] { return console.PlayBtn->isEnabled() && !console.StopBtn->isEnabled(); }));
    std::filesystem::remove_all(folder);
}

int main(int argc, char** argv) {
    // The widgets are tested off screen and the sound goes nowhere, also when the test
    // list is read at build time.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The final 0 keeps a value already set in the environment. Both variables have to be in place
    // before QApplication is built, since Qt picks its platform plugin there.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
