/*
 * Copies a cue into the programmer. The source is a cue from the table or a temporary one built
 * from a stack's state; its values go in first, then options and icon, then copies of its FX, and
 * last the programmer is sent. The same passes() test decides for both values and FX channels, so
 * the filter and the channel choice act alike on them. Everything taken is copied, which is why
 * the temporary cue can be freed at the end.
 */
#include "core/programmer/include_cue.h"
#include "core/input/window_ids.h"
#include "core/input/subsystem_hooks.h"

#include <cstdio>

#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/programmer/cue_tracking.h"
#include "core/programmer/fx_apply.h"
#include "core/programmer/fx_lists.h"
#include "core/show/fx_table.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/record_cues.h"
#include "core/input/shell_state.h"
#include "core/show/groups.h"
#include "core/show/selection.h"
#include "core/show/subselection.h"

namespace {

constexpr uint32_t option_select_heads_on_include = 28;
constexpr uint16_t selected_heads_only = 3;

// The attribute filter and, with "Selected heads", the selection and its element sub-selection.
bool passes(const ChannelSlot& s) {
    if (!s.personality || !passes_programmer_filter(s)) return false;
    if (record_channel_option != selected_heads_only) return true;
    return (s.selection_flags & SEL_SELECTED) && !(s.selection_flags & prog_out_of_step) &&
           channel_in_element_selection(s.channel);
}

// A wave of several attributes comes in whole or not at all under the filter.
bool wave_passes_filter(const FxInstance& fx) {
    // An FX with one attribute, or without an attribute list, is let through here; its channels
    // still have to pass one by one.
    if (!programmer_filter_on || !fx.wave || fx.wave->attribs <= 1 || !fx.wave->attributes) return true;
    for (uint16_t a = 0; a < fx.wave->attribs; ++a)
        if (fx.wave->attributes[a] >= 64 || !attribute_bit_test(fx.wave->attributes[a], &programmer_attribute_filter.filter))
            return false;
    return true;
}

bool on_groups(const FxInstance& fx) { return (fx.layout_flags & fx_on_groups) != 0; }

// Counts the channels that would be driven, looking through groups to their members. A channel in
// two groups counts twice, which does no harm because the caller just tests for 0.
uint32_t usable_channels(const FxInstance& fx) {
    uint32_t n = 0;
    if (on_groups(fx)) {
        for (uint32_t i = 0; i < fx.channel_count; ++i)
            if (const Group* g = group_at(fx.channels[i].channel))
                for (uint32_t m = 0; m < g->member_count; ++m)
                    if (const ChannelSlot* s = slot_of(g->members[m]); s && passes(*s)) ++n;
        return n;
    }
    for (uint32_t i = 0; i < fx.channel_count; ++i)
        if (const ChannelSlot* s = slot_of(fx.channels[i].channel); s && passes(*s)) ++n;
    return n;
}

// The programmer's own FX give up what the cue's FX will drive.
void clear_room_for(const FxInstance& fx) {
    if (on_groups(fx)) {
        for (FxInstance* p = programmer_cue->fx_list; p;) {
            // The next pointer is read first, since removing the instance takes it off the list
            // being walked.
            FxInstance* next = p->next;
            if (same_grid_fx(*p, fx)) remove_programmer_fx_instance(p);
            p = next;
        }
        return;
    }
    for (uint32_t i = 0; i < fx.channel_count; ++i) {
        ChannelSlot* s = slot_of(fx.channels[i].channel);
        // Channels held back by the filter or the channel choice keep the FX they already run in
        // the programmer.
        if (s && (s->selection_flags & prog_fx_driven) && s->programmer_fx && passes(*s))
            remove_head_from_fx(s->programmer_fx, s->channel, true);
    }
}

void include_fx(const Cue& c) {
    // Two passes: room is made for all the cue's FX before the first copy is added. In a single
    // pass, a second FX that shares a channel with the first would take that channel out of the
    // copy just included.
    uint16_t seen = 0;
    for (const FxInstance* f = c.fx_list; f && seen < c.fx_count; f = f->next, ++seen)
        if (wave_passes_filter(*f)) clear_room_for(*f);
    seen = 0;
    for (const FxInstance* f = c.fx_list; f && seen < c.fx_count; f = f->next, ++seen) {
        if (!wave_passes_filter(*f) || usable_channels(*f) == 0) continue;
        if (!f->channels) {
            post_command_line_message("FX has no channels to include", true);
            continue;
        }
        if (programmer_cue->fx_count >= max_programmer_fx) {
            post_command_line_message("Too many FX for one Cue", true);
            continue;
        }
        FxInstance* copy = copy_fx_instance(f);
        if (!copy) continue;
        if (!on_groups(*copy)) {
            // Squeezes rejected channels out of the copy in place: channels 5, 6, 7 with 6
            // rejected become 5, 7 and a count of 2. Each kept channel is pointed at the copy, not
            // at the cue's own FX.
            uint32_t k = 0;
            for (uint32_t i = 0; i < copy->channel_count; ++i) {
                ChannelSlot* s = slot_of(copy->channels[i].channel);
                if (!s || !passes(*s)) continue;
                s->selection_flags |= prog_fx_driven;
                s->programmer_fx = copy;
                copy->channels[k++] = copy->channels[i];
            }
            copy->channel_count = k;
        }
        // The copy starts without the handed-over flag, whatever the cue's FX carried.
        copy->options &= uint16_t(~fx_handed_over);
        append_programmer_fx(copy);
        // The FX editor takes the included wave and lets go of what it was doing with the FX it showed.
        call_hook(SubsystemHook::choose_fx_wave, copy->wave ? copy->wave->id : 0);
        call_hook(SubsystemHook::post_window_message, window_fx_editor, message_command, command_cancel);
    }
}

// "@50" before INC: intensities at that share of their recorded level.
uint32_t typed_level() {
    // Levels run to 256 for full, so "@50" gives 128 and "@200" is cut to 256. An '@' without a
    // readable number gives 0; without an '@' the level is full and the message is left alone.
    if (command_line_text[0] != '@') return 256;
    int percent = 0;
    if (std::sscanf(command_line_text + 1, "%d", &percent) != 1) percent = 0;
    const uint32_t level = uint32_t(percent) * 256u / 100u;
    clear_message();
    return level > 256 ? 256 : level;
}

void include_values(const Cue& c, uint32_t level, bool select) {
    for (uint32_t i = 0; i < c.entry_count; ++i) {
        const CueEntry& e = c.entries[i];
        ChannelSlot* s = slot_of(e.channel);
        if (!s || !passes(*s)) continue;
        activate_programmer_channel(e.channel);
        // Scaling applies to intensity channels below full: level 128 and a recorded 200 give 100.
        // The recorded reference is dropped then, as the scaled value no longer stands for it.
        if ((s->patch_flags & attr_intensity_like) && level < 256) {
            s->value = uint8_t(level * e.level / 256);
            s->programmer_half = 0;
        } else {
            s->value = e.level;
            s->programmer_half = e.reference;
        }
        s->selection_flags &= ~(prog_timed | prog_recorded);
        mark_channel_for_recalc(e.channel);
        if (select) select_head(e.channel);
        // Times are matched to entries by index. An entry past the end of the time array leaves
        // the channel's present times as they are.
        if (!c.channel_times || i >= c.channel_time_count) continue;
        const CueTimeEntry& t = c.channel_times[i];
        s->selection_flags &= ~prog_fade_type_mask;
        // Bit 0 says the entry has times of its own. Without it any earlier times of the channel
        // are cleared, so they do not cling to the included value.
        if (t.flags & 1) {
            s->fade_time = t.fade;
            s->second_fade_time = t.delay;
            s->selection_flags |= prog_own_times | (t.flags & prog_fade_type_mask);
        } else {
            s->fade_time = s->second_fade_time = 0;
            s->selection_flags &= ~prog_own_times;
        }
    }
    copy_time_block(*programmer_cue, c);
}

}  // namespace

int include_cue_in_programmer(const CueStack* stack, uint32_t step, uint32_t n) {
    if (!programmer_cue) return 0;
    // With "Entire State" and a stack, the state is built new. If that build fails there is no
    // falling back to cue n; the call returns 0.
    Cue* tracked = record_entire_state && stack ? build_tracked_cue_state(stack, step, 0) : nullptr;
    const Cue* c = tracked ? tracked : (!(record_entire_state && stack) && n >= 1 && n <= max_cue_number ? cue_table[n] : nullptr);
    if (!c) return 0;
    // Read before the FX-only test, so a typed "@" level is used up even when no values are
    // included.
    const uint32_t level = typed_level();
    // With "Selected heads" the selection must stay, because passes() tests it for each channel;
    // clearing it here would leave nothing to include.
    const bool select = setup_option_equals(option_select_heads_on_include, 1) && record_channel_option != selected_heads_only;
    if (select) deselect_all_heads();
    if (!include_fx_only) include_values(*c, level, select);
    programmer_cue->cue_options = c->cue_options;
    programmer_cue->icon_id = c->icon_id;
    if (c->fx_list && c->fx_count) include_fx(*c);
    if (tracked) {
        // The built cue belongs to this function. It has no place in the cue table, so it is not
        // noted in update_pending as the included cue.
        free_cue(tracked);
    } else {
        update_pending.cue = uint16_t(n);
        update_pending.fx = 0;   // an FX that included it names itself afterwards
        set_key_lamp(included_cue_lamp, 1);
    }
    programmer_update_pending = true;
    programmer_sync_flags.display_changed = programmer_sync_flags.values_changed = true;
    show_message("Cue included", false);
    request_programmer_update(0);
    return 1;
}
