/*
 * Moves and copies cue stacks between page slots, and hands a running playback over to another
 * playback. move_playback and copy_playback work on the page table first and then bring the
 * playbacks into line if the pages concerned are loaded. transfer_playback leaves the page table
 * alone and carries the live state in playback_state across, then tells the engine. The move and
 * copy functions return 1 when done and 0 when refused.
 */
#include "core/programmer/playback_moves.h"

#include "core/engine/engine_builders.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/page_loading.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/programmer/free_numbers.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_link_seam.h"

namespace {

bool valid_slot(uint16_t page, uint16_t p) { return p < playback_count && page >= 1 && page <= max_page_number; }

int refuse(const char* why) {
    post_command_line_message(why, true);
    return 0;
}

// The source's own refusals, the same before a full destination is emptied as at the move.
int source_refusal(uint16_t sp, uint16_t s, bool move) {
    if (!valid_slot(sp, s) || !page_table[sp].stacks[s]) return refuse("Source playback empty");
    // An active playback blocks the move only if it runs this very page's stack; one still running
    // another page's stack doesn't.
    if (move && playback_state.loaded_page[s] == sp && playback_state.active[s])
        return refuse("Playback active - move not allowed");
    // A copy needs an unused stack number, so a full stack table refuses here. An active source
    // may be copied.
    if (!move && !find_free_cue_stack_number(1)) return 0;
    return 1;
}

// The destination takes the slot's new stack at once when its page is the loaded one.
void reload_if_loaded(uint16_t page, uint16_t p) {
    // With another page loaded, the slot change stays in the page table and the playback keeps
    // what it has.
    if (playback_state.loaded_page[p] != page) return;
    load_page_stack_into_playback(p, page);
    select_playback(p);
}

}  // namespace

int playback_source_ready(uint16_t source_page, uint16_t source, bool move) {
    return source_refusal(source_page, source, move);
}

int move_playback(uint16_t sp, uint16_t s, uint16_t dp, uint16_t d) {
    if (!valid_slot(sp, s) || !valid_slot(dp, d)) return refuse("Source playback empty");
    // Moving a slot onto itself is refused without a message, before the destination check would
    // call it not empty.
    if (sp == dp && s == d) return 0;
    if (page_table[dp].stacks[d]) return refuse("Destination playback not empty");
    if (!source_refusal(sp, s, true)) return 0;
    CueStack* stack = page_table[sp].stacks[s];
    const bool loaded_here = playback_state.loaded_page[s] == sp;
    // The stack itself isn't duplicated: the pointer changes slot, so it keeps its number and the
    // old slot must be cleared.
    page_table[dp].stacks[d] = stack;
    page_table[sp].stacks[s] = nullptr;
    page_table[dp].playback_words[d] = page_table[sp].playback_words[s];
    page_changed(dp);
    if (sp != dp) page_changed(sp);
    // The source playback lets go of the stack before the destination loads it, so the two don't
    // hold it at once. Both steps follow the page table change, as the load works from the
    // destination's page slot.
    if (loaded_here) unload_playback_stack(s);
    reload_if_loaded(dp, d);
    mark_playbacks_dirty();
    call_hook(SubsystemHook::mark_window_dirty, 17);
    return 1;
}

int copy_playback(uint16_t sp, uint16_t s, uint16_t dp, uint16_t d) {
    if (!valid_slot(sp, s) || !valid_slot(dp, d)) return refuse("Source playback empty");
    if (page_table[dp].stacks[d]) return refuse("Destination playback not empty");
    const CueStack* stack = page_table[sp].stacks[s];
    if (!stack) return refuse("Source playback empty");
    // Checked before a stack number is taken, so a refusal leaves the table as it was.
    const uint32_t n = find_free_cue_stack_number(1);
    if (!n) return 0;
    // The slot is filled only after the copy has succeeded, so a failed copy leaves the
    // destination empty.
    if (!copy_cue_stack(stack->number, n, command_state.copy_unlinked != 0, record_channel_option))
        return refuse("Couldn't copy stack");
    page_table[dp].stacks[d] = cue_stack_table[n];
    reload_if_loaded(dp, d);
    cue_stack_changed(n);
    page_changed(dp);
    mark_playbacks_dirty();
    call_hook(SubsystemHook::mark_all_windows_dirty);
    return 1;
}

void transfer_playback(uint16_t s, uint16_t d) {
    if (s >= playback_count || d >= playback_count || s == d) return;
    // Must come before the fields are overwritten; afterwards it would unload the stack being
    // handed over.
    unload_playback_stack(d);
    PlaybackStateTable& ps = playback_state;
    ps.stack[d] = ps.stack[s];
    ps.loaded_page[d] = ps.loaded_page[s];
    // The computed output goes with the stack, but the fader, test and flash levels stay with
    // their own playbacks.
    ps.output_level[d] = ps.output_level[s];
    ps.current_step[d] = ps.current_step[s];
    ps.step_running[d] = ps.step_running[s];
    ps.xfade_state[d] = ps.xfade_state[s];
    ps.last_selected_tick[d] = ps.last_selected_tick[s];
    ps.pending_step[d] = ps.pending_step[s];
    ps.start_seconds[d] = ps.start_seconds[s];
    ps.start_hundredths[d] = ps.start_hundredths[s];
    ps.time_offset_seconds[d] = ps.time_offset_seconds[s];
    ps.time_offset_hundredths[d] = ps.time_offset_hundredths[s];
    ps.flash_activated[d] = ps.flash_activated[s];
    ps.held[d] = ps.held[s];
    ps.stepped_back[d] = ps.stepped_back[s];
    ps.speed_rate[d] = ps.speed_rate[s];
    ps.size_rate[d] = ps.size_rate[s];
    ps.release_end_tick[d] = ps.release_end_tick[s];

    // The source is cleared only after everything has been copied. Its rates return to 256, which
    // is unity, rather than 0.
    ps.stack[s] = nullptr;
    ps.start_seconds[s] = ps.start_hundredths[s] = 0;
    ps.time_offset_seconds[s] = ps.time_offset_hundredths[s] = 0;
    ps.release_end_tick[s] = 0;
    ps.speed_rate[s] = ps.size_rate[s] = 256;
    ps.pending_step[s] = no_pending_step;
    ps.flash_down[s] = 0;
    ps.swop[s] = 0;
    ps.step_running[s] = 0;
    ps.active[s] = 0;
    ps.xfade_state[s] = 0;
    // Flash and swop are cleared on both sides, so a key held during the transfer leaves nothing
    // set on either playback.
    ps.flash_down[d] = 0;
    ps.swop[d] = 0;
    // Set rather than copied: the destination ends up active whatever the source's flag was.
    ps.active[d] = 1;
    engine::engine_post_move_playback(s, d, 0);
}

uint16_t highest_free_playback(uint16_t except) {
    // Counts down with a signed index, since an unsigned one would never fall below 0 and end the
    // loop. A slot without a stack is still passed over while it is active or held. 0xFFFF means
    // none is free, so callers must check before using it as an index.
    for (int j = playback_count - 1; j >= 0; --j) {
        const auto p = uint16_t(j);
        if (p != except && !playback_state.stack[p] && !playback_state.active[p] && !playback_state.held[p]) return p;
    }
    return 0xFFFF;
}
