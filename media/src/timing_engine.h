#pragma once
// The frame clock in its own thread "timing_engine", stepped by a 1 ms precise timer. The clock's
// requests leave as Qt signals; the layers' speed changes, the output's swap reports and the
// rendering switch arrive as slots and run in the clock's thread.
#include "media/src/frame_clock.h"
#include "media/src/worker_object.h"

#include <QMetaType>
#include <QObject>

Q_DECLARE_METATYPE(LayerContext)

class FrameClockDriver : public QObject {
    Q_OBJECT
public:
    FrameClockDriver(float initialPeriodMs, TimeSource* source, uint64_t synchIntervalMs);
    FrameClock& clock() { return clock_; }

signals:
    void swapBuffer(SequenceNumber sequence);
    void render(SequenceNumber sequence);
    void prepareFrame(SequenceNumber sequence, LayerIndex layer);
    void skipFrame(SequenceNumber sequence, LayerIndex layer);
    void currentFrame(SequenceNumber sequence);
    void stopRequest(int timerId);
    void readDmx();

public slots:
    void speedChange(const LayerContext& context, float periodMs) { clock_.speedChange(context, periodMs); }
    void verticalSynch() { clock_.verticalSynch(); }
    void enableRendering(bool on) { clock_.enableRendering(on); }
    void stopTimer(int timerId) { killTimer(timerId); }

protected:
    void timerEvent(QTimerEvent*) override { clock_.millisecond(); }

private:
    // The clock's requests, turned into the signals above.
    class Relay : public FrameClockEvents {
    public:
        explicit Relay(FrameClockDriver* d) : d_(d) {}
        void swapBuffer(SequenceNumber s) override { emit d_->swapBuffer(s); }
        void render(SequenceNumber s) override { emit d_->render(s); }
        void prepareFrame(SequenceNumber s, LayerIndex l) override { emit d_->prepareFrame(s, l); }
        void skipFrame(SequenceNumber s, LayerIndex l) override { emit d_->skipFrame(s, l); }
        void currentFrame(SequenceNumber s) override { emit d_->currentFrame(s); }
        void readDmx() override { emit d_->readDmx(); }

    private:
        FrameClockDriver* d_;
    };
    Relay relay_{this};
    FrameClock clock_;
};

class TimingEngine {
public:
    TimingEngine();
    ~TimingEngine();
    FrameClockDriver& engine() { return driver_; }
    // Starts the 1 ms timer, resets the clock and starts the thread at time-critical priority.
    void start();
    // Stops the timer in the clock's thread.
    void stop();
    // Switches rendering in the clock's thread.
    void enableRendering(bool on);

private:
    ElapsedTimeSource time_source_;
    FrameClockDriver driver_;
    WorkerObject worker_;
    int timer_id_ = 0;
};
