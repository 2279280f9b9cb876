#pragma once
// Head-type macros ("Lamp on", "Lamp off", "Reset" and the others): timed steps of DMX values on
// some channels of a head, played into the programmer from the base task. Every head of one head
// type runs the same macro in step. GUI thread only.
#include <cstdint>

struct Personality;
struct PersonalityMacro;

// 1 when started on the selected heads; 0 while a macro runs, with an empty patch or no selection.
int run_head_macro(const char* name);
// On every patched head but generic dimmers; the programmer is cleared when it has ended.
int run_head_macro_on_all_heads(const char* name);
void lamp_on_off(int on);
void reset_all_heads();
// The macro the head type runs now; null when none.
const PersonalityMacro* running_head_macro(const Personality* p);
// The macro the head type last started, running or ended; null when none since the reset.
const PersonalityMacro* last_head_macro(const Personality* p);
// The base-task stage: plays the steps that are due. 1 while some head type runs a macro.
int step_running_head_macros();
// Forgets every running macro (show reset and tests); the channels' marks are the caller's.
void reset_head_macros();
