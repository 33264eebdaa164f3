#pragma once

#include <string>
#include <vector>

namespace kivo::test {

struct CommandResult {
    int exit_status = -1;
    std::string output; // standard output only
};

// Quotes one argument for /bin/sh.
std::string shell_quote(const std::string& text);

// Runs argv through /bin/sh with every argument quoted; standard error goes to
// `stderr_file` when given, else is discarded.
CommandResult run_command(const std::vector<std::string>& argv,
                          const std::string& stderr_file = {});

} // namespace kivo::test
