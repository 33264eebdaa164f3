// A job with a thread count other than 1 runs its stages side by side on threads of their own;
// the file must be the one the same job writes with every stage on one thread.

#include "command.h"
#include "conversion_job.h"
#include "file_contents.h"
#include "media_fixtures.h"
#include "output_comparison.h"
#include "output_files.h"
#include "waiting.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace kivo::test {
namespace {

constexpr int THREADS = 3;

// H.264 with B-frames: its decoder holds pictures back, so where the loop stops matters to
// what the flush passes on.
std::string h264_source() {
    return fixture("engine_h264_bframes.mp4");
}

struct Case {
    const char* name;
    std::string (*source)();
    const char* profile;
    const char* extension;
    std::function<void(_JOB_BLOCK*)> settings;
    bool random_identifier = false; // the muxer writes one into each file
    bool varying_pictures = false;  // the encoder's bytes vary from run to run
};

// Converts the case with or without the stages on threads; returns the result code.
int convert_case(const Case& c, bool overlap, const std::string& output,
                 const std::function<void(ConversionJob&)>& during = {}) {
    ConversionJob conversion;
    EXPECT_TRUE(open_source(conversion.job.get(), c.source()));
    apply_profile(conversion.job.get(), c.profile, output);
    conversion.job->thread_count = THREADS;
    if (c.settings)
        c.settings(conversion.job.get());
    conversion.control.overlap_stages = overlap;
    if (!during)
        return convert(conversion);
    int result = -1;
    std::thread run([&] { result = convert(conversion); });
    during(conversion);
    run.join();
    return result;
}

TEST(OverlappedStages, WriteTheFileOfTheRunOnOneThread) {
    const Case cases[] = {
        {"DVD", av_source_1s, "DVD Video Format", "vob", {}},
        {"PSP", av_source_1s, "PSP Video Format", "mp4", {}},
        {"AVI", av_source_1s, "AVI - Audio-Video Interleaved", "avi", {}},
        {"H.264 MP4", av_source_1s, "MP4 - H.264/AVC Video", "mp4", {}, false, true},
        {"MP3", av_source_1s, "MP3 - MPEG Layer-3 Audio", "mp3", {}},
        {"M4A", av_source_1s, "M4A - MPEG-4 Audio", "m4a", {}},
        {"WebM VP9", av_source_1s, "WebM - VP9 Video", "webm", {}, true},
        {"Ogg", av_source_1s, "OGG - Ogg Vorbis Audio", "ogg", {}, true},
        {"frame rate raised", ntsc_source, "MPEG-1 Video Format", "mpg",
         [](_JOB_BLOCK* job) {
             job->frame_rate_num = 60;
             job->frame_rate_den = 1;
         }},
        {"size limit", long_source, "AVI - Audio-Video Interleaved", "avi",
         [](_JOB_BLOCK* job) { job->file_size_limit = 150; }},
        {"size limit, MPEG-2", long_source, "DVD Video Format", "vob",
         [](_JOB_BLOCK* job) { job->file_size_limit = 400; }},
        {"duration limit", long_source, "PSP Video Format", "mp4",
         [](_JOB_BLOCK* job) { job->duration_limit = 2300000; }},
        {"start offset", long_source, "AVI - Audio-Video Interleaved", "avi",
         [](_JOB_BLOCK* job) { job->start_offset = 7300000; }},
        {"timestamp jump", jump_source, "MPEG-4 Video Format", "mp4", {}},
        {"B-frames", h264_source, "PSP Video Format", "mp4", {}},
        {"B-frames, size limit", h264_source, "AVI - Audio-Video Interleaved", "avi",
         [](_JOB_BLOCK* job) { job->file_size_limit = 120; }},
        {"B-frames, duration limit", h264_source, "DVD Video Format", "vob",
         [](_JOB_BLOCK* job) { job->duration_limit = 1700000; }},
        {"B-frames, start offset", h264_source, "MPEG-1 Video Format", "mpg",
         [](_JOB_BLOCK* job) { job->start_offset = 2500000; }},
    };
    const std::string folder = output_folder("engine-overlap");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = folder + "/" + c.name;
        const std::string plain = base + " plain." + c.extension;
        const std::string overlapped = base + " overlapped." + c.extension;
        ASSERT_EQ(convert_case(c, false, plain), RESULT_SUCCESS);
        ASSERT_EQ(convert_case(c, true, overlapped), RESULT_SUCCESS);
        EXPECT_GT(file_size(plain), 1000);
        if (c.varying_pictures)
            EXPECT_EQ(differences_but_the_pictures_bytes(overlapped, plain, c.source()), "");
        else if (c.random_identifier)
            EXPECT_EQ(packet_list(overlapped), packet_list(plain));
        else
            EXPECT_TRUE(file_bytes(overlapped) == file_bytes(plain)) << "the files differ";
    }
}

// A pause holds every stage; once resumed the run writes the file it would have written.
TEST(OverlappedStages, PauseLeavesTheFileAsItWouldHaveBeen) {
    const Case c{"pause", long_source, "DVD Video Format", "vob", {}};
    const std::string folder = output_folder("engine-overlap");
    ASSERT_EQ(convert_case(c, false, folder + "/unpaused.vob"), RESULT_SUCCESS);
    const std::string paused = folder + "/paused.vob";
    const auto pause_a_while = [&paused](ConversionJob& conversion) {
        ASSERT_TRUE(wait_until([&] {
            return size_being_written(paused) >= 64 * 1024 || conversion.job->state == JOB_FINISHED;
        }));
        EXPECT_TRUE(hold_paused(conversion, 3)) << "the run ended before it could be paused";
        conversion.pause_request = 0;
    };
    ASSERT_EQ(convert_case(c, true, paused, pause_a_while), RESULT_SUCCESS);
    EXPECT_TRUE(file_bytes(paused) == file_bytes(folder + "/unpaused.vob"));
}

// The names of the threads of this process that decode or encode, as the system lists them.
std::set<std::string> encoding_threads() {
    std::set<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && (name == "decode" || name.starts_with("encode ")))
            names.insert(name);
    }
    return names;
}

// The source is decoded ahead of the encoders, and the sound encoded beside the pictures,
// each on a thread of its own for the length of the run; one thread keeps everything on the
// run's thread.
TEST(OverlappedStages, EachEncoderHasAThreadOfItsOwnDuringTheRun) {
    const Case c{"threads", long_source, "DVD Video Format", "vob", {}};
    const std::string folder = output_folder("engine-overlap");
    for (const int threads : {1, THREADS}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        ConversionJob conversion;
        ASSERT_TRUE(open_source(conversion.job.get(), c.source()));
        apply_profile(conversion.job.get(), c.profile, folder + "/threads.vob");
        conversion.job->thread_count = threads;
        int result = -1;
        std::atomic<bool> finished{false};
        std::thread run([&] {
            result = convert(conversion);
            finished = true;
        });
        std::set<std::string> seen;
        EXPECT_TRUE(wait_until([&] {
            seen.merge(encoding_threads());
            return finished.load();
        }));
        run.join();
        ASSERT_EQ(result, RESULT_SUCCESS);
        if (threads == 1)
            EXPECT_TRUE(seen.empty());
        else
            EXPECT_EQ(seen, (std::set<std::string>{"decode", "encode ac3", "encode mpeg2vid"}));
        EXPECT_TRUE(encoding_threads().empty()) << "a thread outlived the run";
    }
}

} // namespace
} // namespace kivo::test
