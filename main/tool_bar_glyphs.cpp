/*
 * Paints the play, pause and stop glyphs as vector shapes whenever Qt asks for the icon.
 * tool_glyph_icon wraps a new engine in a QIcon, which takes ownership of it. Direct painting and
 * pixmap requests both end in paint, which asks colour for the button's present text colour, so a
 * changed palette shows at the next paint.
 */
#include "tool_bar_glyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace {

// The icon may outlive its button: QPointer turns null when the widget is destroyed, and colour
// tests it before each use.
class TToolGlyphEngine final : public QIconEngine {
public:
    TToolGlyphEngine(tool_glyph glyph, QWidget* button) : glyph_(glyph), button_(button) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour(mode));
        // The glyph fills the middle two thirds of a square in the rectangle.
        const qreal side = std::min(rect.width(), rect.height()) * 2.0 / 3.0;
        // QRect::center gives a whole pixel, and the added 0.5 moves to that pixel's middle. A 15
        // by 15 rectangle has centre 7 and side 10, so the box runs from 2.5 to 12.5.
        const QRectF box(QPointF(rect.center()) - QPointF(side, side) / 2.0 + QPointF(0.5, 0.5),
                         QSizeF(side, side));
        switch (glyph_) {
        case tool_glyph::play: {
            QPainterPath triangle;
            triangle.moveTo(box.left() + side * 0.1, box.top());
            triangle.lineTo(box.right(), box.center().y());
            triangle.lineTo(box.left() + side * 0.1, box.bottom());
            triangle.closeSubpath();
            painter->drawPath(triangle);
            break;
        }
        case tool_glyph::pause: {
            // With side 10 the bars cover 0.8 to 4.0 and 6.0 to 9.2, which leaves a gap of 2.
            const qreal bar = side * 0.32;
            painter->drawRect(QRectF(box.left() + side * 0.08, box.top(), bar, side));
            painter->drawRect(QRectF(box.right() - side * 0.08 - bar, box.top(), bar, side));
            break;
        }
        case tool_glyph::stop:
            painter->drawRect(box.adjusted(side * 0.05, side * 0.05, -side * 0.05, -side * 0.05));
            break;
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap picture(size);
        // A new QPixmap has undefined content, so it must be cleared before the glyph is drawn.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return picture;
    }

    QIconEngine* clone() const override { return new TToolGlyphEngine(glyph_, button_); }

private:
    QColor colour(QIcon::Mode mode) const {
        if (!button_)
            return Qt::black;
        const QPalette::ColorGroup group =
            mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
        return button_->palette().color(group, button_->foregroundRole());
    }

    tool_glyph glyph_;
    QPointer<QWidget> button_;
};

} // namespace

QIcon tool_glyph_icon(tool_glyph glyph, QWidget* button) {
    return QIcon(new TToolGlyphEngine(glyph, button));
}
