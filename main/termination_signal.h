#pragma once

// SIGTERM and SIGINT (the desktop session ending, a `kill`) reach the event loop as a call
// instead of ending the process on the spot, so that the window can save its list first.

#include <functional>

// Installs the handlers; `on_signal` runs on the thread of the event loop (the caller's).
void on_termination_signal(std::function<void()> on_signal);
