/*
 * Checks that reports made on a worker thread come out as Qt signals handled on the GUI thread. A
 * plain thread calls the sender through its receiver interface, the test joins it, and only then
 * runs the event loop that delivers the queued calls. The handlers share one list, which needs no
 * lock because they run on the test's own thread.
 */
#include "media/src/thread_status_sender.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

QCoreApplication& app() {
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "thread_status_sender_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)a;
    return *QCoreApplication::instance();
}

TEST(ThreadStatusSender, AWorkersReportsReachTheGuiThreadAsQueuedSignals) {
    app();
    ThreadStatusSender sender;
    // As the context object of each connect, it decides where the lambdas run: signals emitted on
    // another thread are queued to this one. Without it they would run on the worker.
    QObject receiver;   // on this (the GUI) thread
    struct Seen {
        QString what;
        size_t done, total;
        QString text;
        bool on_gui_thread;
    };
    std::vector<Seen> seen;
    QThread* gui = QThread::currentThread();
    QObject::connect(&sender, &ThreadStatusSender::progressSignal, &receiver, [&](size_t d, size_t t, const QString& s) {
        seen.push_back({"progress", d, t, s, QThread::currentThread() == gui});
    });
    QObject::connect(&sender, &ThreadStatusSender::partProgressSignal, &receiver, [&](size_t d, size_t t, const QString& s) {
        seen.push_back({"part", d, t, s, QThread::currentThread() == gui});
    });
    QObject::connect(&sender, &ThreadStatusSender::errorSignal, &receiver,
                     [&](const QString& s) { seen.push_back({"error", 0, 0, s, QThread::currentThread() == gui}); });
    QObject::connect(&sender, &ThreadStatusSender::statusSignal, &receiver,
                     [&](const QString& s) { seen.push_back({"status", 0, 0, s, QThread::currentThread() == gui}); });
    std::thread worker([&sender] {
        IStatusReceiver& r = sender;
        r.progress(3, 10, "Converting 3/10");
        r.partProgress(1, 4, "pass 1");
        r.error("bad file");
        r.status("done");
    });
    worker.join();
    EXPECT_TRUE(seen.empty()) << "nothing arrives before the event loop runs";
    // Limits the wait, so a lost signal fails the count below instead of hanging the test.
    QElapsedTimer t;
    t.start();
    while (seen.size() < 4 && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].what, "progress");
    EXPECT_EQ(seen[0].done, 3u);
    EXPECT_EQ(seen[0].total, 10u);
    EXPECT_EQ(seen[0].text, "Converting 3/10");
    EXPECT_EQ(seen[1].what, "part");
    EXPECT_EQ(seen[1].total, 4u);
    EXPECT_EQ(seen[2].text, "bad file");
    EXPECT_EQ(seen[3].what, "status");
    for (const Seen& s : seen) EXPECT_TRUE(s.on_gui_thread) << s.what.toStdString();
}

}  // namespace
