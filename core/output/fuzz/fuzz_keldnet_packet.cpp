// Any datagram on the Keldnet port: the unscramble, the header check and the announcement that
// fills the node table. The input is taken as the node's plain datagram and scrambled the way a
// node does, so the fuzzer reaches past the magic.
#include "core/output/keldnet.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint32_t tick = 0;
    static bool ready = false;
    if (!ready) {
        reset_keldnet_state();
        ready = true;
    }
    tick += 7;
    handle_keldnet_datagram(data, size, tick);
    static uint8_t scrambled[keldnet_max_datagram];
    const size_t n = size < sizeof scrambled ? size : sizeof scrambled;
    std::memcpy(scrambled, data, n);
    keldnet_encode(scrambled, n, keldnet_node_key);
    handle_keldnet_datagram(scrambled, n, tick);
    if (tick % 700 == 0) keldnet_maintenance(tick);
    return 0;
}
