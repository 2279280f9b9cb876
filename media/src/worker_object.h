#pragma once
// Gives a worker object a named thread of its own: start() moves the worker there and runs the
// thread's event loop at the chosen priority; destruction waits for the thread to end. The worker
// itself stays its owner's.
#include <QObject>
#include <QThread>

// Gives the calling thread the scheduling weight that stands for the Qt priority. Linux' default
// scheduler ignores QThread priorities; a thread's own nice value is what it honours. Raising a
// thread above normal needs the right to do so and is silently left at normal without it.
void apply_thread_priority(QThread::Priority priority);

class WorkerObject : public QObject {
    Q_OBJECT
public:
    // The name must outlive the object (callers pass literals).
    WorkerObject(QObject* worker, const char* name);
    explicit WorkerObject(const char* name);
    ~WorkerObject() override;

    void setWorker(QObject* worker) { worker_ = worker; }
    // Without a worker logs "Can't start worker '%s' with no QObject" and starts nothing.
    void start(QThread::Priority priority);
    // Asks the thread to quit and waits for it.
    void stop();
    QThread* thread() { return &thread_; }

private:
    QObject* worker_;
    const char* name_;
    QThread thread_;
};
