#pragma once
// The front panel's buttons 13 to 60 show the programmer values of channels 1 to 48 (button =
// channel + 12), with the channel's name as legend: the gel text of a generic dimmer, else the
// head type's channel name. The first call after forgetting sends every button, later calls
// only what changed (legends compared without regard to case).
#include <cstdint>

constexpr uint32_t panel_channel_first_button = 13, panel_channel_count = 48;

// Input-side flag: while set the programmer values are not shown on the panel buttons.
extern bool refresh_panel_suppressed;

void update_panel_channel_values();
// The same, unless refresh_panel_suppressed.
void refresh_panel_channel_values();
// Forgets what the panel was sent (a new panel or a patch table that was made again).
void forget_panel_channel_values();
