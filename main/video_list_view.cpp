/*
 * Shows the jobs as checkable rows and turns dropped local files into the files_dropped signal. A
 * TJobItem and its job point at each other: the row owns the job, and the job's list_item leads
 * back to the row through job_row. Column numbers are logical indices throughout, so cell data,
 * widths and delegates stay with their column when move_status_column changes the visual order.
 * The three drag handlers share accept_as_copy, so the answer is the same from entering to
 * dropping.
 */
#include "video_list_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QUrl>

TJobItem::TJobItem(std::unique_ptr<_JOB_BLOCK> job) : job_(std::move(job)) {
    // The job must not be null. This back pointer has to be a TJobItem, since job_row casts it to
    // one.
    job_->list_item = this;
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
}

TJobItem::~TJobItem() {
    // Cleared first, so that job_row finds no row for a job that is being destroyed.
    job_->list_item = nullptr;
    destroy_job_block(job_.get());
}

namespace {
// The name and output columns hold whole paths: a cut comes off the front, so that the file
// name stays readable.
class TPathCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideLeft;
    }
};
} // namespace

TJobItem* job_row(const _JOB_BLOCK* job) {
    return job ? static_cast<TJobItem*>(job->list_item) : nullptr;
}

TVideoListView::TVideoListView(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("VideoListView"));
    setColumnCount(COLUMN_COUNT);
    setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Target"),
                     QStringLiteral("Duration"), QStringLiteral("Size"),
                     QStringLiteral("Output File"), QStringLiteral("Status")});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setAllColumnsShowFocus(true);
    setIconSize(QSize(16, 16));
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    QFont list_font(QStringLiteral("Arial"));
    list_font.setPixelSize(14);
    setFont(list_font);
    // Stretching would widen whichever column stands last, and move_status_column changes which
    // one that is.
    header()->setStretchLastSection(false);
    // This stops only the user from moving columns; moveSection still works from code.
    header()->setSectionsMovable(false);
    for (int column : {COLUMN_NAME, COLUMN_OUTPUT_FILE})
        setItemDelegateForColumn(column, new TPathCellDelegate(this));
    const int widths[COLUMN_COUNT] = {160, 55, 140, 80, 70, 160, 90};
    for (int column = 0; column < COLUMN_COUNT; ++column)
        setColumnWidth(column, widths[column]);
}

TJobItem* TVideoListView::row(int index) const {
    return static_cast<TJobItem*>(topLevelItem(index));
}

_JOB_BLOCK* TVideoListView::first_selected_job() const {
    for (int index = 0; index < topLevelItemCount(); ++index)
        if (TJobItem* item = row(index); item->isSelected() && !item->source_missing())
            return item->job();
    return nullptr;
}

void TVideoListView::move_status_column(bool while_converting) {
    QHeaderView* columns = header();
    const int from = columns->visualIndex(COLUMN_STATUS);
    // Both values are visual places here. With Status last, converting moves it from 6 to 3, and
    // Duration, Size and Output File shift to 4, 5 and 6. A repeated call finds it in place and
    // does nothing.
    const int to = while_converting ? COLUMN_DURATION : COLUMN_COUNT - 1;
    if (from != to)
        columns->moveSection(from, to);
}

void TVideoListView::keyPressEvent(QKeyEvent* event) {
    QTreeWidgetItem* current = currentItem();
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && current) {
        // The check box belongs to the name column, so that column is changed even when the focus
        // is on another. Returning afterwards keeps the base class from handling the same key
        // press again.
        const bool checked = current->checkState(COLUMN_NAME) == Qt::Checked;
        current->setCheckState(COLUMN_NAME, checked ? Qt::Unchecked : Qt::Checked);
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

namespace {
bool has_local_files(const QMimeData* data) {
    if (!data->hasUrls())
        return false;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

bool accept_as_copy(QDropEvent* event) {
    // One local file among the URLs is enough, but the source must also offer copying: a drag that
    // permits only a move is refused.
    if (!has_local_files(event->mimeData()) || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}
} // namespace

// The files stay where they are: a drop is always taken as a copy, never as the move a file
// manager may propose, after which it would delete the sources.
void TVideoListView::dragEnterEvent(QDragEnterEvent* event) {
    accept_as_copy(event);
}

void TVideoListView::dragMoveEvent(QDragMoveEvent* event) {
    accept_as_copy(event);
}

void TVideoListView::dropEvent(QDropEvent* event) {
    QStringList paths;
    // Remote URLs in a mixed drop are skipped, and the local ones keep their order.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    // The drop is answered before the signal goes out, because directly connected slots run inside
    // the emit.
    if (!accept_as_copy(event))
        return;
    emit files_dropped(paths);
}
