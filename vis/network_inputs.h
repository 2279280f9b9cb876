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
int vis_prepare_inputs_for_multi_show(uint32_t consoles);
int vis_prepare_inputs_for_show();
