#include "core/show/programmer_seam.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/show/channel_slots.h"
#include "core/show/console_shell_seam.h"
#include "core/show/object_store.h"

ShowSettings show_settings{};
StackDefaults stack_defaults{};
int32_t current_timecode = 0;
ExecGrid* exec_grid_table[max_exec_grids + 1] = {};
ProgrammerFan programmer_fan{};
PlaybackState playback_state{};
bool park_mode = false;
ProgrammerCalls programmer_calls{};
std::map<uint32_t, uint8_t> unpatched_test_levels;

namespace {
std::vector<ProgrammerEntry>& entries() {
    static std::vector<ProgrammerEntry> table;
    return table;
}
}  // namespace

ProgrammerEntry& programmer_entry(uint32_t ch) {
    static ProgrammerEntry dummy;
    if (!valid_channel(ch)) return dummy = ProgrammerEntry{};
    if (entries().size() != patch_channel_count() + 1) entries().assign(patch_channel_count() + 1, ProgrammerEntry{});
    return entries()[ch];
}

void clear_programmer_entries() {
    entries().clear();
    for (uint32_t ch = 1; ch <= patch_channel_count(); ++ch) channel_slot_table[ch].selection_flags &= ~SEL_IN_PROGRAMMER;
}

void clear_programmer_calls() { programmer_calls = ProgrammerCalls{}; }

void set_channel_programmer_value(uint32_t ch, uint8_t value, const TimingEntry*) {
    if (!valid_channel(ch)) return;
    ProgrammerEntry& e = programmer_entry(ch);
    e.level = value;
    e.in_use = true;
    channel_slot_table[ch].selection_flags |= SEL_IN_PROGRAMMER;
}

void adjust_channel_programmer_value(uint32_t ch, int32_t step) {
    if (!valid_channel(ch)) return;
    int32_t v = programmer_entry(ch).level + step;
    set_channel_programmer_value(ch, static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v), nullptr);
}

void remove_channel_from_programmer(uint32_t ch, int) {
    if (!valid_channel(ch)) return;
    programmer_entry(ch) = ProgrammerEntry{};
    channel_slot_table[ch].selection_flags &= ~SEL_IN_PROGRAMMER;
}

void remove_head_from_programmer(uint32_t head_start, int) {
    ChannelSlot* s = slot_of(head_start);
    if (!s || !s->personality) return;
    for (uint32_t k = 0; k < s->personality->channel_count && valid_channel(head_start + k); ++k) {
        remove_channel_from_programmer(head_start + k, 0);
        if (uint32_t v = channel_slot_table[head_start + k].vdim_link) remove_channel_from_programmer(v, 0);
    }
}

void activate_head_attribute_group(uint32_t, uint32_t) { ++programmer_calls.activate_head_attribute_group; }
void end_programmer_edit() { ++programmer_calls.end_programmer_edit; }
void push_undo_state() { ++programmer_calls.push_undo_state; }
int restore_undo_selection() { return 0; }

void set_levels_from_command_line(uint32_t attribute_mask, int, int) {
    programmer_calls.levels_time_mask = attribute_mask;
    programmer_calls.levels_time_text = command_line_text;
}

void zero_programmer_intensities() {
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->attribute == 0 && !(s->selection_flags & SEL_SELECTED) && programmer_entry(s->channel).in_use)
            programmer_entry(s->channel).level = 0;
}

uint8_t get_selected_heads_output_level() {
    for (ChannelSlot* s = selected_head_first; s; s = s->next_selected)
        if (s->attribute == 0 && s->personality) return programmer_entry(s->channel).level;
    return 0;
}

uint32_t find_head_channel_by_number(uint32_t n) {
    if (n == 0 || n > max_head_number) return 0;
    if (head_number_index && head_number_index[n]) {
        const ChannelSlot& s = channel_slot_table[head_number_index[n]];
        return s.channel - s.head_offset;
    }
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->personality && s->head_offset == 0 && s->head_number == n) return s->channel;
    return 0;
}

uint32_t find_head_number_range_end(uint32_t n) {
    const uint32_t first = find_head_channel_by_number(n);
    if (!first) return n;
    const Personality* type = channel_slot_table[first].personality;
    uint32_t end = n;
    while (end < max_head_number) {
        const uint32_t next = find_head_channel_by_number(end + 1);
        if (!next || channel_slot_table[next].personality != type) break;
        ++end;
    }
    return end;
}

void format_head_number(uint32_t ch, char* buffer, size_t size) {
    const ChannelSlot* s = slot_of(ch);
    std::snprintf(buffer, size, "%u", s ? s->head_number : 0u);
}

int get_current_playback(int32_t* playback) {
    if (playback_state.edited_playback < 0) return 0;
    if (playback) *playback = playback_state.edited_playback;
    return 1;
}

const char* playback_name(int32_t playback) {
    static char name[16];
    if (playback >= 0 && playback < 10) std::snprintf(name, sizeof name, "PB%i", playback);
    else std::snprintf(name, sizeof name, "W%i-%i", (playback - 10) / 24 + 1, (playback - 10) % 24 + 1);
    return name;
}

void send_parked_channels_to_engine() { ++programmer_calls.send_parked_channels; }

void set_unpatched_channel_test_level(uint32_t ch, uint8_t level) {
    if (level == 0) unpatched_test_levels.erase(ch);
    else unpatched_test_levels[ch] = level;
}

void refresh_playback_stacks() { ++programmer_calls.refresh_playback_stacks; }
void remove_channel_from_palettes(uint32_t) { ++programmer_calls.remove_channel_from_palettes; }
void refresh_head_attribute_info(uint32_t) { ++programmer_calls.refresh_head_attribute_info; }
void suspend_patch_test() { ++programmer_calls.suspend_patch_test; }
void resume_patch_test() { ++programmer_calls.resume_patch_test; }
void request_programmer_update(int) { ++programmer_calls.request_programmer_update; }
void recount_cue_references() {
    ++programmer_calls.recount_cue_references;
    for (uint32_t c = 1; c <= max_cue_number; ++c)
        if (cue_table[c]) cue_table[c]->reference_count = 0;
    for (uint32_t n = 1; n <= max_cue_stack_number; ++n) {
        const CueStack* s = cue_stack_table[n];
        for (uint32_t i = 0; s && s->steps && i < s->step_count; ++i)
            if (s->steps[i].cue_number >= 1 && s->steps[i].cue_number <= max_cue_number && cue_table[s->steps[i].cue_number])
                ++cue_table[s->steps[i].cue_number]->reference_count;
    }
}
void mark_playbacks_dirty() { ++programmer_calls.mark_playbacks_dirty; }
void reload_playback_stack(uint32_t) { ++programmer_calls.reload_playback_stack; }
void unload_playback_stack(uint32_t) { ++programmer_calls.unload_playback_stack; }
void select_playback(uint32_t) { ++programmer_calls.select_playback; }
void zero_playback_levels(uint32_t, uint32_t) {}
bool playback_keeps_page_one_stack(uint32_t) { return false; }

// The least copy: a cue of the same channel entries and times under the new number.
int copy_cue(uint32_t from, uint32_t to, int) {
    ++programmer_calls.copy_cue;
    const Cue* c = from >= 1 && from <= max_cue_number ? cue_table[from] : nullptr;
    if (!c || to < 1 || to > max_cue_number || cue_table[to]) return 0;
    Cue* copy = new_cue(static_cast<uint16_t>(to), c->entry_count, 0);
    if (!copy) return 0;
    for (uint32_t i = 0; i < c->entry_count; ++i) copy->entries[i] = c->entries[i];
    std::memcpy(copy->name, c->name, sizeof copy->name);
    copy->int_in_delay = c->int_in_delay, copy->int_in_fade = c->int_in_fade;
    copy->int_out_delay = c->int_out_delay, copy->int_out_fade = c->int_out_fade;
    copy->pos_delay = c->pos_delay, copy->pos_fade = c->pos_fade;
    copy->colour_delay = c->colour_delay, copy->colour_fade = c->colour_fade;
    copy->beam_delay = c->beam_delay, copy->beam_fade = c->beam_fade;
    copy->fx_in_delay = c->fx_in_delay, copy->fx_in_fade = c->fx_in_fade;
    copy->fx_out_delay = c->fx_out_delay, copy->fx_out_fade = c->fx_out_fade;
    copy->longest_delay = c->longest_delay, copy->longest_fade = c->longest_fade;
    copy->longest_total = c->longest_total;
    cue_table[to] = copy;
    return 1;
}

int build_tracked_cue_state(const CueStack* stack, uint32_t step, uint32_t to) {
    if (!stack || step >= stack->step_count) return 0;
    return copy_cue(stack->steps[step].cue_number, to, 0);
}

bool programmer_is_clear() {
    for (uint32_t ch = 1; ch <= patch_channel_count(); ++ch)
        if (channel_slot_table[ch].selection_flags & SEL_IN_PROGRAMMER) return false;
    return true;
}
void copy_channel_in_palettes(uint32_t, uint32_t) { ++programmer_calls.copy_channel_in_palettes; }
uint8_t convert_channel_value(uint32_t, uint32_t, uint8_t value) { return value; }
