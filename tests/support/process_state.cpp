/*
 * Reads /proc to tell whether a thread waits in a given system call, there or in a child process,
 * and how far this process has read a file. Both answers are snapshots, so a caller waiting for a
 * state has to ask again.
 */
#include "process_state.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace kivo::test {

namespace {

// The state letter of /proc/.../stat, after the command name in parentheses.
char thread_state(const std::filesystem::path& task) {
    std::ifstream in(task / "stat");
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may itself hold parentheses, so the last one counts: "42 (a) b) S 1" gives
    // S.
    const size_t name_end = line.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= line.size() ? '?' : line[name_end + 2];
}

} // namespace

bool sleeps_in_system_call(long number, pid_t process) {
    const std::filesystem::path tasks =
        "/proc/" + (process == 0 ? std::string("self") : std::to_string(process)) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "syscall");
        long call = -1;
        // The file may hold a word such as "running" instead of a number; the read then fails and
        // the thread is passed over.
        if (in >> call && call == number && thread_state(task.path()) == 'S')
            return true;
        // A job converting in a worker process blocks there.
        std::ifstream children(task.path() / "children");
        for (pid_t child = 0; children >> child;)
            if (sleeps_in_system_call(number, child))
                return true;
    }
    return false;
}

long long read_position(const std::string& file) {
    std::error_code error;
    const std::filesystem::path wanted = std::filesystem::weakly_canonical(file, error);
    long long furthest = -1;
    for (const auto& descriptor : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        // A failed read gives an empty path, so the error is checked too.
        if (std::filesystem::read_symlink(descriptor.path(), unreadable) != wanted || unreadable)
            continue;
        std::ifstream info("/proc/self/fdinfo/" + descriptor.path().filename().string());
        // The file is read word by word until "pos:", whose next word is the offset.
        for (std::string key; info >> key;) {
            long long position = 0;
            if (key == "pos:" && info >> position)
                furthest = std::max(furthest, position);
        }
    }
    return furthest;
}

} // namespace kivo::test
