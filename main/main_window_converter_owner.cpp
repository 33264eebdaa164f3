/*
 * Lets the converter read the rows, check marks and jobs of the window's list, and passes its
 * progress on to the form. The calls reach widgets without a lock, so they belong on the
 * user-interface thread, where run_synchronised takes a step.
 */
#include "main_window_converter_owner.h"

#include "KivoVideoMain.h"
#include "psp_thumbnails.h"
#include "video_image_list.h"
#include "video_list_view.h"

#include <QLabel>
#include <QThread>

TMainWindowConverterOwner::TMainWindowConverterOwner(TKIVOVideoForm* form)
    : QObject(form), form_(form) {}

int TMainWindowConverterOwner::row_count() const {
    return form_->VideoListView->row_count();
}

bool TMainWindowConverterOwner::row_checked(int row) const {
    const TJobItem* item = form_->VideoListView->row(row);
    return item && item->checkState(COLUMN_NAME) == Qt::Checked;
}

// Null both for a row that is not there and for one whose source is missing.
_JOB_BLOCK* TMainWindowConverterOwner::row_job(int row) const {
    const TJobItem* item = form_->VideoListView->row(row);
    return item && !item->source_missing() ? item->job() : nullptr;
}

void TMainWindowConverterOwner::set_row_icon(_JOB_BLOCK* job, int image_index) {
    const QList<QIcon>& images = video_image_list();
    if (TJobItem* item = job_row(job); item && image_index >= 0 && image_index < images.size())
        item->setIcon(COLUMN_NAME, images[image_index]);
}

void TMainWindowConverterOwner::redraw_row(_JOB_BLOCK* job) {
    form_->refresh_job(job);
}

void TMainWindowConverterOwner::finish_output(const _JOB_BLOCK* job) {
    make_job_thumbnail(job);
}

// On the object's own thread the step runs directly, because a blocking queued call to the same
// thread would wait for itself. From another thread the caller waits until the step is done, which
// is why the lambda may hold `step` by reference.
void TMainWindowConverterOwner::run_synchronised(const std::function<void()>& step) {
    if (QThread::currentThread() == thread()) {
        step();
        return;
    }
    QMetaObject::invokeMethod(
        this, [&step] { step(); }, Qt::BlockingQueuedConnection);
}

void TMainWindowConverterOwner::show_status(const char* text, status_colour colour) {
    QColor shown;
    if (colour == status_colour::blue)
        shown = Qt::blue;
    else if (colour == status_colour::red)
        shown = Qt::red;
    form_->set_status_colour(shown);
    form_->show_status_text(QString::fromUtf8(text));
}

void TMainWindowConverterOwner::show_queue(const _QUEUE_FIGURES& queue) {
    form_->show_queue_figures(queue);
}
