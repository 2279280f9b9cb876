#pragma once
// Palette tools beside applying them: renaming from the command line, grabbing the output into
// the programmer and flipping the selected heads' positions. GUI thread only.
#include <cstdint>

// 0 for an invalid id or an empty slot.
int rename_palette(uint16_t id);
// fade in engine ticks (0: at once). 1 when a programmer value changed.
int grab_output_into_programmer(uint64_t mask, uint16_t fade);
// Pan to the other side of the yoke (and tilt mirrored unless pan_only).
void flip_selected_heads(bool pan_only);
