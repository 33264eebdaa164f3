// The main window's saved job list: restored at start-up in steps between the window's
// events, saved a moment after each change, and the question before quitting with work left.

#include "KivoVideoMain.h"
#include "job_list_store.h"
#include "media_probe.h"
#include "message_box.h"
#include "settings_pages.h"
#include "source_files.h"
#include "source_prober.h"
#include "video_list_view.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QTimer>

namespace {

// A step of the restore holds the event loop for about this long at most...
constexpr int RESTORE_STEP_MS = 40;
// ...and the next one comes this long after, when the sources are still being probed.
constexpr int RESTORE_WAIT_MS = 5;
// Changes coming in a burst are saved together, this long after the last one...
constexpr int SAVE_DELAY_MS = 1000;
// ...or this long after the first, whichever comes first.
constexpr qint64 SAVE_LONGEST_DELAY_MS = 5000;

} // namespace

void TKIVOVideoForm::restore_job_list() {
    job_list_store_ = std::make_unique<TJobListStore>();
    job_list_save_timer_ = new QTimer(this);
    job_list_save_timer_->setObjectName(QStringLiteral("JobListSaveTimer"));
    job_list_save_timer_->setSingleShot(true);
    job_list_save_timer_->setInterval(SAVE_DELAY_MS);
    connect(job_list_save_timer_, &QTimer::timeout, this, &TKIVOVideoForm::save_job_list);
    QAbstractItemModel* rows = VideoListView->model();
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rows, signal, this, &TKIVOVideoForm::job_list_changed);
    // The busy icons turning while a job converts change nothing worth saving.
    connect(rows, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles != QList<int>{Qt::DecorationRole})
                    job_list_changed();
            });
    connect(OutputPageControl, &TOutputPageControl::job_settings_changed, this,
            &TKIVOVideoForm::job_list_changed);

    const TJobListStore::loaded saved = job_list_store_->load();
    save_refused_ = !saved.may_save;
    restore_queue_ = saved.jobs;
    std::vector<std::string> sources;
    for (const QJsonObject& job : restore_queue_)
        sources.push_back(record_of(job).source);
    if (!sources.empty())
        source_prober_ = std::make_unique<TSourceProber>(std::move(sources), current_profile(),
                                                         default_output_dir);
    // After the window is up: the box and the first rows come once it is shown.
    QTimer::singleShot(0, this, [this, problem = saved.problem] {
        if (!problem.isEmpty())
            show_message_box(this, QStringLiteral("Warning"), problem);
        restore_some_jobs();
    });
}

void TKIVOVideoForm::restore_some_jobs() {
    QElapsedTimer step;
    step.start();
    while (!restore_queue_.isEmpty() && step.elapsed() < RESTORE_STEP_MS) {
        std::optional<_PROBE_RESULT> probed = source_prober_->take_next();
        if (!probed)
            break;
        restore_job(restore_queue_.takeFirst(), std::move(*probed));
    }
    if (!restore_queue_.isEmpty()) {
        // Rows come as fast as the sources are probed.
        QTimer::singleShot(RESTORE_WAIT_MS, this, &TKIVOVideoForm::restore_some_jobs);
        return;
    }
    source_prober_.reset();
    if (!files_after_restore_.isEmpty())
        add_files(std::exchange(files_after_restore_, {}));
    emit job_list_restored();
}

void TKIVOVideoForm::restore_job(const QJsonObject& saved, _PROBE_RESULT probed) {
    if (probed.job) {
        restore_job_fields(*probed.job, record_of(saved));
        add_row(std::move(probed.job), checked_of(saved));
    } else if (probed.not_opened) {
        add_unopened_row(saved, QStringLiteral("Unreadable"),
                         QString::fromUtf8(probed.message.c_str()));
    } else {
        const int result = missing_source_result(
            path_from_bytes(QByteArray::fromStdString(record_of(saved).source)));
        add_unopened_row(saved, missing_source_status(result),
                         QString::fromUtf8(result_code_text(result)));
    }
}

void TKIVOVideoForm::add_unopened_row(const QJsonObject& saved, const QString& status,
                                      const QString& reason) {
    const _JOB_RECORD record = record_of(saved);
    const QString source = path_from_bytes(QByteArray::fromStdString(record.source));
    auto job = std::make_unique<_JOB_BLOCK>();
    restore_job_fields(*job, record);
    TJobItem* row = add_row(std::move(job), checked_of(saved));
    // Shown as it was, marked, and kept for the next start: the source may come back (a
    // drive plugged in again).
    row->missing_source_record = saved;
    row->setText(COLUMN_NAME, source);
    row->setText(COLUMN_STATUS, status);
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        row->setForeground(column, QColor(Qt::gray));
        row->setToolTip(column, reason + QLatin1Char('\n') + source);
    }
}

void TKIVOVideoForm::open_files(const QStringList& paths) {
    const QStringList files = expand_source_paths(paths);
    if (restoring_job_list())
        files_after_restore_ << files;
    else
        add_files(files);
}

void TKIVOVideoForm::job_list_changed() {
    if (!job_list_save_timer_)
        return;
    // A moment after the last change, and at most a few seconds after the first: a long run
    // of changes (adding thousands of files) is saved as it goes.
    if (!job_list_save_timer_->isActive())
        first_unsaved_change_.start();
    if (first_unsaved_change_.elapsed() < SAVE_LONGEST_DELAY_MS)
        job_list_save_timer_->start();
}

void TKIVOVideoForm::save_job_list() {
    if (!job_list_store_ || save_refused_)
        return;
    job_list_save_timer_->stop();
    QList<QJsonObject> jobs;
    for (int index = 0; index < VideoListView->row_count(); ++index) {
        const TJobItem* row = VideoListView->row(index);
        const bool checked = row->checkState(COLUMN_NAME) == Qt::Checked;
        if (row->source_missing()) {
            QJsonObject kept = row->missing_source_record;
            kept.insert(QStringLiteral("checked"), checked);
            jobs << kept;
        } else {
            jobs << saved_job(job_record(*row->job()), checked);
        }
    }
    jobs << restore_queue_;
    if (const QString failure = job_list_store_->save(jobs); !failure.isEmpty()) {
        save_refused_ = true;
        show_message_box(this, QStringLiteral("Warning"),
                         QStringLiteral("The job list could not be saved (%1): it will "
                                        "not be there at the next start.")
                             .arg(failure));
    }
}

bool TKIVOVideoForm::may_close() {
    QString question;
    if (converter_thread) {
        question = QStringLiteral("Videos are being converted. Do you want to stop the "
                                  "conversion and quit?");
    } else {
        int waiting = 0;
        for (int index = 0; index < VideoListView->row_count(); ++index)
            if (const TJobItem* row = VideoListView->row(index);
                row->checkState(COLUMN_NAME) == Qt::Checked && !row->source_missing() &&
                row->job()->state == JOB_WAITING)
                ++waiting;
        if (waiting > 0)
            question = waiting == 1 ? QStringLiteral("A checked video is not converted yet. Do "
                                                     "you want to quit?")
                                    : QStringLiteral("%1 checked videos are not converted yet. "
                                                     "Do you want to quit?")
                                          .arg(waiting);
    }
    return question.isEmpty() ||
           show_message_box(this, QStringLiteral("Query"), question,
                            QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}
