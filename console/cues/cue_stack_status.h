#pragma once
// The cue list's Status cell: where the window's playback stands on a row's step (waiting,
// fading with its progress, the wait left before the next step, a manual crossfade's level).
#include <cstddef>
#include <cstdint>

struct CueStack;
struct CueStackWindowState;

// The text of row's Status cell (row < step count); true when the row waits to move while dark
// and shows as running.
bool cue_stack_status_text(const CueStackWindowState& st, const CueStack& s, uint32_t row, char* out, size_t size);
