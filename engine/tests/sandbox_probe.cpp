// Enters the worker's sandbox for a job and tries what it is given, one line each:
// sandbox_probe SOURCE OUTPUT PASS ACTION...
// with ACTION read:PATH, write:PATH, socket:inet|inet6|unix|netlink or exec:PATH. Prints the
// sandbox's state, then "<ACTION> ok" or "<ACTION> denied".

#include "worker_sandbox.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool attempt(const std::string& action) {
    const std::size_t colon = action.find(':');
    const std::string kind = action.substr(0, colon);
    const std::string what = action.substr(colon + 1);
    if (kind == "read" || kind == "write") {
        const int fd = kind == "read" ? open(what.c_str(), O_RDONLY | O_CLOEXEC)
                                      : open(what.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        close(fd);
        return true;
    }
    if (kind == "socket") {
        const int family = what == "inet"    ? AF_INET
                           : what == "inet6" ? AF_INET6
                           : what == "unix"  ? AF_UNIX
                                             : AF_NETLINK;
        const int fd = socket(family, family == AF_NETLINK ? SOCK_RAW : SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        close(fd);
        return true;
    }
    if (kind == "exec") {
        char* argv[] = {const_cast<char*>(what.c_str()), nullptr};
        execv(what.c_str(), argv);
        return false;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return 2;
    _WORKER_JOB job;
    job.source = argv[1];
    job.output = argv[2];
    job.pass = std::atoi(argv[3]);
    const _SANDBOX_STATE state = enter_worker_sandbox(worker_sandbox_rules(job));
    std::printf("filter %d landlock %d\n", state.filter, state.landlock);
    for (int i = 4; i < argc; ++i)
        std::printf("%s %s\n", argv[i], attempt(argv[i]) ? "ok" : "denied");
    return 0;
}
