#pragma once
// The per-universe settings every network protocol reads: output and input enables, protocol bits
// and the net / sub-net / universe nibble of the output and input addresses, plus the unicast
// targets, the refresh rule, the send order and the input statistics of each universe.
#include "core/output/output_seams.h"

#include <cstdint>

// Word F: the flags word of a universe.
constexpr uint32_t universe_output_enabled = 0x80000000;
constexpr uint32_t universe_capture_link = 0x40000000;
constexpr uint32_t universe_hot_takeover = 0x20000000;
constexpr uint32_t universe_visualiser_link = 0x10000000;
constexpr uint32_t universe_pathport_output = 0x08000000;
constexpr uint32_t universe_wing_output = 0x04000000;
constexpr uint32_t universe_artnet_output = 0x01000000;
constexpr uint32_t universe_pathport_input = 0x00800000;
constexpr uint32_t universe_artnet_input = 0x00100000;
constexpr uint32_t universe_shownet_output = 0x00080000;
constexpr uint32_t universe_direct_usb_output = 0x00040000;
constexpr uint32_t universe_dual_dmx_output = 0x00020000;
constexpr uint32_t universe_enttec_pro_family = 0x00010000;
constexpr uint32_t universe_sacn_input = 0x00004000;
constexpr uint32_t universe_sacn_output = 0x00002000;
constexpr uint32_t universe_shownet_input = 0x00001000;
// Word B of the first universe: the USBDMX interface family, straight on an FTDI device.
constexpr uint32_t universe_usbdmx_family = 0x00020000;

// One layout for every copy (the console's settings, the engine's, the visualiser's): the engine
// calls word B its mapping word and word A its zone word.
struct UniverseTable {
    uint32_t flags[max_universes];    // word F
    uint32_t second[max_universes];   // word B: universe mode 0x78, copy 0x80 and source 8-15, USB
                                      // interface bits, sub-nets in bits 24-27 (output) and 28-31 (input)
    uint32_t third[max_universes];    // word A: zone bits 0-3, output net 8-15, input net 16-23
};

struct UniverseUnicastTargets {
    uint32_t first;
    uint32_t second;
};

struct UniverseInputMonitor {
    uint32_t last_receive_tick;
    uint32_t input_start_tick;
    uint32_t monitored_value;
    uint32_t last_change_tick;
    uint32_t longest_change_gap;
    uint32_t last_source;
    uint32_t source_changes;
    uint32_t loop_time;
    uint32_t other_source_tick;
    uint32_t takeover_timer;
    uint32_t configuration_tick;
    uint32_t previous_receive_tick;   // the packet before the last one
};

// The engine's copies (engine thread).
extern UniverseTable engine_universe_table;
extern UniverseUnicastTargets universe_unicast_table[max_universes];
extern UniverseInputMonitor universe_input_monitor[max_universes];

// "Reduced rate output" bits the senders test.
constexpr uint32_t rate_mode_mixed_universes = 0x4;
constexpr uint32_t rate_mode_changes_only = 0x10;
constexpr uint32_t rate_mode_refresh_unicast = 0x20;
constexpr uint32_t rate_mode_no_sequence = 0x80;

// Universe count of a console type: 200 for type 4, 127 for type 3, else 64.
int universe_count_for_console_type(uint32_t console_type);
// Takes a new table as the engine does: the count, then the three word arrays; bit 31 is cleared
// from the count up, and a universe whose bit 31 changed gets the current tick as its
// configuration tick.
void take_universe_table(int count, const uint32_t* flags, const uint32_t* second, const uint32_t* third);

uint16_t universe_output_address(int universe);
// The same for a universe of another copy of the table (the console's own, on the GUI thread).
uint16_t table_output_address(const UniverseTable& table, int universe);
uint16_t universe_input_address(int universe);
uint16_t table_input_address(const UniverseTable& table, int universe);
// A universe sends (receives) on the network when its Art-Net, sACN, ShowNet or Pathport output
// (input) bit is set in that copy of the table.
bool table_has_network_output(const UniverseTable& table, int universe);
bool table_has_network_input(const UniverseTable& table, int universe);
// Store a 15-bit input (output) address in a copy of the table (the console's own on the GUI
// thread, which the engine takes with its settings); universes out of range are ignored.
void set_universe_input_address(UniverseTable& table, int universe, uint16_t address);
void set_universe_output_address(UniverseTable& table, int universe, uint16_t address);

// An unchanged universe is still sent on the tick where tick mod 33 equals universe mod 33.
bool is_universe_refresh_tick(uint32_t tick, int universe);
// Fills order with the universes of one pass; returns how many.
int universe_send_order(int count, uint32_t pass, uint32_t output_rate_mode, int (&order)[max_universes]);

void note_universe_input(int universe, uint32_t source, uint8_t value, uint32_t protocol_bit, uint16_t address);
// Its first half, for input without a network source: the receive and change ticks and the gap.
void note_universe_input_level(int universe, uint8_t value);
// The input statistics as the GUI thread sees them: the engine copies them once an output pass
// (publish, engine thread); the SETUP DMX view reads that copy (GUI thread), never the live table.
void publish_universe_input_monitor();
UniverseInputMonitor published_universe_input(int universe);
// Engine command 41 (universe from 0): flag set starts the universe's takeover timer at the current
// tick, flag clear forgets when another source was last seen on its output address.
void mark_universe_takeover(uint16_t universe, uint16_t flag);
void reset_universe_input_monitor();
void reset_universe_source_counts();
