#include "media/src/audio_stream.h"

#include "media/src/audio_rules.h"
#include "media/src/media_helpers.h"

#include <QTimerEvent>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace {

double sec(int64_t us) { return double(us) / 1e6; }

int unplayed(const Frame& f) { return f.picture ? std::max(0, f.picture->nb_samples - f.samplesConsumed) : 0; }

// Two pieces of sound further apart than this are not one continuous run (a loop or a jump).
constexpr int64_t continuity_us = 2000;

}  // namespace

AudioStream::AudioStream(const LayerContext& context)
    : context_(context), decoder_(std::make_unique<MediaDecoder>(context, &no_events_)),
      device_index_(cached_default_audio_device_index()) {
    connect(this, &AudioStream::volumeChanged, this, &AudioStream::setVolume);
    connect(this, &AudioStream::gainPanChanged, this, &AudioStream::setGainPan);
    connect(this, &AudioStream::speedChanged, this, &AudioStream::setSpeed);
    updateMatrix();
}

AudioStream::~AudioStream() {
    if (output_) output_->stateChanged = nullptr;
    if (output_) output_->stop();
    queue_.clear();
}

void AudioStream::log(LogCategory c, const char* format, ...) const {
    if (!media_log_enabled(c)) return;
    va_list args;
    va_start(args, format);
    media_logv_tagged(c, context_.letter, format, args);
    va_end(args);
}

void AudioStream::threadStarted() {
    if (!timer_) timer_ = startTimer(fill_interval_ms, Qt::PreciseTimer);
}

void AudioStream::threadFinished() {
    stop();
    dropOutput();
    if (timer_) killTimer(timer_);
    timer_ = 0;
}

void AudioStream::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_) return QObject::timerEvent(event);
    fill();
}

void AudioStream::start(const QString& fileName, float frameRate, int rate, int channels, int format) {
    const PendingCue pending = pending_cue_;
    stop();
    if (channels >= 3 && media_log_enabled(LogCategory::W))
        media_log(LogCategory::W, "%s has too many audio channels (%d). It may not be decoded properly.",
                  qPrintable(short_media_path(fileName)), channels);
    sample_rate_ = rate;
    frame_rate_ = frameRate > 0 ? frameRate : 25;
    sample_format_ = format;
    file_ = fileName;
    if (!is_supported_sample_format(format)) {
        const char* name = format >= 0 ? av_get_sample_fmt_name(AVSampleFormat(format)) : nullptr;
        log(LogCategory::E, "Audio sample format (%s) not supported yet", name ? name : "none");
        return;
    }
    if (!decoder_->open(fileName, true, true)) {
        log(LogCategory::E, "Couldn't open the sound of '%s'", qPrintable(short_media_path(fileName)));
        return;
    }
    freshOutput();
    can_play_ = output_ != nullptr;
    if (pending.set) cue(pending.id, pending.from, pending.start, pending.end, pending.loop);
}

void AudioStream::openOutput() {
    bytes_per_frame_ = 4;
    AudioOutputs& outputs = audio_outputs();
    if (!check_audio_device(outputs, device_index_, context_.letter)) return;
    if (!outputs.supports(device_index_, sample_rate_)) {
        log(LogCategory::E, "Audio format not supported by backend, cannot play audio.");
        log(LogCategory::I, "Supported sample rates:%s", qPrintable(outputs.supportedRates(device_index_)));
        return;
    }
    AudioSinkFormat f;
    f.rate = sample_rate_;
    f.bufferBytes = int(int64_t(sample_rate_) * output_buffer_us / 1000000) * bytes_per_frame_;
    f.category = QString("Stelmar layer %1").arg(QChar(context_.letter));
    output_ = outputs.open(device_index_, f);
    if (!output_) return;
    output_rate_ = sample_rate_;
    output_->stateChanged = [this](QAudio::State s) { handleStateChanged(s); };
    const int period = output_->periodSize();
    if (period != period_size_) {
        period_size_ = period;
        chunk_.assign(size_t(std::max(period, 0) / 2 + 2), 0);
    }
    written_frames_ = 0;
    marks_.clear();
    log(LogCategory::A, "AudioStream::start buffer = %d, periodSize = %d", output_->bufferSize(), period_size_);
}

void AudioStream::freshOutput() {
    if (output_ && output_rate_ == sample_rate_) {
        log(LogCategory::A, "keeping existing audio output");
        if (output_->restart()) {
            written_frames_ = 0;
            marks_.clear();
            return;
        }
    } else if (output_) {
        log(LogCategory::A, "rate changing %d->%d - resetting audio device", output_rate_, sample_rate_);
    }
    dropOutput();
    openOutput();
}

void AudioStream::dropOutput() {
    if (!output_) return;
    output_->stateChanged = nullptr;
    output_->stop();
    output_.reset();
    output_rate_ = 0;
}

void AudioStream::stop() {
    // The output stays for the next start: opening one takes longer than the sound may wait.
    if (output_) output_->stop();
    queue_.clear();
    decoder_->close();
    state_ = PENDING;
    cued_ = false;
    can_play_ = false;
    pending_cue_ = PendingCue();
    clearClock();
}

void AudioStream::cue(int id, int64_t fromUs, int64_t startUs, int64_t endUs, bool loop) {
    if (!decoder_->isOpen()) {
        pending_cue_ = PendingCue{true, id, fromUs, startUs, endUs, loop};
        return;
    }
    log(LogCategory::A, "AudioStream::cue %f [%f-%f]%s", sec(fromUs), sec(startUs), sec(endUs), loop ? " loop" : "");
    setRange(startUs, endUs, loop);
    queue_.clear();
    decoded_to_end_ = false;
    ended_ = false;
    // What the output still holds belongs to the old position; a stopped one takes nothing.
    if (!output_ || output_->state() == QAudio::StoppedState || output_->bytesFree() < output_->bufferSize())
        freshOutput();
    can_play_ = output_ != nullptr;
    written_frames_ = 0;
    marks_.clear();
    clearClock();
    decoder_->audioSeek(std::max<int64_t>(fromUs, 0));
    trim_before_us_ = fromUs;
    cue_id_ = id;
    cued_ = true;
    state_ = PENDING;
    fill();
}

void AudioStream::setRange(int64_t startUs, int64_t endUs, bool loop) {
    start_us_ = startUs;
    end_us_ = std::max(startUs, endUs);
    loop_ = loop;
}

void AudioStream::pause() {
    if (!cued_) return;
    log(LogCategory::A, "AudioStream::pause");
    cued_ = false;
    paused_cue_ = cue_id_;
    queue_.clear();
    if (output_) output_->stop();
    clearClock();
    emit audioLevel(-1, -1);
}

void AudioStream::fill() {
    if (!cued_ || !audible_ || !output_ || ended_) return;
    decodeAhead();
    const bool had_written = written_frames_ > 0;
    const bool drained = output_->bytesFree() >= output_->bufferSize();
    if (had_written && drained && !(decoded_to_end_ && queue_.empty()) && state_ == PLAYING) {
        // The output played everything it had while there was more: a gap in the sound.
        log(LogCategory::E, "Unexpectedly run out of audio frames!");
    }
    writeAvailable();
    publishClock();
    if (decoded_to_end_ && queue_.empty() && output_ && output_->bytesFree() >= output_->bufferSize()) {
        log(LogCategory::A, "AudioStream: end of the sound");
        ended_ = true;
        finished_cue_ = cue_id_;
        state_ = PENDING;
        emit stopped();
        emit audioLevel(-1, -1);
    }
}

int64_t AudioStream::queuedUs() const {
    int64_t samples = 0;
    for (const Frame& f : queue_) samples += unplayed(f);
    return sample_rate_ > 0 ? samples * 1000000 / sample_rate_ : 0;
}

void AudioStream::decodeAhead() {
    // A loop goes back only when sound came since the last time: a range without sound ends.
    int empty_loops = 0;
    while (!decoded_to_end_ && queuedUs() < decode_ahead_us) {
        Frame f = decoder_->getAudioFrame();
        const bool block = f.type == AUDIO && f.picture && f.picture->nb_samples > 0;
        if (block && (f.picture->ch_layout.nb_channels <= 0 || f.picture->linesize[0] <= 0)) {
            log(LogCategory::E, "Dropping audio frame with no data");
            continue;
        }
        if (block && f.startUs < end_us_) {
            if (f.endUs < trim_before_us_) continue;   // before the cue point: the seek lands early
            if (trim_before_us_ > f.positionUs) f.jumpTo(trim_before_us_);
            trim_before_us_ = std::numeric_limits<int64_t>::min();
            const int rate = f.picture->sample_rate > 0 ? f.picture->sample_rate : sample_rate_;
            const int64_t keep = (end_us_ - f.startUs) * rate / 1000000;
            if (keep < f.picture->nb_samples) f.picture->nb_samples = int(std::max<int64_t>(keep, 1));
            f.mediaSequence = decoder_->mediaSequence();
            queue_.push_back(f);
            empty_loops = 0;
            continue;
        }
        // The end of the file or of the range.
        if (loop_ && empty_loops == 0 && decoder_->audioSeek(std::max<int64_t>(start_us_, 0))) {
            log(LogCategory::A, "AudioStream: looping to %f", sec(start_us_));
            trim_before_us_ = start_us_;
            ++empty_loops;
            continue;
        }
        decoded_to_end_ = true;
    }
}

void AudioStream::writeAvailable() {
    if (period_size_ < bytes_per_frame_) return;
    while (output_ && !queue_.empty() && output_->bytesFree() >= period_size_) {
        if (writeChunk() <= 0) break;
    }
}

int AudioStream::writeChunk() {
    int room = period_size_, offset = 0;
    while (!queue_.empty() && room >= bytes_per_frame_) {
        Frame& head = queue_.front();
        if (unplayed(head) <= 0) {
            queue_.pop_front();
            continue;
        }
        const Mark mark{written_frames_ + offset / bytes_per_frame_, head.positionUs};
        const ConvertedAudio c = convert_audio_block(head, matrix_, chunk_.data() + offset / 2, room / bytes_per_frame_,
                                                     context_.letter);
        if (!c.supported) {
            // Dropped: a block that cannot be converted must not hold up the rest.
            queue_.pop_front();
            continue;
        }
        if (marks_.empty() || std::llabs(marks_.back().mediaUs + (mark.outputFrame - marks_.back().outputFrame) * 1000000 /
                                                                 std::max(sample_rate_, 1) - mark.mediaUs) > continuity_us)
            marks_.push_back(mark);
        offset += c.frames * bytes_per_frame_;
        room -= c.frames * bytes_per_frame_;
        if (unplayed(head) <= 0) queue_.pop_front();
    }
    if (offset == 0 || !output_) return 0;
    const qint64 accepted = output_->write(reinterpret_cast<const char*>(chunk_.data()), offset);
    log(LogCategory::A, "wrote %d. Free %d", int(accepted), output_ ? output_->bytesFree() : 0);
    // What the output refused is gone all the same: the clock counts it as played.
    written_frames_ += offset / bytes_per_frame_;
    emitLevels(chunk_.data(), offset / bytes_per_frame_);
    state_ = PLAYING;
    return offset;
}

void AudioStream::publishClock() {
    if (!output_ || marks_.empty() || sample_rate_ <= 0) return;
    const int64_t pending = std::max(0, output_->bufferSize() - output_->bytesFree()) / bytes_per_frame_;
    const int64_t heard = std::max<int64_t>(0, written_frames_ - pending);
    size_t base = 0;
    while (base + 1 < marks_.size() && marks_[base + 1].outputFrame <= heard) ++base;
    marks_.erase(marks_.begin(), marks_.begin() + long(base));
    const Mark& m = marks_.front();
    if (m.outputFrame > heard) return;
    const int64_t media = m.mediaUs + (heard - m.outputFrame) * 1000000 / sample_rate_;
    // Continuous sound after the heard point: up to the next loop or jump, else all written.
    const int64_t run_end = marks_.size() > 1 ? marks_[1].outputFrame : written_frames_;
    const int64_t room = (run_end - heard) * 1000000 / sample_rate_;
    TimeSource* set = time_.load();
    TimeSource* time = set ? set : &own_time_;
    std::lock_guard lock(clock_mutex_);
    clock_valid_ = true;
    clock_media_us_ = media;
    clock_room_us_ = room;
    clock_at_ms_ = time->timeMs();
}

void AudioStream::clearClock() {
    std::lock_guard lock(clock_mutex_);
    clock_valid_ = false;
}

int64_t AudioStream::clockUs(TimeSource::TimeMs now) const {
    std::lock_guard lock(clock_mutex_);
    if (!clock_valid_) return -1;
    const int64_t elapsed = std::max<int64_t>(0, (now - clock_at_ms_) * 1000);
    return clock_media_us_ + std::min(elapsed, clock_room_us_);
}

void AudioStream::setDevice(uint index) {
    device_index_ = int(index);
    if (!output_) return;
    dropOutput();
    clearClock();
    openOutput();
    can_play_ = output_ != nullptr;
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
    gain_ = gain;
    pan_ = std::clamp(pan, 0.0f, 1.0f);
    updateMatrix();
    updateAudible();
}

void AudioStream::setSpeed(float s) {
    speed_ = s;
    updateAudible();
}

void AudioStream::updateAudible() {
    const bool was = audible_;
    audible_ = gain_ > 0 && std::fabs(speed_ - 1.0f) < 0.00015259022f && forward_;
    if (was && !audible_) {
        // The pictures go their own way now; the next cue brings the sound back in step.
        pause();
        emit audioLevel(-1, -1);
    }
}

void AudioStream::updateMatrix() { matrix_ = audio_matrix(gain_ * volume_ * master_volume_, pan_); }

void AudioStream::emitLevels(const int16_t* samples, int frames) {
    int16_t left = 0, right = 0;
    for (int i = 0; i < frames; ++i) {
        left = std::max(left, samples[2 * i]);
        right = std::max(right, samples[2 * i + 1]);
    }
    emit audioLevel(float(left) / 32767.0f, float(right) / 32767.0f);
}

void AudioStream::handleStateChanged(QAudio::State state) {
    switch (state) {
    case QAudio::ActiveState: log(LogCategory::A, "QAudio::ActiveState"); break;
    case QAudio::SuspendedState: log(LogCategory::A, "QAudio::SuspendedState"); break;
    case QAudio::StoppedState:
        log(LogCategory::A, "QAudio::StoppedState");
        if (output_ && output_->error() != QAudio::NoError)
            log(LogCategory::E, "Audio error %s", audio_error_name(output_->error()));
        break;
    case QAudio::IdleState:
        log(state_ == PLAYING ? LogCategory::D : LogCategory::A, "Audio buffer underrun");
        if (!audible_) emit audioLevel(-1, -1);
        break;
    default: break;
    }
}
