#include "settings_pages_layout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QWidget>

namespace {

constexpr int page_margin = 8;
constexpr int row_spacing = 5;
constexpr int column_spacing = 8;
constexpr int column_gap = 18; // between the label/control column pairs of a page

// A page's scroller: as wide as its content likes, as narrow as a scroll bar allows, never
// lower than the content: a window narrower than a page scrolls it sideways, so that the
// pages do not set the window's minimum width.
class TPageScrollArea final : public QScrollArea {
public:
    TPageScrollArea() {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QSize sizeHint() const override {
        return widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
    }
    QSize minimumSizeHint() const override {
        const int content = widget() ? widget()->minimumSizeHint().height() : 0;
        return {QScrollArea::minimumSizeHint().width(),
                content + horizontalScrollBar()->sizeHint().height()};
    }

protected:
    void showEvent(QShowEvent* event) override {
        // The nested layouts of a page not shown before still hold sizes from before the
        // skin and the lists; the content is sized again from fresh ones.
        if (QWidget* content = widget()) {
            for (QLayout* layout : content->findChildren<QLayout*>())
                layout->invalidate();
            for (QWidget* child : content->findChildren<QWidget*>())
                child->updateGeometry();
            QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
        }
        QScrollArea::showEvent(event);
    }
};

} // namespace

QGridLayout* add_settings_page(QTabWidget* tabs, const char* title) {
    auto* page = new TPageScrollArea;
    auto* inner = new QWidget;
    auto* outer = new QGridLayout(inner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(content, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    page->setWidget(inner);
    // The skin's page colour shows through, as without the scroller.
    inner->setAutoFillBackground(false);
    page->viewport()->setAutoFillBackground(false);
    tabs->addTab(page, QString::fromLatin1(title));
    return make_page_grid(content);
}

QGridLayout* make_page_grid(QWidget* parent) {
    auto* grid = new QGridLayout(parent);
    grid->setContentsMargins(page_margin, page_margin, page_margin, page_margin);
    grid->setHorizontalSpacing(column_spacing);
    grid->setVerticalSpacing(row_spacing);
    return grid;
}

QGridLayout* make_inner_grid() {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(column_spacing);
    grid->setVerticalSpacing(row_spacing);
    return grid;
}

void add_column_gap(QGridLayout* grid, int column) {
    grid->setColumnMinimumWidth(column, column_gap);
}

void set_control_hint(QWidget* widget, const char* hint) {
    if (!hint)
        return;
    widget->setToolTip(QString::fromLatin1(hint));
    widget->setStatusTip(QString::fromLatin1(hint));
}
