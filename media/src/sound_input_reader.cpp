#include "media/src/sound_input_reader.h"
#include "media/src/spectrum_analyser.h"
#include "media/src/sound_device_watch.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/engine/real_fft_512.h"
#include "core/engine/sound_to_light.h"
#include "core/input/console_log.h"
#include "core/input/setup_options.h"

#include <QAudioFormat>
#include <QAudioInput>
#include <QIODevice>
#include <QDebug>

void append_input_frames(std::vector<int16_t>& pending, QByteArray& carry, const QByteArray& bytes, int channels) {
    if (channels < 1) return;
    carry += bytes;
    const size_t frame_bytes = size_t(channels) * sizeof(int16_t);
    const size_t frames = size_t(carry.size()) / frame_bytes;
    const size_t at = pending.size();
    pending.resize(at + 2 * frames);
    for (size_t f = 0; f < frames; ++f) {
        int16_t left = 0, right = 0;
        std::memcpy(&left, carry.constData() + f * frame_bytes, sizeof left);
        // A mono input feeds both sides alike; of more channels only the first two are analysed.
        if (channels > 1) std::memcpy(&right, carry.constData() + f * frame_bytes + sizeof left, sizeof right);
        else right = left;
        pending[at + 2 * f] = left;
        pending[at + 2 * f + 1] = right;
    }
    carry.remove(0, int(frames * frame_bytes));
}

namespace {

constexpr int watchdog_ms = 500;
// A device just opened is first looked at after two seconds: some take a while to deliver.
constexpr int start_grace_ms = 2000;

// The watchdog looks every half second while no input delivers; the costly listing runs only when
// the devices or the sound configuration may have changed.
QList<QAudioDeviceInfo> system_inputs() {
    static SoundDeviceWatch watch;
    static QList<QAudioDeviceInfo> listed;
    if (watch.needs_listing(sound_device_fingerprint(sound_device_paths())))
        listed = QAudioDeviceInfo::availableDevices(QAudio::AudioInput);
    return listed;
}
SoundInputLister lister = &system_inputs;

std::unique_ptr<SpectrumAnalyser> analyser;

// The sound card feeds sound-to-light unless a panel module is the audio input (1 to 4): that
// module's frames feed it then, and mixing both would confuse its levels and beats.
bool feeds_sound_to_light() {
    const uint32_t input = setup_value(opt_audio_input);
    return input < 1 || input > 4;
}

void to_sound_to_light(FrequencySpectrum spectrum) {
    if (feeds_sound_to_light()) engine::process_audio_band_frame(spectrum.levels);
}

bool is_usable(const QAudioFormat& f) {
    return f.codec() == "audio/pcm" && f.sampleSize() == 16 && f.sampleType() == QAudioFormat::SignedInt &&
           f.byteOrder() == QAudioFormat::LittleEndian && f.channelCount() >= 1 && f.sampleRate() > 0;
}

}  // namespace

SpectrumAnalyserThread::SpectrumAnalyserThread() {
    // Its results travel to the GUI thread in queued signals.
    qRegisterMetaType<FrequencySpectrum>("FrequencySpectrum");
}

void SpectrumAnalyserThread::calculate(QByteArray ring, uint rate) {
    FrequencySpectrum spectrum;
    const size_t frames = size_t(ring.size()) / (2 * sizeof(int16_t));
    engine::analyse_sample_block(worker, reinterpret_cast<const int16_t*>(ring.constData()), frames, rate, spectrum.levels);
    Q_EMIT calculationComplete(spectrum);
}

SpectrumAnalyser::SpectrumAnalyser() {
    worker = new SpectrumAnalyserThread;
    // The system's default input until a device is opened; a test's fixed list has none.
    if (lister == &system_inputs) current = QAudioDeviceInfo::defaultInputDevice();
    connect(&watchdog, &QTimer::timeout, this, &SpectrumAnalyser::watchdogTick);
    watchdog.start(watchdog_ms);
    worker->moveToThread(&worker_thread);
    connect(worker, &SpectrumAnalyserThread::calculationComplete, this, &SpectrumAnalyser::calculationComplete);
    worker_thread.setObjectName("Spectrum analyser");
    worker_thread.start();
}

SpectrumAnalyser::~SpectrumAnalyser() {
    stopAudioIn();
    worker_thread.quit();
    worker_thread.wait();
    delete worker;   // its thread has ended: nothing of it runs any more
}

void SpectrumAnalyser::stopAudioIn() {
    if (!input) return;
    if (device) disconnect(device, nullptr, this, nullptr);
    input->stop();
    input.reset();
    device = nullptr;
    pending.clear();
    carry.clear();
    // A block still with the worker belongs to this device: its levels would outlast it.
    drop_result = busy;
    // The analyser hears silence, not the last levels, while no device is open.
    Q_EMIT spectrumChanged(FrequencySpectrum{});
}

void SpectrumAnalyser::reportInputError() const {
    if (!input) return;
    switch (input->error()) {
        case QAudio::OpenError: log_printf("Audio device: Open Error"); break;
        case QAudio::IOError: log_printf("Audio device: IO Error"); break;
        case QAudio::FatalError: log_printf("Audio device: Fatal Error"); break;
        default: break;
    }
}

void SpectrumAnalyser::setAudioInDevice(const QAudioDeviceInfo& d) {
    wanted = d;
    openAudioIn(d);
}

void SpectrumAnalyser::openAudioIn(const QAudioDeviceInfo& d) {
    // A fallback that failed to start is left alone; the device the operator chose is always tried.
    if (d == last_fallback && d != wanted) return;
    if (d.isNull()) return;
    stopAudioIn();
    told_format = false;
    current = d;
    if (d != wanted) last_fallback = d;
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(2);
    format.setSampleSize(16);
    format.setCodec("audio/pcm");
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    // A device that does not take the wanted format is read in the nearest one it offers; only
    // 16-bit signed little-endian PCM is analysed (any rate, one channel or more).
    if (!d.isFormatSupported(format)) format = d.nearestFormat(format);
    usable = is_usable(format);
    rate = uint32_t(std::max(format.sampleRate(), 1));
    channels = std::max(format.channelCount(), 1);
    input = std::make_unique<QAudioInput>(d, format);
    reportInputError();
    input->setBufferSize(1024);
    input->setVolume(1.0);
    device = input->start();
    if (device) {
        connect(device, &QIODevice::readyRead, this, &SpectrumAnalyser::readData);
        connect(input.get(), &QAudioInput::stateChanged, this, [this](QAudio::State state) {
            if (state != QAudio::StoppedState) return;
            Q_EMIT spectrumChanged(FrequencySpectrum{});
            log_printf("Spectrum Analyser has stopped");
        });
        last_fallback = QAudioDeviceInfo();
        started = true;
        watchdog.start(start_grace_ms);
    }
    // Also after a failed start: the watchdog tries again on the tick after next.
    data_seen = true;
}

void SpectrumAnalyser::readData() {
    if (!device) return;
    const QByteArray bytes = device->readAll();
    if (bytes.isEmpty()) return;
    data_seen = true;
    if (!usable) {
        // Once per opened device: the data keeps coming.
        if (!told_format) log_printf("Unable to use Audio Interface data format");
        told_format = true;
        return;
    }
    const size_t before = pending.size();
    append_input_frames(pending, carry, bytes, channels);
    if (pending.size() == before) return;   // not one whole frame yet
    constexpr size_t ring_values = engine::real_fft_length * 2;
    if (pending.size() > ring_values) pending.erase(pending.begin(), pending.end() - std::ptrdiff_t(ring_values));
    calculate();
}

// The newest frames to the worker when it is idle; a read while it is busy only fills the ring.
void SpectrumAnalyser::calculate() {
    if (busy || !feeds_sound_to_light()) return;
    busy = true;
    // The worker's own copy: the ring changes with the next read.
    const QByteArray ring(reinterpret_cast<const char*>(pending.data()), int(pending.size() * sizeof(int16_t)));
    const uint block_rate = rate;
    SpectrumAnalyserThread* w = worker;
    QMetaObject::invokeMethod(w, [w, ring, block_rate] { w->calculate(ring, block_rate); }, Qt::QueuedConnection);
}

void SpectrumAnalyser::calculationComplete(FrequencySpectrum spectrum) {
    if (!busy) qDebug("calculationComplete called when no calculation is being performed.");
    busy = false;
    if (drop_result) {
        drop_result = false;
        return;
    }
    Q_EMIT spectrumChanged(spectrum);
}

// Every tick: a device that delivered since the last tick stays; otherwise it is let go and the
// chosen device (when listed), else with nothing chosen the first device listed, is opened.
void SpectrumAnalyser::watchdogTick() {
    if (started) {
        started = false;
        watchdog.start(watchdog_ms);
    }
    if (data_seen) {
        data_seen = false;
        return;
    }
    reportInputError();
    stopAudioIn();
    const QList<QAudioDeviceInfo> list = lister();
    if (!wanted.isNull()) {
        // A chosen device that is not listed is looked for again on the next tick.
        if (list.contains(wanted)) openAudioIn(wanted);
        return;
    }
    if (!list.isEmpty()) openAudioIn(list.first());
}

bool start_sound_input() {
    if (analyser) return analyser->isOpen();
    analyser = std::make_unique<SpectrumAnalyser>();
    QObject::connect(analyser.get(), &SpectrumAnalyser::spectrumChanged, &to_sound_to_light);
    return false;
}

void stop_sound_input() { analyser.reset(); }

void set_sound_input_device(const QAudioDeviceInfo& device) {
    if (!analyser) start_sound_input();
    analyser->setAudioInDevice(device);
}

int sound_input_watchdog_interval() { return analyser ? analyser->watchdogInterval() : 0; }

QAudioDeviceInfo current_sound_input_device() { return analyser ? analyser->currentDevice() : QAudioDeviceInfo(); }

void set_sound_input_lister(SoundInputLister l) { lister = l ? l : &system_inputs; }

QList<QAudioDeviceInfo> list_sound_input_devices() { return lister(); }
