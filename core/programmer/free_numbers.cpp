/*
 * Searches the show tables for unused numbers and removes cues and cue stacks that nothing refers
 * to any more. The finders return 0 when nothing is free; those for cues and stacks also remember
 * their last answer as the next starting point. Removal runs downwards: remove_playback_stack
 * clears the page slot and calls remove_cue_stack, which may call remove_cue for its steps. A cue
 * or stack is tested for other uses before it is freed, and a use that is found goes to the
 * command line with a result of 0.
 */
#include "core/programmer/free_numbers.h"

#include <cstdio>

#include "core/engine/engine_builders.h"
#include "core/input/command_line_messages.h"
#include "core/programmer/playback_tables.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/show/channel_slots.h"
#include "core/show/grid_store.h"
#include "core/show/groups.h"
#include "core/show/object_store.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_link_seam.h"
#include "core/show/users.h"

uint16_t last_stack_number = 1;
uint16_t last_cue_number = 1;

namespace {

void refuse(const char* text) { post_command_line_message(text, true); }

// Upwards from max(start, 1) to top, then downwards from start.
template <typename Used>
uint32_t scan_up_then_down(uint32_t start, uint32_t top, Used used) {
    // A start above top skips this loop, and the second one then begins at top. The downward pass
    // gives the nearest free number below start, not the lowest: with 5 to 8 and 4 taken, start 5
    // and top 8 give 3.
    for (uint32_t n = start < 1 ? 1 : start; n <= top; ++n)
        if (!used(n)) return n;
    for (uint32_t n = start > top ? top : start; n >= 1; --n)
        if (!used(n)) return n;
    return 0;
}

template <typename Used>
uint32_t find_numbered(uint32_t start, uint32_t top, uint16_t& last, const char* none, Used used) {
    // Without use_first_free the caller's start is ignored and the search goes on from the last
    // number given. That number itself is tried again, so one that was handed out but not used
    // comes back.
    uint32_t from = show_settings.use_first_free ? (start == 0 ? 1 : start) : last;
    if (from < 1) from = 1;
    uint32_t found = 0;
    // On a slave with 7 and 8 both free the answer is 8; with 8 taken it is 7.
    for (uint32_t n = from; n <= top && !found; ++n) {
        if (used(n)) continue;
        // A slave leaves the next number to the master when it is free too.
        found = sync_slave_state && n < top && !used(n + 1) ? n + 1 : n;
    }
    for (uint32_t n = from > top ? top : from - 1; n >= 1 && !found; --n)
        if (!used(n)) found = n;
    if (!found) {
        refuse(none);
        return 0;
    }
    // Stored only on success, so a failed search does not move the next starting point.
    last = static_cast<uint16_t>(found);
    return found;
}

bool page_empty(uint32_t page) {
    for (uint32_t pb = 0; pb < playback_count; ++pb)
        if (page_stack_number(page, pb)) return false;
    return true;
}

}  // namespace

// The cell index of the first execute-grid cell whose first item refers to number - 1 of kind.
bool exec_grid_use(uint16_t kind, uint32_t number, uint32_t* grid, uint32_t* cell) {
    // The outputs are written only on a hit. The item's reference counts from 0 while object
    // numbers count from 1, hence the + 1 in the comparison.
    for (uint32_t g = 1; g <= max_exec_grids; ++g) {
        const ExecGrid* e = exec_grid_table[g];
        if (!e || !e->cells) continue;
        const uint32_t cells = uint32_t(e->rows) * e->columns;
        for (uint32_t i = 0; i < cells; ++i) {
            const ExecGridItem* item = e->cells[i];
            if (item && item->kind == kind && item->reference + 1 == number) {
                *grid = g;
                *cell = i;
                return true;
            }
        }
    }
    return false;
}

uint32_t find_free_grid_number(uint32_t start) {
    const uint32_t n = scan_up_then_down(start, max_user_grids, [](uint32_t g) { return grid_table[g] != nullptr; });
    if (!n) refuse("No free Grids");
    return n;
}

uint32_t find_free_fx_number(uint32_t start) {
    const uint32_t n = scan_up_then_down(start, max_fx_number, [](uint32_t f) { return fx_table[f] != nullptr; });
    if (!n) refuse("No free FX");
    return n;
}

uint32_t find_free_page(uint32_t start) {
    if (start < 1) start = 1;
    for (uint32_t p = start; p <= max_page_number; ++p)
        if (page_empty(p)) return p;
    // Wraps to the lowest empty page below start. Unlike the grid and FX finders, this one posts
    // no message when it finds none.
    for (uint32_t p = 1; start >= 2 && p < start; ++p)
        if (page_empty(p)) return p;
    return 0;
}

uint32_t find_free_channel_run(uint32_t start, uint32_t n) {
    const uint32_t total = patch_channel_count();
    if (n == 0) return 0;
    // `run` counts the free channels in a row and falls to 0 at a patched one. For n = 3 with 10
    // to 12 free, it reaches 3 at channel 12 and returns 12 + 1 - 3 = 10.
    auto scan = [&](uint32_t from, uint32_t to) -> uint32_t {
        uint32_t run = 0;
        for (uint32_t ch = from; ch <= to; ++ch) {
            run = channel_slot_table[ch].personality ? 0 : run + 1;
            if (run == n) return ch + 1 - n;
        }
        return 0;
    };
    if (start < 1) start = 1;
    if (uint32_t found = start <= total ? scan(start, total) : 0) return found;
    return start > 1 ? scan(1, start - 1 < total ? start - 1 : total) : 0;
}

uint32_t find_free_cue_stack_number(uint32_t start) {
    return find_numbered(start, max_cue_stack_number, last_stack_number, "No free Cue Stacks",
                         [](uint32_t n) { return cue_stack_table[n] != nullptr; });
}

uint32_t find_free_cue_number(uint32_t start) {
    return find_numbered(start, max_cue_number, last_cue_number, "No free Qs", [](uint32_t n) { return cue_table[n] != nullptr; });
}

// Searches upwards only and returns 0 without a message when no number from start on is free.
uint32_t find_free_group_number(uint32_t start) {
    if (start == 0) start = 1;
    for (uint32_t n = start; n <= max_groups; ++n)
        if (!group_table[n]) return n;
    return 0;
}

// All the tests come before the first change, so a refusal leaves the cue whole. The uses are
// looked up in the tables themselves; reference_count is not consulted.
int remove_cue(uint32_t c) {
    if (c < 1 || c > max_cue_number || !cue_table[c]) return 0;
    char text[96];
    for (uint32_t n = 1; n <= max_cue_stack_number; ++n) {
        const CueStack* s = cue_stack_table[n];
        for (uint32_t i = 0; s && s->steps && i < s->step_count; ++i)
            if (s->steps[i].cue_number == c) {
                std::snprintf(text, sizeof text, "Cue used in stack %u", n);
                refuse(text);
                return 0;
            }
    }
    for (uint32_t f = 1; f <= max_fx_number; ++f)
        if (fx_table[f] && fx_table[f]->cue_number == c) {
            std::snprintf(text, sizeof text, "Cue used by FX %u", f);
            refuse(text);
            return 0;
        }
    uint32_t grid = 0, cell = 0;
    if (exec_grid_use(3, c, &grid, &cell)) {
        std::snprintf(text, sizeof text, "Cue used by Execute Grid %u item %u", grid, cell + 1);
        refuse(text);
        return 0;
    }
    const ShowSettings& ss = show_settings;
    // The settings name these cues by number, so a removed one would leave them pointing at an
    // empty slot.
    if (c == ss.default_cue || c == ss.locate_cue || c == ss.lowlight_cue || c == ss.highlight_cue) {
        refuse("Cue used as special Cue in Cue Store");
        return 0;
    }
    engine::engine_post_remove_cue(c);
    free_cue(cue_table[c]);
    // The finders and the loops over the table take a non-null slot for a live cue, so it must not
    // keep the freed pointer.
    cue_table[c] = nullptr;
    return 1;
}

int remove_all_unused_cues() {
    int any = 0;
    // A cue still in use posts its own refusal and stays; the walk goes on and the result is 1
    // when at least one cue went.
    for (uint32_t c = 1; c <= max_cue_number; ++c)
        if (cue_table[c] && remove_cue(c)) any = 1;
    return any;
}

namespace {
// Why the stack may not go (a page or an execute grid holds it), empty when it may.
void stack_removal_refusal(uint32_t n, char* text, size_t size) {
    text[0] = 0;
    for (uint32_t page = 1; page <= max_page_number; ++page)
        for (uint32_t pb = 0; pb < playback_count; ++pb)
            if (page_stack_number(page, pb) == n) {
                std::snprintf(text, size, "Remove not allowed - stack used page %u pb %u", page, pb + 1);
                return;
            }
    uint32_t grid = 0, cell = 0;
    if (exec_grid_use(2, n, &grid, &cell))
        std::snprintf(text, size, "Remove not allowed - stack used Execute Grid %u item %u", grid, cell + 1);
}
}  // namespace

int cue_stack_removable(uint32_t n) {
    if (n < 1 || n > max_cue_stack_number || !cue_stack_table[n]) return 0;
    char text[96];
    stack_removal_refusal(n, text, sizeof text);
    return text[0] ? 0 : 1;
}

// Frees the stack with its steps and override list, and with delete_cues_with_stacks set also the
// cues that no one else uses, unless keep_cues is given.
int remove_cue_stack(uint32_t n, bool keep_cues) {
    if (n < 1 || n > max_cue_stack_number || !cue_stack_table[n]) return 0;
    char text[96];
    stack_removal_refusal(n, text, sizeof text);
    if (text[0]) {
        refuse(text);
        return 0;
    }
    CueStack* stack = cue_stack_table[n];
    // Kept aside because step_count is zeroed below, while the loop and free_cue_steps still need
    // the real number.
    const uint16_t steps = stack->step_count;
    if (show_settings.delete_cues_with_stacks && !keep_cues) {
        // The stack's own steps no longer count as uses of its cues.
        stack->step_count = 0;
        for (uint32_t i = 0; stack->steps && i < steps; ++i) {
            const uint16_t c = stack->steps[i].cue_number;
            Cue* cue = c >= 1 && c <= max_cue_number ? cue_table[c] : nullptr;
            if (!cue) continue;
            // A stack that holds the same cue in two steps, with a count of 2, lowers it to 1 at
            // the first step and removes the cue at the second. Any further step with that number
            // then finds an empty slot and is skipped.
            if (cue->reference_count <= 1) {
                // remove_cue can still refuse, for instance for a cue an FX uses, so the removal
                // is sent on only when it happened.
                if (remove_cue(c)) send_remove_cue(c);
            } else {
                --cue->reference_count;
            }
        }
    }
    free_cue_steps(stack->steps, steps);
    stack->steps = nullptr;
    stack->step_count = 0;
    free_override_list(stack->override_list);
    stack->override_list = nullptr;
    free_cue_stack(stack);
    cue_stack_table[n] = nullptr;
    // The loop above touches the counts only when cues are deleted with their stack, so the
    // recount covers the case where they stay.
    recount_cue_references();
    request_all_windows_redraw();
    return 1;
}

int remove_all_unused_stacks() {
    int any = 0;
    for (uint32_t n = 1; n <= max_cue_stack_number; ++n)
        if (cue_stack_table[n] && remove_cue_stack(n, false)) any = 1;
    return any;
}

namespace {
bool valid_page(uint32_t page) { return page >= 1 && page <= max_page_number; }
bool playback_shows_page(uint32_t page, uint32_t pb) { return playback_page(uint16_t(pb)) == page; }
}  // namespace

int remove_playback_stack(uint32_t page, uint32_t pb) {
    if (pb >= playback_count || !valid_page(page) || !page_stack_number(page, pb)) return 0;
    // An active playback blocks the removal only when it shows this very page; a stack on another
    // page of it is not the one running.
    if (playback_shows_page(page, pb) && playback_state.active[pb]) {
        refuse("Playback active - remove not allowed");
        return 0;
    }
    if (!recording_allowed()) return 0;
    // The number is read before the slot is cleared, and the slot is cleared before
    // remove_cue_stack, which would otherwise refuse because this page still holds the stack. If
    // another page or an execute grid holds it too, the stack stays and only this assignment is
    // gone.
    const uint16_t stack = page_stack_number(page, pb);
    set_page_stack(page, pb, 0);
    page_changed(page);
    // The playback lets go of the stack before it is freed: unloading reads and resets it.
    if (playback_shows_page(page, pb)) {
        reload_playback_stack(pb);
        mark_playbacks_dirty();
    }
    const int result = remove_cue_stack(stack, false);
    // The sync hears of the removal only once it happened.
    if (result) send_remove_cue_stack(stack);
    return result;
}

// Takes the stack off the page but keeps the stack itself. A page the playback does not show needs
// only a redraw.
int unassign_playback_stack(uint32_t page, uint32_t pb) {
    if (pb >= playback_count || !valid_page(page) || !page_stack_number(page, pb) || !recording_allowed()) return 0;
    if (!playback_shows_page(page, pb)) {
        set_page_stack(page, pb, 0);
        request_all_windows_redraw();
        return 1;
    }
    if (playback_state.active[pb]) {
        refuse("Playback active - remove not allowed");
        return 0;
    }
    // Cleared before the reload, so the playback finds the slot empty and lets the stack go.
    set_page_stack(page, pb, 0);
    reload_playback_stack(pb);
    mark_playbacks_dirty();
    request_all_windows_redraw();
    return 1;
}
