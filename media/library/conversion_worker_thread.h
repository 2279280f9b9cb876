#pragma once
// The movie-to-VZF conversion on a thread of its own: a request sent by convertToVZFSignal runs
// the converter there and reports its status lines, errors and progress to the receiver (from
// that thread; a ThreadStatusSender turns them into queued signals). The thread ends with the
// object, which stops a running conversion first.
#include "media/library/vzf_movie.h"
#include "media/src/worker_object.h"

#include <QObject>
#include <QString>
#include <memory>

class FormatConversion;
class IStatusReceiver;

class ConversionWorkerThread : public WorkerObject {
    Q_OBJECT
public:
    explicit ConversionWorkerThread(IStatusReceiver* receiver, const QString& program = QStringLiteral("ffmpeg"));
    ~ConversionWorkerThread() override;

signals:
    void convertToVZFSignal(VZFConvertInfo info);

private:
    class Job;
    Job* job_;
};
