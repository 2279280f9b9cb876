/*
 * Keeps one record for each of two windows and works out on request which stack and playback it
 * shows. A locked record looks its stack up by number on every call, while an unlocked one follows
 * the selected playback. Locking stores the number first and then runs that same refresh.
 */
#include "console/cues/cue_stack_state.h"

#include "core/show/cue_table.h"
#include "core/programmer/playback_tables.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/cue_stack_buttons.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"

namespace {

CueStackWindowState records[2];

// The row is the column mode, the position the list column and the value its kind: mode 1, column
// 3 gives kind 17. Each row holds the kinds 0 to 19 once, so a mode reorders the columns and drops
// none.
const uint8_t column_kinds[5][cue_list_columns] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 15, 16, 17, 18, 19, 11, 12, 13},
    {0, 1, 2, 17, 3, 4, 5, 6, 7, 8, 9, 10, 14, 15, 16, 18, 19, 11, 12, 13},
    {0, 1, 2, 16, 3, 4, 5, 6, 7, 8, 10, 14, 15, 17, 18, 19, 9, 11, 12, 13},
    {0, 1, 2, 3, 4, 5, 6, 10, 14, 15, 7, 8, 9, 11, 12, 13, 16, 17, 18, 19},
    {0, 1, 2, 7, 18, 19, 3, 4, 5, 6, 8, 9, 10, 14, 15, 16, 17, 11, 12, 13},
};

}  // namespace

CueStackWindowState& cue_stack_window_state(int id) {
    CueStackWindowState& s = records[id == cue_stack_info_window_id ? 1 : 0];
    if (s.locked) {
        s.shown = s.locked_stack <= max_cue_stack_number ? cue_stack_table[s.locked_stack] : nullptr;
        // The first playback that holds the stack wins; when none does, the playback already in
        // the record stays.
        for (uint16_t p = 0; s.shown && p < playback_count; ++p)
            if (playback_state.stack[p] == s.shown) {
                s.playback = p;
                break;
            }
    } else {
        s.playback = selected_playback < playback_count ? selected_playback : 0;
        s.shown = selected_playback < playback_count ? playback_state.stack[selected_playback] : nullptr;
        // Noted while unlocked too, so the number is that of the last stack shown if the window is
        // then locked.
        if (s.shown) s.locked_stack = s.shown->number;
    }
    return s;
}

int cue_stack_window_show_stack(int id, uint32_t n) {
    if (n < 1 || n > max_cue_stack_number || !cue_stack_table[n]) return 0;
    CueStackWindowState& s = records[id == cue_stack_info_window_id ? 1 : 0];
    s.locked = 1;
    s.locked_stack = uint16_t(n);
    // The selected playback until one that holds the stack is found.
    if (selected_playback < playback_count) s.playback = selected_playback;
    cue_stack_window_state(id);
    // The legends are the window's own only while it holds the soft buttons.
    if (soft_button_owner_window == id) cue_stack_relabel_buttons(id);
    mark_window_dirty(id);
    return 1;
}

int cue_stack_column_kind(uint16_t mode, uint32_t column) {
    if (column >= cue_list_columns || mode > 4) return -1;
    return column_kinds[mode][column];
}

void reset_cue_stack_windows() {
    records[0] = CueStackWindowState{};
    records[1] = CueStackWindowState{};
    records[1].column_mode = 1;
}
