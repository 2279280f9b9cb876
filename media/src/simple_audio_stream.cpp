/*
 * Plays a file through a pull loop: a timer calls fillBuffer(), which decodes frames into queue_
 * until one device period is covered, converts them into chunk_ and writes that to the output. An
 * END frame in the queue marks the end of the range; looping replaces it with a seek, otherwise
 * playback stops when it reaches the head or the device runs dry. queued_bytes_ measures the
 * queued audio in output bytes. Outputs are kept per sample rate in outputs_, and output_ merely
 * points at the current one. Device failures only set fatal_, and the output is replaced later
 * from the timer or after a write.
 */
#include "media/src/simple_audio_stream.h"

#include "media/src/audio_rules.h"
#include "media/src/media_log.h"

#include <QTimerEvent>
#include <algorithm>
#include <cmath>
#include <cstdarg>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace {

// Without an audio codec the format is -1, FFmpeg's AV_SAMPLE_FMT_NONE, and the rate is 0, for
// which createOutputForRate() opens nothing.
int sample_format_of(const MediaDecoder& d) { return d.audioCodec() ? d.audioCodec()->sample_fmt : -1; }
int sample_rate_of(const MediaDecoder& d) { return d.audioCodec() ? d.audioCodec()->sample_rate : 0; }

}  // namespace

SimpleAudioStream::SimpleAudioStream(const LayerContext& context, int device)
    : context_(context), device_index_(device >= 0 ? device : cached_default_audio_device_index()),
      decoder_(std::make_unique<MediaDecoder>(context)) {
    // The input signals are connected to this same object. Emitted from another thread they are
    // queued into this object's thread, so the handlers share their plain members without locks.
    connect(this, &SimpleAudioStream::mediaChanged, this,
            [this](const QString& f, uint s, uint e) { handleNewMedia(f, float(s), float(e)); });
    connect(this, &SimpleAudioStream::volumeChanged, this, &SimpleAudioStream::handleVolumeChange);
    connect(this, &SimpleAudioStream::gainPanChanged, this, &SimpleAudioStream::handleGainPanChange);
    connect(this, &SimpleAudioStream::masterVolumeChanged, this, &SimpleAudioStream::handleMasterVolumeChange);
    connect(this, &SimpleAudioStream::deviceChanged, this, &SimpleAudioStream::setDevice);
    connect(this, &SimpleAudioStream::loopChanged, this, &SimpleAudioStream::handleLoopChange);
    connect(this, &SimpleAudioStream::enabledChanged, this, &SimpleAudioStream::handleEnabledChange);
    // Frame numbers count 25 to the second: frame 50 becomes 2.0 s.
    connect(this, &SimpleAudioStream::startFrameChanged, this, [this](uint n) { setStartPoint(float(n) / 25.0f); });
    connect(this, &SimpleAudioStream::endFrameChanged, this, [this](uint n) { setEndPoint(float(n) / 25.0f); });
    updateMatrix();
}

SimpleAudioStream::~SimpleAudioStream() {
    stop();
    // output_ points into outputs_, so it is cleared before the map destroys its target.
    output_ = nullptr;
    outputs_.clear();
    queue_.clear();
}

void SimpleAudioStream::log(LogCategory c, const char* format, ...) const {
    if (!media_log_enabled(c)) return;
    va_list args;
    va_start(args, format);
    media_logv_tagged(c, context_.letter, format, args);
    va_end(args);
}

// A QObject timer must be started from the thread the object lives in, hence here and not in the
// constructor. The check keeps a second call from starting another timer.
void SimpleAudioStream::threadStarted() {
    if (!timer_) timer_ = startTimer(50, Qt::CoarseTimer);
}

void SimpleAudioStream::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_) return QObject::timerEvent(event);
    if (stopped_ || !enabled_ || !output_) return;
    // An output that failed fatally has stopped and takes no more: a new one goes on with the file.
    if (fatal_) {
        log(LogCategory::A, "QAudioOutput FATAL ERROR - bailing out");
        restartOutput();
    }
    if (output_ && output_->state() != QAudio::StoppedState) fillBuffer();
}

void SimpleAudioStream::handleNewMedia(const QString& file, float start, float end) {
    log(LogCategory::A, "SimpleAudioStream::handleNewMedia");
    if (file.isEmpty()) {
        if (stopped_) return;
        log(LogCategory::A, "Stop : simulate EOF");
        // Queued directly and not through queueFrame(), so a looping file does not seek back to
        // its start. Audio already in the queue still plays out in front of the end mark.
        queueEnd();
        // Nothing left to play out: no underrun will come to end it.
        if (queue_.size() == 1 && (!output_ || output_->state() != QAudio::ActiveState)) stopPlayback();
        return;
    }
    // A file replaced while playing loses its queued audio at once. The byte count is reset with
    // the queue because the two must agree.
    if (!stopped_) {
        queue_.clear();
        queued_bytes_ = 0;
        decoder_->close();
    }
    if (!decoder_->open(file, false, true)) {
        if (media_log_enabled(LogCategory::E)) media_log(LogCategory::E, "Couldn't play '%s'", qPrintable(file));
        stopPlayback();
        return;
    }
    duration_ms_.store(decoder_->durationMs());
    const int format = sample_format_of(*decoder_);
    if (!isSupportedSampleFormat(format)) {
        const char* name = format >= 0 ? av_get_sample_fmt_name(AVSampleFormat(format)) : nullptr;
        log(LogCategory::E, "Audio sample format (%s) not supported yet", name ? name : "none");
        stopPlayback();
        return;
    }
    assignOutputForRate(sample_rate_of(*decoder_));
    if (!output_) {
        stopPlayback();
        return;
    }
    stopped_ = false;
    audio_since_loop_ = false;
    // Stored directly because setStartPoint() would clamp to the end point of the previous file.
    // The end follows, since setEndPoint() clamps to this start and to the duration stored above.
    start_us_.store(int64_t(std::max(start, 0.0f) * 1000000.0));
    log(LogCategory::A, "Start point = %f", double(start_us_.load()) / 1e6);
    setEndPoint(end);
    if (enabled_) {
        decoder_->audioSeek(start_us_.load());
        // An active device still has audio to play, so the next timer tick can do the filling.
        if (output_->state() == QAudio::ActiveState)
            log(LogCategory::A, "Device active - no need to fill buffer yet");
        else
            fillBuffer();
    } else {
        emit audioLevel(-1, -1);
    }
    log(LogCategory::A, "SimpleAudioStream::handleNewMedia end");
}

void SimpleAudioStream::handleVolumeChange(float v) {
    volume_ = std::clamp(v, 0.0f, 1.0f);
    log(LogCategory::A, "SimpleAudioStream::handleVolumeChange(%f)", double(v));
    updateMatrix();
}

// Gain has a lower bound only and may amplify. It starts at 0, which makes the product in
// updateMatrix() 0 until a gain arrives.
void SimpleAudioStream::handleGainPanChange(float g, float p) {
    gain_ = std::max(g, 0.0f);
    pan_ = std::clamp(p, 0.0f, 1.0f);
    log(LogCategory::A, "SimpleAudioStream::handleGainPanChange(%f, %f)", double(g), double(p));
    updateMatrix();
}

void SimpleAudioStream::handleMasterVolumeChange(float m) {
    master_volume_ = m;
    log(LogCategory::A, "SimpleAudioStream::handleMasterVolumeChange(%f)", double(m));
    updateMatrix();
}

// The flag is read when an end mark is queued, so switching it on after that no longer loops the
// current pass.
void SimpleAudioStream::handleLoopChange(bool on) {
    log(LogCategory::A, "SimpleAudioStream::handleLoopChange(%d)", int(on));
    loop_ = on;
}

// Disabling keeps the file, queue and output but makes timerEvent() stop filling. What the device
// already holds is not taken back.
void SimpleAudioStream::handleEnabledChange(bool on) {
    log(LogCategory::A, "SimpleAudioStream::handleEnabledChange(%d)", int(on));
    if (on == enabled_) return;
    if (!on) emit audioLevel(-1, -1);
    enabled_ = on;
}

// Clamps to 0 and the end point: with the end at 10 s, 12 becomes 10 and -1 becomes 0. It does not
// seek; the new start is used at the next loop.
void SimpleAudioStream::setStartPoint(float seconds) {
    const float end = float(end_us_.load()) / 1000000.0f;
    start_us_.store(int64_t(std::min(end, std::max(seconds, 0.0f)) * 1000000.0f));
    log(LogCategory::A, "Start point = %f", double(start_us_.load()) / 1e6);
}

// Keeps the end between the start and the duration: with start 4 s and duration 10 s, 2 becomes 4
// and 15 becomes 10. queueFrame() reads it for each audio frame, so a change works during
// playback.
void SimpleAudioStream::setEndPoint(float seconds) {
    const float start = float(start_us_.load()) / 1000000.0f;
    end_us_.store(int64_t(std::max(start, std::min(seconds, duration())) * 1000000.0f));
    log(LogCategory::A, "End point = %f", double(end_us_.load()) / 1e6);
}

// Every cached output belongs to the old device, so all are dropped. Playback ends here, and the
// next file opens an output on the new index.
void SimpleAudioStream::setDevice(uint index) {
    stop();
    if (output_) output_->stateChanged = nullptr;
    output_ = nullptr;
    outputs_.clear();
    device_index_ = int(index);
}

void SimpleAudioStream::logState(const char* text) {
    if (output_)
        log(LogCategory::A, "State=%s out=%p %s", audio_state_name(output_->state()), static_cast<void*>(output_), text);
    else
        log(LogCategory::A, "No audio device %s", text);
}

void SimpleAudioStream::assignOutputForRate(int rate) {
    logState("assignOutputForRate start");
    // The rate alone is not enough: after a failed open current_rate_ holds the wanted rate while
    // output_ is null, and the same rate must then be tried again.
    if (rate == current_rate_ && output_) {
        log(LogCategory::A, "Same rate %d - keep existing device", rate);
    } else {
        // The output being left stays in outputs_ for reuse. Without its callback, its later state
        // changes cannot be mistaken for those of the new one.
        if (output_) output_->stateChanged = nullptr;
        output_ = nullptr;
        current_rate_ = rate;
        if (!outputs_.count(rate)) {
            log(LogCategory::A, "New rate %d - creating device", rate);
            createOutputForRate(rate);
        }
        auto it = outputs_.find(rate);
        if (it == outputs_.end()) {
            log(LogCategory::E, "No device for rate %d", rate);
            return;
        }
        output_ = it->second.get();
        bytes_per_frame_ = 4;
        output_->stateChanged = [this](QAudio::State s) { handleStateChanged(s); };
        log(LogCategory::A, "Switched to %p for rate %d", static_cast<void*>(output_), rate);
        updatePeriodSize();
    }
    logState("assignOutputForRate end");
}

void SimpleAudioStream::createOutputForRate(int rate) {
    if (rate <= 0) return;
    AudioOutputs& outputs = audio_outputs();
    if (!check_audio_device(outputs, device_index_, context_.letter)) return;
    // An unsupported rate is only a warning; opening is still attempted, and a null sink is what
    // counts as failure.
    if (!outputs.supports(device_index_, rate)) {
        log(LogCategory::W, "Audio format not supported by backend, playback might fail");
        log(LogCategory::I, "Supported sample rates:%s", qPrintable(outputs.supportedRates(device_index_)));
    }
    // At 44100 Hz the buffer request is 11025 frames, 44100 bytes. The product 44100 * 250000
    // exceeds 32 bits, so it is computed in 64.
    AudioSinkFormat format;
    format.rate = rate;
    // 250 ms, in whole output frames.
    format.bufferBytes = int(int64_t(rate) * 250000 / 1000000) * bytes_per_frame_;
    format.category = QString("Stelmar layer %1").arg(QChar(context_.letter));
    std::unique_ptr<AudioSink> sink = outputs.open(device_index_, format);
    if (!sink) return;
    log(LogCategory::A, "Buf asked for %d got %d/%d", format.bufferBytes, sink->bufferSize(), sink->periodSize());
    outputs_[rate] = std::move(sink);
}

void SimpleAudioStream::updatePeriodSize() {
    if (!output_) return;
    const int size = output_->periodSize();
    if (size == period_size_) return;
    log(LogCategory::A, "Buffer size changed from %d to %d (total %d)", period_size_, size, output_->bufferSize());
    period_size_ = size;
    // chunk_ holds 16-bit samples, so a period of 4096 bytes needs 2048 of them; two more leave
    // room for one spare stereo frame.
    chunk_.assign(size_t(std::max(size, 0) / 2 + 2), 0);
}

// Tops the device up one period at a time for as long as it has room for a whole one. The inner
// loop decodes until a period is queued or the end mark is in, so a short write happens mainly at
// the end of the range.
void SimpleAudioStream::fillBuffer() {
    if (!output_) {
        log(LogCategory::A, "SimpleAudioStream::fillBuffer() no device. Restarting...");
        assignOutputForRate(sample_rate_of(*decoder_));
    } else {
        log(LogCategory::A, "SimpleAudioStream::fillBuffer() free=%d", output_->bytesFree());
    }
    updatePeriodSize();
    // With a period smaller than one frame writeChunk() could take nothing from the queue, and the
    // loop below would never finish.
    if (period_size_ < bytes_per_frame_) return;
    while (!endAtHead() && output_ && output_->bytesFree() >= period_size_) {
        while (!endQueued() && queued_bytes_ < period_size_) decodeOne();
        const int written = writeChunk();
        queued_bytes_ -= written;
        if (output_)
            log(LogCategory::A, "Wrote %d. Free %d. Still queued %d.", written, output_->bytesFree(), queued_bytes_);
        else
            log(LogCategory::A, "Wrote %d. Still queued %d. Audio out died", written, queued_bytes_);
        // Nothing written and nothing queued, for example after restartOutput() emptied the queue:
        // leave the rest to the next timer tick.
        if (written <= 0 && !endAtHead() && queue_.empty()) break;
    }
    // The end reached with nothing playing: no underrun will come to end it.
    if (endAtHead() && output_ && output_->state() != QAudio::ActiveState) {
        log(LogCategory::A, "Audio buffer underrun EOF");
        stopPlayback();
    }
}

void SimpleAudioStream::decodeOne() {
    Frame frame = decoder_->getAudioFrame();
    log(LogCategory::A, "Frame %s ~%lld %f-%f", frame_type_name(frame.type), (long long)frame.sequence,
        double(frame.startUs) / 1e6, double(frame.endUs) / 1e6);
    if (endQueued()) {
        log(LogCategory::E, "EOF already queued");
        return;
    }
    queueFrame(frame);
}

void SimpleAudioStream::queueEnd() {
    queue_.push_back(Frame(END, decoder_->mediaSequence()));
}

void SimpleAudioStream::queueFrame(const Frame& frame) {
    queue_.push_back(frame);
    if (frame.type == AUDIO && frame.picture && frame.picture->nb_samples > 0) {
        audio_since_loop_ = true;
        // Counted as converted output, whatever the source format: 1024 samples make 4096 bytes.
        queued_bytes_ += frame.picture->nb_samples * bytes_per_frame_;
        const int64_t end = end_us_.load();
        if (frame.contains(end) || frame.startUs > end) {
            log(LogCategory::A, "Frame %.3f-%.3f end=%.3f - end", double(frame.startUs) / 1e6, double(frame.endUs) / 1e6,
                double(end) / 1e6);
            queueEnd();
        }
    }
    if (endQueued() && loop_ && audio_since_loop_) {
        log(LogCategory::A, "Looping...");
        audio_since_loop_ = false;
        // A successful seek removes the end mark, so decoding runs on from the start point behind
        // the audio still queued. If the seek fails, the mark stays and playback ends normally.
        if (decoder_->audioSeek(start_us_.load())) queue_.pop_back();
    }
}

// Converts as much of the front block as fits in room and returns the bytes produced. A block
// larger than the room stays at the head and continues in the next chunk.
int SimpleAudioStream::writeFrame(int16_t* out, int room) {
    Frame& head = queue_.front();
    const ConvertedAudio c = convert_audio_block(head, matrix_, out, room / bytes_per_frame_, context_.letter);
    if (!c.supported) {
        // Dropped: a block that cannot be converted must not hold up the rest.
        queue_.pop_front();
        return 0;
    }
    left_peak_ = float(c.left_peak);
    right_peak_ = float(c.right_peak);
    // A block that yields no frames is removed as well, or writeChunk() would loop on it for ever.
    // Progress is emitted before the pop because head refers to the front element.
    if (head.isFinished() || c.frames == 0) {
        emit progress(float(double(head.startUs) / 1e6));
        queue_.pop_front();
    }
    return c.frames * bytes_per_frame_;
}

// Gathers one period from as many blocks as it takes: with 4096 bytes wanted and 4000 left in the
// first block, 96 bytes, or 24 frames, come from the next. Frames without audio are discarded, and
// an end mark stops the gathering, so the last chunk may be short.
int SimpleAudioStream::writeChunk() {
    left_peak_ = right_peak_ = 0;
    int room = period_size_, offset = 0;
    while (!queue_.empty() && !endAtHead() && room >= bytes_per_frame_) {
        if (queue_.front().type != AUDIO || !queue_.front().picture) {
            queue_.pop_front();
            continue;
        }
        const int n = writeFrame(chunk_.data() + offset / 2, room);
        offset += n;
        room -= n;
    }
    if (!output_) {
        if (media_log_enabled(LogCategory::E)) media_log(LogCategory::E, "No device");
        return 0;
    }
    log(LogCategory::A, "pre device->write");
    const qint64 accepted = output_->write(reinterpret_cast<const char*>(chunk_.data()), offset);
    log(LogCategory::A, "post device->write");
    // handleStateChanged() may have set the flag by now. Returning 0 matches the queue and count
    // that restartOutput() has just reset.
    if (fatal_) {
        log(LogCategory::A, "QAudioOutput FATAL ERROR - bailing out");
        restartOutput();
        return 0;
    }
    emitLevels();
    // What the output refused is gone from the queue all the same: count it as written, so the
    // queued total stays in step with the queue.
    (void)accepted;
    return offset;
}

// Peaks are scaled by the largest 16-bit sample: 16384 gives about 0.5. At gain 0 the pair -1, -1
// is sent, as it is when playback stops.
void SimpleAudioStream::emitLevels() {
    if (gain_ == 0)
        emit audioLevel(-1, -1);
    else
        emit audioLevel(left_peak_ / 32767.0f, right_peak_ / 32767.0f);
    left_peak_ = right_peak_ = 0;
}

void SimpleAudioStream::updateMatrix() {
    matrix_ = audio_matrix(gain_ * volume_ * master_volume_, pan_);
    log(LogCategory::A, "Volume g=%f v=%f mv=%f, ll=%f rl=%f lr=%f rr=%f", double(gain_), double(volume_),
        double(master_volume_), double(matrix_.ll), double(matrix_.rl), double(matrix_.lr), double(matrix_.rr));
}

// Runs as a callback of the output, so a failure only sets fatal_: restartOutput() destroys the
// output and must not do so while it is calling in here.
void SimpleAudioStream::handleStateChanged(QAudio::State state) {
    log(LogCategory::A, "%s %p", audio_state_name(state), static_cast<void*>(output_));
    if (!output_) return;
    if (state == QAudio::StoppedState) {
        if (output_->error() != QAudio::NoError) {
            log(LogCategory::E, "Audio error %s", audio_error_name(output_->error()));
            if (output_->error() == QAudio::FatalError) fatal_ = true;
        } else if (!stopped_) {
            log(LogCategory::E, "Unexpected stop whilst playing - treating as fatal");
            fatal_ = true;
        }
    } else if (state == QAudio::IdleState) {
        if (endQueued()) {
            log(LogCategory::A, "Audio buffer underrun EOF");
            stopPlayback();
            emit audioLevel(-1, -1);
        } else {
            log(LogCategory::W, "Audio buffer underrun");
            emit audioLevel(-1, -1);
        }
    }
}

// Ends the file but leaves the output open, so another file of the same rate can reuse it.
// stopped() comes last, when the state is already reset, and is emitted even if nothing was
// playing.
void SimpleAudioStream::stopPlayback() {
    stopped_ = true;
    queue_.clear();
    queued_bytes_ = 0;
    decoder_->close();
    emit audioLevel(-1, -1);
    emit stopped();
}

void SimpleAudioStream::stop() {
    stopPlayback();
    if (output_) {
        // Detached first, so that the state change caused by stop() does not reach
        // handleStateChanged().
        output_->stateChanged = nullptr;
        output_->stop();
        // A stopped output cannot be pushed to again: the next file opens a fresh one.
        outputs_.erase(current_rate_);
        output_ = nullptr;
        current_rate_ = 0;
        logState("stop playback");
    }
}

// Replaces a failed output with a new one at the same rate. The old sink must leave outputs_
// first, or assignOutputForRate() would find it again. The decoder is not moved back, so queued
// audio is lost and playback resumes with the next decoded frame. If opening fails, output_ stays
// null and the timer does nothing more.
void SimpleAudioStream::restartOutput() {
    if (media_log_enabled(LogCategory::A)) media_log(LogCategory::A, "SimpleAudioStream::restartOutput");
    const int rate = current_rate_;
    if (output_) output_->stateChanged = nullptr;
    output_ = nullptr;
    outputs_.erase(rate);
    current_rate_ = 0;
    fatal_ = false;
    assignOutputForRate(rate);
    queue_.clear();
    queued_bytes_ = 0;
}
