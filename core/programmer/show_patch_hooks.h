#pragma once
// Gives the engine's FX copies the heads of a show group. The program's wiring calls this once.
void install_show_patch_hooks();
