/*
 * Turns the settings of DMX-input wings into engine watches, and the engine's reports back into
 * fader moves. A report fills the wing's block on the shared control surface before the faders are
 * applied. Both directions refuse a wing number past the engine's range and hold to 24 pairs.
 */
#include "core/files/dmx_input_wings.h"

#include <cstring>

#include "core/engine/control_surface.h"
#include "core/engine/engine_builders.h"
#include "core/files/settings_record.h"
#include "core/input/console_services.h"

namespace {
constexpr uint32_t dmx_input_bit = 0x04;
constexpr uint32_t pairs_per_wing = 24;
}  // namespace

int post_dmx_input_watch(uint32_t wing) {
    if (wing >= engine::wing_count) return 0;
    const SettingsWingEntry& e = settings_record_state.wings[wing];
    const bool dmx = (wing_setup_word[wing] & dmx_input_bit) != 0;
    uint32_t count = dmx ? e.words[wing_entry_count] : 0;
    if (count > pairs_per_wing) count = pairs_per_wing;
    // Channels count from 1; a start left at 0 watches from the first.
    const uint32_t start = count ? (e.words[wing_entry_start] ? e.words[wing_entry_start] : 1) : 0;
    // Wider than the command's 16 bits, so it saturates below: a plain cast would turn 70000 into
    // 4464.
    const uint32_t sensitivity = e.words[wing_entry_sensitivity];
    // The wing's mode word is its DMX input options word.
    const uint16_t options = engine::control_surface().wing_mode[wing];
    return engine::engine_post_input_watch(uint16_t(wing), count, start, uint16_t(sensitivity > 0xffff ? 0xffff : sensitivity),
                                           options);
}

void post_wing_sources_to_engine() {
    for (uint32_t w = 0; w < engine::wing_count; ++w)
        if (wing_setup_word[w] & dmx_input_bit) post_dmx_input_watch(w);
}

void take_dmx_input_report(uint32_t wing, const uint8_t* pairs, uint32_t count) {
    if (wing >= engine::wing_count || !pairs) return;
    engine::ControlSurface& s = engine::control_surface();
    if (count > pairs_per_wing) count = pairs_per_wing;
    // Cleared whole first, so a report of 10 pairs (20 bytes) leaves no older values behind it.
    std::memset(s.wing_input[wing], 0, sizeof s.wing_input[wing]);
    std::memcpy(s.wing_input[wing], pairs, 2u * count);
    engine::apply_dmx_input_faders(wing);
}
