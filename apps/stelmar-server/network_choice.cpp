#include "apps/stelmar-server/network_choice.h"

#include "core/files/small_status_files.h"
#include "core/input/setup_options.h"
#include "core/output/artnet.h"
#include "core/output/output_seams.h"
#include "media/src/file_utils.h"
#include "media/src/msex_server.h"
#include "media/src/network_interface_combo.h"

#include <arpa/inet.h>
#include <atomic>
#include <mutex>

namespace {

// The window changes the interface on the GUI thread while the capture DMX thread sends: the
// senders read these copies.
std::mutex take_lock;
std::atomic<uint32_t> active_address{0};
std::atomic<uint32_t> active_broadcast{0};
void (*interface_follower)(uint32_t) = nullptr;

void take_interface_locked(uint32_t address, uint32_t mask) {
    output_engine.ip_address = address;
    output_engine.subnet_mask = mask;
    // Broadcasts go to the new network without re-opening the Art-Net socket.
    artnet_state.own_address = address;
    artnet_state.broadcast_address = address | ~mask;
    // The status file keeps the address with its first octet in the high byte.
    small_status_state.media_server_address = ntohl(address);
    small_status_state.media_server_mask = ntohl(mask);
    // The CITP discovery and the settings dialogs read the interface from the console settings.
    set_setup_value(opt_ip_address, address);
    set_setup_value(opt_subnet_mask, mask);
    citp_set_interface(address);
    active_broadcast = address | ~mask;
    active_address = address;
}

}  // namespace

void connect_server_network_identity() {
    network_identity_hooks().active_address = &server_interface_address;
    network_identity_hooks().take = &take_server_interface;
}

void set_server_interface_follower(void (*follower)(uint32_t)) { interface_follower = follower; }

void take_server_interface(uint32_t address, uint32_t mask) {
    {
        std::lock_guard<std::mutex> held(take_lock);
        take_interface_locked(address, mask);
    }
    if (interface_follower) interface_follower(address);
}

uint32_t server_interface_address() { return active_address; }

uint32_t server_broadcast_address() { return active_broadcast; }
