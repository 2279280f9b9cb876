#pragma once
// SIGINT and SIGTERM become a call on the thread that runs the event loop: the signal handler
// only writes a byte to a pipe, which a socket notifier parented to context reads.
#include <QObject>

// False when the pipe cannot be made; the program then has no orderly stop by signal.
bool install_stop_signals(QObject* context, void (*on_stop)());
