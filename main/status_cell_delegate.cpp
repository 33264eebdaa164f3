#include "status_cell_delegate.h"

#include "video_list_view.h"

#include <QPainter>

QString result_word(int error_code) {
    if (error_code == RESULT_SUCCESS)
        return QStringLiteral("Success");
    return error_code == RESULT_CANCELLED ? QStringLiteral("Stopped") : QStringLiteral("Fail");
}

QString elapsed_text(int seconds) {
    return QString::asprintf("%02d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

TStatusCellDelegate::TStatusCellDelegate(TVideoListView* list, std::function<QString()> gauge_skin)
    : QStyledItemDelegate(list), list_(list), gauge_skin_(std::move(gauge_skin)) {}

namespace {

void paint_result(QPainter* painter, const QStyleOptionViewItem& option, const _JOB_BLOCK& job) {
    const bool selected = option.state & QStyle::State_Selected;
    const QBrush& background = selected ? option.palette.highlight() : option.palette.base();
    painter->fillRect(option.rect, background);
    const bool success = job.error_code == RESULT_SUCCESS;
    // The user's own stop is no failure: it reads in the list's text colour.
    const bool stopped = job.error_code == RESULT_CANCELLED;
    painter->setPen(
        stopped ? (selected ? option.palette.highlightedText() : option.palette.text()).color()
                : result_text_colour(success, background.color()));
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->drawText(option.rect.adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      result_word(job.error_code));
}

// The duration of the job's source in whole seconds; -1 when the container does not know it.
int source_seconds(const _JOB_BLOCK& job) {
    const AVFormatContext* source = job.input_file_count > 0 ? job.input_files[0].get() : nullptr;
    if (!source || source->duration == AV_NOPTS_VALUE || source->duration <= 0)
        return -1;
    return static_cast<int>(source->duration / AV_TIME_BASE);
}

} // namespace

void TStatusCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const TJobItem* row = index.column() == COLUMN_STATUS ? list_->row(index.row()) : nullptr;
    const _JOB_BLOCK* job = row ? row->job() : nullptr;
    // A row whose source has gone shows its own text ("Missing") whatever its job's result.
    if (!job || job->state == JOB_WAITING || row->source_missing()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    if (job->state == JOB_FINISHED) {
        paint_result(painter, option, *job);
        return;
    }

    // The gauge runs against the source's duration, or shows the elapsed output time when
    // the duration is unknown.
    const int seconds = source_seconds(*job);
    const int progress = job->progress_seconds;
    const int percent = seconds > 0 ? std::clamp(progress, 0, seconds) * 100 / seconds : 0;
    const QString text = seconds > 0 ? QStringLiteral("%1%").arg(percent) : elapsed_text(progress);
    painter->fillRect(option.rect, option.state & QStyle::State_Selected
                                       ? option.palette.highlight()
                                       : option.palette.base());
    gauge_.paint(*painter, option.rect.adjusted(1, 2, -2, -2), percent, text, gauge_skin_());
}
