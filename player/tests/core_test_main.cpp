#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The sound goes nowhere, also when the test list is read at build time.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
