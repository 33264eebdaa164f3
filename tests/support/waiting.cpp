/*
 * Both waits measure with the steady clock, so a change of the system time cannot shorten or
 * stretch them.
 */
#include "waiting.h"

#include <algorithm>
#include <thread>

namespace kivo::test {

namespace {

constexpr auto poll_step = std::chrono::milliseconds(5);

} // namespace

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so a zero limit still tests it; past the
    // deadline it gets one last test, as it may have come true during the sleep.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for(poll_step);
    }
    return true;
}

std::chrono::duration<double> watch_for(std::chrono::milliseconds span,
                                        const std::function<void()>& sample) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    for (;;) {
        if (sample)
            sample();
        const clock::duration passed = clock::now() - start;
        if (passed >= span)
            return passed;
        // Without samples in one go: the caller may count this thread's wake-ups.
        const clock::duration left = span - passed;
        // With samples, the last sleep is cut to what is left of the span.
        std::this_thread::sleep_for(sample ? std::min<clock::duration>(poll_step, left) : left);
    }
}

} // namespace kivo::test
