#include "job_admission.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace {

// A figure of /proc/meminfo in bytes ("MemAvailable:   24135424 kB").
int64_t meminfo_value(const char* key) {
    std::FILE* file = std::fopen("/proc/meminfo", "r");
    if (!file)
        return -1;
    int64_t result = -1;
    char line[256];
    const size_t key_length = std::strlen(key);
    while (std::fgets(line, sizeof line, file)) {
        long long kib = 0;
        if (std::strncmp(line, key, key_length) == 0 && line[key_length] == ':' &&
            std::sscanf(line + key_length + 1, "%lld", &kib) == 1) {
            result = static_cast<int64_t>(kib) * 1024;
            break;
        }
    }
    std::fclose(file);
    return result;
}

} // namespace

int usable_cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1U, std::thread::hardware_concurrency());
}

int64_t available_memory() {
    return meminfo_value("MemAvailable");
}

int64_t total_memory() {
    return meminfo_value("MemTotal");
}

namespace {

int64_t resident_of(const std::string& statm) {
    std::FILE* file = std::fopen(statm.c_str(), "r");
    if (!file)
        return -1;
    long long size = 0;
    long long resident = 0;
    const bool read = std::fscanf(file, "%lld %lld", &size, &resident) == 2;
    std::fclose(file);
    return read ? static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE) : -1;
}

} // namespace

int64_t resident_memory() {
    int64_t total = resident_of("/proc/self/statm");
    if (total < 0)
        return -1;
    // The worker processes that convert this process's jobs, each started by a thread of it.
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::FILE* list = std::fopen((task.path() / "children").c_str(), "r");
        if (!list)
            continue;
        for (long long child = 0; std::fscanf(list, "%lld", &child) == 1;)
            total += std::max<int64_t>(0, resident_of("/proc/" + std::to_string(child) + "/statm"));
        std::fclose(list);
    }
    return total;
}

TJobAdmission::TJobAdmission(int jobs_at_once, int cores, _MEMORY_READINGS readings)
    : limit_(jobs_at_once > 0 ? jobs_at_once : std::max(1, cores)), readings_(std::move(readings)),
      base_resident_(readings_.resident()) {}

bool TJobAdmission::may_start(int running, int young) {
    if (running <= 0)
        return true;
    if (running >= limit_)
        return false;
    // Once every running job is past its first second, the growth of the process since the
    // queue started is what they need.
    const int64_t resident = young == 0 ? readings_.resident() : -1;
    if (resident >= 0 && base_resident_ >= 0)
        estimate_ = std::max(SMALLEST_ESTIMATE, (resident - base_resident_) / running);
    const int64_t available = readings_.available();
    if (available < 0)
        return true;
    // Some room stays free for everything else on the machine, and the jobs that have not
    // grown yet will take theirs from what is available now.
    const int64_t total = readings_.total();
    const int64_t reserve = total > 0 ? total / 20 : 0;
    return available - reserve - estimate_ * young >= estimate_;
}
