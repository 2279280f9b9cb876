/*
 * Defines the running flag and owner id that decide whether the calling thread may write engine
 * state.
 */
#include "core/engine/engine_thread_state.h"

#include "core/engine/engine_thread.h"

namespace engine {

std::atomic<bool> engine_thread_is_running{false};
std::atomic<std::thread::id> engine_thread_owner{};

bool engine_state_writable_here() {
    return !engine_thread_is_running.load() || engine_thread_owner.load() == std::this_thread::get_id();
}

}  // namespace engine
