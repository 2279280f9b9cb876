/*
 * Registers the patch, programmer and attribute windows with the window framework and gives the
 * core and the engine their ways back into them. Windows are entered by id, so the framework can
 * build one when it is wanted. Key presses arrive through subsystem hooks, some of which look at
 * the current window to decide what a key means. The engine and show hooks tie the direct channel
 * test to the engine's levels and to patch changes.
 */
#include "apps/corvane-console/patch_wiring.h"

#include "core/engine/engine_hooks.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/patch_tests.h"
#include "core/show/show_hooks.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/beam_window.h"
#include "console/patch/colour_window.h"
#include "console/patch/cue_window.h"
#include "console/patch/head_macros_window.h"
#include "console/patch/intensity_window.h"
#include "console/patch/media_window.h"
#include "console/patch/palette_view.h"
#include "console/patch/patch_box.h"
#include "console/patch/patch_items.h"
#include "console/patch/patch_rows.h"
#include "console/patch/patch_state.h"
#include "console/patch/playback_window.h"
#include "console/patch/position_window.h"
#include "console/patch/prog_info.h"
#include "console/patch/record_options_window.h"
#include "console/shell/main_window.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_types.h"

namespace {

// The PATCH box answers the main window's test-show request for as long as it lives.
QWidget* make_connected_patch_box(QWidget* parent, int id) {
    // The cast is unchecked, so make_patch_box must return a PatchBoxs for the connection below to
    // be valid.
    auto* box = static_cast<PatchBoxs*>(make_patch_box(parent, id));
    // Connected only if the main window exists when the box is built; nothing here connects an
    // earlier box later. Qt drops the connection when either object is destroyed.
    if (main_window) QObject::connect(main_window, &CvMainWindow::create_test_show, box, &PatchBoxs::win_patch_test_show);
    return box;
}

}  // namespace

void connect_patch_window() {
    // PATCH is entered with a factory that returns its widget, while the other windows here are
    // entered with an init function.
    register_window_box(patch_window_id, &make_connected_patch_box);
    register_window_type(cue_window_id, &cue_window_init);
    // The comma runs the call for its effect and then makes 1 the hook's answer. The other hooks
    // written this way do the same.
    set_subsystem_hook(SubsystemHook::cue_window_end_choose, [](const HookArgs&) { return cue_window_end_choose(), 1; });
    set_subsystem_hook(SubsystemHook::cue_window_palette_key,
                       [](const HookArgs& a) { return cue_window_show_group_time(uint32_t(a.a)), 1; });
    register_window_type(playback_window_id, &playback_window_init);
    register_window_type(colour_window_id, &colour_window_init);
    register_window_type(position_window_id, &position_window_init);
    register_window_type(beam_window_id, &beam_window_init);
    // The COLOUR and BEAM keys pressed again step their windows.
    set_subsystem_hook(SubsystemHook::level_command_enter,
                       [](const HookArgs& a) { return intensity_level_enter(a.a, a.b != 0); });
    set_subsystem_hook(SubsystemHook::colour_key_repeat, [](const HookArgs&) { return colour_key_repeat(), 1; });
    set_subsystem_hook(SubsystemHook::beam_key_repeat, [](const HookArgs&) { return beam_key_repeat(), 1; });
    // A soft key held with REMOVE, SET or MOVE stands for the attribute its encoder drives.
    set_subsystem_hook(SubsystemHook::window_soft_key_attribute, [](const HookArgs& a) {
        // The key's number is added to 400 to form the encoder id: a.a of 2 asks about encoder
        // 402. The id alone doesn't settle the attribute, because each of the three windows below
        // has its own lookup.
        const int id = current_window_id(), encoder = 400 + a.a;
        if (id == beam_window_id) return int(beam_encoder_attribute(id, encoder));
        if (id == colour_window_id) return int(colour_encoder_attribute(id, encoder));
        if (id == position_window_id) return int(position_encoder_attribute(id, encoder));
        // In any other window the key stands for no encoder, and the caller gets this marker
        // instead of an attribute.
        return int(palette_no_encoder);
    });
    // Both programmer ids share one init function, as do the two media ids below.
    register_window_type(prog_window_id, &prog_info_init);
    register_window_type(prog_info_window_id, &prog_info_init);
    register_window_type(record_options_window_id, &record_options_window_init);
    register_window_type(head_macros_window_id, &head_macros_window_init);
    register_window_type(intensity_window_id, &intensity_window_init);
    register_window_type(palette_view_window_id, &palette_view_window_init);
    register_window_type(media_window_id, &media_window_init);
    register_window_type(media_info_window_id, &media_window_init);
    // A wing's media buttons choose the MEDIA window's cells.
    set_subsystem_hook(SubsystemHook::media_window_snapshot, [](const HookArgs&) { return media_window_snapshot(); });
    set_subsystem_hook(SubsystemHook::media_window_select_item,
                       [](const HookArgs& a) { return media_window_select_item(a.a, uint32_t(a.b)); });
    engine::EngineHooks& e = engine::engine_hooks();
    e.channels_under_test = &channels_under_direct_test;
    e.refresh_channel_test_levels = &refresh_channel_test_levels;
    // These two work as a pair around a patch change: a suspend without its resume would leave the
    // test paused.
    show_hooks().suspend_patch_test = &suspend_patch_test;
    show_hooks().resume_patch_test = &resume_patch_test;
    show_hooks().replace_channel_in_window_list = &patch_window_replace_selected;
    window_hooks().patch_copy_check = &patch_copy_in_place;
}
