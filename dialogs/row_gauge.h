#pragma once

// The progress gauge that the job list paints into the "Status" cell of a converting row.
// The skins style two looks of it, selected by name: "gauge" and "statusgauge"
// (see row_gauge_skin_for).

#include <QProgressBar>

class QPainter;
class QRect;

namespace kivo {

class row_gauge {
public:
    row_gauge();
    void paint(QPainter& painter, const QRect& rect, int percent, const QString& text,
               const QString& gauge_skin);

private:
    // Never shown: it only carries the object name that the style sheets select on.
    QProgressBar bar_;
};

} // namespace kivo
