#pragma once
// The records of cues, steps and cue stacks as the show holds them and the engine copies them.
#include <cstdint>

struct FxInstance;

struct CueEntry {
    uint32_t channel;     // absolute channel number
    uint8_t level;
    uint8_t spare;
    uint16_t reference;   // 0, or bit 15 + palette type (bits 12-14) + palette number (bits 0-11)
};
// Reference word of an entry marked for removal until the cue is compacted.
constexpr uint16_t cue_entry_removed = 0x7FFF;

struct CueTimeEntry {
    uint16_t delay;   // engine ticks
    uint16_t fade;
    uint32_t flags;   // bit 0: the entry has its own times
};

struct Cue {
    uint16_t number;
    char name[16];
    uint32_t entry_count;
    CueEntry* entries;
    uint32_t channel_time_count;       // 0 or entry_count
    CueTimeEntry* channel_times;       // parallel to entries, or null
    uint16_t fx_count;
    FxInstance* fx_list;
    uint16_t int_in_delay, int_in_fade, int_out_delay, int_out_fade;
    uint16_t pos_delay, pos_fade, colour_delay, colour_fade, beam_delay, beam_fade;
    uint16_t fx_in_delay, fx_in_fade, fx_out_delay, fx_out_fade;
    uint16_t longest_delay, longest_fade, longest_total;   // derived
    uint16_t flags;         // cue_flag_* bits below
    uint32_t icon_id;
    uint32_t cue_options;   // bit 0 Block FX
    uint32_t change_count;
    uint16_t reference_count;   // steps playing the cue; recomputed, never kept incrementally
    uint32_t individual_time_flags;   // derived: two bits per time group with own channel times
};

// Cue::flags bits.
constexpr uint16_t cue_flag_changed = 0x1;        // edited since the engine copies were made
constexpr uint16_t cue_flag_pushed = 0x4;         // a loaded playback already took the change
constexpr uint16_t written_mark = 0x10;           // an import that updates marked cues takes this one
constexpr uint16_t cue_flag_sync_pending = 0x100; // still to be passed to cue_changed
constexpr uint16_t cue_flag_rerecorded = 0x400;   // replaced by a re-record, not yet posted

// CueStep::step_flags bits.
constexpr uint32_t step_follows_chase = 0x100;     // starts after the previous step; lasts the chase time
constexpr uint32_t step_hold_bits = 0x200 | 0x400 | 0x1000;
constexpr uint32_t step_wait_for_go = 0x2000;
constexpr uint32_t step_follows_previous = 0x4000;
constexpr uint32_t step_no_derive_source = 0x8000;
// The same bit on a Mark step (it presets the next cue's dark channels).
constexpr uint32_t step_mark = 0x8000;
constexpr uint32_t step_timecode = 0x10000;
constexpr uint32_t step_trigger_b = 0x20000;
constexpr uint32_t step_trigger_c = 0x40000;
// CueStep::runtime_flags bit: marked by a typed step list.
constexpr uint32_t step_listed = 0x2;

struct CueStep {
    uint16_t next_step;
    uint16_t second_step;   // the step before it: the ring walked backwards
    uint16_t cue_number;
    uint32_t wait;
    uint32_t step_flags;
    uint32_t trigger_time;
    float cue_id;
    char text[16];
    char* macro_text;
    char* comment_text;
    char* audio_text;
    char* media_text;
    uint32_t start_tick;   // derived
    int32_t index;         // the step's own position in the array
    uint32_t runtime_flags;   // bit 0 step started
};

struct OverrideList {
    uint32_t count;
    CueEntry* entries;
};

struct CueStack {
    uint16_t number;
    char name[16];
    uint16_t step_count;
    uint16_t current_step;
    CueStep* steps;
    OverrideList* override_list;
    uint32_t stack_flags;
    uint32_t chase_step_ms;
    uint16_t int_in_delay, int_in_fade, int_out_delay, int_out_fade;
    uint16_t pos_delay, pos_fade, colour_delay, colour_fade, beam_delay, beam_fade;
    uint16_t chase_crossfade;   // "Xfade": share of the chase step, 256 = 100 %
    uint16_t chase_xfade_ticks; // derived: the crossfade of one chase step; fades equal to it follow it
    // Derived: the speed and Xfade the chase times were last worked out for, so that times the
    // operator set by hand stay until the speed or the Xfade changes.
    uint32_t chase_timed_step_ms;
    uint16_t chase_timed_crossfade;
    // Bit k (time group k, Int In .. Pos): the group keeps its delay and its fade fills the rest
    // of the step; clear: its delay is placed so that its fade ends with the step.
    uint32_t chase_flags;
    uint16_t chase_wait_ticks;   // derived: step ticks - crossfade ticks
    uint16_t chase_step_ticks;   // derived: the step time in ticks
    uint16_t chase_words[3];    // repeat type, running, direction
    uint32_t default_dword;
    uint32_t option_word_1;
    uint16_t option_words_2_5[4];
    uint16_t option_word_6;
    uint32_t option_word_7;
    uint16_t scale_1, scale_2;
    uint32_t option_word_8;
    uint32_t option_word_9;
    uint16_t option_word_10, option_word_11, option_word_12;
    uint16_t option_list[10];
    uint32_t level_word;   // posted with the playback levels
    uint32_t change_count;
    uint32_t icon_id;   // 0: none
    // Where the stack's own (internal) timecode clock starts again when it was stopped, or the
    // time typed for it last, in hundredths. Each stack keeps its own.
    int32_t stored_timecode;
};
// CueStack::stack_flags bit: the steps changed since the playbacks loaded the stack.
constexpr uint32_t stack_changed_flag = 8;
// Further change bits of CueStack::stack_flags, acted on and cleared by the engine push.
constexpr uint32_t stack_channel_list_changed = 0x1;
constexpr uint32_t stack_reload_needed = 0x2;
constexpr uint32_t stack_push_bits = stack_channel_list_changed | stack_reload_needed | stack_changed_flag;

constexpr uint16_t max_cue_number = 5000;
constexpr uint16_t max_cue_stack_number = 2000;
