#pragma once
// The frame clock in its own thread "timing_engine", stepped by a 1 ms precise timer. The clock's
// requests leave as its signals; the layers' speed changes, the output's swap reports and the
// rendering switch arrive as its slots and run in the clock's thread.
#include "media/src/engine.h"
#include "media/src/worker_object.h"

class TimingEngine {
public:
    TimingEngine();
    ~TimingEngine();
    Engine& engine() { return engine_; }
    // Starts the 1 ms timer, resets the clock and starts the thread at time-critical priority.
    void start();
    // Stops the timer in the clock's thread.
    void stop();
    // Switches rendering in the clock's thread.
    void enableRendering(bool on);

private:
    ElapsedTimeSource time_source_;
    Engine engine_;
    WorkerObject worker_;
    int timer_id_ = 0;
};
