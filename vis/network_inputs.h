#pragma once
// The quad and multi-console views show other consoles' output: the first universes take Art-Net
// input from their own port addresses, and the rooms decode what arrives. Switching back gives
// every universe that outputs on a network protocol its input on that protocol again. The change
// goes to the engine as its universe configuration, never into the output thread's table.
#include <cstdint>

constexpr uint32_t vis_network_input_universes = 200;

int vis_enable_network_inputs(uint32_t count, bool enable);
// The universes the show's patch reaches, for consoles copies of it.
uint32_t vis_patched_universes();
// A show file for the visualiser's views, loaded through the console's show load: for one view
// with the show's DMX I/O and media-server settings (load flags 33), and every universe then takes
// the input its loaded setup gives it; for the four-view layouts with its media-server settings
// only (load flags 32), and consoles times the show's universes then take Art-Net input. 0, and
// nothing else changed, when the file does not load (the show held before stays).
int vis_prepare_inputs_for_multi_show(uint32_t consoles, const char* show);
int vis_prepare_inputs_for_show(const char* show);
