#include "media/library/conversion_worker_thread.h"

#include "media/library/format_conversion.h"
#include "media/src/thread_status_sender.h"

// Holds the conversion on the worker thread, where its jobs and its converter process run.
class ConversionWorkerThread::Job : public QObject {
public:
    Job(IStatusReceiver* receiver, const QString& program) : conversion(receiver, program) {}
    FormatConversion conversion;
};

ConversionWorkerThread::ConversionWorkerThread(IStatusReceiver* receiver, const QString& program)
    : WorkerObject("convert"), receiver_(receiver), sender_(new ThreadStatusSender) {
    qRegisterMetaType<size_t>("size_t");
    job_ = new Job(sender_, program);
    setWorker(job_);
    sender_->moveToThread(thread());
    FormatConversion* c = &job_->conversion;
    connect(this, &ConversionWorkerThread::convertSignal, job_, [c](const QList<ConversionInfo>& r) { c->convert(r); });
    connect(this, &ConversionWorkerThread::convertToVZFSignal, job_, [c](const VZFConvertInfo& i) { c->convertToVZF(i); });
    connect(this, &ConversionWorkerThread::updateThumbsSignal, job_, [c](const QList<ConversionInfo>& r) { c->updateThumbs(r); });
    connect(this, &ConversionWorkerThread::rebuildIndexSignal, job_, [c] { c->rebuildIndex(); });
    connect(this, &ConversionWorkerThread::clearThumbsSignal, job_, [c] { c->clearThumbs(); });
    connect(this, &ConversionWorkerThread::noteSignal, job_,
            [c](const QString& m) { c->conversionLog().log(LogCategory::W, "%s", qPrintable(m)); });
    connect(sender_, &ThreadStatusSender::errorSignal, this, &ConversionWorkerThread::error);
    connect(sender_, &ThreadStatusSender::statusSignal, this, &ConversionWorkerThread::status);
    connect(sender_, &ThreadStatusSender::progressSignal, this, &ConversionWorkerThread::progress);
    connect(sender_, &ThreadStatusSender::partProgressSignal, this, &ConversionWorkerThread::partProgress);
    connect(thread(), &QThread::started, job_, [c] { c->started(); });
    connect(thread(), &QThread::finished, job_, [c] { c->finished(); }, Qt::DirectConnection);
    start(QThread::IdlePriority);
}

ConversionWorkerThread::~ConversionWorkerThread() {
    stop();
    WorkerObject::stop();
    // The thread has ended: nothing runs on the job or the sender any more.
    delete job_;
    delete sender_;
}

void ConversionWorkerThread::stop() { job_->conversion.stop(); }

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
