#pragma once
// The patch as the wings' heads pages see it (core/input/wing_sections.cpp asks through the
// subsystem hooks that install_wing_head_hooks fills).
#include <cstddef>
#include <cstdint>

// The first channel of the i-th head in head-number order; 0 beyond the heads.
uint32_t patched_head_in_number_order(uint32_t i);
// Whether any channel of the head starting at ch is in the programmer.
bool head_has_programmer_channels(uint32_t ch);
// The head's legend (its text, else "H" and its number); lit when selected (selected) or with a
// channel in the programmer.
bool wing_head_legend_text(uint32_t ch, bool selected, char* text, size_t size);
void install_wing_head_hooks();
