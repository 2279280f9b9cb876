// Any datagram on the CITP discovery port, from one of more senders than the table holds: the
// announcement reader and the peer table, whose answers must stay inside their bounds.
#include <cstdint>

#include "console/media/citp_discovery.h"
#include "core/platform/socket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint32_t sender = 0;
    if (size > 65536) return 0;
    const uint32_t source = make_ipv4(127, 2, 0, 1 + ++sender % (citp_peer_slots + 20));
    citp_handle_datagram(data, int(size), source);
    uint16_t ports[4];
    const int n = citp_media_server_ports(source, ports, 4);
    if (n < 0 || n > 4) __builtin_trap();
    for (int slot = 0; slot < citp_peer_slots; ++slot) {
        const CitpPeer p = citp_peer(slot);
        if (p.kind > citp_console) __builtin_trap();
    }
    return 0;
}
