#pragma once
// Typed edits of a cue stack step that the CUE STACK and TIMELINE windows share: its text and its
// wait or trigger time.
#include <cstdint>

#include "core/show/cue_table.h"

struct CueStack;
struct CueStep;

// The step's text (at most 15 characters); its cue takes the text too while the cue's name is
// empty or the step's old text. True when the cue was renamed.
bool set_step_text(CueStep& step, const char* text);

// The tracking letters H (zero old HTP off), L (release old channels off) and F (zero old FX off):
// typed letters switch on those named and off the others; empty text steps the three as a count,
// H lowest.
void set_step_tracking(CueStep& step, const char* text);
inline constexpr uint32_t step_zero_old_htp = 0x1000, step_release_old = 0x400, step_zero_old_fx = 0x200;
// The remote and scheduled halts beside go and timecode, and the step that plays its cue only.
inline constexpr uint32_t step_remote = step_trigger_c, step_scheduled = step_trigger_b, step_cue_only = 0x80000;

// The step's wait or trigger time from typed text: "." or "F..." makes it follow; a remote step
// takes the number; a timecode step adds ("+"), subtracts ("-") or takes the time; a scheduled
// step takes the time of day; a plain wait takes seconds, and ignores "+"/"-" and every step of a
// run that began on a timecode step. relative: the text is a signed count of frames or hundredths
// (encoder turns). first: the first step of a run, whose kind *run_was_timecode remembers.
void set_step_wait(const CueStack& stack, CueStep& step, const char* text, bool relative, bool first,
                   bool* run_was_timecode);

// "/" on the first item of a run of timecode times: the offset that brings a time to the
// timecode now, typed ("+t" or "-t") so that the run's later items move by the same amount; "+0"
// off external timecode.
void type_offset_to_current_timecode(uint32_t time, bool external);
// The external timecode now, as the engine last published it.
uint32_t current_external_timecode();
