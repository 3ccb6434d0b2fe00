// SPDX-License-Identifier: MIT
#include "CloseOnSignal.h"

#include <QWidget>

#if defined(Q_OS_UNIX)
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Carries a signal into Qt's event loop through a pipe: the handler writes a byte, and a notifier
// reads it and closes the window.
int g_pipe[2] = {-1, -1};

// Only an async-signal-safe write here; the window is closed from the event loop.
void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &c, 1);
}

} // namespace

void closeOnSignal(QWidget& window) {
    // A second call finds the pipe open and changes nothing; if no pipe can be made, the signals
    // keep their present handling.
    if (g_pipe[0] >= 0 || ::pipe(g_pipe) != 0)
        return;
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        // Takes several waiting bytes at once, so a burst of signals need not close the window
        // once for each.
        char buf[16];
        [[maybe_unused]] const ssize_t n = ::read(g_pipe[0], buf, sizeof buf);
        window.close();
    });
    // The handlers go in last, when the pipe and its notifier are ready.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}
#else
void closeOnSignal(QWidget&) {}
#endif
