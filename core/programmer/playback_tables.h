#pragma once
// The console side of the 202 playbacks (0-9 main, 10-201 on eight wings of 24): their state
// arrays, names, page groups, wing modes, masters and resets.
#include <cstdint>

#include "core/input/key_state.h"
#include "core/input/console_services.h"
#include "core/show/page_table.h"

struct CueStack;

constexpr uint16_t no_pending_step = 0xffff;
constexpr uint16_t no_select_held = 0xffff;
constexpr int wing_count_of_playbacks = 8;
constexpr int page_group_count = current_page_count;   // 17

// One entry per playback in each array; reset values are those of reset_playback_state.
struct PlaybackStateTable {
    CueStack* stack[playback_count];
    uint16_t active[playback_count];
    int16_t fader_level[playback_count];
    uint16_t test_level[playback_count];
    int16_t flash_level[playback_count];
    uint16_t output_level[playback_count];
    uint16_t loaded_page[playback_count];
    uint16_t current_step[playback_count];
    uint16_t pending_step[playback_count];
    int16_t step_running[playback_count];
    int16_t stepped_back[playback_count];
    int16_t held[playback_count];
    uint32_t release_end_tick[playback_count];
    uint16_t flash_down[playback_count];
    int16_t swop[playback_count];
    int16_t select_down[playback_count];
    int16_t flash_activated[playback_count];
    uint16_t xfade_state[playback_count];
    int16_t fader_zero_reassert[playback_count];
    int16_t mwd_pending[playback_count];
    int32_t media_wait_flags[playback_count];
    uint32_t media_wait_time[playback_count];
    uint8_t media_wait_layer[playback_count];
    uint32_t last_selected_tick[playback_count];
    int32_t start_seconds[playback_count];
    int32_t start_hundredths[playback_count];
    int32_t time_offset_seconds[playback_count];
    int32_t time_offset_hundredths[playback_count];
    uint16_t speed_rate[playback_count];
    uint16_t size_rate[playback_count];
    // Bit 0: the playback tests a cue; bit 1: it tests a cue stack (set and cleared by the tests).
    uint32_t flags[playback_count];
    // Words of the key-macro recorder.
    uint16_t key_macro_word_a[playback_count];
    int32_t key_macro_word_b[playback_count];
    uint32_t key_macro_word_c[playback_count];
    // Kept only from start-up to start-up.
    void* audio_player[playback_count];
    int32_t remote_word_a[playback_count];
    int32_t remote_word_b[playback_count];
    int16_t remote_word_c[playback_count];
    uint16_t remote_word_d[playback_count];
    uint16_t remote_word_e[playback_count];
    uint16_t remote_word_f[playback_count];
};
extern PlaybackStateTable playback_state;

// Playback-side globals (the current pages are page_table's current_pages).
extern uint16_t selected_playback;
extern uint16_t last_activated_playback;
extern uint16_t select_held_playback;
extern uint32_t select_press_tick;
// The tick the held S went down (the long-press window clears select_press_tick before the
// visualiser preview's longer hold is reached).
extern uint32_t select_hold_start_tick;
// The S button's windows: the one a long press linked to the held playback (0 none) and the
// playback selected before it; the last S pressed, when, and whether it made a double press.
extern uint16_t select_hold_window;
extern uint16_t select_hold_previous_playback;
extern uint16_t last_select_button;
extern uint32_t last_select_button_tick;
extern uint16_t double_press_toggle;
extern uint16_t global_speed_rate;
extern uint16_t global_size_rate;
// FLASH buttons of code 12 swap while the SWAP/ADD key's mode is on: the key's own state.
inline bool& add_swap_mode = input_state.add_swap;
extern uint16_t last_xfade_level;

// Master levels 0-256. The grand master, the programmer master and its override and the preset
// master (its second master) live on the control surface (engine::control_surface()); these are
// the rest.
extern uint16_t playback_fader_master_level;
extern uint16_t add_swap_master_level;
extern uint16_t further_master_level;
extern uint16_t master_words[4];
// Remote page words: one per page group, then three more.
extern uint16_t remote_page_words[page_group_count];
extern uint16_t remote_page_extra[3];

// Bits of a wing's setup word (wing_setup_word, set up in SETUP's Wings view and saved with the
// show's settings record) that decide how its faders serve the playbacks.
constexpr uint16_t wing_second_half_off = 0x20 | 0x40;
constexpr uint16_t wing_no_playback_faders = 0x80;
constexpr uint16_t wing_split = 0x800;
constexpr uint16_t wing_groups_empty = 0x1000;

// "PB%i" / "W%i-%i" in one static buffer, overwritten by the next call; empty above 201.
const char* playback_name(uint16_t playback);

bool compact_console();
uint16_t page_group_of_playback(uint16_t playback);
uint16_t wing_of_playback(uint16_t playback);
// loaded_page while active, else the current page of the playback's group.
uint16_t playback_page(uint16_t playback);
void page_group_range(uint16_t group, uint16_t* first, uint16_t* last, uint16_t* fader_count, uint16_t* wing);
uint16_t page_group_first_playback(uint16_t group);
uint16_t page_group_size(uint16_t group);

bool is_non_playback_fader(uint16_t playback);
bool is_split_wing_second_block(uint16_t playback);
int first_split_wing_playback();
bool no_swop_active();

void reset_playback_state();
void reset_playbacks_and_masters();
// After a show load: the button, flash, step and media waits of every playback start over; the
// stacks its pages gave the playbacks stay.
void reset_playback_runtime();

// A playback number 0-201 with a stack loaded.
inline bool playback_valid(uint32_t playback) { return playback < uint32_t(playback_count); }
