#pragma once
// The timecode side of the CUE STACK windows: which clock a stack follows (the console's external
// timecode or its playback's own), its on/off switch, and its ten timecode tracks, each a key
// macro replayed against that clock.
#include <cstdint>

struct CueStack;
struct WindowCell;
struct SelectChoice;

// Option word A: the stack follows the console's external timecode.
inline constexpr uint32_t stack_external_timecode = 0x20000000;
// Option word B: the stack's timecode is switched off.
inline constexpr uint32_t stack_timecode_off = 0x2000;
inline constexpr uint16_t first_track_macro = 40, last_track_macro = 500;

// Some step of the stack is triggered by timecode.
bool stack_has_timecode(const CueStack* s);
bool stack_on_external_timecode(const CueStack* s);
struct CueStackWindowState;
// The shown stack's clock reads `time` (hundredths, or frames on the external clock) from now:
// the console's timecode is asked to jump, or the window's playback's own clock is moved there.
void set_stack_internal_timecode(CueStackWindowState& st, uint32_t time);
// Moves the stack to the other clock: its timecode steps' times and its tracks' events between
// hundredths (own clock) and frames (external). 0 without a stack.
int convert_stack_timecode(CueStack* s, bool to_external);
// A timecode button of the window (view 3, or a stack with timecode): 1 acted, 0 refused, -1
// when the button is not a timecode button there.
int cue_stack_timecode_button(int id, int button, bool shift);
// The answer to a timecode question; false when the pending code is not one of them.
bool cue_stack_timecode_answer(int id, uint16_t pending, const char* answer, bool yes);
// The timecode view: one row per event of the selected track's key macro, in the key macro
// columns; SET changes an event and REM removes it.
inline constexpr uint32_t timecode_view_columns = 7;
uint32_t timecode_view_rows(int id);
// The row of the event the stack's clock has reached while the window's playback runs; -1 when
// none has been reached, the track has no macro or the playback is not active.
int timecode_view_current_row(int id);
void timecode_view_cell(int id, uint32_t item, WindowCell* cell);
int timecode_view_set(int id, uint32_t item, bool first);
int timecode_view_remove(int id, uint32_t item);
int timecode_view_prompt(int id, uint32_t item, int* kind, char* prompt, const SelectChoice** list, int* count,
                         int* choice);
// Encoder 404 in the timecode view, or on the Wait column of a stack with timecode: the chosen
// times move by the turned frames or hundredths, never below 0. -1 when the encoder is not the
// timecode's there.
int cue_stack_timecode_encoder(int id, int32_t steps);
