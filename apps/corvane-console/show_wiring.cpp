#include "apps/corvane-console/show_wiring.h"

#include "core/programmer/page_loading.h"
#include "core/programmer/palette_maintenance.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/record_palettes.h"
#include "core/show/show_hooks.h"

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
}
