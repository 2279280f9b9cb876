/*
 * Runs media conversions on a worker thread and passes their reports to one receiver. The
 * constructor wires everything before it starts the thread: job signals go to the conversion, and
 * reports come back through the sender's signals to error(), status() and the progress methods.
 * The conversion pointer is shared with the ending thread, so stop() and the finished handler both
 * take conversion_lock_.
 */
#include "media/library/conversion_worker_thread.h"

#include "media/library/format_conversion.h"
#include "media/src/thread_status_sender.h"

ConversionWorkerThread::ConversionWorkerThread(IStatusReceiver* receiver, const QString& program)
    : WorkerObject("convert"), receiver_(receiver), sender_(new ThreadStatusSender) {
    // A queued signal copies its arguments by their registered type, so size_t must be known
    // before a progress signal crosses threads.
    qRegisterMetaType<size_t>("size_t");
    conversion_ = new FormatConversion(sender_, program);
    setWorker(conversion_);
    sender_->moveToThread(thread());
    // Runs on the ending thread before its deferred deletions: no stop reaches the conversion after.
    connect(thread(), &QThread::finished, thread(), [this] {
        std::lock_guard<std::mutex> hold(conversion_lock_);
        conversion_ = nullptr;
    }, Qt::DirectConnection);
    connect(thread(), &QThread::finished, conversion_, &QObject::deleteLater);
    connect(thread(), &QThread::finished, sender_, &QObject::deleteLater);
    connect(thread(), &QThread::finished, this, &QObject::deleteLater);
    connect(this, &ConversionWorkerThread::convertSignal, conversion_, &FormatConversion::convert);
    connect(this, &ConversionWorkerThread::convertToVZFSignal, conversion_, &FormatConversion::convertToVZF);
    connect(this, &ConversionWorkerThread::updateThumbsSignal, conversion_, &FormatConversion::updateThumbs);
    connect(this, &ConversionWorkerThread::rebuildIndexSignal, conversion_, &FormatConversion::rebuildIndex);
    connect(this, &ConversionWorkerThread::clearThumbsSignal, conversion_, &FormatConversion::clearThumbs);
    connect(sender_, &ThreadStatusSender::errorSignal, this, &ConversionWorkerThread::error);
    connect(sender_, &ThreadStatusSender::statusSignal, this, &ConversionWorkerThread::status);
    connect(sender_, &ThreadStatusSender::progressSignal, this, &ConversionWorkerThread::progress);
    connect(sender_, &ThreadStatusSender::partProgressSignal, this, &ConversionWorkerThread::partProgress);
    // Connected before start(), or the thread could emit started() with nothing listening.
    connect(thread(), &QThread::started, conversion_, &FormatConversion::started);
    start(QThread::IdlePriority);
}

// A running converter is killed first: the thread ends with its job, and a long conversion would
// hold the closing program until it is done. The thread ends while the lock its end takes exists.
ConversionWorkerThread::~ConversionWorkerThread() {
    stop();
    WorkerObject::stop();
}

// The lock is held through the call, so the ending thread cannot clear the pointer and go on to
// delete the conversion while it is in use. Once the pointer is null, nothing happens.
void ConversionWorkerThread::stop() {
    std::lock_guard<std::mutex> hold(conversion_lock_);
    if (conversion_) conversion_->stop();
}

// A null receiver is allowed: the report is dropped, here and in the three methods below.
void ConversionWorkerThread::error(const QString& message) {
    if (receiver_) receiver_->error(message);
}
void ConversionWorkerThread::status(const QString& message) {
    if (receiver_) receiver_->status(message);
}
void ConversionWorkerThread::progress(size_t count, size_t total, const QString& message) {
    if (receiver_) receiver_->progress(count, total, message);
}
void ConversionWorkerThread::partProgress(size_t count, size_t total, const QString& message) {
    if (receiver_) receiver_->partProgress(count, total, message);
}
