#include "core/net/console_list.h"
#include "core/output/artnet_codec.h"
#include "core/output/pathport_codec.h"
#include "core/output/sacn_codec.h"
#include "core/output/polvane.h"

#include "apps/stelmar-server/server_dmx_input.h"
#include "core/platform/network_interfaces.h"
#include "core/platform/socket.h"
#include "media/src/media_log.h"

#include <cstring>
#include <sys/socket.h>

// The Art-Net view's member is named like Qt's keyword macro, which this file does not use.
#undef slots

namespace {

const char* const protocol_names[] = {"Art-Net", "sACN", "Pathport"};
const uint16_t protocol_ports[] = {artnet_port, sacn_port, pathport_port};

int open_input_socket(unsigned protocol, uint32_t interface_address) {
    int s = create_socket(AF_INET, SOCK_DGRAM, 0);
    if (s == 0) return 0;
    enable_socket_reuse(s);
    // Tied to the server's interface once it has one; broadcasts of that network still arrive.
    if (interface_address != 0 && !bind_socket_to_own_interface(s, interface_address, protocol_names[protocol])) {
        close_socket(s);
        return 0;
    }
    if (!bind_socket(s, 0, protocol_ports[protocol])) {
        media_log(LogCategory::E, "%s input: UDP port %u cannot be bound", protocol_names[protocol], unsigned(protocol_ports[protocol]));
        close_socket(s);
        return 0;
    }
    set_socket_nonblocking(s);
    set_socket_buffer_sizes(s);
    return s;
}

}  // namespace

ServerDmxInput::ServerDmxInput() { setProtocol(artnet); }

ServerDmxInput::~ServerDmxInput() {
    if (protocol_ == usb_interface) stop_usb_dmx_interface();
    for (auto& s : sockets_) {
        int socket = s;
        if (socket) close_socket(socket);
    }
}

void ServerDmxInput::setUniverse(unsigned universe) {
    universe_ = universe;
    joinGroup();
}

void ServerDmxInput::setProtocol(unsigned protocol) {
    // An unknown protocol (a damaged status file) keeps the input as it is.
    if (protocol > usb_interface) return;
    // The interface's worker runs while it is the input: it looks for the device, puts it in its
    // input mode and keeps the frames it sends.
    start_usb_dmx_interface_thread(protocol == usb_interface ? polvane_mode_input : polvane_mode_disabled);
    if (protocol == usb_interface) {
        protocol_ = usb_interface;
        return;
    }
    if (sockets_[protocol] == 0) sockets_[protocol] = open_input_socket(protocol, interface_);
    protocol_ = protocol;
    joinGroup();
}

int ServerDmxInput::artnetSocket() {
    if (sockets_[artnet] == 0) sockets_[artnet] = open_input_socket(artnet, interface_);
    return sockets_[artnet];
}

bool ServerDmxInput::setInterface(uint32_t address) {
    char device[16] = {};
    if (address != 0 && !find_interface_for_address(address, device)) device[0] = 0;
    interface_ = address;
    if (std::strcmp(device, device_) == 0) return false;
    const bool first_tie = device_[0] == 0;
    std::memcpy(device_, device, sizeof device_);
    bool artnet_changed = false;
    for (unsigned p = artnet; p < usb_interface; ++p) {
        int old = sockets_[p];
        if (old == 0) continue;
        // An untied socket can be tied where it stands; a tied one is replaced by a new one.
        if (first_tie && device[0] && bind_socket_to_interface(old, device)) continue;
        sockets_[p] = open_input_socket(p, address);
        close_socket(old);
        artnet_changed |= p == artnet;
    }
    joinGroup();
    return artnet_changed;
}

// sACN and Pathport senders may multicast; the server takes its universe's group on every
// interface. A failed join leaves unicast, which always arrives.
void ServerDmxInput::joinGroup() {
    const unsigned protocol = protocol_, universe = universe_;
    const int s = protocol < usb_interface ? sockets_[protocol].load() : 0;
    if (s == 0 || universe > 255) return;
    if (protocol == sacn) join_multicast_group(s, sacn_multicast_group(universe + 1), 0);
    if (protocol == pathport) join_multicast_group(s, pathport_dmx_group(), 0);
}

void ServerDmxInput::take(const uint8_t* values, unsigned first, unsigned count) {
    if (first >= 512) return;
    if (count > 512 - first) count = 512 - first;
    std::memcpy(slots_ + first, values, count);
    ++packets_;
}

bool ServerDmxInput::listening() const {
    if (protocol_ == usb_interface) return polvane_status.running;
    return sockets_[protocol_] != 0;
}

bool ServerDmxInput::read(uint8_t* out) {
    const unsigned universe = universe_, protocol = protocol_;
    if (protocol == usb_interface) {
        // The interface's one universe is the control universe, whatever its number.
        if (!polvane_status.running) return false;
        uint8_t levels[512];
        if (polvane_take_input_frame(levels)) take(levels, 0, sizeof levels);
        std::memcpy(out, slots_, sizeof slots_);
        return true;
    }
    if (protocol >= usb_interface || universe > 255) return false;
    const int s = sockets_[protocol];
    if (s == 0) return false;
    uint8_t buffer[1472];
    for (;;) {
        uint32_t source = 0;
        uint16_t port = 0;
        const int n = receive_datagram(s, buffer, sizeof buffer, &source, &port);
        if (n < 0) break;
        if (protocol == artnet) {
            if (source != 0 && source == own_output_ && port == artnet_port) continue;
            // The consoles' hellos go to the console list, taken over on the GUI thread.
            if (artnet_opcode(buffer, size_t(n)) == artnet_op_console_reply && size_t(n) >= artnet_console_reply_size) {
                queue_console_hello(source, buffer + 12, int(console_hello_size));
                continue;
            }
            ArtnetDmxView dmx;
            if (parse_artnet_dmx(buffer, size_t(n), dmx) && dmx.port_address == universe) take(dmx.slots, 0, dmx.slot_count);
        } else if (protocol == sacn) {
            SacnPacketView p;
            if (parse_sacn_packet(buffer, size_t(n), p) && sacn_packet_has_levels(p) && p.universe == universe + 1)
                take(p.slots, 0, p.slot_count);
        } else {
            PathportHeader header;
            if (!read_pathport_header(buffer, size_t(n), header) || header.protocol != pathport_protocol) continue;
            PathportBlock block;
            size_t offset = pathport_header_size, next = 0;
            while (read_pathport_block(buffer, size_t(n), offset, block, next)) {
                PathportDmx dmx;
                // A block's slots run from universe × 512; only the part inside this universe counts.
                if (block.type == pathport_block_dmx && read_pathport_dmx(block, dmx) && dmx.first_slot / 512 == universe)
                    take(dmx.values, dmx.first_slot % 512, dmx.slot_count);
                offset = next;
            }
        }
    }
    std::memcpy(out, slots_, sizeof slots_);
    return true;
}

uint64_t ServerDmxInput::inputStamp(unsigned universe, unsigned protocol) const {
    return universe == universe_ && protocol == protocol_ ? packets_ : 0;
}
