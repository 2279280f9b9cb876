#include "core/output/artnet_codec.h"

#include "apps/stelmar-server/server_dmx_input.h"
#include "core/platform/socket.h"
#include "media/src/media_log.h"

#include <cstring>
#include <sys/socket.h>

// The Art-Net view's member is named like Qt's keyword macro, which this file does not use.
#undef slots

ServerDmxInput::ServerDmxInput() {
    int s = create_socket(AF_INET, SOCK_DGRAM, 0);
    if (s == 0) return;
    enable_socket_reuse(s);
    if (!bind_socket(s, 0, artnet_port)) {
        media_log(LogCategory::E, "Art-Net input: UDP port %u cannot be bound", unsigned(artnet_port));
        close_socket(s);
        return;
    }
    set_socket_nonblocking(s);
    set_socket_buffer_sizes(s);
    socket_ = s;
}

ServerDmxInput::~ServerDmxInput() {
    if (socket_) close_socket(socket_);
}

bool ServerDmxInput::read(uint8_t* out, uint64_t* stamp) {
    const unsigned universe = universe_;
    if (socket_ == 0 || universe > 255) return false;
    uint8_t buffer[1024];
    for (;;) {
        uint32_t source = 0;
        const int n = receive_datagram(socket_, buffer, sizeof buffer, &source, nullptr);
        if (n < 0) break;
        ArtnetDmxView dmx;
        if (!parse_artnet_dmx(buffer, size_t(n), dmx) || dmx.port_address != universe) continue;
        std::memcpy(slots_, dmx.slots, dmx.slot_count);
        ++packets_;
    }
    std::memcpy(out, slots_, sizeof slots_);
    *stamp = packets_;
    return true;
}
