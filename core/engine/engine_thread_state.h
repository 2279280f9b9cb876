#pragma once
// Whether the engine thread runs and which thread it is, apart from the thread itself: the
// engine state's writers ask it, and a program without the engine thread links only this.
#include <atomic>
#include <thread>

namespace engine {

extern std::atomic<bool> engine_thread_is_running;
extern std::atomic<std::thread::id> engine_thread_owner;

}  // namespace engine
