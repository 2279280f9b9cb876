#pragma once
// A playback's fader, test and flash levels under the console masters, the fader moves that
// activate and release it, the manual crossfade of a step from a fader, the rate scalers, and tap
// tempo and speed nudges of its chase or FX. GUI thread.
#include <cstdint>

struct CueStack;
struct TapTempo;

void update_playback_output_level(uint16_t p);
// A stack newly put on an empty slot starts dark: the playback's output level and the page's
// stored fader level for it go to 0.
void zero_playback_page_levels(uint16_t page, uint16_t p);
uint16_t get_playback_level(uint16_t p);
// The fader, test or flash level is above "Level above 0 to activate LTP".
bool playback_level_above_threshold(uint16_t p);
void set_playback_fader_level(uint16_t p, uint16_t level);
void set_playback_test_level(uint16_t p, uint16_t level);
// Every playback under test takes its test level again (its stack may have been reloaded).
void reapply_playback_test_levels();
void apply_playback_fader_change(uint16_t p, uint16_t old_level, uint16_t new_level);
void manual_crossfade_move(uint16_t p, uint16_t x, uint16_t y);

constexpr uint16_t all_playbacks = 0xffff;
constexpr uint16_t test_playbacks = 0xfffe;
int set_playback_rates(uint16_t p, uint16_t speed, uint16_t mode, uint16_t size);
void reset_all_playback_rates();
int adjust_playback_speed(uint16_t p, int32_t delta);
int tap_playback_speed(uint16_t p);
// One tap on the record; the tapped period in ms under the stack's rate divisor ("Mult by 2"
// halves it, "Div by n" multiplies it by n), 0 while the taps give no period yet.
uint64_t tapped_step_period(TapTempo& taps, const CueStack* s);
// A tapped period under the stack's rate divisor alone (0xffff: the stack ignores taps).
uint64_t scale_tapped_period(uint64_t period, const CueStack* s);
void tap_all_playbacks();

// Posts the playback's levels (command 11), the level sync and the legend.
void post_playback_levels(uint16_t p);
// a × b / 256 without overflow, limited to 16 bits.
uint16_t scale_rate(uint32_t a, uint32_t b);

// Manual crossfade states.
enum : uint16_t { xf_off = 0, xf_pickup = 1, xf_rising = 2, xf_falling = 3, xf_top = 4, xf_bottom = 5 };
