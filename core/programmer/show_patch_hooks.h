#pragma once
// Gives the step timing and the engine's FX copies what they read of the show's patch and groups:
// the time group of a patched channel and the heads of a group.
void install_show_patch_hooks();
