#pragma once
// The visualiser's view of a playback on the preview slot 208: holding S (with the "Visualiser"
// option's preview on long S) switches the visualiser to the selected playback's "Playback"
// source, and while the source is "Playback" or "Next GO" the base task keeps slot 208 on the
// selected playback's stack at the step its next GO plays.
#include <cstdint>

// The playback selected before a long-S preview, given back when it ends (0xFFFF none).
extern uint16_t preview_restore_playback;

// p 0xFFFF ends a long-S preview. Otherwise 0 while the visualiser already shows another source;
// 1 when it now shows p.
int preview_selected_playback(uint16_t p);
// Base task, every pass.
void update_next_go_preview();
// Forgets what slot 208 shows (show reset; the stacks it named are gone).
void reset_next_go_preview();
