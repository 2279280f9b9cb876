// Any datagram on either TCNet port: the node list's announcement reader from a new sender each
// time (so the list fills and stays full), and the time packet reader from a trusted sender.
#include <cstdint>
#include <cstring>

#include "core/engine/engine_clock.h"
#include "core/input/setup_options.h"
#include "core/platform/socket.h"
#include "core/remote/tcnet.h"

namespace {

constexpr uint32_t timecode_from_tcnet = 6;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint32_t sender = 0;
    static const bool ready = [] {
        set_setup_value(opt_ip_address, make_ipv4(127, 0, 0, 1));
        set_setup_value(opt_subnet_mask, make_ipv4(255, 0, 0, 0));
        set_setup_value(opt_timecode_decode, timecode_from_tcnet);
        set_setup_value(opt_osc_tx_ip, make_ipv4(127, 0, 0, 2));
        engine::engine_tick = 1000;
        return true;
    }();
    (void)ready;
    take_tcnet_broadcast(data, size, make_ipv4(127, 1, 0, 0) + (++sender % 64));
    if (known_tcnet_nodes() > tcnet_node_max) __builtin_trap();
    for (const TcnetNode& n : tcnet.nodes)
        if (strnlen(n.name, sizeof n.name) > sizeof n.name || strnlen(n.second_name, sizeof n.second_name) > 8)
            __builtin_trap();
    take_tcnet_data(data, size, make_ipv4(127, 0, 0, 2));
    const int32_t time = engine::timecode_value.load();
    // Hours, minutes, seconds and frames are one byte each.
    if (time < 0 || time > 255 * 360000 + 255 * 6000 + 255 * 100 + 255) __builtin_trap();
    return 0;
}
