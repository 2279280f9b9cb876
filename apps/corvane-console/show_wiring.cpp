#include "apps/corvane-console/show_wiring.h"

#include "core/files/settings_record.h"
#include "core/input/subsystem_hooks.h"
#include "core/output/rdm_patching.h"
#include "core/output/universe_settings.h"
#include "core/programmer/channel_times.h"
#include "core/programmer/page_loading.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/palette_maintenance.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/record_palettes.h"
#include "core/show/channel_slots.h"
#include "core/show/grid_store.h"
#include "core/show/show_hooks.h"
#include "media/src/file_utils.h"

namespace {

// A playback whose page slot changed takes the stack its current page now assigns.
void reload_playback_stack(uint32_t playback) {
    if (!playback_valid(playback)) return;
    const uint16_t p = uint16_t(playback);
    unload_playback_stack(p);
    load_page_stack_into_playback(p, playback_page(p));
}

}  // namespace

void connect_show_to_console() {
    ShowHooks& h = show_hooks();
    h.reload_playback_stack = &reload_playback_stack;
    h.remove_channel_from_palettes = [](uint32_t ch) { remove_channel_from_all_palettes(ch); };
    h.copy_channel_in_palettes = [](uint32_t from, uint32_t to) { copy_channel_in_all_palettes(from, to); };
    h.create_head_auto_palettes = [](uint32_t ch, uint32_t flags) { create_auto_palettes_for_head(ch, flags); };
    h.expand_palettes_after_patch = &expand_palettes_after_patch;
    h.palette_channel_level = [](uint32_t ch, uint16_t reference) {
        const PaletteEntry* e = palette_entry_for_channel(ch, reference);
        return e ? int(e->level) : -1;
    };
    // Head types give their lengths as typed texts with units.
    h.parse_length_metres = [](const char* text) { return parse_length_metres(QString::fromUtf8(text)); };
    // A channel's network address, from the console's own universe table.
    h.universe_output_port_address = [](uint32_t u) { return uint32_t(table_output_address(settings_record_state.universes, int(u))); };
    h.universe_input_port_address = [](uint32_t u) { return uint32_t(table_input_address(settings_record_state.universes, int(u))); };
    h.universe_has_network_output = [](uint32_t u) { return table_has_network_output(settings_record_state.universes, int(u)); };
    h.universe_has_network_input = [](uint32_t u) { return table_has_network_input(settings_record_state.universes, int(u)); };
    // A head selected in the RDM readdress or repatch mode moves the current device or the head.
    h.rdm_take_selection = [](uint32_t) {
        if (rdm_patch_mode == 1) rdm_readdress_to_selected_head();
        if (rdm_patch_mode == 2) rdm_repatch_selected_head();
    };
    // A time typed with a level command gives the selected heads' intensity channels that time.
    h.set_levels_from_command_line = [](uint32_t mask, int delay_flag, int fade_flag) {
        set_channel_times_from_command_line(mask, delay_flag, fade_flag);
    };
    // A command that changed the patch ends with every grid resolved again.
    set_subsystem_hook(SubsystemHook::refresh_grids_after_patch_change, [](const HookArgs&) {
        if (!patch_changed) return 0;
        refresh_all_grids();
        patch_changed = 0;
        return 1;
    });
}
