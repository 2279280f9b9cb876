/*
 * Plays a layer's audio in step with its pictures. Decoded blocks are queued, the picture on show
 * is recorded, and either event runs the queue: blocks are classified against that picture, stale
 * ones dropped and due ones mixed and written a period at a time. A break in the sequence numbers
 * sets FLUSHING, which holds writing back until the output has run empty; restart then aligns the
 * first block and sets PLAYING. Blocks are ignored until start has succeeded. Queue, last picture
 * and last written number are shared without a lock, so these calls belong on one thread.
 */
#include "media/src/audio_stream.h"

#include "media/src/audio_rules.h"
#include "media/src/media_helpers.h"

#include <QTimerEvent>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <limits>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace {

// Marks last_video_ as holding no picture yet; synchToVideo tests for it before doing arithmetic
// on the times.
constexpr int64_t no_video = std::numeric_limits<int64_t>::max();
constexpr size_t queue_limit = 100;

double sec(int64_t us) { return double(us) / 1e6; }

// As used here, 2 to 4 count as ready to write, 3 or 4 ends a pending jump, 5 is too far ahead,
// and 1 is set together with discard on entries to be dropped.
char sync_char(int s) {
    switch (s) {
    case 1: return '-';
    case 2: return '>';
    case 3: return '=';
    case 4: return '<';
    case 5: return '+';
    default: return '?';
    }
}

// Loop markers have no picture and count as 0 samples.
int unplayed(const Frame& f) { return f.picture ? f.picture->nb_samples - f.samplesConsumed : 0; }

}  // namespace

AudioStream::AudioStream(const LayerContext& context)
    : context_(context), device_index_(cached_default_audio_device_index()) {
    // The control signals are connected to this object's own slots, so one emitted from another
    // thread is queued and applied in the thread the stream lives in.
    connect(this, &AudioStream::volumeChanged, this, &AudioStream::setVolume);
    connect(this, &AudioStream::gainPanChanged, this, &AudioStream::setGainPan);
    connect(this, &AudioStream::speedChanged, this, &AudioStream::setSpeed);
    last_video_.startUs = last_video_.endUs = no_video;
    last_video_.action = CONTINUE;
    updateMatrix();
}

AudioStream::~AudioStream() {
    // The callback is detached before the stop, since the state change a stop causes must not call
    // into an object being destroyed.
    if (output_) output_->stateChanged = nullptr;
    if (output_) output_->stop();
    dumpList("AudioStream::~AudioStream");
    queue_.clear();
}

void AudioStream::log(LogCategory c, const char* format, ...) const {
    if (!media_log_enabled(c)) return;
    va_list args;
    va_start(args, format);
    media_logv_tagged(c, context_.letter, format, args);
    va_end(args);
}

const char* AudioStream::stateName() const {
    switch (state_) {
    case PENDING: return "PENDING";
    case PLAYING: return "PLAYING";
    case FLUSHING: return "FLUSHING";
    default: return "<unknown>";
    }
}

void AudioStream::threadStarted() {
    if (!timer_) timer_ = startTimer(1000, Qt::CoarseTimer);
}

void AudioStream::threadFinished() {
    stop();
    dropOutput();
    if (timer_) killTimer(timer_);
    timer_ = 0;
}

void AudioStream::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_) return QObject::timerEvent(event);
    log(LogCategory::A, "Timer");
}

// Resets the sync state, then reuses the open output or opens another. On every early return
// device_ is false, so queueFrame drops what arrives until a later start succeeds.
void AudioStream::start(const QString& fileName, float frameRate, int rate, int channels, int format) {
    if (output_) stop();
    if (channels >= 3 && media_log_enabled(LogCategory::W))
        media_log(LogCategory::W, "%s has too many audio channels (%d). It may not be decoded properly.",
                  qPrintable(fileName), channels);
    sample_rate_ = rate;
    frame_rate_ = frameRate > 0 ? frameRate : 25;
    state_ = PENDING;
    jump_ = jump_pending_ = loop_ = waiting_for_video_loop_ = false;
    sample_format_ = format;
    last_video_ = Frame();
    last_video_.startUs = last_video_.endUs = no_video;
    last_video_.action = CONTINUE;
    if (!isSupportedSampleFormat(format)) {
        const char* name = format >= 0 ? av_get_sample_fmt_name(AVSampleFormat(format)) : nullptr;
        log(LogCategory::E, "Audio sample format (%s) not supported yet", name ? name : "none");
        return;
    }
    // The output's own rate decides: a start that failed leaves the older output in place.
    const bool keep = output_ && output_rate_ == rate;
    if (keep) {
        log(LogCategory::A, "keeping existing audio output");
    } else {
        if (output_) log(LogCategory::A, "rate changing %d->%d - resetting audio device", output_rate_, rate);
        // Two channels of 16 bits, whatever the source has, because the conversion always writes
        // stereo.
        bytes_per_frame_ = 4;
        AudioOutputs& outputs = audio_outputs();
        if (!check_audio_device(outputs, device_index_, context_.letter)) return;
        if (!outputs.supports(device_index_, rate)) {
            log(LogCategory::E, "Audio format not supported by backend, cannot play audio.");
            log(LogCategory::I, "Supported sample rates:%s", qPrintable(outputs.supportedRates(device_index_)));
            return;
        }
    }
    // Three video frame periods, so the sound follows the pictures closely.
    int64_t duration = int64_t(1000000.0 / frame_rate_ * 3);
    // At 50 fps three periods are only 60000 us; doubling gives 120000 us, the same as at 25 fps.
    if (frame_rate_ > 40) {
        log(LogCategory::W, "High video frame rate (%f) might lead to audio synch problems", double(frame_rate_));
        duration *= 2;
    }
    AudioSinkFormat f;
    f.rate = rate;
    // At 25 fps and 48000 Hz, 120000 us make 5760 frames or 23040 bytes. The product 48000 ×
    // 120000 does not fit 32 bits, hence the int64_t. Frames are rounded before the multiplication
    // by their size, so the buffer holds whole frames.
    f.bufferBytes = int(int64_t(rate) * duration / 1000000) * bytes_per_frame_;
    f.category = QString("Stelmar layer %1").arg(QChar(context_.letter));
    f.keepRunning = true;
    // The output kept from the last start is started again, emptied, with this movie's buffer:
    // opening one takes longer than the sound may wait.
    if (!keep || !output_->restart(f)) {
        // The old output is detached before it is replaced, so its last state changes do not reach
        // this stream. If open fails, output_ is null and the next start opens afresh whatever
        // output_rate_ says.
        if (output_) output_->stateChanged = nullptr;
        output_ = audio_outputs().open(device_index_, f);
        if (!output_) return;
        output_rate_ = rate;
        output_->stateChanged = [this](QAudio::State s) { handleStateChanged(s); };
    }
    device_ = true;
    const int period = output_->periodSize();
    if (period != period_size_) {
        period_size_ = period;
        // The period is in bytes and chunk_ holds 16-bit samples, so half the count is enough; the
        // 2 extra make one spare stereo frame. A period of 1920 bytes gives 962 samples.
        chunk_.assign(size_t(std::max(period, 0) / 2 + 2), 0);
    }
    log(LogCategory::A, "AudioStream::start buffer = %d, periodSize = %d", output_->bufferSize(), period_size_);
}

void AudioStream::stop() {
    // The output stays: the next start of the same rate starts it again.
    if (output_) output_->stop();
    dumpList("AudioStream::stop");
    queue_.clear();
    // With -1 here the first block of the next start counts as a break in sequence, so it goes
    // through FLUSHING and restart and is aligned to the picture.
    last_written_ = -1;
    state_ = PENDING;
    device_ = false;
}

void AudioStream::dropOutput() {
    if (!output_) return;
    // Detached first, so that this deliberate stop is not reported as a state change.
    output_->stateChanged = nullptr;
    output_->stop();
    output_.reset();
}

void AudioStream::setDevice(uint index) {
    device_index_ = int(index);
    // Read before stop() clears it: only a stream that was running is started again on the new
    // device. The 2 channels passed on matter only for start's warning about too many.
    const bool running = device_;
    stop();
    dropOutput();
    if (running) start(QString(), frame_rate_, sample_rate_, 2, sample_format_);
}

void AudioStream::setMasterVolume(float m) {
    master_volume_ = m;
    updateMatrix();
    updateAudible();
}

void AudioStream::setForward(bool forward) {
    forward_ = forward;
    updateAudible();
}

void AudioStream::setVolume(float v) {
    volume_ = std::clamp(v, 0.0f, 1.0f);
    updateMatrix();
    updateAudible();
}

void AudioStream::setGainPan(float gain, float pan) {
    // Gain is not clamped, unlike volume and pan: values above 1 amplify and the conversion clips
    // the result.
    gain_ = gain;
    pan_ = std::clamp(pan, 0.0f, 1.0f);
    updateMatrix();
    updateAudible();
}

void AudioStream::setSpeed(float s) {
    speed_ = s;
    updateAudible();
}

// Depends on gain, speed and direction but not on volume: at volume 0 blocks are still queued and
// written as silence, while at gain 0 queueFrame drops them. The -1 levels go out once, on the
// change to inaudible.
void AudioStream::updateAudible() {
    const bool was = audible_;
    audible_ = gain_ > 0 && std::fabs(speed_ - 1.0f) < 0.00015259022f && forward_;
    if (was && !audible_ && device_) emit audioLevel(-1, -1);
}

// A new matrix applies from the next block converted; sound already in the output buffer keeps its
// old level.
void AudioStream::updateMatrix() { matrix_ = audio_matrix(gain_ * volume_ * master_volume_, pan_); }

// A late block of the medium just before the current one is refused; any other new number becomes
// current and clears the queue. With 7 current, 6 is refused and 8 is taken.
void AudioStream::checkMediaSequence(const Frame& frame) {
    if (frame.mediaSequence == current_media_sequence_) return;
    if (frame.mediaSequence == current_media_sequence_ - 1) {
        log(LogCategory::E, "Unexpected old media sequence ~%lld (currently ~%lld)", (long long)frame.mediaSequence,
            (long long)current_media_sequence_);
        return;
    }
    log(LogCategory::A, "New media sequence ~%lld", (long long)frame.mediaSequence);
    current_media_sequence_ = frame.mediaSequence;
    if (!queue_.empty()) {
        log(LogCategory::A, "New media sequence with (%d) frames still in queue - flushing", int(queue_.size()));
        queue_.clear();
    }
}

void AudioStream::queueFrame(const Frame& frame) {
    if (!output_ || !device_ || !audible_) return;
    if (!frame.picture) {
        if (frame.type == JUMP) {
            log(LogCategory::A, "Jump frame (media ~%lld)", (long long)frame.mediaSequence);
            // The jump stays pending until a block lands on the current picture or the video
            // itself shows the jump.
            startJump();
        } else if (frame.type == LOOP) {
            if (jump_pending_) {
                log(LogCategory::A, "Ignoring loop during jump");
                return;
            }
            log(LogCategory::A, "Queuing loop frame (media ~%lld)", (long long)frame.mediaSequence);
            // Older markers go first, with all that was queued behind them, so the queue holds at
            // most one loop marker.
            removePendingLoops();
            queue_.push_back(frame);
        }
        return;
    }
    if (frame.picture->ch_layout.nb_channels <= 0) {
        log(LogCategory::E, "Dropping non-audio frame");
        return;
    }
    if (frame.picture->linesize[0] <= 0) {
        log(LogCategory::E, "Dropping audio frame with no data");
        return;
    }
    checkMediaSequence(frame);
    // Tested again because checkMediaSequence may have refused the block without changing the
    // current number.
    if (frame.mediaSequence == current_media_sequence_) {
        Frame f = frame;
        if (jump_pending_) {
            // While a jump is pending, blocks decoded before the target must not be queued. A copy
            // is classified against the last picture, and the first one in state 3 or 4 ends the
            // wait. Its state is then reset so that processQueue judges it afresh.
            f.classify(last_video_);
            if (f.syncState != 3 && f.syncState != 4) {
                log(LogCategory::A, "Jump - not queuing frame ~%lld, pts %f-%f, %d samples", (long long)f.sequence,
                    sec(f.startUs), sec(f.endUs), f.picture->nb_samples);
                return;
            }
            log(LogCategory::A, "Jump pending but new frame is spanned - jump complete");
            jumpComplete();
            f.syncState = 0;
            f.discard = false;
        }
        log(LogCategory::A, "Queuing frame ~%lld, pts %f-%f, %d samples", (long long)f.sequence, sec(f.startUs),
            sec(f.endUs), f.picture->nb_samples);
        queue_.push_back(f);
        // After a loop marker has been passed, new blocks only gather here; the next picture runs
        // the queue.
        if (!waiting_for_video_loop_) processQueue();
    }
    // The queue grows when no matching picture arrives to drain it. The 101st entry empties it
    // completely rather than trimming it.
    if (queue_.size() > queue_limit) {
        if (media_log_enabled(LogCategory::F)) media_log_tagged(LogCategory::F, context_.letter, "Too many audio packets queued.");
        dumpList("flush()");
        queue_.clear();
    }
}

void AudioStream::startJump() {
    log(LogCategory::A, "AudioStream::startJump()");
    dumpList("startJump clearing ");
    queue_.clear();
    jump_pending_ = true;
    state_ = FLUSHING;
}

void AudioStream::jumpComplete() {
    log(LogCategory::A, "AudioStream::jumpComplete()");
    jump_pending_ = false;
}

// Marks everything from the first loop marker to the end for removal; blocks before the marker
// stay.
void AudioStream::removePendingLoops() {
    auto it = std::find_if(queue_.begin(), queue_.end(), [](const Frame& f) { return f.type == LOOP; });
    if (it == queue_.end()) return;
    for (; it != queue_.end(); ++it) {
        it->syncState = 1;
        it->discard = true;
    }
    log(LogCategory::A, "Removing pending loops...");
    remove_discarded_frames(queue_);
    if (queue_.empty()) log(LogCategory::A, "Queue empty");
}

// Compares the new picture with the last one to tell steady play, a loop and a jump apart, then
// runs the queue. A loop is a last picture with RESTART followed by one with CONTINUE, and it
// takes precedence over a jump, which would clear audio already queued for the next pass.
void AudioStream::synchToVideo(const Frame& v) {
    const Frame& p = last_video_;
    const bool real = p.startUs != no_video;
    // Without an earlier picture the gap is the lowest value, which fails the range test below,
    // and real keeps it from counting as a jump.
    const int64_t gap = real ? v.startUs - p.endUs : std::numeric_limits<int64_t>::min();
    const int64_t dur = v.endUs - v.startUs;
    bool jump = false;
    const char* event = nullptr;
    // A gap of one picture length, give or take 2 us, is a dropped picture. If the last ended at
    // 40000 us and a 40000 us long one starts at 80000, the sound carries on, unless a jump was
    // already announced.
    if (real && gap >= dur - 2 && gap <= dur + 2) {
        loop_ = p.action == RESTART && v.action == CONTINUE;
        if (jump_pending_) {
            jump = !loop_;
            event = loop_ ? "loop" : "jump!";
        } else {
            log(LogCategory::A, "AudioStream::synchToVideo() Skipped one video frame - not jumping!");
            if (loop_) event = "loop";
        }
    } else {
        // After a picture of 40000-80000 us, a start at 80000 gives gap 0 and plays on, and a
        // start at 400000 gives 320000 and is a jump. The same picture shown again gives -40000,
        // but its equal start keeps it from being one.
        jump = real && (gap < -2 || gap > 2) && v.startUs != p.startUs;
        loop_ = p.action == RESTART && v.action == CONTINUE;
        if (loop_) {
            jump = false;
            event = "loop";
        } else if (jump) {
            event = "jump!";
        }
    }
    if (event)
        log(LogCategory::A, "AudioStream::synchToVideo() Video %s %s [%f-%f] -> %s %f %d", event, end_action_name(p.action),
            sec(p.startUs), sec(p.endUs), end_action_name(v.action), sec(v.startUs), int(gap));
    jump_ = jump;
    last_video_ = v;
    // Only times, action and numbers are needed later, so the picture itself is let go.
    last_video_.clearPicture();
    log(LogCategory::A, "%s AudioStream::synchToVideo() ~%lld %f, media seq ~%lld", stateName(), (long long)v.sequence,
        sec(v.startUs), (long long)v.mediaSequence);
    if (jump) {
        startJump();
        // The video has already reached the target, so the jump is closed at once and the next
        // blocks are accepted without waiting.
        jumpComplete();
    }
    if (queue_.empty() || !device_) return;
    if (v.mediaSequence == current_media_sequence_)
        processQueue();
    else
        log(LogCategory::A, "AudioStream::synchToVideo() our media seq ~%lld - ignoring old frame!",
            (long long)current_media_sequence_);
}

void AudioStream::processQueue() {
    if (!output_) return;
    // Audio of a new medium can arrive before its first picture; it stays queued until there is a
    // picture to align it with.
    if (last_video_.mediaSequence != current_media_sequence_) {
        log(LogCategory::A, "%s No video yet. Queued", stateName());
        return;
    }
    if (queue_.empty()) {
        log(LogCategory::A, "  Q empty");
        return;
    }
    log(LogCategory::A, "%s lastVideoFrame ~%lld %.4f-%.4f", stateName(), (long long)last_video_.sequence,
        sec(last_video_.startUs), sec(last_video_.endUs));
    if (loop_) {
        checkQueueWithLoop();
        waiting_for_video_loop_ = false;
    } else {
        checkQueue();
    }
    remove_discarded_frames(queue_);
    if (queue_.empty()) return;
    // At a loop the output still holds sound and is not drained. The head is placed at the
    // picture's time and then moved on past what the buffer has yet to play, so that new audio
    // joins on in the right place.
    if (loop_ && queue_.front().sequence != SequenceNumber(last_written_)) {
        restart();
        accountForBufferedData();
        if (queue_.empty()) return;
    }
    if (queue_.front().type == LOOP) {
        queue_.pop_front();
        if (queue_.empty()) {
            log(LogCategory::A, "Loop with empty Q: nothing to do");
            return;
        }
    }
    // last_written_ is the number of a block still partly unwritten, or one more once it is
    // finished: 7 during block 7, 8 after it. An equal head therefore continues the sound, and any
    // other is a break.
    if (int64_t(queue_.front().sequence) != last_written_) {
        log(LogCategory::A, "Jump!! head ~%lld, last ~%lld", (long long)queue_.front().sequence, (long long)last_written_);
        state_ = FLUSHING;
    }
    const bool idle = output_->state() == QAudio::IdleState;
    // An output that fills gaps with silence may not become idle, so a completely free buffer
    // counts as run dry as well.
    const bool drained = output_->bytesFree() == output_->bufferSize();
    if ((idle || drained) && state_ == FLUSHING) {
        if (idle)
            log(LogCategory::A, "FLUSHING : underrun");
        else
            log(LogCategory::A, "FLUSHING : buffer empty");
        restart();
    }
    // Old sound is still playing out; a later block or picture tries again.
    if (state_ == FLUSHING) {
        log(LogCategory::A, "FLUSHING: nothing to write");
        return;
    }
    if (queue_.front().syncState == 5) {
        log(LogCategory::A, "Audio too far in future: nothing to write yet");
        return;
    }
    writeAvailable();
}

// Judges the blocks up to the first loop marker. Those behind it have times of the next pass,
// which would look wrong against the current picture.
void AudioStream::checkQueue() {
    auto loop_at = std::find_if(queue_.begin(), queue_.end(), [](const Frame& f) { return f.type == LOOP; });
    const size_t n = size_t(loop_at - queue_.begin());
    for (size_t k = n; k-- > 0;) {
        Frame& f = queue_[k];
        f.classify(last_video_);
        // A partly played block just behind the picture is kept when the next block covers the
        // picture's time, so its remaining samples lead into that block without a gap.
        if (f.syncState == 1 && f.positionUs != f.startUs && k + 1 < n && queue_[k + 1].contains(last_video_.startUs)) {
            f.syncState = 2;
            f.discard = false;
        }
    }
    if (!queue_.empty() && int64_t(queue_.front().sequence) == last_written_ && queue_.front().discard) {
        int samples = 0;
        size_t run = 0;
        while (run < n && queue_[run].discard) samples += unplayed(queue_[run++]);
        // Dropping the head being written would break the sequence and force a flush, which is not
        // worth it for less than a period. With 1920 bytes per period, 300 stale samples are 1200
        // bytes and are kept; 480 reach 1920 and are dropped.
        if (samples * bytes_per_frame_ < period_size_) {
            log(LogCategory::A, "Keeping unplayed packets : %d bytes", samples * bytes_per_frame_);
            for (size_t k = 0; k < run; ++k) {
                queue_[k].syncState = 2;
                queue_[k].discard = false;
            }
        }
    }
    dumpQueue();
}

// Used once the video has looped: blocks before the marker belong to the finished pass and are
// dropped with it, and those behind are judged against the new picture. If writeFrame has already
// passed a marker and none of the earlier blocks is in step, they are left as they are.
void AudioStream::checkQueueWithLoop() {
    log(LogCategory::A, "AudioStream::checkQueueWithLoop()");
    auto loop_at = std::find_if(queue_.begin(), queue_.end(), [](const Frame& f) { return f.type == LOOP; });
    auto from = queue_.begin();
    if (loop_at != queue_.end()) {
        bool none_in_step = true;
        for (auto it = queue_.begin(); it != loop_at; ++it)
            if (it->syncState >= 2 && it->syncState <= 4) none_in_step = false;
        if (!(none_in_step && waiting_for_video_loop_)) {
            log(LogCategory::A, "Dropping old packets before loop");
            for (auto it = queue_.begin(); it != loop_at; ++it) {
                it->syncState = 1;
                it->discard = true;
            }
        }
        loop_at->syncState = 1;
        loop_at->discard = true;
        from = loop_at + 1;
    }
    for (auto it = from; it != queue_.end(); ++it) {
        if (it->type == LOOP) {
            log(LogCategory::A, "2 loops in a row!");
            // Blocks behind a second marker belong to a still later pass and cannot be judged yet.
            break;
        }
        it->classify(last_video_);
    }
    dumpQueue();
}

void AudioStream::restart() {
    if (queue_.empty()) return;
    Frame& h = queue_.front();
    const int64_t t = last_video_.startUs;
    // A head that covers the picture's time is entered at that point: a block of 1.000-1.021 s
    // with the picture at 1.010 s starts at 1.010. Any other head plays from where it stands.
    if (h.type == AUDIO && h.contains(t)) {
        log(LogCategory::A, "AudioStream::restart(): audio late by %lldus, adjusting pos", (long long)(h.startUs - t));
        h.jumpTo(t);
    } else {
        log(LogCategory::A, "AudioStream::restart(): audio early by %lldus, play anyway", (long long)(h.startUs - t));
    }
    state_ = PLAYING;
}

// Moves the head on by the samples the output has yet to play. With 23040 bytes of buffer and
// 15360 free, 1920 frames are waiting: a head with 1024 left is removed and the next block starts
// 896 further in.
void AudioStream::accountForBufferedData() {
    const int free = output_->bytesFree(), size = output_->bufferSize();
    int buffered = (size - free) / bytes_per_frame_;
    const int total = buffered;
    while (buffered && !queue_.empty()) {
        Frame& h = queue_.front();
        if (h.type != AUDIO) {
            queue_.pop_front();
            continue;
        }
        const int r = unplayed(h);
        last_written_ = int64_t(h.sequence);
        if (buffered >= r) {
            buffered -= r;
            queue_.pop_front();
        } else {
            h.setPosition(h.samplesConsumed + buffered);
            break;
        }
    }
    if (queue_.empty()) {
        log(LogCategory::A, "accountForBufferedData. %d/%d = %d samples. Emptied queue!", free, size, total);
        // Counted one further, so that the next block to arrive is taken as a continuation.
        ++last_written_;
    } else {
        log(LogCategory::A, "accountForBufferedData. %d/%d = %d samples. Head ~%lld, pos %d", free, size, total,
            (long long)queue_.front().sequence, queue_.front().samplesConsumed);
    }
}

int AudioStream::bytesReady() const {
    int samples = 0;
    bool counted = false, every = false;
    for (const Frame& f : queue_) {
        if (f.type == LOOP) {
            // Once a block in step has been counted, all blocks behind the loop marker count too:
            // they follow on directly although their times belong to the next pass.
            if (counted) every = true;
            continue;
        }
        if (every || (f.syncState >= 2 && f.syncState <= 4)) {
            samples += unplayed(f);
            counted = true;
        }
    }
    return samples * bytes_per_frame_;
}

void AudioStream::writeAvailable() {
    const int free = output_->bytesFree(), size = output_->bufferSize();
    int ready = bytesReady();
    if (ready < period_size_) {
        log(LogCategory::A, "Only %d bytes ready. Not enough to write", ready);
        // Less than a period is normally left to grow. When more than half the buffer is free,
        // above 11520 of 23040 bytes, a short chunk is better than silence.
        if (size / 2 < free) {
            log(LogCategory::A, "running low so write one anyway (buf free: %d/%d)", free, size);
            writeChunk();
        }
    } else if (free < period_size_) {
        log(LogCategory::A, "Not enough free to write (%d/%d)", free, size);
    } else {
        // Running dry is a fault only when the queue ends before the device or the audio in
        // step does: a last chunk that empties the queue exactly is the normal end.
        bool limited = false;
        while (!queue_.empty() && !limited) {
            const int n = writeChunk();
            ready -= n;
            // A write that takes nothing ends the loop too, which would otherwise spin on a
            // stalled output.
            limited = n <= 0 || !output_ || output_->bytesFree() < period_size_ || ready < period_size_;
        }
        if (!limited) log(LogCategory::E, "Unexpectedly run out of audio frames!");
    }
}

// Fills one period from as many blocks as it takes. writeFrame removes a loop marker it meets, so
// a chunk can run across the loop point without a gap.
int AudioStream::writeChunk() {
    if (period_size_ < bytes_per_frame_ || !output_) return 0;
    int room = period_size_, offset = 0;
    while (!queue_.empty() && queue_.front().type == AUDIO && room >= bytes_per_frame_) {
        const size_t before = queue_.size();
        // The offset is in bytes while chunk_ holds 16-bit samples, hence the half.
        const int n = writeFrame(chunk_.data() + offset / 2, room);
        offset += n;
        room -= n;
        log(LogCategory::A, "offset = %d", offset);
        if (n == 0 && queue_.size() == before) break;
    }
    const qint64 accepted = output_->write(reinterpret_cast<const char*>(chunk_.data()), offset);
    log(LogCategory::A, "wrote %d. Free %d. lastSequence ~%lld", int(accepted), output_->bytesFree(), (long long)last_written_);
    emitLevels(chunk_.data(), offset / bytes_per_frame_);
    state_ = PLAYING;
    return int(accepted);
}

int AudioStream::writeFrame(int16_t* out, int room) {
    Frame& head = queue_.front();
    const ConvertedAudio c = convert_audio_block(head, matrix_, out, room / bytes_per_frame_, context_.letter);
    if (!c.supported) {
        // The block goes: one that cannot be converted must not hold up the rest.
        queue_.pop_front();
        return 0;
    }
    // The number is taken before pop_front, after which head no longer refers to a block. There is
    // room for at least one frame here, so a block that yields none is used up and goes as well.
    last_written_ = int64_t(head.sequence);
    if (head.isFinished() || c.frames == 0) {
        queue_.pop_front();
        ++last_written_;
        if (!queue_.empty() && queue_.front().type == LOOP) {
            queue_.pop_front();
            waiting_for_video_loop_ = true;
            log(LogCategory::A, "Waiting for video frame loop...");
            // The next pass need not continue the numbering, so its first block is named as the
            // expected one; otherwise processQueue would see a break and flush.
            if (!queue_.empty()) last_written_ = int64_t(queue_.front().sequence);
        }
    }
    log(LogCategory::A, "AudioStream::writeFrame() end %d", c.frames * bytes_per_frame_);
    return c.frames * bytes_per_frame_;
}

// Takes the largest positive sample of the mixed output, so the levels include gain and pan. 32767
// reads as 1.0, and an empty chunk as 0.
void AudioStream::emitLevels(const int16_t* s, int frames) {
    int16_t l = 0, r = 0;
    for (int i = 0; i < frames; ++i) {
        l = std::max(l, s[2 * i]);
        r = std::max(r, s[2 * i + 1]);
    }
    emit audioLevel(float(l) / 32767.0f, float(r) / 32767.0f);
}

void AudioStream::handleStateChanged(QAudio::State state) {
    switch (state) {
    case QAudio::ActiveState:
        log(LogCategory::A, "QAudio::ActiveState");
        if (output_) output_->setVolume(1.0);   // the stream's own volumes are in the mix matrix
        break;
    case QAudio::SuspendedState: log(LogCategory::A, "QAudio::SuspendedState"); break;
    case QAudio::StoppedState:
        log(LogCategory::A, "QAudio::StoppedState");
        if (output_ && output_->error() != QAudio::NoError)
            log(LogCategory::E, "Audio error %s", audio_error_name(output_->error()));
        break;
    case QAudio::IdleState:
        // Running dry counts as a fault only while PLAYING; in the other states the buffer is
        // expected to empty.
        log(state_ == PLAYING ? LogCategory::D : LogCategory::A, "Audio buffer underrun");
        // If the last picture ends the playback, the idle output means the sound has finished too,
        // so listeners are told and the meters go off with -1.
        if (last_video_.action == STOP || last_video_.action == STOP_BLACK) {
            emit stopped();
            emit audioLevel(-1, -1);
        }
        if (!audible_) emit audioLevel(-1, -1);
        break;
    default: break;
    }
}

void AudioStream::dumpList(const char* label) const {
    // Saves walking the queue when nothing would be logged.
    if (!media_log_enabled(LogCategory::A)) return;
    log(LogCategory::A, "%s list:", label);
    for (const Frame& f : queue_) {
        if (f.type == AUDIO)
            log(LogCategory::A, "  ~%lld %f %d %d", (long long)f.sequence, sec(f.startUs), f.samplesConsumed,
                f.picture ? f.picture->nb_samples : 0);
        else
            log(LogCategory::A, f.type == JUMP ? "  == jump ==" : "  == loop ==");
    }
}

void AudioStream::dumpQueue() const {
    if (!media_log_enabled(LogCategory::A)) return;
    // Goes from the newest entry to the head; a star marks a block whose read position has left
    // its start.
    for (size_t k = queue_.size(); k-- > 0;) {
        const Frame& f = queue_[k];
        if (f.type == JUMP)
            log(LogCategory::A, "  Q%u == jump == %c", unsigned(k), f.discard ? '-' : ' ');
        else if (f.type == LOOP)
            log(LogCategory::A, "  Q%u == loop ==", unsigned(k));
        else
            log(LogCategory::A, "  Q%u ~%lld %.4f-%.4f-%.4f %4d %c%c", unsigned(k), (long long)f.sequence, sec(f.startUs),
                sec(f.positionUs), sec(f.endUs), f.picture ? f.picture->nb_samples : 0,
                f.positionUs != f.startUs ? '*' : ' ', sync_char(f.syncState));
    }
}
