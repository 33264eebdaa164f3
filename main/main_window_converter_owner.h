#pragma once

// The main window as the converter thread's owner: the job list it walks, the dispatcher that
// runs its synchronised steps on the user-interface thread (a blocking queued call), and the
// main gauge and status panel that show its progress.

#include "converter_owner.h"

#include <QObject>

class TKIVOVideoForm;

class TMainWindowConverterOwner final : public QObject,
                                        public TConverterJobList,
                                        public TConverterDispatcher,
                                        public TConverterProgressView {
    Q_OBJECT
public:
    explicit TMainWindowConverterOwner(TKIVOVideoForm* form);

    int row_count() const override;
    bool row_checked(int row) const override;
    _JOB_BLOCK* row_job(int row) const override;
    void set_row_icon(_JOB_BLOCK* job, int image_index) override;
    void redraw_row(_JOB_BLOCK* job) override;
    void finish_output(const _JOB_BLOCK* job) override;

    void run_synchronised(const std::function<void()>& step) override;

    // The main gauge shows the queue (`show_queue`), one job at a time too.
    void show_gauge(const _GAUGE_STATE&) override {}
    void show_status(const char* text, status_colour colour) override;
    void show_queue(const _QUEUE_FIGURES& queue) override;

private:
    TKIVOVideoForm* form_;
};
