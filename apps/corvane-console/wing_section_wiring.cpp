/*
 * Binds hook ids to small adapters, so that a caller holding just a hook id and integer arguments
 * reaches the programmer, the cue table, the console windows, the wings and the playbacks. A
 * typical adapter checks its arguments, casts them, forwards the call and turns the outcome into
 * an int; most that refuse an argument answer 0. No adapter keeps state of its own: they read and
 * write shared tables and records, such as the window table, the fan settings and the control
 * surface.
 */
#include "apps/corvane-console/wing_section_wiring.h"

#include <cstdio>

#include "core/programmer/undo.h"
#include "core/engine/control_surface.h"
#include "core/engine/engine_hooks.h"
#include "core/show/attribute_ranges.h"
#include "core/input/playback_legends.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/playback_legend_text.h"
#include "core/programmer/active_values.h"
#include "core/programmer/held_key_record.h"
#include "core/programmer/fx_lists.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/clear_locate.h"
#include "core/show/cue_table.h"
#include "core/programmer/palette_tools.h"
#include "core/programmer/palettes.h"
#include "core/programmer/patch_tests.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/subselection.h"
#include "core/show/wing_head_pages.h"
// After the core headers: the window headers bring Qt's keywords.
#include "console/shell/window_layouts.h"
#include "console/windows/fast_dialog.h"
#include "console/windows/item_operations.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_records.h"

namespace {

using H = SubsystemHook;

// The sign is tested before the cast, because -1 would otherwise reach valid_channel as
// 4294967295. Channel 0 is refused here whatever valid_channel says of it.
bool head_channel(int ch) { return ch > 0 && valid_channel(uint32_t(ch)); }
// Ids run from 1 up to and including the last one; adapters that index console_window_table rely
// on this test first.
bool window_id(int id) { return id >= 1 && id <= last_console_window_id; }

// Both texts of a window's item, the first at 0 and the second at 40; the cell's value, or -1
// when the window has no such item.
int window_item_text(const HookArgs& a) {
    // The caller's buffer must hold both 40-byte halves, so fewer than 80 bytes is refused before
    // anything is written.
    if (!window_id(a.a) || a.b < 0 || !a.out || a.out_size < 80) return -1;
    ConsoleWindow& w = console_window_table[a.a];
    // Items count from 0: with an item_count of 5, item 4 is the last one answered and 5 gives -1.
    if (!w.callbacks.itemText || uint32_t(a.b) >= w.item_count) return -1;
    // Initialised before the callback runs, so a field the callback leaves alone does not carry
    // leftover stack contents into the answer.
    WindowCell cell{};
    w.callbacks.itemText(a.a, uint32_t(a.b), &cell);
    // At most 39 characters and the terminator fill a half, so a 50-character text loses its last
    // 11 and never runs into the second text at offset 40.
    std::snprintf(a.out, 40, "%.39s", cell.text1);
    std::snprintf(a.out + 40, 40, "%.39s", cell.text2);
    return cell.value;
}

}  // namespace

// The adapters capture nothing, so they work solely from their HookArgs and global state and
// remain usable after this function returns.
void connect_wing_sections_to_console() {
    install_wing_head_hooks();
    set_subsystem_hook(H::select_head, [](const HookArgs& a) { return head_channel(a.a) ? select_head(uint32_t(a.a)) : 0; });
    set_subsystem_hook(H::toggle_head_selection, [](const HookArgs& a) {
        return head_channel(a.a) ? toggle_head_selection(uint32_t(a.a)) : 0;
    });
    set_subsystem_hook(H::test_head, [](const HookArgs& a) { return head_channel(a.a) ? test_head(uint32_t(a.a)) : 0; });
    set_subsystem_hook(H::remove_head_elements_from_programmer, [](const HookArgs& a) {
        // The 1 below says the channel was accepted and the call made, not that the programmer
        // held anything to remove.
        if (!head_channel(a.a)) return 0;
        remove_head_elements_from_programmer(uint32_t(a.a));
        return 1;
    });
    set_subsystem_hook(H::cue_name, [](const HookArgs& a) {
        // The range is tested before the table is indexed, and a null entry means there is no such
        // cue.
        if (a.a < 1 || a.a > int(max_cue_number) || !cue_table[a.a]) return 0;
        // The buffer is optional: without one the hook just tells whether the cue exists. A name
        // is cut to 15 characters, or to fewer if out_size is smaller.
        if (a.out && a.out_size) std::snprintf(a.out, a.out_size, "%.15s", cue_table[a.a]->name);
        return 1;
    });

    set_subsystem_hook(H::window_item_visible, [](const HookArgs& a) {
        return window_id(a.a) && a.b >= 0 ? window_item_visible(a.a, uint32_t(a.b)) : 0;
    });
    set_subsystem_hook(H::window_choose_media, [](const HookArgs& a) {
        return window_id(a.a) ? apply_command_to_selection(a.a, uint32_t(a.b)) : 0;
    });
    set_subsystem_hook(H::window_item_count, [](const HookArgs& a) {
        // An id out of range answers 0, the same as a window with no items.
        return window_id(a.a) ? int(console_window_table[a.a].item_count) : 0;
    });
    set_subsystem_hook(H::window_item_text, &window_item_text);
    set_subsystem_hook(H::abbreviate_media_name, [](const HookArgs& a) {
        // The one buffer carries the name in and the result out, so the caller must fill it
        // beforehand.
        if (a.out) engine::abbreviate_media_name(a.out);
        return 0;
    });

    set_subsystem_hook(H::find_selected_attribute_channel, [](const HookArgs& a) {
        // Unlike head channels, 0 is accepted as an argument here; just negative numbers are
        // turned away.
        return a.a >= 0 ? int(find_selected_attribute_channel(uint32_t(a.a))) : 0;
    });
    set_subsystem_hook(H::channel_programmer_level, [](const HookArgs& a) {
        // A refused channel also reads as 0, so the caller cannot tell it from a level of 0.
        return head_channel(a.a) ? int(get_channel_programmer_level(uint32_t(a.a))) : 0;
    });
    set_subsystem_hook(H::next_range_value, [](const HookArgs& a) {
        // The current value is narrowed to eight bits, so callers must pass 0-255; 256 would
        // arrive as 0.
        return head_channel(a.a) ? int(next_range_value(uint32_t(a.a), uint8_t(a.b))) : 0;
    });
    set_subsystem_hook(H::previous_range_value, [](const HookArgs& a) {
        return head_channel(a.a) ? int(previous_range_value(uint32_t(a.a), uint8_t(a.b))) : 0;
    });
    set_subsystem_hook(H::set_selected_heads_attribute, [](const HookArgs& a) {
        if (a.a < 0 || a.b < 0) return 0;
        set_selected_heads_attribute(uint32_t(a.a), uint32_t(a.b), nullptr, 0);
        return 1;
    });

    // The programmer keys: which selected heads are active, FAN, locate and mirror.
    set_subsystem_hook(H::select_next_head, [](const HookArgs&) { return select_next_head(), 1; });
    // The comma drops whatever the call yields and answers 1, which therefore means handled rather
    // than that the selection changed.
    set_subsystem_hook(H::select_previous_head, [](const HookArgs&) { return select_previous_head(), 1; });
    set_subsystem_hook(H::reselect_whole_selection, [](const HookArgs&) { return reselect_whole_selection(), 1; });
    set_subsystem_hook(H::select_next_group, [](const HookArgs&) { return select_next_group(), 1; });
    set_subsystem_hook(H::select_previous_group, [](const HookArgs&) { return select_previous_group(), 1; });
    set_subsystem_hook(H::press_single_key, [](const HookArgs&) { return press_single_key(), 1; });
    set_subsystem_hook(H::toggle_highlight, [](const HookArgs&) { return toggle_highlight(), 1; });
    set_subsystem_hook(H::step_odd_even, [](const HookArgs& a) { return step_odd_even(a.a != 0), 1; });
    set_subsystem_hook(H::step_pair, [](const HookArgs& a) { return step_pair(a.a != 0), 1; });
    set_subsystem_hook(H::end_programmer_edit, [](const HookArgs&) { return end_programmer_edit(), 1; });
    set_subsystem_hook(H::flip_selected_heads, [](const HookArgs& a) { return flip_selected_heads(a.a != 0), 1; });
    set_subsystem_hook(H::locate_selected_heads, [](const HookArgs& a) { return locate_selected_heads(a.a != 0), 1; });
    set_subsystem_hook(H::fan_mode_on, [](const HookArgs&) { return programmer_fan.fan_mode_on ? 1 : 0; });
    set_subsystem_hook(H::set_fan_mode, [](const HookArgs& a) { return set_fan_mode(a.a != 0), 1; });
    // FAN held with NEXT HEAD, PREV HEAD or LOCATE: the fan shape steps round (or goes back to
    // asymmetric), and the open FAN menu shows it.
    set_subsystem_hook(H::step_fan_part, [](const HookArgs& a) {
        constexpr int shapes = 3;
        uint16_t& shape = programmer_fan.fan_centre_mode;
        // Only the sign of a.a counts, so 5 moves one shape just as 1 does. Adding 3 before the
        // step keeps the sum from going negative, since % keeps the sign in C++: from 0 a step
        // back gives (0 + 3 - 1) % 3 = 2, and from 2 a step on gives (2 + 3 + 1) % 3 = 0.
        shape = a.a == 0 ? 0 : uint16_t((shape % shapes + shapes + (a.a > 0 ? 1 : -1)) % shapes);
        // Comes after the new shape is stored, so the menu is refreshed from the new value.
        refresh_fast_dialog();
        return 1;
    });

    // Attribute keys with REMOVE, INCLUDE or MOVE held: a palette type's attributes (1-4).
    set_subsystem_hook(H::remove_palette_attributes, [](const HookArgs& a) {
        // The type is checked before palette_type_attributes sees it; the two hooks after this one
        // keep the same 1-4 limit.
        return a.a >= 1 && a.a <= 4 ? remove_attributes_from_programmer(palette_type_attributes(a.a)) : 0;
    });
    set_subsystem_hook(H::activate_palette_attributes, [](const HookArgs& a) {
        return a.a >= 1 && a.a <= 4 ? make_selected_heads_active(palette_type_attributes(a.a)) : 0;
    });
    set_subsystem_hook(H::make_palette_attributes_hard, [](const HookArgs& a) {
        return a.a >= 1 && a.a <= 4 ? make_selected_heads_hard_values(palette_type_attributes(a.a)) : 0;
    });
    set_subsystem_hook(H::remove_selected_heads_fx, [](const HookArgs&) { return release_fx_of_selected_heads(); });
    set_subsystem_hook(H::activate_fx_in_programmer, [](const HookArgs&) { return activate_fx_in_programmer(); });

    // The Halvard MACRO buttons' layout bank.
    set_subsystem_hook(H::recall_window_layout, [](const HookArgs& a) { return recall_window_layout(a.a), 1; });

    // The panel's extra buttons open SETUP on a view.
    set_subsystem_hook(H::set_window_view, [](const HookArgs& a) {
        return window_id(a.a) && a.b >= 0 ? window_set_view(a.a, uint16_t(a.b), 0) : 0;
    });

    // The playback keys' wing modes and offsets, releases and taps.
    set_subsystem_hook(H::set_all_wing_modes, [](const HookArgs& a) {
        engine::set_all_wing_modes(uint16_t(a.a));
        return 1;
    });
    set_subsystem_hook(H::wing_mode, [](const HookArgs& a) {
        // Wings count from 0, so wing_count itself is already out of range and answers 0.
        return a.a >= 0 && a.a < int(engine::wing_count) ? int(engine::control_surface().wing_mode[a.a]) : 0;
    });
    set_subsystem_hook(H::step_wing_offset, [](const HookArgs& a) {
        if (a.a < 0 || a.a >= int(engine::wing_count)) return 0;
        // A reference into the control surface: the assignment below changes the shared offset
        // itself.
        uint16_t& offset = engine::control_surface().wing_offset[a.a];
        // Summed as int so that both ends can be clamped before narrowing: offset 3 with step -5
        // gives -2 and stores 0, where 16 bits would wrap to 65534; 65530 with step 10 stores
        // 65535.
        const int moved = int(offset) + a.b;
        offset = uint16_t(moved < 0 ? 0 : moved > 0xffff ? 0xffff : moved);
        // Must follow the store, so this wing's faders are configured with the new offset in
        // place.
        engine::configure_wing_faders(uint32_t(a.a));
        return 1;
    });
    set_subsystem_hook(H::release_all_playbacks, [](const HookArgs& a) {
        release_all_playbacks(a.a != 0);
        return 1;
    });
    set_subsystem_hook(H::tap_all_playbacks, [](const HookArgs&) {
        tap_all_playbacks();
        return 1;
    });

    // The playbacks' legends, asked for by the control surface.
    engine::engine_hooks().update_all_playback_legends = [] { update_all_playback_legends(); };
    // The same refresh again, for callers that use the hook table instead of the engine's own
    // hooks.
    set_subsystem_hook(H::update_all_playback_legends, [](const HookArgs&) {
        update_all_playback_legends();
        return 1;
    });
}
