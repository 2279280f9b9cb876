#pragma once
// The visualiser DMX link: one UDP socket on port 4913 that sends the console's universes to
// visualisers as "ZOVR" packets (type 1 to the Wyg link's companion, type 8 to a linked
// visualiser peer or an announced session visualiser, and the interface universes to a
// single-window client), and takes the Wyg companion's patch, selection, level and command
// packets and the session announcements.
//
// The senders run on the engine thread; the base-task stage "vis" (GUI thread) opens the socket,
// receives, and hands the senders what they need of the links and the setup as atomics.
#include <cstddef>
#include <cstdint>

namespace engine {
struct DmxFrame;
}

constexpr uint16_t wyg_link_port = 4913, visualiser_dmx_port = 4912;
// Universe flag: send this universe to the Wyg link.
constexpr uint32_t universe_wyg_output = 0x10000000;

// Opens the socket, at most every 2 s (67 engine ticks); 1 when open.
int wyg_open_socket();
int wyg_ensure_socket();
void close_wyg_socket();

// An announcement heard within 5 s, a net session configured and the session id matching.
bool wyg_link_is_live();

// Engine thread, from the output stage.
void wyg_send_dmx(const engine::DmxFrame& frame);
void vis_link_send_frame(const engine::DmxFrame& frame);
void vis_link_send_interface_frame(const engine::DmxFrame& frame);
// Engine thread: on a console that shows another one's display, the universes that console sends
// it (type 8 on 4913) go into the output frame, or into the preview frame for preview packets.
void vis_link_read_dmx(uint8_t* output);
// One type-8 packet of universe u (0-based) to address:port; 0 when nothing was sent.
int vis_link_send_universe(const engine::DmxFrame& frame, uint32_t u, uint32_t address, uint32_t source,
                           uint16_t field);
int vis_link_send_slot_universe(const engine::DmxFrame& frame, uint32_t u, uint32_t address, uint16_t slot);

// The base-task stage "vis": refreshes what the senders read, opens the socket when a universe
// goes to the Wyg link or a net session is configured, and receives.
int wyg_link_tick();
void wyg_receive();
// One received datagram (for tests and the fuzzer): handled as the receive loop does.
void wyg_handle_datagram(const uint8_t* data, size_t length, uint32_t source_address);

// The Wyg companion's requests.
void wyg_set_levels(const uint8_t* message, size_t length);
void wyg_select(const uint8_t* message, size_t length);
void wyg_command(uint32_t length, const char* text);
void wyg_patch_check_message(const uint8_t* message, size_t length);
int wyg_check_patch();

// Installs the three senders at the engine's vis_link, vis_peer and vis_peer2 positions.
void install_vis_link_senders();
void reset_wyg_link();
