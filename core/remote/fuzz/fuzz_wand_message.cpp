// Any datagram on the wand port: the header reader and every payload word a handler reads.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/remote/wand_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    WandMessage m;
    if (!decode_wand_message(bytes.data(), bytes.size(), &m)) return 0;
    if (m.payload + m.payload_length > bytes.data() + bytes.size()) __builtin_trap();
    volatile uint32_t sink = 0;
    for (size_t offset = 0; offset < m.payload_length + 8; offset += 2) sink = sink + wand_word(m, offset);
    (void)sink;
    return 0;
}
