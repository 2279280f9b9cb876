#pragma once
// What the show data model uses of the programmer and the playbacks: the programmer's view of a
// channel, park mode and the fan settings. The playback state, control and the pushes to the
// engine are the programmer's own (core/programmer). The show and stack options are plain state
// until the setup windows take them over; the calls that go up into the programmer, playbacks,
// palettes, FX and undo go through the show hooks (core/show/show_hooks.h) and do nothing while
// unconnected.
#include <cstddef>
#include <cstdint>

#include "core/show/cue_table.h"
#include "core/show/page_table.h"
#include "core/show/show_records.h"

struct ShowSettings {
    bool use_first_free = true;  // "Use first free Cues, Stacks, Palettes"
    bool delete_cues_with_stacks = false;      // "Delete Cues when delete Cue Stacks"
    bool delete_stacks_with_playbacks = false; // "Delete Cue Stacks on remove Playbacks"
    // The cue store's special cues: "DEF CUE", "LOC CUE", "LOWL CUE", "HIGHL CUE"; 0 = none.
    uint16_t default_cue = 0, locate_cue = 0, lowlight_cue = 0, highlight_cue = 0;
};
extern ShowSettings show_settings;

// Default options of a stack with one cue and with several cues. A stack starts with the one-cue
// words (the show's fixed words); the several-cue words are the current ones the programming modes
// and tracking change. When a stack passes from one step to two, every bit where the two words
// differ takes the several-cue value in the stack's option words and its first step's flags; bits
// where they agree stay as the stack has them.
struct StackOptionDefaults {
    uint32_t option_a = 0, option_b = 0;
    uint16_t option_value = 0;   // the release time
    uint32_t step_flags = 0;
    uint32_t attribute_word = 0;   // low byte group attributes, bits 8-11 release attributes
};
// A recorded cue waits for the next GO ("Step halts before executing"; "Step follows last" gives
// the step before it the length of its cue's times), and in a stack of several cues it zeroes the
// intensities of earlier cues ("Zero old HTP").
constexpr uint32_t recorded_step_flags = step_wait_for_go | step_follows_previous;
constexpr uint32_t zero_old_htp_flag = 0x1000;
// A new show's words: a one-cue stack halts at its step and waits for GO; the steps of a stack of
// several cues follow on as a chase ("Step controlled as a chase", "Zero old HTP"); the fader and
// flash activate and release either, the fader sets the level of its intensities, and a release
// goes back to the first step.
constexpr uint32_t new_show_single_option_a = 0xa01f, new_show_multi_option_a = 0x801f;
constexpr uint32_t new_show_single_step_flags = recorded_step_flags;
constexpr uint32_t new_show_multi_step_flags = zero_old_htp_flag | step_follows_chase;
struct StackDefaults {
    StackOptionDefaults single{0, 0, 0, recorded_step_flags};
    StackOptionDefaults multi{0, 0, 0, recorded_step_flags | zero_old_htp_flag};
    uint32_t second_single_b = 0, second_multi_b = 0;
    bool derive_from_previous = true;  // "Derive settings from previous Cue"
};
extern StackDefaults stack_defaults;
// Option word A bit: timecode trigger times come from the current timecode.
constexpr uint32_t stack_timecode_from_clock = 0x20000000;

// The number of the stack a page gives a playback (0 = none), and setting it by number.
inline uint16_t page_stack_number(uint32_t page, uint32_t pb) {
    const CueStack* s = page_table[page].stacks[pb];
    return s ? s->number : 0;
}
inline void set_page_stack(uint32_t page, uint32_t pb, uint32_t stack) {
    page_table[page].stacks[pb] = stack >= 1 && stack <= max_cue_stack_number ? cue_stack_table[stack] : nullptr;
}

constexpr uint32_t max_exec_grids = 100;
extern ExecGrid* exec_grid_table[max_exec_grids + 1];

// A view of one channel's programmer fields in the patch slot (a blank view outside the patch).
// Level and in_use write through the programmer; the rest are read-only copies.
struct ProgrammerEntry {
    struct Level {
        uint32_t ch;
        operator uint8_t() const;
        Level& operator=(uint8_t value);
    };
    struct InUse {
        uint32_t ch;
        operator bool() const;
        InUse& operator=(bool on);   // activates the channel, or removes it from the programmer
    };
    Level level;
    InUse in_use;
    int16_t palette;   // negative: the channel refers to a palette
    uint16_t fade_time, second_fade_time;
};
ProgrammerEntry programmer_entry(uint32_t ch);
// Empties the programmer (the show model's reset).
void clear_programmer_entries();

// FAN state of the programmer: fan_mode_on (lamp 63), fan_type (1 "*/", 2 "*+", 3 "*-", 4 "*."),
// and the spreading rules of the encoder steps.
struct ProgrammerFan {
    bool fan_mode_on = false;
    int32_t fan_type = 0;
    uint16_t setting_a = 0, both_ways = 0;   // handed to the level-time record by the keypad
    int16_t setting_b = 0, setting_c = 0;
    uint16_t fan_group_mode = 0;    // 0 by head order, 1 inside the head's selected group, 2 by selected group
    uint16_t fan_block_size = 0;    // n > 0: blocks of n + 1 heads share one position
    uint16_t fan_repeat = 0;        // n > 0: positions repeat every n + 1 heads
    uint16_t fan_centre_mode = 0;   // 0 centred, 1 mirrored, 2 from the first head
};
extern ProgrammerFan programmer_fan;

extern bool park_mode;

void activate_head_attribute_group(uint32_t ch, uint32_t group);
// The programmer's side of the show's edits (through the show hooks): with no programmer
// connected it is clear, holds nothing to remove and its selected heads are at 0.
bool programmer_is_empty();
int drop_channel_from_programmer(uint32_t ch, int deselect);
void drop_head_from_programmer(uint32_t ch, int deselect);
void refresh_programmer_head_info(uint32_t ch);
uint8_t selected_heads_level();
// The programmer value of an attribute on the first active selected head.
uint8_t selected_attribute_value(uint32_t attribute);
// The loaded playbacks take the changed cues and stacks.
void refresh_loaded_stacks();
// Selects the heads of the current playback's current cue.
void select_current_playback_heads();
int restore_undo_selection();
void set_levels_from_command_line(uint32_t attribute_mask, int a, int b);
void send_parked_channels_to_engine();
void remove_channel_from_palettes(uint32_t ch);
// The level a palette (id or reference word) recorded for the channel; -1 when it holds none.
int palette_channel_level(uint32_t ch, uint16_t reference);
// The reference counts of all cues from the stacks' steps.
void recount_cue_references();
// The four palette tables copy a channel's entries to another channel.
void copy_channel_in_palettes(uint32_t from, uint32_t to);
// A cue value converted between the head types of two channels (unchanged while no converter
// is connected).
uint8_t convert_channel_value(uint32_t from, uint32_t to, uint8_t value);
void mark_playbacks_dirty();
// Unloads a playback's stack and loads the one of its current page.
void reload_playback_stack(uint32_t playback);
// Output level of a playback and the page's stored fader level for it.
void zero_playback_levels(uint32_t page, uint32_t playback);
// Whether a playback keeps page 1's stack on pages without one (bit 0 of its page-1 word).
bool playback_keeps_page_one_stack(uint32_t playback);
// Copies cue from into number to: its channel entries, name, times and FX; mode 3 keeps only the
// selected heads (those in the current step) with their part of the FX, mode 5 lays the cue's heads
// onto the selected heads in turn. 1 on success.
constexpr int copy_cue_selected_heads_mode = 3, copy_cue_to_selected_heads_mode = 5;
int copy_cue(uint32_t from, uint32_t to, int mode);
// Copies a cue into a record allocated with its entry and channel-time counts: name, flags, icon
// words, times, entries, channel times and FX (a failed FX clone ends the list there). 1.
int copy_cue_contents(const Cue& source, Cue& target);
// The same, 0 when either record is missing.
int copy_cue_contents_checked(const Cue* source, Cue* target);
// A new record for number to with the entries of cue from on the selected heads (those in the
// current step), their channel times, and their part of the FX; null when from is missing or
// the record cannot be made.
Cue* copy_cue_selected_heads(uint32_t from, uint32_t to);
// A new cue under number to holding the stack's tracked state at a step; 1 on success.
int store_tracked_cue_state(const CueStack* stack, uint32_t step, uint32_t to);
