#include "media/src/sound_input_reader.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/engine/sound_to_light.h"
#include "core/input/console_log.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioInput>
#include <QIODevice>

namespace {

struct Reader {
    std::unique_ptr<QAudioInput> input;
    QIODevice* device = nullptr;
    std::vector<int16_t> pending;   // interleaved frames not yet analysed
    uint32_t rate = 44100;
};
std::unique_ptr<Reader> reader;

size_t take_block(void* context, int16_t* lr, size_t frames) {
    auto& r = *static_cast<Reader*>(context);
    const size_t have = std::min(frames, r.pending.size() / 2);
    std::memcpy(lr, r.pending.data(), have * 2 * sizeof(int16_t));
    r.pending.erase(r.pending.begin(), r.pending.begin() + std::ptrdiff_t(have * 2));
    return have;
}

void read_available() {
    Reader& r = *reader;
    const QByteArray bytes = r.device->readAll();
    const size_t n = size_t(bytes.size()) / sizeof(int16_t);
    const size_t at = r.pending.size();
    r.pending.resize(at + n);
    std::memcpy(r.pending.data() + at, bytes.constData(), n * sizeof(int16_t));
    const engine::SoundSampleSource source{&take_block, &r, r.rate};
    while (r.pending.size() >= engine::sound_block_frames * 2) engine::run_sound_to_light_block(source);
}

}  // namespace

bool start_sound_input() {
    if (reader) return true;
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(2);
    format.setSampleSize(16);
    format.setCodec("audio/pcm");
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    const QAudioDeviceInfo info = QAudioDeviceInfo::defaultInputDevice();
    if (info.isNull() || !info.isFormatSupported(format)) {
        log_printf("Sound input: no device takes 44.1 kHz stereo 16-bit");
        return false;
    }
    auto r = std::make_unique<Reader>();
    r->input = std::make_unique<QAudioInput>(info, format);
    r->device = r->input->start();
    if (!r->device) {
        log_printf("Sound input: the device did not start");
        return false;
    }
    reader = std::move(r);
    QObject::connect(reader->device, &QIODevice::readyRead, &read_available);
    return true;
}

void stop_sound_input() {
    if (!reader) return;
    reader->input->stop();
    reader.reset();
}
