// Any bytes on the front panel's link as a hardware panel or the on-screen one would send them:
// the three-byte framing (stray data bytes, cut messages, a full ring) and every message handler.
#include "core/input/key_state.h"
#include "core/input/panel_link.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reset_panel_link();
    // In ring-sized pieces, each read before the next is written, as the base task does.
    for (size_t at = 0; at < size;) {
        const int written = panel_link_write(data + at, int(size - at));
        if (written <= 0) break;
        at += size_t(written);
        read_panel_messages();
    }
    reset_input_state();
    return 0;
}
