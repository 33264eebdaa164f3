#include "conversion_job.h"
#include "media_fixtures.h"

#include <gtest/gtest.h>

namespace kivo::test {
namespace {

TEST(Conversion, AviProfileMakesMsMpeg4WithMp3) {
    const std::string folder = make_temp_dir("engine-avi");
    const std::string output = folder + "/out.avi";
    ConversionJob conversion;
    ASSERT_TRUE(open_source(conversion.job.get(), av_source_1s()));
    apply_profile(conversion.job.get(), "AVI - Audio-Video Interleaved", output);
    ASSERT_EQ(convert(conversion), RESULT_SUCCESS);
    EXPECT_EQ(probe_value(output, "stream=codec_name", "v:0"), "msmpeg4v3");
    EXPECT_EQ(probe_value(output, "stream=codec_name", "a:0"), "mp3");
    EXPECT_TRUE(decodes_cleanly(output));
}

} // namespace
} // namespace kivo::test
