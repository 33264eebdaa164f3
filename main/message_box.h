#pragma once

// The window's message boxes ("ERROR", "Warning", "Query"), owned by the main window. Tests
// install a handler that records the box instead of showing it, so that nothing blocks.

#include <QMessageBox>
#include <QString>
#include <functional>

using message_box_handler = std::function<QMessageBox::StandardButton(
    const QString& caption, const QString& text, QMessageBox::StandardButtons buttons)>;

// Shows a modal box with `text` under `caption` and returns the button pressed.
QMessageBox::StandardButton
show_message_box(QWidget* owner, const QString& caption, const QString& text,
                 QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Replaces the modal box by `handler` (an empty handler shows real boxes again).
void set_message_box_handler(message_box_handler handler);
