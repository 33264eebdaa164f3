#pragma once

// How the settings pages refuse a value: a message box with the caption "ERROR" owned by
// the main window. Tests replace it so that nothing blocks.

#include <QString>
#include <functional>

class QWidget;

using settings_message_function = std::function<void(QWidget* owner, const QString& text)>;

// An empty function brings the message box back.
void set_settings_message_function(settings_message_function function);
void show_settings_error(QWidget* owner, const QString& text);
