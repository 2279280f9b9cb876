#include "media/src/sound_input_reader.h"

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
#include <QPointer>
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
    std::unique_ptr<QAudioInput> input;   // kept after a failed start: the watchdog logs its error
    QPointer<QIODevice> device;   // the input's data source: null once the input deletes it
    QAudioDeviceInfo current, wanted;
    // The device last opened in place of the wanted one; a fallback that did not start is not
    // tried again (null after every start that worked).
    QAudioDeviceInfo last_fallback;
    std::vector<int16_t> pending;   // the newest 512 interleaved frames
    QByteArray carry;               // the start of a frame the last read ended inside
    uint32_t rate = 44100;
    int channels = 2;
    bool usable = false;        // 16-bit signed little-endian PCM: the analyser can read it
    bool told_format = false;   // the unusable format was logged for the device now open
    bool data_seen = true;
    bool started = false;   // a device was just opened: it has longer to deliver its first data
    QTimer watchdog;
};
std::unique_ptr<Reader> reader;

// The sound card feeds sound-to-light unless a panel module is the audio input (1 to 4): that
// module's frames feed it then, and mixing both would confuse its levels and beats.
bool feeds_sound_to_light() {
    const uint32_t input = setup_value(opt_audio_input);
    return input < 1 || input > 4;
}

void send_silence() {
    uint8_t silence[engine::audio_frame_bands] = {};
    if (feeds_sound_to_light()) engine::process_audio_band_frame(silence);
}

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
    if (!r.usable) {
        // Once per opened device: the data keeps coming.
        if (!r.told_format) log_printf("Unable to use Audio Interface data format");
        r.told_format = true;
        return;
    }
    const size_t before = r.pending.size();
    append_input_frames(r.pending, r.carry, bytes, r.channels);
    if (r.pending.size() == before) return;   // not one whole frame yet
    constexpr size_t ring_values = engine::real_fft_length * 2;
    if (r.pending.size() > ring_values) r.pending.erase(r.pending.begin(), r.pending.end() - std::ptrdiff_t(ring_values));
    if (feeds_sound_to_light()) engine::run_sound_to_light_block(engine::SoundSampleSource{&take_ring, &r, r.rate});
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
    if (r.device) QObject::disconnect(r.device, nullptr, nullptr, nullptr);
    r.input->stop();
    r.input.reset();
    r.device = nullptr;
    r.pending.clear();
    r.carry.clear();
    // The analyser hears silence, not the last levels, while no device is open.
    send_silence();
}

bool is_usable(const QAudioFormat& f) {
    return f.codec() == "audio/pcm" && f.sampleSize() == 16 && f.sampleType() == QAudioFormat::SignedInt &&
           f.byteOrder() == QAudioFormat::LittleEndian && f.channelCount() >= 1 && f.sampleRate() > 0;
}

void open_input(Reader& r, const QAudioDeviceInfo& info) {
    // A fallback that failed to start is left alone; the device the operator chose is always tried.
    if (info == r.last_fallback && info != r.wanted) return;
    if (info.isNull()) return;
    close_input(r);
    r.told_format = false;
    r.current = info;
    if (info != r.wanted) r.last_fallback = info;
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(2);
    format.setSampleSize(16);
    format.setCodec("audio/pcm");
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    // A device that does not take the wanted format is read in the nearest one it offers; only
    // 16-bit signed little-endian PCM is analysed (any rate, one channel or more).
    if (!info.isFormatSupported(format)) format = info.nearestFormat(format);
    r.usable = is_usable(format);
    r.rate = uint32_t(std::max(format.sampleRate(), 1));
    r.channels = std::max(format.channelCount(), 1);
    r.input = std::make_unique<QAudioInput>(info, format);
    report_input_error(r);
    r.input->setBufferSize(1024);
    r.input->setVolume(1.0);
    r.device = r.input->start();
    if (r.device) {
        QObject::connect(r.device, &QIODevice::readyRead, &read_available);
        QObject::connect(r.input.get(), &QAudioInput::stateChanged, [](QAudio::State state) {
            if (state != QAudio::StoppedState) return;
            send_silence();
            log_printf("Spectrum Analyser has stopped");
        });
        r.last_fallback = QAudioDeviceInfo();
        r.started = true;
        r.watchdog.start(start_grace_ms);
    }
    // Also after a failed start: the watchdog tries again on the tick after next.
    r.data_seen = true;
}

// Every tick: a device that delivered since the last tick stays; otherwise it is let go and the
// chosen device (when listed), else with nothing chosen the first device listed, is opened.
void watchdog_tick() {
    Reader& r = *reader;
    if (r.started) {
        r.started = false;
        r.watchdog.start(watchdog_ms);
    }
    if (r.data_seen) {
        r.data_seen = false;
        return;
    }
    report_input_error(r);
    close_input(r);
    const QList<QAudioDeviceInfo> list = lister();
    if (!r.wanted.isNull()) {
        // A chosen device that is not listed is looked for again on the next tick.
        if (list.contains(r.wanted)) open_input(r, r.wanted);
        return;
    }
    if (!list.isEmpty()) open_input(r, list.first());
}

}  // namespace

bool start_sound_input() {
    if (reader) return reader->device != nullptr;
    reader = std::make_unique<Reader>();
    // The system's default input until a device is opened; a test's fixed list has none.
    if (lister == &system_inputs) reader->current = QAudioDeviceInfo::defaultInputDevice();
    QObject::connect(&reader->watchdog, &QTimer::timeout, &watchdog_tick);
    reader->watchdog.start(watchdog_ms);
    return false;
}

void stop_sound_input() {
    if (!reader) return;
    close_input(*reader);
    reader.reset();
}

void set_sound_input_device(const QAudioDeviceInfo& device) {
    if (!reader) start_sound_input();
    reader->wanted = device;
    open_input(*reader, device);
}

int sound_input_watchdog_interval() { return reader ? reader->watchdog.interval() : 0; }

QAudioDeviceInfo current_sound_input_device() { return reader ? reader->current : QAudioDeviceInfo(); }

void set_sound_input_lister(SoundInputLister l) { lister = l ? l : &system_inputs; }

QList<QAudioDeviceInfo> list_sound_input_devices() { return lister(); }
