#include "apps/corvane-console/show_wiring.h"

#include "core/programmer/page_loading.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_tables.h"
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
}
