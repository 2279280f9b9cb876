// Feeds arbitrary bytes to the media decoder from memory through a custom I/O context, then
// seeks, decodes pictures and pulls audio blocks as the layers and the audio streams do.
#include "media/src/media_decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace {

struct Memory {
    const uint8_t* data;
    int64_t size;
    int64_t position = 0;
};

int read_memory(void* opaque, uint8_t* buffer, int capacity) {
    auto* m = static_cast<Memory*>(opaque);
    const int64_t left = m->size - m->position;
    if (left <= 0) return AVERROR_EOF;
    const int n = int(std::min<int64_t>(left, capacity));
    std::memcpy(buffer, m->data + m->position, size_t(n));
    m->position += n;
    return n;
}

int64_t seek_memory(void* opaque, int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return m->size;
    case SEEK_SET: break;
    case SEEK_CUR: offset += m->position; break;
    case SEEK_END: offset += m->size; break;
    default: return -1;
    }
    if (offset < 0 || offset > m->size) return -1;
    m->position = offset;
    return offset;
}

}  // namespace

// A fresh I/O context on the bytes for each open.
struct MemoryInput {
    Memory memory;
    AVIOContext* io = nullptr;
    MemoryInput(const uint8_t* data, size_t size) : memory{data, int64_t(size)} {
        constexpr int buffer_size = 4096;
        auto* buffer = static_cast<uint8_t*>(av_malloc(buffer_size));
        if (buffer) io = avio_alloc_context(buffer, buffer_size, 0, &memory, &read_memory, nullptr, &seek_memory);
        if (!io) av_free(buffer);
    }
    ~MemoryInput() {
        if (!io) return;
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    av_log_set_level(AV_LOG_QUIET);
    MediaDecoder decoder(media_layer_context(0));
    {
        MemoryInput input(data, size);
        if (input.io && decoder.open("fuzz", input.io, false, false)) {
            const int64_t count = decoder.frameCount();
            for (int64_t n : {int64_t(0), int64_t(1), count / 2, count - 1, int64_t(2), count + 1}) {
                if (!decoder.isOpen()) break;
                decoder.seekToAndGet(Frame(SequenceNumber(n + 1), FrameNumber(std::max<int64_t>(n, 0)), CONTINUE, 1.0f));
            }
        }
        decoder.close();
    }
    {
        // The same bytes as audio-only media, as the simple audio stream pulls them.
        MemoryInput input(data, size);
        if (input.io && decoder.open("fuzz", input.io, false, true)) {
            for (int i = 0; i < 8 && decoder.isOpen(); ++i) decoder.getAudioFrame();
            decoder.audioSeek(500000);
            decoder.getAudioFrame();
        }
        decoder.close();
    }
    return 0;
}
