#pragma once

// What /proc shows of a process, as acknowledgements that a run has got where a test wants
// it before the test acts: a thread blocked in a system call (a pipe nobody reads), how far
// a file has been read.

#include <string>
#include <sys/types.h>

namespace kivo::test {

// Whether a thread of `process` (0: this one), or of a process it started, sleeps in the
// system call `number` (SYS_openat, SYS_write, ... of <sys/syscall.h>).
bool sleeps_in_system_call(long number, pid_t process = 0);

// The furthest position of this process's open descriptors of `file`; -1 when none is open.
long long read_position(const std::string& file);

} // namespace kivo::test
