#pragma once

// The control kinds of the settings pages that Qt does not have as such: spin edits whose
// arrows keep to a designed range while typing stays free (the store handlers judge typed
// values and refuse them with a message), the time edit, the colour combo box and the edits
// with a button inside.

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <limits>
#include <optional>

// What both spin edits are: their arrows and up/down keys keep to a designed range, while a
// typed value may lie outside it (no limit on a side: the whole range of the value); they
// are as wide as the values a user normally types; `left` runs when the user leaves the
// edit part (not when a popup or another window took the focus).
template <typename Box, typename Value> class TDesignedSpinBox : public Box {
public:
    void set_designed_range(std::optional<Value> minimum, std::optional<Value> maximum) {
        designed_minimum_ = minimum;
        designed_maximum_ = maximum;
    }
    std::optional<Value> designed_minimum() const { return designed_minimum_; }
    std::optional<Value> designed_maximum() const { return designed_maximum_; }

    void stepBy(int steps) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // The samples: the widest value the edit is sized for, and the widest it shrinks to.
    TDesignedSpinBox(QWidget* parent, const char* wide_sample, const char* narrow_sample)
        : Box(parent), wide_sample_(wide_sample), narrow_sample_(narrow_sample) {}

    QAbstractSpinBox::StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;
    virtual void left() = 0;

private:
    Value lowest() const {
        return designed_minimum_.value_or(std::numeric_limits<Value>::lowest());
    }
    Value highest() const { return designed_maximum_.value_or(std::numeric_limits<Value>::max()); }

    std::optional<Value> designed_minimum_;
    std::optional<Value> designed_maximum_;
    const char* wide_sample_;
    const char* narrow_sample_;
};

class TKIVOSpinEdit : public TDesignedSpinBox<QSpinBox, int> {
    Q_OBJECT
public:
    explicit TKIVOSpinEdit(QWidget* parent = nullptr);

    // A typed fraction is accepted and read truncated toward zero ("2.7" holds 2).
    QValidator::State validate(QString& text, int& position) const override;
    int valueFromText(const QString& text) const override;

signals:
    void edit_left();

private:
    void left() override { emit edit_left(); }
};

class TKIVOFloatSpinEdit : public TDesignedSpinBox<QDoubleSpinBox, double> {
    Q_OBJECT
public:
    explicit TKIVOFloatSpinEdit(QWidget* parent = nullptr);

signals:
    void edit_left();

private:
    void left() override { emit edit_left(); }
};

// Lists the sixteen standard colours by name with a swatch; a colour outside them gets a
// "Custom" line. Colours are system values: red in bits 0-7, green 8-15, blue 16-23.
class TKIVOColorComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TKIVOColorComboBox(QWidget* parent = nullptr);
    int selected_color() const;
    void select_color(int color);

private:
    void add_color_line(const QString& name, int color);
};

// A group box wide enough for its title where a skin moves and pads the title: Qt's own
// minimum counts only the title text.
class TKIVOGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TKIVOGroupBox(const QString& title, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
};

// Whether losing the focus this way means the user left the control: a drop-down list or
// a message box taking the focus does not.
bool is_control_left(const QFocusEvent* event);

// A time edit: "hh:mm:ss", starting at "00:00:00".
QLineEdit* make_time_edit(QWidget* parent);
// A date and time edit: "yyyy-mm-dd hh:mm:ss", starting empty.
QLineEdit* make_date_time_edit(QWidget* parent);

// Puts a "..." button at the end of `edit`; it follows the edit's enabled state.
QAction* add_edit_button(QLineEdit* edit, const QString& hint);
