#include "media/src/audio_sink.h"

#include "media/src/media_log.h"
#include "core/input/console_log.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QIODevice>
#include <QTimer>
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

// A QAudioOutput started in push mode; it lives in the thread that opened it.
//
// With keepRunning the output never runs dry: whenever it holds less than a period, silence
// tops it up. A sound system that finds its stream empty may sleep for seconds (a sound server
// behind ALSA does), and audio written then waits that long: the sound of a clip's first
// frames would be heard after the layer went silent, and a jump would wait for a drain that
// does not come. The silence is kept out of sight: the output counts as idle once the audio
// written to it has played, and a stop only parks it (Qt's stop plays out and waits for what
// the sound system holds), the output staying open for the next start.
class QtAudioSink : public AudioSink {
public:
    QtAudioSink(const QAudioDeviceInfo& device, const AudioSinkFormat& f)
        : output_(device, stereo16(f.rate)), keep_running_(f.keepRunning), asked_buffer_(f.bufferBytes) {
        if (f.bufferBytes > 0) output_.setBufferSize(f.bufferBytes);
        output_.setCategory(f.category);
        output_.setVolume(1.0);
        QObject::connect(&output_, &QAudioOutput::stateChanged, [this](QAudio::State s) {
            if (keep_running_ && s != QAudio::StoppedState) return;   // reported from what was written
            if (stateChanged) stateChanged(s);
        });
        device_ = output_.start();
        if (keep_running_ && device_) {
            QObject::connect(&top_up_, &QTimer::timeout, [this] { topUp(); });
            top_up_.start(5);
        }
    }
    ~QtAudioSink() override {
        top_up_.stop();
        output_.stop();
    }
    bool started() const { return device_ != nullptr; }
    qint64 write(const char* data, qint64 bytes) override {
        if (!device_ || parked_) return 0;
        const qint64 accepted = device_->write(data, bytes);
        if (accepted > 0 && keep_running_) {
            silence_tail_ = 0;
            if (!holding_) {
                holding_ = true;
                if (stateChanged) stateChanged(QAudio::ActiveState);
            }
        }
        return accepted;
    }
    int bytesFree() const override { return output_.bytesFree(); }
    int bufferSize() const override { return output_.bufferSize(); }
    int periodSize() const override { return output_.periodSize(); }
    QAudio::State state() const override {
        if (parked_) return QAudio::StoppedState;
        if (!keep_running_ || output_.state() == QAudio::StoppedState) return output_.state();
        return realHeld() > 0 ? QAudio::ActiveState : QAudio::IdleState;
    }
    QAudio::Error error() const override { return output_.error(); }
    void stop() override {
        if (!keep_running_) {
            output_.stop();
            device_ = nullptr;
            return;
        }
        if (parked_ || !device_) return;
        parked_ = true;
        if (stateChanged) stateChanged(QAudio::StoppedState);
    }
    bool restart(const AudioSinkFormat& f) override {
        output_.setCategory(f.category);
        output_.setVolume(1.0);
        // The buffer size holds only from a start on: a new size starts the output again. The size
        // asked for decides (the sound system may have granted another).
        const bool resize = f.bufferBytes > 0 && f.bufferBytes != asked_buffer_;
        asked_buffer_ = f.bufferBytes;
        if (!keep_running_ || resize || !device_) {
            output_.stop();
            if (f.bufferBytes > 0) output_.setBufferSize(f.bufferBytes);
            silence_tail_ = 0;
            holding_ = false;
            device_ = output_.start();
            parked_ = false;
            return device_ != nullptr;
        }
        parked_ = false;
        return device_ != nullptr;
    }
    void setVolume(qreal volume) override { output_.setVolume(volume); }

private:
    int held() const { return std::max(0, output_.bufferSize() - output_.bytesFree()); }
    // The bytes the output holds that were written to it, not silence: the silence written
    // since the last write sits behind them and plays last.
    int realHeld() const { return std::max(0, held() - silence_tail_); }

    void topUp() {
        if (!device_ || output_.state() == QAudio::StoppedState) return;
        const int h = held();
        silence_tail_ = std::min(silence_tail_, h);
        const int period = std::max(output_.periodSize(), 4);
        if (h < period) {
            const QByteArray zeros((period - h) & ~3, '\0');
            const qint64 n = zeros.isEmpty() ? 0 : device_->write(zeros.constData(), zeros.size());
            if (n > 0) silence_tail_ += int(n);
        }
        if (holding_ && realHeld() == 0) {
            holding_ = false;
            if (stateChanged && !parked_) stateChanged(QAudio::IdleState);
        }
    }

    QAudioOutput output_;
    QIODevice* device_ = nullptr;
    const bool keep_running_;
    int asked_buffer_;
    bool parked_ = false;
    bool holding_ = false;     // audio written is still to be played
    int silence_tail_ = 0;     // bytes of silence written since the last write
    QTimer top_up_;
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

QString defaultAudioOutputDevice() { return audio_outputs().defaultDevice(); }

QStringList availableAudioOutputDevices() { return audio_outputs().available(); }

int defaultAudioDeviceIndex() { return defaultAudioDeviceIndex(audio_outputs()); }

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
        default_index = defaultAudioDeviceIndex();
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
