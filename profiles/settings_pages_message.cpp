/*
 * Sends each refused value to one process-wide handler, or to a critical message box while that
 * handler is empty.
 */
#include "settings_pages_message.h"

#include <QMessageBox>

namespace {

// Built at its first use, whatever the order of static initialisation.
settings_message_function& message_function() {
    static settings_message_function function;
    return function;
}

} // namespace

void set_settings_message_function(settings_message_function function) {
    message_function() = std::move(function);
}

void show_settings_error(QWidget* owner, const QString& text) {
    if (message_function()) {
        message_function()(owner, text);
        return;
    }
    QMessageBox::critical(owner, QStringLiteral("ERROR"), text, QMessageBox::Ok);
}
