/*
 * Runs one layer: its medium is opened and decoded on a video thread, its sound plays on an audio
 * thread, and its pictures go to a pixel sink when the layer is rendered. A load is queued to the
 * decoder and answered by opened() or streamError(); a load that comes in between waits and is
 * issued again from there. Decoded frames enter queue_ on the video thread, and renderFromQueue()
 * takes the front one for the sequence being drawn. The queue and the load requests are handled
 * under mutex_, which has to be recursive because locked methods call others that lock it again.
 */
#include "media/src/media_layer.h"

#include "media/src/audio_rules.h"
#include "core/platform/thread_name.h"
#include "media/src/media_log.h"
#include "media/src/thumbnail.h"
#include "media/src/worker_object.h"

#include <QFileInfo>
#include <QTimerEvent>

extern "C" {
#include <libavcodec/avcodec.h>
}
#include <QMetaObject>

// The layer's decoder, living in the layer's video thread. The opening's outcome goes back to the
// layer queued to the layer's thread, named by the file the layer asked for.
class LayerDecoder : public QObject {
public:
    // decoder_ is both a member and a QObject child. Members are destroyed before the QObject
    // base, so the decoder takes itself off the child list before the base would delete its
    // children.
    LayerDecoder(MediaLayer* layer, const LayerContext& context) : layer_(layer), decoder_(context) {
        // A child moves with the worker into the video thread.
        decoder_.setParent(this);
        // The direct connection runs the lambda on the thread that emits. The inner queued call
        // then brings streamError() to the layer's thread and is dropped by Qt if the layer is
        // destroyed first.
        connect(&decoder_, &MediaDecoder::error, this, [l = layer_](int code) {
            QMetaObject::invokeMethod(l, [l, code] { l->streamError(code); }, Qt::QueuedConnection);
        }, Qt::DirectConnection);
        // file_ is copied into the queued call, so a later open() can't change the name an earlier
        // answer carries. The decoder's own short name is ignored, as the layer derives one from
        // the full path.
        connect(&decoder_, &MediaDecoder::opened, this, [this](const QString&, MediaMode mode) {
            QMetaObject::invokeMethod(layer_, [l = layer_, f = file_, mode] { l->opened(f, mode); }, Qt::QueuedConnection);
        }, Qt::DirectConnection);
    }
    MediaDecoder& decoder() { return decoder_; }

    // The name is stored before the decoder starts, because the opened connection is direct and
    // reads file_ the moment the signal is emitted.
    void open(const QString& file, bool quiet) {
        file_ = file;
        decoder_.open(file, quiet, false);
    }
    void close() { decoder_.close(); }

private:
    MediaLayer* layer_;
    MediaDecoder decoder_;
    QString file_;
};

namespace {

// Draws nothing. It fills sink_ while no real sink is set, so the layer can call the sink without
// testing for null; its intensity of 0 is then what statusUpdate() reports.
class NullPixelSink : public IPixelLayer {
public:
    bool isEnabled() const override { return false; }
    void setEnabled(bool) override {}
    void render(const QMatrix4x4&, SequenceNumber) override {}
    void setMask(const QString&) override {}
    void newFrame(const Frame&) override {}
    void updatePhysicalFx(TimeSource::TimeMs) override {}
    void setImageIntensity(float) override {}
    void setMaskIntensity(float) override {}
    void setInvertMask(bool) override {}
    void setMaskMatrix(const QMatrix4x4&) override {}
    void setColourFx(float, float, float, int, int, int, int) override {}
    void setBlend(int) override {}
    void setPhysicalFx(int, int, int, int) override {}
    void setTile(int) override {}
    // A negative size is an invalid QSize, which setMask() hands on to the mask placement.
    QSize maskSize() const override { return {-1, -1}; }
    float imageIntensity() const override { return 0; }
};

// Declared apart from its definition to carry the format attribute, which GCC doesn't accept on a
// definition in this position. The compiler then checks the arguments from the fourth on against
// the format, which is the third.
void layer_log(LogCategory c, char letter, const char* format, ...) __attribute__((format(printf, 3, 4)));
void layer_log(LogCategory c, char letter, const char* format, ...) {
    // Tested before the arguments are touched, so a category that is off costs no formatting.
    // Arguments are still evaluated by the caller, which is why the costlier log helpers sit
    // behind their own test.
    if (!media_log_enabled(c)) return;
    va_list args;
    va_start(args, format);
    media_logv_tagged(c, letter, format, args);
    va_end(args);
}

}  // namespace

// Gives the file's name without its folders, in at most 49 bytes of UTF-8. If byte 49 is the
// second byte of a two-byte character, n steps back to 48, the character's first byte, and the
// name is cut to 48 bytes.
QByteArray layer_short_name(const QString& file) {
    QByteArray name = QFileInfo(file).fileName().toUtf8();
    if (name.size() <= 49) return name;
    // Cut before a character whose bytes would not all fit, never inside it.
    int n = 49;
    while (n > 0 && (uchar(name[n]) & 0xC0) == 0x80) --n;
    name.truncate(n);
    return name;
}

// The worker and the audio stream are built here, moved to their threads and connected before the
// thread of each starts. The started handlers therefore run with everything in place, and no early
// signal is lost.
MediaLayer::MediaLayer(const LayerContext& context)
    : context_(context), sink_(std::make_unique<NullPixelSink>()), screen_placement_(MediaPlacement::SCREEN, context.index) {
    // Queued connections copy their arguments through Qt's meta-type system. A type it can't find
    // by name makes Qt drop the call with a warning, so the registration comes before the
    // connections.
    qRegisterMetaType<PlaybackStatus>("PlaybackStatus");
    qRegisterMetaType<LayerContext>("LayerContext");
    qRegisterMetaType<MediaMode>("MediaMode");
    qRegisterMetaType<SequenceNumber>("SequenceNumber");
    qRegisterMetaType<LayerIndex>("LayerIndex");
    qRegisterMetaType<Frame>("Frame");
    for (int i = 0; i < 3; ++i) speaker_images_[i] = QImage(QString(":/img/speaker%1.png").arg(i + 1));
    // The layer is passed as a plain pointer and not as the QObject parent, since an object with a
    // parent can't be moved to another thread. worker_ owns the object instead.
    worker_ = std::make_unique<LayerDecoder>(this, context_);
    static const char* const names[] = {"video_1", "video_2", "video_3", "video_4", "video_5", "video_6", "video_7", "video_8"};
    // Index 2 gives "video_3"; an index outside 0 to 7 falls back to the plain name instead of
    // reading past the table.
    const char* name = context.index >= 0 && context.index < 8 ? names[context.index] : "video";
    video_thread_.setObjectName(name);
    worker_->moveToThread(&video_thread_);
    // QThread's own priority does nothing on Linux: the thread gives itself its nice value.
    connect(&video_thread_, &QThread::started, worker_.get(), [name, letter = context_.letter] {
        // QThread emits started from the new thread, and the direct connection keeps the handler
        // there. That matters because the name and the priority are set on whichever thread is
        // current.
        platform::set_current_thread_name(name);
        apply_thread_priority(QThread::LowPriority);
        layer_log(LogCategory::D, letter, "Video thread started.");
    }, Qt::DirectConnection);
    connect(&video_thread_, &QThread::finished, worker_.get(),
            [letter = context_.letter] { layer_log(LogCategory::D, letter, "Bye."); }, Qt::DirectConnection);
    // An automatic connection: when currentFrame() is called from another thread, the clean-up of
    // the queue is queued to the layer's thread.
    connect(this, &MediaLayer::frameChangeSignal, this, &MediaLayer::frameChange);
    // Pictures arrive on the video thread: the layer queues them under its lock.
    connect(&worker_->decoder(), &MediaDecoder::newFrame, this, &MediaLayer::newFrame, Qt::DirectConnection);
    // Both reach the decoder queued, in its own thread.
    connect(this, &MediaLayer::openStream, worker_.get(), &LayerDecoder::open);
    connect(this, &MediaLayer::closeStream, worker_.get(), &LayerDecoder::close);
    video_thread_.start();

    static const char* const audio_names[] = {"audio_1", "audio_2", "audio_3", "audio_4",
                                              "audio_5", "audio_6", "audio_7", "audio_8"};
    const char* audio_name = context.index >= 0 && context.index < 8 ? audio_names[context.index] : "audio";
    audio_thread_.setObjectName(audio_name);
    // Has no parent, so that it can change thread. The destructor deletes it by hand after the
    // audio thread has ended.
    AudioStream* stream = audio_stream_ = new AudioStream(context_);
    stream->moveToThread(&audio_thread_);
    connect(&audio_thread_, &QThread::started, stream, [audio_name, stream, letter = context_.letter] {
        platform::set_current_thread_name(audio_name);
        apply_thread_priority(QThread::TimeCriticalPriority);
        layer_log(LogCategory::D, letter, "Audio thread started.");
        stream->threadStarted();
    }, Qt::DirectConnection);
    // The output ends in its own thread; the stream itself stays until the layer goes, so the
    // layer's setters never reach a deleted object after the shell has stopped the threads.
    connect(&audio_thread_, &QThread::finished, stream, [stream, letter = context_.letter] {
        stream->threadFinished();
        layer_log(LogCategory::D, letter, "Audio Bye.");
    }, Qt::DirectConnection);
    connect(this, &MediaLayer::stopAudio, stream, &AudioStream::stop);
    // Audio blocks and the jump and loop markers reach the stream in its own thread.
    connect(&worker_->decoder(), &MediaDecoder::audioOpen, stream, &AudioStream::start);
    connect(&worker_->decoder(), &MediaDecoder::newAudioFrame, stream, &AudioStream::queueFrame);
    connect(this, &MediaLayer::renderingVideoFrame, stream, &AudioStream::synchToVideo);
    connect(this, &MediaLayer::setMasterVolume, stream, &AudioStream::setMasterVolume);
    // The volume, and the device below, are also remembered here so that createAudioPlayback() can
    // give them to a player made later.
    connect(this, &MediaLayer::setMasterVolume, this, [this](float v) { master_volume_ = v; }, Qt::DirectConnection);
    connect(this, &MediaLayer::setAudioDevice, stream, &AudioStream::setDevice);
    connect(this, &MediaLayer::setAudioDevice, this, [this](uint i) { audio_device_ = int(i); }, Qt::DirectConnection);
    connect(stream, &AudioStream::stopped, this, &MediaLayer::audioStopped);
    // Runs on the emitting thread. Levels are scaled by the layer's own, so 0.5 from the stream at
    // a layer level of 0.5 is shown as 0.25. A left value of -1 is no level, and both values then
    // pass unscaled.
    connect(stream, &AudioStream::audioLevel, this, [this](float l, float r) {
        if (l != -1) {
            l *= level_;
            r *= level_;
        }
        emit audioLevel(context_.index, true, l, r);
    }, Qt::DirectConnection);
    audio_thread_.start();
}

// The threads end before anything they use is destroyed, and before the lock is taken: the video
// thread may be inside newFrame(), waiting for mutex_, and waiting for it with the lock held would
// deadlock. playback_ goes before worker_ because it holds a pointer to the worker's decoder.
MediaLayer::~MediaLayer() {
    if (audio_playback_) audio_playback_->stop();
    if (video_thread_.isRunning() || audio_thread_.isRunning()) waitThreads();
    dropAudioPlayback();
    delete audio_stream_;
    std::lock_guard lock(mutex_);
    queue_.clear();
    playback_.reset();
    worker_.reset();
}

// Just asks both event loops to end and returns at once; waitThreads() does the waiting, and its
// repeated quit() does no harm.
void MediaLayer::quitThreads() {
    video_thread_.quit();
    audio_thread_.quit();
}

// Must not be called with mutex_ held, since the video thread may need it in newFrame() to finish.
// The decoder is closed by a plain call from this thread, which is possible because its own thread
// has ended by then.
void MediaLayer::waitThreads() {
    video_thread_.quit();
    video_thread_.wait();
    audio_thread_.quit();
    audio_thread_.wait();
    worker_->decoder().close();
}

// Posts an empty call and blocks until it has run, so events posted to the worker earlier have
// been handled on return. It must not be called from the video thread or with mutex_ held, or it
// would wait for itself. Without a running thread the call would never be served, hence the test.
void MediaLayer::flushDecoder() {
    if (video_thread_.isRunning()) QMetaObject::invokeMethod(worker_.get(), [] {}, Qt::BlockingQueuedConnection);
}

// The same wait for the audio stream's thread; it must not be called from that thread.
void MediaLayer::flushAudio() {
    if (audio_thread_.isRunning()) QMetaObject::invokeMethod(audio_stream_, [] {}, Qt::BlockingQueuedConnection);
}

// Takes ownership of the sink and destroys the previous one; null puts the empty sink back, so
// sink_ is never null. Passing the present sink returns early, because reset() with its own
// pointer would delete the object and keep the dangling pointer.
void MediaLayer::setPixelSink(IPixelLayer* sink) {
    if (sink && sink == sink_.get()) return;
    sink_.reset(sink ? sink : new NullPixelSink);
}

bool MediaLayer::opening() const {
    std::lock_guard lock(mutex_);
    return opening_;
}

size_t MediaLayer::queueLength() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

// With end frame 100 and current frame 40 this gives 60. The comparison comes first because the
// values are unsigned: at frame 101 the subtraction would wrap to a huge number.
uint32_t MediaLayer::remainingFrames() const {
    if (!playback_) return 0;
    const uint32_t end = playback_->stepper().endFrame;
    return current_frame_index_ > end ? 0 : end - current_frame_index_;
}

void MediaLayer::closeMedium() {
    current_frame_index_ = 0;
    playback_.reset();
    if (audio_playback_) {
        // Disconnected before stop(), or the old player's stopped signal would call reset() on the
        // medium that is opened next.
        disconnect(audio_stopped_connection_);
        audio_playback_->stop();
    }
    emit stopAudio();
    emit audioLevel(context_.index, false, 0, 0);
    // This signal and the openStream that may follow in openNow() are queued to the same worker,
    // so the old medium is closed before the new one is opened.
    emit closeStream();
    stopSpeaker();
    media_mode_ = NO_MEDIA;
    time_hundredths_ = 0;
}

// An id of 0 stands for no timer, which is what opened() tests before it starts one.
void MediaLayer::stopSpeaker() {
    if (speaker_timer_) killTimer(speaker_timer_);
    speaker_timer_ = 0;
}

void MediaLayer::timerEvent(QTimerEvent* event) {
    if (event->timerId() != speaker_timer_) return QObject::timerEvent(event);
    advanceSpeaker();
}

// One open runs at a time. A load that comes meanwhile is logged and kept, replacing one already
// waiting: if B and then C arrive while A is opening, C is issued when A's outcome is known and B
// is lost.
void MediaLayer::load(const QString& file, uint32_t start, uint32_t end, PlayMode mode, float speed,
                      const QString& item) {
    std::lock_guard lock(mutex_);
    if (opening_) {
        layer_log(LogCategory::E, context_.letter, "Can't open '%s': already opening '%s'", file.toUtf8().constData(),
                  pending_.file.toUtf8().constData());
        refused_ = {file, start, end, mode, speed, item};
        refused_waiting_ = true;
        return;
    }
    openNow(file, start, end, mode, speed, item);
}

// Called with mutex_ held. A sound file goes to the audio player and bypasses the decoder, an
// empty name or a .txt file blanks the layer, and the rest is sent to the decoder, with opening_
// set until the answer comes.
void MediaLayer::openNow(const QString& file, uint32_t start, uint32_t end, PlayMode mode, float speed,
                         const QString& item) {
    closeMedium();
    // The layer's sound goes at the speed of the block that loaded it, not at the last one set alone.
    emit audio_stream_->speedChanged(speed);
    if (!file.isEmpty() && isAudioFile(file)) {
        queue_.clear();
        // Filled before createAudioPlayback(), which reads the speed and the mode from pending_.
        pending_ = {file, start, end, mode, speed, QString()};
        createAudioPlayback();
        // Speed and loop are set again here because createAudioPlayback() returns at once when the
        // player exists and would leave it with the previous file's values.
        audio_playback_->setSpeed(speed);
        audio_playback_->setLoop(mode == LOOP_MODE);
        // No decoder will answer for a sound file, so the outcome is reported by a direct call
        // that locks mutex_ a second time.
        opened(file, AUDIO_ONLY);
        // The range comes in frames of 1/25 s; the player counts whole seconds.
        audio_playback_->play(file, int(start / 25), int(std::min<uint32_t>(end / 25, 16777215)), level_ * gain_, pan_);
        // Made anew for each sound file, since closeMedium() removes the old connection. Being
        // queued, reset() runs from the event loop and not inside the player's own signal.
        audio_stopped_connection_ = connect(audio_playback_.get(), &AudioPlayback::stopped, this, &MediaLayer::reset,
                                            Qt::QueuedConnection);
        return;
    }
    if (file.isEmpty() || file.endsWith(".txt")) {
        reset();
        if (file.isEmpty() && !item.isEmpty()) {
            media_log_tagged(LogCategory::E, context_.letter, "No media %s in the library", item.toUtf8().constData());
            // Comes after reset(), which clears the short name this sets.
            nameMissing(item);
        }
        return;
    }
    opening_ = true;
    pending_ = {file, start, end, mode, speed, item};
    emit openStream(file, false);
}

// Called with mutex_ held, at the end of opened() and streamError(). The flag is cleared first:
// for a sound file openNow() calls opened(), which comes back here and would otherwise issue the
// same load endlessly.
void MediaLayer::reissueRefusedLoad() {
    if (!refused_waiting_) return;
    refused_waiting_ = false;
    const LoadRequest r = refused_;
    // After a failed open, reset() has left NO_MEDIA, so a waiting load of the same file is tried
    // again instead of being taken as already shown.
    if (r.file == pending_.file && media_mode_ != NO_MEDIA) {
        // Already showing what was asked for: only the values of the later block still apply.
        if (playback_) {
            // The playback was made from pending_, so just the differences are applied. A value
            // set by the setters while the load was waiting went into both requests and compares
            // equal here.
            if (r.start != pending_.start) playback_->setStartFrame(r.start);
            if (r.end != pending_.end) playback_->setEndFrame(r.end);
            if (r.speed != pending_.speed) playback_->setSpeed(r.speed);
            if (r.mode != pending_.mode) playback_->setMode(r.mode);
        }
        // The sound took the speed of the load that opened the file; the later block's rules now.
        if (r.speed != pending_.speed) emit audio_stream_->speedChanged(r.speed);
        pending_ = r;
        return;
    }
    openNow(r.file, r.start, r.end, r.mode, r.speed, r.item);
}

// Reached queued from the decoder, or directly from openNow() for a sound file. For pictures it
// builds the playback from pending_, which therefore has to stay unchanged from the request until
// now, apart from values the setters put there.
void MediaLayer::opened(const QString& file, MediaMode mode) {
    std::lock_guard lock(mutex_);
    short_name_ = QString::fromUtf8(layer_short_name(file));
    opening_ = false;
    media_mode_ = mode;
    if (mode == AUDIO_ONLY) {
        setEnabled(true);
        screen_placement_.setMediaSize(QSize(0, 0));
        mask_placement_.setScreenSize(QSize(0, 0));
        if (!speaker_timer_) speaker_timer_ = startTimer(1000, Qt::CoarseTimer);
        audioStatus(0);
    } else {
        MediaDecoder* decoder = &worker_->decoder();
        frame_length_us_ = decoder->frameLengthUs();
        const AVCodecContext* video = decoder->videoCodec();
        // A medium without a video codec gives 0 × 0 to both placements.
        const QSize size = video ? QSize(video->width, video->height) : QSize(0, 0);
        screen_placement_.setMediaSize(size);
        mask_placement_.setScreenSize(size);
        playback_ = std::make_unique<Playback>(this, context_, decoder, pending_.start, pending_.end, pending_.mode,
                                               pending_.speed);
        // Forwarded on whichever thread the playback sends it; the shell queues it to the clock.
        connect(playback_.get(), &Playback::speedChange, this, &MediaLayer::speedChange, Qt::DirectConnection);
        connect(playback_.get(), &Playback::directionChange, audio_stream_, &AudioStream::setForward);
        // Started after its signals are connected, so that the first speed or direction change is
        // not missed.
        playback_->start();
        stopSpeaker();
        statusUpdate();
    }
    emit mediaMode(context_.index, mode);
    // Last, because a waiting load may close the medium that has just been set up.
    reissueRefusedLoad();
}

// The error code is not used: an error during playback blanks the layer just as a failed open
// does, and only the latter is logged with the file's name.
void MediaLayer::streamError(int) {
    std::lock_guard lock(mutex_);
    layer_log(LogCategory::D, context_.letter, "MediaLayer::streamError()");
    if (opening_) {
        if (pending_.file.isEmpty())
            media_log_tagged(LogCategory::E, context_.letter, "Couldn't open media");
        else
            media_log_tagged(LogCategory::E, context_.letter, "Couldn't open '%s'", pending_.file.toUtf8().constData());
    }
    // Worked out before reset(), which clears opening_. A file that exists but can't be opened is
    // not called missing; the layer then stays blank and unnamed.
    const bool gone = opening_ && !pending_.item.isEmpty() && !QFileInfo::exists(pending_.file);
    reset();
    if (gone) nameMissing(pending_.item);
    reissueRefusedLoad();
}

// Blank, yet named: the operator sees on the HUD which item is not there.
void MediaLayer::nameMissing(const QString& item) {
    short_name_ = item + " missing";
    statusUpdate();
}

// Leaves the layer blank and tells the listeners so. refused_waiting_ is left as it is, so that
// streamError() can still issue a waiting load afterwards.
void MediaLayer::reset() {
    std::lock_guard lock(mutex_);
    short_name_.clear();
    setEnabled(false);
    current_frame_index_ = 0;
    queue_.clear();
    emit speedChange(context_, 0);
    opening_ = false;
    media_mode_ = NO_MEDIA;
    stopSpeaker();
    emit stopAudio();
    emit mediaMode(context_.index, NO_MEDIA);
    emit audioLevel(context_.index, false, 0, 0);
    if (audio_stopped_connection_) disconnect(audio_stopped_connection_);
    statusUpdate();
}

void MediaLayer::createAudioPlayback() {
    // The player is made for the first sound file and reused for later ones, so the connections
    // below are made once and don't multiply.
    if (audio_playback_) return;
    // A sound-only file plays on the output chosen before its player existed, as the movies do.
    audio_playback_ = std::make_unique<AudioPlayback>();
    AudioPlayback* player = audio_playback_.get();
    if (audio_device_ >= 0) player->setDevice(uint(audio_device_.load()));
    connect(this, &MediaLayer::setMasterVolume, player, &AudioPlayback::setMasterVolume, Qt::DirectConnection);
    connect(this, &MediaLayer::setAudioDevice, player, &AudioPlayback::setDevice, Qt::DirectConnection);
    // Passed on without scaling by level_, unlike the stream's levels: this player already gets
    // the layer's level multiplied into its gain.
    connect(player, &AudioPlayback::audioLevel, this,
            [this](int, float l, float r) { emit audioLevel(context_.index, true, l, r); }, Qt::DirectConnection);
    connect(player, &AudioPlayback::progress, this, [this](int, float seconds) { audioStatus(seconds); },
            Qt::QueuedConnection);
    player->setMasterVolume(master_volume_);
    player->setSpeed(pending_.speed);
    player->setLoop(pending_.mode == LOOP_MODE);
}

void MediaLayer::dropAudioPlayback() {
    if (audio_stopped_connection_) disconnect(audio_stopped_connection_);
    audio_playback_.reset();
}

// Reports a sound file's position in frames of 1/25 s: 2.5 seconds give frame 62, the half being
// cut off, and a time of 250 hundredths. Negative values are raised to 0 first, because converting
// a negative float to an unsigned integer is undefined.
void MediaLayer::audioStatus(float seconds) {
    std::lock_guard lock(mutex_);
    queue_.clear();
    PlaybackStatus status;
    status.name = short_name_;
    if (audio_playback_) {
        status.start = uint32_t(std::max(audio_playback_->startFrame(), 0));
        status.current = uint32_t(std::max(0.0f, seconds * 25));
        status.end = uint32_t(std::max(audio_playback_->endFrame(), 0));
        status.count = uint32_t(std::max(0.0f, audio_playback_->duration() * 25));
    }
    time_hundredths_ = audio_playback_ ? uint32_t(std::max(0.0f, seconds * 100)) : 0;
    emit playbackStatus(context_.index, status, level_);
}

// The stream receives the level separately through volumeChanged, so it gets the bare gain. The
// player has a single gain, so a gain of 0.5 at level 0.5 reaches it as 0.25. Both values are kept
// for the next setLevel() and the next sound file.
void MediaLayer::setGainPan(float gain, float pan) {
    std::lock_guard lock(mutex_);
    emit audio_stream_->gainPanChanged(gain, pan);
    if (audio_playback_) audio_playback_->setGainPan(gain * level_, pan);
    gain_ = gain;
    pan_ = pan;
}

// A value that comes while an open is out belongs to the medium being opened (and to a load
// waiting for it): the playback made when the open ends starts with it.
template <typename T>
void MediaLayer::updateRequests(T LoadRequest::*field, T value) {
    // field is a pointer to a member of LoadRequest, so the setters for speed, mode, start and end
    // share this code.
    if (opening_) pending_.*field = value;
    if (refused_waiting_) refused_.*field = value;
}

void MediaLayer::setSpeed(float s) {
    std::lock_guard lock(mutex_);
    updateRequests(&LoadRequest::speed, s);
    if (playback_) playback_->setSpeed(s);
    emit audio_stream_->speedChanged(s);
    if (audio_playback_) audio_playback_->setSpeed(s);
}

void MediaLayer::setMode(PlayMode m) {
    std::lock_guard lock(mutex_);
    updateRequests(&LoadRequest::mode, m);
    if (playback_) playback_->setMode(m);
    if (audio_playback_) audio_playback_->setLoop(m == LOOP_MODE);
}

void MediaLayer::setStartFrame(uint32_t n) {
    std::lock_guard lock(mutex_);
    updateRequests(&LoadRequest::start, n);
    if (playback_) playback_->setStartFrame(n);
    if (audio_playback_) audio_playback_->setStartFrame(n);
}

void MediaLayer::setEndFrame(uint32_t n) {
    std::lock_guard lock(mutex_);
    updateRequests(&LoadRequest::end, n);
    if (playback_) playback_->setEndFrame(n);
    if (audio_playback_) audio_playback_->setEndFrame(n);
}

void MediaLayer::setLevel(float x) {
    // The sink gets the level first because statusUpdate() reads the intensity back from it.
    sink_->setImageIntensity(x);
    level_ = x;
    // With a playback, the status goes out as its frames are rendered; without one, the new level
    // would not be reported until something else sent a status.
    if (!playback_) statusUpdate();
    emit audio_stream_->volumeChanged(x);
    // Gain and pan together: a volume alone would put the sound back in the middle.
    if (audio_playback_) audio_playback_->setGainPan(x * gain_, pan_);
}

void MediaLayer::setMask(const QString& path) {
    sink_->setMask(path);
    // The size is read after setMask(), so that the placement works with the new mask's size and
    // not the previous one's.
    mask_placement_.setMediaSize(sink_->maskSize());
}

void MediaLayer::setColourFx(float red, float green, float blue, int fx, int p1, int p2, int p3) {
    sink_->setColourFx(red, green, blue, fx, p1, p2, p3);
}

void MediaLayer::setTimeSource(TimeSource* source) {
    // The placements keep the sizes the shell gave them: only their clock changes.
    screen_placement_.setTimeSource(source);
    mask_placement_.setTimeSource(source);
}

void MediaLayer::setPhysicalFx(int fx, int p1, int p2, int p3) { sink_->setPhysicalFx(fx, p1, p2, p3); }
void MediaLayer::setTile(int tile) { sink_->setTile(tile); }

// A call meant for another layer is dropped before the lock is taken. The level passed along is
// the one at this moment, not the one at display time.
void MediaLayer::prepareFrame(SequenceNumber sequence, LayerIndex layer) {
    if (layer != context_.index) return;
    std::lock_guard lock(mutex_);
    if (playback_) playback_->prepareFrame(sequence, layer, level_);
}

void MediaLayer::skipFrame(SequenceNumber sequence, LayerIndex layer) {
    if (layer != context_.index) return;
    std::lock_guard lock(mutex_);
    if (playback_) playback_->skipFrame(sequence);
}

// Just notes the sequence; the queue is cleaned in frameChange(). If 7 and 8 are noted before that
// runs, the first run cleans for 8 and the second finds the flag cleared.
void MediaLayer::currentFrame(SequenceNumber sequence) {
    std::lock_guard lock(mutex_);
    display_sequence_ = sequence;
    frame_change_pending_ = true;
    emit frameChangeSignal();
}

void MediaLayer::newFrame(const Frame& frame) {
    std::lock_guard lock(mutex_);
    // A second frame for the same sequence replaces the first, so neighbours in the queue don't
    // share a sequence. Just the newest entry is compared, which is enough while the frames arrive
    // in order.
    if (!queue_.empty() && queue_.back().sequence == frame.sequence) {
        layer_log(LogCategory::V, context_.letter, "MediaLayer::newFrame() dropping %p for ~%lld [%u]",
                  static_cast<void*>(queue_.back().picture.get()), (long long)queue_.back().sequence, queue_.back().index);
        queue_.pop_back();
    }
    layer_log(LogCategory::V, context_.letter, "MediaLayer::newFrame() enqueing %p for ~%lld [%u] <<",
              static_cast<void*>(frame.picture.get()), (long long)frame.sequence, frame.index);
    queue_.push_back(frame);
}

void MediaLayer::logFrameTaken(const Frame& f, SequenceNumber sequence) const {
    const char* action = end_action_name(f.action);
    void* picture = static_cast<void*>(f.picture.get());
    if (f.action == STOP_BLACK) {
        layer_log(LogCategory::V, context_.letter, "MediaLayer::renderFromQueue() ~%lld %s dequed frame %p",
                  (long long)sequence, action, picture);
        return;
    }
    // STOP frames are exempt from the old and future messages. The time is logged in seconds, so a
    // startUs of 2500000 prints as 2.5.
    if (f.action != STOP && f.sequence < sequence)
        layer_log(LogCategory::V, context_.letter, "rendering old frame %s %p %u<%u", action, picture, unsigned(f.sequence),
                  unsigned(sequence));
    else if (f.action != STOP && f.sequence > sequence)
        layer_log(LogCategory::V, context_.letter, "rendering future frame %s %p %u>%u", action, picture,
                  unsigned(f.sequence), unsigned(sequence));
    layer_log(LogCategory::V, context_.letter, "MediaLayer::renderFromQueue() ~%lld %s with frame %p pts %f",
              (long long)sequence, action, picture, double(float(f.startUs) / 1000000.0f));
}

void MediaLayer::logQueue(SequenceNumber sequence) const {
    // Runs from the newest frame to the oldest; the decrement inside the test keeps the unsigned
    // index from passing below 0. A plus marks a frame of the future, a minus one about to be
    // removed.
    for (size_t k = queue_.size(); k-- > 0;) {
        const Frame& f = queue_[k];
        const char mark = f.sequence > sequence ? '+' : f.discard ? '-' : ' ';
        layer_log(LogCategory::V, context_.letter, "MediaLayer Q%u %p ~%lld [%u] %s %c", unsigned(k),
                  static_cast<void*>(f.picture.get()), (long long)f.sequence, f.index, end_action_name(f.action), mark);
    }
}

// Logs after the marking and before the caller removes anything, so the log still shows the frames
// that are going. The result says whether there is something to remove.
bool MediaLayer::scanQueue(SequenceNumber sequence) {
    const bool marked = markSuperseded(sequence);
    if (media_log_enabled(LogCategory::V)) logQueue(sequence);
    return marked;
}

// Walks from the second newest frame to the oldest, so the newest is never marked here. For
// sequence 13 and frames 10, 11, 12, 15, with 12 and 11 found older: 12 stays because 15 is not
// due yet, 11 is marked because 12 is already due, and 10 follows without a test. The queue keeps
// 12 and 15.
bool MediaLayer::markSuperseded(SequenceNumber sequence) {
    // A single frame stays whatever its age, so the last picture remains on screen when nothing
    // newer arrives.
    if (queue_.size() < 2) return false;
    bool marking = false, marked = false;
    for (size_t k = queue_.size() - 1; k-- > 0;) {
        Frame& f = queue_[k];
        if (marking) {
            f.discard = true;
            continue;
        }
        f.discardIfOlder(sequence);
        if (!f.discard) continue;
        if (queue_[k + 1].sequence > sequence) {
            f.discard = false;   // the last frame due before one of the future: it stays
            continue;
        }
        marking = marked = true;
    }
    return marked;
}

void MediaLayer::frameChange() {
    std::lock_guard lock(mutex_);
    if (frame_change_pending_) {
        layer_log(LogCategory::V, context_.letter, "MediaLayer::frameChange() ~%lld", (long long)display_sequence_);
        if (scanQueue(display_sequence_)) remove_discarded_frames(queue_);
    }
    frame_change_pending_ = false;
}

// Returns whether render() should draw. The front frame normally stays in the queue after it is
// shown, so it is shown again for later sequences until a newer one supersedes it.
bool MediaLayer::renderFromQueue(SequenceNumber sequence) {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) {
        if (playback_) layer_log(LogCategory::V, context_.letter, "MediaLayer::renderFromQueue() ~%lld BLACK", (long long)sequence);
        current_frame_index_ = 0;
        // A sound file has no queued pictures, and its status comes from audioStatus(); sending
        // one here would overwrite its position with frame 0.
        if (media_mode_ != AUDIO_ONLY) statusUpdate();
        return false;
    }
    if (scanQueue(sequence)) remove_discarded_frames(queue_);
    Frame& f = queue_.front();
    // Relies on the numeric order of the actions: a frame whose action lies above STOP_BLACK is
    // not drawn and stays at the front.
    if (f.action > STOP_BLACK) {
        layer_log(LogCategory::V, context_.letter, "MediaLayer::renderFromQueue() ~%lld", (long long)sequence);
        return false;
    }
    if (media_log_enabled(LogCategory::V)) logFrameTaken(f, sequence);
    current_frame_index_ = f.index;
    bool draw = false;
    // A frame carries its own level, but one held by STOP also follows the layer's present level:
    // with a stored level of 0 it is drawn once level_ is raised to 0.5.
    if (f.level > 0 || (f.action == STOP && level_ > 0)) {
        // The sink is given each queued picture once; later passes just draw what it already
        // holds.
        if (f.rendered) {
            layer_log(LogCategory::R, context_.letter, "Frame already rendered");
        } else {
            sink_->newFrame(f);
            f.rendered = true;
        }
        draw = true;
        // The sound follows the pictures shown: it needs only their times.
        Frame timing = f;
        // Clears the copy, not the queued frame, so the signal on its way to the audio thread
        // doesn't keep the picture alive.
        timing.clearPicture();
        emit renderingVideoFrame(timing);
    } else {
        layer_log(LogCategory::V, context_.letter, "MediaLayer::renderFromQueue() ~%lld zero intensity", (long long)sequence);
    }
    statusUpdate();
    if (playback_) playback_->renderedFrame(f);
    // f refers to the front of the queue, so the frame is removed after its last use. STOP_BLACK
    // goes after one showing, and an empty queue then renders as black.
    if (f.action == STOP_BLACK) queue_.pop_front();
    return draw;
}

void MediaLayer::render(const QMatrix4x4& matrix, SequenceNumber sequence) {
    if (media_mode_ == AUDIO_ONLY && thumbnail_) thumbnail_->setFixedPicture(speaker_images_[speaker_index_]);
    // The queue is asked once per sequence. When the same sequence is rendered again, the first
    // test is false and the sink draws the picture it has, without another status or sound signal.
    if (sequence != last_render_sequence_ && !renderFromQueue(sequence)) {
        last_render_sequence_ = sequence;
        return;
    }
    // The placement's matrix applies to the picture first and the caller's matrix after it, so the
    // order of the product matters.
    if (media_mode_ == VIDEO_ONLY || media_mode_ == VIDEO_AND_AUDIO) sink_->render(matrix * model_matrix_, sequence);
    last_render_sequence_ = sequence;
}

// Works out the effects and both placement matrices for time t; the next render() draws with the
// model matrix stored here.
void MediaLayer::buffersSwapped(TimeSource::TimeMs t) {
    sink_->updatePhysicalFx(t);
    sink_->setMaskMatrix(mask_placement_.matrixAt(t));
    model_matrix_ = screen_placement_.matrixAt(t);
}

// Frame 250 at 40000 µs a frame gives 250 × 40000 / 10000 = 1000 hundredths, or 10 seconds. The
// index is widened to 64 bits first, as a 32-bit product would overflow after about 107000 such
// frames. Without a playback, start, end and count keep their defaults.
void MediaLayer::statusUpdate() {
    PlaybackStatus status;
    status.name = short_name_;
    status.current = current_frame_index_;
    // A sound-only file's time comes with its progress (audioStatus).
    if (media_mode_ != AUDIO_ONLY)
        time_hundredths_ = playback_ ? uint32_t(int64_t(current_frame_index_) * frame_length_us_ / 10000) : 0;
    if (playback_) {
        const FrameStepper s = playback_->stepper();
        status.start = s.startFrame;
        status.end = s.endFrame;
        status.count = s.frameCount;
    }
    emit playbackStatus(context_.index, status, sink_->imageIntensity());
}
