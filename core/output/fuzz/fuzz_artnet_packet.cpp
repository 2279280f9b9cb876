// Any datagram on the Art-Net port, through the receive handler with every kind of universe set up.
#include "core/output/artnet.h"
#include "core/output/rdm_queue.h"
#include "core/output/universe_settings.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> input(size_t(max_universes) * dmx_slots);
    static bool ready = false;
    if (!ready) {
        reset_output_seams();
        reset_artnet_state();
        output_engine.timecode_decode = 3;
        output_hooks.is_linked_console = [](uint32_t) { return 1; };
        for (int u = 0; u < 16; ++u)
            engine_universe_table.flags[u] =
                universe_output_enabled | universe_artnet_input | universe_artnet_output | uint32_t(u) | uint32_t(u) << 4;
        ready = true;
    }
    handle_artnet_datagram(data, size, 0x0200007F, input.data());
    // ArtTodData keeps adding devices: start afresh now and then so each run stays quick.
    if (rdm_device_table.size() > 256 || rdm_queued_requests() > 900) reset_rdm_state();
    return 0;
}
