#pragma once

// Waiting in tests: for a condition the code under test reports, polled with a limit that
// only catches a hang, and for a span of time where the span itself is what a test looks
// at (a clock that must keep its pace). Nothing else in the tests pauses a thread; the
// `test_waits` check holds them to that.

#include <chrono>
#include <functional>

namespace kivo::test {

// Polls `condition` every few milliseconds until it holds or `limit` has passed; returns
// whether it holds.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(60));

// Calls `sample`, when given, every few milliseconds until at least `span` has passed;
// returns the time that did pass, which on a busy machine is longer.
std::chrono::duration<double> watch_for(std::chrono::milliseconds span,
                                        const std::function<void()>& sample = {});

} // namespace kivo::test
