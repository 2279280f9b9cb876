// Any datagram on the ShowNet port: the run-length decoder and the DMX input it feeds.
#include "core/output/shownet.h"
#include "core/output/universe_settings.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> input(size_t(max_universes) * dmx_slots);
    static bool ready = false;
    if (!ready) {
        reset_output_seams();
        reset_shownet_state();
        output_engine.ip_address = 0x0100007F;
        for (int u = 0; u < 16; ++u)
            engine_universe_table.flags[u] = universe_output_enabled | universe_shownet_input | uint32_t(u) << 4;
        ready = true;
    }
    ++output_engine.engine_tick;
    handle_shownet_datagram(data, size, 0x0200007F, input.data());
    // Whatever the encoder makes, the decoder gives back.
    if (size >= 512) {
        uint8_t packet[shownet_datagram_size];
        if (build_shownet_dmx(packet, 0x0100007F, 1, 0, data) != 0) {
            static ShownetDmx dmx;
            if (!decode_shownet_datagram(packet, sizeof packet, dmx) || dmx.count != 512 ||
                std::memcmp(dmx.image, data, 512) != 0)
                __builtin_trap();
        }
    }
    return 0;
}
