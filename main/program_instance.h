#pragma once

// One window per user and saved job list: a second start of the program (a file manager's
// "Open with" while the window is open) hands its files to the running one and ends, so
// that two windows never save the same list over each other.

#include <QLocalServer>
#include <QObject>
#include <QStringList>

class TProgramInstance final : public QObject {
    Q_OBJECT
public:
    // Where the running program listens: a local socket beside the user's runtime files,
    // named after the saved list it owns.
    static QString socket_name();

    // True when a running program has taken the files (absolute paths); it has then been
    // asked to show its window.
    static bool hand_over(const QStringList& files);

    // Listens for later starts of the program; false when it cannot (the program then works
    // alone).
    bool listen();

signals:
    // Files a later start of the program was given.
    void files_received(const QStringList& files);

private:
    void take_connection();

    QLocalServer server_;
};
