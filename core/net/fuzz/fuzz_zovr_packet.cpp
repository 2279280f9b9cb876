// Any datagram as the visualiser link's socket hands it over: the reader must stay within what
// arrived and refuse what is not a whole DMX packet.
#include "core/net/zovr_packet.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > zovr_datagram_limit) return 0;
    // An exact-size copy so that any read past the datagram is caught.
    std::vector<uint8_t> d(data, data + size);
    ZovrDmx dmx;
    zovr_packet_type(d.data(), d.size());
    if (read_zovr_dmx(d.data(), d.size(), dmx)) {
        uint8_t sum = 0;
        for (uint32_t i = 0; i < zovr_levels; ++i) sum = uint8_t(sum + dmx.levels[i]);
        volatile uint8_t keep = sum;
        (void)keep;
    }
    return 0;
}
