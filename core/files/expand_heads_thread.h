#pragma once
// One head-library job as an object on a worker thread of its own (kept apart from
// head_library_jobs.h, whose users need no Qt object keywords).
#include <QObject>
#include <QPointer>

class QThread;

// One library job: an object on a worker thread of its own (named "Expand threads"), with the
// File Manager window's progress overlay running while the thread does. The object and its thread
// delete themselves once the thread has ended.
class ExpandHeadsThread : public QObject {
    Q_OBJECT
public:
    // overlay_target: the File Manager window's widget, or null (the job then runs without one).
    explicit ExpandHeadsThread(QObject* overlay_target);
    QThread* worker() const { return worker_; }
    // The running of every job: lock, busy, lowest priority, the operation, idle, unlock.
    void run_job(int (*operation)());

Q_SIGNALS:
    void finished_expanding();

public Q_SLOTS:
    void expand_heads();
    void recreate_index();
    void regen_heads();
    void remove_heads();

private:
    QThread* worker_;
    QPointer<QObject> overlay_;
};

