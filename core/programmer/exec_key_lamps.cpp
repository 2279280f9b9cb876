// The compact console's twelve exec keys (lamps 256-267) show the bank the Halvard MACRO keys
// work on: its type and that type's page, as the panel's page keys set them.
#include <cstdint>

#include "core/input/halvard_macro_keys.h"
#include "core/input/key_macros.h"
#include "core/show/fx_table.h"
#include "core/show/groups.h"
#include "core/show/page_table.h"
#include "core/show/show_records.h"
#include "core/programmer/palettes.h"
#include "core/programmer/playback_legend_text.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/input/shell_state.h"

namespace {

constexpr uint32_t exec_keys = 12, first_exec_lamp = 256, bank_playback = 34;
// The order is the numbering of halvard_macro_bank_type and the index into
// halvard_macro_bank_page. The three palette banks must stay adjacent for the id sum in key_lamp,
// and layout_bank must stay last for the range check in update_exec_key_lamps.
enum Bank { exec_grid_bank, macro_bank, playback_bank, group_bank, position_bank, colour_bank, beam_bank, fx_bank,
            layout_bank };

// The range test runs first, so `at` is not asked for a number outside 1 to last.
bool exists(uint32_t n, uint32_t last, bool (*at)(uint32_t)) { return n >= 1 && n <= last && at(n); }

// Gives the lamp value of key i; keys and bank pages both count from 0. In a numbered bank, key 3
// of page 2 stands for item 12 * 2 + 3 + 1 = 28.
uint32_t key_lamp(uint16_t type, uint16_t page, uint32_t i) {
    const uint32_t n = exec_keys * page + i + 1;   // the item of a numbered bank
    switch (type) {
    case exec_grid_bank: {
        const int state = playback_hooks().exec_grid_item_state(uint16_t(page + 1), i);
        return state == 1 ? 5 : state ? 2 : 0;
    }
    case macro_bank: return key_macro(n) ? 1 : 0;
    case playback_bank: {
        // Page records are numbered from 1, and the twelve keys stand for playback indices 34 to
        // 45.
        const uint32_t pg = uint32_t(page) + 1;
        if (pg > max_page_number || !page_table[pg].stacks[bank_playback + i]) return 0;
        return add_swap_mode || stack_has_a(page_table[pg].stacks[bank_playback + i], sa_flash_always_swaps) ? 1 : 2;
    }
    case group_bank:
        // Tested before existence, which would otherwise give a selected group the lamp of an
        // unselected one.
        if (group_is_selected(n)) return 1;
        return group_at(n) ? 2 : 0;
    case position_bank: case colour_bank: case beam_bank: {
        Palette** slot = palette_slot(palette_id(type - position_bank + 2, uint16_t(n)));   // position 2, colour 3, beam 4
        return slot && *slot ? 1 : 0;
    }
    case fx_bank: return exists(n, max_fx_number, [](uint32_t k) { return fx_table[k] != nullptr; }) ? 1 : 0;
    case layout_bank:
        return exists(n, window_layout_slots - 1, [](uint32_t k) { return window_layout_table[k] != nullptr; }) ? 1 : 0;
    default: return 0;
    }
}

}  // namespace

void update_exec_key_lamps() {
    const uint16_t type = halvard_macro_bank_type;
    // Checked before the type is used as an index; an unknown type leaves the lamps as they are.
    if (type > layout_bank) return;
    for (uint32_t i = 0; i < exec_keys; ++i)
        set_key_lamp(int(first_exec_lamp + i), int(key_lamp(type, halvard_macro_bank_page[type], i)));
}
