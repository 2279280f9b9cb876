/*
 * Reads fade and delay times typed on the command line and writes them to programmer channels or
 * to the time entries of a cue. read_level_times joins the text and the programmer's fan options
 * into one LevelTimes, which both setters adjust by their flags and may spread with a LevelFan.
 * They gather their channels into a list first, since the fan is given the number of positions
 * before it hands out a time. A cue's times lie in an array parallel to its entries, so one index
 * serves both.
 */
#include "core/programmer/channel_times.h"

#include <vector>

#include "core/heads/attributes.h"
#include "core/input/status_line.h"
#include "core/programmer/cue_ops.h"
#include "core/programmer/level_fan.h"
#include "core/show/cue_table.h"
#include "core/programmer/palettes.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
#include "core/show/keypad_parse.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/selection_order.h"
#include "core/show/subselection.h"

namespace {

constexpr uint32_t own_time_flags = prog_own_times | prog_fade_type_mask;   // 0xf0040
constexpr uint32_t cue_time_valid = 0x1;
constexpr uint32_t cue_fade_type_mask = 0xf0000;

// A channel must be in the programmer even when it is reached through the selection, so selecting
// a head is not enough to give it times. Channels of element 0 skip the element test.
bool eligible(const ChannelSlot& s, uint64_t mask) {
    return !(s.selection_flags & prog_out_of_step) && (s.selection_flags & prog_in_programmer) &&
           (s.element == 0 || channel_in_element_selection(s.channel)) && attribute_in(mask, s.attribute);
}

// Selected heads when there are any, else the programmer's channels.
template <typename F>
void walk_eligible(uint64_t mask, F&& f) {
    // The selection decides even when none of its channels is eligible; the walk does not fall
    // back to the programmer list. The callback runs before the next link is read, so it must not
    // unlink the slot.
    if (selected_head_list.first) {
        for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
            if (eligible(*s, mask)) f(*s);
    } else {
        for (ChannelSlot* s = programmer_list_first(); s; s = s->next_in_programmer)
            if (eligible(*s, mask)) f(*s);
    }
}

// The group fade and delay of a cue for the channel's attribute class.
void group_times(const Cue& cue, uint32_t attribute, uint16_t& fade, uint16_t& delay) {
    // Intensity and whatever has no class of its own fall to the default, which takes the cue's
    // fade-in and delay-in times.
    switch (attribute_class_bits(attribute)) {
    case 0x10: fade = cue.beam_fade, delay = cue.beam_delay; break;
    case 0x20: fade = cue.colour_fade, delay = cue.colour_delay; break;
    case 0x30: fade = cue.pos_fade, delay = cue.pos_delay; break;
    default: fade = cue.int_in_fade, delay = cue.int_in_delay; break;
    }
}

// With "5" typed and just the delay flag set, the 5 becomes the delay and the fade counts as not
// given. With both flags the 5 serves as both. With neither, the times stay as they were typed.
void apply_override(LevelTimes& t, int delay_flag, int fade_flag) {
    if (!delay_flag && !fade_flag) return;
    t.delay_given = delay_flag != 0;
    t.fade_given = fade_flag != 0;
    if (delay_flag) {
        // The fan start and direction go along with the time, so a fanned fade becomes a delay
        // fanned the same way.
        t.delay = t.fade;
        t.delay_start = t.fade_start;
        t.delay_reverse = t.fade_reverse;
    }
}

// The position of every channel of a cue by channel number (-1 = not in the cue).
std::vector<int32_t> index_cue_entries(const Cue& cue) {
    // One extra element lets the channel number index the table directly, with channel numbers up
    // to the patch count. Should a channel occur twice, its later entry wins.
    std::vector<int32_t> index(patch_channel_count() + 1, -1);
    for (uint32_t i = 0; i < cue.entry_count; ++i)
        if (cue.entries[i].channel < index.size()) index[cue.entries[i].channel] = int32_t(i);
    return index;
}

bool has_times(const Cue* cue) { return cue && cue->entry_count && cue->channel_times && cue->channel_time_count; }

// Entries of the cue whose channels are selected (or every entry with nothing selected) and whose
// attribute is in the mask.
template <typename F>
void walk_cue_entries(uint64_t mask, Cue& cue, F&& f) {
    // Being in the cue is what counts here: a selected head need not be in the programmer. Both
    // branches rely on channel_times having an element for each cue entry.
    if (selected_head_list.first) {
        const std::vector<int32_t> index = index_cue_entries(cue);
        for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
            if (attribute_in(mask, s->attribute) && s->channel < index.size() && index[s->channel] >= 0)
                f(cue.channel_times[index[s->channel]]);
    } else {
        for (uint32_t i = 0; i < cue.entry_count; ++i) {
            const ChannelSlot* s = slot_of(cue.entries[i].channel);
            if (s && attribute_in(mask, s->attribute)) f(cue.channel_times[i]);
        }
    }
}

}  // namespace

LevelTimes read_level_times() {
    TimingEntry e{};
    parse_timing_text(command_line_text, &e);
    LevelTimes t;
    t.fade = e.time;
    t.fade_start = e.time_spread_start;
    t.delay = e.second_time;
    t.delay_start = e.second_time_spread_start;
    // A plain time is a fade as it stands. A time that is not plain but has a spread sets fan_time
    // below instead.
    t.fade_given = e.has_time && e.plain_time;
    // A typed delay of 0 counts through the given flag alone; the other two tests catch a delay or
    // fan start that is not zero.
    t.delay_given = e.second_time_given || e.second_time || e.second_time_spread_start;
    t.fan = e.spread != 0;
    t.fan_time = e.has_time && !e.plain_time && e.spread;
    t.fade_reverse = e.spread_reversed != 0;
    t.delay_reverse = e.second_spread_reversed != 0;
    // The fan options are copied at this moment, so the times must be read before programmer_fan
    // is reset.
    t.grouping = programmer_fan.fan_group_mode;
    t.parts = programmer_fan.fan_block_size;
    t.spread = programmer_fan.fan_repeat;
    t.spread_mode = programmer_fan.fan_centre_mode == 1 ? 1 : 0;
    // The fan types "*/", "*+", "*-" and "*." visit the heads reversed, outside-in, inside-out
    // and shuffled.
    t.order = e.fan_type >= 1 && e.fan_type <= 4 ? uint32_t(e.fan_type) : 0;
    return t;
}

int set_programmer_fade_type(uint64_t mask, uint32_t fade_type) {
    walk_eligible(mask, [&](ChannelSlot& s) {
        // Both sides are masked, so stray bits in fade_type cannot reach the other selection
        // flags.
        s.selection_flags = (s.selection_flags & ~prog_fade_type_mask) | (fade_type & prog_fade_type_mask);
    });
    programmer_sync_flags.display_changed = true;
    return 1;
}

int clear_programmer_times(uint64_t mask) {
    walk_eligible(mask, [](ChannelSlot& s) {
        // Without prog_own_times the next set starts again from the cue's group times, so the
        // zeros written below are not taken as a base.
        s.selection_flags &= ~own_time_flags;
        s.fade_time = s.second_fade_time = 0;
    });
    programmer_sync_flags.display_changed = true;
    return 1;
}

int set_channel_times_from_command_line(uint64_t mask, int delay_flag, int fade_flag) {
    LevelTimes t = read_level_times();
    apply_override(t, delay_flag, fade_flag);
    std::vector<ChannelSlot*> channels;
    walk_eligible(mask, [&](ChannelSlot& s) { channels.push_back(&s); });
    const bool fanned = t.fan && (t.fade_given || t.delay_given);
    LevelFan fan(t, fanned ? count_positions(channels) : 0);
    for (ChannelSlot* s : channels) {
        // A channel without times of its own starts from the group times, so a fade typed alone
        // keeps the group's delay. With a colour fade of 100 and delay of 50 in the cue, typing a
        // fade of 33 ends at 33 and 50.
        if (!(s->selection_flags & prog_own_times) && programmer_cue)
            group_times(*programmer_cue, s->attribute, s->fade_time, s->second_fade_time);
        uint16_t fade = t.fade, delay = t.delay;
        if (fanned) fan.next(*s, false, fade, delay);
        if (t.fade_given) s->fade_time = fade;
        if (t.delay_given) s->second_fade_time = delay;
        if (t.fade_given || t.delay_given) s->selection_flags |= prog_own_times;
        // The recorded mark goes even when no time was typed, while prog_timed then follows
        // whether one was.
        s->selection_flags &= ~prog_recorded;
        if (t.fade_given || t.delay_given) s->selection_flags |= prog_timed;
        else s->selection_flags &= ~prog_timed;
    }
    request_programmer_update(0);
    programmer_sync_flags.display_changed = true;
    return 1;
}

int clear_cue_channel_times(uint64_t mask, Cue* cue) {
    if (!has_times(cue)) return 0;
    // Only the flags go; the old numbers stay in the entry. That does no harm to a later set,
    // which refills an entry without the valid bit from the group times.
    walk_cue_entries(mask, *cue, [](CueTimeEntry& t) { t.flags &= ~(cue_time_valid | cue_fade_type_mask); });
    return 1;
}

int set_cue_channel_time_group(uint64_t mask, uint32_t group_value, Cue* cue) {
    if (!has_times(cue)) return 0;
    walk_cue_entries(mask, *cue, [&](CueTimeEntry& t) {
        // An entry without valid times is skipped, so a fade type does not land on a channel that
        // follows its group.
        if (t.flags & cue_time_valid) t.flags = (t.flags & ~cue_fade_type_mask) | (group_value & cue_fade_type_mask);
    });
    return 1;
}

Cue* ensure_cue_channel_times(uint32_t cue_number) {
    Cue* cue = cue_by_number(cue_number);
    if (!cue) return nullptr;
    Cue* with_times = cue_with_time_array(cue_number);
    // When no time array could be had the plain cue comes back, so the caller has to test
    // channel_times before using it.
    return with_times ? with_times : cue;
}

Cue* set_cue_channel_times_from_command_line(uint64_t mask, int delay_flag, int fade_flag, Cue* cue) {
    if (!cue) return nullptr;
    // The index is built once and still used after the cue is replaced, so the replacement must
    // keep its entries in the same order.
    std::vector<int32_t> index = index_cue_entries(*cue);
    LevelTimes t = read_level_times();
    apply_override(t, delay_flag, fade_flag);
    // With nothing selected the cue's own heads are selected for the walk, and let go after.
    std::vector<uint32_t> borrowed;
    // Noted before any head is borrowed, since borrowing fills the very list tested here.
    const bool nothing_selected = selected_head_list.first == nullptr;
    if (nothing_selected) {
        // The typed times were parsed above, so the text is no longer needed during the borrowing
        // and is put back at the end.
        save_command_line();
        for (uint32_t i = 0; i < cue->entry_count; ++i) {
            const ChannelSlot* s = slot_of(cue->entries[i].channel);
            if (s && s->personality && !(s->selection_flags & SEL_SELECTED) && select_head(s->channel))
                borrowed.push_back(s->channel);
        }
    }
    std::vector<ChannelSlot*> channels;
    for (ChannelSlot* s = begin_ordered_selection(order_as_selected); s; s = next_ordered_selection())
        if (!(s->selection_flags & prog_out_of_step) && (s->element == 0 || channel_in_element_selection(s->channel)) &&
            attribute_in(mask, s->attribute) && s->channel < index.size() && index[s->channel] >= 0)
            channels.push_back(s);
    const bool fanned = t.fan && (t.fade_given || t.delay_given);
    LevelFan fan(t, fanned ? count_positions(channels) : 0);
    Cue* result = cue;
    for (ChannelSlot* s : channels) {
        // The array is made at the first matching channel, so a call that matches none leaves the
        // cue without one.
        if (!result->channel_times) {
            // Only a cue of the table can be replaced by one with a time array.
            Cue* replaced = cue_by_number(result->number) == result ? cue_with_time_array(result->number) : nullptr;
            if (!replaced || !replaced->channel_times) {
                // Leaving the loop rather than the function lets the borrowed heads be deselected
                // and the command line restored.
                result = nullptr;
                break;
            }
            result = replaced;
        }
        CueTimeEntry& e = result->channel_times[index[s->channel]];
        // An entry not yet valid may hold old numbers, so it takes the group times first and keeps
        // them for whichever time was not typed.
        if (!(e.flags & cue_time_valid)) group_times(*result, s->attribute, e.fade, e.delay);
        uint16_t fade = t.fade, delay = t.delay;
        if (fanned) fan.next(*s, true, fade, delay);
        if (t.fade_given) e.fade = fade;
        if (t.delay_given) e.delay = delay;
        e.flags |= cue_time_valid;
    }
    if (nothing_selected) {
        for (uint32_t ch : borrowed) deselect_head(ch);
        restore_command_line();
    }
    programmer_sync_flags.display_changed = true;
    return result;
}
