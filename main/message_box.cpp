/*
 * Shows a modal box whose icon follows from its caption, unless a handler is installed, which then
 * answers in its place. Both public functions reach that handler through one shared static.
 */
#include "message_box.h"

namespace {
message_box_handler& installed_handler() {
    // Built on first use and returned by reference, so set_message_box_handler can assign to it.
    static message_box_handler handler;
    return handler;
}

QMessageBox::Icon icon_for(const QString& caption) {
    if (caption == QLatin1String("ERROR"))
        return QMessageBox::Critical;
    if (caption == QLatin1String("Warning"))
        return QMessageBox::Warning;
    if (caption == QLatin1String("Query"))
        return QMessageBox::Question;
    // Captions match by exact case: "Error" lands here.
    return QMessageBox::Information;
}
} // namespace

QMessageBox::StandardButton show_message_box(QWidget* owner, const QString& caption,
                                             const QString& text,
                                             QMessageBox::StandardButtons buttons) {
    if (const auto& handler = installed_handler())
        return handler(caption, text, buttons);
    QMessageBox box(icon_for(caption), caption, text, buttons, owner);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void set_message_box_handler(message_box_handler handler) {
    installed_handler() = std::move(handler);
}
