#pragma once

// Probes many sources at once, on threads of their own (one per core), and hands the jobs
// back in the order of the names: probing is most of the time a long list takes to come
// back. FFmpeg only, no Qt.

#include "media_probe.h"
#include "output_profiles.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TSourceProber {
public:
    // Starts at once; each source becomes a job under `profile` as job creation makes it.
    TSourceProber(std::vector<std::string> sources, const OutputProfile* profile,
                  std::string default_output_dir);
    // Stops probing and waits for the probes under way.
    ~TSourceProber();
    TSourceProber(const TSourceProber&) = delete;
    TSourceProber& operator=(const TSourceProber&) = delete;

    // The result of the next source in order once it is probed; none while it is not yet. A
    // source that is not there gives a result without a job.
    std::optional<_PROBE_RESULT> take_next();

private:
    void probe_sources();

    const std::vector<std::string> sources_;
    const OutputProfile* const profile_;
    const std::string default_output_dir_;
    std::atomic<std::size_t> next_to_probe_{0};
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<std::optional<_PROBE_RESULT>> results_; // guarded by `lock_`
    std::size_t next_to_take_ = 0;
    std::vector<std::thread> threads_; // last: they start once everything above is set
};
