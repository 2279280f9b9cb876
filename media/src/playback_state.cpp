/*
 * Walks a playback through its range of frames and tells the decoder which frame to fetch.
 * FrameStepper does the arithmetic on range, mode and speed; Playback guards one stepper with a
 * mutex and turns its results into signals. prepareFrame requests the current frame tagged with
 * its end action and then moves the stepper on; when the frame comes back through renderedFrame, a
 * stop tag ends the playback. Methods that lock the mutex call others that lock it again (setMode
 * calls setSpeed, shutdown calls stop), so it has to be a recursive one.
 */
#include "media/src/playback_state.h"

#include "media/src/media_decoder.h"
#include "media/src/media_log.h"

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdarg>

namespace {

// The attribute lets the compiler check the arguments against the format, the third parameter.
void playback_log(LogCategory category, char letter, const char* format, ...) __attribute__((format(printf, 3, 4)));
void playback_log(LogCategory category, char letter, const char* format, ...) {
    if (!media_log_enabled(category)) return;
    va_list args;
    va_start(args, format);
    media_logv_tagged(category, letter, format, args);
    va_end(args);
}

// Whole frames to move per advance: the speed's size cut to an integer, but at least 1 unless the
// speed is 0. Speed 2.5 gives 2, -0.4 gives 1.
uint32_t step_of(float s) { return s == 0 ? 0 : std::max<uint32_t>(1, uint32_t(std::fabs(s))); }

// The range check keeps a number outside the enum, which renderedFrame may have to log, away from
// the name lookup.
const char* action_name(int action) { return action >= CONTINUE && action <= STOP_BLACK ? end_action_name(action) : "?"; }

}  // namespace

void FrameStepper::init(uint32_t count, PlayMode m, uint32_t start, uint32_t end, float s) {
    mode = m;
    // An empty or closed stream counts as one frame, so that frameCount - 1 cannot wrap below
    // zero.
    frameCount = count == 0 ? 1 : count;
    // The end is settled first and the start then held to it, which keeps startFrame <= endFrame <
    // frameCount. With 100 frames, start 150 and end 120 both become 99.
    endFrame = std::min(frameCount - 1, std::max(start, end));
    startFrame = std::min(start, endFrame);
    setSpeed(s);
    wrapped = false;
    if (mode == FIRST_FRAME) currentFrame = startFrame;
    else if (mode == LAST_FRAME) currentFrame = endFrame;
    else currentFrame = speed < 0 ? endFrame : startFrame;
}

void FrameStepper::setSpeed(float s) {
    speed = s;
    step = step_of(s);
}

// The part of the speed that goes into the frame period, the rest being covered by the step. Speed
// 2.5 has step 2 and gives 1.5; -3.25 has step 3 and gives -1.25. From step 2 on the size stays
// between 1 and 2.
float FrameStepper::rateFactor() const {
    if (step <= 1) return speed;
    return speed > 0 ? speed - float(step - 1) : speed + float(step - 1);
}

void FrameStepper::setMode(PlayMode m) {
    mode = m;
    if (m == FIRST_FRAME) {
        currentFrame = startFrame;
    } else if (m == LAST_FRAME) {
        currentFrame = endFrame;
    } else if (m == NEXT_FRAME) {
        if (speed < 0) {
            // Frame numbers are unsigned: going back from 0 would wrap to the highest number, and
            // max would then keep it.
            if (currentFrame != 0) currentFrame = std::max(currentFrame - 1, startFrame);
        } else {
            currentFrame = std::min(currentFrame + 1, endFrame);
        }
    }
}

void FrameStepper::resetToStart() {
    if (mode == FIRST_FRAME) currentFrame = startFrame;
    else if (mode == LAST_FRAME) currentFrame = endFrame;
    else currentFrame = speed < 0 ? endFrame : startFrame;
}

// Returns true when a playback that has stopped has reason to run again, which Playback hands to
// changedLimit.
bool FrameStepper::setStartFrame(uint32_t n) {
    const uint32_t old_start = startFrame;
    const uint32_t old_current = currentFrame;
    // A loop or bounce over a single frame stands still. Here a new start can only widen the
    // range: from 10..10, a start of 4 gives 4..10 and returns true, while 20 leaves 10..10 and
    // returns false.
    const bool single = startFrame == endFrame && (mode == LOOP_MODE || mode == BOUNCE);
    n = single ? std::min(n, old_start) : std::min(n, endFrame);
    startFrame = n;
    if (mode == FIRST_FRAME && !single) currentFrame = n;
    else currentFrame = std::max(currentFrame, n);
    if (currentFrame != old_current) return true;
    if (single) return startFrame != old_start;
    // A backward ONCE run that had reached the old start may now have frames left below it.
    return currentFrame == old_start && mode == ONCE && speed < 0;
}

// Mirror of setStartFrame: a single-frame loop or bounce can only grow upwards, and a forward ONCE
// run that sits on the old end reports true.
bool FrameStepper::setEndFrame(uint32_t n) {
    const uint32_t old_end = endFrame;
    const uint32_t old_current = currentFrame;
    const bool single = startFrame == endFrame && (mode == LOOP_MODE || mode == BOUNCE);
    n = single ? std::min(frameCount - 1, std::max(n, old_end)) : std::min(frameCount - 1, std::max(n, startFrame));
    endFrame = n;
    if (mode == LAST_FRAME && !single) currentFrame = n;
    else currentFrame = std::min(currentFrame, n);
    if (currentFrame != old_current) return true;
    if (single) return endFrame != old_end;
    return currentFrame == old_end && mode == ONCE && speed > 0;
}

uint32_t FrameStepper::nextFrame() const {
    switch (mode) {
    case FIRST_FRAME: return startFrame;
    case LAST_FRAME: return endFrame;
    case PAUSE:
    case NEXT_FRAME: return currentFrame;
    default: break;
    }
    if (speed < 0) {
        // Frame 0 stands in for anything below it, as the unsigned difference would wrap.
        const uint32_t c = currentFrame <= step ? 0 : currentFrame - step;
        // Landing exactly on 0 is still a valid step, so the test is for less than the step. With
        // step 3 and start 0, frame 3 goes to 0, but frame 2 goes to endFrame; the overshoot is
        // not carried over.
        if (mode == LOOP_MODE) return currentFrame < step || c < startFrame ? endFrame : c;
        return std::max(c, startFrame);
    }
    // Added in 64 bits, so a frame number near the 32-bit limit does not wrap to a small one.
    const uint64_t c = uint64_t(currentFrame) + step;
    if (mode == LOOP_MODE) return c > endFrame ? startFrame : uint32_t(c);
    return uint32_t(std::min<uint64_t>(c, endFrame));
}

void FrameStepper::advance() {
    const uint32_t old = currentFrame;
    currentFrame = nextFrame();
    if (mode != LOOP_MODE) {
        wrapped = false;
        return;
    }
    // Set when a loop jumped past its last frame without landing on it, so that endAction can
    // report RESTART on the frame after the jump. Over 0..9 with step 4 the frames are 0, 4, 8, 0,
    // and the second 0 carries it. With step 3 frame 9 itself already gave RESTART, so the flag
    // stays off and the loop is not reported twice.
    wrapped = (speed > 0 && currentFrame < old && old != endFrame) || (speed < 0 && currentFrame > old && old != startFrame);
}

// What is to happen once the current frame has been shown; call it before advance, which moves to
// another frame. A speed of 0 or a mode that does not run gives STOP, so one frame is delivered
// and the playback ends.
EndAction FrameStepper::endAction() const {
    if (!play_mode_runs(mode) || speed == 0) return STOP;
    const bool before_end = speed > 0 ? currentFrame < endFrame : currentFrame > startFrame;
    if (before_end) return wrapped ? RESTART : CONTINUE;
    const bool single = startFrame == endFrame;
    switch (mode) {
    case LOOP_MODE: return single ? STOP : RESTART;
    case BOUNCE: return single ? STOP : REVERSE;
    case ONCE_BLACK: return STOP_BLACK;
    default: return STOP;
    }
}

Playback::Playback(Enableable* enableable, const LayerContext& context, MediaDecoder* decoder, uint32_t start,
                   uint32_t end, PlayMode mode, float speed)
    : enableable_(enableable), context_(context), decoder_(decoder) {
    // Qt needs these types registered by name to carry them through queued connections between
    // threads.
    qRegisterMetaType<LayerContext>("LayerContext");
    qRegisterMetaType<FrameNumber>("FrameNumber");
    qRegisterMetaType<Frame>("Frame");
    context_.assignNamed(context_, "playback");
    // A negative count would turn into a huge one in the cast, hence the clamp; a closed decoder
    // counts 0, which init raises to one frame.
    const uint32_t count = decoder->isOpen() ? uint32_t(std::clamp<int64_t>(decoder->frameCount(), 0, UINT32_MAX)) : 0;
    stepper_.init(count, mode, start, end, speed);
    connect(decoder, &MediaDecoder::error, this, &Playback::decoderError);
}

FrameStepper Playback::stepper() const {
    std::lock_guard lock(mutex_);
    return stepper_;
}

bool Playback::playing() const {
    std::lock_guard lock(mutex_);
    return playing_;
}

bool Playback::reversed() const {
    std::lock_guard lock(mutex_);
    return reversed_;
}

// Expects the mutex to be held. The period is in milliseconds per frame, 0 meaning stopped: 25
// frames a second at factor 2 gives 20. The signal goes out only on a change, but playing_ is set
// each time.
void Playback::sendSpeed(float s) {
    if (s != last_sent_speed_) {
        const float period = s == 0 ? 0.0f : float(1000.0 / (decoder_->frameRate() * std::fabs(s)));
        playback_log(LogCategory::V, context_.letter, "Playback::sendSpeed() %f, period %f", double(s), double(period));
        emit speedChange(context_, period);
    }
    last_sent_speed_ = s;
    playing_ = s != 0;
}

// While reversed_ is set, the stepper's speed has the opposite sign of the one asked for; the two
// must change together. The signal's argument is true for the direction asked for, not for
// forward.
void Playback::reverseDirection() {
    reversed_ = !reversed_;
    stepper_.setSpeed(-stepper_.speed);
    emit directionChange(!reversed_);
}

void Playback::setSpeed(float v) {
    std::lock_guard lock(mutex_);
    playback_log(LogCategory::V, context_.letter, "Playback::setSpeed() newSpeed %f", double(v));
    // A bounce on its way back keeps its direction when the speed changes.
    stepper_.setSpeed(reversed_ ? -v : v);
    sendSpeed(stepper_.rateFactor());
}

void Playback::setMode(PlayMode m) {
    std::lock_guard lock(mutex_);
    playback_log(LogCategory::V, context_.letter, "Playback::setMode(%s)", play_mode_name(m));
    enableable_->setEnabled(true);
    stepper_.setMode(m);
    // A new mode begins in the direction asked for, so the sign flipped by a bounce is taken back
    // here and applied by setSpeed at the end.
    float speed = stepper_.speed;
    if (reversed_) {
        speed = -speed;
        reversed_ = false;
    }
    emit directionChange(true);
    const bool pinned = m == FIRST_FRAME || m == LAST_FRAME;
    if (!playing_) {
        // The other modes, such as PAUSE and NEXT_FRAME, keep their position when the playback is
        // stopped.
        if (play_mode_runs(m) || pinned) stepper_.resetToStart();
        restart();
    } else if (pinned) {
        stepper_.resetToStart();
    }
    setSpeed(speed);
}

// Guards the new run against a STOP frame of the previous one that is yet to be rendered:
// renderedFrame ignores stops while restart_pending_ is set. got_first_frame_ is cleared so that
// the flag survives until prepareFrame has requested a frame of the new run.
void Playback::restart() {
    if (!restart_pending_) playback_log(LogCategory::V, context_.letter, "Playback::restart() restartPending = true");
    restart_pending_ = true;
    got_first_frame_ = false;
    emit directionChange(!reversed_);
}

void Playback::play() {
    restart();
    sendSpeed(stepper_.rateFactor());
    // sendSpeed clears playing_ at speed 0; setting it again lets prepareFrame deliver one frame
    // even then.
    playing_ = true;
}

void Playback::start() {
    std::lock_guard lock(mutex_);
    playback_log(LogCategory::V, context_.letter, "Playback::start()");
    if (!decoder_->isOpen()) {
        if (!decoder_->reopen()) {
            playback_log(LogCategory::E, context_.letter, "Couldn't reopen '%s'", decoder_->shortName().toUtf8().constData());
            sendSpeed(0);
            return;
        }
        playback_log(LogCategory::W, context_.letter, "Reopened '%s'", decoder_->shortName().toUtf8().constData());
    }
    play();
    enableable_->setEnabled(true);
}

void Playback::changedLimit() {
    // A running playback needs no push: its next prepareFrame works with the new limits.
    if (playing_) return;
    playback_log(LogCategory::V, context_.letter, "Playback::changedLimit(): resume");
    if (decoder_->isOpen()) play();
    else
        playback_log(LogCategory::W, context_.letter, "Ignoring resume for closed stream '%s'",
                     decoder_->shortName().toUtf8().constData());
}

void Playback::setStartFrame(uint32_t n) {
    std::lock_guard lock(mutex_);
    const bool adjust = stepper_.setStartFrame(n);
    playback_log(LogCategory::V, context_.letter, "Playback::setStartFrame(%u) [%u-%u-%u] playing %d needToAdjust %d", n,
                 stepper_.startFrame, stepper_.currentFrame, stepper_.endFrame, int(playing_), int(adjust));
    if (adjust) changedLimit();
}

void Playback::setEndFrame(uint32_t n) {
    std::lock_guard lock(mutex_);
    const bool adjust = stepper_.setEndFrame(n);
    playback_log(LogCategory::V, context_.letter, "Playback::setEndFrame(%u) [%u-%u-%u] playing %d needToAdjust %d", n,
                 stepper_.startFrame, stepper_.currentFrame, stepper_.endFrame, int(playing_), int(adjust));
    if (adjust) changedLimit();
}

// A file that holds fewer frames than it claims: once the decoder met its real end, the range
// ends there too, so the playback stops or loops at the last picture instead of asking past it.
void Playback::followRealEnd() {
    const int64_t real = decoder_->frameCount();
    // The range only shrinks. A count of 0 is passed over, as frameCount - 1 would wrap.
    if (!decoder_->isOpen() || real <= 0 || real >= int64_t(stepper_.frameCount)) return;
    stepper_.frameCount = uint32_t(real);
    // End, start and current are cut in this order, each relying on the one before. If 100 frames
    // turn out to be 80, a range of 90..99 becomes 79..79.
    stepper_.endFrame = std::min(stepper_.endFrame, stepper_.frameCount - 1);
    stepper_.startFrame = std::min(stepper_.startFrame, stepper_.endFrame);
    stepper_.currentFrame = std::clamp(stepper_.currentFrame, stepper_.startFrame, stepper_.endFrame);
}

void Playback::prepareFrame(SequenceNumber sequence, LayerIndex, float level) {
    std::lock_guard lock(mutex_);
    if (!playing_) return;
    followRealEnd();
    // Taken before the stepper moves, since the action belongs to the frame requested below.
    const EndAction action = stepper_.endAction();
    playback_log(LogCategory::V, context_.letter, "%s %s [%u %u %u] ~%lld >>", "Playback::prepareFrame()",
                 action_name(action), stepper_.startFrame, stepper_.currentFrame, stepper_.endFrame, (long long)sequence);
    emit decoder_->seekToAndGetFrameRequest(Frame(sequence, stepper_.currentFrame, action, level));
    if (!got_first_frame_) {
        playback_log(LogCategory::V, context_.letter, "%s gotFirstFrame = true", "Playback::prepareFrame()");
        got_first_frame_ = true;
    }
    switch (action) {
    case REVERSE:
        // Turning before the step shows the end frame once: a bounce over 0..3 runs 0, 1, 2, 3, 2,
        // 1, 0, 1.
        reverseDirection();
        stepper_.advance();
        break;
    case STOP:
    case STOP_BLACK:
        // No further frames are requested from here on, but the speed of 0 is sent by stop() when
        // this frame has been rendered.
        playing_ = false;
        // The run's own last frame is now under way, so its STOP must count; with the flag left
        // set, renderedFrame would ignore it.
        if (restart_pending_) {
            playback_log(LogCategory::V, context_.letter, "%s restartPending = false", "Playback::prepareFrame()");
            restart_pending_ = false;
        }
        break;
    case CONTINUE:
    case RESTART: stepper_.advance(); break;
    }
}

// Moves on as prepareFrame does, but requests nothing.
void Playback::skipFrame(SequenceNumber sequence) {
    std::lock_guard lock(mutex_);
    if (!playing_) return;
    followRealEnd();
    const EndAction action = stepper_.endAction();
    playback_log(LogCategory::V, context_.letter, "%s %s [%u %u %u] ~%lld >>", "Playback::skipFrame()", action_name(action),
                 stepper_.startFrame, stepper_.currentFrame, stepper_.endFrame, (long long)sequence);
    switch (action) {
    case REVERSE:
        reverseDirection();
        stepper_.advance();
        break;
    case STOP:
    // The final frame is not skipped: playing_ stays set and the next prepareFrame still requests
    // it with its stop action.
    case STOP_BLACK: playback_log(LogCategory::V, context_.letter, "Ignoring STOP during skip"); break;
    case CONTINUE:
    case RESTART: stepper_.advance(); break;
    }
}

void Playback::renderedFrame(const Frame& frame) {
    std::lock_guard lock(mutex_);
    if (frame.action == STOP || frame.action == STOP_BLACK) {
        if (restart_pending_) {
            playback_log(LogCategory::V, context_.letter, "Playback::renderedFrame() ignoring %s : restarting",
                         action_name(frame.action));
            return;
        }
        stop();
        return;
    }
    if (frame.action < CONTINUE || frame.action > STOP_BLACK) {
        playback_log(LogCategory::E, context_.letter, "Unhandled action %u [%u %u %u] ~%lld", unsigned(frame.action),
                     stepper_.startFrame, stepper_.currentFrame, stepper_.endFrame, (long long)frame.sequence);
        return;
    }
    if (!restart_pending_) return;
    // The flag falls only after prepareFrame has requested a frame since the restart; until then a
    // rendered frame belongs to the earlier run.
    if (got_first_frame_) {
        playback_log(LogCategory::V, context_.letter, "Playback::renderedFrame() restartPending = false");
        restart_pending_ = false;
    } else {
        playback_log(LogCategory::V, context_.letter, "Playback::renderedFrame() restartPending, gotFirstFrame = false");
    }
}

void Playback::stop() {
    std::lock_guard lock(mutex_);
    const LogCategory category = media_log_enabled(LogCategory::A) ? LogCategory::A : LogCategory::V;
    if (media_log_enabled(category)) media_log(category, "[%c] Playback::stop()", context_.letter);
    sendSpeed(0);
}

void Playback::decoderError(int code) {
    std::lock_guard lock(mutex_);
    const QString text = QString("stream error (%1)").arg(code);
    playback_log(LogCategory::E, context_.letter, "Aborting from %s: %s, x%f, %u->%u", text.toUtf8().constData(),
                 play_mode_name(stepper_.mode), double(stepper_.speed), stepper_.currentFrame, stepper_.nextFrame());
    // Closing waits for the event loop, so the decoder is not closed from within its own error
    // signal. With this object as context, Qt drops the call if the object is gone by then.
    QTimer::singleShot(0, this, &Playback::shutdown);
}

void Playback::shutdown() {
    std::lock_guard lock(mutex_);
    stop();
    // Several errors can each queue a shutdown; the later ones find the decoder closed and end
    // here. start() can reopen it.
    if (!decoder_->isOpen()) return;
    const QByteArray name = decoder_->shortName().toUtf8();
    playback_log(LogCategory::E, context_.letter, "shutdown for '%s'", name.constData());
    decoder_->close();
}
