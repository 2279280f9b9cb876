// Any datagram on the Pathport port: the block walk and the DMX input it feeds.
#include "core/output/pathport.h"
#include "core/output/universe_settings.h"

#include <vector>

// Walks the datagram's blocks directly and touches the last value of each DMX block, then gives
// the same bytes to the receive handler. The sixteen universes are set up on the first run only,
// so handler state carries over between runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> input(size_t(max_universes) * dmx_slots);
    static bool ready = false;
    if (!ready) {
        reset_output_seams();
        reset_pathport_state();
        output_engine.ip_address = 0x0100007F;
        for (int u = 0; u < 16; ++u)
            engine_universe_table.flags[u] = universe_output_enabled | universe_pathport_input | uint32_t(u) << 4;
        ready = true;
    }
    ++output_engine.engine_tick;
    size_t offset = pathport_header_size;
    PathportBlock block;
    size_t next = 0;
    while (read_pathport_block(data, size, offset, block, next)) {
        PathportDmx dmx;
        if (read_pathport_dmx(block, dmx) && dmx.slot_count > 0) {
            volatile uint8_t last = dmx.values[dmx.slot_count - 1];   // must lie inside the datagram
            (void)last;
        }
        // The block reader supplies the following offset, so the walk ends only when
        // read_pathport_block returns false.
        offset = next;
    }
    handle_pathport_datagram(data, size, 0x0200007F, input.data());
    return 0;
}
