// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quit_on_signal.h"

#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace {
// Turns SIGINT and SIGTERM into an orderly end of the Qt event loop. The handler writes one byte
// to a pipe, and a notifier on the other end calls quit() from the loop, outside signal context.
// The pipe is global because a handler receives nothing but the signal number, and it is set up
// before the handlers are installed.
int signal_pipe[2] = {-1, -1};

extern "C" void on_signal(int) {
    const char byte = 1;
    // Only async-signal-safe calls here; a full pipe already means "quit".
    [[maybe_unused]] const auto ignored = ::write(signal_pipe[1], &byte, 1);
}
}  // namespace

bool quit_on_signal(QCoreApplication& app) {
    // Writing to a closed socket or pipe then fails with EPIPE instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (::pipe(signal_pipe) != 0) return false;
    // A full pipe must not block the handler, and the draining loop below ends only because an
    // empty pipe returns at once.
    for (const int fd : signal_pipe) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char bytes[16];
        while (::read(signal_pipe[0], bytes, sizeof bytes) > 0) {
        }
        app.quit();
    });

    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 &&
           ::sigaction(SIGTERM, &action, nullptr) == 0;
}
