#pragma once

// The library's opens, reads and writes of a pipe or a device can wait for ever for the other
// side (an output FIFO nobody reads), and a demuxer can scan a damaged source for minutes. A
// job's sources give up as soon as its run has been asked to stop, its output once the run
// has had a moment to finish what it was writing. A blocked system call returns to the
// library only when its thread gets a signal (handled without SA_RESTART); the library then
// asks the callback whether to go on.

#include "opt_block.h"

#include <atomic>
#include <cstdint>

// How long (us) a stopped run's pipes and devices still take what it writes last.
constexpr int64_t STOP_GRACE = 2 * AV_TIME_BASE;

// While it lives, the job's blocking I/O follows `stop_request` (1: stop).
class io_stop_scope {
public:
    io_stop_scope(_JOB_BLOCK* job, const std::atomic<uint8_t>* stop_request);
    ~io_stop_scope();
    io_stop_scope(const io_stop_scope&) = delete;
    io_stop_scope& operator=(const io_stop_scope&) = delete;

private:
    _JOB_BLOCK* job_;
};

// The interrupt callback for the job's output: it asks the library to give up once the job's
// run has been stopped for STOP_GRACE. For a pipe or a device only: a regular file never
// waits for anyone, and its last writes must never be cut off.
AVIOInterruptCB job_io_interrupt(const _JOB_BLOCK* job);

// The interrupt callback for the job's sources, regular files too: it asks the library to
// give up as soon as the run has been stopped, which then needs nothing more of them. A
// damaged file can keep the demuxer scanning for a start code, in one read, for minutes.
AVIOInterruptCB job_source_interrupt(const _JOB_BLOCK* job);

// Whether the job's run has been asked to stop.
bool io_stop_requested(const _JOB_BLOCK* job);

// Handles SIGURG (which nothing else here uses, ignored by default) without SA_RESTART and
// doing nothing, for an owner's `wake_signal` (converter_owner.h); returns it.
int install_wake_signal();
