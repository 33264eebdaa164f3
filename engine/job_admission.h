#pragma once

// How many jobs of the queue run at once: as many as the user allows, never more than keep
// the cores busy when the choice is automatic, and never one that would not fit in memory.
// A running job's working set shows in the resident size of the process and its workers after
// its first second.

#include <chrono>
#include <cstdint>
#include <functional>

// The processors this process may run on (its affinity), at least 1.
int usable_cores();

// Bytes; -1 when the system does not tell.
int64_t available_memory(); // MemAvailable of /proc/meminfo
int64_t total_memory();     // MemTotal
int64_t resident_memory();  // of this process and the worker processes it has started

// What the admission reads; the real system unless a test gives its own figures.
struct _MEMORY_READINGS {
    std::function<int64_t()> available = available_memory;
    std::function<int64_t()> total = total_memory;
    std::function<int64_t()> resident = resident_memory;
};

class TJobAdmission {
public:
    // A job counts as grown to its working set after this long.
    static constexpr auto SETTLE_TIME = std::chrono::seconds(1);
    // What a job is taken to need until one has been measured.
    static constexpr int64_t FIRST_ESTIMATE = 256LL << 20;
    static constexpr int64_t SMALLEST_ESTIMATE = 16LL << 20;

    // `jobs_at_once`: 0 for automatic (one job per core), else the user's figure.
    TJobAdmission(int jobs_at_once, int cores, _MEMORY_READINGS readings = {});

    // The most jobs that may run at once, memory aside.
    int limit() const { return limit_; }

    // Whether one more job may start beside the `running` ones, `young` of which started
    // less than SETTLE_TIME ago. Never holds the queue when nothing runs.
    bool may_start(int running, int young);

    // The memory one job is taken to need now.
    int64_t job_estimate() const { return estimate_; }

private:
    int limit_;
    _MEMORY_READINGS readings_;
    int64_t base_resident_; // before the queue's first job
    int64_t estimate_ = FIRST_ESTIMATE;
};
