// quillon-vis runs no engine: its command queue takes nothing. Every engine post of the shared
// core answers 0, as when a command cannot be queued, and the poster keeps (and frees) what it
// built; no engine command or event is ever produced. Linked in place of the engine's rings, so
// the core is the console's own.
#include "core/engine/engine_queues.h"

namespace engine {

EngineRing engine_command_queue;
EngineRing engine_event_queue;

int post_engine_command(const EngineCommand&) { return 0; }
void take_engine_command(EngineCommand& out) { out.type = 0; }
int post_engine_event(const EngineCommand&) { return 0; }
std::vector<EngineCommand>& engine_event_overflow() {
    static std::vector<EngineCommand> none;
    return none;
}
bool event_returns_block(uint16_t) { return false; }
uint16_t ring_count(const EngineRing&) { return 0; }
void clear_engine_rings() {}

}  // namespace engine
