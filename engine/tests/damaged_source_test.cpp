// Sources with one damaged value that used to keep a run going for good.

#include "conversion_job.h"
#include "file_contents.h"
#include "media_fixtures.h"
#include "output_files.h"
#include "process_state.h"
#include "waiting.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

namespace kivo::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A 1 s 176x144 FLV (FLV1 pictures, Nellymoser sound) whose first sound tag, the file's first
// tag, carries the damaged `time`, in ms.
std::string flv_with_first_sound_at(const std::string& folder, uint32_t time) {
    return patched_copy(
        fixture("engine_flv1_nellymoser.flv"),
        folder + "/damaged_time_" + std::to_string(time) + ".flv", [&](std::string& bytes) {
            // After the 9-byte header and the first back pointer, tags of 11 header
            // bytes (type, 24-bit size, 24-bit time, time's top byte, stream id)
            // and their back pointers.
            size_t tag = 13;
            while (tag + 11 <= bytes.size() && bytes[tag] != 8) {
                const size_t size = (static_cast<unsigned char>(bytes[tag + 1]) << 16) |
                                    (static_cast<unsigned char>(bytes[tag + 2]) << 8) |
                                    static_cast<unsigned char>(bytes[tag + 3]);
                tag += 11 + size + 4;
            }
            EXPECT_LT(tag + 11, bytes.size()) << "no sound tag";
            if (tag + 11 < bytes.size())
                for (const int at : {4, 5, 6, 7})
                    bytes[tag + at] = static_cast<char>(time >> (at == 7 ? 24 : 8 * (6 - at)));
        });
}

// The first sound tag's time with its top byte 1: the sound starts at 16777 s and the demuxer
// takes the pictures for a wrapped clock, at 4294967 s.
std::string flv_with_damaged_time(const std::string& folder) {
    return flv_with_first_sound_at(folder, 1u << 24);
}

// Converts the damaged source that `make` puts into a fresh folder under the case's profile,
// guarded against a hang; the output's name.
std::string convert_damaged(ConversionJob& conversion, std::string (*make)(const std::string&),
                            const ProfileCase& c) {
    const std::string folder = output_folder("engine-damaged");
    const std::string output = folder + "/out." + c.extension;
    EXPECT_TRUE(open_source(conversion.job.get(), make(folder)));
    apply_profile(conversion.job.get(), c.profile, output);
    EXPECT_EQ(convert_within(conversion, 120s), RESULT_SUCCESS);
    return output;
}

class DamagedTime : public testing::TestWithParam<ProfileCase> {};

TEST_P(DamagedTime, IsATimestampJumpNotMillionsOfCopies) {
    ConversionJob conversion;
    const std::string output = convert_damaged(conversion, flv_with_damaged_time, GetParam());
    ASSERT_FALSE(HasFailure());
    // A second of pictures at the profile's rate, at most 30.
    EXPECT_LE(conversion.job->frames_duplicated, 30);
    const ProbedFile probed = probe_file(output);
    EXPECT_LE(std::atoi(probed.first("video")["nb_read_packets"].c_str()), 31);
    EXPECT_NEAR(std::atof(probed.first("video")["duration"].c_str()), 1.0, 0.1);
    EXPECT_NEAR(std::atof(probed.first("audio")["duration"].c_str()), 1.0, 0.1);
    EXPECT_TRUE(decodes_cleanly(output));
}

INSTANTIATE_TEST_SUITE_P(Profiles, DamagedTime,
                         testing::Values(ProfileCase{"AVI - Audio-Video Interleaved", "avi"},
                                         ProfileCase{"PSP Video Format", "mp4"},
                                         ProfileCase{"DVD Video Format", "vob"}),
                         [](const auto& info) { return std::string(info.param.extension); });

// A first sound tag 11 to 30 s late, the file's first packet: with nothing before it to be
// compared with, it stood as the sound's start, its next packet was taken for a jump back,
// and the sound came out that much after the pictures (20 s of silence, then the second).
TEST(DamagedTime, OfTheFilesFirstPacketIsNotTheSoundsStart) {
    const std::string folder = output_folder("engine-damaged");
    for (const uint32_t time : {11000u, 20000u, 30000u}) {
        SCOPED_TRACE(std::to_string(time) + " ms");
        const Converted converted = convert_with(flv_with_first_sound_at(folder, time),
                                                 "AVI - Audio-Video Interleaved", "avi");
        ASSERT_EQ(converted.result, RESULT_SUCCESS);
        const ProbedFile probed = probe_file(converted.output);
        EXPECT_NEAR(std::atof(probed.first("video")["duration"].c_str()), 1.0, 0.1);
        EXPECT_NEAR(std::atof(probed.first("audio")["duration"].c_str()), 1.0, 0.1);
    }
}

// The jump is seen in a decoded picture, after the decoder stage has read on: it waits for
// the loop after such a picture, so the file is the one of a run on one thread.
TEST_P(DamagedTime, GivesTheSameFileWithTheStagesOverlapped) {
    const std::string folder = output_folder("engine-damaged");
    const std::string source = flv_with_damaged_time(folder);
    std::string files[2];
    for (const bool overlap : {false, true}) {
        const std::string output =
            folder + (overlap ? "/overlapped." : "/plain.") + GetParam().extension;
        ConversionJob conversion;
        ASSERT_TRUE(open_source(conversion.job.get(), source));
        apply_profile(conversion.job.get(), GetParam().profile, output);
        conversion.job->thread_count = 3;
        conversion.control.overlap_stages = overlap;
        ASSERT_EQ(convert_within(conversion, 120s), RESULT_SUCCESS);
        files[overlap] = file_bytes(output);
    }
    EXPECT_GT(files[0].size(), 1000u);
    EXPECT_TRUE(files[1] == files[0]) << "the files differ";
}

// With the source's own times kept the jump is not mended: the copies that fill it are
// bounded, and a stop ends them.
TEST(DamagedTime, KeptSourceTimesStillStop) {
    const std::string folder = output_folder("engine-damaged");
    const std::string output = folder + "/out.mp4";
    ConversionJob conversion;
    ASSERT_TRUE(open_source(conversion.job.get(), flv_with_damaged_time(folder)));
    apply_profile(conversion.job.get(), "PSP Video Format", output);
    conversion.job->keep_input_timestamps = 1;
    std::thread stopper([&] {
        wait_until([&] {
            return size_being_written(output) >= 64 * 1024 || conversion.job->state == JOB_FINISHED;
        });
        conversion.stop_request = 1;
    });
    const int result = convert_within(conversion, 120s);
    stopper.join();
    EXPECT_TRUE(result == RESULT_CANCELLED || result == RESULT_SUCCESS) << result;
    EXPECT_TRUE(decodes_cleanly(output));
}

// A 1 s H.264 and AAC transport stream in which the times of picture `picture` (counted in
// file order) are 600 s off: both its presentation and its decoding time, or the first only.
std::string transport_stream_with_damaged_time(const std::string& folder, int picture, bool both) {
    return patched_copy(
        fixture("engine_h264_aac.ts"), folder + "/damaged_time.ts", [&](std::string& bytes) {
            const auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
            // The PES packets of the pictures, each beginning in a 188-byte TS packet.
            size_t pes = 0;
            for (size_t packet = 0; packet + 188 <= bytes.size() && picture >= 0; packet += 188) {
                if (byte(packet) != 0x47 || !(byte(packet + 1) & 0x40))
                    continue;
                pes = packet + 4;
                if (byte(packet + 3) & 0x20)
                    pes += 1 + byte(pes); // adaptation field
                if (bytes.compare(pes, 4, std::string("\0\0\1\xe0", 4)) == 0)
                    --picture;
            }
            EXPECT_LT(picture, 0) << "no such picture";
            // Its presentation and decoding times (33 bits in 5 bytes, with marker bits), + 600 s.
            const int times = both && byte(pes + 7) >> 6 == 3 ? 2 : 1;
            for (int t = 0; t < times; ++t) {
                const size_t at = pes + 9 + 5 * t;
                int64_t time = (static_cast<int64_t>(byte(at) >> 1 & 7) << 30) |
                               (byte(at + 1) << 22) | ((byte(at + 2) >> 1) << 15) |
                               (byte(at + 3) << 7) | (byte(at + 4) >> 1);
                time = (time + 600 * 90000) & ((int64_t{1} << 33) - 1);
                bytes[at] = static_cast<char>((byte(at) & 0xf0) | ((time >> 30 & 7) << 1) | 1);
                bytes[at + 1] = static_cast<char>(time >> 22);
                bytes[at + 2] = static_cast<char>((time >> 15 & 0x7f) << 1 | 1);
                bytes[at + 3] = static_cast<char>(time >> 7);
                bytes[at + 4] = static_cast<char>((time & 0x7f) << 1 | 1);
            }
        });
}

// One damaged decoding time is mended as a jump and the next packet of its stream mends it
// back; a stream whose first packet comes in between (the sound's, after the first few
// pictures) must not keep the jumped clock. A damaged presentation time alone must not be
// taken for a jump of the whole input, after which every later picture came too early.
TEST(DamagedTime, OfOnePictureLeavesTheOthersInPlace) {
    const std::string folder = output_folder("engine-damaged");
    const std::string output = folder + "/out.avi";
    for (int picture = 0; picture < 24; ++picture) {
        const bool both = picture < 12;
        SCOPED_TRACE("picture " + std::to_string(picture % 12) +
                     (both ? "" : ", presentation time only"));
        ConversionJob conversion;
        ASSERT_TRUE(open_source(conversion.job.get(),
                                transport_stream_with_damaged_time(folder, picture % 12, both)));
        apply_profile(conversion.job.get(), "AVI - Audio-Video Interleaved", output);
        ASSERT_EQ(convert_within(conversion, 120s), RESULT_SUCCESS);
        const ProbedFile probed = probe_file(output);
        EXPECT_LE(std::atoi(probed.first("video")["nb_read_packets"].c_str()), 28);
        EXPECT_NEAR(std::atof(probed.first("video")["duration"].c_str()), 1.0, 0.1);
        EXPECT_NEAR(std::atof(probed.first("audio")["duration"].c_str()), 1.0, 0.1);
    }
}

// 1 s of 440 Hz stereo float sound with damaged stretches: +-1e9, on which the AAC encoder
// used to loop for good, then NaN and infinity.
std::string float_sound_with_damaged_samples(const std::string& folder) {
    return patched_copy(fixture("engine_float_sound.wav"), folder + "/damaged_samples.wav",
                        [&](std::string& bytes) {
                            const size_t data = bytes.find("data") + 8;
                            const auto put = [&](size_t sample, float value) {
                                if (data + 4 * (sample + 1) <= bytes.size())
                                    std::memcpy(&bytes[data + 4 * sample], &value, 4);
                            };
                            for (size_t i = 1000; i < 1200; ++i)
                                put(i, i % 2 ? 1e9f : -1e9f);
                            for (size_t i = 3000; i < 3010; ++i) {
                                put(i, std::numeric_limits<float>::quiet_NaN());
                                put(i + 20, std::numeric_limits<float>::infinity());
                            }
                        });
}

class DamagedSamples : public testing::TestWithParam<ProfileCase> {};

TEST_P(DamagedSamples, AreHeldWithinFullScale) {
    ConversionJob conversion;
    const std::string output =
        convert_damaged(conversion, float_sound_with_damaged_samples, GetParam());
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(decodes_cleanly(output));
    // The sine is at -18 dB on average; a few clipped milliseconds hardly change that.
    EXPECT_LT(mean_volume_db(output), -15.0);
}

INSTANTIATE_TEST_SUITE_P(Encoders, DamagedSamples,
                         testing::Values(ProfileCase{"M4A - MPEG-4 Audio", "m4a"},
                                         ProfileCase{"OGG - Ogg Vorbis Audio", "ogg"},
                                         ProfileCase{"MP3 - MPEG Layer-3 Audio", "mp3"},
                                         ProfileCase{"AC3 - Dobly Digital AC-3", "ac3"}),
                         [](const auto& info) { return std::string(info.param.extension); });

// 300 KB of zeros in the middle of a 1 s transport stream, at a packet's start: a dropout
// of a recording. The demuxer skips it in steps and says EAGAIN after each; the conversion
// took that for the end of the file and called half of it a success.
TEST(DamagedStretch, InATransportStreamIsSkippedNotTakenForTheEnd) {
    const std::string source = patched_copy(
        fixture("engine_h264_aac.ts"), output_folder("engine-damaged") + "/dropout.ts",
        [](std::string& bytes) { bytes.insert(bytes.size() / 2 / 188 * 188, 300000, '\0'); });
    const Converted converted = convert_with(source, "AVI - Audio-Video Interleaved", "avi");
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    const ProbedFile probed = probe_file(converted.output);
    EXPECT_NEAR(std::atof(probed.first("video")["duration"].c_str()), 1.0, 0.15);
    EXPECT_NEAR(std::atof(probed.first("audio")["duration"].c_str()), 1.0, 0.15);
}

// Gigabytes of zeros in a program or transport stream, after its first packets: the demuxer
// looks for the next start code or sync byte up to the end of the zeros, for minutes, while
// probing the streams (and, in a program stream, again in the read of a packet). A stop must
// end the run all the same, as a stop. The zeros are a hole in the file, made after the job
// has been made (its own probe would scan them too): before the run opens the source, or
// once the output is set up.
struct HoleCase {
    const char* fixture;
    size_t at;               // the bytes before the hole; the rest follows it
    bool after_output_setup; // else before the run
    const char* name;
};

void PrintTo(const HoleCase& c, std::ostream* out) {
    *out << c.name;
}

// Moves what follows the first `at` bytes of `file` 64 GiB further on.
void make_hole(const std::string& file, size_t at) {
    const std::string bytes = file_bytes(file);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(std::min(at, bytes.size())));
    if (at < bytes.size()) {
        out.seekp(static_cast<std::streamoff>(at + (64ull << 30)));
        out.write(bytes.data() + at, static_cast<std::streamsize>(bytes.size() - at));
    }
}

// A read position past the first mebibyte of the hole: the run has met it.
long long into_the_hole(const HoleCase& c) {
    return static_cast<long long>(c.at) + (1 << 20);
}

class DamagedHole : public testing::TestWithParam<HoleCase> {};

TEST_P(DamagedHole, DoesNotHoldAStop) {
    const HoleCase& param = GetParam();
    const std::string folder = output_folder("engine-damaged");
    const std::string source = folder + "/hole" + fs::path(param.fixture).extension().string();
    fs::copy_file(fixture(param.fixture), source);
    ConversionJob conversion;
    ASSERT_TRUE(open_source(conversion.job.get(), source));
    apply_profile(conversion.job.get(), "AVI - Audio-Video Interleaved", folder + "/out.avi");
    if (!param.after_output_setup)
        make_hole(source, param.at);
    std::future<int> result = std::async(std::launch::async, [&] {
        return convert(conversion, [&](_JOB_BLOCK*) {
            if (param.after_output_setup)
                make_hole(source, param.at);
        });
    });
    // The stop comes once the run has read into the hole, or ended without.
    const auto ended = [&] { return result.wait_for(0s) == std::future_status::ready; };
    EXPECT_TRUE(
        wait_until([&] { return read_position(source) > into_the_hole(param) || ended(); }));
    conversion.stop_request = 1;
    if (result.wait_for(60s) != std::future_status::ready) {
        std::fprintf(stderr, "the stopped run was still reading its damaged source after 60 s\n");
        std::_Exit(EXIT_FAILURE);
    }
    EXPECT_EQ(result.get(), RESULT_CANCELLED);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, DamagedHole,
    testing::Values(HoleCase{"engine_one_gop.mpg", 8192, false, "ProgramStreamWhileOpening"},
                    HoleCase{"engine_one_gop.mpg", 8192, true, "ProgramStreamWhileReading"},
                    HoleCase{"engine_h264_aac.ts", 8192, false, "TransportStreamWhileOpening"},
                    // The sound's first packet after the hole: the stopped probe has not
                    // found that stream yet, which is no sign of a changed file.
                    HoleCase{"engine_clock.mpg", 2048, false, "SoundAfterTheHole"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kivo::test
