#pragma once

// A message in the desktop's notification area, through the freedesktop notification service
// on the session bus. Without a bus or a service nothing happens and nothing is said: the
// window's own status bar holds the same text.

#include <QString>

// Sent without waiting for an answer.
void notify_desktop(const QString& summary, const QString& body);
