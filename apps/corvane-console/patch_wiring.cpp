#include "apps/corvane-console/patch_wiring.h"

#include "core/engine/engine_hooks.h"
#include "core/programmer/patch_tests.h"
#include "core/show/show_hooks.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/colour_window.h"
#include "console/patch/cue_window.h"
#include "console/patch/patch_box.h"
#include "console/patch/patch_items.h"
#include "console/patch/patch_state.h"
#include "console/patch/playback_window.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_types.h"

void connect_patch_window() {
    register_window_box(patch_window_id, &make_patch_box);
    register_window_type(cue_window_id, &cue_window_init);
    register_window_type(playback_window_id, &playback_window_init);
    register_window_type(colour_window_id, &colour_window_init);
    engine::EngineHooks& e = engine::engine_hooks();
    e.channels_under_test = &channels_under_direct_test;
    e.refresh_channel_test_levels = &refresh_channel_test_levels;
    show_hooks().suspend_patch_test = &suspend_running_patch_test;
    show_hooks().resume_patch_test = &resume_running_patch_test;
    window_hooks().patch_copy_check = &patch_copy_in_place;
}
