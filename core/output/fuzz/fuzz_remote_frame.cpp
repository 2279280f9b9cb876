// Reads arbitrary bytes as a framed remote datagram: a payload that reads lies inside the datagram
// and under the limit, and framing it again reads back as the same payload and sequence.
#include "core/output/remote_transport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* payload = nullptr;
    size_t length = 0;
    uint8_t sequence = 0;
    if (!read_remote_frame(data, size, payload, length, sequence)) return 0;
    if (length >= remote_payload_max || payload < data + remote_frame_header_size || payload + length > data + size)
        std::abort();
    uint8_t frame[remote_buffer_size];
    const size_t framed = build_remote_frame(frame, payload, length, sequence, 0);
    const uint8_t* back = nullptr;
    size_t back_length = 0;
    uint8_t back_sequence = 0;
    if (framed != length + remote_frame_header_size || !read_remote_frame(frame, framed, back, back_length, back_sequence) ||
        back_length != length || back_sequence != sequence || (length && std::memcmp(back, payload, length) != 0))
        std::abort();
    return 0;
}
