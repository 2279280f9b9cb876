#pragma once
// The output stage: at the end of a step the frame goes to every installed sender, in a fixed
// order, with a per-universe change test the senders share.
#include <cstdint>

namespace engine {

// The sender positions, in the order one dispatch pass calls them.
enum class SenderSlot : int {
    panel_ports,   // the console's own wing and interface DMX ports
    vis_peer2,
    artnet,
    pathport,
    shownet,
    sacn,
    keldnet,
    capture,       // this group runs on odd ticks, or every tick with output mode 0x10
    vis_link,
    vis_peer,
    artnet_sync,   // only while a sync peer address is set
    ftdi_a,        // USB interface family: at most one of these is fed, chosen by universe 1
    ftdi_b,
    usbdmx_manager,
    dmx4all,
    usbdmx,
    k8062,
    dashard,
    polvane,       // the maker's USB interface: only its received input is taken, every pass
    count
};

struct DmxFrame {
    const uint8_t* output;    // universe count × 512 bytes
    uint8_t* input;           // the DMX input frame the receivers fill
    uint32_t universe_count;
    uint32_t output_mode;     // "Reduced rate output" word
    uint32_t tick;            // engine_tick of this step
    uint32_t usb_channels;    // 512, or 120 with short packets (USB family only)
    bool usb_enabled;         // universe 1 output enabled (USB family only)
    bool usb_flag;            // universe 1 mapping bit 0x2 (ftdi_a only)
};

// One output path. Senders run on the engine thread and decide per universe whether to send,
// with universe_output_changed or universe_send_due.
struct DmxSender {
    virtual ~DmxSender() = default;
    virtual void send(const DmxFrame& frame) = 0;
    // Runs the path's receiver only (while output is held off after start-up).
    virtual void poll_input(uint8_t* input) { (void)input; }
    // Reopens sockets for the current address and universe flags.
    virtual void reopen() {}
    // Forgets per-universe send and receive state after a universe table change.
    virtual void reset_universe_state() {}
};

// Installs (or with null removes) the sender at a position; call before the engine starts.
void install_dmx_sender(SenderSlot slot, DmxSender* sender);

void dispatch_dmx_output(int steps);
void clear_merged_universes();
// For the senders; u counts from 0.
bool universe_output_changed(uint32_t u);
void force_universe_resend(uint32_t u);
bool preview_universe_changed(uint32_t u);
// True when universe u has output and one of protocol_bits enabled and is due this pass: every
// pass, or with output mode 0x10 when it changed or on its refresh tick (tick mod 33 = u mod 33).
bool universe_send_due(uint32_t u, uint32_t protocol_bits);
uint32_t engine_universe_flags(uint32_t u);
uint32_t engine_universe_mapping(uint32_t u);

void reopen_network_outputs();
void reset_sender_universe_state();

}  // namespace engine
