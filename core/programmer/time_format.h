#pragma once
// Speeds, fade and delay times, fade types, times of day and timecode as the windows show them,
// and the typed speed back into milliseconds. Every out buffer holds format_text_capacity bytes.
#include <cstdint>

int format_speed(uint32_t period_ms, char* out, uint32_t flags);
int format_tick_speed(uint16_t ticks, uint16_t fraction, char* out, uint32_t flags);
// The typed text read as a speed by "Speed display"; a period in ms.
uint32_t parse_speed_entry(const char* typed);
void adjust_speed_value(uint32_t* value, int delta, bool fine);
void format_delay_fade_time(char* out, float first_seconds, float second_seconds);
void format_fade_type(char* out, uint32_t type, bool present);
// A time that changes from old to new ticks: "None" when not present, one time when both agree.
void format_time_change(char* out, float old_ticks, float new_ticks, bool present);
int format_time_of_day(char* out, uint32_t time_word);
int format_timecode(char* out, int length, uint32_t hundredths);
