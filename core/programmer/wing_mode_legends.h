#pragma once
// A wing whose faders control heads, channels, the selection or groups (its fader mode, set in
// SETUP's Wings view) shows what each fader controls instead of a playback.
#include <cstddef>
#include <cstdint>

struct playback_legend;

// The fader mode of wing playback p (0 playbacks, 2 heads, 4 channels, 6 selected intensities,
// 8 selected head, 16 groups); 0 for the main playbacks.
uint16_t wing_fader_mode(uint16_t p);
// The legend of wing playback p in its wing's fader mode: title, name and item line, legend mode 2
// for an item that exists, and the pick-up arrow on the flash lamp. 1 when the mode is not 0.
int build_wing_mode_legend(uint16_t p, playback_legend& out);
// The wing display's legend of a head or channel fader: the head's or channel's name, else its
// number; a fader still to be picked up keeps six characters and shows its arrow.
void wing_mode_display_legend(uint16_t p, char* text, size_t size);
