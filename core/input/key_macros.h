#pragma once
// Key macros: console input recorded with time stamps into the show's macros 1-500, assigned to a
// trigger key, and replayed step by step on the GUI thread through the same handlers as live input.
#include <cstdint>

struct KeyMacroStep {
    uint32_t time;    // in the macro's time base
    uint16_t kind;    // 1 front-panel button ... 256 key word, 257 playback action
    uint16_t code;
    uint32_t value;
    uint32_t param;
};

struct KeyMacro {
    uint16_t step_count;
    KeyMacroStep* steps;
    uint32_t timing;          // 1 engine ticks, 2 timecode, 4 clock hundredths; 0 untimed
    uint16_t number;          // 1-500
    uint16_t trigger_kind;    // 0 none, 1 front-panel button, 7 PC key
    uint16_t trigger_code;
    uint16_t modifier_kind;   // a key held with the trigger; 0 none
    uint16_t modifier_code;
    uint16_t run_flags;
    int16_t playback_row;
    uint32_t next_step;
    uint32_t start_tick;
    int32_t start_seconds;
    int32_t start_hundredths;
    int32_t change_counter;
    char name[16];
    uint32_t word;            // kept as loaded and written back
};

// A zeroed macro in one block with room for n steps, or null after "Out of space for key macro
// data"; free_key_macro frees it.
KeyMacro* new_key_macro(uint16_t n);
void free_key_macro(KeyMacro* macro);

// Step kinds.
constexpr uint16_t macro_step_board_key = 1, macro_step_main_fader = 2, macro_step_encoder = 3,
                   macro_step_wing_key = 5, macro_step_wing_fader = 6, macro_step_pc_key = 7,
                   macro_step_window_touch = 9, macro_step_soft_button = 10, macro_step_key_word = 256,
                   macro_step_playback = 257;
// Playback actions (low byte of a kind-257 code).
constexpr uint16_t macro_action_button = 1, macro_action_go = 2, macro_action_pause = 3,
                   macro_action_release = 4, macro_action_level = 5;
constexpr uint16_t macro_button_press_code = 0xff01;
// Time bases.
constexpr uint32_t macro_timing_ticks = 1, macro_timing_timecode = 2, macro_timing_clock = 4;
// Run flags.
constexpr uint16_t macro_running = 0x1, macro_started_by_key = 0x2, macro_tied = 0x4;
// Record options: bit 0 track recording (faders and playback actions only), bit 1 key words.
constexpr uint32_t record_track = 0x1, record_key_words = 0x2;
constexpr int macro_playback_rows = 202;
constexpr uint32_t max_key_macro_steps = 0xffff;   // the record counts its steps in 16 bits

// The recording, one for the console.
extern bool key_macro_recording;   // also during an insert
extern bool key_macro_inserting;
extern bool key_macro_assigning;
extern uint16_t current_key_macro;   // the macro recorded, inserted into or assigned
extern uint16_t key_macro_insert_position;
extern uint32_t key_macro_record_start_tick;
extern uint32_t key_macro_record_options;
extern int32_t fader_record_direction[macro_playback_rows];
extern bool key_macro_pass_running;
// Timers replayed steps leave on a playback.
extern uint32_t macro_release_tick[macro_playback_rows];
extern uint32_t macro_fade_end_tick[macro_playback_rows];
extern uint16_t macro_fade_target[macro_playback_rows];

KeyMacro* key_macro(uint32_t n);   // null when there is none
// Every edit of a macro ends here: the session's item sync counts the change and sends it; a
// program without it counts the change itself.
int key_macro_changed(KeyMacro* m);

// Every input source offers its events here before acting; non-zero: the event was taken (an
// assignment or a trigger) and must not act further. Recording returns 0.
int run_key_macro_step(uint16_t kind, uint16_t code, uint32_t value, uint32_t param);
int start_key_macro_recording(uint16_t number, uint32_t timing, int row, uint32_t options);
int start_key_macro_insert(uint16_t number, uint16_t position, uint32_t options);
void end_key_macro_recording();
// ended_by_key: the key that ended it (and MACRO before it) were recorded and are dropped; a
// recording the console stops itself (the macro is full) keeps every step.
void finish_key_macro_recording(bool ended_by_key);
int trigger_key_macro(uint16_t number, bool by_key, int row);
int stop_key_macro(uint16_t number);
void stop_all_key_macros();
// The base task's "macros" stage: non-zero while a macro ran this pass.
int key_macro_tick();
int run_key_macros();
void advance_key_macro(uint16_t number);
void execute_key_macro_step(KeyMacro* macro, const KeyMacroStep& step);
// Forgets the recording, inserting and assigning state (a show reset); a running pass and the
// playbacks' release and fade timers stay.
void reset_key_macro_state();

// The macro clock: hundredths of a second, and the time of macro n on it.
uint32_t key_macro_clock_time(uint16_t number);
// Difference of two time stamps of a macro's time base, in engine ticks.
int32_t time_stamp_difference(uint32_t a, uint32_t b, uint32_t timing);

// Replaces macro n by a copy with step inserted at index (clamped to the end); 0 when the record
// cannot be allocated (the old one stays), 1 also when there is no macro n.
int insert_key_macro_step(uint16_t number, uint32_t index, const KeyMacroStep& step);
// Removes count steps from index on in place.
void remove_key_macro_steps(KeyMacro* macro, uint32_t index, uint32_t count);

// Table operations.
// The first free number from hint on (then 1, then up to hint); 0 when all 500 are used.
uint32_t first_free_key_macro(uint32_t hint);
int sort_key_macro_steps(uint16_t number);   // by time, equal times in their order
int make_key_macro_times_rising(uint16_t number);
int renumber_key_macro(uint16_t number, uint16_t to);
int move_key_macro_steps(uint16_t number, uint32_t from, uint32_t to, uint32_t count);
int delete_key_macro_step(uint16_t number, uint32_t index);
