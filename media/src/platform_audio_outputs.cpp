#include "media/src/audio_sink.h"

#include "media/src/media_log.h"
#include "core/input/console_log.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QIODevice>
#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

QAudioFormat stereo16(int rate) {
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(2);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec("audio/pcm");
    return format;
}

// A QAudioOutput started in push mode; it lives in the thread that opened it. Stopping Qt's
// output plays out what the sound system holds and waits for it (ALSA drains, and a sound
// server behind it can hold seconds), so a stop here only parks the output: the device's free
// room is filled with silence, which also pushes through audio the server held back below its
// start threshold, and the output stays open for the next start. Only the sink's end stops it.
class QtAudioSink : public AudioSink {
public:
    QtAudioSink(const QAudioDeviceInfo& device, const AudioSinkFormat& f) : output_(device, stereo16(f.rate)) {
        if (f.bufferBytes > 0) output_.setBufferSize(f.bufferBytes);
        output_.setCategory(f.category);
        output_.setVolume(1.0);
        QObject::connect(&output_, &QAudioOutput::stateChanged, [this](QAudio::State s) {
            if (stateChanged && !parked_) stateChanged(s);
        });
        device_ = output_.start();
    }
    ~QtAudioSink() override { output_.stop(); }
    bool started() const { return device_ != nullptr; }
    qint64 write(const char* data, qint64 bytes) override {
        return device_ && !parked_ ? device_->write(data, bytes) : 0;
    }
    int bytesFree() const override { return output_.bytesFree(); }
    int bufferSize() const override { return output_.bufferSize(); }
    int periodSize() const override { return output_.periodSize(); }
    QAudio::State state() const override { return parked_ ? QAudio::StoppedState : output_.state(); }
    QAudio::Error error() const override { return output_.error(); }
    void stop() override {
        if (parked_ || !device_) return;
        fillWithSilence();
        parked_ = true;
        if (stateChanged) stateChanged(QAudio::StoppedState);
    }
    void fillWithSilence() override {
        if (!device_ || parked_) return;
        const QByteArray zeros(std::max(output_.periodSize(), 4), '\0');
        for (int i = 0; i < 64 && output_.bytesFree() >= 4; ++i)
            if (device_->write(zeros.constData(), std::min<qint64>(zeros.size(), output_.bytesFree() & ~3)) <= 0) break;
    }
    bool restart() override {
        if (!device_) device_ = output_.start();
        parked_ = false;
        return device_ != nullptr;
    }

private:
    QAudioOutput output_;
    QIODevice* device_ = nullptr;
    bool parked_ = false;
};

class QtAudioOutputs : public AudioOutputs {
public:
    QStringList available() override {
        QStringList names;
        for (const QAudioDeviceInfo& device : devices()) names.append(device.deviceName());
        return names;
    }
    QString defaultDevice() override { return QAudioDeviceInfo::defaultOutputDevice().deviceName(); }
    bool supports(int index, int rate) override {
        const QList<QAudioDeviceInfo> list = devices();
        return index >= 0 && index < list.size() && list[index].isFormatSupported(stereo16(rate));
    }
    QString supportedRates(int index) override {
        const QList<QAudioDeviceInfo> list = devices();
        QString text;
        if (index >= 0 && index < list.size())
            for (int rate : list[index].supportedSampleRates()) text += QString(" %1").arg(rate);
        return text;
    }
    std::unique_ptr<AudioSink> open(int index, const AudioSinkFormat& format) override {
        const QList<QAudioDeviceInfo> list = devices();
        if (index < 0 || index >= list.size()) return nullptr;
        auto sink = std::make_unique<QtAudioSink>(list[index], format);
        if (!sink->started()) return nullptr;
        return sink;
    }

private:
    static QList<QAudioDeviceInfo> devices() { return QAudioDeviceInfo::availableDevices(QAudio::AudioOutput); }
};

std::atomic<AudioOutputs*> installed{nullptr};

QtAudioOutputs& qt_outputs() {
    static QtAudioOutputs outputs;
    return outputs;
}

}  // namespace

AudioOutputs& audio_outputs() {
    AudioOutputs* o = installed.load();
    return o ? *o : qt_outputs();
}

namespace {
// The default device's position in the installed outputs' list, worked out on first use.
std::mutex default_index_mutex;
bool default_index_known = false;
int default_index = 0;
}  // namespace

void set_audio_outputs(AudioOutputs* outputs) {
    installed.store(outputs);
    // A position in the old list names nothing in the new one.
    const std::lock_guard<std::mutex> lock(default_index_mutex);
    default_index_known = false;
}

bool check_audio_device(AudioOutputs& outputs, int index, char letter) {
    const QStringList devices = outputs.available();
    if (devices.isEmpty()) {
        if (media_log_enabled(LogCategory::W)) media_log(LogCategory::W, "Can't play audio - no output device");
        return false;
    }
    if (index < 0 || index >= devices.size()) {
        if (media_log_enabled(LogCategory::E)) media_log(LogCategory::E, "Chosen audio device out of range.");
        return false;
    }
    const LogCategory c = media_log_enabled(LogCategory::D) ? LogCategory::D : LogCategory::A;
    if (media_log_enabled(c))
        media_log(c, "[%c] device %d/%d '%s'", letter, index, int(devices.size()), qPrintable(devices[index]));
    return true;
}

bool sound_output_present(AudioOutputs& outputs) {
    if (!outputs.defaultDevice().isEmpty()) return true;
    // Without a default the streams play on the first device listed; only that one is tried, since
    // opening some others (the sound server bridges) starts servers or complains of their absence.
    return !outputs.available().isEmpty() && (outputs.supports(0, 48000) || outputs.supports(0, 44100));
}

void log_missing_sound_output(AudioOutputs& outputs) {
    static std::atomic<bool> told{false};
    if (!sound_output_present(outputs) && !told.exchange(true)) log_printf_plain("No sound output: no sound device found");
}

int cached_default_audio_device_index() {
    const std::lock_guard<std::mutex> lock(default_index_mutex);
    if (!default_index_known) {
        default_index = default_audio_device_index(audio_outputs());
        default_index_known = true;
    }
    return default_index;
}

const char* audio_state_name(QAudio::State state) {
    switch (state) {
    case QAudio::ActiveState: return "ACTIVE";
    case QAudio::SuspendedState: return "SUSPENDED";
    case QAudio::StoppedState: return "STOPPED";
    case QAudio::IdleState: return "IDLE";
    default: return "?";
    }
}

const char* audio_error_name(QAudio::Error error) {
    switch (error) {
    case QAudio::NoError: return "QAudio::NoError";
    case QAudio::OpenError: return "QAudio::OpenError";
    case QAudio::IOError: return "QAudio::IOError";
    case QAudio::UnderrunError: return "QAudio::UnderrunError";
    case QAudio::FatalError: return "QAudio::FatalError";
    default: return "unknown audio error";
    }
}
