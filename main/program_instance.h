#pragma once

// One window per user and saved job list: a second start of the program (a file manager's
// "Open with" while the window is open) hands its files to the running one and ends, so
// that two windows never save the same list over each other. The window that owns the list
// holds a lock file beside it while it runs; only a start that gets the lock takes the
// socket, replacing one a killed program left behind.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <chrono>

class TProgramInstance final : public QObject {
    Q_OBJECT
public:
    enum class start {
        handed_over,  // a running window took the files: this start ends
        list_owner,   // this start owns the saved list and listens for later ones
        without_list, // a running window holds the list but did not answer
    };

    // How long a later start waits for the running window to take its files.
    static constexpr std::chrono::milliseconds ANSWER_WAIT{10000};

    // Where the running program listens: a local socket beside the user's runtime files,
    // named after the saved list it owns.
    static QString socket_name();
    // The lock file of the saved list.
    static QString lock_file_name();

    TProgramInstance();

    // Hands the files (absolute names) to the running window, which then shows itself; or,
    // when none holds the list, takes it and listens. A window that holds the list but does
    // not answer within `answer_wait` keeps its socket.
    start begin(const QStringList& files, std::chrono::milliseconds answer_wait = ANSWER_WAIT);

signals:
    // Files a later start of the program was given.
    void files_received(const QStringList& files);

private:
    void take_connection();

    QLockFile lock_;
    QLocalServer server_;
};
