#pragma once

// The converter thread's owner on a terminal: every job is a checked row, progress goes to
// standard error (rewritten in place when that is a terminal), and each finished job prints
// its result on standard output.

#include "converter_thread_host.h"

#include <memory>
#include <string>
#include <vector>

struct _CONSOLE_JOB {
    std::string source_path;
    std::unique_ptr<_JOB_BLOCK> job;
    bool reported = false;
};

class TConsoleHost final : public TConverterJobList, public TConverterProgressView {
public:
    explicit TConsoleHost(std::vector<_CONSOLE_JOB>& jobs);

    int row_count() const override { return static_cast<int>(jobs_.size()); }
    bool row_checked(int) const override { return true; }
    _JOB_BLOCK* row_job(int row) const override { return jobs_[row].job.get(); }
    void set_row_icon(_JOB_BLOCK*, int) override {}
    // A finished row prints its result, once.
    void redraw_row(_JOB_BLOCK* job) override;

    void show_gauge(const _GAUGE_STATE& gauge) override { gauge_ = gauge; }
    void show_status(const char* text, status_colour colour) override;

    bool all_succeeded() const;

private:
    void end_progress_line();

    std::vector<_CONSOLE_JOB>& jobs_;
    bool terminal_;
    bool line_open_ = false;
    _GAUGE_STATE gauge_;
};
