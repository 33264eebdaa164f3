/*
 * Lowers the soft descriptor limit to at most 64 and checks that raising it reaches the hard
 * limit, in a child process because the limit holds for the whole process.
 */
#include "open_file_limit.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/resource.h>

TEST(OpenFileLimit, RaisingTakesTheSoftLimitToTheHardOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            rlimit limit{};
            getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 64);
            setrlimit(RLIMIT_NOFILE, &limit);
            raise_open_file_limit();
            rlimit raised{};
            getrlimit(RLIMIT_NOFILE, &raised);
            std::_Exit(raised.rlim_cur == limit.rlim_max ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
