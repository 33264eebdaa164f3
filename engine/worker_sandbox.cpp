/*
 * Works out the paths one job needs, then shuts the process in around them. The rules are made
 * while the process can still create the output's folder; entering the sandbox then fences the
 * files and after that filters system calls, neither of which can be undone. A part that fails is
 * logged and shows as false in the returned state, and the process carries on.
 */
#include "worker_sandbox.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <linux/landlock.h>
#include <memory>
#include <seccomp.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
// Kernel headers older than this right lack the name; the bit is asked for only when the running
// kernel reports version 3 or later.
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif

namespace {

// Frees the library's filter object only; a filter already loaded stays in force in the kernel.
struct SeccompRelease {
    void operator()(void* filter) const { seccomp_release(filter); }
};
using SeccompPtr = std::unique_ptr<void, SeccompRelease>;

// What the libraries read while a job runs: their own files, the dynamic loader's cache, the
// time zone, this process's own entries, the memory policy, the processor counts and their memory
// nodes, and the random source.
const char* const library_paths[] = {
    "/usr",
    "/lib",
    "/lib64",
    "/etc/ld.so.cache",
    "/etc/localtime",
    "/proc/self",
    "/proc/cpuinfo",
    "/proc/sys/vm/overcommit_memory",
    "/sys/devices/system/cpu",
    "/sys/devices/system/node",
    "/dev/null",
    "/dev/zero",
    "/dev/urandom",
    "/dev/random",
};

// The rights that make sense on a single file. The kernel rejects a rule that gives folder rights
// to anything else.
constexpr uint64_t file_rights =
    LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE;

uint64_t handled_rights(int abi) {
    // MAKE_SYM is bit 12, the highest of that version, so this sets bits 0 to 12. Later bits wait
    // for their version because a kernel refuses a ruleset with rights it does not know.
    uint64_t rights = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1; // the first version's
    if (abi >= 2)
        rights |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3)
        rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
    return rights;
}

bool allow(int ruleset, const std::string& path, uint64_t rights, uint64_t handled) {
    // O_PATH gives a handle to name the place by, without opening it for reading. It may close on
    // return, since the rule keeps its own hold.
    const TOwnedDescriptor fd(open(path.c_str(), O_PATH | O_CLOEXEC));
    if (fd.get() < 0)
        return errno == ENOENT; // nothing there to read: nothing to allow
    struct stat status = {};
    if (fstat(fd.get(), &status) != 0)
        return false;
    // For /dev/null, for example, the right to list a folder drops out and the right to read the
    // file stays.
    if (!S_ISDIR(status.st_mode))
        rights &= file_rights | LANDLOCK_ACCESS_FS_TRUNCATE;
    landlock_path_beneath_attr rule = {};
    // A rule may name only rights the ruleset handles, so on version 2 the truncate right falls
    // away here.
    rule.allowed_access = rights & handled;
    rule.parent_fd = fd.get();
    return syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
}

bool fence_files(const _SANDBOX_RULES& rules, int abi) {
    const uint64_t handled = handled_rights(abi);
    landlock_ruleset_attr attributes = {};
    // Whatever is handled is denied unless a rule below allows it. One rule that cannot be added
    // abandons the fence before it takes effect.
    attributes.handled_access_fs = handled;
    const TOwnedDescriptor ruleset(
        static_cast<int>(syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0)));
    if (ruleset.get() < 0)
        return false;
    const uint64_t read = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
    const uint64_t write = read | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_MAKE_REG |
                           LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_TRUNCATE;
    for (const char* path : library_paths)
        if (!allow(ruleset.get(), path, read, handled))
            return false;
    for (const std::string& path : rules.read_paths)
        if (!allow(ruleset.get(), path, read, handled))
            return false;
    for (const std::string& path : rules.write_folders)
        if (!allow(ruleset.get(), path, write, handled))
            return false;
    // Devices and pipes get no right to be created, removed or replaced.
    for (const std::string& path : rules.write_files)
        if (!allow(ruleset.get(), path, read | LANDLOCK_ACCESS_FS_WRITE_FILE, handled))
            return false;
    return syscall(SYS_landlock_restrict_self, ruleset.get(), 0) == 0;
}

bool refuse_sockets_and_programs() {
    // Everything else stays allowed. The listed calls fail with EACCES and do not kill the
    // process, so a library sees an ordinary error.
    const SeccompPtr filter(seccomp_init(SCMP_ACT_ALLOW));
    if (!filter)
        return false;
    for (const int call :
         {SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(execve), SCMP_SYS(execveat)})
        if (seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(EACCES), call, 0) != 0)
            return false;
    return seccomp_load(filter.get()) == 0;
}

} // namespace

_SANDBOX_RULES worker_sandbox_rules(const _WORKER_JOB& job) {
    namespace fs = std::filesystem;
    _SANDBOX_RULES rules;
    if (!job.source.empty())
        rules.read_paths.push_back(job.source);
    std::error_code error;
    // Made absolute first, as a bare file name has no parent folder to allow.
    const fs::path output = fs::absolute(job.output, error);
    const fs::file_status status = fs::status(output, error);
    // An output such as /dev/null is written in place, so the rule covers it alone and not the
    // whole of its folder.
    if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) {
        rules.write_files.push_back(output.string());
    } else if (!job.output.empty()) {
        fs::create_directories(output.parent_path(), error);
        rules.write_folders.push_back(output.parent_path().string());
    }
#if defined(__SANITIZE_ADDRESS__)
    // A worker built with the sanitizers reads their suppression files when it ends.
    for (const char* variable : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const char* options = std::getenv(variable);
        for (std::string_view rest = options ? options : ""; !rest.empty();) {
            const std::string_view option = rest.substr(0, rest.find(':'));
            // Steps over the option and its colon; the minimum covers the last option, which has
            // no colon after it.
            rest.remove_prefix(std::min(rest.size(), option.size() + 1));
            if (option.substr(0, 13) == "suppressions=")
                rules.read_paths.emplace_back(option.substr(13));
        }
    }
#endif
    return rules;
}

_SANDBOX_STATE enter_worker_sandbox(const _SANDBOX_RULES& rules) {
    _SANDBOX_STATE state;
    // Without this an unprivileged process may not restrict itself, so it comes before both steps.
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    // With the version flag this creates nothing and returns the supported version, or -1 where
    // there is none.
    const long abi =
        syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    state.landlock_abi = abi > 0 ? static_cast<int>(abi) : 0;
    if (state.landlock_abi > 0)
        state.landlock = fence_files(rules, state.landlock_abi);
    if (!state.landlock)
        av_log(nullptr, AV_LOG_WARNING,
               "kivo-worker: the kernel offers no Landlock; the job's files are not fenced\n");
    state.filter = refuse_sockets_and_programs();
    if (!state.filter)
        av_log(nullptr, AV_LOG_WARNING,
               "kivo-worker: no seccomp filter; the job may open sockets and start programs\n");
    return state;
}
