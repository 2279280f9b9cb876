#pragma once
// The media conversion's own thread "convert": the jobs (convert files, a movie into VZF, remake
// thumbnails, remove them, rebuild the index) are queued to it by signals and run there one after
// another; their reports come back to the receiver on the thread that made the worker. A stop
// kills the running converter and ends the job at its next look.
#include "media/library/media_analysis.h"
#include "media/library/status_receiver.h"
#include "media/library/vzf_movie.h"
#include "media/src/worker_object.h"

#include <QList>
#include <QObject>
#include <QString>
#include <mutex>

class FormatConversion;
class ThreadStatusSender;

class ConversionWorkerThread : public WorkerObject, public IStatusReceiver {
    Q_OBJECT
public:
    explicit ConversionWorkerThread(IStatusReceiver* receiver, const QString& program = QStringLiteral("ffmpeg"));
    ~ConversionWorkerThread() override;

    void convert(const QList<ConversionInfo>& requests) { emit convertSignal(requests); }
    void convertToVZF(const VZFConvertInfo& info) { emit convertToVZFSignal(info); }
    void updateThumbs(const QList<ConversionInfo>& requests) { emit updateThumbsSignal(requests); }
    void clearThumbs() { emit clearThumbsSignal(); }
    void rebuildIndex() { emit rebuildIndexSignal(); }
    // From this thread: kills the running converter and sets the job's stop flag.
    void stop();

    // The reports, passed on to the receiver.
    void error(const QString& message) override;
    void status(const QString& message) override;
    void progress(size_t count, size_t total, const QString& message) override;
    void partProgress(size_t count, size_t total, const QString& message) override;

signals:
    void convertSignal(QList<ConversionInfo>);
    void convertToVZFSignal(VZFConvertInfo info);
    void updateThumbsSignal(QList<ConversionInfo>);
    void clearThumbsSignal();
    void rebuildIndexSignal();

private:
    IStatusReceiver* receiver_;
    // Both live on the thread and go with it (deleted later when it has finished).
    ThreadStatusSender* sender_;
    FormatConversion* conversion_;
    // A stop from this thread reaches the conversion only while it exists.
    std::mutex conversion_lock_;
};
