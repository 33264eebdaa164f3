/*
 * Probes a list of sources on detached threads and hands the results back in list order. Each
 * thread draws the next index, probes that source and puts the result in the slot of the same
 * index, while take_next empties the slots from the front and gives up a source that is overdue.
 * One mutex guards the slots, the start times and the callback; the index counter and the stop
 * flag are atomic. The destructor raises the flag, then waits a limited time for the threads.
 */
#include "source_prober.h"

#include "job_admission.h"

extern "C" {
#include <libavformat/avio.h>
}

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

// How long the destructor gives interrupted probes to come back...
constexpr std::chrono::seconds STOP_WAIT{2};
// ...and a probe past its time limit, before it is given up without it: an open held in
// the system (a file system that does not answer) never asks the interrupt callback.
constexpr std::chrono::seconds OVERDUE_GRACE{2};

using probe_clock = std::chrono::steady_clock;

struct probe_deadline {
    probe_clock::time_point deadline;
    const std::atomic<bool>* stop = nullptr;
    bool timed_out = false;
};

// libavformat polls this during blocking work and aborts when it returns non-zero. The stop flag
// is tested first, so a probe cut short by the destructor is not marked as timed out.
int interrupt_probe(void* opaque) {
    auto* limit = static_cast<probe_deadline*>(opaque);
    if (limit->stop->load())
        return 1;
    if (probe_clock::now() < limit->deadline)
        return 0;
    limit->timed_out = true;
    return 1;
}

} // namespace

struct TSourceProber::shared_state {
    std::vector<std::string> sources;
    // Not owned: it must stay valid as long as a probing thread may run, which can be longer than
    // the prober lives.
    const OutputProfile* profile = nullptr;
    std::string default_output_dir;
    std::chrono::milliseconds time_limit{};
    std::atomic<std::size_t> next_to_probe{0};
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable probes_ended;
    std::size_t probing_threads = 0;                             // guarded by `lock`
    std::vector<std::optional<_PROBE_RESULT>> results;           // guarded by `lock`
    std::vector<std::optional<probe_clock::time_point>> started; // guarded by `lock`
    std::function<void()> on_result;                             // guarded by `lock`
    // Also read and moved under `lock`; slots below it are finished with.
    std::size_t next_to_take = 0;

    _PROBE_RESULT probe(const std::string& source) const;
    _PROBE_RESULT given_up(const std::string& source) const;
    void probe_sources();
};

_PROBE_RESULT TSourceProber::shared_state::probe(const std::string& source) const {
    namespace fs = std::filesystem;
    _PROBE_RESULT result;
    std::error_code error;
    // The error_code overload does not throw on a failed lookup; an exception leaving a detached
    // thread would end the program.
    const fs::file_status status = fs::status(source, error);
    if (!fs::exists(status))
        return result;
    if (!fs::is_regular_file(status)) {
        result.not_opened = true;
        result.message = "Not a regular file (a pipe, a device or a socket): " + source;
        return result;
    }
    probe_deadline limit{probe_clock::now() + time_limit, &stop};
    const AVIOInterruptCB interrupt{interrupt_probe, &limit};
    result = create_job(source.c_str(), profile, default_output_dir.c_str(), &interrupt);
    // A job completed despite the deadline is kept, and a failure with time to spare keeps its own
    // message.
    if (!result.job && limit.timed_out)
        return given_up(source);
    return result;
}

_PROBE_RESULT TSourceProber::shared_state::given_up(const std::string& source) const {
    _PROBE_RESULT result;
    result.not_opened = true;
    // Rounds up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2, and 8000 ms stays 8.
    result.message = "The file could not be read within " +
                     std::to_string((time_limit.count() + 999) / 1000) + " s: " + source;
    return result;
}

void TSourceProber::shared_state::probe_sources() {
    while (!stop) {
        // The atomic increment gives every index to a single thread.
        const std::size_t index = next_to_probe++;
        if (index >= sources.size())
            break;
        {
            std::lock_guard guard(lock);
            // Recorded per source, so time spent queueing does not count towards the limit in
            // take_next.
            started[index] = probe_clock::now();
        }
        _PROBE_RESULT result = probe(sources[index]);
        std::lock_guard guard(lock);
        // One given up while it was held has been taken already.
        if (index < next_to_take)
            continue;
        results[index] = std::move(result);
        // Called with `lock` held, so once the destructor has cleared it under that lock no call
        // is running or can follow. The callback must not call take_next itself, as the mutex is
        // not recursive.
        if (on_result)
            on_result();
    }
    std::lock_guard guard(lock);
    --probing_threads;
    probes_ended.notify_all();
}

TSourceProber::TSourceProber(std::vector<std::string> sources, const OutputProfile* profile,
                             std::string default_output_dir, std::chrono::milliseconds time_limit,
                             std::function<void()> on_result)
    : state_(std::make_shared<shared_state>()) {
    state_->sources = std::move(sources);
    state_->profile = profile;
    state_->default_output_dir = std::move(default_output_dir);
    state_->time_limit = time_limit;
    // Both vectors get their final size before a thread starts, since the threads index them
    // directly.
    state_->results.resize(state_->sources.size());
    state_->started.resize(state_->sources.size());
    state_->on_result = std::move(on_result);
    const std::size_t count =
        std::min(state_->sources.size(), static_cast<std::size_t>(std::max(1, usable_cores())));
    // Set before the first thread starts, because a quick one may count itself down at once.
    state_->probing_threads = count;
    // Each thread keeps the state alive: one held in the system may outlive the prober.
    for (std::size_t i = 0; i < count; ++i)
        std::thread([state = state_] { state->probe_sources(); }).detach();
}

TSourceProber::~TSourceProber() {
    state_->stop = true;
    std::unique_lock guard(state_->lock);
    state_->on_result = nullptr;
    // Waiting releases the lock, which the threads need to store a last result and count
    // themselves down.
    state_->probes_ended.wait_for(guard, STOP_WAIT,
                                  [this] { return state_->probing_threads == 0; });
}

std::optional<_PROBE_RESULT> TSourceProber::take_next() {
    std::lock_guard guard(state_->lock);
    auto& results = state_->results;
    std::size_t& next = state_->next_to_take;
    if (next >= results.size())
        return std::nullopt;
    if (results[next])
        return std::exchange(results[next++], std::nullopt);
    const std::optional<probe_clock::time_point>& started = state_->started[next];
    // With the default limit a source is given up 8 + 2 = 10 s after its probe began; one not
    // begun yet is just not ready.
    if (!started || probe_clock::now() - *started < state_->time_limit + OVERDUE_GRACE)
        return std::nullopt;
    // Moving `next` on makes probe_sources drop the late result, should the held probe still
    // return.
    return state_->given_up(state_->sources[next++]);
}
