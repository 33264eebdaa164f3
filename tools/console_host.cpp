/*
 * Prints results on standard output and progress on standard error, and keeps them from running
 * into each other through line_open_: on a terminal show_status leaves its line without a newline,
 * and redraw_row ends it before printing a result. The position shown is that of the gauge last
 * given to show_gauge.
 */
#include "console_host.h"

#include <cstdio>
#include <unistd.h>

TConsoleHost::TConsoleHost(std::vector<_CONSOLE_JOB>& jobs)
    : jobs_(jobs), terminal_(isatty(STDERR_FILENO) == 1) {}

void TConsoleHost::redraw_row(_JOB_BLOCK* job) {
    for (_CONSOLE_JOB& entry : jobs_) {
        if (entry.job.get() != job || entry.reported || job->state != JOB_FINISHED)
            continue;
        // A further redraw of the same finished job then prints nothing.
        entry.reported = true;
        end_progress_line();
        if (job->error_code == RESULT_SUCCESS) {
            std::printf("%s: Success -> %s\n", entry.source_path.c_str(), job->output_file_name);
        } else {
            char text[TEXT_SIZE];
            result_text(job, text);
            std::printf("%s: Fail: %s\n", entry.source_path.c_str(), text);
        }
        std::fflush(stdout);
    }
}

void TConsoleHost::show_status(const char* text, status_colour) {
    if (text[0] == '\0')
        return;
    // The gauge's own text goes before a percentage: 45 of 200 gives " [ 22%]". With no text and a
    // maximum of 0 nothing is added, which also keeps the division from zero.
    char position[TEXT_SIZE + 8] = "";
    if (gauge_.show_text)
        std::snprintf(position, sizeof position, " [%s]", gauge_.text);
    else if (gauge_.maximum > 0)
        std::snprintf(position, sizeof position, " [%3d%%]", gauge_.value * 100 / gauge_.maximum);
    if (terminal_) {
        // Clear to the end of the line: the new text may be shorter than the old one.
        std::fprintf(stderr, "\r%s%s\033[K", text, position);
        line_open_ = true;
    } else {
        std::fprintf(stderr, "%s%s\n", text, position);
    }
    std::fflush(stderr);
}

void TConsoleHost::end_progress_line() {
    if (line_open_)
        std::fputc('\n', stderr);
    line_open_ = false;
}

// An empty list counts as success.
bool TConsoleHost::all_succeeded() const {
    for (const _CONSOLE_JOB& entry : jobs_)
        if (!entry.job || entry.job->state != JOB_FINISHED ||
            entry.job->error_code != RESULT_SUCCESS)
            return false;
    return true;
}
