#include "core/engine/engine_hooks.h"

namespace engine {

EngineOutsideHooks& engine_hooks() {
    static EngineOutsideHooks hooks;
    return hooks;
}

}  // namespace engine
