#pragma once
// One of the eight media layers: its decoder in a video thread of its own, the playback state
// while a medium with pictures is open, a queue of decoded frames and the pixel layer that draws
// them. The frame clock asks it to prepare or skip frames (on the clock's thread), the decoder
// delivers frames (on the video thread), and the output window makes it draw the frame due for the
// output frame being composed (on the GUI thread). Its DMX controller loads media and sets speed,
// mode, range, intensity, mask and effects.
#include "media/src/decoded_frame.h"
#include "media/src/audio_playback.h"
#include "media/src/audio_stream.h"
#include "media/src/media_decoder.h"
#include "media/src/media_placement.h"
#include "media/src/pixel_layer.h"
#include "media/src/playback_state.h"
#include "media/src/render_target.h"

#include <QImage>
#include <QObject>
#include <QThread>
#include <memory>
#include <atomic>
#include <mutex>


class LayerDecoder;
class Thumbnail;

// The file-name part of a medium's path in UTF-8 as the layer's status names it: at most 49
// bytes, cut between characters.
QByteArray layer_short_name(const QString& file);

class MediaLayer : public QObject, public virtual Enableable, public virtual Renderable {
    Q_OBJECT
public:
    explicit MediaLayer(const LayerContext& context);
    ~MediaLayer() override;

    const LayerContext& context() const { return context_; }
    // The layer's sound, for tests that watch it.
    const AudioStream& audioStream() const { return *audio_stream_; }
    // The layer's drawing step (owned); null installs one that draws nothing.
    void setPixelSink(IPixelLayer* sink);
    IPixelLayer* pixelSink() const { return sink_.get(); }
    void quitThreads();
    void waitThreads();
    // Returns once the decoder has handled every request made before the call.
    void flushDecoder();
    // Returns once the audio stream has handled everything sent to it before the call.
    void flushAudio();

    // The controller's operations.
    // item is the library item the file was looked up for, as "10/2" (empty for none). An item
    // the library lacks (an empty file) or whose file is gone blanks the layer, logs it and names
    // it in the layer's status as missing.
    void load(const QString& file, uint32_t start, uint32_t end, PlayMode mode, float speed,
              const QString& item = QString());
    void setSpeed(float s);
    void setMode(PlayMode m);
    void setStartFrame(uint32_t n);
    void setEndFrame(uint32_t n);
    void setLevel(float x);
    // The controller's audio gain and pan.
    void setGainPan(float gain, float pan);
    void setMask(const QString& path);
    void setColourFx(float red, float green, float blue, int fx, int p1, int p2, int p3);
    void setPhysicalFx(int fx, int p1, int p2, int p3);
    void setTile(int tile);
    // Where the picture sits on the output; the controller writes it, each swap reads it.
    MediaPlacement& screenPlacement() { return screen_placement_; }
    // Where the mask sits on the picture (texture space).
    MediaPlacement& maskPlacement() { return mask_placement_; }
    void setScreenSize(const QSize& size) { screen_placement_.setScreenSize(size); }
    // The clock both placements move by: the controller's DMX time. Until then their values carry
    // no time and are not carried on between reads.
    void setTimeSource(TimeSource* source);

    // The layer's live picture: while the medium is sound only it shows a speaker (owned by the
    // caller; null for none).
    void setThumbnailTarget(Thumbnail* thumbnail) { thumbnail_ = thumbnail; }
    // The speaker's next picture (once a second while sound-only media is open).
    void advanceSpeaker() { speaker_index_ = (speaker_index_ + 1) % 3; }

    bool isEnabled() const override { return sink_->isEnabled(); }
    void setEnabled(bool on) override { sink_->setEnabled(on); }
    void render(const QMatrix4x4& matrix, SequenceNumber sequence) override;

    MediaMode mediaMode() const { return media_mode_; }
    FrameNumber currentFrameIndex() const { return current_frame_index_; }
    // How far into its medium the layer is, in hundredths of a second (the frame shown, or the
    // sound heard of a sound-only file); 0 without a medium. Any thread.
    uint32_t timeHundredths() const { return time_hundredths_.load(); }
    bool opening() const;
    size_t queueLength() const;
    uint32_t remainingFrames() const;

public slots:
    // The frame clock's requests, on its thread.
    void prepareFrame(SequenceNumber sequence, LayerIndex layer);
    void skipFrame(SequenceNumber sequence, LayerIndex layer);
    void currentFrame(SequenceNumber sequence);
    void buffersSwapped(TimeSource::TimeMs t);

signals:
    void playbackStatus(LayerIndex layer, PlaybackStatus status, float intensity);
    void speedChange(const LayerContext& context, float periodMs);
    // To the decoder: close what is open; open a file (quiet: no log line for a failure).
    void closeStream();
    void openStream(const QString& file, bool quiet);
    void frameChangeSignal();
    // What the open medium holds (NO_MEDIA when the layer is reset).
    void mediaMode(LayerIndex layer, MediaMode mode);
    // Meter levels (layer, audio present, left, right); (layer, false, 0, 0) when the sound ends.
    void audioLevel(LayerIndex layer, bool present, float left, float right);
    void stopAudio();
    // Each frame drawn, without its picture: the audio stream follows it.
    void renderingVideoFrame(const Frame& frame);
    // Inputs the shell connects: the output's master volume and the configured audio device.
    void setMasterVolume(float volume);
    void setAudioDevice(uint index);
    void audioStopped();

private slots:
    void frameChange();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    friend class LayerDecoder;
    friend struct MediaLayerQueueProbe;   // tests hand the queue decoded frames directly
    // From the decoder.
    void opened(const QString& file, MediaMode mode);
    void streamError(int code);
    // A decoded frame, on the video thread.
    void newFrame(const Frame& frame);

    void reset();
    void closeMedium();
    void openNow(const QString& file, uint32_t start, uint32_t end, PlayMode mode, float speed, const QString& item);
    void nameMissing(const QString& item);
    bool renderFromQueue(SequenceNumber sequence);
    bool scanQueue(SequenceNumber sequence);
    bool markSuperseded(SequenceNumber sequence);
    void logQueue(SequenceNumber sequence) const;
    void logFrameTaken(const Frame& f, SequenceNumber sequence) const;
    void statusUpdate();
    void reissueRefusedLoad();
    void createAudioPlayback();
    void audioStatus(float seconds);
    void dropAudioPlayback();
    void stopSpeaker();

    LayerContext context_;
    std::unique_ptr<IPixelLayer> sink_;
    std::unique_ptr<LayerDecoder> worker_;
    std::unique_ptr<Playback> playback_;
    QThread video_thread_;
    mutable std::recursive_mutex mutex_;
    FrameQueue queue_;
    FrameNumber current_frame_index_ = 0;
    std::atomic<int64_t> frame_length_us_{40000};   // of the open medium's pictures
    std::atomic<uint32_t> time_hundredths_{0};
    SequenceNumber last_render_sequence_ = 0;
    SequenceNumber display_sequence_ = 0;
    bool frame_change_pending_ = false;
    bool opening_ = false;
    struct LoadRequest {
        QString file;
        uint32_t start = 0, end = 0;
        PlayMode mode = LOOP_MODE;
        float speed = 1;
        QString item;
    };
    template <typename T>
    void updateRequests(T LoadRequest::*field, T value);
    LoadRequest pending_;
    // A load that came while an open was out: run when the open ends, so the layer always ends
    // on the medium last asked for.
    bool refused_waiting_ = false;
    LoadRequest refused_;
    std::atomic<float> level_{0};
    MediaMode media_mode_ = NO_MEDIA;
    QString short_name_;
    MediaPlacement screen_placement_;
    MediaPlacement mask_placement_{MediaPlacement::TEXTURE, no_layer};
    QMatrix4x4 model_matrix_;
    QThread audio_thread_;
    AudioStream* audio_stream_ = nullptr;   // lives in the audio thread, deleted as it ends
    std::unique_ptr<AudioPlayback> audio_playback_;   // for sound-only files, made at the first
    QMetaObject::Connection audio_stopped_connection_;
    float gain_ = 0;
    // The controller's audio pan: a sound-only file keeps it through new files and level changes.
    float pan_ = 0.5f;
    std::atomic<float> master_volume_{1};
    std::atomic<int> audio_device_{-1};   // the output chosen last, -1 before any
    Thumbnail* thumbnail_ = nullptr;
    QImage speaker_images_[3];
    std::atomic<int> speaker_index_{0};
    int speaker_timer_ = 0;
};
