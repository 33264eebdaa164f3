#include "row_gauge.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

namespace kivo {

row_gauge::row_gauge() {
    bar_.setAttribute(Qt::WA_DontShowOnScreen);
    bar_.setObjectName("gauge");
}

void row_gauge::paint(QPainter& painter, const QRect& rect, int percent, const QString& text,
                      const QString& gauge_skin) {
    if (bar_.objectName() != gauge_skin) {
        bar_.setObjectName(gauge_skin);
        bar_.style()->unpolish(&bar_);
        bar_.style()->polish(&bar_);
    }
    bar_.ensurePolished();
    QStyleOptionProgressBar option;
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

} // namespace kivo
