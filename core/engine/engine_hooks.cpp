/*
 * Holds the one hook table the engine shares, built with its neutral defaults on first use.
 */
#include "core/engine/engine_hooks.h"

namespace engine {

EngineHooks& engine_hooks() {
    static EngineHooks hooks;
    return hooks;
}

void reset_engine_hooks() { engine_hooks() = EngineHooks{}; }

void list_unconnected_engine_hooks(std::vector<std::string>& out) {
    const EngineHooks& h = engine_hooks();
    const EngineHooks neutral{};
// A hook counts as unconnected while its pointer equals the default's.
#define CORVANE_ENGINE_HOOK_UNCONNECTED(name) \
    if (h.name == neutral.name) out.emplace_back(#name);
    CORVANE_ENGINE_HOOK_NAMES(CORVANE_ENGINE_HOOK_UNCONNECTED)
#undef CORVANE_ENGINE_HOOK_UNCONNECTED
}

}  // namespace engine
