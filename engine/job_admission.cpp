#include "job_admission.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// A figure of meminfo in bytes ("MemAvailable:   24135424 kB").
int64_t meminfo_value(const std::string& path, const char* key) {
    std::ifstream file(path);
    const std::string prefix = std::string(key) + ":";
    std::string line;
    while (std::getline(file, line)) {
        long long kib = 0;
        if (line.starts_with(prefix) &&
            std::sscanf(line.c_str() + prefix.size(), "%lld", &kib) == 1)
            return static_cast<int64_t>(kib) * 1024;
    }
    return -1;
}

// A limit file's figure: -1 when it is missing, unreadable or says there is none ("max" in
// the second version; a figure near the largest one in the first).
int64_t limit_value(const std::string& path) {
    std::ifstream file(path);
    long long value = -1;
    if (!(file >> value) || value < 0 || value >= (1LL << 62))
        return -1;
    return value;
}

// A figure of a group's memory.stat ("inactive_file 1234"), bytes; 0 when it is not there.
int64_t memory_stat_value(const std::string& path, const char* key) {
    std::ifstream file(path);
    std::string name;
    long long value = 0;
    while (file >> name >> value)
        if (name == key)
            return value;
    return 0;
}

// One hierarchy's files: the group's folder under `base`, with its limit, its use and the
// key of its file cache that the system gives back before it reaches the limit.
struct cgroup_hierarchy {
    std::string base;
    std::string group;
    const char* limit_file;
    const char* usage_file;
    const char* reclaimable_key;
};

// The group and each group above it up to the hierarchy's root each may hold a limit.
void add_limits(const cgroup_hierarchy& hierarchy, _CGROUP_MEMORY& memory) {
    std::string group = hierarchy.group;
    while (true) {
        const std::string folder = hierarchy.base + group;
        const int64_t limit = limit_value(folder + "/" + hierarchy.limit_file);
        if (limit >= 0) {
            memory.limit = memory.limit < 0 ? limit : std::min(memory.limit, limit);
            // The use counts the files read and written; their cache not yet touched again
            // is given back before the limit is reached.
            const int64_t usage =
                std::max<int64_t>(0, limit_value(folder + "/" + hierarchy.usage_file)) -
                memory_stat_value(folder + "/memory.stat", hierarchy.reclaimable_key);
            const int64_t room = std::max<int64_t>(0, limit - std::max<int64_t>(0, usage));
            memory.room = memory.room < 0 ? room : std::min(memory.room, room);
        }
        const size_t slash = group.find_last_of('/');
        if (group.empty() || slash == std::string::npos)
            break;
        group.erase(slash);
    }
}

// The lower of two figures of which either may be unknown (-1).
int64_t lower_known(int64_t a, int64_t b) {
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return std::min(a, b);
}

} // namespace

int usable_cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1U, std::thread::hardware_concurrency());
}

_CGROUP_MEMORY cgroup_memory(const _MEMORY_FILES& files) {
    // Lines of "id:controllers:path": "0::/path" for the second version, and a line whose
    // controllers name "memory" for the first.
    _CGROUP_MEMORY memory;
    std::ifstream file(files.self_cgroup);
    std::string line;
    while (std::getline(file, line)) {
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string group = line.substr(second + 1);
        if (group == "/")
            group.clear();
        if (controllers.empty()) {
            add_limits({files.cgroup_root, group, "memory.max", "memory.current", "inactive_file"},
                       memory);
            continue;
        }
        std::istringstream names(controllers);
        for (std::string name; std::getline(names, name, ',');)
            if (name == "memory")
                add_limits({files.cgroup_root + "/memory", group, "memory.limit_in_bytes",
                            "memory.usage_in_bytes", "total_inactive_file"},
                           memory);
    }
    return memory;
}

int64_t available_memory(const _MEMORY_FILES& files) {
    return lower_known(meminfo_value(files.meminfo, "MemAvailable"), cgroup_memory(files).room);
}

int64_t total_memory(const _MEMORY_FILES& files) {
    return lower_known(meminfo_value(files.meminfo, "MemTotal"), cgroup_memory(files).limit);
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
    if (resident >= 0 && base_resident_ >= 0) {
        estimate_ = std::max(SMALLEST_ESTIMATE, (resident - base_resident_) / running);
        largest_job_ = std::max(largest_job_, estimate_);
    }
    const int64_t total = readings_.total();
    const int64_t reserve = total > 0 ? total / 20 : 0;
    // Every running job and the new one, each as big as the biggest measured, must fit in the
    // whole memory, however much is free at this moment.
    if (total > 0 && largest_job_ > 0 &&
        std::max<int64_t>(0, base_resident_) + largest_job_ * (running + 1) > total - reserve)
        return false;
    const int64_t available = readings_.available();
    if (available < 0)
        return true;
    // Some room stays free for everything else on the machine, and the jobs that have not
    // grown yet will take theirs from what is available now.
    return available - reserve - estimate_ * young >= estimate_;
}
