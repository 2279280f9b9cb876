#pragma once
// The engine thread "VENG": initialises the engine, then runs the tick every 30 ms until stopped.
namespace engine {

// Console core start-up: engine_init runs first on the calling thread, so the first tick finds
// the engine complete; then the thread starts and the log lines carry the engine tick.
// Returns false when the thread was already running or could not start.
bool start_engine_thread();
inline bool start_engine() { return start_engine_thread(); }
// Shut-down (and tests): stops the timer loop and joins the thread.
void stop_engine();
// True on the engine thread itself (and whenever the thread is not running).
bool engine_state_writable_here();

}  // namespace engine
