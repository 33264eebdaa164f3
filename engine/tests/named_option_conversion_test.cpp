#include "conversion_job.h"
#include "media_fixtures.h"

#include <gtest/gtest.h>
#include <string>

namespace kivo::test {
namespace {

// Every flag box of the settings pages, ticked at once.
constexpr const char* page_flags[] = {
    "aiv",  "aic",  "cbp", "umv",  "qprd", "slice",       "ilme", "alt",   "mv4", "obmc",
    "qpel", "loop", "gmc", "part", "mv0",  "scan_offset", "cgop", "trell", "vlc", "ac"};

struct ValuedOption {
    const char* name;
    const char* value;
};

// The valued options of the pages at ordinary values. "error_rate" is left out: it damages
// the stream on purpose, to test error concealment.
constexpr ValuedOption page_values[] = {
    {"cmp", "2"},
    {"subcmp", "2"},
    {"mbcmp", "2"},
    {"ildctcmp", "8"},
    {"nssew", "8"},
    {"precmp", "2"},
    {"lumi_mask", "0.050000"},
    {"tcplx_mask", "0.100000"},
    {"scplx_mask", "0.100000"},
    {"p_mask", "0.100000"},
    {"dark_mask", "0.050000"},
    {"qns", "1"},
    {"er", "2"},
    {"ec", "3"},
    {"dct", "6"},
    {"idct", "2"},
};

// Ticking any box on the pages must never make an encoder refuse to open or write a stream
// that decoders cannot read: options an encoder lacks or codes wrongly are left out for it,
// and those that need a companion setting get it.
class EveryPageOption : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryPageOption, TogetherConvertsAndDecodes) {
    const char* profile = GetParam();
    ConversionJob conversion;
    _JOB_BLOCK* job = conversion.job.get();
    ASSERT_TRUE(open_source(job, av_source_1s()));
    const std::string output =
        make_temp_dir("named-options") + "/out." + find_profile_by_name(profile)->extension;
    apply_profile(job, profile, output);
    for (const char* flag : page_flags)
        add_or_replace_option(job->named_options, flag, "");
    for (const ValuedOption& option : page_values)
        add_or_replace_option(job->named_options, option.name, option.value);
    ASSERT_EQ(convert(conversion), RESULT_SUCCESS);
    EXPECT_EQ(probe_file(output).count("video"), 1);
    EXPECT_TRUE(decodes_cleanly(output));
}

// One profile for each video encoder the profiles use.
INSTANTIATE_TEST_SUITE_P(VideoEncoders, EveryPageOption,
                         ::testing::Values("MPEG-1 Video Format", "DVD Video Format",
                                           "MPEG-4 Video Format", "AVI - Audio-Video Interleaved",
                                           "WMV Windows Media Video", "RealPlay Video Format"));

} // namespace
} // namespace kivo::test
