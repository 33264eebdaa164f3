/*
 * Implements the spin edits, colour list, group box and line edit makers that the settings pages
 * are built from. A spin edit has two ranges: Qt's own, which bounds any value, and the designed
 * one, which stepBy and stepEnabled apply to the arrows alone. Typed text therefore passes through
 * validate and valueFromText without meeting the designed range. When the focus goes,
 * focusOutEvent lets Qt finish first and then calls left(), which emits edit_left. The colour list
 * keeps each colour as the data of its line, and both reading and selecting go by that data, not
 * by the name.
 */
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
    // Replaces the width Qt reckons from the range's limits and keeps its height.
    const int text_width = spin->fontMetrics().horizontalAdvance(sample);
    hint.setWidth(text_width + 40);
    return hint;
}

// Red is the lowest byte: 0x0000ff gives pure red and 0xff0000 pure blue.
QColor to_qcolor(int color) {
    return QColor(color & 0xff, (color >> 8) & 0xff, (color >> 16) & 0xff);
}

QPixmap swatch(int color) {
    QPixmap pixmap(16, 12);
    pixmap.fill(to_qcolor(color));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    // A one-pixel outline reaches one pixel past the given width and height, so 15 by 11 frames
    // the whole 16 by 12 swatch.
    painter.drawRect(0, 0, 15, 11);
    return pixmap;
}

QIcon ellipsis_icon() {
    QPixmap pixmap(16, 16);
    // A new pixmap's contents are undefined until it is filled.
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

template <typename Box, typename Value> void TDesignedSpinBox<Box, Value>::stepBy(int steps) {
    // Reckoned in a type wide enough to pass the limits without overflowing.
    if constexpr (std::is_integral_v<Value>) {
        // With a designed range of 1 to 31, ten steps up from 30 reckon 40 and set 31. At INT_MAX
        // the same sum in int would overflow.
        const long long next = static_cast<long long>(this->value()) + steps;
        this->setValue(static_cast<Value>(std::clamp<long long>(next, lowest(), highest())));
    } else {
        this->setValue(std::clamp(this->value() + steps * this->singleStep(), lowest(), highest()));
    }
    this->selectAll();
}

// A typed value may lie outside the range. At 40, with a range of 1 to 31, up is disabled but down
// stays enabled, and one step down brings the value to 31.
template <typename Box, typename Value>
QAbstractSpinBox::StepEnabled TDesignedSpinBox<Box, Value>::stepEnabled() const {
    QAbstractSpinBox::StepEnabled enabled = QAbstractSpinBox::StepNone;
    if (this->value() < highest())
        enabled |= QAbstractSpinBox::StepUpEnabled;
    if (this->value() > lowest())
        enabled |= QAbstractSpinBox::StepDownEnabled;
    return enabled;
}

template <typename Box, typename Value>
void TDesignedSpinBox<Box, Value>::focusOutEvent(QFocusEvent* event) {
    // Qt goes first, so that typed text has become the value before left() runs.
    Box::focusOutEvent(event);
    if (is_control_left(event))
        left();
}

// The samples are kept as bare pointers, so a constructor must pass strings that outlive the edit,
// such as literals.
template <typename Box, typename Value> QSize TDesignedSpinBox<Box, Value>::sizeHint() const {
    return spin_size_hint(this, Box::sizeHint(), QString::fromLatin1(wide_sample_));
}

template <typename Box, typename Value>
QSize TDesignedSpinBox<Box, Value>::minimumSizeHint() const {
    return spin_size_hint(this, Box::minimumSizeHint(), QString::fromLatin1(narrow_sample_));
}

// The member bodies are in this file alone, so a spin edit built on another box or value type
// needs its own line here.
template class TDesignedSpinBox<QSpinBox, int>;
template class TDesignedSpinBox<QDoubleSpinBox, double>;

TKIVOSpinEdit::TKIVOSpinEdit(QWidget* parent) : TDesignedSpinBox(parent, "-99999999", "-9999") {
    setRange(INT_MIN, INT_MAX);
    setValue(0);
}

QValidator::State TKIVOSpinEdit::validate(QString& text, int&) const {
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d*(\\.\\d*)?\\s*$"));
    if (!number.match(text).hasMatch())
        return QValidator::Invalid;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Text on the way to a number, such as an empty edit or a lone "-", must stay allowed, or the
    // user could not type on.
    if (!ok)
        return QValidator::Intermediate;
    // Compares the truncated value, so with a maximum of 31 "31.9" passes and is read as 31, while
    // "32" is refused as it is typed.
    if (std::trunc(value) < minimum() || std::trunc(value) > maximum())
        return QValidator::Invalid;
    return QValidator::Acceptable;
}

int TKIVOSpinEdit::valueFromText(const QString& text) const {
    const double value = std::trunc(text.trimmed().toDouble());
    // The clamp comes before the cast, since casting a double outside the range of int is
    // undefined.
    return static_cast<int>(std::clamp<double>(value, minimum(), maximum()));
}

TKIVOFloatSpinEdit::TKIVOFloatSpinEdit(QWidget* parent)
    : TDesignedSpinBox(parent, "-99999.999", "-99.999") {
    // Set first, because Qt rounds the range and the value to the number of decimals.
    setDecimals(3);
    setRange(-DBL_MAX, DBL_MAX);
    setSingleStep(0.1);
    setValue(0);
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
    // With the label at x = 9 and 60 wide, and a title 70 wide, this asks for 18 + 70 = 88, unless
    // Qt's own width is larger.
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

// At most one "Custom" line exists: a new outside colour removes the old line and goes to the end.
// If the old line was current, Qt selects another meanwhile, so currentIndexChanged may fire
// before the final choice.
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
    // A "0" in the mask requires a digit, where a "9" lets it stay blank. text() of the empty edit
    // still returns the separators, so it is not an empty string.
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
