#pragma once

// How many jobs of the queue run at once: as many as the user allows, never more than keep
// the cores busy when the choice is automatic, and never one that would not fit in memory.
// A running job's working set shows in the resident size of the process and its workers after
// its first second. The memory is the machine's or, when lower, what the process's control
// group allows.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// The processors this process may run on (its affinity), at least 1.
int usable_cores();

// Where the memory figures are read; a test points them at files of its own.
struct _MEMORY_FILES {
    std::string meminfo = "/proc/meminfo";
    std::string self_cgroup = "/proc/self/cgroup";
    std::string cgroup_root = "/sys/fs/cgroup";
};

// The memory limit of the process's control group and of the groups above it (the lowest),
// and the least room left under any of them, in bytes; -1 where no limit applies.
struct _CGROUP_MEMORY {
    int64_t limit = -1;
    int64_t room = -1;
};
_CGROUP_MEMORY cgroup_memory(const _MEMORY_FILES& files = {});

// Bytes; -1 when the system does not tell.
int64_t available_memory(const _MEMORY_FILES& files = {}); // MemAvailable, or the group's room
int64_t total_memory(const _MEMORY_FILES& files = {});     // MemTotal, or the group's limit
int64_t resident_memory(); // of this process and the worker processes it has started

// What the admission reads; the real system unless a test gives its own figures.
struct _MEMORY_READINGS {
    std::function<int64_t()> available = [] { return available_memory(); };
    std::function<int64_t()> total = [] { return total_memory(); };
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
    // The most one job of this queue has been measured to take: jobs grow past their first
    // second (an encoder's look-ahead fills), and what is free now does not show that yet.
    int64_t largest_job_ = 0;
};
