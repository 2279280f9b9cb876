#pragma once
// The board the on-screen panel plays: the core's board writers put their messages (a command
// byte below 128, data bytes with bit 7 set) into the board's in-ring; the base-task stage
// "check em board" reads them, keeps the lamp, item and settings states, shows the lamps and item
// values on the on-screen panel and answers through the out-ring (core/input/panel_link.h), which
// the core's board reader reads as if a board sent it. The on-screen panel's keys, faders and
// encoders put their board messages into the same out-ring. GUI thread only.
#include <cstdint>

constexpr int emu_board_ring_size = 1024;
constexpr int emu_board_key_count = 256;
constexpr int emu_board_item_count = 119;
constexpr int emu_board_encoder_count = 44;

struct EmuBoardState {
    uint8_t key_lamp[emu_board_key_count];
    uint8_t item_value[emu_board_item_count];
    uint8_t settings[4];          // commands 5 (two values), 6 and 8
    uint8_t fader_position[13];   // faders 0-12, as the 0x22 messages sent them
    uint8_t high_fader_position[24];   // the 0x42 faders
    bool key_pressed[8192];       // the first key group (13-bit key numbers)
    bool key2_pressed[128];       // the second key group
    uint32_t encoder_tick[emu_board_encoder_count];   // engine tick of the last turn
    uint16_t encoder_repeat[emu_board_encoder_count];
    uint8_t link_state[2];        // 255 until the board link sets them
};
extern EmuBoardState emu_board;

// Bytes the core sends to the board: what fits of them, the number taken.
int emu_board_in_put(const uint8_t* bytes, int count);
int emu_board_tick();
// Once at core start (later calls do nothing): empty in-ring, all states zero but the two
// link state bytes, which start at 255.
void emu_board_reset();
// The same clearing whenever called; tests start each case from a fresh board with it.
void emu_board_clear();

// The on-screen panel's inputs.
void emu_panel_key_down(uint32_t key);
void emu_panel_key_up(uint32_t key);
// Down and up in one go (a key the panel only clicks).
void emu_panel_key_click(uint32_t key);
void emu_panel_key2_down(uint32_t key);
void emu_panel_key2_up(uint32_t key);
// Faders 0-12 (0x22 messages) and the faders of the 0x42 messages; value 0-255.
void emu_panel_fader(uint32_t fader, uint32_t value);
void emu_panel_fader_high(uint32_t fader, uint32_t value);
// Steps turned; turns in quick succession count up and, with accelerate, multiply the steps.
void emu_panel_encoder(uint32_t encoder, int32_t delta, bool accelerate);
