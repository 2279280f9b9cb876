/*
 * Keeps the universes due in each pass until taken hands the list over and empties it. One mutex
 * guards the list and the pass and poll counters, so sending and checking may run on different
 * threads.
 */
#include "core/engine/recording_sender.h"

namespace engine {

void RecordingSender::send(const DmxFrame& frame) {
    std::lock_guard<std::mutex> lock(mutex);
    ++passes;
    for (uint32_t u = 0; u < frame.universe_count; ++u) {
        if (!universe_send_due(u, protocol_bits)) continue;
        // Each universe takes 512 bytes of output; the copy outlives the frame's buffer.
        const uint8_t* p = frame.output + u * 512;
        sent.push_back({frame.tick, u, std::vector<uint8_t>(p, p + 512)});
    }
}

void RecordingSender::poll_input(uint8_t*) {
    std::lock_guard<std::mutex> lock(mutex);
    ++polls;
}

std::vector<SentUniverse> RecordingSender::taken() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<SentUniverse> out;
    out.swap(sent);
    return out;
}

uint32_t RecordingSender::pass_count() {
    std::lock_guard<std::mutex> lock(mutex);
    return passes;
}

uint32_t RecordingSender::poll_count() {
    std::lock_guard<std::mutex> lock(mutex);
    return polls;
}

}  // namespace engine
