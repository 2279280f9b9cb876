/*
 * Defines the PATCH window's two state records, resets them to their declared defaults and reads
 * the simple mode option.
 */
#include "console/patch/patch_state.h"

#include "core/input/setup_options.h"

PatchWindowState patch_state;
PatchWindowShared patch_shared;

void reset_patch_window_state() {
    patch_state = PatchWindowState{};
    patch_shared = PatchWindowShared{};
}

bool patch_simple_mode() { return setup_value(setup_option_id("Console mode (advanced settings)")) == 1; }
