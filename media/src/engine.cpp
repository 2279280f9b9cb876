/*
 * Turns the passing of time into numbered frame signals. Each step, millisecond() takes the
 * elapsed time off every active slot, prepares the slower layers (puppets) that are due and lets
 * the master slot decide, through frameIsDue(), whether an output frame is due. While rendering,
 * presenting and drawing alternate: a due frame emits swapBuffer and sets awaiting_swap_, and only
 * verticalSynch() clears that flag and signals the next prepare and render. Lateness is carried in
 * ticksLeft, which goes negative; depending on its size the engine catches up, skips frames or
 * falls back to a stalled state.
 */
#include "media/src/engine.h"

#include "media/src/media_log.h"

#include <QTime>
#include <algorithm>
#include <cstdarg>
#include <cstdlib>

namespace {

// Stands in for every slot until registerLayer() binds a real one, so letter_of() and
// masterLayer() can use the context without a null check.
const LayerContext default_context;

// Falls back to 0 at midnight; clockSynch() drops the one comparison that spans the jump.
int wall_time_of_day_ms() { return QTime::currentTime().msecsSinceStartOfDay(); }

void clock_log(LogCategory category, char letter, const char* format, ...) __attribute__((format(printf, 3, 4)));
void clock_log(LogCategory category, char letter, const char* format, ...) {
    if (!media_log_enabled(category)) return;
    va_list args;
    va_start(args, format);
    media_logv_tagged(category, letter, format, args);
    va_end(args);
}

char letter_of(const Engine::Details& d) { return d.context->letter; }

}  // namespace

const char* engine_state_name(int state) {
    switch (state) {
    case Engine::STALLED: return "STALLED";
    case Engine::STALLED_PREPARE: return "STALLED_PREPARE";
    case Engine::STALLED_RENDER: return "STALLED_RENDER";
    case Engine::RENDERING: return "RENDERING";
    default: return "<unknown Engine::State>";
    }
}

// Only the default slot starts active, so there is a master before any layer reports a speed. Its
// ticksLeft starts at 0, which makes the first frame due at once. last_time_ms_ starts at 0 too,
// so without a reset() the first step counts all the time its source reports.
Engine::Engine(float initialPeriodMs, TimeSource* source, uint64_t synchIntervalMs)
    : source_(source), synch_interval_ms_(synchIntervalMs), time_of_day_(&wall_time_of_day_ms) {
    // Qt needs these types registered by name to carry them through queued connections.
    qRegisterMetaType<SequenceNumber>("SequenceNumber");
    qRegisterMetaType<LayerIndex>("LayerIndex");
    qRegisterMetaType<LayerContext>("LayerContext");
    for (Details& d : details_) d.context = &default_context;
    Details& own = details_[default_slot];
    own.makeMaster();
    own.pendingPeriodMs = initialPeriodMs;
    own.setPeriodMs();
    // killTimer() must run in the thread that owns the timer; a stopRequest emitted from another
    // thread is queued to the engine's own.
    connect(this, &Engine::stopRequest, this, &Engine::stopTimer);
}

void Engine::Details::inactive() {
    clock_log(LogCategory::V, letter_of(*this), "Engine::Details::inactive()");
    periodMs = inactive_period;
    ticksLeft = 0;
}

// Consumes the pending period, so a second call without a new speedChange() does nothing. A slot
// that wakes up starts with 0 left and is due immediately.
void Engine::Details::setPeriodMs() {
    if (pendingPeriodMs == inactive_period) return;
    if (pendingPeriodMs == 0) {
        inactive();
    } else {
        const float old = periodMs;
        const bool was_active = active();
        periodMs = pendingPeriodMs;
        if (!was_active) {
            ticksLeft = 0;
            clock_log(LogCategory::V, letter_of(*this),
                      "Engine::Details::setPeriodMs() wasn't active, new periodMs=%.3f, ticksLeft=%.3f", double(periodMs),
                      double(ticksLeft));
        } else {
            // Keeps the time already waited: with 15 ms left, going from 20 to 40 ms gives 35, and
            // going from 40 to 20 gives -5, raised to 0. The master's countdown stays as it is,
            // and its new period first counts in advanceMaster().
            if (!isMaster) ticksLeft = std::max(0.0f, ticksLeft + (periodMs - old));
            clock_log(LogCategory::V, letter_of(*this),
                      "Engine::Details::setPeriodMs() active, new periodMs=%.3f (delta %.3f), ticksLeft=%.3f",
                      double(periodMs), double(periodMs - old), double(ticksLeft));
        }
    }
    pendingPeriodMs = inactive_period;
}

void Engine::Details::resetTicksLeft() {
    // Converting a negative float straight to unsigned is undefined, hence the detour through
    // int64_t.
    clock_log(LogCategory::V, letter_of(*this), "Engine::Details::resetTicksLeft() was %u", unsigned(int64_t(ticksLeft)));
    ticksLeft = 0;
}

void Engine::Details::makeMaster() {
    isMaster = true;
    const LogCategory category = media_log_enabled(LogCategory::D) ? LogCategory::D : LogCategory::V;
    if (media_log_enabled(category))
        media_log(category, "[%c] /V\\aster period %.3f", letter_of(*this), double(periodMs));
}

void Engine::Details::makePuppet() {
    clock_log(LogCategory::V, letter_of(*this), "puppet period %.3f", double(periodMs));
    isMaster = false;
}

// Applies the pending periods of the layer slots, then picks the shortest. On a tie the lowest
// slot wins, and the default slot wins only if strictly faster than every layer or if no layer is
// active: with 40 in slot 0, 20 in slot 2 and a default of 20, slot 2 is chosen. Returns true only
// when the master changes.
bool Engine::chooseMaster() {
    float best = inactive_period;
    int winner = -1;
    for (int i = 0; i < default_slot; ++i) {
        details_[i].setPeriodMs();
        if (details_[i].periodMs < best) {
            best = details_[i].periodMs;
            winner = i;
        }
    }
    const int choice = winner < 0 || details_[default_slot].periodMs < best ? default_slot : winner;
    if (choice == master_) return false;
    details_[master_].makePuppet();
    master_ = choice;
    details_[master_].makeMaster();
    return true;
}

// A new master drops its old countdown, so the period that advanceMaster() adds next starts from
// 0.
void Engine::updateMaster() {
    if (chooseMaster() && master().active()) master().resetTicksLeft();
}

void Engine::advanceMaster() {
    // Added, not assigned, so lateness shortens the next wait: 3 ms late with a period of 20
    // leaves 17.
    if (master().active()) master().ticksLeft += master().periodMs;
    ++sequence_;
    emit currentFrame(sequence_);
}

void Engine::startNewFrame() {
    // Before advancing, so that the period added is that of the master for the new frame.
    updateMaster();
    advanceMaster();
    clock_log(LogCategory::V, letter_of(master()), "Engine::startNewFrame() %.3f left ~%lld", double(master().ticksLeft),
              (long long)sequence_);
}

// Works one frame ahead: the current number is rendered while the next is prepared. Call it after
// the sequence has moved on.
void Engine::signalNextFrame() {
    emit prepareFrame(sequence_ + 1, masterLayer());
    clock_log(LogCategory::V, letter_of(master()), "Engine::signalNextFrame() emit render ~%lld", (long long)sequence_);
    emit render(sequence_);
}

void Engine::frameDue() {
    clock_log(LogCategory::V, letter_of(master()), "Engine::frameDue() period %.3f, %.3f left ~%lld",
              double(master().periodMs), double(master().ticksLeft), (long long)sequence_);
    // Set before the signal, because verticalSynch() ignores calls while the flag is clear and a
    // directly connected receiver may call it from inside the emit.
    awaiting_swap_ = true;
    synch_error_ = false;
    emit swapBuffer(sequence_);
}

bool Engine::swapCompleted() {
    if (!awaiting_swap_) return true;
    clock_log(LogCategory::V, letter_of(master()), "Video synch error. period=%.3fms", double(master().periodMs));
    // Keeps millisecond() from calling frameIsDue() again until verticalSynch() or reset() clears
    // it; the countdowns go on meanwhile, so the lateness is still measured.
    synch_error_ = true;
    return false;
}

// Brings all active countdowns up to the present and returns the corrected time passed. Both
// millisecond() and verticalSynch() call it, and each call only takes off what passed since the
// one before.
int64_t Engine::advanceClock() {
    const int64_t raw = source_->timeMs();
    const int64_t corrected = raw + correction_ms_;
    // Relaxed order is enough: one thread writes this value, and other threads read it on its own.
    const int64_t delta = corrected - last_time_ms_.load(std::memory_order_relaxed);
    last_time_ms_.store(corrected, std::memory_order_relaxed);
    for (Details& d : details_)
        if (d.active()) d.ticksLeft -= float(delta);
    if (synch_interval_ms_ != 0) {
        // The raw time leaves out earlier corrections, so clockSynch() measures just the drift of
        // this interval. An interval of 0 turns the comparison off.
        raw_since_synch_ms_ += raw - last_raw_ms_;
        last_raw_ms_ = raw;
        clock_since_synch_ms_ += delta;
        if (uint64_t(clock_since_synch_ms_) >= synch_interval_ms_) {
            clockSynch(raw_since_synch_ms_);
            raw_since_synch_ms_ = 0;
            clock_since_synch_ms_ = 0;
        }
    }
    return delta;
}

// Compares the wall clock's progress with the source's. If the wall clock moved 10010 ms and the
// source 10004, the correction grows by 6 and the next delta is 6 ms longer. The first call has
// nothing to compare with and only stores the time.
void Engine::clockSynch(int64_t elapsed) {
    const int now = time_of_day_();
    if (last_synch_time_ >= 0) {
        const int32_t diff = int32_t(now - last_synch_time_) - int32_t(elapsed);
        // Differences beyond 10 ms, such as a wall clock that was set or passed midnight, are not
        // drift. The new time is stored all the same, so the next interval is measured afresh.
        if (std::abs(diff) > 10) {
            if (media_log_enabled(LogCategory::W))
                media_log(LogCategory::W, "%s clock synch ignoring large delta %d",
                          QTime::fromMSecsSinceStartOfDay(now).toString("hh:mm:ss.zzz").toLatin1().constData(), diff);
        } else {
            correction_ms_ += diff;
        }
    }
    last_synch_time_ = now;
}

// Emits readDmx at most once per call. A long delta is first cut to between 1 and 30 (95 becomes
// 5), and the overshoot is kept: 2 left and a delta of 5 gives -3, then 27.
void Engine::checkDmx(int64_t delta) {
    if (delta > 30) {
        if (media_log_enabled(LogCategory::W)) media_log(LogCategory::W, "Dmx check late %lld", (long long)delta);
        while (delta > 30) delta -= 30;
    }
    dmx_countdown_ms_ -= delta;
    if (dmx_countdown_ms_ <= 0) {
        dmx_countdown_ms_ += 30;
        emit readDmx();
    }
}

void Engine::prepareOtherLayers(bool twoAhead) {
    for (int i = 0; i < default_slot; ++i) {
        Details& d = details_[i];
        if (!d.active() || d.isMaster || d.ticksLeft >= 0.5f) continue;
        // If the master is due in this same step, sequence_ is about to rise by one; at 7 the next
        // frame to prepare is then 9, not 8.
        const SequenceNumber target = sequence_ + (twoAhead ? 2 : 1);
        // A puppet faster than the master is left to the next chooseMaster(); preparing it here as
        // well would count its frame twice.
        if (master().periodMs > d.periodMs) {
            clock_log(LogCategory::V, letter_of(d),
                      "Engine::prepareOtherLayers() skip: about to become master %.3f left, period %.3f ~%lld",
                      double(d.ticksLeft), double(d.periodMs), (long long)target);
            continue;
        }
        d.ticksLeft += d.periodMs;
        clock_log(LogCategory::V, letter_of(d), "Engine::prepareOtherLayers() %.3f left, period %.3f ~%lld",
                  double(d.ticksLeft), double(d.periodMs), (long long)target);
        emit prepareFrame(target, d.context->index);
    }
}

void Engine::skipOneFrame() {
    const SequenceNumber skipped = sequence_ + 1;
    for (int i = 0; i < default_slot; ++i) {
        Details& d = details_[i];
        // Only puppets whose next frame falls within the master frame being skipped move on: with
        // a master period of 20, a 40 ms layer with 15 left goes to 55.
        if (!d.active() || d.isMaster || d.ticksLeft >= master().periodMs) continue;
        d.ticksLeft += d.periodMs;
        clock_log(LogCategory::V, letter_of(d), "Engine::skipOneFrame() %.3f left, period %.3f ~%lld", double(d.ticksLeft),
                  double(d.periodMs), (long long)skipped);
        emit skipFrame(skipped, d.context->index);
    }
    clock_log(LogCategory::V, letter_of(master()), "Engine::skipOneFrame(): %.3f left, period %.3f ~%lld",
              double(master().ticksLeft), double(master().periodMs), (long long)skipped);
    emit skipFrame(skipped, masterLayer());
}

// Skips until the master's countdown is positive: -45 with a period of 20 goes to -25, -5 and 15,
// three frames. The loop relies on an active master with a positive period, since advanceMaster()
// adds nothing to an inactive one.
unsigned Engine::skipLateFrames() {
    updateMaster();
    unsigned skipped = 0;
    while (master().ticksLeft <= 0) {
        skipOneFrame();
        advanceMaster();
        ++skipped;
    }
    return skipped;
}

// Drops the overdue frames and prepares the next one afresh. As that frame is now being prepared,
// STALLED_RENDER can render it when it falls due.
void Engine::resynchronise(const char* reason) {
    const unsigned n = skipLateFrames();
    if (master_ != default_slot) {
        const LogCategory category = n >= 3 ? LogCategory::E : n == 2 ? LogCategory::W : LogCategory::V;
        clock_log(category, letter_of(master()), "%s %u frames (period %.3f ms)", reason, n, double(master().periodMs));
    }
    emit prepareFrame(sequence_ + 1, masterLayer());
    state_ = rendering_enabled_ ? STALLED_RENDER : STALLED_PREPARE;
}

// Puppets take a new speed at the next step, which lets prepareOtherLayers() notice one that has
// overtaken the master. The master and inactive slots wait for chooseMaster().
void Engine::applyPuppetPeriods() {
    for (int i = 0; i < default_slot; ++i)
        if (details_[i].active() && !details_[i].isMaster) details_[i].setPeriodMs();
}

void Engine::millisecond() {
    const int64_t delta = advanceClock();
    if (delta > 3) clock_log(LogCategory::V, 0, "Engine::millisecond() tick late by %d", int(delta));
    applyPuppetPeriods();
    const float t = master().ticksLeft;
    // Half a millisecond rounds fractional periods to the nearest step: 33.333 is due after 33 ms,
    // 16.667 after 17.
    prepareOtherLayers(t < 0.5f);
    if (t <= -1 && !awaiting_swap_)
        clock_log(t > -2 ? LogCategory::V : LogCategory::W, letter_of(master()), "Frame late by %.3f ms, delta %d",
                  double(-t), int(delta));
    if (!synch_error_ && t < 0.5f) frameIsDue(delta, t);
    checkDmx(delta);
}

// Sorts lateness into bands. With a period of 20: from 20 ms on, frames were missed and the engine
// resynchronises; above 10 the current frame is given up; up to 10 the state machine runs
// normally.
void Engine::frameIsDue(int64_t delta, float t) {
    clock_log(LogCategory::V, letter_of(master()), "-- Engine::millisecond() delta=%d left=%.3f ~%lld, %s --", int(delta),
              double(t), (long long)sequence_, engine_state_name(state_));
    const float period = master().periodMs;
    const float late = -t;
    if (late >= period) {
        // Beyond 100 periods the countdown restarts, rather than having skipLateFrames() emit
        // signals for every missed frame.
        if (late > 100 * period) {
            clock_log(LogCategory::E, letter_of(master()), "Missed %d frames - resetting", int(late / period));
            master().ticksLeft = period;
            last_time_ms_.store(source_->timeMs(), std::memory_order_relaxed);
            sequence_ += 100;
            awaiting_swap_ = false;
            synch_error_ = false;
            state_ = rendering_enabled_ ? STALLED_PREPARE : STALLED;
        }
        resynchronise("Missed");
        return;
    }
    if (late > period / 2) {
        if (state_ != RENDERING) {
            resynchronise("Already stalled, missed");
            return;
        }
        clock_log(LogCategory::E, letter_of(master()), "Frame too late: skipping ~%lld (period=%.3fms, late=%.3f)",
                  (long long)sequence_, double(period), double(t));
        // Moves on without a swapBuffer, so the late frame is not presented and the next one is
        // rendered in its place.
        startNewFrame();
        emit render(sequence_);
        return;
    }
    // STALLED only counts frames. STALLED_PREPARE prepares one per period and moves on once
    // rendering is enabled; STALLED_RENDER draws the first frame.
    switch (state_) {
    case STALLED:
        startNewFrame();
        break;
    case STALLED_PREPARE:
        if (rendering_enabled_) state_ = STALLED_RENDER;
        startNewFrame();
        emit prepareFrame(sequence_ + 1, masterLayer());
        break;
    case STALLED_RENDER:
        startNewFrame();
        signalNextFrame();
        state_ = RENDERING;
        break;
    case RENDERING:
        if (swapCompleted()) {
            // Present first, then count: swapBuffer names 7, the frame already rendered, and
            // sequence_ becomes 8. verticalSynch() then renders 8 and prepares 9.
            frameDue();
            startNewFrame();
        }
        break;
    }
}

// Only notes the request; a later call before it is applied replaces it.
void Engine::speedChange(const LayerContext& context, float periodMs) {
    clock_log(LogCategory::V, context.letter, "Engine::speedChange() %f", double(periodMs));
    if (context.index < 0 || context.index >= slot_count) return;
    details_[context.index].pendingPeriodMs = periodMs;
}

void Engine::enableRendering(bool on) {
    rendering_enabled_ = on;
    if (media_log_enabled(LogCategory::D)) media_log(LogCategory::D, "Engine::enableRendering() %s", on ? "true" : "false");
    if (!on) {
        state_ = STALLED;
        return;
    }
    // From STALLED_PREPARE nothing is needed here, as frameIsDue() sees the flag at the next due
    // frame.
    if (state_ == STALLED) {
        emit prepareFrame(sequence_ + 1, masterLayer());
        state_ = STALLED_RENDER;
    }
}

void Engine::verticalSynch() {
    if (!awaiting_swap_) return;
    // Time has passed since the last step, and the checks below need the countdown as of now.
    advanceClock();
    const float period = master().periodMs;
    clock_log(LogCategory::V, letter_of(master()), "Engine::verticalSynch() ticksLeft %.3f", double(master().ticksLeft));
    awaiting_swap_ = false;
    synch_error_ = false;
    const float t = master().ticksLeft;
    // startNewFrame() normally left a positive countdown, so a negative one means the presentation
    // took longer than the frame. With a period of 20, 12 ms late stalls and resynchronises, while
    // 4 ms late skips one frame and keeps rendering.
    if (-t > period / 2) {
        resynchronise("Video synch missed");
        return;
    }
    if (t < 0) {
        clock_log(LogCategory::V, letter_of(master()), "Video synch late: skipping ~%lld (period=%.3fms, left=%.3f)",
                  (long long)sequence_, double(period), double(t));
        skipLateFrames();
    }
    signalNextFrame();
}

void Engine::registerLayer(const LayerContext* context) {
    if (!context || context->index < 0 || context->index >= slot_count) return;
    details_[context->index].context = context;
    details_[context->index].inactive();
}

// Gives the master a full period and drops the time since the last step. The sequence number and
// the puppets' countdowns are kept.
void Engine::reset() {
    master().ticksLeft = master().periodMs;
    last_time_ms_.store(source_->timeMs(), std::memory_order_relaxed);
    awaiting_swap_ = false;
    synch_error_ = false;
    state_ = rendering_enabled_ ? STALLED_PREPARE : STALLED;
}
