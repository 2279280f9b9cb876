#pragma once
// A media layer's sound: decodes the movie's audio with a decoder of its own, ahead of the output,
// in the layer's audio thread, and pushes it to a push-mode output on a short timer of that thread.
// Nothing here waits on the pictures: the output frame rate may fall as it likes and the sound
// still plays without gaps. The pictures follow the sound instead: clockUs() says which moment of
// the movie is being heard, and the layer shows the picture of that moment (dropping or repeating
// pictures). Heard only while the layer plays forward at normal speed with a gain above zero.
// Lives in the layer's audio thread; every input arrives there queued; clockUs() and audible()
// may be read from any thread.
#include "media/src/audio_mix.h"
#include "media/src/audio_sink.h"
#include "media/src/decoded_frame.h"
#include "media/src/media_decoder.h"
#include "media/src/media_log.h"
#include "media/src/media_types.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class AudioStream : public QObject {
    Q_OBJECT
public:
    enum State { PENDING = 0, PLAYING = 1, FLUSHING = 2 };

    // How far the stream decodes ahead of what it has written, and the output's buffer.
    static constexpr int64_t decode_ahead_us = 500000;
    static constexpr int64_t output_buffer_us = 200000;
    static constexpr int fill_interval_ms = 5;

    explicit AudioStream(const LayerContext& context);
    ~AudioStream() override;

    // The time base of clockUs(): the layer's (the frame clock's).
    void setTimeSource(TimeSource* time) { time_ = time; }

    // The layer's audio thread has started: the fill timer.
    void threadStarted();
    // The audio thread is ending: the output and the timer end with it.
    void threadFinished();

    // A movie with sound was opened: the stream opens the file's audio itself and an output for
    // the rate; it stays silent until cued.
    void start(const QString& fileName, float frameRate, int rate, int channels, int format);
    void stop();
    // Plays from fromUs, within startUs..endUs of the movie; loop goes back to startUs at the end.
    // id names the cue for finishedCue().
    void cue(int id, int64_t fromUs, int64_t startUs, int64_t endUs, bool loop);
    // The range or loop changed without a jump.
    void setRange(int64_t startUs, int64_t endUs, bool loop);
    // Silences the sound until the next cue (the pictures went their own way).
    void pause();
    // Decodes ahead and writes what the output takes; the fill timer runs it.
    void fill();

    void setDevice(uint index);
    void setMasterVolume(float m);
    void setForward(bool forward);
    void setVolume(float v);
    void setGainPan(float gain, float pan);
    void setSpeed(float s);

    // The moment of the movie being heard at time now (the time source's), in microseconds; -1
    // while nothing is heard. Never runs ahead of what was written.
    int64_t clockUs(TimeSource::TimeMs now) const;
    // Whether the sound plays when cued: gain above zero, normal speed, forward.
    bool audible() const { return audible_.load(); }
    // Whether the sound of the movie can play: its audio open and an output for it.
    bool canPlay() const { return can_play_.load(); }
    // The id of the last cue whose sound played to its end (0 for none).
    int finishedCue() const { return finished_cue_.load(); }
    // The id of the last cue silenced before its end (the sound became inaudible, or the layer
    // asked): the layer cues again when it is the one it follows.
    int pausedCue() const { return paused_cue_.load(); }

    State state() const { return state_; }
    const AudioMatrix& matrix() const { return matrix_; }
    int periodSize() const { return period_size_; }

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
    struct Mark {
        int64_t outputFrame;   // output frames written before this piece
        int64_t mediaUs;       // the movie's time of the piece's first sample
    };
    void openOutput();
    // An empty, started output for the stream's rate: the one in place when it has that rate,
    // else a new one.
    void freshOutput();
    void dropOutput();
    void decodeAhead();
    int64_t queuedUs() const;
    void writeAvailable();
    int writeChunk();
    void emitLevels(const int16_t* samples, int frames);
    void publishClock();
    void clearClock();
    void handleStateChanged(QAudio::State state);
    void updateAudible();
    void updateMatrix();
    void log(LogCategory c, const char* format, ...) const __attribute__((format(printf, 3, 4)));

    LayerContext context_;
    std::atomic<TimeSource*> time_{nullptr};
    ElapsedTimeSource own_time_;
    State state_ = PENDING;
    QString file_;
    float frame_rate_ = 25;
    int sample_rate_ = 0;
    int sample_format_ = -1;
    int bytes_per_frame_ = 4;
    DecoderEvents no_events_;
    std::unique_ptr<MediaDecoder> decoder_;
    std::unique_ptr<AudioSink> output_;
    int output_rate_ = 0;   // the rate output_ was opened for
    int device_index_;
    FrameQueue queue_;
    bool decoded_to_end_ = false;
    bool ended_ = false;
    int64_t start_us_ = 0, end_us_ = 0;
    bool loop_ = false;
    int64_t written_frames_ = 0;
    std::deque<Mark> marks_;
    int period_size_ = 0;
    float speed_ = 1, volume_ = 0, gain_ = 0, pan_ = 0.5f, master_volume_ = 1;
    bool forward_ = true;
    std::atomic<bool> audible_{false};
    std::atomic<bool> cued_{false};
    std::atomic<bool> can_play_{false};
    // A cue that came before the start it belongs to.
    struct PendingCue {
        bool set = false;
        int id = 0;
        int64_t from = 0, start = 0, end = 0;
        bool loop = false;
    } pending_cue_;
    std::atomic<int> finished_cue_{0};
    std::atomic<int> paused_cue_{0};
    int cue_id_ = 0;
    int64_t trim_before_us_ = 0;
    AudioMatrix matrix_;
    std::vector<int16_t> chunk_;
    int timer_ = 0;
    // What is being heard, for other threads: the movie's time at a moment of the time source,
    // and how much continuous sound follows it in the output.
    mutable std::mutex clock_mutex_;
    bool clock_valid_ = false;
    int64_t clock_media_us_ = 0;
    TimeSource::TimeMs clock_at_ms_ = 0;
    int64_t clock_room_us_ = 0;
};
