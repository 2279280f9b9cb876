/*
 * Moves page groups to another page and settles what each of their playbacks does with its stack.
 * A change visits the given group and those linked to it: playbacks due for release let go, idle
 * ones load the new page, and the others that are active, held or still fading keep what they
 * have. The wait marks steer this walk, so they are cleared only after the last group. Stepping
 * only picks the target page and then goes through the same change.
 */
#include "core/programmer/page_changes.h"

#include <algorithm>
#include <cstring>

#include "core/engine/engine_clock.h"
#include "core/programmer/engine_fx_copy.h"
#include "core/show/cue_table.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/halvard_macro_keys.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/page_loading.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_legend_text.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_moves.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/show/users.h"

uint16_t page_group_links[17] = {};
uint32_t page_banner_until_tick = 0;

namespace {

constexpr int32_t wait_release_on_page = page_change_release_mark, wait_activate_on_page = page_change_activate_mark;
constexpr uint32_t step_cues_ahead = 0x8000;
// The bank type of the compact console's exec keys that shows playbacks.
constexpr uint16_t playback_key_bank = 2;
// "Playback sync type": bit 0 playback sync, bit 4 the page.
constexpr uint16_t sync_playbacks = 0x1, sync_pages = 0x10;

uint32_t now() { return engine::engine_tick.load(); }

bool release_fade_running(uint16_t q) {
    // An end tick of 0 means no fade. The signed difference survives a wrap of the tick counter:
    // now 0xFFFFFFFE and end 5 give -7, still running.
    const uint32_t end = playback_state.release_end_tick[q];
    return end && int32_t(now() - end) < 0;
}

bool activates_on_change(uint16_t q) {
    const CueStack* s = playback_state.stack[q];
    return stack_has_b(s, sb_activate_on_page_change) ||
           (playback_state.media_wait_flags[q] & wait_activate_on_page);
}

// A playback that lets go of its stack at the page change. A stack with a release time hands its
// running state to the highest free playback and fades out there, so q takes the new page's stack
// at once; without one (or without a free playback) q releases it itself.
void release_for_page_change(uint16_t q, uint16_t page) {
    uint16_t released = q;
    // 0xFFFF covers both cases without a hand-over: no release time, or no free playback.
    const uint16_t free_playback = stack_release_time(playback_state.stack[q]) ? highest_free_playback(q) : 0xFFFF;
    if (free_playback != 0xFFFF) {
        transfer_playback(q, free_playback);
        // The reload must follow the transfer, and the release below then acts on the free
        // playback instead of q.
        reload_playback_from_page(q, page);
        released = free_playback;
    }
    release_playback(released, true, true);
    update_playback_output_level(q);
    if (!activates_on_change(q)) return;
    // Read only now, since after a hand-over q has been reloaded from the new page.
    const CueStack* s = playback_state.stack[q];
    const uint16_t step = playback_state.current_step[q];
    auto post = [q](uint16_t cue) {
        if (cue >= 1 && cue <= max_cue_number && cue_table[cue]) engine::engine_post_cue_with_fx(q, cue_table[cue], 0);
    };
    if (s && step < s->step_count) {
        // A step flagged this way has the following step's cue posted ahead of its own; the last
        // step has none to post. Cue numbers that are out of range or have no cue are skipped by
        // the lambda.
        if ((s->steps[step].step_flags & step_cues_ahead) && step + 1 < s->step_count) post(s->steps[step + 1].cue_number);
        post(s->steps[step].cue_number);
    }
    activate_playback(q, false, 0x400);
}

void change_group_playbacks(uint16_t group, uint16_t page) {
    uint16_t first = 0, last = 0, faders = 0, wing = 0;
    page_group_range(group, &first, &last, &faders, &wing);
    for (uint16_t q = first; q <= last && q < playback_count; ++q) {
        const CueStack* s = playback_state.stack[q];
        // Both are read before anything changes, so the two branches below judge the same state.
        const bool active = playback_state.active[q] != 0, held = playback_state.held[q] != 0;
        // A select key held down blocks the stack's own release option, but not the release mark
        // in the wait flags.
        if ((active || held) && s &&
            ((stack_has_b(s, sb_release_on_page_change) && !playback_state.select_down[q]) ||
             (playback_state.media_wait_flags[q] & wait_release_on_page))) {
            release_for_page_change(q, page);
        } else if (!active && !held && !release_fade_running(q)) {
            // Reached only by idle playbacks; one whose release fade still runs just gets its
            // legend updated.
            reload_playback_from_page(q, page);
            if (activates_on_change(q)) {
                update_playback_output_level(q);
                activate_playback(q, false, 0);
            }
        }
        update_playback_legend(q);
    }
}

bool page_used(uint16_t page) {
    for (const CueStack* s : page_table[page].stacks)
        if (s) return true;
    return false;
}

}  // namespace

void change_page(uint16_t group, uint16_t page) {
    if (group > 16 || page == 0 || page > max_page_number) return;
    // The cast drops the fraction, so the banner ends 24 ticks on: tick 1000 gives 1024.
    page_banner_until_tick = uint32_t(now() + 24.999975);
    // A preset page replaces the requested one once, and only for the main playbacks.
    if (group == 0 && next_page_preset) {
        page = next_page_preset;
        next_page_preset = 0;
    }
    for (uint16_t i = 0; i <= 16; ++i) {
        // Links are followed one level deep: if group 5 follows 3 and 3 follows 0, a change of
        // group 0 moves 3 but not 5.
        if (i != group && page_group_links[i] != group) {
            // Groups that stay put get one legend refreshed, that of playback 10 for group 1, 22
            // for group 2.
            if (i >= 1) update_playback_legend(uint16_t(12 * i - 2));
            continue;
        }
        // Set before the playbacks are walked, so whatever reads the current page meanwhile sees
        // the new one.
        current_pages[i] = page;
        change_group_playbacks(i, page);
        // The compact console's exec keys, while they show playbacks, page with the first wing.
        if (i == 3 && compact_console() && halvard_macro_bank_type == playback_key_bank)
            halvard_macro_bank_page[playback_key_bank] = uint16_t(page - 1);
    }
    // The marks serve one page change and are cleared for every playback, also in groups that did
    // not move.
    for (int32_t& w : playback_state.media_wait_flags) w &= ~(wait_release_on_page | wait_activate_on_page);
    log_trace(17, group, page, 0);
    if (group == 0 && (playback_options.playback_sync_type & (sync_playbacks | sync_pages)))
        playback_hooks().sync_send_page(page);
    for (int window : {15, 14, 12, 31, 1, 25}) call_hook(SubsystemHook::mark_window_dirty, window);
    // The page soft buttons show the new page at the next refresh.
    call_hook(SubsystemHook::mark_playbacks_dirty);
    playback_hooks().stack_window_end_choose();
    playback_hooks().cue_window_end_choose();
}

void step_page(uint16_t group, uint32_t key) {
    if (group > 16) return;
    const uint16_t cur = current_pages[group];
    // Shift turns the up keys into down keys; any other key steps down with or without it.
    const bool up = (key == 293 || key == 397 || key == 399) && !shift_held();
    const bool search = !recording_allowed() || start_flags.playback_start_mode || setup_value(opt_next_page_next_used) != 0;
    // No step leaves page 499 upwards or page 1 downwards, in either mode.
    if ((up && cur >= 499) || (!up && cur <= 1)) {
        if (search) post_command_line_message("Only one page programmed", true);
        return;
    }
    if (!search) return change_page(group, uint16_t(up ? cur + 1 : cur - 1));
    uint16_t p = cur;
    // Started between the ends, the search does wrap: down from 3 it tries 2, 1, 499, 498 and so
    // on until it is back at 3.
    for (int n = 0; n < 499; ++n) {
        p = up ? (p >= 499 ? 1 : uint16_t(p + 1)) : (p <= 1 ? 499 : uint16_t(p - 1));
        if (p == cur) break;
        if (page_used(p)) return change_page(group, p);
    }
    post_command_line_message("Only one page programmed", true);
}

// The groups' current pages are left as they are.
void reset_page_changes() {
    std::fill(std::begin(page_group_links), std::end(page_group_links), 0);
    page_banner_until_tick = 0;
}
