#pragma once
// What the show data model uses of the programmer and the playbacks. The programmer owns all of
// it; until it lands this is the least state and behaviour the model needs, kept where tests can
// read it: one programmer level per channel, the playback being edited, park mode, the fan
// settings and counters of the calls that only notify.
#include <cstdint>
#include <map>
#include <string>

#include "core/show/show_records.h"

struct TimingEntry;

struct ShowSettings {
    bool use_first_free = true;  // "Use first free Cues, Stacks, Palettes"
};
extern ShowSettings show_settings;

constexpr uint32_t max_exec_grids = 100;
extern ExecGrid* exec_grid_table[max_exec_grids + 1];

struct ProgrammerEntry {
    uint8_t level;
    int16_t palette;   // negative: the channel refers to a palette
    bool in_use;
    uint16_t fade_time, second_fade_time;
};
// The programmer entry of a channel (a shared dummy outside the patch).
ProgrammerEntry& programmer_entry(uint32_t ch);
void clear_programmer_entries();

struct ProgrammerFan {
    bool on = false;
    int32_t type = 0;
    uint16_t setting_a = 0, both_ways = 0;
    int16_t setting_b = 0, setting_c = 0;
};
extern ProgrammerFan programmer_fan;

struct PlaybackState {
    int32_t edited_playback = -1;   // playback whose cues take levels, -1 when none
    uint16_t stack_of[202] = {};    // cue stack number per playback
};
extern PlaybackState playback_state;
extern bool park_mode;

struct ProgrammerCalls {
    uint32_t end_programmer_edit = 0;
    uint32_t push_undo_state = 0;
    uint32_t refresh_head_attribute_info = 0;
    uint32_t remove_channel_from_palettes = 0;
    uint32_t activate_head_attribute_group = 0;
    uint32_t send_parked_channels = 0;
    uint32_t refresh_playback_stacks = 0;
    uint32_t suspend_patch_test = 0;
    uint32_t resume_patch_test = 0;
    uint32_t request_programmer_update = 0;
    std::string levels_time_text;   // last text handed to set_levels_from_command_line
    uint32_t levels_time_mask = 0;
};
extern ProgrammerCalls programmer_calls;
void clear_programmer_calls();
// Raw test levels of unpatched channels.
extern std::map<uint32_t, uint8_t> unpatched_test_levels;

void set_channel_programmer_value(uint32_t ch, uint8_t value, const TimingEntry* times);
void adjust_channel_programmer_value(uint32_t ch, int32_t step);
void remove_channel_from_programmer(uint32_t ch, int flag);
void remove_head_from_programmer(uint32_t head_start, int flag);
void activate_head_attribute_group(uint32_t ch, uint32_t group);
void end_programmer_edit();
void push_undo_state();
int restore_undo_selection();
void set_levels_from_command_line(uint32_t attribute_mask, int a, int b);
void zero_programmer_intensities();
uint8_t get_selected_heads_output_level();
uint32_t find_head_number_range_end(uint32_t head_number);
uint32_t find_head_channel_by_number(uint32_t head_number);
void format_head_number(uint32_t ch, char* buffer, size_t size);
int get_current_playback(int32_t* playback);
const char* playback_name(int32_t playback);
void send_parked_channels_to_engine();
void set_unpatched_channel_test_level(uint32_t ch, uint8_t level);
void refresh_playback_stacks();
void remove_channel_from_palettes(uint32_t ch);
void refresh_head_attribute_info(uint32_t ch);
void suspend_patch_test();
void resume_patch_test();
void request_programmer_update(int force);
