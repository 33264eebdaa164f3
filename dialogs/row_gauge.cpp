/*
 * Draws a progress bar into any painter through the style of a bar that never appears, and picks
 * result colours by the brightness of the background. The hidden bar remembers the last look, so
 * rows painted with the same look skip the restyling.
 */
#include "row_gauge.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

row_gauge::row_gauge() {
    bar_.setAttribute(Qt::WA_DontShowOnScreen);
    bar_.setObjectName("gauge");
}

void row_gauge::paint(QPainter& painter, const QRect& rect, int percent, const QString& text,
                      const QString& gauge_skin) {
    // A new object name alone does not make the style sheet's rules be matched again; polishing
    // afresh does.
    if (bar_.objectName() != gauge_skin) {
        bar_.setObjectName(gauge_skin);
        bar_.style()->unpolish(&bar_);
        bar_.style()->polish(&bar_);
    }
    bar_.ensurePolished();
    QStyleOptionProgressBar option;
    // initFrom also copies the hidden bar's own rectangle, so the cell's must be set after it.
    option.initFrom(&bar_);
    option.rect = rect;
    option.minimum = 0;
    option.maximum = 100;
    option.progress = std::clamp(percent, 0, 100);
    option.text = text;
    option.textVisible = true;
    option.textAlignment = Qt::AlignCenter;
    option.state |= QStyle::State_Horizontal;
    bar_.style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, &bar_);
}

QColor result_text_colour(bool success, const QColor& background) {
    // Pure green gives 149.7 and counts as light, pure blue gives 29.1 and counts as dark.
    const double luma =
        0.299 * background.red() + 0.587 * background.green() + 0.114 * background.blue();
    const bool dark_background = luma < 128;
    if (success)
        return dark_background ? QColor(0x9c, 0xd0, 0xff) : QColor(Qt::blue);
    // A slightly deep red: pure red is too faint on the light selection tints.
    return dark_background ? QColor(0xff, 0xa0, 0xa0) : QColor(0xd0, 0x00, 0x00);
}
