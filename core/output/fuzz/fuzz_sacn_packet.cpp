// Any datagram on the sACN port: the parser and the receive handler with the source merge on.
#include "core/output/sacn.h"
#include "core/output/universe_settings.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> input(size_t(max_universes) * dmx_slots);
    static bool ready = false;
    if (!ready) {
        reset_output_seams();
        reset_sacn_state();
        output_engine.debug_mode = 0x100;
        for (int u = 0; u < 16; ++u)
            engine_universe_table.flags[u] = universe_output_enabled | universe_sacn_input | uint32_t(u) << 4;
        ready = true;
    }
    ++output_engine.engine_tick;
    SacnPacketView view;
    if (parse_sacn_packet(data, size, view) && view.slot_count > 0) {
        volatile uint8_t last = view.slots[view.slot_count - 1];   // must lie inside the datagram
        (void)last;
    }
    handle_sacn_datagram(data, size, 0x0200007F, input.data());
    return 0;
}
