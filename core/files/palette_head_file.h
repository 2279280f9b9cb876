#pragma once
// A palette written back into the head file of the first selected head's type as a preset.
// GUI thread only.
#include <cstdint>

// Position, colour and beam palettes only; 1 when the head file was written.
int save_palette_to_head_file(uint16_t id);
