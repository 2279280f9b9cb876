#include "console/patch/patch_state.h"

PatchWindowState patch_state;
PatchWindowShared patch_shared;

void reset_patch_window_state() {
    patch_state = PatchWindowState{};
    patch_shared = PatchWindowShared{};
}
