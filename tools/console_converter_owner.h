#pragma once

// The converter thread's owner on a terminal: every job is a checked row, progress goes to
// standard error, and each finished job prints its result on standard output, in list
// order whatever order the jobs finish in. One job at a time, its progress line is
// rewritten in place on a terminal and printed line after line elsewhere. Several at once,
// a terminal shows one line per running job, and anything else one summary line of the
// queue now and then.

#include "converter_owner.h"
#include "psp_thumbnails.h"

#include <chrono>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct _CONSOLE_JOB {
    std::string source_path;
    std::unique_ptr<_JOB_BLOCK> job;
    bool reported = false;
};

class TConsoleConverterOwner final : public TConverterJobList, public TConverterProgressView {
public:
    // `several_at_once`: the queue may run more than one of `jobs` at a time.
    TConsoleConverterOwner(std::vector<_CONSOLE_JOB>& jobs, bool several_at_once);
    ~TConsoleConverterOwner() override;
    TConsoleConverterOwner(const TConsoleConverterOwner&) = delete;
    TConsoleConverterOwner& operator=(const TConsoleConverterOwner&) = delete;

    // Whether running jobs have their lines at the bottom of a terminal.
    bool shows_job_lines() const { return terminal_ && several_; }

    int row_count() const override { return static_cast<int>(jobs_.size()); }
    bool row_checked(int) const override { return true; }
    _JOB_BLOCK* row_job(int row) const override { return jobs_[row].job.get(); }
    void set_row_icon(_JOB_BLOCK*, int) override {}
    // Prints the results of the finished jobs that are next in list order, once each.
    void redraw_row(_JOB_BLOCK* job) override;
    void finish_output(const _JOB_BLOCK* job) override { make_job_thumbnail(job); }

    void show_gauge(const _GAUGE_STATE& gauge) override { gauge_ = gauge; }
    void show_status(const char* text, status_colour colour) override;
    void show_job_progress(const _JOB_BLOCK* job, const char* text,
                           const _GAUGE_STATE& gauge) override;
    void show_statistics(const char* line) override;

    // While running jobs have their lines on a terminal, the library's messages must pass
    // by them: this makes the library's handler (and the converter's saved one) print
    // through this owner. One such owner at a time.
    log_handler take_library_messages();

    bool all_succeeded() const;

private:
    static void print_library_message(void* object, int level, const char* format, va_list args);
    void print_above_lines(const char* text);

    struct job_line {
        const _JOB_BLOCK* job;
        std::string text;
    };

    void print_result(const _CONSOLE_JOB& entry);
    // One job's progress as today's single line shows it.
    void show_single_line(const char* text, const _GAUGE_STATE& gauge);
    void end_progress_line();
    // The block of running jobs' lines at the bottom of the terminal.
    void draw_lines();
    void clear_lines();
    const _CONSOLE_JOB* entry_of(const _JOB_BLOCK* job) const;

    std::recursive_mutex output_lock_; // the library's messages come from any thread
    std::vector<_CONSOLE_JOB>& jobs_;
    const bool terminal_;
    const bool several_;
    bool line_open_ = false;
    bool job_reports_ = false; // the queue reports each job apart (several may run at once)
    _GAUGE_STATE gauge_;
    std::vector<job_line> lines_; // running jobs, in start order
    int drawn_lines_ = 0;
    std::string last_summary_;
    int summary_finished_ = 0; // jobs finished when the last summary was printed
    std::chrono::steady_clock::time_point last_summary_time_{};
};
