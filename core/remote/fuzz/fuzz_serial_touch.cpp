// Any bytes from a touch controller on the serial port: the first byte picks the controller type,
// the rest go through its packet reader, in two pieces so a packet can straddle two reads.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/remote/serial_touch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint32_t types[] = {touch_ideal, touch_a1, touch_halm, touch_elo};
    const uint32_t type = types[data[0] % 4];
    const uint8_t* bytes = data + 1;
    const size_t n = size - 1, half = n / 2;
    for (const auto& [from, count] : {std::pair{bytes, half}, std::pair{bytes + half, n - half}}) {
        if (type == touch_elo) feed_elo_touch(from, count);
        else feed_five_byte_touch(type, from, count);
    }
    reset_serial_touch();
    return 0;
}
