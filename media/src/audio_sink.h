#pragma once
// Where an audio stream pushes its 16-bit stereo: a push-mode output on one of the platform's
// devices. The streams reach devices only through audio_outputs(), so tests can put a recording
// sink in place of the sound system.
#include "media/src/audio_rules.h"

#include <QAudio>
#include <QString>
#include <functional>
#include <memory>

struct AudioSinkFormat {
    int rate = 48000;          // Hz; 2 channels of signed 16-bit samples
    int bufferBytes = 0;       // the device buffer asked for
    QString category;          // the output's category text ("Stelmar layer %1")
    // The output never runs dry (silence fills in, unseen) and a stop keeps it open: for a
    // stream whose audio must play as soon as it is written, and stop as soon as it is not.
    bool keepRunning = false;
};

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // Bytes the output accepted.
    virtual qint64 write(const char* data, qint64 bytes) = 0;
    virtual int bytesFree() const = 0;
    virtual int bufferSize() const = 0;
    virtual int periodSize() const = 0;
    virtual QAudio::State state() const = 0;
    virtual QAudio::Error error() const = 0;
    virtual void stop() = 0;
    // Drops what the output holds and starts it again, empty, on its device and rate, with the
    // buffer size and category of format: cheaper than opening a new one. False when the output
    // cannot, and must be opened anew.
    virtual bool restart(const AudioSinkFormat& format) {
        (void)format;
        return false;
    }
    // The output's own volume, 0..1.
    virtual void setVolume(qreal volume) { (void)volume; }
    // Called on the sink's thread whenever its state changes.
    std::function<void(QAudio::State)> stateChanged;
};

// The platform's devices that can also open a sink.
class AudioOutputs : public AudioOutputDevices {
public:
    // Whether device index plays 16-bit stereo at rate (false also for an index out of range).
    virtual bool supports(int index, int rate) = 0;
    virtual QString supportedRates(int index) = 0;
    // A started push-mode output on device index, or null.
    virtual std::unique_ptr<AudioSink> open(int index, const AudioSinkFormat& format) = 0;
};

// The outputs the streams use: Qt Multimedia's, or the one a test installed.
AudioOutputs& audio_outputs();
// Installs outputs (null puts Qt Multimedia's back); the caller keeps them alive while in use.
void set_audio_outputs(AudioOutputs* outputs);
// Whether device index is one of outputs' devices: logs a missing list or an index out of range,
// else the chosen device ("[%c] device %d/%d '%s'").
bool check_audio_device(AudioOutputs& outputs, int index, char letter);
// Whether outputs have a device that plays: a default one, else a first one listed that takes
// 16-bit stereo at 48 kHz or 44.1 kHz (the device the streams fall back to).
bool sound_output_present(AudioOutputs& outputs);
// Logs once, "No sound output: no sound device found", when outputs have no device that plays.
void log_missing_sound_output(AudioOutputs& outputs);
// The installed outputs' default device and device list: a device is named everywhere by its
// position in that list.
QString defaultAudioOutputDevice();
QStringList availableAudioOutputDevices();
// defaultAudioDeviceIndex over the installed outputs.
int defaultAudioDeviceIndex();
// The default device's position by defaultAudioDeviceIndex, worked out once for the outputs
// installed (again after set_audio_outputs).
int cached_default_audio_device_index();
const char* audio_state_name(QAudio::State state);
const char* audio_error_name(QAudio::Error error);
