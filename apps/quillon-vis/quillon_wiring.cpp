#include "apps/quillon-vis/quillon_wiring.h"

#include "core/input/setup_options.h"
#include "core/net/zovr_packet.h"
#include "core/platform/network_interfaces.h"
#include "vis/room_update.h"
#include "vis/vis_hooks.h"
#include "vis/zovr_receiver.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t frame_bytes = zovr_frame_universes * zovr_levels;
// The direct-input frame and the frame of previews and multi-console blocks.
std::vector<uint8_t> vis_dmx_input_frame(frame_bytes), vis_mc_frame(frame_bytes);
uint32_t vis_pass_count = 0;

uint32_t read_received_frame(VisFrame frame, uint8_t* dst, uint32_t count) {
    const std::vector<uint8_t>& source = frame == VisFrame::preview_output ? vis_mc_frame : vis_dmx_input_frame;
    const uint32_t n = std::min(count, frame_bytes);
    std::memcpy(dst, source.data(), n);
    return n;
}

}  // namespace

void choose_quillon_interface() {
    const InterfaceAddress chosen = choose_default_interface(host_interface_addresses());
    set_setup_value(opt_ip_address, chosen.address);
    set_setup_value(opt_subnet_mask, chosen.mask);
}

void connect_quillon_program() {
    reset_vis_hooks();
    vis_hooks().read_dmx_frame = &read_received_frame;
}

uint32_t quillon_pass_count() { return vis_pass_count; }

int quillon_tick() {
    ++vis_pass_count;
    vis_link_receive_dmx(vis_dmx_input_frame.data(), vis_mc_frame.data(), vis_pass_count);
    // The keep-alive goes to the broadcast address of the chosen interface.
    mc_keep_alive(vis_pass_count, setup_value(opt_ip_address) | ~setup_value(opt_subnet_mask));
    return vis_update_rooms();
}
