#pragma once
// A media layer's sound: plays the audio blocks of the layer's movie through a push-mode output,
// in step with the pictures the layer reports as shown. Audio that is too old is dropped, audio
// that is early waits, and jumps and loops re-position the output. Heard only while the layer
// plays forward at normal speed with a gain above zero. Lives in the layer's audio thread; every
// input arrives there queued.
#include "media/src/audio_mix.h"
#include "media/src/audio_sink.h"
#include "media/src/decoded_frame.h"
#include "media/src/media_log.h"
#include "media/src/media_types.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class AudioStream : public QObject {
    Q_OBJECT
public:
    enum AudioStreamState { PENDING = 0, PLAYING = 1, FLUSHING = 2 };

    explicit AudioStream(const LayerContext& context);
    ~AudioStream() override;

    // The layer's audio thread has started: a coarse 1 s timer that only logs.
    void threadStarted();
    // The audio thread is ending: the output and the timer end with it.
    void threadFinished();

    void start(const QString& fileName, float frameRate, int rate, int channels, int format);
    void stop();
    void queueFrame(const Frame& frame);
    void synchToVideo(const Frame& video);
    void setDevice(uint index);
    void setMasterVolume(float m);
    void setForward(bool forward);
    void setVolume(float v);
    void setGainPan(float gain, float pan);
    void setSpeed(float s);

    AudioStreamState state() const { return state_; }
    bool audible() const { return audible_; }
    const AudioMatrix& matrix() const { return matrix_; }
    int periodSize() const { return period_size_; }
    size_t queueLength() const { return queue_.size(); }

signals:
    void audioLevel(float left, float right);
    void stopped();
    // Inputs from the layer.
    void volumeChanged(float v);
    void gainPanChanged(float gain, float pan);
    void speedChanged(float s);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void dropOutput();
    void checkMediaSequence(const Frame& frame);
    void startJump();
    void jumpComplete();
    void removePendingLoops();
    void processQueue();
    void checkQueue();
    void checkQueueWithLoop();
    void restart();
    void accountForBufferedData();
    int bytesReady() const;
    void writeAvailable();
    int writeChunk();
    int writeFrame(int16_t* out, int room);
    void emitLevels(const int16_t* samples, int frames);
    void handleStateChanged(QAudio::State state);
    void updateAudible();
    void updateMatrix();
    void dumpQueue() const;
    void dumpList(const char* label) const;
    const char* stateName() const;
    void log(LogCategory c, const char* format, ...) const __attribute__((format(printf, 3, 4)));

    LayerContext context_;
    AudioStreamState state_ = PENDING;
    float frame_rate_ = 25;
    int sample_rate_ = 0;
    int output_rate_ = 0;   // the rate output_ was opened at
    int sample_format_ = -1;
    int bytes_per_frame_ = 4;
    std::unique_ptr<AudioSink> output_;
    bool device_ = false;   // the output was started and takes audio
    int device_index_;
    FrameQueue queue_;
    int64_t last_written_ = -1;
    int64_t current_media_sequence_ = -1;
    int period_size_ = 0;
    Frame last_video_;
    bool jump_ = false, jump_pending_ = false, loop_ = false, waiting_for_video_loop_ = false;
    float speed_ = 1, volume_ = 0, gain_ = 0, pan_ = 0.5f, master_volume_ = 1;
    bool forward_ = true;
    bool audible_ = false;
    AudioMatrix matrix_;
    std::vector<int16_t> chunk_;
    int timer_ = 0;
};
