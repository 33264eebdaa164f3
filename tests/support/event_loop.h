#pragma once

// Waiting in the Qt tests for what the window's event loop has done, never for a time.

namespace kivo::test {

// Lets the event loop handle, `rounds` times over, everything posted to it until then: a
// chain of posted steps (each posting the next) moves on by at least `rounds` steps however
// busy the machine is. False when a round did not end within a minute (a hang).
bool turn_event_loop(int rounds = 3);

} // namespace kivo::test
