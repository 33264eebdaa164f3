#include "waiting.h"

#include <thread>

namespace kivo::test {

namespace {

constexpr auto poll_step = std::chrono::milliseconds(5);

} // namespace

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for(poll_step);
    }
    return true;
}

std::chrono::duration<double> watch_for(std::chrono::milliseconds span,
                                        const std::function<void()>& sample) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (sample)
            sample();
        const auto passed = std::chrono::steady_clock::now() - start;
        if (passed >= span)
            return passed;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(poll_step, span - passed));
    }
}

} // namespace kivo::test
