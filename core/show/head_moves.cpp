/*
 * Moves and copies patched heads between channel addresses and takes their programming along. A
 * move by address first clears the destination by moving other heads aside, then splits a
 * multipart head into runs and shifts each run channel by channel. For each channel the slot is
 * copied first, then its references in palettes, cues, stack overrides and groups. Cues, groups,
 * override lists and FX instances grow by replacement: a larger block is built, the old one freed
 * and the owner's pointer changed, so pointers into them must be fetched again after a call that
 * may add an entry.
 */
#include "core/show/head_moves.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_copy_frees.h"
#include "core/heads/personality_counts.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/show/fx_table.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/group_seam.h"
#include "core/show/groups.h"
#include "core/show/layout_items.h"
#include "core/show/object_store.h"
#include "core/show/patching.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/show_hooks.h"
#include "core/show/show_link_seam.h"

namespace {

// Indexes the table without a range check, so callers must already know that the channel lies
// between 1 and total().
ChannelSlot& slot(uint32_t ch) { return channel_slot_table[ch]; }
uint32_t total() { return patch_channel_count(); }
void error(const char* text) { post_command_line_message(text, true); }

// Where the next search for free space begins, kept between calls so that several heads moved
// aside in one operation are placed one after another. move_head_to_address sets it back to 1 for
// each new move.
uint32_t aside_search_start = 1;

// The whole head's channel count from its part base; 0 for a head type without channels.
uint32_t head_channels(uint32_t start) {
    const ChannelSlot* b = slot_of(head_base_channel(start));
    const Personality* p = b ? b->personality : nullptr;
    if (!p) return 1;
    return (slot(start).patch_flags & patch_multipart) ? personality_channel_count(p) : p->channel_count;
}

// The whole head's footprint from its part base.
uint32_t footprint(uint32_t start) {
    // At least 1, so the range checks and the search for free space still cover a channel when the
    // head type has none.
    const uint32_t n = head_channels(start);
    return n ? n : 1;
}

// The range from first to last is the destination being cleared; without that test a head could be
// moved aside into the very channels that are needed.
bool taken_for_aside(uint32_t c, uint32_t first, uint32_t last) {
    const ChannelSlot& s = slot(c);
    return s.personality || (s.patch_flags & patch_extra_address) || (c >= first && c <= last);
}

// Works through the no-output flag alone: the slots keep their head type and head number. The loop
// stops at the end of the channel table.
void set_unpatched(uint32_t start, uint32_t count, bool on) {
    for (uint32_t k = 0; k < count && start + k <= total(); ++k) {
        if (on) slot(start + k).patch_flags |= patch_no_output;
        else slot(start + k).patch_flags &= ~patch_no_output;
    }
}

// A link of 0 means no link and stays 0. Other links keep their distance to the slot: a slot
// copied from 10 to 30 turns its link 11 into 31. A result below 0 becomes 0.
uint32_t shift_link(uint32_t link, int64_t distance) {
    if (link == 0) return 0;
    const int64_t v = int64_t(link) + distance;
    return v < 0 ? 0 : static_cast<uint32_t>(v);
}

// Universes have 512 channels and both numbers count from 1: channel 512 is 1-512 and channel 513
// is 2-1. Channel 0 gives 0-0.
void format_address(uint32_t ch, uint32_t* universe, uint32_t* channel) {
    *universe = ch ? (ch - 1) / 512 + 1 : 0;
    *channel = ch ? (ch - 1) % 512 + 1 : 0;
}

}  // namespace

void copy_channel_slot(uint32_t from, uint32_t to) {
    ChannelSlot* s = slot_of(from);
    ChannelSlot* d = slot_of(to);
    if (!s || !d || s == d) return;
    // The copy is finished in a local before it replaces the destination. List pointers and the
    // selected and patched-list flags are cleared, because the new slot is in none of the source's
    // lists; the callers here link it into the patched list themselves.
    ChannelSlot copy = *s;
    const int64_t distance = int64_t(to) - int64_t(from);
    copy.next_patched = copy.next_in_programmer = copy.next_selected = nullptr;
    copy.order_position = 0;
    copy.channel = to;
    copy.head_start = shift_link(copy.head_start, distance);
    copy.pair_link = shift_link(copy.pair_link, distance);
    copy.fine_link = shift_link(copy.fine_link, distance);
    copy.selection_flags &= ~(SEL_SELECTED | SEL_PATCHED_LIST);
    *d = copy;
    slave_patch_refused();
}

// Sets or adds the entry of one channel in cue n. The search relies on the entries being sorted by
// channel, and the insertion keeps them so. Adding an entry frees the old cue and puts a new one
// in cue_table[n], so a caller's cue pointer is stale afterwards. Returns 0 for a missing cue or a
// failed allocation.
int set_cue_channel(uint32_t ch, uint8_t value, uint16_t reference, const CueTimeEntry* time, uint32_t n) {
    Cue* cue = n >= 1 && n <= max_cue_number ? cue_table[n] : nullptr;
    if (!cue) return 0;
    uint32_t at = 0;
    while (at < cue->entry_count && cue->entries[at].channel < ch) ++at;
    if (at < cue->entry_count && cue->entries[at].channel == ch) {
        cue->entries[at].level = value;
        cue->entries[at].reference = reference;
        // A null time does not keep the entry's present time; it resets it to the first one of the
        // cue.
        if (cue->channel_times && at < cue->channel_time_count) cue->channel_times[at] = time ? *time : cue->channel_times[0];
    } else {
        // The channel times stay parallel to the entries, one longer.
        const bool timed = cue->channel_times && cue->channel_time_count;
        Cue* grown = new_cue(cue->number, cue->entry_count + 1, timed ? cue->entry_count + 1 : 0);
        if (!grown) return 0;
        CueEntry* entries = grown->entries;
        CueTimeEntry* times = grown->channel_times;
        // The struct assignment below overwrites the pointers and counts of the new block with
        // those of the old cue, so they are saved first and put back after it.
        const uint32_t count = grown->entry_count, time_count = grown->channel_time_count;
        *grown = *cue;
        grown->entries = entries;
        grown->channel_times = times;
        grown->entry_count = count;
        grown->channel_time_count = time_count;
        for (uint32_t i = 0; i < at; ++i) entries[i] = cue->entries[i];
        entries[at] = {ch, value, 0, reference};
        for (uint32_t i = at; i < cue->entry_count; ++i) entries[i + 1] = cue->entries[i];
        // With times A, B and an insertion at 1, the result is A, the new time, B. Places beyond
        // the old times get an empty time.
        if (timed)
            for (uint32_t i = 0, j = 0; i < time_count; ++i)
                times[i] = i == at ? (time ? *time : cue->channel_times[0])
                                   : (j < cue->channel_time_count ? cue->channel_times[j++] : CueTimeEntry{});
        // The new cue has taken over the FX list, so the old one must let go of it before it is
        // freed.
        cue->fx_list = nullptr;
        cue->fx_count = 0;
        free_cue(cue);
        cue_table[n] = grown;
        cue = grown;
    }
    cue->flags |= 0x101;
    refresh_loaded_stacks();
    return 1;
}

// Copies the first entry of the source channel that is not marked as removed. A cue without such
// an entry counts as success, since there is nothing to copy. With convert the level is translated
// between the two channels.
int copy_cue_channel(uint32_t from, uint32_t to, uint32_t n, bool convert) {
    const Cue* cue = n >= 1 && n <= max_cue_number ? cue_table[n] : nullptr;
    if (!cue) return 0;
    for (uint32_t i = 0; i < cue->entry_count; ++i) {
        const CueEntry& e = cue->entries[i];
        if (e.channel != from || e.reference == cue_entry_removed) continue;
        // The time is taken by value because set_cue_channel can free the cue, and its times with
        // it, before the copy is complete.
        const CueTimeEntry time = cue->channel_times && i < cue->channel_time_count ? cue->channel_times[i] : CueTimeEntry{};
        const uint8_t value = convert ? convert_channel_value(from, to, e.level) : e.level;
        return set_cue_channel(to, value, e.reference, cue->channel_times ? &time : nullptr, n);
    }
    return 1;
}

namespace {
// The stack that owns an override list is flagged changed, for the playbacks and the other consoles.
void override_list_changed(OverrideList** list) {
    // The owner is found by the address of its list pointer, not by the list itself, so this also
    // works just after the list was replaced. A pointer that belongs to no stack matches nothing
    // and marks nothing.
    for (uint16_t n = 1; n <= max_cue_stack_number; ++n)
        if (CueStack* stack = cue_stack_table[n]; stack && &stack->override_list == list) {
            stack->stack_flags |= stack_channel_list_changed;
            cue_stack_changed(n);
            return;
        }
}
}  // namespace

// Overwrites the channel's entry or appends one at the end; unlike cue entries, these are searched
// in full and need no order. *list may be null, in which case the first entry creates the list.
// The flags are stored in the entry's reference field.
int set_channel_list_entry(uint32_t ch, uint8_t value, uint8_t flags, OverrideList** list) {
    if (!list) return 0;
    OverrideList* l = *list;
    for (uint32_t i = 0; l && i < l->count; ++i)
        if (l->entries[i].channel == ch) {
            l->entries[i].level = value;
            l->entries[i].reference = flags;
            override_list_changed(list);
            return 1;
        }
    const uint32_t n = l ? l->count : 0;
    OverrideList* grown = new_override_list(n + 1);
    if (!grown) return 0;
    if (l) std::memcpy(grown->entries, l->entries, sizeof(CueEntry) * n);
    grown->entries[n] = {ch, value, 0, flags};
    free_override_list(l);
    *list = grown;
    // Called after the pointer is replaced, so that whoever is told of the change finds the new
    // list.
    override_list_changed(list);
    return 1;
}

int copy_channel_list_entry(uint32_t from, uint32_t to, OverrideList** list) {
    const OverrideList* l = list ? *list : nullptr;
    for (uint32_t i = 0; l && i < l->count; ++i)
        if (l->entries[i].channel == from) {
            // Held by value because adding the target's entry frees the list that it came from.
            const CueEntry e = l->entries[i];
            return set_channel_list_entry(to, e.level, static_cast<uint8_t>(e.reference), list);
        }
    return 1;
}

int set_fx_instance_channel(uint32_t ch, const FxChannelEntry* entry, FxInstance** instance) {
    FxInstance* f = instance ? *instance : nullptr;
    if (!f || !entry) return 0;
    // FX recorded on groups follow the groups, not channels.
    if (f->layout_flags & fx_on_groups) return 1;
    // A local copy carries the new channel number, leaving the caller's entry untouched.
    FxChannelEntry e = *entry;
    e.channel = ch;
    for (uint32_t i = 0; i < f->channel_count; ++i)
        if (f->channels[i].channel == ch) {
            f->channels[i] = e;
            return 1;
        }
    // The step area lives in the instance's own block: the larger instance takes a copy of it (the
    // new member has no column of its own).
    const uint32_t area_width = f->area ? f->area_width : 0;
    FxInstance* grown = new_fx_instance(f->channel_count + 1, area_width, area_width ? f->area_columns : 0, f->pair_count);
    if (!grown) return 0;
    // As in set_cue_channel, the new block's own pointers are saved before the struct assignment
    // and restored after it. The assignment also brings over the next pointer, so the rest of the
    // FX list stays attached once *instance points to the new block.
    FxChannelEntry* channels = grown->channels;
    uint8_t* area = grown->area;
    uint32_t* pairs = grown->pairs;
    *grown = *f;
    grown->channels = channels;
    grown->area = area;
    grown->pairs = pairs;
    grown->channel_count = f->channel_count + 1;
    for (uint32_t i = 0; i < f->channel_count; ++i) channels[i] = f->channels[i];
    channels[f->channel_count] = e;
    if (area) std::memcpy(area, f->area, size_t(area_width) * f->area_columns);
    if (f->pair_count) std::memcpy(pairs, f->pairs, sizeof(uint32_t) * 2 * f->pair_count);
    free_fx_instance(f);
    *instance = grown;
    return 1;
}

// With repoint, entries of the source are renamed in place and nothing grows, which suits a move.
// Without it the source keeps its entry and the target gets a copy, which may replace the instance
// behind the pointer.
int copy_fx_instance_channel(uint32_t from, uint32_t to, FxInstance** instance, bool repoint) {
    FxInstance* f = instance ? *instance : nullptr;
    if (!f) return 0;
    if (f->layout_flags & fx_on_groups) return 1;
    for (uint32_t i = 0; i < f->channel_count; ++i) {
        if (f->channels[i].channel != from) continue;
        if (repoint) {
            f->channels[i].channel = to;
            continue;
        }
        const FxChannelEntry e = f->channels[i];
        return set_fx_instance_channel(to, &e, instance);
    }
    return 1;
}

int copy_channel_in_cue(uint32_t from, uint32_t to, uint32_t n) {
    Cue* cue = n >= 1 && n <= max_cue_number ? cue_table[n] : nullptr;
    if (!cue) return 0;
    copy_cue_channel(from, to, n, true);
    // Fetched again because adding the entry may have replaced the cue, and the FX list now hangs
    // on the new one.
    cue = cue_table[n];
    for (FxInstance** link = &cue->fx_list; *link; link = &(*link)->next) copy_fx_instance_channel(from, to, link, false);
    return 1;
}

// Appends the head as the last member. A head that is already a member counts as success, while a
// missing group gives 0. The larger group replaces the old one in group_table, so earlier pointers
// to it are stale.
int add_head_to_group(uint32_t ch, uint32_t n) {
    Group* g = group_at(n);
    if (!g) return 0;
    if (group_has_member(g, ch)) return 1;
    Group* grown = new_group(g->id, g->member_count + 1);
    if (!grown) return 0;
    uint32_t* members = grown->members;
    *grown = *g;
    grown->members = members;
    grown->member_count = g->member_count + 1;
    // The new group starts without a subselection, because the struct assignment above had copied
    // the old group's pointer.
    grown->subselection = nullptr;
    grown->subselection_count = 0;
    std::memcpy(members, g->members, g->member_count * sizeof(uint32_t));
    members[g->member_count] = ch;
    if (ChannelSlot* s = slot_of(ch); s && (s->selection_flags & SEL_VDIM_ENTRY)) ++grown->vdim_entry_count;
    free_group(g);
    group_table[n] = grown;
    return 1;
}

// Puts the new head directly behind the source, so a copied head keeps its neighbour in member
// order. Returns 1 with no change when the group is missing, lacks the source or already has the
// target.
int copy_group_membership(uint32_t from, uint32_t to, uint32_t n) {
    Group* g = group_at(n);
    if (!g || group_has_member(g, to)) return 1;
    uint32_t at = g->member_count;
    for (uint32_t i = 0; i < g->member_count; ++i)
        if (g->members[i] == from) {
            at = i;
            break;
        }
    if (at == g->member_count) return 1;
    Group* grown = new_group(g->id, g->member_count + 1);
    if (!grown) return 0;
    uint32_t* members = grown->members;
    *grown = *g;
    grown->members = members;
    grown->member_count = g->member_count + 1;
    grown->subselection = nullptr;
    grown->subselection_count = 0;
    // Members 5, 9, 12 with 9 copied to 20: at is 1, so index 2 takes 20 and j runs on through the
    // old members, giving 5, 9, 20, 12.
    for (uint32_t i = 0, j = 0; i < grown->member_count; ++i) members[i] = i == at + 1 ? to : g->members[j++];
    if (ChannelSlot* s = slot_of(to); s && (s->selection_flags & SEL_VDIM_ENTRY)) ++grown->vdim_entry_count;
    free_group(g);
    group_table[n] = grown;
    return 1;
}

// Makes the target channel appear wherever the source does. The source's entries stay, except that
// repoint_fx renames its FX entries; a move removes the rest afterwards. The source slot must
// still be filled when this runs, because its head_offset decides about the groups.
void copy_channel_references(uint32_t from, uint32_t to, bool repoint_fx, bool convert) {
    copy_channel_in_palettes(from, to);
    const uint16_t clone = patch_window_options.clone_type;
    // Cues and stack overrides follow when the clone type is 0 or has bit 2 set; with 1, just
    // palettes and groups are handled.
    if (clone == 0 || (clone & 2)) {
        for (uint32_t n = 1; n <= max_cue_number; ++n) {
            if (!cue_table[n]) continue;
            copy_cue_channel(from, to, n, convert);
            Cue* cue = cue_table[n];
            for (FxInstance** link = &cue->fx_list; *link; link = &(*link)->next)
                copy_fx_instance_channel(from, to, link, repoint_fx);
            cue->flags |= 0x101;
        }
        for (uint32_t n = 1; n <= max_cue_stack_number; ++n)
            if (cue_stack_table[n]) copy_channel_list_entry(from, to, &cue_stack_table[n]->override_list);
    }
    ChannelSlot* s = slot_of(from);
    // Groups list the start channels of heads, so the other channels of a head have no membership
    // to copy.
    if (s && s->head_offset == 0)
        for (uint32_t g = 1; g <= max_groups; ++g)
            if (group_table[g]) copy_group_membership(from, to, g);
    refresh_loaded_stacks();
}

// Moves one run of channels that begins at a head start, with its length taken from the head type.
// Source and destination may overlap, but a destination channel outside the run must be free.
// Returns 1 at once when the run is already there.
int move_head_unit(uint32_t run, uint32_t to) {
    ChannelSlot* s = slot_of(run);
    if (!s || !s->personality || s->head_offset != 0) return 0;
    const uint32_t count = s->personality->channel_count ? s->personality->channel_count : 1;
    if (to < 1 || to + count - 1 > total()) return 0;
    if (to == run) return 1;
    const bool selected = s->selection_flags & SEL_SELECTED;
    // The selection is taken off while the slots change and set again at the new address, or at
    // the old one if the move is refused.
    if (selected) deselect_head(run);
    for (uint32_t k = 0; k < count; ++k) {
        if (slot(run + k).selection_flags & SEL_IN_PROGRAMMER) drop_channel_from_programmer(run + k, 0);
        const uint32_t d = to + k;
        if ((d < run || d >= run + count) && slot(d).personality) {
            error("Destination contains patched channels");
            if (selected) select_head(run);
            return 0;
        }
    }
    if (vis_patch_mode == 4) send_capture_head_removed(run);
    // Moving up starts with the last channel. For 4 channels from 10 to 12 the order is 13 to 15,
    // 12 to 14, 11 to 13, 10 to 12; starting with 10 would overwrite channel 12 before it had been
    // moved.
    const bool up = to > run;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t k = up ? count - 1 - i : i;
        const uint32_t src = run + k, dst = to + k;
        copy_channel_slot(src, dst);
        link_head_into_patched_list(dst);
        // References are copied while the source slot still exists; after that its programming,
        // its list entry and finally the slot itself can go.
        copy_channel_references(src, dst, true, false);
        remove_channel_from_programming(src);
        remove_channel_from_patched_list(src);
        clear_channel_slot(src);
    }
    rechannel_head_layout_items(run, to);
    if (auto follow = show_hooks().replace_channel_in_window_list) follow(run, to);
    rebuild_patch_indexes();
    // The old range is cleared before the new one is posted, because channels in both ranges
    // belong to the moved head.
    engine::engine_post_clear_channel_range(run, count);
    engine::engine_post_channel_range(to, count);
    if (vis_patch_mode == 4) notify_capture_patch(to);
    refresh_extra_address_links(to);
    if (selected) select_head(to);
    patch_changed = 1;
    show_changed_mark = true;
    slave_patch_refused();
    return 1;
}

// Moves a whole head, given any channel of it if it is multipart. The head is split into runs that
// each begin at a part's start, as move_head_unit requires, and they are ordered so that a run
// does not land on one still waiting to move.
int move_head_parts(uint32_t head, uint32_t to) {
    ChannelSlot* s = slot_of(head);
    if (!s || !s->personality) return 0;
    uint32_t start = head;
    if (s->patch_flags & patch_multipart) {
        start = head_part_base_channel(head);
        // The target was meant for the given channel, so it is shifted back to the base: channel
        // 21 of a head based at 11, sent to 41, moves the base to 31.
        to = static_cast<uint32_t>(int64_t(to) - (int64_t(head) - int64_t(start)));
    }
    uint32_t u0, c0, u1, c1;
    const uint32_t n = footprint(start);
    format_address(start, &u0, &c0);
    format_address(to, &u1, &c1);
    log_printf("Moving head %u from %u-%u to %u-%u", slot(start).head_number, u0, c0, u1, c1);
    const Personality* p = slot(start).personality;
    const bool up = to > start;
    std::vector<std::pair<uint32_t, uint32_t>> runs;  // (offset, length) in moving order
    const uint32_t per = personality_channels_per_element(p);
    const uint32_t elements = p->element_count;
    if ((slot(start).patch_flags & patch_multipart) && (p->options & person_repeat)) {
        for (uint32_t k = 0; k < elements; ++k) runs.emplace_back(k * p->channel_count, p->channel_count);
        if (up) std::reverse(runs.begin(), runs.end());
    } else if ((slot(start).patch_flags & patch_multipart) && (p->options & person_elements_after) && per) {
        std::vector<std::pair<uint32_t, uint32_t>> parts;
        // Elements follow the base channels. With 4 base channels and 2 elements of 3, the runs
        // are (0,4), (4,3), (7,3), and in reverse order when moving up.
        for (uint32_t k = 0; k < elements; ++k) parts.emplace_back(p->channel_count + k * per, per);
        if (up) {
            std::reverse(parts.begin(), parts.end());
            runs = parts;
            runs.emplace_back(0, p->channel_count);
        } else {
            runs.emplace_back(0, p->channel_count);
            runs.insert(runs.end(), parts.begin(), parts.end());
        }
    } else if ((slot(start).patch_flags & patch_multipart) && (p->options & person_elements_before) && per) {
        std::vector<std::pair<uint32_t, uint32_t>> parts;
        for (uint32_t k = 0; k < elements; ++k) parts.emplace_back(k * per, per);
        // Here the base comes after the elements: with 10 channels and 2 elements of 3 it is
        // (6,4), moved first when going up and last when going down.
        const std::pair<uint32_t, uint32_t> base{elements * per, n > elements * per ? n - elements * per : 0};
        if (up) {
            runs.push_back(base);
            runs.insert(runs.end(), parts.rbegin(), parts.rend());
        } else {
            runs = parts;
            runs.push_back(base);
        }
    } else {
        runs.emplace_back(0, n);
    }
    int moved = 0;
    for (const auto& r : runs) moved |= move_head_unit(start + r.first, to + r.first);
    return moved;
}

// Finds the first free run that is long enough, moves the whole head there and returns the new
// place of the given channel, or 0 when there is no room. A search_start of 0 carries on from
// where the last search ended. The head's own channels count as taken.
uint32_t move_head_aside(uint32_t ch, uint32_t first, uint32_t last, uint32_t search_start) {
    ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return 0;
    if (search_start) aside_search_start = search_start;
    const uint32_t start = head_part_base_channel(ch);
    const uint32_t need = footprint(start);
    const uint32_t n = total();
    if (aside_search_start < 1 || aside_search_start > n) aside_search_start = 1;
    const uint32_t begin = aside_search_start;
    uint32_t run = 0, run_start = 0, found = 0;
    // One pass from the search start to the end and round from channel 1 back to it.
    for (uint32_t step = 0; step < n && !found; ++step) {
        // Steps through the channels from 1 to n in a circle: with n 512 and begin 500, step 12
        // gives 512 and step 13 gives 1.
        const uint32_t c = (begin - 1 + step) % n + 1;
        if (c == 1) run = 0;  // a run never wraps
        if (taken_for_aside(c, first, last)) {
            run = 0;
            continue;
        }
        if (run++ == 0) run_start = c;
        if (run == need) found = run_start;
    }
    if (!found) return 0;
    aside_search_start = found;
    const uint32_t offset = ch - start;
    if (!move_head_parts(start, found)) return 0;
    if (console_settings.heads_moved_aside_unpatched) {
        // Done after the move, because the flags must be set on the slots at the new address.
        set_unpatched(found, need, true);
        engine::engine_post_channel_range(found, need);
        refresh_extra_address_links(found);
    }
    return found + offset;
}

// Moves a head to an address and moves others out of the way, asking first unless told not to.
// Returns 1 when moved and 0 when refused; an answer to the question other than 1 is passed
// straight back to the caller.
int move_head_to_address(uint32_t from, uint32_t to, bool skip_confirmation) {
    ChannelSlot* src = slot_of(from);
    if (!src || !src->personality) return 0;
    if (!programmer_is_empty()) drop_head_from_programmer(head_base_channel(from), 0);
    uint32_t start = from - src->head_offset;
    if (src->patch_flags & patch_multipart) {
        const uint32_t base = head_part_base_channel(from);
        const int64_t shifted = int64_t(to) - (int64_t(start) - int64_t(base));
        if (shifted < 1) {
            error("DMX chan out of range");
            return 0;
        }
        to = static_cast<uint32_t>(shifted);
        start = base;
    }
    const uint32_t count = footprint(start);
    // The last channel must fit too: 4 channels at 510 would end at 513, which is refused when
    // there are 512.
    if (to < 1 || to + count - 1 > total()) {
        error("DMX chan out of range");
        return 0;
    }
    // A move to the head's own address turns its output back on, which is how a head marked as
    // unpatched is patched again in place.
    if (to == start) {
        set_unpatched(start, count, false);
        engine::engine_post_channel_range(start, count);
        return 1;
    }
    aside_search_start = 1;
    auto own = [&](uint32_t c) { return c >= start && c < start + count; };
    // Moving a head aside empties its channels, so the later channels of the same head are skipped
    // by the test above and the question comes once per head. Heads without output are moved
    // without asking.
    for (uint32_t c = to; c < to + count; ++c) {
        ChannelSlot& t = slot(c);
        if (own(c) || !t.personality) continue;
        if (t.patch_flags & patch_user_reserved) {
            error("Destination channels can not be moved by current User");
            return 0;
        }
        if (!(t.patch_flags & patch_no_output) && !skip_confirmation) {
            char question[160];
            std::snprintf(question, sizeof question,
                          console_settings.heads_moved_aside_unpatched
                              ? "Unpatch head(s) %s no %u at this address?  Are you sure?"
                              : "Move aside head(s) %s no %u at this address?  Are you sure?",
                          t.text, t.head_number);
            const int answer = confirm_window_action(0, question);
            if (answer != 1) return answer;
        }
        if (move_head_aside(c, to, to + count - 1) == 0) {
            error("Destination contains patched channels");
            return 0;
        }
    }
    // The flag is cleared before the move because copy_channel_slot carries the patch flags along
    // to the new slots.
    set_unpatched(start, count, false);
    return move_head_parts(start, to);
}

// Copies a whole head, with all parts if it is multipart, and then its programming. The source
// stays as it is. Nothing is written until the destination is known to be in range and free, which
// also rules out an overlap with the source.
int copy_head_to_address(uint32_t from, uint32_t to) {
    if (!programmer_is_empty()) {
        error("Programmer must be clear before copying heads");
        return 0;
    }
    ChannelSlot* s = slot_of(from);
    if (!s || !s->personality) return 0;
    const uint32_t start = (s->patch_flags & patch_multipart) ? head_part_base_channel(from) : from - s->head_offset;
    const uint32_t count = head_channels(start);
    if (to < 1 || to + count - 1 > total()) {
        error("DMX chan out of range");
        return 0;
    }
    if (count == 0) {
        rebuild_patch_indexes();
        engine::engine_post_channel_range(to, 0);
        return 1;
    }
    for (uint32_t k = 0; k < count; ++k)
        if (slot(to + k).personality) {
            error("Destination contains patched channels");
            return 0;
        }
    uint32_t number = 0;
    for (uint32_t k = 0; k < count; ++k) {
        const ChannelSlot& src = slot(start + k);
        if (!src.personality) continue;
        // Each part start takes a new head number and adds to the type's usage count; the channels
        // after it share that number until the next start.
        if (src.head_offset == 0) {
            number = next_free_head_number(1);
            ++src.personality->usage_count;
        }
        copy_channel_slot(start + k, to + k);
        ChannelSlot& d = slot(to + k);
        d.head_number = number;
        // These flags and the link describe the source's own state, so the copy starts without
        // them.
        d.selection_flags &= ~(SEL_IN_PROGRAMMER | SEL_VDIM_ENTRY | SEL_DUPLICATE_NUMBER);
        d.vdim_link = 0;
        // An extra DMX address drives one head: the copy starts without the source's.
        std::fill(std::begin(d.extra_addresses), std::end(d.extra_addresses), 0u);
        link_head_into_patched_list(to + k);
    }
    rebuild_patch_indexes();
    engine::engine_post_channel_range(to, count);
    // A separate pass, run when all new slots are in place and indexed. The types are the same, so
    // levels need no conversion, and FX entries are added, not renamed.
    for (uint32_t k = 0; k < count; ++k)
        if (slot(start + k).personality) copy_channel_references(start + k, to + k, false, false);
    if (auto refresh = show_hooks().refresh_panel_channel_values) refresh();
    request_all_windows_redraw();
    show_changed_mark = true;
    slave_patch_refused();
    return 1;
}

namespace {
// Looks in cue entries, in the FX of cues and in stack overrides. Palettes and group membership do
// not count, nor do cue entries marked as removed.
bool channel_has_programming(uint32_t ch) {
    for (uint32_t n = 1; n <= max_cue_number; ++n) {
        const Cue* cue = cue_table[n];
        if (!cue) continue;
        for (uint32_t i = 0; i < cue->entry_count; ++i)
            if (cue->entries[i].channel == ch && cue->entries[i].reference != cue_entry_removed) return true;
        for (const FxInstance* f = cue->fx_list; f; f = f->next)
            for (uint32_t i = 0; i < f->channel_count; ++i)
                if (f->channels[i].channel == ch) return true;
    }
    for (uint32_t n = 1; n <= max_cue_stack_number; ++n) {
        const OverrideList* l = cue_stack_table[n] ? cue_stack_table[n]->override_list : nullptr;
        for (uint32_t i = 0; l && i < l->count; ++i)
            if (l->entries[i].channel == ch) return true;
    }
    return false;
}
}  // namespace

// Copies programming between two patched heads of the same type without touching the patch. Any
// channel of either head will do, since both are reduced to their start. Without replace, a target
// that already has programming is refused before anything is changed.
int copy_head_programming(uint32_t source, uint32_t target, bool replace) {
    if (!programmer_is_empty()) {
        error("Programmer must be clear before copying heads");
        return 0;
    }
    ChannelSlot* s = slot_of(source);
    ChannelSlot* t = slot_of(target);
    if (!s || !t || !s->personality || !t->personality) return 0;
    const uint32_t a = source - s->head_offset, b = target - t->head_offset;
    if (a == b) return 1;
    if (slot(a).personality != slot(b).personality) {
        error("Can only copy between same head types");
        return 0;
    }
    const uint32_t count = slot(a).personality->channel_count;
    for (uint32_t k = 0; k < count; ++k) {
        if (!channel_has_programming(b + k)) continue;
        if (!replace) {
            error("Target head used in programming already");
            return 0;
        }
    }
    // The target's old cue entries go first; otherwise those for channels that the source does not
    // use in a cue would remain beside the copied ones. Entries are marked first and each affected
    // cue is compacted once, after its loop is done.
    if (replace)
        for (uint32_t k = 0; k < count; ++k)
            for (uint32_t n = 1; n <= max_cue_number; ++n) {
                Cue* cue = cue_table[n];
                if (!cue) continue;
                bool found = false;
                for (uint32_t i = 0; i < cue->entry_count; ++i)
                    if (cue->entries[i].channel == b + k) cue->entries[i].reference = cue_entry_removed, found = true;
                if (found) compact_cue_entries(cue);
            }
    for (uint32_t k = 0; k < count; ++k) copy_channel_references(a + k, b + k, false, false);
    request_all_windows_redraw();
    return 1;
}
