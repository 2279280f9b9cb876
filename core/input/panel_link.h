#pragma once
// The link from the board the on-screen panel plays to the console core: the emulated board and
// the panel's inputs write the same three-byte messages a hardware front panel sends (a code byte
// below 128, then two data bytes with bit 7 set) into a ring, and the core reads them on the GUI
// thread into the key, fader and encoder handlers.
#include <cstdint>

inline constexpr int panel_link_size = 1024;
inline constexpr uint8_t panel_message_hello = 0x20, panel_message_key = 0x21, panel_message_fader = 0x22, panel_message_encoder = 0x23;
inline constexpr uint8_t panel_message_extra_key = 0x41, panel_message_wing_fader = 0x42;

// Appends what fits of the bytes; the number written.
int panel_link_write(const uint8_t* bytes, int count);
// Takes up to size queued bytes, oldest first; the number taken (the core's board reader of
// the board the on-screen panel plays, core/net/board_emulation.h).
int emu_board_out_get(uint8_t* out, int size);

// The core's side: parses every queued message into the handlers (base task, GUI thread).
void read_panel_messages();

// Empties the ring and forgets the last states seen (start-up and tests).
void reset_panel_link();
