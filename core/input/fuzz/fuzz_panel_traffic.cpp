// Any captured bytes: framing the ring, walking its messages and decoding each stays in bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/input/panel_traffic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reset_panel_traffic();
    panel_traffic_ring.capture = true;
    append_panel_traffic(data, int(size < 30000 ? size : 30000));
    const int messages = frame_panel_traffic();
    char line[200];
    for (int n = 0; n < messages && n < 2000; ++n) {
        seek_panel_message(uint16_t(n));
        if (panel_traffic_ring.current < 0) break;
        decode_panel_message(line, sizeof line, panel_traffic_ring.message, panel_traffic_ring.current_length);
    }
    return 0;
}
