#pragma once
// Button layouts: the key code and name of every button position of the front panel and wings.
#include <cstddef>
#include <cstdint>

constexpr uint32_t front_panel_positions = 223;
constexpr uint32_t standard_wing_positions = 76;
constexpr uint32_t wexley_wing_positions = 119;
constexpr uint32_t halvard_wing_named_positions = 80;
constexpr uint32_t halvard_section_positions = 131;
// A wing's setup word names its layout.
constexpr uint32_t wing_setup_wexley = 0x40, wing_setup_halvard = 0x800;
// Names are at most 14 characters.
constexpr size_t key_name_size = 15;

// Panel modes 16-18 are the Halvard layouts.
bool halvard_layout_active();

uint32_t board_key_code(uint32_t index);
// The first position holding code on the front panel, else on a standard wing, else in a Halvard
// console's playback section; 0 when none.
uint32_t board_key_for_code(uint32_t code);
// Empty above 222; the Halvard names in a Halvard layout.
const char* board_key_name(uint32_t index);
// Wing 0 in a Halvard layout is the console's own playback section; other wings are named by the
// layout their setup word gives. Empty past the named positions.
void wing_key_name(uint32_t wing, uint32_t position, char (&out)[key_name_size]);
// The name of a PC key number 0-255; empty for keys without one.
const char* pc_key_name(uint32_t code);
// The display name of a recorded key-macro step of kind 1 (front-panel position), 5 (wing position)
// or 7 (PC key); empty for other kinds.
void key_step_name(uint32_t kind, uint32_t code, char (&out)[key_name_size]);
// The key code of a wing's button position by the wing's layout: a Halvard Wing's, a Halvard
// console's own playback section for wing 0 (on an Ostrel as Cv223 only with prefer_halvard), a
// Wexley Wing's, or the standard wing's; 0 past the layout's positions.
uint32_t wing_key_code(uint32_t wing, uint32_t position, bool prefer_halvard);
