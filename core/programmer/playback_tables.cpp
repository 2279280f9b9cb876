/*
 * Holds the playback state table, the selection and master values, and the arithmetic that maps
 * playback numbers to wings, page groups and pages. page_group_of_playback goes from a playback to
 * its group and page_group_range from a group to its playbacks; both depend on the compact console
 * test and the wing setup words, so a change of layout has to be made in both. The resets widen
 * from momentary state to the playback state and then to masters, remote words and wings.
 */
#include "core/programmer/playback_tables.h"

#include <cstdio>
#include <cstring>

#include "core/engine/control_surface.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/masters.h"
#include "core/programmer/page_loading.h"
#include "core/programmer/playback_preview.h"
#include "core/programmer/playback_seam.h"

PlaybackStateTable playback_state;

uint16_t selected_playback = 0;
uint16_t last_activated_playback = 0;
uint16_t select_held_playback = no_select_held;
uint32_t select_press_tick = 0;
uint32_t select_hold_start_tick = 0;
uint16_t select_hold_window = 0;
uint16_t select_hold_previous_playback = no_select_held;
uint16_t last_select_button = no_select_held;
uint32_t last_select_button_tick = 0;
uint16_t double_press_toggle = 0;
uint16_t global_speed_rate = 256;
uint16_t global_size_rate = 256;
uint16_t last_xfade_level = 0;

uint16_t playback_fader_master_level = 256;
uint16_t add_swap_master_level = 256;
uint16_t further_master_level = 256;
uint16_t master_words[4] = {};
uint16_t remote_page_words[page_group_count];
uint16_t remote_page_extra[3];

const char* playback_name(uint16_t p) {
    // One shared buffer: the next call overwrites the text, so copy a name that must last. 9 gives
    // PB10, 10 gives W1-1 and 34 gives W2-1.
    static char name[16];
    if (p < 10) std::snprintf(name, sizeof name, "PB%i", p + 1);
    else if (p < playback_count) std::snprintf(name, sizeof name, "W%i-%i", (p - 10) / 24 + 1, (p - 10) % 24 + 1);
    else name[0] = 0;
    return name;
}

bool compact_console() { return playback_options.console_type == 2 && playback_options.console_mode != 2; }

uint16_t page_group_of_playback(uint16_t p) {
    if (compact_console()) {
        if (p <= 14) return 0;
        if (p <= 33) return 1;
    }
    // A split wing's second block reaches into the next wing's numbers, so the split ranges are
    // tried before the plain rule. With wing 0 split, 36 lies in 25 to 39 and gets group 2, where
    // the plain rule would give 3; 40 to 57 keep the plain groups 3 and 4.
    for (int w = 0; w < wing_count_of_playbacks; ++w) {
        if (!(wing_setup_word[w] & wing_split)) continue;
        const int base = 24 * w;
        if (p >= 10 + base && p <= 24 + base) return uint16_t(2 * w + 1);
        if (p >= 25 + base && p <= 39 + base) return uint16_t(2 * w + 2);
        if (p >= 40 + base && p <= 45 + base) return uint16_t(2 * w + 3);
        if (p >= 46 + base && p <= 57 + base) return uint16_t(2 * w + 4);
    }
    if (p < 10) return 0;
    const uint16_t g = uint16_t((p - 10) / 12 + 1);
    return g < page_group_count ? g : uint16_t(page_group_count - 1);
}

// Groups 1 and 2 give wing 0, 3 and 4 give wing 1. The main playbacks' group 0 also gives 0, so
// test p < 10 first where that matters.
uint16_t wing_of_playback(uint16_t p) {
    const uint16_t g = page_group_of_playback(p);
    return g == 0 ? 0 : uint16_t((g - 1) / 2);
}

uint16_t playback_page(uint16_t p) {
    if (!playback_valid(p)) return 1;
    // A running playback reports the page it was loaded from, even when its group has moved to
    // another page.
    if (playback_state.active[p]) return playback_state.loaded_page[p];
    return current_pages[page_group_of_playback(p)];
}

// The wing is returned 1-based, 0 for none, unlike wing_of_playback. Only the count tells an empty
// group, since first and last are then 0 and 0 is a real playback.
void page_group_range(uint16_t g, uint16_t* first, uint16_t* last, uint16_t* count, uint16_t* wing) {
    uint16_t f = 0, l = 0, n = 0, w = 0;
    if (g >= page_group_count) {
    } else if (compact_console() && g <= 2) {
        if (g == 0) l = 14, n = 15;
        else if (g == 1) f = 15, l = 33, n = 15;
    } else if (g == 0) {
        l = 9, n = 10;
    } else {
        w = uint16_t((g + 1) / 2);
        const uint16_t mode = wing_setup_word[w - 1];
        if (mode & wing_split) {
            // Last can lie beyond first + count - 1: group 2 gives 25 to 57 with a count of 15,
            // while group 1 gives 10 to 24.
            if (g % 2) f = uint16_t(12 * g - 2), l = uint16_t(12 * g + 12);
            else f = uint16_t(12 * g + 1), l = uint16_t(12 * g + 33);
            n = 15;
        } else if (!(mode & wing_groups_empty)) {
            f = uint16_t(12 * g - 2), l = uint16_t(12 * g + 9), n = 12;
        }
    }
    if (l >= playback_count) l = playback_count - 1;
    if (first) *first = f;
    if (last) *last = l;
    if (count) *count = n;
    if (wing) *wing = w;
}

uint16_t page_group_first_playback(uint16_t g) {
    uint16_t f = 0;
    page_group_range(g, &f, nullptr, nullptr, nullptr);
    return f;
}

uint16_t page_group_size(uint16_t g) {
    uint16_t n = 0;
    page_group_range(g, nullptr, nullptr, &n, nullptr);
    return n;
}

bool is_non_playback_fader(uint16_t p) {
    if (compact_console()) {
        if (p < 34) return p > 14;
        if (p <= 45) return !(wing_setup_word[1] & 0x2) && playback_options.fader_layout == 2;
        return false;
    }
    if (p < 10 || !playback_valid(p)) return false;
    const uint16_t mode = wing_setup_word[(p - 10) / 24];
    const int b = (p - 10) % 24;
    // The order of the tests matters: with the second half off, positions 0 to 11 count as
    // playbacks whatever the later bits say.
    if (mode & wing_second_half_off) return b > 11;
    if (mode & wing_no_playback_faders) return true;
    if (mode & wing_split) return b > 14;
    return false;
}

bool is_split_wing_second_block(uint16_t p) {
    if (compact_console()) return p >= 15 && p <= 29;
    if (p < 10 || !playback_valid(p)) return false;
    // The wing comes from the page group, not from (p - 10) / 24: with wing 0 split, 36 belongs to
    // wing 0 at index 36 - 25 = 11, though the division gives 1.
    const int w = wing_of_playback(p);
    if (!(wing_setup_word[w] & wing_split)) return false;
    const int i = p - 24 * w - 25;
    return i >= 0 && i <= 14;
}

int first_split_wing_playback() {
    for (int w = 0; w < wing_count_of_playbacks; ++w)
        if (wing_setup_word[w] & wing_split) return 24 * w + 10;
    return -1;
}

bool no_swop_active() {
    for (int p = 0; p < playback_count; ++p)
        if (playback_state.swop[p]) return false;
    return true;
}

// Clears only momentary state; stack, active flag, current step, fader level and swop stay as they
// are.
void reset_playback_runtime() {
    PlaybackStateTable& s = playback_state;
    for (int p = 0; p < playback_count; ++p) {
        s.flash_level[p] = 0;
        s.pending_step[p] = no_pending_step;
        s.step_running[p] = s.stepped_back[p] = s.held[p] = 0;
        s.flash_down[p] = 0;
        s.select_down[p] = s.flash_activated[p] = 0;
        s.fader_zero_reassert[p] = s.mwd_pending[p] = 0;
        s.media_wait_flags[p] = 0;
        s.media_wait_time[p] = 0;
        s.media_wait_layer[p] = 0;
    }
    // Cleared along with select_down, because update_next_go_preview starts a long-S preview from
    // this number.
    select_held_playback = no_select_held;
}

void reset_playback_state() {
    for (auto& page : current_pages) page = 1;
    PlaybackStateTable& s = playback_state;
    for (int p = 0; p < playback_count; ++p) {
        s.stack[p] = nullptr;
        s.active[p] = 0;
        s.fader_level[p] = 0;
        s.test_level[p] = 0;
        s.flash_level[p] = 0;
        s.output_level[p] = 0;
        s.loaded_page[p] = 1;
        s.current_step[p] = 0;
        s.pending_step[p] = no_pending_step;
        s.step_running[p] = s.stepped_back[p] = s.held[p] = 0;
        s.release_end_tick[p] = 0;
        s.flash_down[p] = 0;
        s.swop[p] = s.select_down[p] = s.flash_activated[p] = 0;
        s.xfade_state[p] = 0;
        s.fader_zero_reassert[p] = s.mwd_pending[p] = 0;
        s.media_wait_flags[p] = 0;
        s.media_wait_time[p] = 0;
        s.media_wait_layer[p] = 0;
        s.last_selected_tick[p] = 0;
        s.start_seconds[p] = s.start_hundredths[p] = 0;
        s.time_offset_seconds[p] = s.time_offset_hundredths[p] = 0;
        s.speed_rate[p] = s.size_rate[p] = 256;
        s.key_macro_word_a[p] = 0;
        s.key_macro_word_b[p] = 0;
        s.key_macro_word_c[p] = 0;
        if (is_non_playback_fader(uint16_t(p))) engine::clear_fader(uint32_t(p));
    }
    selected_playback = 0;
    last_activated_playback = 0;
    select_held_playback = no_select_held;
    select_press_tick = 0;
    select_hold_start_tick = 0;
    // The preview compares stack pointers, so a new stack at an old address could otherwise pass
    // for the one already loaded.
    reset_next_go_preview();
    select_hold_window = 0;
    select_hold_previous_playback = no_select_held;
    last_select_button = no_select_held;
    last_select_button_tick = 0;
    double_press_toggle = 0;
    global_speed_rate = global_size_rate = 256;
    add_swap_mode = false;
    last_xfade_level = 0;
}

void reset_playbacks_and_masters() {
    engine::ControlSurface& cs = engine::control_surface();
    cs.grand_master_level = 256;
    cs.dbo_on = false;
    cs.programmer_master_level = 256;
    cs.prog_level_override = 0xffff;
    cs.preset_master_level = 256;
    reset_master_faders();
    playback_fader_master_level = add_swap_master_level = further_master_level = 256;
    for (auto& w : master_words) w = 0;
    for (uint16_t p = 0; p < playback_count; ++p) {
        playback_state.output_level[p] = 0;
        load_page_stack_into_playback(p, 1);
        // The audio player and the remote words are cleared here because reset_playback_state
        // leaves them alone.
        playback_state.audio_player[p] = nullptr;
        playback_state.remote_word_a[p] = playback_state.remote_word_b[p] = 0;
        playback_state.remote_word_c[p] = 0;
        playback_state.remote_word_d[p] = playback_state.remote_word_e[p] = playback_state.remote_word_f[p] = 0;
    }
    for (auto& w : remote_page_words) w = 1;
    remote_page_extra[0] = 0, remote_page_extra[1] = 0, remote_page_extra[2] = 1;
    // Every wing starts as no wing of any mode; its saved settings (the settings record's) go
    // back to a wing's defaults.
    for (int w = 0; w < wing_count_of_playbacks; ++w) {
        wing_setup_word[w] = 0;
        cs.wing_mode[w] = 0;
    }
    call_hook(SubsystemHook::reset_wing_settings);
    // Runs last, so whatever stack pointers and loaded pages the loads above may have set end as
    // null and 1.
    reset_playback_state();
}
