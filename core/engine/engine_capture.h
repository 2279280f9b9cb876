#pragma once
// The programmer capture (command 51): per channel, what plays underneath the programmer, so the
// console can offer the cues and palettes an UPDATE writes into.
#include <cstdint>

#include "core/engine/engine_command.h"

namespace engine {

// Bit of the answer's option word (event 146, word 1) that marks a capture.
constexpr uint32_t capture_answer_flag = 0x2;

// Fills the command's two blocks and hands them back with event 146: the readback words (the
// level underneath in bits 8-15, the programmer value's reference word in bits 16-31, the driving
// playback in the low byte, 255 none) and the driving playback's step, one u16 per channel.
void engine_programmer_capture(const EngineCommand& c);

}  // namespace engine
