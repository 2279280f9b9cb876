/*
 * Runs real worker threads and checks their names, priorities and shutdown. A probe object records
 * its thread's properties from inside a timer event, while the test polls the probe's atomic flag
 * from the main thread and reads the records after the WorkerObject has left its scope. The other
 * tests look at the QThread itself or at the captured log.
 */
#include "media/src/worker_object.h"

#include "core/platform/thread_name.h"
#include "media/src/tests/media_log_capture.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

class NameProbe : public QObject {
public:
    std::atomic<bool> ran{false};
    std::string thread_name;
    QString qt_name;
    int nice = 0;

protected:
    // Killing the timer makes the probe fire once. ran is set last, so a thread that sees it true
    // also sees the plain fields written before it.
    void timerEvent(QTimerEvent* event) override {
        killTimer(event->timerId());
        thread_name = platform::current_thread_name();
        qt_name = QThread::currentThread()->objectName();
        // On Linux, a thread id given to PRIO_PROCESS selects that one thread's nice value.
        nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
        ran = true;
    }
};

TEST(WorkerObject, RunsTheWorkersTimersInItsNamedThread) {
    int argc = 1;
    char name[] = "worker_object_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    NameProbe probe;
    {
        WorkerObject worker(&probe, "timing_engine");
        worker.start(QThread::TimeCriticalPriority);
        // Qt starts a timer only from the thread its object lives in, so the call is queued to the
        // probe's event loop.
        QMetaObject::invokeMethod(&probe, [&probe] { probe.startTimer(1); }, Qt::QueuedConnection);
        // Gives up after 2000 sleeps of 1 ms, so a worker whose timers don't run fails the ASSERT
        // below instead of hanging the test.
        for (int i = 0; i < 2000 && !probe.ran; ++i) QThread::msleep(1);
        EXPECT_TRUE(worker.thread()->isRunning());
    }
    ASSERT_TRUE(probe.ran);
    EXPECT_EQ(probe.thread_name, "timing_engine");
    EXPECT_EQ(probe.qt_name, "timing_engine");
}

TEST(WorkerObject, AnIdleWorkerRunsAtTheHighestNiceValue) {
    int argc = 1;
    char name[] = "worker_object_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    NameProbe probe;
    {
        WorkerObject worker(&probe, "convert");
        worker.start(QThread::IdlePriority);
        QMetaObject::invokeMethod(&probe, [&probe] { probe.startTimer(1); }, Qt::QueuedConnection);
        for (int i = 0; i < 2000 && !probe.ran; ++i) QThread::msleep(1);
    }
    ASSERT_TRUE(probe.ran);
    EXPECT_EQ(probe.nice, 19);   // lowering a thread's priority is always allowed
}

TEST(WorkerObject, DestroyingWaitsForTheThread) {
    QObject worker_object;
    QThread* thread = nullptr;
    {
        WorkerObject worker(&worker_object, "dmx");
        worker.start(QThread::HighestPriority);
        thread = worker.thread();
        EXPECT_TRUE(thread->isRunning());
        worker.stop();
        EXPECT_TRUE(thread->isFinished());
    }
    WorkerObject never_started(&worker_object, "convert");   // returns at once
}

TEST(WorkerObject, WithoutAWorkerNothingStarts) {
    MediaLogCapture log;
    WorkerObject worker("convert");
    worker.start(QThread::IdlePriority);
    EXPECT_FALSE(worker.thread()->isRunning());
    EXPECT_EQ(log.matching("Can't start worker 'convert' with no QObject").size(), 1u);
    EXPECT_EQ(MediaLogCapture::letter(log.matching("Can't start worker")[0]), 'F');
}

}  // namespace
