/*
 * Runs a worker's event loop in its own thread, whose first act, before any event reaches the
 * worker, is to set its platform name and nice value.
 */
#include "media/src/worker_object.h"

#include "core/platform/thread_name.h"
#include "media/src/media_log.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int nice_value(QThread::Priority priority) {
    switch (priority) {
    case QThread::IdlePriority: return 19;
    case QThread::LowestPriority: return 10;
    case QThread::LowPriority: return 5;
    case QThread::HighPriority: return -5;
    case QThread::HighestPriority: return -10;
    case QThread::TimeCriticalPriority: return -15;
    default: return 0;
    }
}

}  // namespace

void apply_thread_priority(QThread::Priority priority) {
    const int nice = nice_value(priority);
    // On Linux, setpriority with a thread id changes that thread alone. For 0 no call is made and
    // the inherited value stays.
    if (nice != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);
}

WorkerObject::WorkerObject(QObject* worker, const char* name) : worker_(worker), name_(name) {}

WorkerObject::WorkerObject(const char* name) : WorkerObject(nullptr, name) {}

// A QThread must not be destroyed while running, so the thread ends before the member goes.
WorkerObject::~WorkerObject() { stop(); }

void WorkerObject::start(QThread::Priority priority) {
    if (!worker_) {
        media_log(LogCategory::F, "Can't start worker '%s' with no QObject", name_ ? name_ : "");
        return;
    }
    const QString name = QString::fromLatin1(name_ ? name_ : "");
    thread_.setObjectName(name);
    // The log names its lines by the platform's thread names, so the thread takes its name first.
    connect(&thread_, &QThread::started, &thread_, [name, priority] {
        platform::set_current_thread_name(name.toStdString());
        apply_thread_priority(priority);
    }, Qt::DirectConnection);
    // Qt refuses to move an object that has a parent.
    worker_->moveToThread(&thread_);
    thread_.start();
}

void WorkerObject::stop() {
    thread_.quit();
    thread_.wait();
}
