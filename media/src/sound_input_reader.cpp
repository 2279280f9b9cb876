#include "media/src/sound_input_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/engine/real_fft_512.h"
#include "core/engine/sound_to_light.h"
#include "core/input/console_log.h"

#include <QAudioFormat>
#include <QAudioInput>
#include <QIODevice>
#include <QTimer>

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

QList<QAudioDeviceInfo> system_inputs() { return QAudioDeviceInfo::availableDevices(QAudio::AudioInput); }
SoundInputLister lister = &system_inputs;

struct Reader {
    std::unique_ptr<QAudioInput> input;
    QIODevice* device = nullptr;
    QAudioDeviceInfo current, wanted;
    std::vector<int16_t> pending;   // the newest 512 interleaved frames
    QByteArray carry;               // the start of a frame the last read ended inside
    uint32_t rate = 44100;
    int channels = 2;
    bool data_seen = true;
    bool started = false;   // a device was just opened: it has longer to deliver its first data
    bool told_none = false;
    QAudioDeviceInfo told_unusable;   // the device whose refusal was last logged
    QTimer watchdog;
};
std::unique_ptr<Reader> reader;

// The ring handed to the analyser: its newest frames, as many as it asks for and the ring holds.
size_t take_ring(void* context, int16_t* lr, size_t frames) {
    const auto& r = *static_cast<const Reader*>(context);
    const size_t have = std::min(frames, r.pending.size() / 2);
    std::memcpy(lr, r.pending.data() + (r.pending.size() - have * 2), have * 2 * sizeof(int16_t));
    return have;
}

// Every read is analysed at once: the newest 512 frames, silence before the first ones arrived.
void read_available() {
    Reader& r = *reader;
    if (!r.device) return;
    const QByteArray bytes = r.device->readAll();
    if (bytes.isEmpty()) return;
    r.data_seen = true;
    const size_t before = r.pending.size();
    append_input_frames(r.pending, r.carry, bytes, r.channels);
    if (r.pending.size() == before) return;   // not one whole frame yet
    constexpr size_t ring_values = engine::real_fft_length * 2;
    if (r.pending.size() > ring_values) r.pending.erase(r.pending.begin(), r.pending.end() - std::ptrdiff_t(ring_values));
    engine::run_sound_to_light_block(engine::SoundSampleSource{&take_ring, &r, r.rate});
}

// The input's trouble, in the log: at its start and whenever it stops delivering.
void report_input_error(const Reader& r) {
    if (!r.input) return;
    switch (r.input->error()) {
        case QAudio::OpenError: log_printf("Audio device: Open Error"); break;
        case QAudio::IOError: log_printf("Audio device: IO Error"); break;
        case QAudio::FatalError: log_printf("Audio device: Fatal Error"); break;
        default: break;
    }
}

void close_input(Reader& r) {
    if (!r.input) return;
    r.input->stop();
    r.input.reset();
    r.device = nullptr;
    r.current = QAudioDeviceInfo();
    r.pending.clear();
    r.carry.clear();
    // The analyser hears silence, not the last levels, while no device is open.
    uint8_t silence[engine::audio_frame_bands] = {};
    engine::process_audio_band_frame(silence);
}

bool open_input(Reader& r, const QAudioDeviceInfo& info) {
    close_input(r);
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(2);
    format.setSampleSize(16);
    format.setCodec("audio/pcm");
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    // A device that does not take the wanted format is read in the nearest one it offers, as long
    // as that is still 16-bit signed little-endian PCM (any rate, one channel or more).
    if (!info.isFormatSupported(format)) format = info.nearestFormat(format);
    if (format.codec() != "audio/pcm" || format.sampleSize() != 16 || format.sampleType() != QAudioFormat::SignedInt ||
        format.byteOrder() != QAudioFormat::LittleEndian || format.channelCount() < 1 || format.sampleRate() <= 0) {
        // Once per device: the watchdog asks again every half second.
        if (info == r.told_unusable) return false;
        r.told_unusable = info;
        log_printf("Unable to use Audio Interface data format");
        return false;
    }
    r.rate = uint32_t(format.sampleRate());
    r.channels = format.channelCount();
    r.input = std::make_unique<QAudioInput>(info, format);
    report_input_error(r);
    r.input->setBufferSize(1024);
    r.device = r.input->start();
    if (!r.device || r.input->error() != QAudio::NoError) {
        report_input_error(r);
        log_printf("Sound input: %s did not start", info.deviceName().toUtf8().constData());
        r.input.reset();
        r.device = nullptr;
        return false;
    }
    r.current = info;
    r.told_none = false;
    r.data_seen = true;
    r.started = true;
    r.watchdog.start(start_grace_ms);
    QObject::connect(r.device, &QIODevice::readyRead, &read_available);
    QObject::connect(r.input.get(), &QAudioInput::stateChanged, [](QAudio::State state) {
        if (state != QAudio::StoppedState) return;
        uint8_t silence[engine::audio_frame_bands] = {};
        engine::process_audio_band_frame(silence);
        log_printf("Spectrum Analyser has stopped");
    });
    log_printf("Sound input: listening to %s", info.deviceName().toUtf8().constData());
    return true;
}

// The wanted device when it is listed, else (nothing wanted) the first device listed.
bool open_best(Reader& r) {
    const QList<QAudioDeviceInfo> list = lister();
    for (const QAudioDeviceInfo& d : list)
        if (!r.wanted.isNull() && d == r.wanted) return open_input(r, d);
    if (r.wanted.isNull() && !list.isEmpty()) return open_input(r, list.first());
    if (!r.told_none) {
        log_printf(list.isEmpty() ? "Sound input: no audio input device found" : "Sound input: the chosen audio device is not connected");
        r.told_none = true;
    }
    return false;
}

void watchdog_tick() {
    Reader& r = *reader;
    if (r.started) {
        r.started = false;
        r.watchdog.start(watchdog_ms);
    }
    if (r.input && r.data_seen) {
        r.data_seen = false;
        return;
    }
    // Silent for a whole tick: say why, let go of the device and look for one again.
    report_input_error(r);
    close_input(r);
    open_best(r);
}

}  // namespace

bool start_sound_input() {
    if (reader) return reader->input != nullptr;
    reader = std::make_unique<Reader>();
    QObject::connect(&reader->watchdog, &QTimer::timeout, &watchdog_tick);
    reader->watchdog.start(watchdog_ms);
    return open_best(*reader);
}

void stop_sound_input() {
    if (!reader) return;
    close_input(*reader);
    reader.reset();
}

void set_sound_input_device(const QAudioDeviceInfo& device) {
    if (!reader) start_sound_input();
    reader->wanted = device;
    reader->told_none = false;
    if (reader->current != device || !reader->input) open_best(*reader);
}

int sound_input_watchdog_interval() { return reader ? reader->watchdog.interval() : 0; }

QAudioDeviceInfo current_sound_input_device() { return reader ? reader->current : QAudioDeviceInfo(); }

void set_sound_input_lister(SoundInputLister l) { lister = l ? l : &system_inputs; }

QList<QAudioDeviceInfo> list_sound_input_devices() { return lister(); }
