#pragma once
// Parsing what the operator types on the keypad: heads, groups, addresses, playbacks, levels and
// times. The functions read the command line in place (or a text handed to them).
#include <cstddef>
#include <cstdint>

#include "core/input/status_line.h"   // command_line_is_numeric

struct TimingEntry {
    uint16_t time;
    uint16_t second_time;
    uint16_t time_spread_start;
    uint16_t second_time_spread_start;
    int16_t has_time;
    int16_t plain_time;
    int16_t spread;
    int16_t second_time_given;
    int16_t spread_reversed;
    int16_t second_spread_reversed;
    int32_t fan_type;
    uint16_t fan_setting_a;
    uint16_t fan_both_ways;
    int16_t fan_setting_b;
    int16_t fan_setting_c;
};

// Heads and group members a head list can name: every head number, or every channel.
constexpr size_t head_list_capacity = 102400;

// Typed seconds as engine ticks, truncated, within 0-65535: the one rule of every typed time.
uint16_t seconds_to_ticks(double seconds);
// A typed number for an integer field: cut toward zero and brought into low-high, "nan" counted
// as 0 and "inf" as the end it points to, where a plain cast would be undefined.
int64_t typed_whole(double value, int64_t low, int64_t high);

void reset_command_line_state();
void save_command_line();
void restore_command_line();
int strip_to_after_slash(char* text);
int command_line_not_numeric();
// 1 when the command line is not empty and holds only digits and * + - . / >.
int command_line_is_time_expression();
int parse_timing_text(const char* text, TimingEntry* entry);
// Writes at most capacity entries and returns how many; 0 also after an error message.
int parse_head_list(uint32_t* out, size_t capacity, bool groups);
// "a>b" (or "a", b then 0) as floats; 0 when a value is no number a float holds.
int parse_value_range_text(const char* text, float* a, float* b);
uint32_t parse_dmx_address_text();
int parse_patch_address_text(const char* text, uint32_t* channel, uint32_t* n, int* slash_without_number, int* plus,
                             int* n_given, int* plain_number);
int parse_number_and_step_text(const char* text, uint32_t* n, uint32_t* m, int* slash_without_number, int* m_given);
// Writes at most capacity bytes.
size_t parse_byte_list(const char* text, uint8_t* out, size_t capacity);
// Playback index 0-208, or -1 when the text names none (a valid index 0 stays distinct).
int32_t parse_playback_number_text();
uint32_t parse_time_of_day(const char* text);
uint32_t parse_time_hundredths(const char* text, bool tenths);

// The remembered star expression (initially "3*").
const char* remembered_star_expression();
