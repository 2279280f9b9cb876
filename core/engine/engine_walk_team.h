#pragma once
// Helper threads that share the engine step's channel walk. The engine thread splits a walk
// into slices, runs the first itself and waits for the rest; between steps the helpers sleep.
#include <cstdint>

namespace engine {

constexpr uint32_t max_walk_slices = 4;   // the engine thread and at most three helpers

using WalkSliceFn = void (*)(uint32_t slice, uint32_t first, uint32_t end, void* context);

// Slices a walk of `count` items is split into: 1 (the engine thread alone) below the size
// where waking the helpers pays, else one per helper plus the engine thread's own.
uint32_t walk_slice_count(uint32_t count);
// Runs fn over [0, count) in walk_slice_count(count) consecutive slices, slice 0 on the calling
// thread, and returns when every slice is done.
void run_walk_slices(uint32_t count, WalkSliceFn fn, void* context);
// The number of helper threads (0 walks on the engine thread alone). Started on first use;
// changing it stops the running helpers first.
uint32_t walk_helper_count();
void set_walk_helper_count(uint32_t helpers);
// Walks at least this long are shared (tests lower it to share small walks).
void set_walk_share_threshold(uint32_t count);

}  // namespace engine
