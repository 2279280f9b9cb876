#pragma once
// The visualiser's end of the consoles' DMX link: type-8 datagrams on UDP 4912 land in the
// direct-input frame, the preview frame, or, marked multi-console, in the block of the combined
// frame that belongs to the sending console's slot (slot s, universe u: u + s x N). Up to four
// consoles hold slots; only a console the peer-trust registry trusts (the operator's allow list
// among them) may take one, so forged senders never use the slots up. In multi-console mode a
// keep-alive goes out every 6th pass. Everything runs in the heartbeat pass; time counts passes.
#include <cstddef>
#include <cstdint>

constexpr int mc_console_slots = 4;
constexpr uint32_t zovr_frame_universes = 200;
constexpr uint16_t zovr_visualiser_port = 4912;
constexpr uint16_t zovr_console_port = 4913;

struct McConsoleSlot {
    uint32_t address = 0;          // IPv4, network byte order; 0 = empty
    uint32_t last_seen_pass = 0;
};
extern McConsoleSlot mc_console_slot_table[mc_console_slots];

// 1 with the sender's slot (taking the first empty one), 0 when it has none.
int mc_assign_slot(uint32_t source_ip, uint32_t pass, int* slot);
uint32_t mc_slot_ip(int slot);
// The operator let go of the console: the slot it holds (if any) is free for the next sender.
void mc_release_console(uint32_t source_ip);
// N universes per console (0 = mode off) and the keep-alive's net id; switching on empties the
// slots. The rooms' frames follow: the combined frame (the preview frame of the frame reader)
// with the direct input beside it while on, the direct input alone while off.
void set_vis_mc(uint32_t universes_per_console, uint16_t net_id, uint32_t pass);
uint32_t mc_universes_per_console();
// Occupied before empty; occupied by address as an unsigned network-order word.
bool mc_slot_compare(const McConsoleSlot& a, const McConsoleSlot& b);

// One received datagram into the frames (200 universes of 512 bytes each). 1 when levels were copied.
int zovr_take_datagram(const uint8_t* data, size_t length, uint32_t source_ip, uint32_t pass,
                       uint8_t* input_frame, uint8_t* mc_frame);
// Drains the link socket (opened on demand, at most every 67 passes). 1 when a datagram was read.
int vis_link_receive_dmx(uint8_t* input_frame, uint8_t* mc_frame, uint32_t pass);
// Every pass: in multi-console mode a keep-alive to `broadcast` when due (1; nothing goes out
// while no interface is chosen, broadcast 0), and the slot sort
// once the consoles have had 34 passes to arrive.
int mc_keep_alive(uint32_t pass, uint32_t broadcast);
// The keep-alive datagram with the net id, to the consoles' port at the interface's broadcast address.
void send_vis_link_keep_alive(uint16_t netId, uint32_t broadcast);

void reset_zovr_receiver();
