/*
 * Builds a cue from the programmer's channels and FX, recorded afresh, merged into an existing cue
 * or used to take channels out of one. record_into_cue drives the work: mark_channels puts a mark
 * bit on the slots that take part, the marks are counted to size a new Cue, and one walk over the
 * patched channels fills it and takes the marks off again. An existing cue is never edited in
 * place; it is read until its replacement is filled, then freed. The mode and record options are
 * globals read along the way, so they must be set before the call.
 */
#include "core/programmer/record_cues.h"
#include "core/programmer/attribute_filter.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/input/command_line_messages.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/status_line.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/fx_lists.h"
#include "core/programmer/held_key_record.h"
#include "core/show/fx_table.h"
#include "core/programmer/patch_handover.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/input/shell_state.h"
#include "core/show/engine_post_seam.h"
#include "core/show/keypad_parse.h"
#include "core/show/programmer_seam.h"
#include "core/show/subselection.h"
#include "core/show/users.h"

uint16_t record_channel_option = 0;
bool record_entire_state = false;
bool include_fx_only = false;
bool record_cue_only = false;
bool record_multi_step = false;
uint16_t last_recorded_cue = 1;
bool programmer_filter_on = false;

bool passes_programmer_filter(const ChannelSlot& s) {
    // The held attribute keys restrict the channels even while the filter is off. With the filter
    // on, an attribute numbered 64 or higher never passes, and the range test must stay ahead of
    // the bit test.
    if (!record_attribute_allowed(s.attribute)) return false;
    if (!programmer_filter_on) return true;
    return s.attribute < 64 && attribute_bit_test(s.attribute, &programmer_attribute_filter.filter);
}

namespace {

bool in_programmer(const ChannelSlot& s) { return (s.selection_flags & prog_in_programmer) != 0; }

// The count goes up without checking whether the bit is already set, so a pass must visit each
// slot only once or the cue is sized too large. A single channel with times of its own is enough
// to make timed true.
void mark(ChannelSlot& s, uint32_t& marked, bool& timed) {
    s.selection_flags |= prog_record_mark;
    ++marked;
    if (s.selection_flags & prog_own_times) timed = true;
}

// Options 0 and 1 select alike, and a value outside 0 to 3 marks nothing.
void mark_channels(uint32_t& marked, bool& timed) {
    switch (record_channel_option) {
    case 0:
    case 1:
        for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
            if (s->personality && in_programmer(*s) && passes_programmer_filter(*s)) mark(*s, marked, timed);
        break;
    case 2:
        for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
            // Each head is handled once, from its first channel. One channel in the programmer
            // brings in the rest of the head: with 1 of 8 touched, all 8 are marked, less those
            // the filter refuses. The touched channel itself need not pass the filter.
            if (!s->personality || s->head_offset != 0) continue;
            const uint32_t count = head_channel_count(s->channel);
            bool any = false;
            for (uint32_t k = 0; k < count && !any; ++k)
                if (const ChannelSlot* c = slot_of(s->channel + k)) any = in_programmer(*c);
            for (uint32_t k = 0; any && k < count; ++k)
                if (ChannelSlot* c = slot_of(s->channel + k); c && c->personality && passes_programmer_filter(*c)) mark(*c, marked, timed);
        }
        break;
    case 3:
        for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
            if (s->personality && passes_programmer_filter(*s) && in_programmer(*s) && !(s->selection_flags & prog_out_of_step) &&
                channel_in_element_selection(s->channel))
                mark(*s, marked, timed);
        break;
    default: break;
    }
}

// The cue's group times of the channel's attribute class.
void group_times(const Cue& c, const ChannelSlot& s, uint16_t* delay, uint16_t* fade) {
    // Any class other than the three listed takes the intensity-in times.
    switch (s.patch_flags & attr_class_mask) {
    case 0x10: *delay = c.beam_delay, *fade = c.beam_fade; break;
    case 0x20: *delay = c.colour_delay, *fade = c.colour_fade; break;
    case 0x30: *delay = c.pos_delay, *fade = c.pos_fade; break;
    default: *delay = c.int_in_delay, *fade = c.int_in_fade; break;
    }
}

// With "Selected heads" only the channels of the element sub-selection stay in a copy.
void keep_element_selection(FxInstance* f) {
    if (record_channel_option != 3 || (f->layout_flags & fx_on_groups)) return;
    // Compacts the array in place; k never runs ahead of i, so no unread entry is overwritten.
    // Channels 5, 6, 7 with 6 unselected become 5, 7 and a count of 2.
    uint32_t k = 0;
    for (uint32_t i = 0; i < f->channel_count; ++i)
        if (channel_in_element_selection(f->channels[i].channel)) f->channels[k++] = f->channels[i];
    f->channel_count = k;
}

// Appends clones of the programmer FX to the cue; returns false when one did not fit.
bool append_programmer_fx(Cue& cue, FxInstance** tail, bool only_new, uint16_t limit) {
    // tail is the address of the link to fill, either the cue's empty list head or the last FX's
    // next. On a false return the clones already linked stay in the cue and are counted.
    if (!programmer_cue) return true;
    for (FxInstance* p = programmer_cue->fx_list; p; p = p->next) {
        if (only_new && (p->options & fx_handed_over)) continue;
        if (cue.fx_count >= limit) return false;
        FxInstance* f = copy_fx_instance(p);
        if (!f) return false;
        keep_element_selection(f);
        // A clone left without channels is dropped before the handed-over bit is set, so the
        // programmer's FX still counts as new at the next tracking record.
        if (f->channel_count == 0 && !(f->layout_flags & fx_on_groups)) {
            free_fx_instance(f);
            continue;
        }
        if (only_new) p->options |= fx_handed_over;
        *tail = f;
        tail = &f->next;
        ++cue.fx_count;
    }
    return true;
}

// Restarts the cue's FX list and count, so it has to run before any programmer FX are appended. An
// FX that can't be copied is left out and the rest go on.
void clone_old_fx(Cue& cue, const Cue& old) {
    FxInstance** tail = &cue.fx_list;
    cue.fx_count = 0;
    for (const FxInstance* o = old.fx_list; o; o = o->next) {
        FxInstance* f = copy_fx_instance(o);
        if (!f) continue;
        // Heads the programmer now drives leave the cue's old FX (with "Selected heads", only the
        // selected ones: the others are not being recorded).
        if (!filter_fx_against_programmer(f)) {
            free_fx_instance(f);
            continue;
        }
        *tail = f;
        tail = &f->next;
        ++cue.fx_count;
    }
}

// For an empty list this is the address of cue.fx_list itself, so the caller needs no special
// case.
FxInstance** fx_tail(Cue& cue) {
    FxInstance** t = &cue.fx_list;
    while (*t) t = &(*t)->next;
    return t;
}

}  // namespace

void copy_time_block(Cue& to, const Cue& from) {
    // Copies 14 consecutive 16-bit fields, 28 bytes, starting at int_in_delay. The time fields of
    // Cue must stay adjacent and in order for this to hold.
    std::memcpy(&to.int_in_delay, &from.int_in_delay, sizeof(uint16_t) * 14);
}

void reset_programmer_command_state() {
    record_mode = 0;
    record_channel_option = 0;
    record_entire_state = include_fx_only = record_cue_only = record_multi_step = false;
    last_recorded_cue = 1;
    programmer_filter_on = false;
    ProgrammerAttributeFilter& f = programmer_attribute_filter;
    f.type_flags = 0;
    f.by_type = false;
    f.filter = f.previous_filter = AttributeMask{};
    f.refresh_programmer_window = f.refresh_attribute_window = true;
}

uint32_t request_cue_snapshot_icon(uint32_t options) {
    // "Icon size" 5 and 6 make cues without snapshot icons.
    if (programmer_options.icon_size == 5 || programmer_options.icon_size == 6) return 0;
    return uint32_t(call_hook(SubsystemHook::request_snapshot_icon, int(options)));
}

int record_into_cue(uint32_t n, int overwrite) {
    if (n < 1 || n > max_cue_number) return 0;
    Cue* old = cue_table[n];
    const uint16_t mode = record_mode;
    // Merge and remove need an existing cue and always replace it, so overwrite is forced to 1
    // whatever the caller passed.
    if (mode == 1 || mode == 2) {
        if (!old) {
            post_command_line_message("No Cue to merge or remove to", true);
            return 0;
        }
        if (!current_user_may_use_cue(n)) {
            post_command_line_message("Not allowed by current User", true);
            return 0;
        }
        overwrite = 1;
    } else if (old && !overwrite) {
        post_command_line_message("Cue already exists", true);
        return 0;
    }

    uint32_t marked = 0;
    bool timed = false;
    mark_channels(marked, timed);

    // A tracking record keeps only channels not yet flagged prog_recorded. With 10 marked and 7 of
    // them recorded before, 3 marks remain and the cue gets room for 3. Recording the entire
    // state, merging and removing ignore that flag.
    const bool tracking = programmer_options.programmer_tracking && !record_entire_state && mode == 0;
    uint32_t capacity = marked;
    if (tracking) {
        marked = 0;
        timed = false;
        for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
            if (!(s->selection_flags & prog_record_mark)) continue;
            if (s->selection_flags & prog_recorded) {
                s->selection_flags &= ~prog_record_mark;
                continue;
            }
            ++marked;
            if (s->selection_flags & prog_own_times) timed = true;
        }
        capacity = marked;
    } else if (mode == 1 || mode == 2) {
        // Counts the old entries that survive, those whose channel is not marked. With old
        // channels 1, 2, 3 and marks on 3 and 4, kept is 2: a merge needs room for 2 + 2 = 4, a
        // removal for 2. Entries of unpatched channels are counted too although the walk below
        // drops them, so this is an upper bound.
        uint32_t kept = 0;
        bool kept_timed = false;
        for (uint32_t i = 0; i < old->entry_count; ++i) {
            const ChannelSlot* s = slot_of(old->entries[i].channel);
            if (s && (s->selection_flags & prog_record_mark)) continue;
            ++kept;
            if (old->channel_times && i < old->channel_time_count && (old->channel_times[i].flags & 1)) kept_timed = true;
        }
        capacity = mode == 1 ? marked + kept : kept;
        timed = mode == 1 ? timed || kept_timed : kept_timed;
    }
    // Channel times are all or nothing: if one channel has its own, there is a time entry for
    // every cue entry, otherwise none.
    Cue* cue = new_cue(static_cast<uint16_t>(n), capacity, timed ? capacity : 0);
    if (!cue) return 0;
    // Brings the longest times up to date before copy_time_block takes them from the programmer
    // cue.
    if (programmer_cue) recalc_cue_max_times(programmer_cue);

    if (mode == 1 || mode == 2) {
        copy_time_block(*cue, *old);
        std::memcpy(cue->name, old->name, sizeof cue->name);
        cue->icon_id = old->icon_id;
        cue->cue_options = old->cue_options;
        cue->flags = old->flags;
        cue->change_count = old->change_count;
    } else {
        if (programmer_cue) {
            copy_time_block(*cue, *programmer_cue);
            cue->cue_options = programmer_cue->cue_options;
        }
        if (old) {
            std::memcpy(cue->name, old->name, sizeof cue->name);
            cue->icon_id = old->icon_id;
            cue->flags = old->flags;
            cue->change_count = old->change_count;
        } else {
            // Text on the command line that isn't a number becomes the name of a new cue, cut to
            // 15 characters. An overwritten cue keeps its name, and last_recorded_cue moves only
            // for a cue that did not exist.
            if (command_line_text[0] && command_line_not_numeric()) {
                std::snprintf(cue->name, sizeof cue->name, "%.15s", command_line_text);
                clear_message();
            }
            last_recorded_cue = static_cast<uint16_t>(n);
        }
    }

    // Entries in patched-channel order, the old cue's entries consumed alongside.
    uint32_t w = 0, cursor = 0, from_programmer = 0;
    bool all_without_icon = true;
    const bool old_has_times = old && old->channel_times && old->channel_time_count;
    auto old_time = [&](uint32_t i) { return old_has_times && i < old->channel_time_count ? old->channel_times[i] : CueTimeEntry{}; };
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        // Old entries of channels no longer patched (or before this one) are dropped.
        while (old && mode != 0 && cursor < old->entry_count && old->entries[cursor].channel < s->channel) ++cursor;
        const bool has_old = old && mode != 0 && cursor < old->entry_count && old->entries[cursor].channel == s->channel;
        const bool marked_here = (s->selection_flags & prog_record_mark) != 0;
        // Cleared before the personality test, so that skipped slots lose their mark as well and
        // it can't leak into the next record.
        s->selection_flags &= ~prog_record_mark;
        if (!s->personality) continue;
        if (marked_here && mode != 2) {
            if (w >= capacity) continue;
            cue->entries[w] = {s->channel, s->value, 0, s->programmer_half};
            if (cue->channel_times) {
                CueTimeEntry t{};
                // With the option at 1, a channel the cue already held takes the new value but
                // keeps its old times.
                if (mode == 1 && programmer_options.record_merge_overrides_times == 1 && has_old) {
                    t = old_time(cursor);
                } else if (s->selection_flags & prog_own_times) {
                    // Bit 0 marks times of the channel's own; a later merge or removal tests it to
                    // decide whether the cue still needs channel times. Entries filled from group
                    // times leave it clear.
                    t = {s->second_fade_time, s->fade_time, (s->selection_flags & prog_fade_type_mask) | 1};
                } else {
                    group_times(*cue, *s, &t.delay, &t.fade);
                }
                cue->channel_times[w] = t;
            }
            ++w;
            ++from_programmer;
            if (!(s->selection_flags & prog_no_snapshot_icon)) all_without_icon = false;
            // Set by plain records only, so a merged channel still counts as changed for the next
            // tracking record.
            if (mode == 0) s->selection_flags |= prog_recorded;
            if (has_old) ++cursor;
        } else if (marked_here) {
            if (has_old) ++cursor;   // removed
        } else if (has_old) {
            if (w < capacity) {
                cue->entries[w] = old->entries[cursor];
                if (cue->channel_times) cue->channel_times[w] = old_time(cursor);
                ++w;
            }
            ++cursor;
        }
    }
    // The count is what was really written, which can be less than the capacity allocated.
    cue->entry_count = w;
    if (cue->channel_times) cue->channel_time_count = w;
    if (w == 0) cue->channel_time_count = 0;

    int result = 1;
    if (mode == 0) {
        FxInstance** tail = &cue->fx_list;
        append_programmer_fx(*cue, tail, tracking, 0xffff);
    } else {
        clone_old_fx(*cue, *old);
        if (mode == 1 && programmer_cue && programmer_cue->fx_list) {
            // Old FX come first and count towards the limit of 15. With 14 kept and 2 in the
            // programmer, the first is added and the second refused: the result is 0, yet the cue
            // is still stored below.
            if (cue->fx_count >= cue_max_fx || !append_programmer_fx(*cue, fx_tail(*cue), false, cue_max_fx)) {
                post_command_line_message("Failed to merge - too many FX in Cue", true);
                result = 0;
            }
        }
    }

    // A plain record settles the icon anew, even over an existing cue, while merge and remove keep
    // the old id. No icon is requested if programmer channels were recorded and every one is
    // flagged prog_no_snapshot_icon.
    if (mode == 0) cue->icon_id = from_programmer && all_without_icon ? 0 : request_cue_snapshot_icon(0);

    // The old cue may go only now: its entries, times, name and FX were read up to this point.
    if (overwrite && old) free_cue(old);
    cue_table[n] = cue;
    recalc_cue_max_times(cue);
    // The included cue and the step it came from are forgotten together.
    update_pending.cue = update_pending.cue_stack = 0;
    update_pending.stack_playback = update_pending.step = 65535;
    set_key_lamp(included_cue_lamp, 0);
    if (overwrite) {
        cue->flags |= 0x401;
        refresh_playback_stacks();
    }
    playback_hooks().cue_changed(static_cast<uint16_t>(n));
    special_cue_changed(n);
    return result;
}
