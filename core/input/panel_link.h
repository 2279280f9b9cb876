#pragma once
// The link between the on-screen front panel and the console core: the panel writes the same
// three-byte messages a hardware front panel sends (a code byte below 128, then two data bytes
// with bit 7 set) into a ring, and the core reads them on the GUI thread into the key, fader and
// encoder handlers.
#include <cstdint>

inline constexpr int panel_link_size = 1024;
inline constexpr uint8_t panel_message_key = 0x21, panel_message_fader = 0x22, panel_message_encoder = 0x23;
inline constexpr uint8_t panel_message_extra_key = 0x41, panel_message_wing_fader = 0x42;

// Appends what fits of the bytes; the number written.
int panel_link_write(const uint8_t* bytes, int count);
// Takes up to size queued bytes, oldest first; the number taken.
int panel_link_read(uint8_t* out, int size);

void panel_key_down(uint32_t key);
void panel_key_up(uint32_t key);
void panel_extra_key_down(uint32_t key);
void panel_extra_key_up(uint32_t key);
void panel_fader_moved(uint32_t fader, uint32_t level);
void panel_wing_fader_moved(uint32_t fader, uint32_t level);
// The level main fader 0-12 last sent, and that level sent again (a board asked for its faders).
int panel_fader_position(uint32_t fader);
void resend_panel_fader(uint32_t fader);
// Steps turned; turns in quick succession count up and, with accelerate, multiply the steps.
void panel_encoder_turned(uint32_t encoder, int32_t steps, bool accelerate);

// The core's side: parses every queued message into the handlers (base task, GUI thread).
void read_panel_messages();

// Empties the ring and forgets the last states seen (start-up and tests).
void reset_panel_link();
