#include "media/src/sound_input_reader.h"
#include "media/src/spectrum_analyser.h"
#include "media/src/sound_device_watch.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/engine/real_fft_512.h"
#include "core/engine/sound_to_light.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"

#include <QAudioFormat>
#include <QAudioInput>
#include <QIODevice>
#include <QDebug>
#include <QMutexLocker>
#include <QTimerEvent>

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

QPointer<SpectrumAnalyser> analyser;

QPointer<QObject> analyser_owner;

void to_sound_to_light(FrequencySpectrum spectrum) { feed_sound_to_light(spectrum); }

bool is_usable(const QAudioFormat& f) {
    return f.codec() == "audio/pcm" && f.sampleSize() == 16 && f.sampleType() == QAudioFormat::SignedInt &&
           f.byteOrder() == QAudioFormat::LittleEndian && f.channelCount() >= 1 && f.sampleRate() > 0;
}

}  // namespace

SpectrumAnalyserThread::SpectrumAnalyserThread(QMutex* lock) : ringLock(lock) {
    // Its results travel to the GUI thread in queued signals.
    qRegisterMetaType<FrequencySpectrum>("FrequencySpectrum");
    buildWindow();
}

void SpectrumAnalyserThread::buildWindow() { engine::build_spectrum_window(worker.window); }

void SpectrumAnalyserThread::loadChannel(const QByteArray& ring, int frameSize, qlonglong windowOffset, int channel) {
    float* block = blocks[channel];
    const int frames = frameSize > 0 ? ring.size() / frameSize : 0;
    if (frames == 0 || 2 * channel + 2 > frameSize) {
        std::fill(block, block + engine::real_fft_length, 0.0f);
        return;
    }
    // The oldest frame first, so the block holds the samples in the order they came.
    const int first = int((frames - windowOffset % frames) % frames);
    const char* bytes = ring.constData();
    for (size_t k = 0; k < engine::real_fft_length; ++k) {
        const int frame = int((size_t(first) + k) % size_t(frames));
        const char* at = bytes + size_t(frame) * size_t(frameSize) + 2 * size_t(channel);
        const int16_t sample = int16_t(uint16_t(uint8_t(at[0])) | uint16_t(uint16_t(uint8_t(at[1])) << 8));
        block[k] = float(sample) * worker.window[k];
    }
}

void SpectrumAnalyserThread::analyseChannel(int rate, int channel) {
    engine::spectrum_block_levels(worker, blocks[channel], uint32_t(std::max(rate, 1)),
                                  spectrum.levels + channel * engine::spectrum_bands);
}

void SpectrumAnalyserThread::calculate(QByteArray buffer, int freq, int bytesPerSample, qlonglong windowOffset,
                                       uint channels) {
    {
        QMutexLocker hold(ringLock);
        for (int c = 0; c < int(std::min(channels, 2u)); ++c) loadChannel(buffer, bytesPerSample, windowOffset, c);
    }
    analyseChannel(freq, 0);
    if (channels >= 2) analyseChannel(freq, 1);
    else std::memcpy(spectrum.levels + engine::spectrum_bands, spectrum.levels, engine::spectrum_bands);
    Q_EMIT calculationComplete(spectrum);
}

qlonglong write_sound_ring(QByteArray& ring, int& writePosition, const QByteArray& data, int frameSize) {
    const int length = ring.size();
    if (length == 0) return 0;
    const int n = std::min(data.size(), length);
    const int first = std::min(n, length - writePosition);
    std::memcpy(ring.data() + writePosition, data.constData(), size_t(first));
    std::memcpy(ring.data(), data.constData() + first, size_t(n - first));
    writePosition = int((qlonglong(writePosition) + data.size()) % length);
    return writePosition != 0 && frameSize > 0 ? (length - writePosition) / frameSize : 0;
}

SpectrumAnalyser::SpectrumAnalyser(QObject* parent) : QObject(parent) {
    worker = new SpectrumAnalyserThread(&ringLock);
    // The system's default input until a device is opened; a test's fixed list has none.
    if (lister == &system_inputs) current = QAudioDeviceInfo::defaultInputDevice();
    restartWatchdog(watchdog_ms);
    worker->moveToThread(&worker_thread);
    connect(worker, &SpectrumAnalyserThread::calculationComplete, this, &SpectrumAnalyser::calculationComplete);
    worker_thread.setObjectName("Spectrum analyser");
    worker_thread.start();
    connect(&mixer_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &SpectrumAnalyser::alsaCtlFinished);
}

void SpectrumAnalyser::startInstallStep(int step) {
    install_step = step;
    static const struct {
        const char* program;
        QStringList arguments;
    } steps[] = {
        {"/usr/bin/apt-get", {"-y", "remove", "alsa-utils", "libsamplerate0", "alsa-base"}},
        {"/usr/bin/dpkg", {"-i", "/var/cache/apt/archives/libsamplerate0_0.1.8-5_i386.deb"}},
        {"/usr/bin/dpkg", {"-i", "/var/cache/apt/archives/alsa-base_1.0.25+3~deb7u1_all.deb"}},
        {"/usr/bin/dpkg", {"-i", "/var/cache/apt/archives/alsa-utils_1.0.25-4_i386.deb"}},
    };
    if (step < 1 || step > 4) return;
    install_process.start(QString::fromLatin1(steps[step - 1].program), steps[step - 1].arguments,
                          QIODevice::ReadWrite);
}

void SpectrumAnalyser::alsaInstalled(int, QProcess::ExitStatus) {
    if (install_step < 1 || install_step > 4) return;
    if (install_step < 4) {
        startInstallStep(install_step + 1);
    } else {
        install_step = 0;
        post_command_line_message("Sound support has been installed. Please reboot now!", true);
    }
    log_printf("%s", install_process.readAllStandardError().constData());
    log_printf("%s", install_process.readAllStandardOutput().constData());
}

void SpectrumAnalyser::alsaCtlFinished(int, QProcess::ExitStatus) {
    if (mixer_step == 1) {
        mixer_step = 2;
        mixer_process.start(QStringLiteral("/usr/sbin/alsactl"),
                            {"restore", "-f", "/var/lib/alsa/asound.state.cv"}, QIODevice::ReadWrite);
    } else if (mixer_step == 2) {
        mixer_step = 0;
    }
}

SpectrumAnalyser::~SpectrumAnalyser() {
    stopAudioIn();
    worker_thread.quit();
    worker_thread.wait();
    delete worker;   // its thread has ended: nothing of it runs any more
}

void SpectrumAnalyser::restartWatchdog(int ms) {
    if (watchdogTimer) killTimer(watchdogTimer);
    watchdogTimer = startTimer(ms);
    watchdogPeriod = ms;
}

void SpectrumAnalyser::stopAudioIn() {
    if (!input) return;
    if (device) disconnect(device, nullptr, this, nullptr);
    input->stop();
    input.reset();
    device = nullptr;
    // A block still with the worker belongs to this device: its levels would outlast it.
    drop_result = busy;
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
    input = std::make_unique<QAudioInput>(d, format);
    reportInputError();
    {
        QMutexLocker hold(&ringLock);
        const QAudioFormat actual = input->format();
        ring = QByteArray(std::max(actual.channelCount(), 1) * std::max(actual.sampleSize() / 8, 1) *
                              int(engine::real_fft_length),
                          '\0');
        writePosition = 0;
    }
    input->setBufferSize(1024);
    input->setVolume(1.0);
    device = input->start();
    if (device) {
        connect(input.get(), &QAudioInput::stateChanged, this, &SpectrumAnalyser::handleStateChanged);
        connect(device, &QIODevice::readyRead, this, &SpectrumAnalyser::readData);
        last_fallback = QAudioDeviceInfo();
        started = true;
        restartWatchdog(start_grace_ms);
    }
    // Also after a failed start: the watchdog tries again on the tick after next.
    data_seen = true;
}

void SpectrumAnalyser::handleStateChanged(QAudio::State state) {
    if (state != QAudio::StoppedState) return;
    Q_EMIT spectrumChanged(FrequencySpectrum{});
    log_printf("Spectrum Analyser has stopped");
}

void SpectrumAnalyser::readData() {
    if (!device || !input) return;
    const QByteArray data = device->readAll();
    if (data.isEmpty()) return;
    const QAudioFormat format = input->format();
    const int frameSize = format.sampleSize() * format.channelCount() / 8;
    qlonglong windowOffset;
    {
        QMutexLocker hold(&ringLock);
        windowOffset = write_sound_ring(ring, writePosition, data, frameSize);
    }
    calculate(ring, format, uint(std::max(frameSize, 0)), qulonglong(windowOffset));
    data_seen = true;
}

// The ring to the worker when it is idle; a read while it is busy only fills the ring.
void SpectrumAnalyser::calculate(QByteArray buffer, QAudioFormat audioFormat, uint bytesPerSample, qulonglong windowOffset) {
    if (busy) return;
    if (!is_usable(audioFormat)) {
        // Once per opened device: the data keeps coming.
        if (!told_format) log_printf("Unable to use Audio Interface data format");
        told_format = true;
        return;
    }
    busy = true;
    // The worker gets a shared copy: the next read makes the ring's own copy before writing.
    SpectrumAnalyserThread* w = worker;
    const int rate = audioFormat.sampleRate(), frame = int(bytesPerSample);
    const qlonglong offset = qlonglong(windowOffset);
    const uint channels = uint(audioFormat.channelCount());
    QMetaObject::invokeMethod(
        w, [w, buffer, rate, frame, offset, channels] { w->calculate(buffer, rate, frame, offset, channels); },
        Qt::QueuedConnection);
}

void SpectrumAnalyser::calculationComplete(FrequencySpectrum spectrum) {
    if (!busy) qDebug("calculationComplete called when no calculation is being performed.");
    busy = false;
    if (drop_result) {
        drop_result = false;
        return;
    }
    this->spectrum = spectrum;
    Q_EMIT spectrumChanged(spectrum);
}

// Every tick: a device that delivered since the last tick stays; otherwise it is let go and the
// chosen device (when listed), else with nothing chosen the first device listed, is opened.
void SpectrumAnalyser::timerEvent(QTimerEvent* event) {
    if (event->timerId() != watchdogTimer) return QObject::timerEvent(event);
    if (started) {
        started = false;
        restartWatchdog(watchdog_ms);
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

// Every frame is the last received one; "Audio input" decides in sound-to-light what is sent.
void feed_sound_to_light(const FrequencySpectrum& spectrum) {
    uint8_t frame[sizeof spectrum.levels];
    std::memcpy(frame, spectrum.levels, sizeof frame);
    engine::process_audio_band_frame(frame);
}

bool start_sound_input(QObject* owner) {
    if (owner) analyser_owner = owner;
    if (analyser && analyser->parent() == analyser_owner.data()) return analyser->isOpen();
    const bool open = analyser && analyser->isOpen();
    if (analyser) {
        // Made before its owner: the owner takes it over, levels and all.
        analyser->setParent(analyser_owner.data());
        QObject::disconnect(analyser.data(), &SpectrumAnalyser::spectrumChanged, nullptr, nullptr);
    } else {
        analyser = new SpectrumAnalyser(analyser_owner.data());
    }
    // An owner without the slot would lose the levels: they go straight on then.
    if (!analyser_owner ||
        !QObject::connect(analyser.data(), SIGNAL(spectrumChanged(FrequencySpectrum)), analyser_owner.data(),
                          SLOT(setFrequencyLevels(FrequencySpectrum))))
        QObject::connect(analyser.data(), &SpectrumAnalyser::spectrumChanged, &to_sound_to_light);
    return open;
}

void stop_sound_input() { delete analyser.data(); }

void set_sound_input_device(const QAudioDeviceInfo& device) {
    if (!analyser) start_sound_input();
    analyser->setAudioInDevice(device);
}

int sound_input_watchdog_interval() { return analyser ? analyser->watchdogInterval() : 0; }

QAudioDeviceInfo current_sound_input_device() { return analyser ? analyser->currentDevice() : QAudioDeviceInfo(); }

void set_sound_input_lister(SoundInputLister l) { lister = l ? l : &system_inputs; }

// The device chooser reads the system afresh at each of its looks, so a device plugged in while it
// is open shows at once; it looks only while open, so the cost is the chooser's alone.
QList<QAudioDeviceInfo> list_sound_input_devices() {
    if (lister == &system_inputs) return QAudioDeviceInfo::availableDevices(QAudio::AudioInput);
    return lister();
}
