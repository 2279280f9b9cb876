#pragma once
// The programming modes: one choice sets the programmer's options, the default times and the
// defaults a new cue stack starts with, for live work, theatre with or without tracking, the
// Corvane II way of working or film.
#include <cstdint>

inline constexpr int programming_mode_count = 5;
// "Normal (live)", "Theatre non tracking", "Theatre tracking", "Corvane II", "Film".
extern const char* const programming_mode_names[programming_mode_count];
// The mode last set, as its number + 1; 0 before any was set.
extern uint16_t programming_mode_word;

// Mode 0-4; any other value applies only the settings every mode shares. 1.
int set_programming_mode(uint32_t mode);
// "Programmer tracking" and the tracking bits of the cue-stack defaults.
void set_tracking_option(bool on);
