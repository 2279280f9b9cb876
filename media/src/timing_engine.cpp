#include "media/src/timing_engine.h"

namespace {

void register_clock_types() {
    qRegisterMetaType<SequenceNumber>("SequenceNumber");
    qRegisterMetaType<LayerIndex>("LayerIndex");
    qRegisterMetaType<LayerContext>("LayerContext");
}

}  // namespace

FrameClockDriver::FrameClockDriver(float initialPeriodMs, TimeSource* source, uint64_t synchIntervalMs)
    : clock_(initialPeriodMs, source, synchIntervalMs, &relay_) {
    register_clock_types();
    connect(this, &FrameClockDriver::stopRequest, this, &FrameClockDriver::stopTimer);
}

TimingEngine::TimingEngine() : driver_(50.0f, &time_source_, 10000), worker_(&driver_, "timing_engine") {}

TimingEngine::~TimingEngine() {
    stop();
    worker_.stop();
}

void TimingEngine::start() {
    if (timer_id_ != 0) return;
    timer_id_ = driver_.startTimer(1, Qt::PreciseTimer);
    driver_.clock().reset();
    worker_.start(QThread::TimeCriticalPriority);
}

void TimingEngine::stop() {
    if (timer_id_ == 0) return;
    // The timer belongs to the clock's thread, so it is killed there; waiting keeps a timer event
    // from running into a clock that is being destroyed.
    if (worker_.thread()->isRunning())
        QMetaObject::invokeMethod(&driver_, "stopTimer", Qt::BlockingQueuedConnection, Q_ARG(int, timer_id_));
    else
        emit driver_.stopRequest(timer_id_);
    timer_id_ = 0;
}

void TimingEngine::enableRendering(bool on) {
    QMetaObject::invokeMethod(&driver_, "enableRendering", Qt::QueuedConnection, Q_ARG(bool, on));
}
