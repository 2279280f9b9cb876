#pragma once
// Preset levels and park: per-channel levels that are not programmer values. Preset levels play
// on engine slot 202 under the Preset master; parked channels are frozen at their level on slot
// 204, whatever the playbacks and the programmer do. Both lists are rebuilt from the patch slots
// on every change.
#include <cstdint>

#include "core/show/cue_table.h"

// The parked mark of ChannelSlot::selection_flags (the show file keeps it with the level).
constexpr uint32_t prog_parked = 0x200000;
constexpr uint16_t preset_engine_slot = 202, preset_engine_order = 201;
constexpr uint16_t park_engine_slot = 204, park_engine_order = 202;

extern OverrideList* preset_list;
extern CueStack* preset_stack;
extern bool preset_slot_active;
extern OverrideList* park_list;
extern CueStack* park_stack;
extern bool park_slot_active;

// Made with the programmer and loaded on their slots; false when memory runs out.
bool allocate_preset_and_park_lists();
void free_preset_and_park_lists();

void send_preset_channels_to_engine();
void send_park_list_to_engine();
// Both, after a preset level changed elsewhere or a show was loaded.
void send_parked_channels_to_engine_now();

// Selected channels of the attribute that are neither fine nor parked take the level.
void set_selected_heads_preset_level(uint32_t attribute, uint8_t level);
void adjust_selected_heads_preset_level(uint32_t attribute, int step);
// 0 for an unpatched channel.
int set_channel_preset_level(uint32_t channel, uint8_t level);
// Parks (or unparks) the selected channels: those in the programmer at their programmer value,
// or with an empty programmer every selected channel at what it outputs now. 0 with no selection.
int park_selected_heads(bool park);
