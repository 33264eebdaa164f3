#pragma once

// The progress gauge that the job list paints into the "Status" cell of a converting row.
// The skins style two looks of it, selected by name: "gauge" and "statusgauge"
// (see row_gauge_skin_for).

#include <QColor>
#include <QProgressBar>

class QPainter;
class QRect;

class row_gauge {
public:
    row_gauge();
    void paint(QPainter& painter, const QRect& rect, int percent, const QString& text,
               const QString& gauge_skin);

private:
    // Never shown: it only carries the object name that the style sheets select on.
    QProgressBar bar_;
};

// The colour of "Success" (blue) or "Fail" (red) on a cell of the given background: the pure
// colours on light backgrounds, as most skins' rows and selections are, light variants on dark
// ones, so that the result stays readable on a selected row in every skin.
QColor result_text_colour(bool success, const QColor& background);
