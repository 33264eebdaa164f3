#pragma once

// Draws the "Status" cell of the job list: "Success" in blue, "Fail" in red or "Stopped" for a
// finished job, a progress gauge for the job that converts (against the source's duration, or the
// elapsed output time as text when the duration is unknown), nothing for a waiting job.

#include "row_gauge.h"

#include <QStyledItemDelegate>
#include <functional>

class TVideoListView;

class TStatusCellDelegate final : public QStyledItemDelegate {
public:
    // `gauge_skin` gives the look of the row gauge at paint time.
    TStatusCellDelegate(TVideoListView* list, std::function<QString()> gauge_skin);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    TVideoListView* list_;
    std::function<QString()> gauge_skin_;
    mutable row_gauge gauge_; // one painter for every converting row
};

// What a finished job's status cell reads: "Success", "Stopped" (by the user, result 30) or
// "Fail".
QString result_word(int error_code);

// "%02d:%02d:%02d" of a time in whole seconds, hours without an upper limit.
QString elapsed_text(int seconds);
