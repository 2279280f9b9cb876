#pragma once
// What happens when the operator ends a typed command with Enter in a window that selects heads:
// heads or groups are selected, or intensity levels are set (programmer, park or the cues of the
// playback being edited).
#include <cstdint>

struct TimingEntry;

struct KeypadToken {
    char op;          // 0 for a number; else one of + - > * @ .
    uint32_t number;
    bool exact;       // typed with a leading 0 or a trailing '.'
};

int execute_level_command(bool park);
// The keypad's times: time is the fade, second_time the delay.
void set_channel_programmer_value(uint32_t ch, uint8_t value, const TimingEntry* times);
int select_from_command_line(bool groups);
int set_intensity_level(uint32_t ch, int32_t value, const TimingEntry* times, bool remove, bool relative, bool park,
                        bool all_steps);
int set_channel_in_playback_cues(uint32_t ch, int32_t value, int32_t playback, bool relative, bool all_steps);
int remove_channel_from_playback_cues(uint32_t ch, int32_t playback, bool all_steps);
// marks: one byte per head number 0-65025.
int select_typed_heads(const KeypadToken* tokens, uint32_t count, const uint8_t* marks);
uint8_t zone_proximity_level(uint32_t item_id, float x, float y, float z);
