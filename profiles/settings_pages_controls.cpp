#include "settings_pages_controls.h"

#include "settings_rules.h"

#include <QAction>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {

// Room for the longest value a user normally types, not for the whole integer range.
QSize spin_size_hint(const QAbstractSpinBox* spin, QSize hint, const QString& sample) {
    const int text_width = spin->fontMetrics().horizontalAdvance(sample);
    hint.setWidth(text_width + 40);
    return hint;
}

QColor to_qcolor(int color) {
    return QColor(color & 0xff, (color >> 8) & 0xff, (color >> 16) & 0xff);
}

QPixmap swatch(int color) {
    QPixmap pixmap(16, 12);
    pixmap.fill(to_qcolor(color));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, 15, 11);
    return pixmap;
}

QIcon ellipsis_icon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(80, 80, 80));
    for (int x : {3, 8, 13})
        painter.drawEllipse(QPointF(x, 11), 1.5, 1.5);
    return QIcon(pixmap);
}

} // namespace

TKIVOSpinEdit::TKIVOSpinEdit(QWidget* parent) : QSpinBox(parent) {
    setRange(INT_MIN, INT_MAX);
    setValue(0);
}

void TKIVOSpinEdit::stepBy(int steps) {
    setValue(kept_in_designed_range(static_cast<long long>(value()) + steps));
    selectAll();
}

QValidator::State TKIVOSpinEdit::validate(QString& text, int&) const {
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d*(\\.\\d*)?\\s*$"));
    if (!number.match(text).hasMatch())
        return QValidator::Invalid;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return QValidator::Intermediate;
    if (std::trunc(value) < minimum() || std::trunc(value) > maximum())
        return QValidator::Invalid;
    return QValidator::Acceptable;
}

int TKIVOSpinEdit::valueFromText(const QString& text) const {
    const double value = std::trunc(text.trimmed().toDouble());
    return static_cast<int>(std::clamp<double>(value, minimum(), maximum()));
}

QAbstractSpinBox::StepEnabled TKIVOSpinEdit::stepEnabled() const {
    return designed_steps(value());
}

void TKIVOSpinEdit::focusOutEvent(QFocusEvent* event) {
    QSpinBox::focusOutEvent(event);
    if (is_control_left(event))
        emit edit_left();
}

QSize TKIVOSpinEdit::sizeHint() const {
    return spin_size_hint(this, QSpinBox::sizeHint(), QStringLiteral("-99999999"));
}

QSize TKIVOSpinEdit::minimumSizeHint() const {
    return spin_size_hint(this, QSpinBox::minimumSizeHint(), QStringLiteral("-9999"));
}

TKIVOFloatSpinEdit::TKIVOFloatSpinEdit(QWidget* parent) : QDoubleSpinBox(parent) {
    setDecimals(3);
    setRange(-DBL_MAX, DBL_MAX);
    setSingleStep(0.1);
    setValue(0);
}

void TKIVOFloatSpinEdit::stepBy(int steps) {
    setValue(kept_in_designed_range(value() + steps * singleStep()));
    selectAll();
}

QAbstractSpinBox::StepEnabled TKIVOFloatSpinEdit::stepEnabled() const {
    return designed_steps(value());
}

void TKIVOFloatSpinEdit::focusOutEvent(QFocusEvent* event) {
    QDoubleSpinBox::focusOutEvent(event);
    if (is_control_left(event))
        emit edit_left();
}

QSize TKIVOFloatSpinEdit::sizeHint() const {
    return spin_size_hint(this, QDoubleSpinBox::sizeHint(), QStringLiteral("-99999.999"));
}

QSize TKIVOFloatSpinEdit::minimumSizeHint() const {
    return spin_size_hint(this, QDoubleSpinBox::minimumSizeHint(), QStringLiteral("-99.999"));
}

TKIVOGroupBox::TKIVOGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

QSize TKIVOGroupBox::minimumSizeHint() const {
    QSize size = QGroupBox::minimumSizeHint();
    if (title().isEmpty())
        return size;
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect label =
        style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    // The title's offset from the left edge is kept on its right as well.
    const int title_width = fontMetrics().horizontalAdvance(title());
    size.setWidth(
        std::max(size.width(), 2 * std::max(label.x(), 0) + std::max(label.width(), title_width)));
    return size;
}

TKIVOColorComboBox::TKIVOColorComboBox(QWidget* parent) : QComboBox(parent) {
    for (const NamedColour& entry : standard_colours())
        add_color_line(QString::fromLatin1(entry.name), entry.colour);
    setCurrentIndex(0);
}

void TKIVOColorComboBox::add_color_line(const QString& name, int color) {
    addItem(QIcon(swatch(color)), name, color);
}

int TKIVOColorComboBox::selected_color() const {
    return currentIndex() < 0 ? 0 : currentData().toInt();
}

void TKIVOColorComboBox::select_color(int color) {
    int index = findData(color);
    if (index < 0) {
        const int custom = findText(QStringLiteral("Custom"));
        if (custom >= 0)
            removeItem(custom);
        add_color_line(QStringLiteral("Custom"), color);
        index = count() - 1;
    }
    setCurrentIndex(index);
}

bool is_control_left(const QFocusEvent* event) {
    return event->reason() != Qt::PopupFocusReason &&
           event->reason() != Qt::ActiveWindowFocusReason;
}

QLineEdit* make_time_edit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setInputMask(QStringLiteral("99:99:99"));
    edit->setText(QStringLiteral("00:00:00"));
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00:00:000")) + 16);
    return edit;
}

QLineEdit* make_date_time_edit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setInputMask(QStringLiteral("0000-00-00 00:00:00"));
    // Room for the whole date and time, with the frame and the cursor.
    edit->setFixedWidth(
        edit->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:000")) + 16);
    return edit;
}

QAction* add_edit_button(QLineEdit* edit, const QString& hint) {
    QAction* action = edit->addAction(ellipsis_icon(), QLineEdit::TrailingPosition);
    action->setToolTip(hint);
    return action;
}
