/*
 * Edits the linked lists of FX instances that a cue or the programmer owns: copying, filtering,
 * splitting, merging and removing them. An instance lists either head channels or, with
 * fx_on_groups set, group numbers, and nearly every function treats the two kinds differently.
 * List order runs through next and fx_count bounds several of the walks, so code that links or
 * unlinks an instance must keep both in step. Channel slots point back at the programmer's
 * instances through programmer_fx and prog_fx_driven, so removal from the programmer clears those
 * marks before the instance is freed. Entries to be dropped are first set to channel 0 and then
 * squeezed out by compact.
 */
#include "core/programmer/fx_lists.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/engine/engine_stack_copy.h"
#include "core/show/engine_post_seam.h"
#include "core/input/command_line_messages.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/cue_table.h"
#include "core/programmer/fx_apply.h"
#include "core/show/fx_table.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/record_cues.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
#include "core/show/subselection.h"

// Stack 0 means there is no earlier position; reset_tracking_before_record then leaves the marks
// alone.
RecordPosition last_record_position;

namespace {

// For such an instance the channel field of each entry holds a group number, so it must not be
// looked up as a channel slot.
bool group_fx(const FxInstance& fx) { return (fx.layout_flags & fx_on_groups) != 0; }

// Heads are told apart by their start channel; the parts of a multi-part head share its number.
uint64_t head_key(uint32_t ch) {
    // Zero for a channel without a patched slot. Bit 32 keeps the head numbers of multi-part heads
    // apart from base channels: head number 12 gives 0x10000000C and can't match a head that
    // starts at channel 12.
    const ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return 0;
    if (s->selection_flags & SEL_VDIM_ENTRY) return (uint64_t(1) << 32) | s->head_number;
    return head_base_channel(ch);
}

// Both marks go together with the pointer, so no slot keeps pointing at an instance that is about
// to be freed.
void clear_fx_marks(uint32_t ch) {
    if (ChannelSlot* s = slot_of(ch)) {
        s->selection_flags &= ~(prog_fx_driven | prog_recorded);
        s->programmer_fx = nullptr;
    }
}

// Clears (channel 0) the entry at i and its neighbours of the same head; marks cleared too when asked.
void clear_head_around(FxInstance& fx, uint32_t i, bool clear_marks) {
    // Taken before anything is cleared, because the entry at i supplies the key that the
    // neighbours are compared with.
    const uint64_t key = head_key(fx.channels[i].channel);
    auto drop = [&](uint32_t k) {
        if (clear_marks) clear_fx_marks(fx.channels[k].channel);
        fx.channels[k].channel = 0;
    };
    // Visits i-1 down to 0 and stops at the first hole or other head, so only an unbroken run is
    // cleared. With entries 11, 12, 21, where 11 and 12 are one head, i = 1 clears 11 and 12 and
    // leaves 21.
    for (uint32_t k = i; k-- > 0;) {
        if (!fx.channels[k].channel || head_key(fx.channels[k].channel) != key) break;
        drop(k);
    }
    for (uint32_t k = i + 1; k < fx.channel_count; ++k) {
        if (!fx.channels[k].channel || head_key(fx.channels[k].channel) != key) break;
        drop(k);
    }
    drop(i);
}

// Squeezes out the channel 0 entries in place and keeps the order of the rest: 5, 0, 7, 0 becomes
// 5, 7 with a count of 2. The write index never passes the read index, so no entry is overwritten
// before it is read.
uint32_t compact(FxInstance& fx) {
    uint32_t w = 0;
    for (uint32_t k = 0; k < fx.channel_count; ++k)
        if (fx.channels[k].channel) fx.channels[w++] = fx.channels[k];
    fx.channel_count = w;
    return w;
}

// Drops whole heads: one channel that keep rejects takes its adjacent entries of the same head
// with it, even those already accepted. The result tells whether any entry is left; an emptied
// instance is not freed here.
template <typename Keep>
bool filter_heads(FxInstance* fx, Keep keep) {
    if (!fx) return false;
    // Entries are group numbers here, so a test on channels would be meaningless; the instance
    // passes unchanged.
    if (group_fx(*fx)) return fx->channel_count != 0;
    for (uint32_t i = 0; i < fx->channel_count; ++i)
        if (fx->channels[i].channel && !keep(fx->channels[i].channel)) clear_head_around(*fx, i, false);
    return compact(*fx) != 0;
}

// Besides being selected, the channel must not be stepped out by prog_out_of_step and must lie in
// the element selection.
bool selected_in_step(uint32_t ch) {
    const ChannelSlot* s = slot_of(ch);
    return s && (s->selection_flags & SEL_SELECTED) && !(s->selection_flags & prog_out_of_step) &&
           channel_in_element_selection(ch);
}

bool has_channel(const FxInstance& fx, uint32_t ch) {
    for (uint32_t k = 0; k < fx.channel_count; ++k)
        if (fx.channels[k].channel == ch) return true;
    return false;
}

// Compares the raw numbers only, so the caller has to see to it that both instances are of the
// same kind.
bool shares_channel(const FxInstance& a, const FxInstance& b) {
    for (uint32_t k = 0; k < a.channel_count; ++k)
        if (has_channel(b, a.channels[k].channel)) return true;
    return false;
}

// Unlinks fx from the holder's list (within count links); false when it is not there.
bool unlink(Cue& holder, FxInstance* fx) {
    // Walks the links themselves rather than the instances, so the first element needs no special
    // case. The instance is not freed; the caller owns it afterwards.
    uint16_t seen = 0;
    for (FxInstance** at = &holder.fx_list; *at && seen < holder.fx_count; at = &(*at)->next, ++seen)
        if (*at == fx) {
            *at = fx->next;
            fx->next = nullptr;
            if (holder.fx_count) --holder.fx_count;
            return true;
        }
    return false;
}

// Puts fresh in the place of old and leaves fx_count as it is. The old instance is not freed, and
// its next must still be valid at the time of the call.
void replace_in_list(Cue& holder, FxInstance* old, FxInstance* fresh) {
    for (FxInstance** at = &holder.fx_list; *at; at = &(*at)->next)
        if (*at == old) {
            fresh->next = old->next;
            *at = fresh;
            return;
        }
}

}  // namespace

// A copy starts with no change marks: it is new to nobody until it is edited.
FxInstance* copy_fx_instance(const FxInstance* fx) {
    // A null source or a failed allocation both give null.
    FxInstance* f = fx ? copy_fx_instance_sized(fx, fx->channel_count) : nullptr;
    if (f) f->state = 0;
    return f;
}

// Makes room for n entries, but never fewer than the source holds, while channel_count stays that
// of the source. A caller that asks for more room fills the extra entries and raises the count
// itself.
FxInstance* copy_fx_instance_sized(const FxInstance* src, uint32_t n) {
    if (!src) return nullptr;
    const uint32_t width = src->area ? src->area_width : 0;
    const uint32_t capacity = std::max(n, src->channel_count);
    FxInstance* f = new_fx_instance(capacity, width, width ? src->area_columns : 0, src->pair_count);
    if (!f) return nullptr;
    // The struct assignment below overwrites these pointers with those of the source. They are
    // saved first and put back after it, or both instances would share, and later free, the same
    // arrays.
    FxChannelEntry* channels = f->channels;
    uint8_t* area = f->area;
    uint32_t* pairs = f->pairs;
    *f = *src;
    // The copy belongs to no list until the caller links it.
    f->next = nullptr;
    f->channels = channels;
    f->area = area;
    f->pairs = pairs;
    if (src->channel_count) std::memcpy(channels, src->channels, sizeof(FxChannelEntry) * src->channel_count);
    if (area && src->area) std::memcpy(area, src->area, size_t(width) * src->area_columns);
    // Each pair is two 32-bit words, hence the factor of 2.
    if (pairs && src->pairs) std::memcpy(pairs, src->pairs, sizeof(uint32_t) * 2 * src->pair_count);
    return f;
}

int cue_has_fx_instance(const Cue* holder, const FxInstance* fx) {
    // A null instance counts as present, so a caller that tests for a missing one does not act on
    // null.
    if (!fx) return 1;
    if (!holder || !holder->fx_count) return 0;
    uint32_t n = 0;
    for (const FxInstance* f = holder->fx_list; f && n < holder->fx_count; f = f->next, ++n)
        if (f == fx) return 1;
    return 0;
}

// Replaces the list of dest with copies and returns their number. The old list is dropped without
// being freed, so dest must not own instances when this is called. With only_new each source
// instance is handed over once, until clear_tracking_marks lifts the mark.
int copy_fx_list(Cue* source, Cue* dest, bool only_new, bool filter) {
    if (!source || !dest) return 0;
    dest->fx_list = nullptr;
    dest->fx_count = 0;
    FxInstance** tail = &dest->fx_list;
    uint16_t seen = 0;
    for (FxInstance* s = source->fx_list; s && seen < source->fx_count; s = s->next, ++seen) {
        if (only_new) {
            if (s->options & fx_handed_over) continue;
            // Set before the copy and the filter, so an instance that the filter empties counts as
            // handed over too.
            s->options |= fx_handed_over;
        }
        FxInstance* f = copy_fx_instance(s);
        if (!f) break;
        if (filter) filter_fx_to_selected_heads(f);
        // An instance without entries would drive nothing, so it isn't linked and the tail stays
        // where it was.
        if (f->channel_count == 0) {
            free_fx_instance(f);
            continue;
        }
        *tail = f;
        tail = &f->next;
        ++dest->fx_count;
    }
    return dest->fx_count;
}

// Unlike copy_fx_list, this leaves dest untouched when the source has no list.
int copy_fx_list_if_any(Cue* source, Cue* dest, bool only_new, bool filter) {
    if (source && source->fx_list) copy_fx_list(source, dest, only_new, filter);
    return 1;
}

bool filter_fx_to_selected_heads(FxInstance* fx) { return filter_heads(fx, selected_in_step); }

// Takes out what the programmer already controls. The result is false when nothing is left to use.
bool filter_fx_against_programmer(FxInstance* fx) {
    if (!fx) return false;
    // Group instances are taken or dropped whole: one other programmer instance with the same
    // wave, the same link_word and a number in common empties this one.
    if (group_fx(*fx)) {
        for (const FxInstance* p = programmer_cue ? programmer_cue->fx_list : nullptr; p; p = p->next)
            if (p != fx && p->wave == fx->wave && p->link_word == fx->link_word && shares_channel(*p, *fx)) {
                fx->channel_count = 0;
                return false;
            }
        return fx->channel_count != 0;
    }
    // A channel stays when it has no slot or isn't overridden. Being in the programmer counts as
    // overriding only with programmer_overrides_fx on, whereas a channel driven by programmer FX
    // always does.
    return filter_heads(fx, [](uint32_t ch) {
        const ChannelSlot* s = slot_of(ch);
        if (!s) return true;
        const bool overridden = (s->selection_flags & prog_fx_driven) ||
                                ((s->selection_flags & prog_in_programmer) && programmer_options.programmer_overrides_fx);
        if (!overridden) return true;
        // With option 3, an overridden channel is still kept as long as it is not selected in the
        // current step.
        return record_channel_option == 3 && !selected_in_step(ch);
    });
}

// Lifts the recorded marks of channels and the handed-over marks of FX, so the next tracking
// record takes the whole programmer again.
int clear_tracking_marks() {
    for (ChannelSlot* s = programmer_list_first(); s; s = s->next_in_programmer) s->selection_flags &= ~prog_recorded;
    for (FxInstance* f = programmer_cue ? programmer_cue->fx_list : nullptr; f; f = f->next) f->options &= uint16_t(~fx_handed_over);
    return 1;
}

int reset_tracking_before_record(uint16_t stack, uint16_t step) {
    if (!programmer_options.programmer_tracking || record_mode != 0 || last_record_position.stack == 0) return 0;
    // Recording straight on keeps the marks. After stack 3 step 4, a record at stack 3 step 5
    // returns 0 here, while stack 3 step 7 or any step of another stack clears them.
    if (stack == last_record_position.stack && step == last_record_position.step + 1) return 0;
    clear_tracking_marks();
    return 1;
}

// Only group instances can match; one group number in common is enough, whatever its position.
bool same_grid_fx(const FxInstance& a, const FxInstance& b) {
    if (!(a.layout_flags & fx_on_groups) || !(b.layout_flags & fx_on_groups) || a.wave != b.wave) return false;
    for (uint32_t i = 0; i < a.channel_count; ++i)
        for (uint32_t k = 0; k < b.channel_count; ++k)
            if (a.channels[i].channel == b.channels[k].channel) return true;
    return false;
}

// Unlinking comes first, so an instance that isn't in the programmer's list is neither touched nor
// freed. After a result of 1 the pointer is dead.
int remove_programmer_fx_instance(FxInstance* fx) {
    if (!fx || !programmer_cue || !unlink(*programmer_cue, fx)) return 0;
    // Another instance may have taken over a channel since, so marks are cleared only where the
    // slot still points at this one.
    if (!group_fx(*fx))
        for (uint32_t k = 0; k < fx->channel_count; ++k)
            if (const ChannelSlot* s = slot_of(fx->channels[k].channel); s && s->programmer_fx == fx)
                clear_fx_marks(fx->channels[k].channel);
    free_fx_instance(fx);
    programmer_fx_list_changed = true;
    mark_programmer_fx_changed(nullptr);
    return 1;
}

// Takes the whole head around channel out of the instance, which is freed when that leaves it
// empty. Callers must not use fx afterwards without looking it up again.
int remove_head_from_fx(FxInstance* fx, uint32_t channel, bool clear_marks) {
    if (!fx) return 0;
    // A single channel can't be taken out of a group instance; it is only flagged as changed, or
    // removed if it has no entries.
    if (group_fx(*fx)) {
        if (fx->channel_count == 0) remove_programmer_fx_instance(fx);
        else fx->state |= fx_state_changed;
        programmer_update_pending = true;
        return 1;
    }
    for (uint32_t i = 0; i < fx->channel_count; ++i)
        if (fx->channels[i].channel == channel) {
            clear_head_around(*fx, i, clear_marks);
            break;
        }
    compact(*fx);
    if (fx->channel_count == 0) {
        remove_programmer_fx_instance(fx);
    } else {
        mark_programmer_fx_changed(fx);
    }
    programmer_update_pending = true;
    return 1;
}

int remove_head_from_fx_checked(FxInstance* fx, uint32_t channel, bool clear_marks) {
    return fx && channel ? remove_head_from_fx(fx, channel, clear_marks) : 0;
}

int release_channel_fx(uint32_t channel) {
    for (FxInstance* f = programmer_cue ? programmer_cue->fx_list : nullptr; f; f = f->next)
        if (!group_fx(*f) && has_channel(*f, channel)) {
            remove_head_from_fx_checked(f, channel, true);
            // Returns at once because the call may have freed f, so f->next can't be read any
            // more. Only the first instance that holds the channel is changed.
            return 1;
        }
    return 0;
}

void clear_programmer_fx() {
    if (!programmer_cue) return;
    while (programmer_cue->fx_list && remove_programmer_fx_instance(programmer_cue->fx_list)) {
    }
    // The loop also ends when fx_count runs out before the links do; this leaves list and count
    // agreeing on empty.
    programmer_cue->fx_list = nullptr;
    programmer_cue->fx_count = 0;
}

// Channel 0 removes every instance of the wave. Any other channel removes just the first one that
// holds it, and removes it whole, with the other heads in it. The result is 1 even when nothing
// matched.
int remove_fx_by_wave_name(const char* wave_name, uint32_t channel, int update_mode) {
    if (!wave_name || !programmer_cue) return 0;
    for (FxInstance* f = programmer_cue->fx_list; f;) {
        // Read now, since f may be freed below.
        FxInstance* next = f->next;
        if (f->wave && strcasecmp(f->wave->name, wave_name) == 0) {
            if (channel == 0) {
                remove_programmer_fx_instance(f);
                programmer_update_pending = true;
            } else if (has_channel(*f, channel)) {
                remove_programmer_fx_instance(f);
                request_programmer_update(update_mode);
                return 1;
            }
        }
        f = next;
    }
    request_programmer_update(update_mode);
    return 1;
}

int release_fx_of_selected_heads() {
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        // Only the first entry of a head, offset 0, is taken; the loop below covers its other
        // channels.
        if (s->head_offset != 0 || !(s->selection_flags & SEL_SELECTED) || (s->selection_flags & SEL_EXCLUDED)) continue;
        const uint32_t count = head_channel_count(s->channel);
        // The mark is read afresh for each channel: releasing the first one can clear the whole
        // head, and the rest are then skipped.
        for (uint32_t k = 0; k < count; ++k)
            if (const ChannelSlot* c = slot_of(s->channel + k); c && (c->selection_flags & prog_fx_driven))
                release_channel_fx(c->channel);
    }
    request_programmer_update(0);
    call_hook(SubsystemHook::mark_all_windows_dirty);
    post_command_line_message("Removed FX for selected channels from programmer", false);
    return 1;
}

// For any cue's list; unlike remove_programmer_fx_instance, it leaves the marks in the channel
// slots alone.
int remove_fx_from_list(Cue* holder, FxInstance* fx) {
    if (!holder || !fx || !unlink(*holder, fx)) return 0;
    free_fx_instance(fx);
    return 1;
}

void clear_fx_list(Cue* holder) {
    if (!holder) return;
    while (holder->fx_list && remove_fx_from_list(holder, holder->fx_list)) {
    }
    holder->fx_list = nullptr;
    holder->fx_count = 0;
}

// Divides each partly selected instance in two, so selected and other channels can be edited
// apart. On a result of 0, splits already made stay in the list.
int split_fx_by_selection(Cue* holder) {
    if (!holder) return 0;
    for (FxInstance* f = holder->fx_list; f; f = f->next) {
        if (group_fx(*f) || f->channel_count == 0) continue;
        uint32_t chosen = 0;
        for (uint32_t k = 0; k < f->channel_count; ++k) {
            const ChannelSlot* s = slot_of(f->channels[k].channel);
            if (s && (s->selection_flags & (SEL_SELECTED | SEL_EXCLUDED)) == SEL_SELECTED) ++chosen;
        }
        // With no channel or every channel selected there is nothing to divide.
        if (chosen == 0 || chosen == f->channel_count) continue;
        if (holder->fx_count >= max_programmer_fx) {
            post_command_line_message("Too many fx for one cue", true);
            return 0;
        }
        FxInstance* part = copy_fx_instance(f);
        if (!part) return 0;
        // With channels 5, 6, 7, 8 and 6 and 8 selected, part gets 6, 8 and f keeps 5, 7. The copy
        // has room for all entries, and b never passes k, so f can be packed in place.
        uint32_t a = 0, b = 0;
        for (uint32_t k = 0; k < f->channel_count; ++k) {
            const ChannelSlot* s = slot_of(f->channels[k].channel);
            if (s && (s->selection_flags & (SEL_SELECTED | SEL_EXCLUDED)) == SEL_SELECTED)
                part->channels[a++] = f->channels[k];
            else
                f->channels[b++] = f->channels[k];
        }
        part->channel_count = a;
        f->channel_count = b;
        part->next = f->next;
        f->next = part;
        ++holder->fx_count;
        // Steps over the new part, which holds selected channels only and needs no second look.
        f = part;
    }
    return 1;
}

int split_fx_by_selection_in_all_cues() {
    for (uint16_t n = 1; n <= max_cue_number; ++n)
        if (cue_table[n] && cue_table[n]->fx_list) split_fx_by_selection(cue_table[n]);
    return 1;
}

// Joins a channel instance with the next one of the same wave. The joined instance keeps the
// settings and the place of the earlier one; of the later one only the entries survive.
int merge_same_wave_fx(Cue* holder) {
    if (!holder || !holder->fx_list) return 0;
    for (FxInstance* q = holder->fx_list; q; q = q->next) {
        if (group_fx(*q)) continue;
        FxInstance* other = q->next;
        while (other && (other->wave != q->wave || group_fx(*other))) other = other->next;
        if (!other) continue;
        // Allocated before the list is changed, so running out of memory leaves both originals in
        // place. With 4 and 2 entries the copy has room for 6, and the second set starts at index
        // 4.
        FxInstance* merged = copy_fx_instance_sized(q, q->channel_count + other->channel_count);
        if (!merged) return 0;
        std::memcpy(merged->channels + q->channel_count, other->channels, sizeof(FxChannelEntry) * other->channel_count);
        merged->channel_count = q->channel_count + other->channel_count;
        // Must come before q is freed, as it reads q->next. That link may be other itself;
        // unlinking other then mends merged->next and lowers the count by the one instance lost.
        replace_in_list(*holder, q, merged);
        free_fx_instance(q);
        unlink(*holder, other);
        free_fx_instance(other);
        // q has been freed, so the loop goes on from the instance that took its place.
        q = merged;
    }
    return 1;
}

// Rebuilds the marks from the list, which is needed once instances were split or replaced, because
// the slots hold plain pointers. Old marks are cleared even when there is no FX, and a channel in
// several instances ends up pointing at the last.
int relink_programmer_fx_marks() {
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) clear_fx_marks(s->channel);
    if (!programmer_cue || !programmer_cue->fx_list) return 0;
    for (FxInstance* f = programmer_cue->fx_list; f; f = f->next) {
        if (group_fx(*f)) continue;
        for (uint32_t k = 0; k < f->channel_count; ++k)
            if (ChannelSlot* s = slot_of(f->channels[k].channel)) {
                s->selection_flags |= prog_fx_driven;
                s->programmer_fx = f;
            }
    }
    programmer_update_pending = true;
    return 1;
}

// Carries the overall size and the size of each entry to matching instances in all cues, and
// returns how many took it.
int propagate_fx_size(const FxInstance* fx) {
    if (!fx) return 0;
    int changed = 0;
    for (uint16_t n = 1; n <= max_cue_number; ++n) {
        Cue* cue = cue_table[n];
        if (!cue) continue;
        uint16_t seen = 0;
        bool cue_took_size = false;
        for (FxInstance* s = cue->fx_list; s && seen < cue->fx_count; s = s->next, ++seen) {
            // A match needs the same wave and the same channels in the same order, since sizes are
            // copied by index.
            if (s == fx || s->wave != fx->wave || s->channel_count != fx->channel_count) continue;
            bool same = true;
            for (uint32_t k = 0; k < s->channel_count && same; ++k) same = s->channels[k].channel == fx->channels[k].channel;
            if (!same) continue;
            s->size = fx->size;
            for (uint32_t k = 0; k < s->channel_count; ++k) s->channels[k].size = fx->channels[k].size;
            cue->flags |= cue_flag_changed;   // the playbacks of the cue take the new size
            cue_took_size = true;
            ++changed;
        }
        // The linked consoles hold a copy of every cue: each changed one is sent once.
        if (cue_took_size) playback_hooks().cue_changed(n);
    }
    return changed;
}

void format_fx_group_list(const FxInstance* fx, char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = 0;
    if (!fx || !group_fx(*fx)) return;
    // Entries come in blocks of one per wave attribute that repeat the group. At least 1, or the
    // loop would not advance.
    const uint32_t block = fx->wave && fx->wave->attribs ? fx->wave->attribs : 1;
    size_t used = 0;
    // With 3 attributes, entries 5, 5, 5, 9, 9, 9 print as "5+9". No further group is added once
    // the text is longer than 34 characters.
    for (uint32_t i = 0; i < fx->channel_count && used <= 34 && used + 1 < size; i += block) {
        const int n = std::snprintf(out + used, size - used, i ? "+%u" : "%u", unsigned(fx->channels[i].channel));
        if (n < 0) break;
        // snprintf returns the length it wanted, which may exceed the room left, so the position
        // is held inside the buffer.
        used = std::min(size - 1, used + size_t(n));
    }
}

int refresh_group_fx(uint32_t group) {
    bool posted = false;
    auto holds_group = [group](const Cue& c) {
        uint16_t seen = 0;
        for (const FxInstance* f = c.fx_list; f && seen < c.fx_count; f = f->next, ++seen) {
            if (!(f->layout_flags & fx_on_groups) || !f->wave) continue;
            const uint32_t a = std::max<uint32_t>(f->wave->attribs, 1);
            for (uint32_t k = 0; k < f->channel_count; k += a)
                if (f->channels[k].channel == group) return true;
        }
        return false;
    };
    // Number 0 stands for the programmer here, so it goes through the same steps as the cues.
    for (uint16_t n = 0; n <= max_cue_number; ++n) {
        Cue* c = n == 0 ? programmer_cue : cue_table[n];
        if (!c || !holds_group(*c)) continue;
        // The group itself is sent once, ahead of the first cue that uses it; each further cue
        // only needs its own notice.
        if (!posted) {
            // A group that is gone leaves the engine's copy of it empty.
            if (!engine_post_group(group, 0)) engine::engine_post_group_copy(uint16_t(group), nullptr, 0);
            posted = true;
        }
        playback_hooks().cue_changed(c->number);
        c->flags |= cue_flag_changed | cue_flag_sync_pending;
        refresh_playback_stacks();
        request_programmer_update(0);
    }
    return 0;
}

// Takes out just this channel, not its whole head, and does so in every channel instance. Group
// instances are passed over.
int remove_programmer_fx_channel(uint32_t channel) {
    if (!programmer_cue) return 0;
    int changed = 0;
    for (FxInstance* f = programmer_cue->fx_list; f;) {
        // Read before f can be freed by the removal below.
        FxInstance* next = f->next;
        if (!group_fx(*f)) {
            uint32_t k = 0;
            for (uint32_t i = 0; i < f->channel_count; ++i)
                if (f->channels[i].channel != channel) f->channels[k++] = f->channels[i];
            if (k != f->channel_count) {
                f->channel_count = k;
                changed = 1;
                if (k == 0) remove_programmer_fx_instance(f);
                else mark_programmer_fx_changed(f);
            }
        }
        f = next;
    }
    if (changed) clear_fx_marks(channel);
    return changed;
}

// The first instance alone decides whether groups or heads are searched. The pointer leads into
// the instance's own array, so it lasts only until that instance is edited or freed.
FxChannelEntry* find_selected_programmer_fx_entry() {
    FxInstance* first = programmer_cue ? programmer_cue->fx_list : nullptr;
    if (!first) return nullptr;
    if (first->layout_flags & fx_on_groups) {
        for (uint32_t i = 0; i < first->channel_count; ++i)
            if (group_at(first->channels[i].channel) && group_is_selected(first->channels[i].channel)) return &first->channels[i];
        return nullptr;
    }
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        if ((s->selection_flags & SEL_EXCLUDED) || !s->programmer_fx) continue;
        FxInstance* fx = s->programmer_fx;
        for (uint32_t i = 0; i < fx->channel_count; ++i)
            if (fx->channels[i].channel == s->channel) return &fx->channels[i];
        // The first selected head that has programmer FX settles the answer; if its own channel is
        // not among the entries, later heads are not tried.
        return nullptr;
    }
    return nullptr;
}
