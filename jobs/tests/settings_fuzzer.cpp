// libFuzzer's entry for the parsers and the setting rules (a build with -DKIVO_FUZZ=ON and
// clang); a broken promise is a crash, as libFuzzer wants it.

#include "settings_fuzz.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string broken = fuzz_settings({data, size});
    if (!broken.empty()) {
        std::fprintf(stderr, "%s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
