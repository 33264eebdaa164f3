#include "Kivovideoplayer.h"
#include "command.h"
#include "media_fixtures.h"
#include "player_fixtures.h"
#include "player_snapshot.h"
#include "protocol_like_names.h"
#include "test_host.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <thread>
#include <vector>

using namespace kivo::test;
using namespace std::chrono_literals;

namespace {

class PlayerCore : public ::testing::Test {
protected:
    void SetUp() override {
        player_set_display_size(320, 240);
        player_prepare_host(&host);
    }
    void TearDown() override {
        player_close();
        player_prepare_host(nullptr);
    }
    double position() const { return player_snapshot().position; }
    // Waits until a new picture has been presented after the call.
    bool wait_for_pictures(int count) {
        const int seen = host.presented();
        return wait_until([&] { return host.presented() >= seen + count; });
    }

    TestHost host;
};

uint32_t pixel(const PlayerImage& image, int x, int y) {
    return image.pixels[static_cast<size_t>(y) * image.width + x];
}

// How often each thread of this process has gone to sleep so far, by thread id: its
// voluntary context switches. (Being preempted on a busy machine is not counted.)
std::map<std::string, long> thread_switches() {
    std::map<std::string, long> switches;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        const std::string key = "voluntary_ctxt_switches:";
        for (std::string line; std::getline(status, line);)
            if (line.rfind(key, 0) == 0)
                switches[task.path().filename().string()] = std::stol(line.substr(key.size()));
    }
    return switches;
}

// How often a second the threads of this process woke up during `span` (or longer, on a busy
// machine).
double wakeups_a_second_during(std::chrono::milliseconds span) {
    const std::map<std::string, long> before = thread_switches();
    const double seconds = watch_for(span).count();
    long wakeups = 0;
    for (const auto& [thread, count] : thread_switches())
        if (const auto earlier = before.find(thread); earlier != before.end())
            wakeups += count - earlier->second;
    return wakeups / seconds;
}

// Waits until the player's clock stands still in its pause, then until the sound device has
// asked for `buffers` more (silent) buffers; a file without sound has no device and nothing
// that runs while paused: for it, the same while of wall time.
void wait_while_still(int buffers = 8) {
    ASSERT_TRUE(wait_until([] { return player_snapshot().clock_still; }))
        << "the clock did not stop in the pause";
    if (!player_snapshot().audio_open) {
        watch_for(std::chrono::milliseconds(buffers * 100));
        return;
    }
    const int handed = player_snapshot().sound_buffers;
    ASSERT_TRUE(wait_until([&] { return player_snapshot().sound_buffers >= handed + buffers; }));
}

} // namespace

TEST_F(PlayerCore, OpensAndClosesRepeatedlyWithoutLeftovers) {
    const std::string files[] = {kivo::test::av_clip(), kivo::test::video_only_clip(),
                                 kivo::test::audio_only_clip(), undecodable_wav()};
    for (int round = 0; round < 12; ++round) {
        const std::string& file = files[round % 4];
        const bool playable = round % 4 != 3;
        EXPECT_EQ(player_open(file, 0, 0), playable) << file;
        EXPECT_EQ(player_is_open(), playable);
        // Closed at once, or after a little playing.
        if (playable) {
            EXPECT_TRUE(wait_until([&] { return position() >= round % 3 * 0.06; })) << file;
        }
        if (round % 2 == 0)
            player_close();
        // Otherwise the next open closes this player first.
    }
    player_close();
    EXPECT_FALSE(player_is_open());
    EXPECT_EQ(player_position_seconds(), 0);
    EXPECT_EQ(player_duration_seconds(), 0);
}

TEST_F(PlayerCore, VideoOnlyFilePlaysOnItsOwnClock) {
    const auto opened = std::chrono::steady_clock::now();
    ASSERT_TRUE(player_open(video_only_long_clip(), 0, 0));
    const PlayerSnapshot snapshot = player_snapshot();
    EXPECT_FALSE(snapshot.audio_open);
    EXPECT_TRUE(snapshot.video_open);
    EXPECT_EQ(player_duration_seconds(), 6);
    // Real-time pace: neither stuck at the start nor racing through the file, which a busy
    // machine plays later, never sooner.
    double most_ahead = -1.0;
    EXPECT_TRUE(wait_until([&] {
        const double now = position();
        const std::chrono::duration<double> since = std::chrono::steady_clock::now() - opened;
        most_ahead = std::max(most_ahead, now - since.count());
        return now >= 1.0;
    })) << position();
    EXPECT_LT(most_ahead, 0.1);
}

TEST_F(PlayerCore, PicturesFollowTheirOwnClockWhenNoAudioDeviceOpens) {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = driver ? driver : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const bool opened = player_open(av_long_clip(), 0, 0);
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(player_snapshot().audio_open);
    EXPECT_TRUE(player_snapshot().video_open);
    EXPECT_TRUE(wait_until([&] { return position() > 0.3; }));
}

TEST_F(PlayerCore, SeekLandsNearTheTargetAndTheLastRequestWins) {
    ASSERT_TRUE(player_open(av_long_clip(), 0, 0));
    ASSERT_EQ(player_duration_seconds(), 30);
    // A quick drag of the slider: only where it ends counts.
    player_seek_seconds(5);
    player_seek_seconds(12);
    player_seek_seconds(20);
    EXPECT_TRUE(wait_until([] { return !player_snapshot().seek_pending; }));
    EXPECT_TRUE(wait_until([&] { return position() >= 19.0; })) << position();
    EXPECT_LT(position(), 21.5);

    player_seek_seconds(40); // beyond the end: nothing to seek to
    EXPECT_FALSE(player_snapshot().seek_pending);
}

TEST_F(PlayerCore, SkipsMoveFifteenSecondsAndStopAtTheStart) {
    ASSERT_TRUE(player_open(av_long_clip(), 0, 0));
    player_seek_seconds(10);
    ASSERT_TRUE(wait_until([] { return player_position_seconds() == 10; }));
    player_skip_forward();
    EXPECT_TRUE(wait_until([] { return player_position_seconds() >= 24; }));
    EXPECT_LE(player_position_seconds(), 26);
    player_seek_seconds(10);
    ASSERT_TRUE(wait_until([] { return player_position_seconds() == 10; }));
    player_skip_backward();
    EXPECT_TRUE(wait_until([] { return player_position_seconds() == 0; }));
}

TEST_F(PlayerCore, PauseFreezesTheClockAndResumesFromThere) {
    for (const std::string& file : {av_long_clip(), video_only_long_clip()}) {
        ASSERT_TRUE(player_open(file, 0, 0));
        ASSERT_TRUE(wait_until([&] { return position() > 0.3; })) << file;
        player_toggle_pause();
        EXPECT_TRUE(player_is_paused());
        // The sound already handed to the device still plays out.
        ASSERT_TRUE(wait_until([] { return player_snapshot().clock_still; })) << file;
        const double frozen = position();
        wait_while_still();
        EXPECT_DOUBLE_EQ(position(), frozen) << file;
        // From there at its pace, the pause left out: never ahead of the time since the resume.
        const auto resumed = std::chrono::steady_clock::now();
        player_toggle_pause();
        EXPECT_FALSE(player_is_paused());
        EXPECT_TRUE(wait_until([&] { return position() > frozen + 0.1; })) << file;
        const std::chrono::duration<double> since = std::chrono::steady_clock::now() - resumed;
        EXPECT_LT(position() - frozen, since.count() + 0.25) << file;
        player_close();
    }
}

TEST_F(PlayerCore, StreamChoiceOfTheWrongKindFallsBack) {
    // av_clip holds the video as stream 1 and the sound as stream 2 (1-based).
    struct Case {
        int video_choice;
        int audio_choice;
    };
    for (const Case c : {Case{0, 0}, Case{2, 1}, Case{9, 7}, Case{1, 2}}) {
        ASSERT_TRUE(player_open(kivo::test::av_clip(), c.video_choice, c.audio_choice));
        const PlayerSnapshot snapshot = player_snapshot();
        EXPECT_EQ(snapshot.video_index, 0) << c.video_choice;
        EXPECT_EQ(snapshot.audio_index, 1) << c.audio_choice;
        player_close();
    }
}

TEST_F(PlayerCore, UndecodableFileReportsAndLeavesNoPlayer) {
    const std::string file = undecodable_wav();
    EXPECT_FALSE(player_open(file, 0, 0));
    EXPECT_FALSE(player_is_open());
    ASSERT_EQ(host.errors().size(), 1u);
    EXPECT_EQ(host.errors()[0], file + ": could not open codecs\n");

    // A file that is not media at all is said to be so, and leaves no player either.
    const std::string not_media = kivo::test::not_media_file();
    EXPECT_FALSE(player_open(not_media, 0, 0));
    EXPECT_FALSE(player_is_open());
    ASSERT_EQ(host.errors().size(), 2u);
    EXPECT_EQ(host.errors()[1].rfind(not_media + ": could not ", 0), 0u) << host.errors()[1];
}

// Relative names as a job from the command line carries them: each names the file.
TEST_F(PlayerCore, NamesThatLookLikeProtocolsAreFiles) {
    const std::string folder = kivo::test::make_temp_dir("player-names");
    kivo::test::make_protocol_like_files(folder, kivo::test::video_only_clip());
    const kivo::test::CurrentFolder inside(folder);
    for (const std::string& name : kivo::test::protocol_like_names()) {
        ASSERT_TRUE(player_open(name, 0, 0)) << name;
        EXPECT_TRUE(player_snapshot().video_open) << name;
        player_close();
    }
    std::filesystem::remove_all(folder);
}

TEST_F(PlayerCore, OneSideWithoutDecoderLeavesTheOtherPlaying) {
    ASSERT_TRUE(player_open(clip_without_audio_decoder(), 0, 0));
    EXPECT_FALSE(player_snapshot().audio_open);
    EXPECT_TRUE(player_snapshot().video_open);
    EXPECT_TRUE(wait_for_pictures(3));
    // The audio device was given back: the next file plays with sound.
    ASSERT_TRUE(player_open(kivo::test::av_clip(), 0, 0));
    EXPECT_TRUE(player_snapshot().audio_open);
    player_close();

    // Sound alone, and no waveform, since the file has a video stream.
    ASSERT_TRUE(player_open(clip_without_video_decoder(), 0, 0));
    EXPECT_TRUE(player_snapshot().audio_open);
    EXPECT_FALSE(player_snapshot().video_open);
    EXPECT_FALSE(player_snapshot().show_waveform);
    const int presented = host.presented();
    EXPECT_TRUE(wait_until([&] { return position() > 0.3; }));
    EXPECT_EQ(host.presented(), presented);
}

TEST_F(PlayerCore, FirstPictureShowsTheColoursTheFileHolds) {
    const std::string file = colour_bars_clip();
    const kivo::test::CommandResult oracle =
        kivo::test::run_command({"ffmpeg", "-v", "error", "-i", file, "-frames:v", "1", "-f",
                                 "rawvideo", "-pix_fmt", "rgb24", "-"});
    ASSERT_EQ(oracle.output.size(), 320u * 240u * 3u);
    ASSERT_TRUE(player_open(file, 0, 0));
    ASSERT_TRUE(wait_until([&] { return host.presented() > 0; }));
    const auto image = host.last_image();
    ASSERT_EQ(image->width, 320);
    ASSERT_EQ(image->height, 240);
    // The centre of each of the seven bars and of the lower strips.
    for (int y : {40, 170, 220}) {
        for (int bar = 0; bar < 7; ++bar) {
            const int x = bar * 320 / 7 + 320 / 14;
            const uint32_t shown = pixel(*image, x, y);
            const auto* expected =
                reinterpret_cast<const uint8_t*>(oracle.output.data()) + (y * 320 + x) * 3;
            const int channels[3] = {static_cast<int>(shown >> 16 & 0xff),
                                     static_cast<int>(shown >> 8 & 0xff),
                                     static_cast<int>(shown & 0xff)};
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(channels[c], expected[c], 16) << "bar " << bar << " row " << y;
        }
    }
}

TEST_F(PlayerCore, WidePixelsKeepTheirDisplayAspectAndPanelSizeChangesReachThePlayer) {
    player_set_display_size(480, 480);
    ASSERT_TRUE(player_open(wide_pixels_clip(), 0, 0));
    ASSERT_TRUE(wait_until([&] {
        const auto image = host.last_image();
        return image && image->width == 480;
    }));
    // 320x240 at 2:1 pixels is 8:3: full width, 180 rows high, centred.
    auto image = host.last_image();
    ASSERT_EQ(image->height, 480);
    EXPECT_EQ(pixel(*image, 240, 140), 0xff000000u);
    EXPECT_NE(pixel(*image, 240, 240), 0xff000000u);
    EXPECT_EQ(pixel(*image, 240, 340), 0xff000000u);

    player_set_display_size(200, 100);
    ASSERT_TRUE(wait_until([&] { return host.last_image()->width == 200; }));
    EXPECT_EQ(host.last_image()->height, 100);
}

TEST_F(PlayerCore, SeekAfterTheLastKeyFramePlaysOnFromTheKeyFrameBefore) {
    // The demultiplexers of these containers fail such a seek after reading to the end.
    for (const char* extension : {"mp4", "mkv", "avi"}) {
        ASSERT_TRUE(player_open(late_key_frames_clip(extension), 0, 0));
        ASSERT_TRUE(wait_for_pictures(2));
        player_seek_seconds(11); // the last key frame is at 10 s
        EXPECT_TRUE(wait_until([] { return player_snapshot().picture_time >= 9.9; }))
            << extension << " " << player_snapshot().picture_time;
        EXPECT_TRUE(wait_until([&] { return position() >= 11.2; }))
            << extension << " " << position();
        player_close();
    }
}

// Every picture the file holds is shown, and the time reaches the end: also when the
// sound ends in silence (tiny packets) or before the pictures do.
TEST_F(PlayerCore, PlaysEverythingToTheEndOfTheFile) {
    struct Case {
        std::string file;
        double last_picture;
    };
    for (const Case& c : {Case{silent_tail_clip(), 2.96}, Case{short_sound_clip(), 2.96},
                          Case{held_back_pictures_clip(), 1.96}}) {
        const int frames = std::stoi(kivo::test::probe_value(c.file, "stream=nb_frames", "v:0"));
        ASSERT_TRUE(player_open(c.file, 0, 0));
        const int duration = player_duration_seconds();
        EXPECT_TRUE(wait_until([&] { return player_snapshot().pictures_shown >= frames; }))
            << c.file << ": " << player_snapshot().pictures_shown << " of " << frames;
        EXPECT_NEAR(player_snapshot().picture_time, c.last_picture, 0.001) << c.file;
        // The time keeps up with the pictures.
        EXPECT_GE(position(), c.last_picture - 0.05) << c.file;
        EXPECT_TRUE(wait_until([&] { return player_position_seconds() == duration; }))
            << c.file << ": " << position();
        player_close();
    }
}

TEST_F(PlayerCore, PicturesOfAVariableRateFileStayForTheirOwnTime) {
    // 25 fps up to 0.5 s, then 5 fps up to 2.4 s: the last picture is due 2.44 s after the
    // file opens (the first waits one 25 fps picture's time). A busy machine shows pictures
    // later, never sooner; pictures timed by the one before them come 0.16 s early.
    const auto opened = std::chrono::steady_clock::now();
    ASSERT_TRUE(player_open(variable_rate_clip(), 0, 0));
    ASSERT_TRUE(wait_until([] { return player_snapshot().picture_time >= 2.39; }));
    const std::chrono::duration<double> shown = std::chrono::steady_clock::now() - opened;
    EXPECT_GE(shown.count(), 2.40);
}

TEST_F(PlayerCore, PausedOrFinishedPlayerLetsItsThreadsSleep) {
    struct Case {
        std::string file;
        bool pause; // else play to the end
    };
    for (const Case& c : {Case{av_long_clip(), true}, Case{short_sound_clip(), false},
                          Case{mono_wav(), true}, Case{mono_wav(), false}}) {
        ASSERT_TRUE(player_open(c.file, 0, 0));
        ASSERT_TRUE(wait_until([&] { return position() > 0.3; }));
        if (c.pause)
            player_toggle_pause();
        else
            ASSERT_TRUE(
                wait_until([] { return player_position_seconds() == player_duration_seconds(); }));
        // What was handed to the sound device plays out first.
        ASSERT_TRUE(wait_until([] { return player_snapshot().sound_heard_out; })) << c.file;
        // The sound device asks for a buffer some 11 times a second; nothing else wakes.
        EXPECT_LT(wakeups_a_second_during(1000ms), 30)
            << c.file << (c.pause ? " paused" : " at the end");
        player_close();
    }
}

// Standing at the end leaves the picture schedule behind the wall clock; a seek from there
// must not race the pictures to catch it up.
TEST_F(PlayerCore, PicturesKeepTheirPaceAfterASeekFromTheEnd) {
    struct Case {
        std::string file;
        int near_end;
        int seek_to;
    };
    for (const Case& c : {Case{av_long_clip(), 29, 5}, Case{video_only_long_clip(), 5, 1}}) {
        ASSERT_TRUE(player_open(c.file, 0, 0));
        const int duration = player_duration_seconds();
        player_seek_seconds(c.near_end);
        ASSERT_TRUE(wait_until([&] { return player_position_seconds() == duration; }))
            << c.file << ": " << position();
        watch_for(3s);
        player_seek_seconds(c.seek_to);
        ASSERT_TRUE(wait_until([&] {
            const PlayerSnapshot snapshot = player_snapshot();
            return snapshot.picture_time < c.seek_to + 1.0 && snapshot.position < c.seek_to + 1.0;
        })) << c.file;
        // A busy machine shows pictures later, never sooner.
        const double first = player_snapshot().picture_time;
        double most_ahead = 0.0;
        const std::chrono::duration<double> waited = watch_for(1s, [&] {
            const PlayerSnapshot snapshot = player_snapshot();
            most_ahead = std::max(most_ahead, snapshot.picture_time - snapshot.position);
        });
        EXPECT_LT(player_snapshot().picture_time - first, waited.count() + 0.5) << c.file;
        EXPECT_LT(most_ahead, 0.5) << c.file;
        player_close();
    }
}

// Sound lost for a while (damaged packets, a dropout): the time and the pictures go on at
// their pace through the silence instead of leaping over it.
TEST_F(PlayerCore, AGapInTheSoundPlaysAsSilence) {
    const auto opened = std::chrono::steady_clock::now();
    ASSERT_TRUE(player_open(sound_gap_clip(), 0, 0));
    // A busy machine plays later, never sooner.
    double most_ahead = -1.0;
    watch_for(3500ms, [&] {
        const PlayerSnapshot snapshot = player_snapshot();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - opened;
        most_ahead = std::max({most_ahead, snapshot.position - elapsed.count(),
                               snapshot.picture_time - elapsed.count()});
    });
    EXPECT_LT(most_ahead, 0.3);
    // The sound after the gap is heard.
    EXPECT_TRUE(wait_until([&] { return position() > 3.5; })) << position();
    EXPECT_TRUE(player_snapshot().audio_open);
}

// Sound that goes on after the last picture (a cover picture above a song, a video that
// ends first): the time reaches the sound's end and stays there.
TEST_F(PlayerCore, TimeStaysAtTheEndOfASoundLongerThanItsPictures) {
    struct Case {
        std::string file;
        double sound_end;
    };
    for (const Case& c : {Case{cover_art_mp3(), 0.95}, Case{long_sound_clip(), 2.95}}) {
        ASSERT_TRUE(player_open(c.file, 0, 0));
        EXPECT_TRUE(player_snapshot().video_open) << c.file;
        ASSERT_TRUE(wait_until([&] { return position() >= c.sound_end; }))
            << c.file << ": " << position();
        // Well after the sound has ended: heard out, and the device asked for more since.
        ASSERT_TRUE(wait_until([] { return player_snapshot().sound_heard_out; })) << c.file;
        const int handed = player_snapshot().sound_buffers;
        ASSERT_TRUE(wait_until([&] { return player_snapshot().sound_buffers >= handed + 8; }));
        EXPECT_GE(position(), c.sound_end) << c.file;
        EXPECT_EQ(player_position_seconds(), player_duration_seconds()) << c.file;
        player_close();
    }
}

// Moving back lands at or before the time asked for, never after it: with key frames 5 s
// apart, the next key frame after the target lies ahead of where the seek was asked from.
TEST_F(PlayerCore, ASeekBackLandsAtTheKeyFrameBeforeTheTarget) {
    for (const char* extension : {"mp4", "mkv", "avi"}) {
        ASSERT_TRUE(player_open(late_key_frames_clip(extension), 0, 0));
        player_seek_seconds(10); // the last key frame
        // A busy machine's sound device may take seconds to play the first sound after the seek.
        ASSERT_TRUE(wait_until([&] { return position() >= 10.2; }))
            << extension << ": " << position();
        player_seek_seconds(9);
        EXPECT_TRUE(wait_until([] {
            const PlayerSnapshot snapshot = player_snapshot();
            return snapshot.picture_time < 9.0 && snapshot.position < 9.0;
        })) << extension
            << ": " << player_snapshot().picture_time << " " << player_snapshot().position;
        EXPECT_GE(player_snapshot().picture_time, 4.9) << extension;
        player_close();
    }
}
