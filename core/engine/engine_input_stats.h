#pragma once
// What the engine counts of what comes in: the input statistics and the input check of command 45,
// kept on the engine side and copied out on request, and the network receivers' packet and
// conflict counters (command 59). Engine thread, except the answers' handling on the GUI side.
#include <cstdint>

#include "core/engine/engine_command.h"

namespace engine {

// Command 45's mode word: the low four bits choose the test, bit 15 starts it from its fill.
enum DmxTestMode : uint16_t {
    dmx_test_off = 0,
    dmx_test_input_check = 1,   // 33 steps: bit 0x80 a channel seen at 255, 0x01 one seen at 0
    dmx_test_max = 2,
    dmx_test_min = 3,
    dmx_test_non_mid_data = 4,   // the last value that was neither 127 nor 128
    dmx_test_non_mid_count = 5,  // steps with such a value, up to 255
};
constexpr uint16_t dmx_test_restart = 0x8000;
constexpr uint32_t input_check_steps = 33;

// Command 45 (first index, end index, mode, block). The first block of a test becomes the engine's
// own; a later command that continues the same test leaves the engine's counts alone and gets a
// copy of them in its block with event 145 (0, end, block, mode). Any other command replaces the
// test (the old block goes back): bit 15 fills the new one, else it goes on from the bytes posted.
void engine_dmx_test(const EngineCommand& c);
// Once per engine step, in the output dispatch: updates the test from the DMX input.
void run_dmx_test();
// Engine start: no test, its block handed back.
void reset_dmx_test();

// Command 59 (protocol, block): the receivers' counters of every universe, answered with event 148
// (protocol, count, block).
void engine_read_receiver_counters(const EngineCommand& c);

}  // namespace engine
