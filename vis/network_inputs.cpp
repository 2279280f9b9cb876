#include "vis/network_inputs.h"

#include <algorithm>

#include "core/files/settings_record.h"
#include "core/files/show_load.h"
#include "core/input/subsystem_hooks.h"
#include "core/files/settings_to_engine.h"
#include "core/output/universe_settings.h"
#include "core/show/channel_slots.h"
#include "vis/dmx_image.h"

namespace {

constexpr uint32_t input_bits =
    universe_artnet_input | universe_pathport_input | universe_sacn_input | universe_shownet_input;

// The input of a universe that outputs on a network protocol: the same protocol, first match.
uint32_t input_for_output(uint32_t flags) {
    if (flags & universe_artnet_output) return universe_artnet_input;
    if (flags & universe_pathport_output) return universe_pathport_input;
    if (flags & universe_sacn_output) return universe_sacn_input;
    if (flags & universe_shownet_output) return universe_shownet_input;
    return 0;
}

// The console's show load taking the settings groups of the load flags; ordinary loads' groups after.
bool load_show_with_flags(const char* show, uint16_t flags) {
    show_load_state.settings_load_mask = flags;
    const bool loaded = call_hook_text(SubsystemHook::load_show_file, show, 0) != 0;
    show_load_state.settings_load_mask = settings_mask_show_load;
    return loaded;
}

}  // namespace

int vis_enable_network_inputs(uint32_t count, bool enable) {
    UniverseTable& t = settings_record_state.universes;
    const uint32_t n = std::min<uint32_t>({count, vis_network_input_universes, uint32_t(max_universes)});
    for (uint32_t u = 0; u < n; ++u) {
        const int i = int(u);
        t.flags[u] &= ~input_bits;
        set_universe_input_address(t, i, 0);
        if (enable) {
            t.flags[u] |= universe_artnet_input;
            set_universe_input_address(t, i, uint16_t(u));
        } else if (const uint32_t input = input_for_output(t.flags[u])) {
            t.flags[u] |= input;
            set_universe_input_address(t, i, table_output_address(t, i));
        }
    }
    // The engine takes the table and re-opens its network sockets on its own thread.
    const int posted = post_settings_to_engine();
    vis_show_network_input(enable);
    // Either way the rooms show what the inputs receive; switched off, the engine's next choice
    // of frame holds again.
    vis_set_dmx_buffer(engine::buffer_dmx_input);
    return posted;
}

// With nothing patched the show still counts one universe.
uint32_t vis_patched_universes() {
    const uint32_t last = last_patched_channel();
    return last == 0 ? 1 : ((last - 1) >> 9) + 1;
}

int vis_prepare_inputs_for_multi_show(uint32_t consoles, const char* show) {
    if (!load_show_with_flags(show, 32)) return 0;
    vis_enable_network_inputs(consoles * vis_patched_universes(), true);
    return 1;
}

int vis_prepare_inputs_for_show(const char* show) {
    if (!load_show_with_flags(show, 33)) return 0;
    vis_enable_network_inputs(vis_patched_universes(), false);
    return 1;
}
