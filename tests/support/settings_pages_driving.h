#pragma once

// Driving the settings pages as a user does: typing, picking lines, leaving controls.

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>

namespace kivo::test {

// The user leaves the control: what a click elsewhere or the tab key does.
inline void leave(QWidget* control) {
    QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(control, &event);
}

inline void type_into(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
}

inline void type_into(QComboBox* combo, const QString& text) {
    type_into(combo->lineEdit(), text);
}

inline void type_into(QAbstractSpinBox* spin, const QString& text) {
    spin->selectAll();
    QTest::keyClick(spin, Qt::Key_Delete);
    QTest::keyClicks(spin, text);
}

// The user types `text` into the control and moves on.
template <typename Control> void enter(Control* control, const QString& text) {
    type_into(control, text);
    leave(control);
}

// Selects the line as a click in the drop-down list does; false when there is none.
inline bool pick(QComboBox* combo, const QString& line) {
    const int index = combo->findText(line);
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    return true;
}

} // namespace kivo::test
