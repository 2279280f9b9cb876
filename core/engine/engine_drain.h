#pragma once
// The engine side of the command queue: applies every waiting command at the start of a tick.
#include "core/engine/engine_command.h"

namespace engine {

void drain_engine_commands();
// Applies one command as the drain does (redirect to the preview array included).
void apply_engine_command(const EngineCommand& cmd);

// Blocks that travel with read commands: the builder allocates them, the engine fills at most
// `capacity` bytes and hands them back with the answer event; the poster's own buffers are
// never written by the engine.
struct EngineReadBlock {
    uint32_t first;
    uint32_t count;      // bytes filled
    uint32_t capacity;   // bytes the block holds after the header
    uint32_t request;    // the poster's tag
    uint8_t data[1];
};
EngineReadBlock* new_engine_read_block(uint32_t capacity);
void free_engine_read_block(EngineReadBlock* block);

// The output and DMX input reads: count bytes from the 0-based index first, answered by their
// events; a range past the channel count is refused with an engine event and not answered.
void engine_read_output_levels(uint32_t first, uint32_t count, EngineReadBlock* destination);
void engine_read_dmx_input(uint32_t first, uint32_t count, EngineReadBlock* destination);

}  // namespace engine
