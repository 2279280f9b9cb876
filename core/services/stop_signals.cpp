/*
 * Turns SIGINT and SIGTERM into a callback on the event loop by way of a pipe, because a signal
 * handler may call only async-signal-safe functions such as write.
 */
#include "core/services/stop_signals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int stop_pipe[2] = {-1, -1};

void on_stop_signal(int) {
    const char c = 1;
    (void)!write(stop_pipe[1], &c, 1);
}

}  // namespace

bool install_stop_signals(QObject* context, void (*on_stop)()) {
    if (stop_pipe[0] < 0 && pipe2(stop_pipe, O_CLOEXEC) != 0) return false;
    auto* notifier = new QSocketNotifier(stop_pipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [on_stop] {
        char c;
        (void)!read(stop_pipe[0], &c, 1);
        on_stop();
    });
    // The handlers go in last, so a signal that reaches them finds the pipe open.
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
    return true;
}
