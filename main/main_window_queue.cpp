// The main window's view of the running queue: the main gauge, the time left, the running
// rows kept in view, and how the queue ended.

#include "KivoVideoMain.h"
#include "status_cell_delegate.h"
#include "video_list_view.h"

#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <cmath>

namespace {

// The gauge counts in thousandths, so it moves in steps finer than the one percent its text shows:
// a share of 0.456 sets 456 and reads 45%.
constexpr int QUEUE_GAUGE_MAXIMUM = 1000;

QString time_text(double seconds) {
    return elapsed_text(static_cast<int>(std::lround(seconds)));
}

} // namespace

void TKIVOVideoForm::show_queue_figures(const _QUEUE_FIGURES& figures) {
    queue_figures_ = figures;
    MainGauge->setRange(0, QUEUE_GAUGE_MAXIMUM);
    // The cast cuts rather than rounds: a share of 0.9996 gives 999, so the gauge is full only
    // when the share reaches 1.
    MainGauge->setValue(static_cast<int>(figures.share_done * QUEUE_GAUGE_MAXIMUM));
    MainGauge->setFormat(QStringLiteral("%p%"));

    // The selected job when it converts, else the one that started first.
    const _RUNNING_JOB_FIGURES* shown = nullptr;
    // The first entry fills `shown`, and a later one replaces it only if it is `current_job`; the
    // fallback therefore relies on the order of `running_jobs`.
    for (const _RUNNING_JOB_FIGURES& running : figures.running_jobs)
        if (!shown || running.job == current_job)
            shown = &running;
    QStringList parts;
    if (shown)
        if (const std::optional<double> left = shown->work.seconds_left())
            parts << QStringLiteral("%1 for this job").arg(time_text(*left));
    if (const std::optional<double> left = figures.seconds_left())
        parts << QStringLiteral("%1 for the queue").arg(time_text(*left));
    QueueStatusPanel->setText(parts.isEmpty() ? QString()
                                              : QStringLiteral("Time left: ") +
                                                    parts.join(QStringLiteral(", ")));
}

// Reads the figures kept by the last show_queue_figures call, so the final figures must be shown
// before this text is asked for.
QString TKIVOVideoForm::queue_end_text() const {
    return QStringLiteral("%1 converted, %2 failed, %3 stopped in %4")
        .arg(queue_figures_.converted)
        .arg(queue_figures_.failed)
        .arg(queue_figures_.stopped)
        .arg(time_text(queue_figures_.elapsed_seconds));
}

// Scrolls only while the bar still stands where the last call left it. Once the user moves the
// list it stays put, until the bar is back at that value.
void TKIVOVideoForm::follow_running_row(const _JOB_BLOCK* job) {
    QScrollBar* scroll = VideoListView->verticalScrollBar();
    if (scroll->value() != followed_scroll_)
        return;
    if (TJobItem* row = job_row(job))
        VideoListView->scrollToItem(row);
    // Read back after scrolling, or the next call would take this method's own move for the
    // user's.
    followed_scroll_ = scroll->value();
}
