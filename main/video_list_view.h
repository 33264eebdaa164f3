#pragma once

// The job list: one checkable row per job, seven columns, several rows selectable, local
// files dropped on it announced by `files_dropped`. Each row owns its job.

#include "opt_block.h"

#include <QJsonObject>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <memory>

enum : int {
    COLUMN_NAME = 0,
    COLUMN_TYPE = 1,
    COLUMN_TARGET = 2,
    COLUMN_DURATION = 3,
    COLUMN_SIZE = 4,
    COLUMN_OUTPUT_FILE = 5,
    COLUMN_STATUS = 6,
    COLUMN_COUNT = 7,
};

// A row of the job list; it owns the job and destroys it with the row.
class TJobItem final : public QTreeWidgetItem {
public:
    explicit TJobItem(std::unique_ptr<_JOB_BLOCK> job);
    ~TJobItem() override;
    TJobItem(const TJobItem&) = delete;
    TJobItem& operator=(const TJobItem&) = delete;

    _JOB_BLOCK* job() const { return job_.get(); }

    // A saved job whose source was gone at start-up: the row shows it marked and keeps its
    // record for the next start; it is never converted.
    bool source_missing() const { return !missing_source_record.isEmpty(); }
    QJsonObject missing_source_record;

private:
    std::unique_ptr<_JOB_BLOCK> job_;
};

class TVideoListView final : public QTreeWidget {
    Q_OBJECT
public:
    explicit TVideoListView(QWidget* parent = nullptr);

    TJobItem* row(int index) const;
    int row_count() const { return topLevelItemCount(); }
    // The job of the first selected row in list order that has its source; null when none.
    _JOB_BLOCK* first_selected_job() const;

    // Shows the "Status" column in the fourth place (while converting) or the last.
    void move_status_column(bool while_converting);

signals:
    void files_dropped(const QStringList& paths);

protected:
    // Space checks or clears the current row, whichever column holds the focus.
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The row that carries `job` (its `list_item`); null when it has none.
TJobItem* job_row(const _JOB_BLOCK* job);
