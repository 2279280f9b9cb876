/*
 * Gives the show data model its access to the programmer, playbacks and palettes without a direct
 * dependency on them: a wrapper fetches a function pointer from show_hooks() and, when it is null,
 * does nothing or returns a neutral value. A channel's programmer state is read straight from its
 * slot, while writes to it go through the hooks. The rest builds cues: copy_cue chooses a builder
 * by mode, the builder fills a separate record, and store_new_cue then marks that record and
 * enters it in cue_table. A target number that is already taken is refused before anything is
 * built.
 */
#include "core/show/programmer_seam.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/input/subsystem_hooks.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/keypad_parse.h"
#include "core/show/object_store.h"
#include "core/show/show_hooks.h"

// The empty braces still apply the default member initialisers, so use_first_free starts out true
// and not zeroed.
ShowSettings show_settings{};
StackDefaults stack_defaults{};
ExecGrid* exec_grid_table[max_exec_grids + 1] = {};
ProgrammerFan programmer_fan{};
bool park_mode = false;

ProgrammerEntry::Level::operator uint8_t() const {
    const ChannelSlot* s = slot_of(ch);
    return s ? s->value : 0;
}

// A channel that is not valid is ignored without an error. The slot is not written here, so a read
// after the assignment shows the new value only if the hook has put it into the slot.
ProgrammerEntry::Level& ProgrammerEntry::Level::operator=(uint8_t value) {
    if (valid_channel(ch))
        if (auto f = show_hooks().set_programmer_level) f(ch, value);
    return *this;
}

ProgrammerEntry::InUse::operator bool() const {
    const ChannelSlot* s = slot_of(ch);
    return s && (s->selection_flags & SEL_IN_PROGRAMMER);
}

// Switching off passes deselect as 0 to the removal hook. An invalid channel leaves before either
// branch.
ProgrammerEntry::InUse& ProgrammerEntry::InUse::operator=(bool on) {
    if (!valid_channel(ch)) return *this;
    if (on) {
        if (auto f = show_hooks().activate_programmer_channel) f(ch);
    } else {
        drop_channel_from_programmer(ch, 0);
    }
    return *this;
}

// level and in_use hold just the channel number and look at the slot again at each read, so they
// follow later changes. The palette and time fields are copied here and stay as they were when the
// view was made.
ProgrammerEntry programmer_entry(uint32_t ch) {
    const ChannelSlot* s = slot_of(ch);
    const uint32_t c = s ? ch : 0;
    // The cast makes a word with bit 15 set negative, which is how a palette reference is told
    // from a plain value: 0x8005 becomes -32763.
    return ProgrammerEntry{{c}, {c}, s ? static_cast<int16_t>(s->programmer_half) : int16_t(0),
                           s ? s->fade_time : uint16_t(0), s ? s->second_fade_time : uint16_t(0)};
}

void clear_programmer_entries() {
    if (auto f = show_hooks().reset_programmer_channels) f();
}

bool programmer_is_empty() {
    auto f = show_hooks().programmer_is_clear;
    return f ? f() : true;
}

int drop_channel_from_programmer(uint32_t ch, int deselect) {
    auto f = show_hooks().remove_channel_from_programmer;
    return f ? f(ch, deselect) : 0;
}

void drop_head_from_programmer(uint32_t ch, int deselect) {
    if (auto f = show_hooks().remove_head_from_programmer) f(ch, deselect);
}

void refresh_programmer_head_info(uint32_t ch) {
    if (auto f = show_hooks().refresh_head_attribute_info) f(ch);
}

uint8_t selected_heads_level() {
    auto f = show_hooks().selected_heads_output_level;
    return f ? f() : 0;
}

uint8_t selected_attribute_value(uint32_t attribute) {
    auto f = show_hooks().selected_attribute_value;
    return f ? f(attribute) : 0;
}

void refresh_loaded_stacks() {
    if (auto f = show_hooks().refresh_playback_stacks) f();
}

void select_current_playback_heads() {
    if (auto f = show_hooks().select_heads_from_current_playback) f();
}

void activate_head_attribute_group(uint32_t ch, uint32_t group) {
    if (auto f = show_hooks().activate_head_attribute_group) f(ch, group);
}

int restore_undo_selection() {
    auto f = show_hooks().restore_undo_selection;
    return f ? f() : 0;
}

void set_levels_from_command_line(uint32_t attribute_mask, int a, int b) {
    if (auto f = show_hooks().set_levels_from_command_line) f(attribute_mask, a, b);
}

void send_parked_channels_to_engine() { call_hook(SubsystemHook::send_parked_channels_to_engine); }

void remove_channel_from_palettes(uint32_t ch) {
    if (auto f = show_hooks().remove_channel_from_palettes) f(ch);
}
// Without a hook the result is -1 and not 0, because 0 is a level a palette can really hold.
int palette_channel_level(uint32_t ch, uint16_t reference) {
    auto f = show_hooks().palette_channel_level;
    return f ? f(ch, reference) : -1;
}

// All counts are cleared before any stack is read, since the second loop only adds. Each step
// counts separately: a stack with steps on cues 5, 5 and 9 adds 2 to cue 5 and 1 to cue 9. Steps
// whose number is out of range or has no cue are skipped.
void recount_cue_references() {
    for (uint32_t c = 1; c <= max_cue_number; ++c)
        if (cue_table[c]) cue_table[c]->reference_count = 0;
    for (uint32_t n = 1; n <= max_cue_stack_number; ++n) {
        const CueStack* s = cue_stack_table[n];
        for (uint32_t i = 0; s && s->steps && i < s->step_count; ++i)
            if (s->steps[i].cue_number >= 1 && s->steps[i].cue_number <= max_cue_number && cue_table[s->steps[i].cue_number])
                ++cue_table[s->steps[i].cue_number]->reference_count;
    }
}

void mark_playbacks_dirty() { call_hook(SubsystemHook::mark_playbacks_dirty); }
void reload_playback_stack(uint32_t playback) {
    if (auto f = show_hooks().reload_playback_stack) f(playback);
}
void zero_playback_levels(uint32_t page, uint32_t playback) {
    if (auto f = show_hooks().zero_playback_levels) f(page, playback);
}
// The range test must come first, as it guards the array index. Only bit 0 counts: a word of 5
// gives true, 4 gives false.
bool playback_keeps_page_one_stack(uint32_t playback) {
    return playback < uint32_t(playback_count) && (page_table[1].playback_words[playback] & 1);
}

namespace {

// A cue made here goes to the engine and to the peer consoles with the next scan of changed cues,
// and the cue store shows it.
void store_new_cue(Cue* cue, uint32_t to) {
    // The bits are added to the flags copied from the source, so this has to run after the header
    // copy, which overwrites flags. The table entry is replaced unconditionally; callers check
    // beforehand that the number is free.
    cue->flags |= cue_flag_changed | cue_flag_sync_pending;
    cue_table[to] = cue;
    call_hook(SubsystemHook::mark_window_dirty, 16);
}

}  // namespace

namespace {

// The number, the entry and channel-time counts and the reference count are left out on purpose:
// they describe the target record itself, and taking the source's counts could make them disagree
// with its arrays.
void copy_cue_header(const Cue& c, Cue& copy) {
    std::memcpy(copy.name, c.name, sizeof copy.name);
    copy.flags = c.flags;
    copy.int_in_delay = c.int_in_delay, copy.int_in_fade = c.int_in_fade;
    copy.int_out_delay = c.int_out_delay, copy.int_out_fade = c.int_out_fade;
    copy.pos_delay = c.pos_delay, copy.pos_fade = c.pos_fade;
    copy.colour_delay = c.colour_delay, copy.colour_fade = c.colour_fade;
    copy.beam_delay = c.beam_delay, copy.beam_fade = c.beam_fade;
    copy.fx_in_delay = c.fx_in_delay, copy.fx_in_fade = c.fx_in_fade;
    copy.fx_out_delay = c.fx_out_delay, copy.fx_out_fade = c.fx_out_fade;
    copy.longest_delay = c.longest_delay, copy.longest_fade = c.longest_fade;
    copy.longest_total = c.longest_total;
    copy.icon_id = c.icon_id;
    copy.cue_options = c.cue_options;
    copy.individual_time_flags = c.individual_time_flags;
}

// The FX instances belong to the programmer's FX lists, which copy them.
void copy_cue_fx_list(const Cue& c, Cue& copy, bool selected_only) {
    if (c.fx_list)
        if (auto f = show_hooks().copy_cue_fx) f(const_cast<Cue*>(&c), &copy, selected_only);
}

}  // namespace

// The smaller count limits each loop, so neither array is overrun: 10 source entries into a target
// with room for 6 copy the first 6. The target's own counts stay unchanged.
int copy_cue_contents(const Cue& c, Cue& copy) {
    copy_cue_header(c, copy);
    const uint32_t entries = std::min(c.entry_count, copy.entry_count);
    for (uint32_t i = 0; i < entries; ++i) copy.entries[i] = c.entries[i];
    const uint32_t times = c.channel_times && copy.channel_times ? std::min(c.channel_time_count, copy.channel_time_count) : 0;
    for (uint32_t i = 0; i < times; ++i) copy.channel_times[i] = c.channel_times[i];
    copy_cue_fx_list(c, copy, false);
    return 1;
}

int copy_cue_contents_checked(const Cue* source, Cue* target) {
    return source && target ? copy_cue_contents(*source, *target) : 0;
}

Cue* copy_cue_selected_heads(uint32_t from, uint32_t to) {
    const Cue* c = from >= 1 && from <= max_cue_number ? cue_table[from] : nullptr;
    if (!c || to < 1 || to > max_cue_number) return nullptr;
    // Used once to count and again to copy. The selection must not change between the two passes,
    // or the second could write past the entries allocated from the first.
    auto kept = [&](uint32_t i) {
        const uint32_t ch = c->entries[i].channel;
        const ChannelSlot* s = ch >= 1 && ch <= patch_channel_count() ? slot_of(ch) : nullptr;
        return s && s->personality && (s->selection_flags & SEL_SELECTED) && !(s->selection_flags & SEL_EXCLUDED);
    };
    uint32_t entries = 0;
    for (uint32_t i = 0; i < c->entry_count; ++i) entries += kept(i);
    const bool timed = c->channel_times && c->channel_time_count;
    // Channel times run parallel to the entries by index, so a timed source gets one time slot for
    // each kept entry.
    Cue* copy = new_cue(static_cast<uint16_t>(to), entries, timed ? entries : 0);
    if (!copy) return nullptr;
    uint32_t n = 0;
    for (uint32_t i = 0; i < c->entry_count; ++i) {
        if (!kept(i)) continue;
        copy->entries[n] = c->entries[i];
        // The kept entries close up and their times move with them: keeping source entries 1 and 3
        // fills positions 0 and 1 in both arrays. The source may have fewer times than entries,
        // hence the check on i.
        if (copy->channel_times && i < c->channel_time_count) copy->channel_times[n] = c->channel_times[i];
        ++n;
    }
    copy->channel_time_count = copy->channel_times ? n : 0;
    copy_cue_header(*c, *copy);
    copy_cue_fx_list(*c, *copy, true);
    return copy;
}

// A copy of the cue under the new number: its entries, channel times, times, options and FX.
int copy_cue(uint32_t from, uint32_t to, int mode) {
    // Copying a cue onto itself also fails here, because its own number is occupied.
    const Cue* c = from >= 1 && from <= max_cue_number ? cue_table[from] : nullptr;
    if (!c || to < 1 || to > max_cue_number || cue_table[to]) return 0;
    Cue* copy = nullptr;
    if (mode == copy_cue_to_selected_heads_mode) {
        auto f = show_hooks().copy_cue_to_selected_heads;
        copy = f ? f(*c, static_cast<uint16_t>(to)) : nullptr;
    } else if (mode == copy_cue_selected_heads_mode) {
        copy = copy_cue_selected_heads(from, to);
    } else {
        const bool timed = c->channel_times && c->channel_time_count;
        copy = new_cue(static_cast<uint16_t>(to), c->entry_count, timed ? c->channel_time_count : 0);
        // Also catches a failed allocation, as the checked copy returns 0 for a null target.
        if (!copy_cue_contents_checked(c, copy)) return 0;
    }
    if (!copy) return 0;
    store_new_cue(copy, to);
    return 1;
}

// The state the stack outputs at the step, as a cue of its own under the new number.
int store_tracked_cue_state(const CueStack* stack, uint32_t step, uint32_t to) {
    if (!stack || step >= stack->step_count) return 0;
    auto build = show_hooks().build_tracked_cue;
    // Tested before build is called, so no record is made that could not be stored.
    if (!build || to < 1 || to > max_cue_number || cue_table[to]) return 0;
    Cue* tracked = build(stack, step);
    if (!tracked) return 0;
    // The built record takes the new number before it is entered, so its number and its table
    // index agree.
    tracked->number = static_cast<uint16_t>(to);
    store_new_cue(tracked, to);
    return 1;
}

void copy_channel_in_palettes(uint32_t from, uint32_t to) {
    if (auto f = show_hooks().copy_channel_in_palettes) f(from, to);
}

uint8_t convert_channel_value(uint32_t from, uint32_t to, uint8_t value) {
    auto f = show_hooks().convert_channel_value;
    return f ? f(from, to, value) : value;
}
