/*
 * Runs a program through popen and the shell, and collects its standard output and exit status;
 * each argument is quoted, so the shell passes it on unchanged.
 */
#include "command.h"

#include <cstdio>
#include <sys/wait.h>

namespace kivo::test {

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        // A single quote cannot stand inside single quotes, so the quoting closes, adds an escaped
        // quote and reopens: a'b becomes 'a'\''b'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

CommandResult run_command(const std::vector<std::string>& argv, const std::string& stderr_file) {
    std::string line;
    for (const auto& arg : argv)
        line += shell_quote(arg) + " ";
    line += stderr_file.empty() ? "2>/dev/null" : "2>" + shell_quote(stderr_file);
    CommandResult result;
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, got);
    int status = pclose(pipe);
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace kivo::test
