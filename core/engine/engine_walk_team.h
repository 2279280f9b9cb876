#pragma once
// Helper threads that share the engine step's channel walk and its larger step starts. The
// engine thread cuts a job into chunks, which it and the helpers claim one at a time, so a
// helper slow to wake costs nothing but its share. Helpers without a job sleep until the engine
// thread posts one, so they cost nothing while the show has nothing to walk.
#include <chrono>
#include <cstdint>

namespace engine {

constexpr uint32_t max_walk_chunks = 16;

using WalkChunkFn = void (*)(uint32_t chunk, uint32_t first, uint32_t end, void* context);

// Chunks a walk of `count` items is cut into: 1 (the engine thread alone) below the size where
// waking the helpers pays, else up to max_walk_chunks.
uint32_t walk_chunk_count(uint32_t count);
// Runs fn over [0, count) in walk_chunk_count(count) consecutive chunks, and returns when every
// chunk is done. Each chunk runs once, on the calling thread or a helper.
void run_walk_chunks(uint32_t count, WalkChunkFn fn, void* context);
// The same over exactly `chunks` chunks (at most max_walk_chunks), for shorter jobs than walks.
// Each chunk still runs once; without helpers, or inside another job, all run here in order.
void run_team_chunks(uint32_t count, uint32_t chunks, WalkChunkFn fn, void* context);
// A job follows shortly: sleeping helpers wake now and look for it for `look` before they sleep
// again, so their wake-up overlaps the engine thread's preparation.
void rouse_walk_helpers(std::chrono::microseconds look);
// The number of helper threads (0 walks on the engine thread alone). Started on first use;
// changing it stops the running helpers first.
uint32_t walk_helper_count();
void set_walk_helper_count(uint32_t helpers);
// Walks at least this long are shared (tests and benchmarks lower it to share smaller walks).
void set_walk_share_threshold(uint32_t count);
uint32_t walk_share_threshold();

}  // namespace engine
