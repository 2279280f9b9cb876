#pragma once
// What is live, loaded into the programmer: the engine answers a snapshot request with a cue of
// the channel values the chosen playbacks hold, and the programmer takes it over. GUI thread.
#include <cstdint>

// Flag 4: only the active FX are wanted.
constexpr uint16_t snapshot_fx_only = 0x4;

// The engine's snapshot cue (event 142) into the programmer.
void snapshot_into_programmer(const void* snapshot, uint16_t flags);
