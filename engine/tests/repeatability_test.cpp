// The same job gives the same file, however many ran before it in the process: nothing of
// what the heap held before (pictures' padding, sound frames' tails, buffers reused from an
// earlier job) reaches an output.

#include "conversion_job.h"
#include "file_contents.h"
#include "media_fixtures.h"
#include "output_comparison.h"

#include <cctype>
#include <gtest/gtest.h>
#include <string>

namespace kivo::test {
namespace {

constexpr int COPIES = 8;

enum class Compared {
    bytes,
    packets, // the muxer writes a random identifier into each file
    // x264's AVX-512 code reads memory that nobody wrote: its bytes vary with what the heap
    // held, what the program decides must not
    all_but_the_pictures_bytes,
};

struct RepeatCase {
    const char* profile;
    const char* extension;
    Compared compared;
    // An odd size (333x241) is brought to the encoder's even one in a picture of our own.
    bool odd_size = false;
};

void PrintTo(const RepeatCase& c, std::ostream* out) {
    *out << c.profile << (c.odd_size ? ", odd size" : "");
}

class Repeatability : public testing::TestWithParam<RepeatCase> {};

TEST_P(Repeatability, CopiesOfOneJobOneAfterAnotherGiveTheSameFile) {
    const RepeatCase& c = GetParam();
    const std::string source = c.odd_size ? fixture("engine_odd_size.avi") : av_source_1s();
    const std::string folder = output_folder("engine-repeat");
    std::string outputs[COPIES];
    for (int i = 0; i < COPIES; ++i) {
        outputs[i] = folder + "/copy " + std::to_string(i) + "." + c.extension;
        ConversionJob conversion;
        ASSERT_TRUE(open_source(conversion.job.get(), source));
        apply_profile(conversion.job.get(), c.profile, outputs[i]);
        // One thread: the encoders' own threads may divide the work differently each run.
        conversion.job->thread_count = 1;
        ASSERT_EQ(convert(conversion), RESULT_SUCCESS) << "copy " << i;
    }
    for (int i = 1; i < COPIES; ++i) {
        SCOPED_TRACE("copy " + std::to_string(i));
        switch (c.compared) {
        case Compared::bytes:
            EXPECT_TRUE(file_bytes(outputs[i]) == file_bytes(outputs[0])) << "the files differ";
            break;
        case Compared::packets:
            EXPECT_EQ(packet_list(outputs[i]), packet_list(outputs[0]));
            break;
        case Compared::all_but_the_pictures_bytes:
            EXPECT_EQ(differences_but_the_pictures_bytes(outputs[i], outputs[0], source), "");
            break;
        }
    }
}

// Today's encoders, and the old ones through the picture paths that scale, pad or keep the
// source's pictures and the sound paths that resample; then pictures of an odd size.
INSTANTIATE_TEST_SUITE_P(
    Profiles, Repeatability,
    testing::Values(
        RepeatCase{"MP4 - H.264/AVC Video", "mp4", Compared::all_but_the_pictures_bytes},
        RepeatCase{"MKV - Matroska H.264 Video", "mkv", Compared::all_but_the_pictures_bytes},
        RepeatCase{"MP4 for the Web (720p)", "mp4", Compared::all_but_the_pictures_bytes},
        RepeatCase{"MP4 - H.265/HEVC Video", "mp4", Compared::bytes},
        RepeatCase{"WebM - VP9 Video", "webm", Compared::packets},
        RepeatCase{"WebM - AV1 Video", "webm", Compared::packets},
        RepeatCase{"FLAC - Free Lossless Audio", "flac", Compared::bytes},
        RepeatCase{"Opus - Opus Audio", "opus", Compared::packets},
        RepeatCase{"MPEG-1 Video Format", "mpg", Compared::bytes},
        RepeatCase{"MPEG-4 Video Format", "mp4", Compared::bytes},
        RepeatCase{"DVD Video Format", "vob", Compared::bytes},
        RepeatCase{"VideoCD Format", "mpg", Compared::bytes},
        RepeatCase{"PSP Video Format", "mp4", Compared::bytes},
        RepeatCase{"WMV Windows Media Video", "wmv", Compared::bytes},
        RepeatCase{"MOV - QuickTime", "mov", Compared::bytes},
        RepeatCase{"OGG - Ogg Vorbis Audio", "ogg", Compared::packets},
        RepeatCase{"AC3 - Dobly Digital AC-3", "ac3", Compared::bytes},
        RepeatCase{"WMA - Windows Media Audio", "wma", Compared::bytes},
        RepeatCase{"MP4 - H.264/AVC Video", "mp4", Compared::all_but_the_pictures_bytes, true},
        RepeatCase{"MP4 - H.265/HEVC Video", "mp4", Compared::bytes, true},
        RepeatCase{"WebM - VP9 Video", "webm", Compared::packets, true},
        RepeatCase{"WebM - AV1 Video", "webm", Compared::packets, true},
        RepeatCase{"MPEG-4 Video Format", "mp4", Compared::bytes, true},
        RepeatCase{"DVD Video Format", "vob", Compared::bytes, true}),
    [](const auto& info) {
        std::string name = info.param.odd_size ? "OddSize" : "";
        for (const char ch : std::string(info.param.profile))
            if (std::isalnum(static_cast<unsigned char>(ch)))
                name += ch;
        return name;
    });

} // namespace
} // namespace kivo::test
