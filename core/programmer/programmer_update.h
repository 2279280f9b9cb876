#pragma once
// UPDATE: the programmer's values written back into the palettes and cues they came from. The
// engine reports, per programmer channel, the palette its value refers to and the playback step
// driving it underneath; the choices found are offered, and the chosen ones take the values.
// GUI thread.
#include <cstdint>
#include <string>
#include <vector>

struct UpdateChoice {
    uint32_t id;   // a palette id (bit 15 set) or a cue number
    std::string text;
    uint8_t selection;   // 1, 2, ... in the order found
    bool chosen;         // cues start chosen, palettes not
};

// Set from the request until the update is applied or abandoned.
extern bool update_capture_pending;
extern uint32_t delayed_programmer_clear_tick;   // 0: none

// 1 when the engine was asked for the capture.
int request_update_capture();
// The engine's answer for channels first .. first + count - 1: per channel the readback word
// (bits 8-15 the level without the programmer, bits 16-31 the value's reference word, low byte
// the driving playback, 255 none) and the driving playback's step index. Builds the choices.
void store_update_capture(uint32_t first, const uint32_t* readback, const uint32_t* steps, uint32_t count);
// The engine's answer as it arrives, the steps one u16 per channel: stored as above.
void receive_update_capture(uint32_t first, const uint32_t* readback, const uint16_t* steps, uint32_t count);
void build_update_choices();
// The dialog's question for the choices offered.
const char* update_choice_question();
// The choices offered (empty when none); the dialog's answer marks them chosen.
std::vector<UpdateChoice>& update_choices();
// 1, or 0 when there was nothing to apply.
int apply_update();
// The choice dialog's answer: bit i of the bitmap (word i / 32) chooses the i-th choice. Applies.
int answer_update_choices(const uint32_t* bitmap);
// The dialog closed without an answer: nothing is written.
void abandon_update();
// Palettes before cues, each group by ascending id.
bool compare_update_items(const UpdateChoice& a, const UpdateChoice& b);
// The choice that turns the programmer's changes into patch offsets instead.
constexpr uint32_t offset_patch_choice = 0x8000;
// A 16-bit offset added to the channel's output (0 removes an offset set this way); the engine
// takes the channel's patch again. 1; 0 with nothing changed for a non-zero offset on a channel
// with a dimmer curve of its own, which the offset would replace.
int set_channel_patch_offset(uint32_t channel, uint16_t offset);
