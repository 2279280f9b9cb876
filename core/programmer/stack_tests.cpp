/*
 * Plays cues and cue stacks as tests on free playbacks and keeps each test's level and playback in
 * tables indexed by cue or stack number. A cue is first put in a temporary stack, which is removed
 * when its test ends. Both kinds go through change_test, which decides from the stored level
 * whether to start, adjust or end. The toggle functions add the typed level and the messages. A
 * stored level of 0 means untested, so the tables are filled after a start has succeeded and
 * cleared at the end.
 */
#include "core/programmer/stack_tests.h"

#include <cstdlib>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_hooks.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/cue_table.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/page_loading.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_buttons.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/programmer/free_numbers.h"
#include "core/programmer/level_format.h"
#include "core/programmer/masters.h"
#include "core/input/setup_options.h"
#include "core/show/show_link_seam.h"

namespace {

// Per cue: its test level (0 untested, 256 full), the temporary stack and the playback playing it.
uint16_t cue_test_level[max_cue_number + 1];
int16_t cue_test_stack[max_cue_number + 1];
// 0 is also a real playback number, so the test level, not this table, tells whether a test runs.
uint16_t cue_test_playback[max_cue_number + 1];
// Per stack: its test level and the playback playing it.
uint16_t stack_test_level[max_cue_stack_number + 1];
uint16_t stack_test_playback[max_cue_stack_number + 1];

// Windows that show test state: cue store, stack store and the execute windows.
constexpr int cue_test_windows[] = {16, 13, 27, 39, 40};
constexpr int stack_test_windows[] = {13, 27, 39, 40};
// A stack with this bit in its flags is tested with swop on.
constexpr uint32_t stack_solo = 0x40;
constexpr uint32_t test_rate_master = 7;   // "Test Cue Stacks Rate Master"

bool crossfade_master_sets_test_rates() { return setup_value(opt_crossfade_master_function) == test_rate_master; }

bool cue_exists(uint32_t c) { return c >= 1 && c <= max_cue_number && cue_table[c]; }
bool stack_exists(uint32_t s) { return s >= 1 && s <= max_cue_stack_number && cue_stack_table[s]; }

// An end tick of 0 means no release, and one already reached no longer counts.
bool release_running(uint16_t q) {
    const uint32_t end = playback_state.release_end_tick[q];
    return end != 0 && end > engine::engine_tick;
}

// Loads the stack on q through q's page slot and takes it off the page again; false when the
// playback did not take it. A playback never loaded yet goes through its group's current page.
bool load_outside_pages(uint16_t q, CueStack* stack) {
    unload_playback_stack(q);
    // The page comes from the playback's last load, then from playback_page, and is 1 if neither
    // is in range.
    uint16_t page = playback_state.loaded_page[q];
    if (page < 1 || page > max_page_number) page = playback_page(q);
    if (page < 1 || page > max_page_number) page = 1;
    Page& pg = page_table[page];
    pg.stacks[q] = stack;
    // Both levels are zeroed before the load, so the stack does not come in at a level left from
    // earlier use; the caller sets the test level afterwards.
    pg.fader_levels[q] = 0;
    playback_state.output_level[q] = 0;
    load_page_stack_into_playback(q, page);
    // The slot was just borrowed for the load. Left filled, it would make the test stack part of
    // the page.
    pg.stacks[q] = nullptr;
    pg.fader_levels[q] = 0;
    return playback_state.stack[q] == stack;
}

void start_on(uint16_t q, uint16_t level) {
    // The level is set before the playback is activated, so the test starts at it.
    set_playback_test_level(q, level);
    if (engine::engine_hooks().follows_last_touched()) select_playback(q);
    if (!playback_state.active[q]) activate_playback(q, false, 0);
}

bool start_stack_test_playback(uint32_t stack, uint16_t* out, uint16_t level, bool solo) {
    if (!stack_exists(stack)) return false;
    const int q = find_free_test_playback();
    if (q < 0) {
        post_command_line_message("No free playbacks for testing Cue Stack", true);
        return false;
    }
    if (!load_outside_pages(uint16_t(q), cue_stack_table[stack])) return false;
    // Cleared first, so set_playback_swop does not start from what the playback's last use left.
    playback_state.swop[q] = 0;
    set_playback_swop(uint16_t(q), solo);
    set_playback_test_level(uint16_t(q), level);
    if (engine::engine_hooks().follows_last_touched()) select_playback(uint16_t(q));
    // A test started while the crossfade master is the test rate master runs at its rate at once.
    if (crossfade_master_sets_test_rates()) {
        const uint16_t r = uint16_t(dmx_to_rate_scale(master_faders.crossfade_master_position));
        set_playback_rates(uint16_t(q), r, 0, r);
    }
    // Swop, level and rate are in place by now, so the first step already runs with them.
    if (!playback_state.active[q]) activate_playback(uint16_t(q), false, 0);
    *out = uint16_t(q);
    return true;
}

bool stop_stack_test_playback(uint32_t stack, uint16_t p) {
    // The playback may have been given another stack since the test began; it is then left alone.
    if (!stack_exists(stack) || p >= playback_count || playback_state.stack[p] != cue_stack_table[stack]) return false;
    // The normal rate goes back while the stack is still loaded: the stack keeps its rates, and a
    // later test or page would start at the test master's.
    if (crossfade_master_sets_test_rates()) set_playback_rates(p, 256, 0, 256);
    // Without a release time the test is cut to 0 and unloaded at once. With one, the playback
    // keeps its stack while it fades.
    if (!stack_release_time(cue_stack_table[stack])) {
        set_playback_test_level(p, 0);
        unload_playback_stack(p);
        select_last_selected_playback();
    } else if (playback_state.active[p]) {
        release_playback(p, false, false);   // unloads when its release ends
    }
    set_playback_swop(p, false);
    return true;
}

bool start_cue_test_playback(uint32_t cue, uint16_t* out, int16_t* out_stack, uint16_t level) {
    const int q = find_free_test_playback();
    if (q < 0) {
        post_command_line_message("No free playbacks for testing Cue", true);
        return false;
    }
    // The search for an empty stack runs down from the highest number, and n reaches 0 when none
    // is free.
    uint32_t n = max_cue_stack_number;
    while (n >= 1 && cue_stack_table[n]) --n;
    if (n < 1) {
        post_command_line_message("No free stacks for testing Cue", true);
        return false;
    }
    if (store_cue_in_stack(n, cue, false) != 1 || !cue_stack_table[n]) return false;
    if (!load_outside_pages(uint16_t(q), cue_stack_table[n])) {
        // The temporary stack has no table entry yet, so it must be removed here or it would stay
        // in the show.
        remove_cue_stack(n, true);
        return false;
    }
    start_on(uint16_t(q), level);
    *out = uint16_t(q);
    *out_stack = int16_t(n);
    return true;
}

bool stop_cue_test_playback(uint32_t cue, uint16_t p, int16_t stack) {
    if (!stack_exists(uint32_t(stack)) || !cue_exists(cue) || p >= playback_count ||
        playback_state.stack[p] != cue_stack_table[stack])
        return false;
    set_playback_test_level(p, 0);
    // The playback holds a pointer to the temporary stack, so it is unloaded before the stack is
    // removed.
    unload_playback_stack(p);
    select_last_selected_playback();
    send_remove_cue_stack(uint32_t(stack));
    remove_cue_stack(uint32_t(stack), true);
    return true;
}

void end_cue_test(uint32_t cue) {
    const uint16_t q = cue_test_playback[cue];
    // The range check protects the flags array; the stop function makes its own checks of playback
    // and stack.
    if (q < playback_count) playback_state.flags[q] &= ~playback_tests_cue;
    stop_cue_test_playback(cue, q, cue_test_stack[cue]);
    cue_test_level[cue] = 0, cue_test_stack[cue] = 0, cue_test_playback[cue] = 0;
}

void end_stack_test(uint32_t stack) {
    const uint16_t q = stack_test_playback[stack];
    if (q < playback_count) playback_state.flags[q] &= ~playback_tests_stack;
    stop_stack_test_playback(stack, q);
    // The test counts as ended at once, even while its playback is still releasing.
    stack_test_level[stack] = 0, stack_test_playback[stack] = 0;
}

template <size_t N>
void mark_windows(const int (&windows)[N]) {
    for (int w : windows) call_hook(SubsystemHook::mark_window_dirty, w);
}

// The typed per cent as a level: 255 and above is full, below 0 is 0; -1 with nothing typed.
int typed_level() {
    if (!command_line_text[0]) return -1;
    const long p = std::strtol(command_line_text, nullptr, 10);
    // 50 gives 128 and 99 gives 253, while 100 gives 256, which is full. Text that does not start
    // with a number reads as 0.
    const long level = p * 256 / 100;
    return level >= 255 ? 256 : level < 0 ? 0 : int(level);
}

}  // namespace

uint16_t get_cue_test_level(uint32_t cue) { return cue_exists(cue) ? cue_test_level[cue] : 0; }

bool get_cue_test_playback(uint32_t cue, int* playback) {
    // The stored level decides, so an untested cue gives -1 rather than the 0 in the table.
    const bool tested = get_cue_test_level(cue) != 0;
    *playback = tested ? cue_test_playback[cue] : -1;
    return tested;
}

uint16_t get_stack_test_level(uint32_t stack) { return stack_exists(stack) ? stack_test_level[stack] : 0; }

bool get_stack_test_playback(uint32_t stack, int* playback) {
    const bool tested = get_stack_test_level(stack) != 0;
    *playback = tested ? stack_test_playback[stack] : -1;
    return tested;
}

int find_free_test_playback() {
    // A playback whose stack is gone but whose release still runs is not free yet.
    auto free_at = [](uint16_t q) { return !playback_state.stack[q] && !release_running(q); };
    // With this word at 0, playbacks 46 to 57 are tried first, upwards. After that the search runs
    // from the last playback down to 0, and -1 means none is free.
    if (wing_setup_word[1] == 0)
        for (uint16_t q = 46; q <= 57; ++q)
            if (free_at(q)) return q;
    for (int q = playback_count - 1; q >= 0; --q)
        if (free_at(uint16_t(q))) return q;
    return -1;
}

uint32_t playback_test_flags(uint16_t p) { return p < playback_count ? playback_state.flags[p] : 0; }

// Clears the records and the two test flags, but stops no playback; other flags stay as they are.
void reset_test_state() {
    for (uint32_t c = 0; c <= max_cue_number; ++c) cue_test_level[c] = 0, cue_test_stack[c] = 0, cue_test_playback[c] = 0;
    for (uint32_t s = 0; s <= max_cue_stack_number; ++s) stack_test_level[s] = 0, stack_test_playback[s] = 0;
    for (auto& f : playback_state.flags) f &= ~(playback_tests_cue | playback_tests_stack);
}

namespace {

// One test's change of level: a retest ends the running test and starts again (at full for 0);
// a running test takes the new level or ends at 0; an idle one starts at a level above 0.
template <typename Start, typename End>
bool change_test(uint16_t& test_level, uint16_t playback, uint16_t level, bool retest, Start start, End end) {
    // end() clears test_level through the reference, and start() finds a playback afresh and
    // stores the new level itself. A retest at level 0 runs at 256.
    if (retest) {
        if (level == 0) level = 256;
        if (test_level) end();
        return start(level);
    }
    if (test_level) {
        if (level == 0) {
            end();
        } else {
            set_playback_test_level(playback, level);
            test_level = level;
        }
        return true;
    }
    // Level 0 on an idle cue or stack is a success with nothing to do; a failed start is reported
    // as false.
    return level == 0 || start(level);
}

}  // namespace

int test_cue(uint32_t cue, uint16_t level, bool retest) {
    if (!cue_exists(cue)) return 0;
    auto start = [&](uint16_t at) {
        uint16_t q = 0;
        int16_t stack = 0;
        if (!start_cue_test_playback(cue, &q, &stack, at)) return false;
        // Written just after the start succeeded, so a refused test leaves the cue untested.
        cue_test_level[cue] = at, cue_test_stack[cue] = stack, cue_test_playback[cue] = q;
        playback_state.flags[q] |= playback_tests_cue;
        return true;
    };
    if (!change_test(cue_test_level[cue], cue_test_playback[cue], level, retest, start, [cue] { end_cue_test(cue); }))
        return 0;
    mark_windows(cue_test_windows);
    return 1;
}

int test_cue_stack(uint32_t stack, uint16_t level, bool retest) {
    if (!stack_exists(stack)) return 0;
    auto start = [&](uint16_t at) {
        uint16_t q = 0;
        // The solo bit is read at each start, so a retest picks up a change to the stack's flags.
        if (!start_stack_test_playback(stack, &q, at, cue_stack_table[stack]->stack_flags & stack_solo)) return false;
        stack_test_level[stack] = at, stack_test_playback[stack] = q;
        playback_state.flags[q] |= playback_tests_stack;
        return true;
    };
    if (!change_test(stack_test_level[stack], stack_test_playback[stack], level, retest, start,
                     [stack] { end_stack_test(stack); }))
        return 0;
    mark_windows(stack_test_windows);
    return 1;
}

int toggle_test_cue(uint32_t cue, bool retest) {
    if (!cue_exists(cue)) return 0;
    const int typed = typed_level();
    // A typed level wins; without one the key switches between off and full. Typing 50 during a
    // test therefore moves it to 128 instead of stopping it.
    const uint16_t level = typed >= 0 ? uint16_t(typed) : cue_test_level[cue] ? 0 : 256;
    if (!test_cue(cue, level, retest)) return 0;
    // The message is for window 16 alone; elsewhere the test changes without one.
    if (call_hook(SubsystemHook::current_window_id) == 16)
        post_command_line_message(retest ? "Retesting Cue" : level ? "Testing Cue" : "Stopped testing Cue", false);
    return 1;
}

int toggle_test_cue_stack(uint32_t stack, bool retest) {
    if (!stack_exists(stack)) return 0;
    // Read before the test changes it, so a new level on a running test is not announced as a
    // start.
    const bool was_tested = stack_test_level[stack] != 0;
    const int typed = typed_level();
    uint16_t level = typed >= 0 ? uint16_t(typed) : was_tested ? 0 : 256;
    // A stack linked to a group keeps running at the lowest level instead of stopping.
    if (typed == 0 && stack_is_master(cue_stack_table[stack])) level = 1;
    if (!test_cue_stack(stack, level, retest)) return 0;
    if (call_hook(SubsystemHook::current_window_id) == 13) {
        if (retest) post_command_line_message("Retesting Cue Stack", false);
        else if (level && !was_tested) post_command_line_message("Testing Cue Stack", false);
        else if (!level) post_command_line_message("Stopped testing Cue Stack", false);
    }
    return 1;
}

// Ends a cue's test when given the temporary stack that plays it. The stored stack number must
// match, since an ordinary stack with one step may hold the same cue.
int stop_stack_cue_test(uint32_t stack) {
    if (!stack_exists(stack)) return 1;
    const CueStack* s = cue_stack_table[stack];
    if (s->step_count != 1 || !s->steps) return 1;
    const uint32_t cue = s->steps[0].cue_number;
    // Stopped outright: a level typed on the command line must not keep it running.
    if (cue_exists(cue) && cue_test_level[cue] && cue_test_stack[cue] == int16_t(stack)) test_cue(cue, 0, false);
    return 1;
}

// Passes 0 directly instead of toggling, so neither a typed level nor the group rule can keep the
// test running.
int stop_stack_test(uint32_t stack) {
    if (get_stack_test_level(stack)) test_cue_stack(stack, 0, false);
    return 1;
}
