/*
 * Forwards plain calls to a SimpleAudioStream on a worker thread, as signals that the stream takes
 * up in its own thread, and passes its reports back with this player's id added. Each play sends
 * its number, level and enabled state ahead of the file, so the order of those emits matters. The
 * durations and frame positions are the exception: they are read straight from the stream.
 */
#include "media/src/audio_playback.h"

#include "media/src/media_log.h"

#include <atomic>
#include <cmath>

namespace {

std::atomic<int> next_player_id{1};

}  // namespace

// Members are initialised in declaration order: id_ has to come before the names built from it,
// and thread_name_ before worker_, which is given its characters.
AudioPlayback::AudioPlayback()
    : id_(next_player_id.fetch_add(1)), thread_name_("pb_" + std::to_string(id_)),
      thread_name_q_(QString::fromStdString(thread_name_)), context_name_("play_" + std::to_string(id_)),
      stream_(nullptr), worker_(thread_name_.c_str()) {
    const LayerContext context(no_layer, context_name_.c_str());
    stream_ = new SimpleAudioStream(context);
    // Direct connections run these handlers in the thread that emits, so this object's signals
    // come from the stream's thread too.
    connect(stream_, &SimpleAudioStream::audioLevel, this, [this](float l, float r) { emit audioLevel(id_, l, r); },
            Qt::DirectConnection);
    connect(stream_, &SimpleAudioStream::progress, this, [this](float s) { emit progress(id_, s); },
            Qt::DirectConnection);
    connect(stream_, &SimpleAudioStream::stopped, this, [this] {
        // If a second play is sent while the first still runs, plays_sent_ is 2 and stream_play_
        // still 1, so the first file's end is swallowed.
        if (stream_play_ == plays_sent_) emit stopped();
    }, Qt::DirectConnection);
    worker_.setWorker(stream_);
    QThread* thread = worker_.thread();
    SimpleAudioStream* stream = stream_;
    // The handlers capture the stream pointer by value rather than this, and are connected before
    // start() so that neither signal is missed.
    connect(thread, &QThread::started, thread, [stream] {
        if (media_log_enabled(LogCategory::D)) media_log(LogCategory::D, "Playback thread started.");
        stream->threadStarted();
    }, Qt::DirectConnection);
    // The stream and its outputs end in their own thread, just before it stops.
    connect(thread, &QThread::finished, thread, [stream] {
        if (media_log_enabled(LogCategory::D)) media_log(LogCategory::D, "Bye.");
        delete stream;
    }, Qt::DirectConnection);
    worker_.start(QThread::TimeCriticalPriority);
}

AudioPlayback::~AudioPlayback() {
    // The worker stops first, so no level from the stream can follow the final -1 that marks the
    // meter as off.
    worker_.stop();
    emit audioLevel(id_, -1, -1);
}

void AudioPlayback::start(const QString& file, uint start, uint end, float volume, float pan) {
    const int play = ++plays_sent_;
    // Queued to the stream like the signals below, so it is taken up just before this file.
    QMetaObject::invokeMethod(stream_, [this, play] { stream_play_ = play; }, Qt::QueuedConnection);
    emit stream_->gainPanChanged(volume, pan);
    emit stream_->enabledChanged(audible_);
    emit stream_->mediaChanged(file, start, end);
}

void AudioPlayback::play(const QString& file, float volume) {
    if (media_log_enabled(LogCategory::A))
        media_log(LogCategory::A, "AudioPlayback::play '%s', %f", qPrintable(file), double(volume));
    start(file, 0, 16777215, volume);
}

void AudioPlayback::play(const QString& file, int start_s, int end_s, float volume, float pan) {
    if (media_log_enabled(LogCategory::A))
        media_log(LogCategory::A, "AudioPlayback::play '%s', %d-%d %f", qPrintable(file), start_s, end_s, double(volume));
    // Negative seconds are raised to 0 before the conversion, as -1 would turn into a huge
    // unsigned value.
    start(file, uint(std::max(start_s, 0)), uint(std::max(end_s, 0)), volume, pan);
}

void AudioPlayback::play(const QString& file, float start_s, float end_s, float volume) {
    if (media_log_enabled(LogCategory::A))
        media_log(LogCategory::A, "AudioPlayback::play '%s', %.3f-%.3f %f", qPrintable(file), double(start_s),
                  double(end_s), double(volume));
    // Fractions are cut off: 2.9 starts at second 2.
    start(file, uint(std::max(0.0f, std::trunc(start_s))), uint(std::max(0.0f, std::trunc(end_s))), volume);
}

// An empty file name goes the same way as a play, so it keeps its place among the plays around it
// and the thread stays ready for more.
void AudioPlayback::stop() { emit stream_->mediaChanged(QString(), 0, 16777215); }
// Gain and pan share one signal, so this also puts the pan at the centre.
void AudioPlayback::setVolume(float volume) { emit stream_->gainPanChanged(volume, 0.5f); }
void AudioPlayback::setGainPan(float gain, float pan) { emit stream_->gainPanChanged(gain, pan); }
void AudioPlayback::setMasterVolume(float factor) { emit stream_->masterVolumeChanged(factor); }
void AudioPlayback::setDevice(uint index) { emit stream_->deviceChanged(index); }
void AudioPlayback::setLoop(bool on) { emit stream_->loopChanged(on); }
void AudioPlayback::setSpeed(float speed) {
    // The tolerance accepts rounding in the speed: 1.0001 still sounds, 1.001 does not. The result
    // is kept because start() sends it again for each file.
    audible_ = speed > 0 && std::fabs(speed - 1.0f) < 0.00015259022f;
    emit stream_->enabledChanged(audible_);
}
void AudioPlayback::setStartFrame(uint frame) { emit stream_->startFrameChanged(frame); }
void AudioPlayback::setEndFrame(uint frame) { emit stream_->endFrameChanged(frame); }
float AudioPlayback::duration() const { return stream_->duration(); }
// Microseconds become frames at 25 per second, rounded down: 2500000 us is frame 62.
int AudioPlayback::startFrame() const { return int(double(stream_->startUs()) / 1e6 * 25); }
int AudioPlayback::endFrame() const { return int(double(stream_->endUs()) / 1e6 * 25); }
