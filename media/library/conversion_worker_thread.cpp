#include "media/library/conversion_worker_thread.h"

#include "media/library/format_conversion.h"
#include "media/library/status_receiver.h"

#include <atomic>

// Lives on the worker thread; the converter is made there, on the first request.
class ConversionWorkerThread::Job : public QObject {
public:
    Job(IStatusReceiver* receiver, const QString& program) : receiver_(receiver), program_(program) {}
    void convert(const VZFConvertInfo& info) {
        if (!conversion_) conversion_ = std::make_unique<FormatConversion>(receiver_, program_);
        running_.store(conversion_.get());
        conversion_->convertToVZF(info);
        running_.store(nullptr);
    }
    void stop() {
        if (FormatConversion* c = running_.load()) c->stop();
    }

private:
    IStatusReceiver* receiver_;
    QString program_;
    std::unique_ptr<FormatConversion> conversion_;
    std::atomic<FormatConversion*> running_{nullptr};
};

ConversionWorkerThread::ConversionWorkerThread(IStatusReceiver* receiver, const QString& program)
    : WorkerObject("vzf_convert"), job_(new Job(receiver, program)) {
    qRegisterMetaType<VZFConvertInfo>("VZFConvertInfo");
    setWorker(job_);
    connect(this, &ConversionWorkerThread::convertToVZFSignal, job_,
            [job = job_](const VZFConvertInfo& info) { job->convert(info); }, Qt::QueuedConnection);
    start(QThread::LowPriority);
}

ConversionWorkerThread::~ConversionWorkerThread() {
    job_->stop();
    stop();
    delete job_;
}
