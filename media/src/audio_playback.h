#pragma once
// A sound player: one simple audio stream in a thread of its own ("pb_%1"), driven by plain calls
// that may come from any thread. The console's cue sounds and the layers' audio-only media use
// it. Deleting a player waits for its thread.
#include "media/src/simple_audio_stream.h"
#include "media/src/worker_object.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <string>

class AudioPlayback : public QObject {
    Q_OBJECT
public:
    AudioPlayback();
    ~AudioPlayback() override;

    int id() const { return id_; }
    const QString& threadName() const { return thread_name_q_; }

    void play(const QString& file, float volume);
    // pan: where the sound sits from its first sample (a layer keeps its audio pan across files).
    void play(const QString& file, int start, int end, float volume, float pan = 0.5f);
    void play(const QString& file, float start, float end, float volume);
    void stop();
    void setVolume(float volume);
    void setGainPan(float gain, float pan);
    void setMasterVolume(float factor);
    void setDevice(uint index);
    void setLoop(bool on);
    // Sound only at speed 1; a later play keeps to the speed set last.
    void setSpeed(float speed);
    void setStartFrame(uint frame);
    void setEndFrame(uint frame);
    float duration() const;
    int startFrame() const;
    int endFrame() const;

signals:
    void audioLevel(int id, float left, float right);
    void progress(int id, float seconds);
    void stopped();

private:
    void start(const QString& file, uint start, uint end, float volume, float pan = 0.5f);

    int id_;
    std::string thread_name_;
    QString thread_name_q_;
    std::string context_name_;
    SimpleAudioStream* stream_;   // lives in the thread, deleted as the thread ends
    std::atomic<bool> audible_{true};   // the speed set last plays sound
    // Plays sent, and the one the stream has taken up (its thread only): the end of a file that a
    // newer play has already replaced is not reported, so it cannot end the newer one's listener.
    std::atomic<int> plays_sent_{0};
    int stream_play_ = 0;
    WorkerObject worker_;
};
