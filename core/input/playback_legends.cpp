/*
 * Splits a wing playback's number into wing and position and lets a section page shown there
 * supply the legend in place of the playback's own.
 */
#include "core/input/playback_legends.h"

#include "core/input/wing_sections.h"

namespace {

constexpr uint32_t playback_count = 202, first_wing_playback = 10, wing_positions = 24;

}  // namespace

int update_wing_section_legend(uint32_t playback) {
    if (playback >= playback_count || playback < first_wing_playback) return 0;
    if (wing_section_mode == 0) return 0;
    // Playback 35 gives index 25: wing 1, position 1.
    const uint32_t index = playback - first_wing_playback;
    return wing_section_legend(index / wing_positions, index % wing_positions);
}

void update_wing_section_legends() {
    for (uint32_t p = 0; p < playback_count; ++p) update_wing_section_legend(p);
}
