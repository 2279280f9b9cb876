#pragma once
// The media engine's frame clock. It counts down each media layer's time to its next frame, makes
// the fastest layer the master, numbers the output frames and tells the layers when to prepare or
// skip a frame and the output when to render and present one. It asks for DMX every 30 ms and
// keeps itself within a few milliseconds of the wall clock. It is driven step by step (every
// millisecond in the program) and reads time only through its TimeSource, so tests drive it on a
// fake clock. All of its operations run on one thread; only timeMs() may be read from others.
#include "media/src/media_types.h"

#include <QMetaType>
#include <QObject>
#include <atomic>
#include <cstdint>

class Engine : public QObject, public TimeSource {
    Q_OBJECT
public:
    enum State { STALLED = 0, STALLED_PREPARE = 1, STALLED_RENDER = 2, RENDERING = 3 };

    static constexpr float inactive_period = 99999.0f;
    static constexpr int slot_count = 9;
    static constexpr int default_slot = 8;

    // One clock slot: slots 0 to 7 belong to media layers, slot 8 is the clock's own default.
    struct Details {
        const LayerContext* context = nullptr;
        float periodMs = inactive_period;
        float ticksLeft = 0;
        float pendingPeriodMs = inactive_period;
        bool isMaster = false;
        bool active() const { return periodMs != inactive_period; }
        // Applies pendingPeriodMs (99999: none, 0: inactive).
        void setPeriodMs();
        void inactive();
        void resetTicksLeft();
        void makeMaster();
        void makePuppet();
    };

    // Milliseconds since midnight of the wall clock, for the drift correction.
    using TimeOfDayMs = int (*)();

    Engine(float initialPeriodMs, TimeSource* source, uint64_t synchIntervalMs);

    // One step: read the clock, prepare, skip, render or present what is due, ask for DMX.
    void millisecond();
    // Binds a slot to its layer (the context must outlive the clock) and makes it inactive.
    void registerLayer(const LayerContext* context);
    void reset();
    // The corrected time of the last step; safe from any thread.
    TimeMs timeMs() override { return last_time_ms_.load(std::memory_order_relaxed); }

    void setTimeOfDaySource(TimeOfDayMs source) { time_of_day_ = source; }

    int masterIndex() const { return master_; }
    State state() const { return state_; }
    SequenceNumber currentSequence() const { return sequence_; }
    const Details& details(int slot) const { return details_[slot]; }
    int64_t clockCorrectionMs() const { return correction_ms_; }

signals:
    void swapBuffer(SequenceNumber sequence);
    void render(SequenceNumber sequence);
    void prepareFrame(SequenceNumber sequence, LayerIndex layer);
    void skipFrame(SequenceNumber sequence, LayerIndex layer);
    void currentFrame(SequenceNumber sequence);
    void stopRequest(int timerId);
    void readDmx();

public slots:
    // A layer's new frame period; 0 stops its clock. Takes effect at the next master choice.
    void speedChange(const LayerContext& context, float periodMs);
    void enableRendering(bool on);
    // The output reports that it presented the frame asked for.
    void verticalSynch();
    // Kills the timer in the engine's own thread.
    void stopTimer(int timerId) { killTimer(timerId); }

protected:
    // Every event of the engine's timer is one step.
    void timerEvent(QTimerEvent*) override { millisecond(); }

private:
    Details& master() { return details_[master_]; }
    LayerIndex masterLayer() { return master().context->index; }
    bool chooseMaster();
    void updateMaster();
    void advanceMaster();
    void startNewFrame();
    void signalNextFrame();
    void frameDue();
    bool swapCompleted();
    int64_t advanceClock();
    void clockSynch(int64_t elapsed);
    void checkDmx(int64_t delta);
    void prepareOtherLayers(bool twoAhead);
    void skipOneFrame();
    unsigned skipLateFrames();
    void resynchronise(const char* reason);
    void applyPuppetPeriods();
    void frameIsDue(int64_t delta, float t);

    Details details_[slot_count];
    int master_ = default_slot;
    bool awaiting_swap_ = false;
    TimeSource* source_;
    std::atomic<TimeMs> last_time_ms_{0};
    SequenceNumber sequence_ = 0;
    State state_ = STALLED;
    bool rendering_enabled_ = false;
    bool synch_error_ = false;
    int64_t dmx_countdown_ms_ = 30;
    uint64_t synch_interval_ms_;
    int64_t last_raw_ms_ = 0;
    int64_t raw_since_synch_ms_ = 0;
    int64_t clock_since_synch_ms_ = 0;
    int last_synch_time_ = -1;   // milliseconds since midnight, -1 before the first comparison
    int64_t correction_ms_ = 0;
    TimeOfDayMs time_of_day_;
};

const char* engine_state_name(int state);
