/*
 * Forwards a job's reports unchanged as signals; size_t is registered as a metatype at static
 * initialisation because Qt must be able to copy the progress counts into a queued call.
 */
#include "media/src/thread_status_sender.h"

#include <QMetaType>

namespace {

// size_t crosses threads in queued calls.
const int size_type_registered = qRegisterMetaType<size_t>("size_t");

}  // namespace

void ThreadStatusSender::error(const QString& message) { emit errorSignal(message); }
void ThreadStatusSender::status(const QString& message) { emit statusSignal(message); }
void ThreadStatusSender::progress(size_t done, size_t total, const QString& message) {
    emit progressSignal(done, total, message);
}
void ThreadStatusSender::partProgress(size_t done, size_t total, const QString& message) {
    emit partProgressSignal(done, total, message);
}
