/*
 * Carries SIGTERM and SIGINT out of signal context: the handler writes a byte into one end of a
 * socket pair, and a Qt notifier on the other end reads it and calls on_signal. The
 * QCoreApplication must exist first, as it owns the notifier.
 */
#include "termination_signal.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signal_pipe[2] = {-1, -1};

void note_signal(int) {
    const char byte = 1;
    // Nothing but a write may happen in a signal handler.
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe[0], &byte, 1);
}

} // namespace

void on_termination_signal(std::function<void()> on_signal) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_pipe) != 0)
        return;
    auto* notifier =
        new QSocketNotifier(signal_pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [on_signal = std::move(on_signal)] {
                         char byte = 0;
                         [[maybe_unused]] const ssize_t read = ::read(signal_pipe[1], &byte, 1);
                         on_signal();
                     });
    // Installed last, so that a signal finds the sockets ready; when socketpair fails, both
    // signals keep their previous action.
    struct sigaction action = {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
