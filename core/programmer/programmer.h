#pragma once
// The programmer: the values the operator sets on heads before recording them. Its per-channel
// state lives in the patch slots (value, reference word, own times, flag bits), the active
// channels are threaded into one list in output order, and the engine plays it on slot 203 as the
// programmer cue (5001) with a one-step stack and an override list. Changes only mark channels
// and raise programmer_update_pending; the hand-over to the engine is throttled to five sends per
// engine tick.
#include <cstddef>
#include <cstdint>

#include "core/show/cue_table.h"
#include "core/show/channel_slots.h"

// Programmer bits of ChannelSlot::selection_flags (the selection bits are the show model's).
constexpr uint32_t prog_in_programmer = 0x2;
constexpr uint32_t prog_record_mark = 0x4;
constexpr uint32_t prog_timed = 0x8;          // send with own times while a programmer fade runs
constexpr uint32_t prog_out_of_step = 0x20;
constexpr uint32_t prog_own_times = 0x40;     // fade_time and second_fade_time (delay) are valid
constexpr uint32_t prog_fx_driven = 0x80;
constexpr uint32_t prog_recorded = 0x100;     // left out of the next tracking record
constexpr uint32_t prog_head_macro = 0x200;
constexpr uint32_t prog_no_snapshot_icon = 0x4000;
constexpr uint32_t prog_fade_type_mask = 0xf0000;
constexpr uint32_t prog_tracked = 0x100000;
constexpr uint32_t prog_changed_since_sync = 0x1000000;      // changed since the programmer sync sent it
constexpr uint32_t prog_control_changed = 0x2000000;   // changed since the control sync sent it
constexpr uint32_t prog_highlight_mark = 0x4000000;
constexpr uint32_t prog_lowlight_mark = 0x8000000;
// What removal keeps of the flags word.
constexpr uint32_t prog_removal_keep = 0xf360f491;

// Attribute flag bits (ChannelSlot::patch_flags) the programmer reads.
constexpr uint32_t attr_intensity_like = 0x1;
constexpr uint32_t attr_class_mask = 0x30;   // 0 intensity, 0x10 beam, 0x20 colour, 0x30 position
constexpr uint32_t attr_snap = 0x8000;
constexpr uint32_t attr_companion = 0x2000008;   // fine byte or top byte of a multi-byte attribute
constexpr uint32_t attr_no_element_link = 0x40000000;

constexpr uint16_t programmer_cue_number = 5001;
constexpr uint16_t programmer_engine_slot = 203;
constexpr uint16_t programmer_engine_order = 200;
// The special stacks carry numbers beyond the stack table: the programmer's and the preset list's
// 2001, the park list's 2002.
constexpr uint16_t programmer_stack_number = 2001, park_stack_number = 2002;
constexpr int programmer_lamp = 53;
constexpr uint16_t preview_engine_slot = 208;   // the visualiser's preview of the programmer
constexpr int max_sends_per_tick = 5;

// Times handed with a value; set_channel_programmer_value reads the first two fields, and times
// count as given when either spread word is set.
struct ProgrammerTimes {
    uint16_t fade_time = 0;
    uint16_t delay = 0;
    uint16_t fade_start = 0;     // first head's fade when spreading
    uint16_t delay_start = 0;    // first head's delay when spreading
    uint16_t spread_fade = 0;
    uint16_t spread_delay = 0;
    uint16_t spread = 0;
    uint16_t divide = 0;
};
inline bool times_given(const ProgrammerTimes* t) { return t && (t->spread_fade || t->spread_delay); }

struct ProgrammerChannelList {
    ChannelSlot* head = nullptr;
    ChannelSlot* tail = nullptr;
};

extern Cue* programmer_cue;
extern CueStack* programmer_stack;
extern OverrideList* programmer_output_list;
extern ProgrammerChannelList programmer_channel_list;
// The list's first slot; the list is emptied first when the slot table it threads through was
// reallocated or emptied since, so a walk never reads a freed table.
ChannelSlot* programmer_list_first();
extern int32_t programmer_channel_count;
extern bool programmer_update_pending;
extern bool programmer_edit_pending;
extern uint32_t programmer_fade_end_tick;
extern bool programmer_fade_pending;
extern bool programmer_fx_changed;
extern bool programmer_slot_active;
extern bool blind_mode;

// Sync and display flags polled by the multi-console sync and the windows.
struct ProgrammerSyncFlags {
    bool values_changed = false;
    bool channels_changed = false;
    bool display_changed = false;
};
extern ProgrammerSyncFlags programmer_sync_flags;

// Start-up: the programmer cue, stack and output list sized for the patch, and the stack loaded
// on slot 203. False (after logging why) when they cannot be allocated; the console must not run
// without them.
bool allocate_programmer();
void free_programmer();
// Empties the programmer list without touching the engine (show reset and table reallocation).
void reset_programmer_channels();

void insert_programmer_channel(uint32_t ch);
void activate_programmer_channel(uint32_t ch);
bool activates_with_channel(uint32_t other, uint32_t ch);
bool activates_with_attribute(uint32_t ch, uint32_t attribute);
int set_channel_programmer_value(uint32_t ch, uint8_t value, const ProgrammerTimes* times);
// Without times (a plain nullptr would not say which kind of times).
inline int set_channel_programmer_value(uint32_t ch, uint8_t value, std::nullptr_t) {
    return set_channel_programmer_value(ch, value, static_cast<const ProgrammerTimes*>(nullptr));
}
void adjust_channel_programmer_value(uint32_t ch, int32_t step);
int remove_channel_from_programmer(uint32_t ch, int deselect);
void remove_head_from_programmer(uint32_t ch, int deselect);
void remove_head_elements_from_programmer(uint32_t ch);
void remove_group_from_programmer(uint32_t group);
void set_group_intensity(uint32_t group, uint8_t value, const ProgrammerTimes* times);
void zero_programmer_intensities();
// Sends at once unless five sends already went out in this engine tick; fade (ticks) forces it.
void request_programmer_update(int fade);
// Base-task stage: sends what is pending and what a finished programmer fade left timed.
void refresh_programmer_after_tick();
void send_programmer_to_engine(int fade);
// "Programmer overrides FX" on the programmer cue (its block-FX bit) and the programmer stack
// (its values override FX), which go to the engine's programmer slot again.
void send_programmer_fx_override_to_engine();
// Marks the FX (every FX of the programmer cue for null) changed: handed to the engine again and
// to the other consoles of a programmer sync.
void mark_programmer_fx_changed(FxInstance* fx);
// Clears the sync marks of the programmer cue's FX; true when any was set.
bool take_programmer_fx_sync_marks();
// The options' default times become the programmer cue's time block.
void copy_default_times_to_programmer();
// The same default times as a cue's time block (the longest times are left to the caller).
void copy_default_times_to_cue(Cue* cue);
bool programmer_is_clear();
// Whether the head's personality stores red, green and blue inverted in attributes 16-18.
bool channel_is_rgb(const ChannelSlot& s);
