#pragma once
// The command texts of cue steps: a small language of letters and numbers that drives
// playbacks, tests, key macros and lamps, OSC messages (K/...) and raw bytes, run when a step
// starts, a playback activates or releases. Texts come from shows and the network: they are read
// into these commands only, at most max_step_tokens tokens, and never reach a shell or a path.
// GUI thread.
#include <cstdint>

constexpr int max_step_tokens = 400;

// 1 when the text was taken, else 0.
int run_step_macro_text(uint16_t p, const char* text);
// "X", "Y" and "N" step texts: the byte list (decimal numbers and quoted text) to the serial port,
// the remote port or the panel's MIDI modules (at most 16 bytes). 1, also for an empty list.
int send_step_bytes(char kind, const char* text);
// The macro text of the playback's stack step, when it has one.
int run_step_macro(uint16_t p, uint16_t step);
// On activation at the first step: 1 when the first step's macro text ran.
int run_first_step_commands(uint16_t p);
// One command letter with n values (v the first; b, c, d the next).
void run_step_command(uint16_t p, char letter, int n, float v, float b, float c, float d);

// The playback the last playback command named.
extern uint16_t macro_playback;
