// Where pictures and sound land in time: the start offset, timestamp jumps, sound that
// starts late, frame-rate changes, the size limit.

#include "command.h"
#include "conversion_job.h"
#include "media_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <tuple>

namespace kivo::test {
namespace {

// First time and end time of a stream's packets, from ffprobe: a packet's time is its pts,
// or its dts where the container stores none; its end adds its duration when known.
struct Span {
    double first = 1e9;
    double end = -1e9;
    int packets = 0;
    double length() const { return end - first; }
};

Span packet_span(const std::string& file, const char* kind) {
    const CommandResult result =
        run_command({"ffprobe", "-v", "error", "-select_streams", kind, "-show_entries",
                     "packet=pts_time,dts_time,duration_time", "-of", "csv=p=0", file});
    Span span;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string pts, dts, duration;
        std::getline(fields, pts, ',');
        std::getline(fields, dts, ',');
        std::getline(fields, duration, ',');
        const std::string& time = pts != "N/A" ? pts : dts;
        if (time == "N/A" || time.empty())
            continue;
        const double at = std::atof(time.c_str());
        span.first = std::min(span.first, at);
        span.end = std::max(span.end, at + (duration == "N/A" ? 0 : std::atof(duration.c_str())));
        ++span.packets;
    }
    return span;
}

// The samples of the file's first audio stream, first channel, as 16-bit at 44100 Hz.
std::vector<int16_t> first_channel(const std::string& file) {
    const CommandResult result =
        run_command({"ffmpeg", "-nostdin", "-v", "error", "-i", file, "-map", "0:a:0", "-af",
                     "pan=mono|c0=c0", "-f", "s16le", "-ar", "44100", "-"});
    std::vector<int16_t> samples(result.output.size() / 2);
    std::memcpy(samples.data(), result.output.data(), samples.size() * 2);
    return samples;
}

// Index of the first sample louder than a quiet codec noise; -1 when there is none.
long first_loud_sample(const std::vector<int16_t>& samples) {
    const auto loud = std::find_if(samples.begin(), samples.end(),
                                   [](int16_t sample) { return std::abs(sample) > 2000; });
    return loud == samples.end() ? -1 : static_cast<long>(loud - samples.begin());
}

// The time a picture of the clock fixtures tells: their white bar grows from the left edge to
// the right one over `seconds`, so the mean luma of a band across the picture is
// 16 + 219 t / seconds.
double time_shown(const std::string& file, int seconds) {
    const int width = std::atoi(probe_value(file, "stream=width", "v:0").c_str());
    const int height = std::atoi(probe_value(file, "stream=height", "v:0").c_str());
    return (mean_luma(file, 0, height / 4, width, height / 2) - 16) / 219 * seconds;
}

// 3 s with key pictures only at 0 and 2 s, pictures that tell their time, and a 440 Hz
// tone from 1.55 s.
std::string timed_source() {
    return fixture("engine_clock.avi");
}

// The same in an MPEG program stream, whose sound runs ahead of the pictures in the file.
std::string timed_program_stream() {
    return fixture("engine_clock.mpg");
}

struct StartCase {
    std::string (*source)();
    const char* profile;
    const char* extension;
    int64_t start;               // us
    long onset_tolerance = 1200; // samples: a coded frame, exact for sound kept as PCM
};

class StartOffsetOutput : public testing::TestWithParam<StartCase> {};

TEST_P(StartOffsetOutput, OutputBeginsAtTheOffsetAndLastsTheDuration) {
    const StartCase& c = GetParam();
    ConversionJob conversion;
    const std::string output = output_folder("engine-timing") + "/start." + c.extension;
    ASSERT_TRUE(open_source(conversion.job.get(), c.source()));
    apply_profile(conversion.job.get(), c.profile, output);
    conversion.job->start_offset = c.start;
    conversion.job->duration_limit = 1000000;
    ASSERT_EQ(convert(conversion), RESULT_SUCCESS);

    const Span sound = packet_span(output, "a");
    ASSERT_GT(sound.packets, 0);
    EXPECT_NEAR(sound.length(), 1.0, 0.05);
    if (probe_stream_count(output, "v") > 0) {
        const Span picture = packet_span(output, "v");
        // A frame of 40 ms, plus one more where the container stores no durations.
        EXPECT_NEAR(picture.length(), 1.0, 0.085);
        EXPECT_NEAR(picture.first, sound.first, 0.05);
        EXPECT_NEAR(picture.end, sound.end, 0.1);
        // The first source picture at or after the offset (25 a second).
        EXPECT_NEAR(time_shown(output, 3), std::ceil(c.start / 1e6 * 25 - 1e-6) / 25, 0.02);
        EXPECT_EQ(conversion.job->frames_dropped, 0);
    }
    // The tone starts 1.55 s into the source.
    const long onset = first_loud_sample(first_channel(output));
    const long expected = std::max<long>(0, std::lround((1.55 - c.start / 1e6) * 44100));
    EXPECT_NEAR(onset, expected, c.onset_tolerance);
    EXPECT_TRUE(decodes_cleanly(output));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, StartOffsetOutput,
    testing::Values(StartCase{timed_source, "AVI - Audio-Video Interleaved", "avi", 1500000},
                    StartCase{timed_program_stream, "AVI - Audio-Video Interleaved", "avi",
                              2000000}, // key
                    StartCase{timed_source, "WMV Windows Media Video", "wmv", 1500000},
                    StartCase{timed_source, "MPEG-1 Video Format", "mpg", 1500000},
                    StartCase{timed_program_stream, "MPEG-2 Video Format", "vob", 1500000},
                    StartCase{timed_source, "RealPlay Video Format", "rm", 1500000},
                    StartCase{timed_source, "MPEG-4 Video Format", "mp4", 1500000},
                    StartCase{timed_source, "PSP Video Format", "mp4", 1500000},
                    StartCase{timed_source, "MP3 - MPEG Layer-3 Audio", "mp3", 1500000},
                    StartCase{timed_source, "WAV Format", "wav", 1500000, 3},
                    StartCase{timed_source, "WAV Format", "wav", 1510000, 3},
                    StartCase{timed_program_stream, "WAV Format", "wav", 2000000}),
    [](const auto& info) {
        return std::string(info.param.extension) + "_" + std::to_string(info.index);
    });

std::vector<double> times_shown(const std::string& file, int seconds);

// Sources of one group of pictures whose first key picture is decoded before the container's
// start time (the time of the first picture shown), so that a seek to that time by the
// timestamps lands after it. Noise makes each picture fill a pack of its own.
std::string one_gop_program_stream() { // 0.4 s, no sound
    return fixture("engine_one_gop.mpg");
}

std::string one_gop_h264_transport_stream() { // 1 s, B pictures, sound
    return fixture("engine_one_gop_h264.ts");
}

struct WholeCase {
    std::string (*source)();
    double seconds;
    const char* profile;
    const char* extension;
    int64_t start = 0; // us
};

class WholeSource : public testing::TestWithParam<WholeCase> {};

TEST_P(WholeSource, KeepsEveryPictureFromTheStart) {
    const WholeCase& c = GetParam();
    const Converted converted = convert_with(c.source(), c.profile, c.extension,
                                             [&](_JOB_BLOCK* job) { job->start_offset = c.start; });
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    const std::vector<double> shown = times_shown(converted.output, 1);
    ASSERT_FALSE(shown.empty());
    const double start = c.start / 1e6;
    EXPECT_NEAR(static_cast<double>(shown.size()), (c.seconds - start) * 25, 1);
    // The first source picture at or after the start.
    EXPECT_NEAR(shown.front(), std::ceil(start * 25 - 1e-6) / 25, 0.02);
    EXPECT_NEAR(shown.back(), c.seconds - 0.04, 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, WholeSource,
    testing::Values(WholeCase{one_gop_program_stream, 0.4, "AVI - Audio-Video Interleaved", "avi"},
                    WholeCase{one_gop_program_stream, 0.4, "MPEG-4 Video Format", "mp4"},
                    WholeCase{one_gop_program_stream, 0.4, "AVI - Audio-Video Interleaved", "avi",
                              100000},
                    WholeCase{one_gop_h264_transport_stream, 1, "RealPlay Video Format", "rm"}),
    [](const auto& info) {
        return std::string(info.param.extension) + "_" + std::to_string(info.index);
    });

// The time each decoded picture tells (the clock pictures of the fixture recipes: a white
// bar grows across the picture), in decoding order.
std::vector<double> times_shown(const std::string& file, int seconds) {
    const int width = std::atoi(probe_value(file, "stream=width", "v:0").c_str());
    const int height = std::atoi(probe_value(file, "stream=height", "v:0").c_str());
    // The Y planes as decoded, without any range conversion.
    const CommandResult result =
        run_command({"ffmpeg", "-nostdin", "-v", "error", "-i", file, "-map", "0:v:0", "-fps_mode",
                     "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"});
    std::vector<double> times;
    const size_t size = static_cast<size_t>(width) * height * 3 / 2;
    for (size_t at = 0; size > 0 && at + size <= result.output.size(); at += size) {
        double sum = 0;
        int count = 0;
        for (int row = height / 4; row < 3 * height / 4; ++row)
            for (int column = 0; column < width; ++column, ++count)
                sum += static_cast<unsigned char>(result.output[at + row * width + column]);
        times.push_back((sum / count - 16) / 219 * seconds);
    }
    return times;
}

// 1 s at 10 frames per second, pictures that tell their time.
std::string ten_fps_source() {
    return fixture("engine_clock_10fps.avi");
}

TEST(FrameRate, RaisedRateShowsEachPictureFromItsOwnTimeToTheNext) {
    for (const auto& [num, den] : {std::pair{30000, 1001}, std::pair{25, 1}}) {
        SCOPED_TRACE(num);
        ConversionJob conversion;
        const std::string output = output_folder("engine-timing") + "/up.mp4";
        ASSERT_TRUE(open_source(conversion.job.get(), ten_fps_source()));
        apply_profile(conversion.job.get(), "MPEG-4 Video Format", output);
        conversion.job->frame_rate_num = num;
        conversion.job->frame_rate_den = den;
        ASSERT_EQ(convert(conversion), RESULT_SUCCESS);
        const double frame = static_cast<double>(den) / num;
        const std::vector<double> shown = times_shown(output, 1);
        // The last picture is shown to the end of the source too.
        EXPECT_EQ(static_cast<long>(shown.size()), std::lround(1.0 / frame));
        for (size_t i = 0; i < shown.size(); ++i) {
            const double now = static_cast<double>(i) * frame;
            // Never ahead of its time, never behind the picture that is due, within half an
            // output frame and the rounding of the picture's clock.
            EXPECT_LE(shown[i], now + frame / 2 + 0.01) << "frame " << i;
            EXPECT_GT(shown[i], now - 0.1 - frame / 2 - 0.01) << "frame " << i;
        }
    }
}

// A file made of two others joined byte for byte, as `cat first second` makes it.
std::string joined(const std::string& name, const std::string& first, const std::string& second) {
    return patched_copy(first, fixture_dir() + "/" + name, [&](std::string& bytes) {
        std::ifstream in(second, std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
}

// 1 s of MPEG-2 pictures (which the decoder hands out a picture late) and sound in a
// transport stream, its times starting at 1.4 s plus `offset` seconds.
std::string transport_segment(int offset) {
    return fixture("engine_segment_" + std::to_string(offset) + ".ts");
}

TEST(Timestamps, JoinedSegmentsLoseNothingAfterTheJump) {
    const std::string later =
        joined("engine_joined_later.ts", transport_segment(0), transport_segment(100));
    const std::string earlier =
        joined("engine_joined_earlier.ts", transport_segment(100), transport_segment(0));
    for (const std::string& source : {later, earlier})
        for (const bool sound : {true, false}) {
            SCOPED_TRACE(source + (sound ? "" : ", no sound"));
            ConversionJob conversion;
            const std::string output = output_folder("engine-timing") + "/joined.avi";
            ASSERT_TRUE(open_source(conversion.job.get(), source));
            apply_profile(conversion.job.get(), "AVI - Audio-Video Interleaved", output);
            conversion.job->audio_disable = !sound;
            ASSERT_EQ(convert(conversion), RESULT_SUCCESS);
            // Both segments' pictures; where the sound sets the mended times, its longer
            // first segment leaves 19 ms more for the first segment's last picture.
            const int pictures = std::atoi(probe_value(output, "stream=nb_frames", "v:0").c_str());
            EXPECT_GE(pictures, 50);
            EXPECT_LE(pictures, 51);
            EXPECT_LE(conversion.job->frames_duplicated + conversion.job->frames_dropped, 2);
            if (sound) {
                // Each segment has 1.019 s of sound in whole MP2 frames.
                EXPECT_NEAR(packet_span(output, "a").length(), 2.04, 0.05);
            }
            EXPECT_TRUE(decodes_cleanly(output));
        }
}

// 1.5 s of pictures; the sound, a 440 Hz tone, starts 0.5 s after them.
std::string late_sound_source() {
    return fixture("engine_late_sound.mkv");
}

TEST(LateSound, KeepsItsDelayAfterThePictures) {
    for (const auto& [profile, extension] :
         {std::pair{"AVI - Audio-Video Interleaved", "avi"},
          std::pair{"RealPlay Video Format", "rm"}, std::pair{"MPEG-4 Video Format", "mp4"},
          std::pair{"MPEG-1 Video Format", "mpg"}}) {
        SCOPED_TRACE(profile);
        ConversionJob conversion;
        const std::string output = output_folder("engine-timing") + "/late." + extension;
        ASSERT_TRUE(open_source(conversion.job.get(), late_sound_source()));
        apply_profile(conversion.job.get(), profile, output);
        ASSERT_EQ(convert(conversion), RESULT_SUCCESS);
        const Span picture = packet_span(output, "v");
        const Span sound = packet_span(output, "a");
        // Where the tone is heard, from the first picture on: the delay may be kept as a
        // later first sound packet or as silence.
        const double onset =
            sound.first - picture.first + first_loud_sample(first_channel(output)) / 44100.0;
        EXPECT_NEAR(onset, 0.5, 0.03);
        EXPECT_NEAR(sound.end, picture.end, 0.07);
        EXPECT_TRUE(decodes_cleanly(output));
    }
}

// 2 s of large, detailed pictures with sound.
std::string large_frame_source() {
    return fixture("engine_large_frames.avi");
}

TEST(Limits, SizeLimitIsNotPassedWithLargeFrames) {
    for (const auto& [profile, extension, threads, limit_kib] :
         {std::tuple{"AVI - Audio-Video Interleaved", "avi", 1, 600},
          // Decoding on threads holds pictures back that are written only at the end.
          std::tuple{"AVI - Audio-Video Interleaved", "avi", 4, 600},
          std::tuple{"WMV Windows Media Video", "wmv", 4, 600},
          std::tuple{"MPEG-1 Video Format", "mpg", 4, 600},
          // Encoders that hold a second or more of pictures before their first packet
          // (more on threads): the limit falls before their first packet.
          std::tuple{"MP4 - H.264/AVC Video", "mp4", 1, 100},
          std::tuple{"MP4 - H.264/AVC Video", "mp4", 4, 100},
          std::tuple{"WebM - VP9 Video", "webm", 4, 100}}) {
        SCOPED_TRACE(std::string(profile) + ", threads " + std::to_string(threads));
        ConversionJob conversion;
        const std::string output = output_folder("engine-timing") + "/limited." + extension;
        ASSERT_TRUE(open_source(conversion.job.get(), large_frame_source()));
        apply_profile(conversion.job.get(), profile, output);
        conversion.job->video_bitrate = 20000000;
        conversion.job->thread_count = threads;
        conversion.job->file_size_limit = limit_kib;
        ASSERT_EQ(convert(conversion), RESULT_SUCCESS);
        const long long size = file_size(output);
        EXPECT_LE(size, limit_kib * 1024);
        EXPECT_GE(size, limit_kib * 1024 * 6 / 10); // stops near the limit, not far before
        // Sound and pictures end together: what the decoders held was written too.
        EXPECT_NEAR(packet_span(output, "a").end, packet_span(output, "v").end, 0.15);
        EXPECT_TRUE(decodes_cleanly(output));
    }
}

// Over a sweep of limits each profile's output is there, within the limit, no smaller for
// a larger limit, and short of it by less than a second of the source's packets: holding
// packets so that the streams end together never cuts more than the limit asks.
TEST(Limits, SizeLimitSweepKeepsWhatFits) {
    constexpr long long second_of_packets = 80 * 1024;
    // The AVI profile on one thread still gives 1.6 KB less at 90 KiB than at 85 KiB: a key
    // picture takes the room that a sound packet from before it, returned after it, then
    // lacks, and the streams are cut at that sound packet.
    for (const auto& [profile, extension] :
         {std::pair{"AVI - Audio-Video Interleaved", "avi"},
          std::pair{"MPEG-1 Video Format", "mpg"}, std::pair{"MPEG-4 Video Format", "mp4"}}) {
        long long previous = 0;
        for (const int limit_kib : {60, 80, 85, 90, 95, 100, 105, 110, 115, 150}) {
            SCOPED_TRACE(std::string(profile) + ", " + std::to_string(limit_kib) + " KiB");
            ConversionJob conversion;
            const std::string output = output_folder("engine-timing") + "/limited." + extension;
            ASSERT_TRUE(open_source(conversion.job.get(), fixture("engine_640x480_5s.avi")));
            apply_profile(conversion.job.get(), profile, output);
            conversion.job->file_size_limit = limit_kib;
            ASSERT_EQ(convert(conversion), RESULT_SUCCESS);
            const long long size = file_size(output);
            EXPECT_LE(size, limit_kib * 1024LL);
            EXPECT_GE(size, previous - 2 * 1024);
            EXPECT_GT(size, limit_kib * 1024LL - second_of_packets);
            previous = size;
        }
    }
}

} // namespace
} // namespace kivo::test
