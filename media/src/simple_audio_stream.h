#pragma once
// Plays one audio file by itself, without pictures to follow: decodes it with its own decoder,
// mixes it to 16-bit stereo and pushes it to an output chosen by the file's sample rate. Plays a
// range of whole seconds, may loop it, and reports progress and levels. Lives in its owner's
// thread; the owner drives it through the input signals, which queue into that thread.
#include "media/src/audio_mix.h"
#include "media/src/audio_sink.h"
#include "media/src/decoded_frame.h"
#include "media/src/media_decoder.h"
#include "media/src/media_log.h"
#include "media/src/media_types.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

class SimpleAudioStream : public QObject {
    Q_OBJECT
public:
    // device: the output index to open, or -1 for the system's default.
    explicit SimpleAudioStream(const LayerContext& context, int device = -1);
    ~SimpleAudioStream() override;

    // Read from the owner's thread.
    float duration() const { return float(duration_ms_.load()) / 1000.0f; }
    int64_t startUs() const { return start_us_.load(); }
    int64_t endUs() const { return end_us_.load(); }

    // Runs when the owning thread starts: the coarse 50 ms fill timer.
    void threadStarted();

signals:
    void audioLevel(float left, float right);
    void stopped();
    void progress(float seconds);
    // Inputs.
    void mediaChanged(QString file, uint start, uint end);
    void volumeChanged(float v);
    void gainPanChanged(float gain, float pan);
    void masterVolumeChanged(float m);
    void deviceChanged(uint index);
    void loopChanged(bool on);
    void enabledChanged(bool on);
    void startFrameChanged(uint frame);
    void endFrameChanged(uint frame);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void handleNewMedia(const QString& file, float start, float end);
    void handleVolumeChange(float v);
    void handleGainPanChange(float g, float p);
    void handleMasterVolumeChange(float m);
    void handleLoopChange(bool on);
    void handleEnabledChange(bool on);
    void setDevice(uint index);
    void setStartPoint(float seconds);
    void setEndPoint(float seconds);

    void assignOutputForRate(int rate);
    void createOutputForRate(int rate);
    void updatePeriodSize();
    void fillBuffer();
    void decodeOne();
    void queueFrame(const Frame& frame);
    void queueEnd();
    int writeChunk();
    int writeFrame(int16_t* out, int room);
    void emitLevels();
    void updateMatrix();
    void handleStateChanged(QAudio::State state);
    void stopPlayback();
    void stop();
    void restartOutput();
    void logState(const char* text);
    bool endQueued() const { return !queue_.empty() && queue_.back().type == END; }
    bool endAtHead() const { return !queue_.empty() && queue_.front().type == END; }
    void log(LogCategory c, const char* format, ...) const __attribute__((format(printf, 3, 4)));

    LayerContext context_;
    int bytes_per_frame_ = 4;
    std::map<int, std::unique_ptr<AudioSink>> outputs_;
    AudioSink* output_ = nullptr;
    int device_index_;
    int period_size_ = 0;
    int current_rate_ = 0;
    bool fatal_ = false;
    bool loop_ = false;
    bool enabled_ = false;
    std::atomic<int64_t> start_us_{0};
    std::atomic<int64_t> end_us_{0};
    std::atomic<int32_t> duration_ms_{0};
    std::unique_ptr<MediaDecoder> decoder_;
    FrameQueue queue_;
    std::vector<int16_t> chunk_;
    int queued_bytes_ = 0;
    bool stopped_ = false;
    // A loop goes back to the start only when audio came since the last time: a range without
    // decodable audio ends instead of seeking for ever.
    bool audio_since_loop_ = false;
    float volume_ = 1.0f, gain_ = 0.0f, pan_ = 0.5f, master_volume_ = 1.0f;
    AudioMatrix matrix_;
    float left_peak_ = 0, right_peak_ = 0;
    int timer_ = 0;
};
