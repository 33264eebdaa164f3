// A job keeps what it learnt of its source, not the open file: each run opens the source
// again and says so when it is gone, has changed, or no file can be opened.

#include "conversion_job.h"
#include "media_fixtures.h"
#include "open_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace kivo::test;

namespace {

constexpr const char* AVI = "AVI - Audio-Video Interleaved";

} // namespace

TEST(JobSource, IsOpenOnlyWhileItConverts) {
    const std::string source = av_source_1s();
    const std::string output = output_folder("job-source") + "/out.avi";
    // Counted before the job exists, so whatever the job leaves open shows up as a difference.
    const int before = open_descriptor_count();
    ConversionJob conversion;
    ASSERT_TRUE(open_source(conversion.job.get(), source));
    EXPECT_EQ(open_descriptor_count(), before);
    apply_profile(conversion.job.get(), AVI, output);
    // Starts at 0 so that a conversion which never calls back fails the comparison with `before`
    // further down.
    int during = 0;
    EXPECT_EQ(convert(conversion, [&](_JOB_BLOCK*) { during = open_descriptor_count(); }),
              RESULT_SUCCESS);
    EXPECT_GT(during, before); // the source, opened again, and the output
    EXPECT_EQ(open_descriptor_count(), before);
    EXPECT_TRUE(decodes_cleanly(output));
}

TEST(JobSource, AGoneOrChangedSourceFailsWithItsOwnResult) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> change;
        int result;
    } cases[] = {
        {"left alone", [](const std::string&) {}, RESULT_SUCCESS},
        {"removed", [](const std::string& file) { fs::remove(file); }, RESULT_SOURCE_GONE},
        {"replaced by a sound",
         [](const std::string& file) {
             fs::copy_file(audio_source_1s(), file, fs::copy_options::overwrite_existing);
         },
         RESULT_SOURCE_CHANGED},
        {"replaced by text",
         [](const std::string& file) { std::ofstream(file) << "Not a video any more.\n"; },
         RESULT_SOURCE_CHANGED},
    };
    for (const auto& c : cases) {
        const std::string folder = output_folder("job-source");
        const std::string source = folder + "/source.avi";
        const std::string output = folder + "/out.avi";
        // A copy of its own, because the cases delete or overwrite the source and the shared clip
        // must survive. `copy_file` fails on an existing target, so the folder must not hold a
        // source from the previous round.
        fs::copy_file(av_source_1s(), source);
        ConversionJob conversion;
        ASSERT_TRUE(open_source(conversion.job.get(), source));
        apply_profile(conversion.job.get(), AVI, output);
        // The change falls between opening and converting, the gap in which the job holds no open
        // file.
        c.change(source);
        EXPECT_EQ(convert(conversion), c.result) << c.what;
        // A failed run must not leave an output file behind, not even an empty one.
        EXPECT_EQ(fs::exists(output), c.result == RESULT_SUCCESS) << c.what;
    }
}

// Whether the source or the output is the open that finds no descriptor left.
TEST(JobSource, ARunWithoutFreeDescriptorsSaysSo) {
    // The "threadsafe" style runs the statement in a newly started process, so the used-up
    // descriptors do not disturb this one. The child ends with 0 for the expected result and no
    // output, 1 for anything else, and 2 when the source could not be opened before the
    // descriptors were taken.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string source = av_source_1s();
    // With 0 free the source cannot be opened again; with 1 the source takes it and the output
    // finds none.
    for (const int free_descriptors : {0, 1}) {
        const std::string output = output_folder("job-source") + "/out.avi";
        EXPECT_EXIT(
            {
                ConversionJob conversion;
                if (!open_source(conversion.job.get(), source))
                    std::_Exit(2);
                apply_profile(conversion.job.get(), AVI, output);
                leave_free_descriptors(free_descriptors);
                const int result = convert(conversion);
                std::fprintf(stderr, "result %d\n", result);
                std::_Exit(result == RESULT_TOO_MANY_FILES && !fs::exists(output) ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << free_descriptors << " free";
    }
}
