/*
 * Turns a run's stop request into the answers of the library's interrupt callbacks: sources give
 * up at once, output after a grace period timed by its own callback.
 */
#include "io_interrupt.h"

extern "C" {
#include <libavutil/time.h>
}

#include <csignal>

namespace {

extern "C" void on_wake_signal(int) {}

// The library's interrupt callbacks: non-zero tells it to abandon the blocked I/O now.
int abort_output_now(void* opaque) {
    const auto* job = static_cast<const _JOB_BLOCK*>(opaque);
    if (!io_stop_requested(job))
        return 0;
    const int64_t now = av_gettime_relative();
    const int64_t seen = job->io_stop_seen;
    // The first call that sees the stop only notes the time: noted at 5000000, the output gives up
    // from 7000000 on.
    if (seen == 0) {
        job->io_stop_seen = now;
        return 0;
    }
    return now - seen >= STOP_GRACE;
}

int abort_source_now(void* opaque) {
    return io_stop_requested(static_cast<const _JOB_BLOCK*>(opaque));
}

} // namespace

io_stop_scope::io_stop_scope(_JOB_BLOCK* job, const std::atomic<uint8_t>* stop_request)
    : job_(job) {
    // Reset before the request is set, or an earlier run's stop time would use up this run's
    // grace.
    job_->io_stop_seen = 0;
    job_->io_stop_request = stop_request;
}

io_stop_scope::~io_stop_scope() {
    job_->io_stop_request = nullptr;
}

AVIOInterruptCB job_io_interrupt(const _JOB_BLOCK* job) {
    return {abort_output_now, const_cast<_JOB_BLOCK*>(job)};
}

AVIOInterruptCB job_source_interrupt(const _JOB_BLOCK* job) {
    return {abort_source_now, const_cast<_JOB_BLOCK*>(job)};
}

bool io_stop_requested(const _JOB_BLOCK* job) {
    const std::atomic<uint8_t>* stop = job->io_stop_request;
    // Outside an io_stop_scope the pointer is null, which counts as not stopped.
    return stop && stop->load(std::memory_order_relaxed) == 1;
}

int install_wake_signal() {
    struct sigaction action = {};
    action.sa_handler = on_wake_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGURG, &action, nullptr);
    return SIGURG;
}
