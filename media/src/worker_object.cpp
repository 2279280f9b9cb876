#include "media/src/worker_object.h"

#include "core/platform/thread_name.h"
#include "media/src/media_log.h"

WorkerObject::WorkerObject(QObject* worker, const char* name) : worker_(worker), name_(name) {}

WorkerObject::WorkerObject(const char* name) : WorkerObject(nullptr, name) {}

WorkerObject::~WorkerObject() { stop(); }

void WorkerObject::start(QThread::Priority priority) {
    if (!worker_) {
        media_log(LogCategory::F, "Can't start worker '%s' with no QObject", name_ ? name_ : "");
        return;
    }
    const QString name = QString::fromLatin1(name_ ? name_ : "");
    thread_.setObjectName(name);
    // The log names its lines by the platform's thread names, so the thread takes its name first.
    connect(&thread_, &QThread::started, &thread_, [name] { platform::set_current_thread_name(name.toStdString()); },
            Qt::DirectConnection);
    worker_->moveToThread(&thread_);
    thread_.start(priority);
}

void WorkerObject::stop() {
    thread_.quit();
    thread_.wait();
}
