/*
 * Gives each master stack that is linked to a group a cue with one zero entry per channel it
 * masters. The link sits in the stack's option words: the group number in one, the attribute
 * filter in the low byte of another. A rebuild reads both, gathers the channels from the group's
 * heads, replaces the cue in cue_table and then tells playback and the windows. Separately, the
 * group numbers held by FX in cues are rewritten when a group moves.
 */
#include "core/programmer/group_stacks.h"

#include <vector>

#include "core/programmer/cue_stack_edit.h"
#include "core/show/cue_table.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/free_numbers.h"
#include "core/show/fx_table.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
#include "core/show/show_link_seam.h"
#include "core/show/show_records.h"

namespace {

// The stack's words that hold the link: the group number and, in the attribute word's low byte,
// the filter.
constexpr uint32_t filter_mask = 0xFF;

// Callers look at attribute & 63, which makes 68 look like 4 (pan); this test tells such a fine
// channel from the coarse one.
bool fine_byte(const ChannelSlot& s) { return (s.patch_flags & patch_fine) || s.attribute >= 64; }

bool is_colour(uint32_t a) { return a == 6 || a == 7 || (a >= 16 && a <= 19) || a == 27 || a == 60; }

// Filter 0 (every channel) is handled by the caller; a number above 6 takes nothing.
bool filter_takes(uint32_t filter, uint32_t a) {
    switch (filter) {
    case 1: return a == 4 || a == 5;
    case 2: return a == 4;
    case 3: return a == 5;
    case 4: return a == 0;
    case 5: return is_colour(a);
    case 6: return a == 13;
    default: return false;
    }
}

// The channels the stack masters over the group's heads, a virtual dimmer in place of the
// colour channel it is linked from.
std::vector<uint32_t> mastered_channels(const CueStack& stack, const Group& group) {
    std::vector<uint32_t> out;
    // Takes precedence: the filter is not looked at for an intensity master.
    const bool intensities_only = stack_has_a(&stack, sa_intensity_master);
    const uint32_t filter = stack.option_word_9 & filter_mask;
    for (uint32_t m = 0; m < group.member_count && group.members; ++m) {
        const uint32_t start = group.members[m];
        const uint32_t count = head_channel_count(start);
        for (uint32_t k = 0; k < count; ++k) {
            const ChannelSlot* c = slot_of(start + k);
            if (!c || !c->personality) continue;
            const uint32_t a = c->attribute & 63;
            if (intensities_only) {
                // For a virtual dimmer the linked channel is added, not the colour channel.
                // Looking only at attribute 16 keeps the head's other colour channels from adding
                // it again.
                if (a == 0 && !fine_byte(*c)) out.push_back(c->channel);
                else if (a == 16 && c->vdim_link) out.push_back(c->vdim_link);
            } else if (filter == 0) {
                // Without a filter the fine channels are taken too; the filters below leave them
                // out.
                out.push_back(c->channel);
            } else if (!fine_byte(*c) && filter_takes(filter, a)) {
                out.push_back(c->channel);
            }
        }
    }
    return out;
}

}  // namespace

// link_stack_to_group stores the number whatever the kind of stack, but here a stack that is no
// master reads as unlinked.
uint16_t stack_group(const CueStack* stack) { return stack && stack_is_master(stack) ? stack->option_word_10 : 0; }

void link_stack_to_group(CueStack* stack, uint16_t group) {
    if (stack) stack->option_word_10 = group;
}

int rebuild_group_stack_cue(CueStack* stack) {
    const uint16_t g = stack_group(stack);
    if (!g || g > max_groups || !group_table[g]) return 0;
    const std::vector<uint32_t> channels = mastered_channels(*stack, *group_table[g]);
    // A master already recorded keeps its cue until the replacement exists; with nothing left to
    // master its cue goes.
    const bool recorded = stack->step_count && stack->steps;
    // Reusing the first step's number lets the step stay as it is while the cue behind it changes.
    const uint32_t number = recorded ? stack->steps[0].cue_number : find_free_cue_number(1);
    if (number < 1 || number > max_cue_number) return 0;
    // Only the cue goes; the step keeps its number, and a later rebuild that finds channels fills
    // that number again.
    if (channels.empty()) {
        if (recorded) {
            free_cue(cue_table[number]);
            cue_table[number] = nullptr;
        }
        return 0;
    }
    Cue* cue = new_cue(uint16_t(number), uint32_t(channels.size()), 0);
    if (!cue) return 0;
    // The cue only names the channels the stack masters; their values stay zero.
    for (size_t i = 0; i < channels.size(); ++i) cue->entries[i] = CueEntry{channels[i], 0, 0, 0};
    free_cue(cue_table[number]);
    cue_table[number] = cue;
    cue->flags |= cue_flag_changed;
    refresh_playback_stacks();
    playback_hooks().cue_changed(uint16_t(number));
    // Only a stack without steps gets one, at 1.0, and by then its cue is already in the table.
    if (!stack->step_count) insert_cue_step(stack, number, 0, 1.0f, false);
    request_window_redraw(12);
    request_window_redraw(31);
    return 1;
}

int rebuild_group_stack_cues(uint32_t group) {
    // Group 0 would match every unlinked stack, but rebuild_group_stack_cue returns at once for
    // those.
    for (uint32_t n = 1; n <= max_cue_stack_number; ++n)
        if (CueStack* s = cue_stack_table[n]; s && stack_group(s) == group) rebuild_group_stack_cue(s);
    return 1;
}

void retarget_group_fx_entries(uint32_t from, uint32_t to) {
    for (uint32_t n = 1; n <= max_cue_number; ++n) {
        Cue* cue = cue_table[n];
        if (!cue) continue;
        bool changed = false;
        uint16_t i = 0;
        for (FxInstance* fx = cue->fx_list; fx && i < cue->fx_count; fx = fx->next, ++i) {
            // In other FX the same field holds a channel: when group 3 moves to 7, an FX on
            // channel 3 must keep its 3.
            if (!(fx->layout_flags & fx_on_groups)) continue;
            for (uint32_t k = 0; k < fx->channel_count; ++k)
                if (fx->channels[k].channel == from) fx->channels[k].channel = to, changed = true;
        }
        // Marked only when an entry really moved, so untouched cues do not count as changed.
        if (changed) cue->flags |= cue_flag_changed | cue_flag_sync_pending;
    }
}
