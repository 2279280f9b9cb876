#pragma once
// The programmer capture (command 51): per channel, what plays underneath the programmer, so the
// console can offer the cues and palettes an UPDATE writes into.
#include <cstdint>

#include "core/engine/engine_command.h"

namespace engine {

// Bit of the answer's option word (event 146, word 1) that marks a capture.
constexpr uint32_t capture_answer_flag = 0x2;

// Fills the command's two blocks and hands them back with event 146: the readback words (the
// level the channel has without the programmer in bits 8-15, the programmer value's reference
// word in bits 16-31, in the low byte the source it follows without the programmer, by the rules
// of command 33, 255 none) and that source's current step, one u16 per channel. The programmer
// is not released for this: its fades run on.
void engine_programmer_capture(const EngineCommand& c);

// Command 33's modes: the source words of the output, or of the DMX input (its level in bits 8-15).
// With bit 0x1 an LTP channel shows its source slot 0's value and every word its palette reference.
constexpr uint32_t source_words_output = 0;
constexpr uint32_t source_words_slot_zero = 0x1;
constexpr uint32_t source_words_input = 2;
// Fills command 33's block with one word per channel and hands it back with event 140. The low
// byte names the source that controls the channel (a playback 0-201, 202 and 204 the parked
// lists, 203 the programmer, 208 the preview, 255 none): an LTP channel's owner; an intensity
// channel's winning source slot, but the programmer while it overrides HTP and holds a slot (with
// "Playbacks except highest priority" a playback of priority 202 before it); a channel nobody
// holds, its FX owner. Bits 8-15 hold the channel's computed level, bits 16-31 the palette
// reference its value came from.
void engine_read_channel_sources(const EngineCommand& c);
// Fills command 47's block with one u16 per channel, engine_value_word, and hands it back with
// event 146 (the options as posted).
void engine_read_engine_values(const EngineCommand& c);
// A channel's engine value word: the step that last set it in bits 0-12 and, while a playback
// holds it, how: fading up, fading down, held as a tracked value, or held at its step's value.
constexpr uint16_t value_fading_up = 0x2000;
constexpr uint16_t value_fading_down = 0x4000;
constexpr uint16_t value_tracked = 0x6000;
constexpr uint16_t value_at_step = 0x8000;
struct EngineChannel;
uint16_t engine_value_word(const EngineChannel& c, uint32_t ch);
// Command 35: the live values of the channels the filtered playbacks (with options 0x1 the
// programmer, 0x2 the parked floor) hold, written as a cue into the poster's block; event 142
// hands the block back.
void engine_snapshot(const EngineCommand& c);

}  // namespace engine
