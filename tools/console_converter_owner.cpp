#include "console_converter_owner.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

namespace {

TConsoleConverterOwner* message_owner = nullptr;

// How often the summary line of a queue is printed at most, unless a job has ended.
constexpr auto SUMMARY_INTERVAL = std::chrono::seconds(1);

// " [ 45%]" from the gauge, or its elapsed time for a source of unknown duration.
std::string position_text(const _GAUGE_STATE& gauge) {
    char position[TEXT_SIZE + 8] = "";
    if (gauge.show_text)
        std::snprintf(position, sizeof position, " [%s]", gauge.text);
    else if (gauge.maximum > 0)
        std::snprintf(position, sizeof position, " [%3d%%]", gauge.value * 100 / gauge.maximum);
    return position;
}

int terminal_width() {
    winsize size = {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

TConsoleConverterOwner::TConsoleConverterOwner(std::vector<_CONSOLE_JOB>& jobs,
                                               bool several_at_once)
    : jobs_(jobs), terminal_(isatty(STDERR_FILENO) == 1), several_(several_at_once) {}

TConsoleConverterOwner::~TConsoleConverterOwner() {
    if (message_owner != this)
        return;
    av_log_set_callback(av_log_default_callback);
    message_owner = nullptr;
}

void TConsoleConverterOwner::redraw_row(_JOB_BLOCK*) {
    std::lock_guard guard(output_lock_);
    for (_CONSOLE_JOB& entry : jobs_) {
        if (entry.reported)
            continue;
        if (entry.job->state != JOB_FINISHED)
            return; // a later job's result waits for this one's
        entry.reported = true;
        print_result(entry);
    }
}

void TConsoleConverterOwner::print_result(const _CONSOLE_JOB& entry) {
    end_progress_line();
    const bool redraw = drawn_lines_ > 0;
    clear_lines();
    const _JOB_BLOCK* job = entry.job.get();
    if (job->error_code == RESULT_SUCCESS) {
        if (job->changed_settings.empty())
            std::printf("%s: Success -> %s\n", entry.source_path.c_str(), job->output_file_name);
        else
            std::printf("%s: Success -> %s (%s)\n", entry.source_path.c_str(),
                        job->output_file_name, job->changed_settings.c_str());
    } else {
        char text[TEXT_SIZE];
        result_text(job, text);
        std::printf("%s: Fail: %s\n", entry.source_path.c_str(), text);
    }
    std::fflush(stdout);
    if (redraw)
        draw_lines();
}

void TConsoleConverterOwner::show_status(const char* text, status_colour) {
    std::lock_guard guard(output_lock_);
    if (!job_reports_) {
        // One job at a time: the text is that job's line.
        show_single_line(text, gauge_);
        return;
    }
    // Else the text is the queue's; a terminal shows the running jobs' lines instead.
    if (!several_ || terminal_)
        return;
    // One summary line now and then, and whenever a job has ended.
    const int finished =
        static_cast<int>(std::count_if(jobs_.begin(), jobs_.end(), [](const _CONSOLE_JOB& entry) {
            return entry.job->state == JOB_FINISHED;
        }));
    const auto now = std::chrono::steady_clock::now();
    if (text == last_summary_ ||
        (finished == summary_finished_ && now - last_summary_time_ < SUMMARY_INTERVAL))
        return;
    last_summary_ = text;
    last_summary_time_ = now;
    summary_finished_ = finished;
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

void TConsoleConverterOwner::show_job_progress(const _JOB_BLOCK* job, const char* text,
                                               const _GAUGE_STATE& gauge) {
    std::lock_guard guard(output_lock_);
    job_reports_ = true;
    const auto line = std::find_if(lines_.begin(), lines_.end(),
                                   [job](const job_line& entry) { return entry.job == job; });
    if (job->state != JOB_CONVERTING) {
        if (line != lines_.end())
            lines_.erase(line);
        if (terminal_ && several_)
            draw_lines();
        return;
    }
    if (!several_) {
        // The only job of the list: today's line.
        show_single_line(text, gauge);
        return;
    }
    if (!terminal_ || text[0] == '\0')
        return;
    const _CONSOLE_JOB* entry = entry_of(job);
    std::string shown = (entry ? base_name(entry->source_path) + ": " : std::string()) + text +
                        position_text(gauge);
    if (line == lines_.end())
        lines_.push_back({job, std::move(shown)});
    else
        line->text = std::move(shown);
    draw_lines();
}

void TConsoleConverterOwner::show_single_line(const char* text, const _GAUGE_STATE& gauge) {
    if (text[0] == '\0')
        return;
    const std::string position = position_text(gauge);
    if (terminal_) {
        // Clear to the end of the line: the new text may be shorter than the old one.
        std::fprintf(stderr, "\r%s%s\033[K", text, position.c_str());
        line_open_ = true;
    } else {
        std::fprintf(stderr, "%s%s\n", text, position.c_str());
    }
    std::fflush(stderr);
}

void TConsoleConverterOwner::show_statistics(const char* line) {
    print_above_lines(line);
}

void TConsoleConverterOwner::print_above_lines(const char* text) {
    std::lock_guard guard(output_lock_);
    const bool redraw = drawn_lines_ > 0;
    clear_lines();
    std::fputs(text, stderr);
    if (redraw)
        draw_lines();
    std::fflush(stderr);
}

log_handler TConsoleConverterOwner::take_library_messages() {
    message_owner = this;
    av_log_set_callback(print_library_message);
    return print_library_message;
}

// As the library's own handler prints them, without colours: whole lines only, so that a
// message never lands inside the running jobs' lines.
void TConsoleConverterOwner::print_library_message(void* object, int level, const char* format,
                                                   va_list args) {
    thread_local int print_prefix = 1;
    thread_local std::string pending;
    if (level > av_log_get_level() || !message_owner)
        return;
    char part[1024];
    av_log_format_line2(object, level, format, args, part, sizeof part, &print_prefix);
    pending += part;
    if (pending.empty() || pending.back() != '\n')
        return;
    message_owner->print_above_lines(pending.c_str());
    pending.clear();
}

void TConsoleConverterOwner::draw_lines() {
    // Each line is cut to the terminal's width, so that going up by the line count lands
    // on the first of them again.
    const size_t width = static_cast<size_t>(std::max(2, terminal_width()) - 1);
    std::string out;
    if (drawn_lines_ > 0)
        out += "\033[" + std::to_string(drawn_lines_) + "A";
    out += '\r';
    for (const job_line& line : lines_)
        out += line.text.substr(0, width) + "\033[K\n";
    out += "\033[J";
    drawn_lines_ = static_cast<int>(lines_.size());
    std::fputs(out.c_str(), stderr);
    std::fflush(stderr);
}

void TConsoleConverterOwner::clear_lines() {
    if (drawn_lines_ == 0)
        return;
    std::fprintf(stderr, "\033[%dA\r\033[J", drawn_lines_);
    drawn_lines_ = 0;
}

void TConsoleConverterOwner::end_progress_line() {
    if (line_open_)
        std::fputc('\n', stderr);
    line_open_ = false;
}

const _CONSOLE_JOB* TConsoleConverterOwner::entry_of(const _JOB_BLOCK* job) const {
    for (const _CONSOLE_JOB& entry : jobs_)
        if (entry.job.get() == job)
            return &entry;
    return nullptr;
}

bool TConsoleConverterOwner::all_succeeded() const {
    for (const _CONSOLE_JOB& entry : jobs_)
        if (!entry.job || entry.job->state != JOB_FINISHED ||
            entry.job->error_code != RESULT_SUCCESS)
            return false;
    return true;
}
