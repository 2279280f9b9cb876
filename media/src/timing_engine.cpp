#include "media/src/timing_engine.h"

TimingEngine::TimingEngine() : engine_(50.0f, &time_source_, 10000), worker_(&engine_, "timing_engine") {}

TimingEngine::~TimingEngine() {
    stop();
    worker_.stop();
}

void TimingEngine::start() {
    if (timer_id_ != 0) return;
    timer_id_ = engine_.startTimer(1, Qt::PreciseTimer);
    engine_.reset();
    worker_.start(QThread::TimeCriticalPriority);
}

void TimingEngine::stop() {
    if (timer_id_ == 0) return;
    // The timer belongs to the clock's thread, so it is killed there; waiting keeps a timer event
    // from running into a clock that is being destroyed.
    if (worker_.thread()->isRunning())
        QMetaObject::invokeMethod(&engine_, "stopTimer", Qt::BlockingQueuedConnection, Q_ARG(int, timer_id_));
    else
        emit engine_.stopRequest(timer_id_);
    timer_id_ = 0;
}

void TimingEngine::enableRendering(bool on) {
    QMetaObject::invokeMethod(&engine_, "enableRendering", Qt::QueuedConnection, Q_ARG(bool, on));
}
