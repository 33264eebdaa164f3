// Sources whose streams are there but give no frame, or cannot be decoded at all: every
// profile ends by itself, says nothing was converted, and keeps no file. An encoder that
// never took a frame, or one closed before its flush, must not hold the run.

#include "conversion_job.h"
#include "media_fixtures.h"
#include "output_files.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace kivo::test {
namespace {

namespace fs = std::filesystem;

// The Matroska fixture's header and the start of its first cluster, cut before the first
// whole packet: the prober sees a picture and a sound stream, the run reads no packet.
std::string matroska_header_only(const std::string& folder) {
    return patched_copy(fixture("engine_av.mkv"), folder + "/header_only.mkv",
                        [](std::string& bytes) {
                            const size_t cluster = bytes.find("\x1f\x43\xb6\x75");
                            EXPECT_NE(cluster, std::string::npos) << "no cluster";
                            bytes.resize(std::min(bytes.size(), cluster + 30));
                        });
}

// The WebM fixture with its Opus header's channel count damaged: the sound decoder cannot
// be opened, after the picture encoder was.
std::string webm_with_damaged_sound_header(const std::string& folder) {
    return patched_copy(fixture("engine_av.webm"), folder + "/damaged_opus.webm",
                        [](std::string& bytes) {
                            const size_t head = bytes.find("OpusHead");
                            EXPECT_NE(head, std::string::npos) << "no Opus header";
                            if (head != std::string::npos)
                                bytes[head + 9] = 3;
                        });
}

struct FramelessCase {
    const char* name;
    std::string (*make)(const std::string& folder);
    ProfileCase profile;
    const char* video_encoder; // the profile's own when null
    int result;
};

void PrintTo(const FramelessCase& c, std::ostream* out) {
    *out << c.name;
}

class FramelessSource : public testing::TestWithParam<FramelessCase> {};

TEST_P(FramelessSource, EndsWithItsResultAndNoFile) {
    const FramelessCase& c = GetParam();
    const std::string folder = output_folder("engine-frameless");
    const std::string output = folder + "/out." + c.profile.extension;
    ConversionJob conversion;
    ASSERT_TRUE(open_source(conversion.job.get(), c.make(folder)));
    apply_profile(conversion.job.get(), c.profile.profile, output);
    if (c.video_encoder)
        conversion.job->video_encoder_name = c.video_encoder;
    EXPECT_EQ(convert(conversion), c.result);
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(outputs_being_written(output).empty());
}

constexpr ProfileCase AV1{"WebM - AV1 Video", "webm"};
constexpr ProfileCase FLAC{"FLAC - Free Lossless Audio", "flac"};

INSTANTIATE_TEST_SUITE_P(
    Profiles, FramelessSource,
    testing::Values(FramelessCase{"HeaderOnlyAv1", matroska_header_only, AV1, nullptr,
                                  RESULT_NOTHING_CONVERTED},
                    FramelessCase{"HeaderOnlyLibaom", matroska_header_only, AV1, "libaom-av1",
                                  RESULT_NOTHING_CONVERTED},
                    FramelessCase{"HeaderOnlyFlac", matroska_header_only, FLAC, nullptr,
                                  RESULT_NOTHING_CONVERTED},
                    FramelessCase{"HeaderOnlyOpus",
                                  matroska_header_only,
                                  {"Opus - Opus Audio", "opus"},
                                  nullptr,
                                  RESULT_NOTHING_CONVERTED},
                    FramelessCase{"HeaderOnlyH264",
                                  matroska_header_only,
                                  {"MP4 - H.264/AVC Video", "mp4"},
                                  nullptr,
                                  RESULT_NOTHING_CONVERTED},
                    FramelessCase{"HeaderOnlyVp9",
                                  matroska_header_only,
                                  {"WebM - VP9 Video", "webm"},
                                  nullptr,
                                  RESULT_NOTHING_CONVERTED},
                    FramelessCase{"HeaderOnlyAvi",
                                  matroska_header_only,
                                  {"AVI - Audio-Video Interleaved", "avi"},
                                  nullptr,
                                  RESULT_NOTHING_CONVERTED},
                    FramelessCase{"UndecodableSoundAv1", webm_with_damaged_sound_header, AV1,
                                  nullptr, RESULT_DECODER_OPEN},
                    FramelessCase{"UndecodableSoundLibaom", webm_with_damaged_sound_header, AV1,
                                  "libaom-av1", RESULT_DECODER_OPEN}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kivo::test
