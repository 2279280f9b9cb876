// Arbitrary bytes on the serial line of a wand, as framed and as compact messages, arriving in
// pieces of any size (the first byte picks the mode and the piece length).
#include "core/output/scene_setter.h"
#include "core/output/serial_ports.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    scene_setters = SceneSetters{};
    scene_setter_settings.serial_remote_protocol = (data[0] & 1) ? serial_wand | serial_wand_compact : serial_wand;
    const size_t piece = 1 + size_t(data[0] >> 1) % serial_inject_capacity;
    for (size_t at = 1; at < size;) {
        const size_t n = std::min(piece, size - at);
        inject_serial_input(data + at, n);
        poll_serial_wand();
        at += n;
    }
    poll_serial_wand();
    inject_serial_input(nullptr, 0);
    return 0;
}
