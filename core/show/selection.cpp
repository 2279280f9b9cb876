/*
 * Builds and edits the chain of selected channel slots, which runs from selected_head_list.first
 * to last in the order the heads were picked. Picks by group, cue, palette, level or number end in
 * select_head, which hands single channels to link_channel_in; deselect_head does the reverse
 * through unlink_channel_out. The chain, the SEL_SELECTED flags and selection_state must change
 * together. Linking and clearing also reset group, element and order state, so callers that need
 * such state set it after their selecting is done. For the _and_update functions, finish_update
 * then rebuilds the channel order and asks for the redraw.
 */
#include "core/show/selection.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/display_times.h"
#include "core/show/groups.h"
#include "core/show/object_store.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_link_seam.h"
#include "core/show/users.h"

SelectionState selection_state{};
LastClearGroupSelection last_clear_group_selection{};

namespace {

// A reference, not a copy: the assignment to st in restore_selection_state writes the global
// itself.
SelectionState& st = selection_state;
// Null until the first save. The block is kept after a restore and used again, so its valid field,
// not the pointer, tells whether a saved selection is waiting.
SavedSelection* saved_block = nullptr;

// The part of a save that is not the chain: the selection state as a whole and the order of the
// groups. Group numbers run from 1, so group_orders[0] is unused.
struct SavedState {
    SelectionState state;
    uint16_t group_orders[max_groups + 1];
};
SavedState saved_state;

ChannelSlot& slot(uint32_t ch) { return channel_slot_table[ch]; }

// Appends one channel at the tail. A channel that is already selected keeps its place, so
// selecting a head twice neither moves nor doubles it. One without a personality, or one the
// current user may not control, is passed over.
void link_channel_in(uint32_t ch) {
    ChannelSlot* s = slot_of(ch);
    if (s && !(s->selection_flags & SEL_SELECTED) && s->personality && current_user_may_control_channel(ch)) {
        s->next_selected = nullptr;
        if (selected_head_list.last) selected_head_list.last->next_selected = s;
        else selected_head_list.first = s;
        selected_head_list.last = s;
        s->selection_flags |= SEL_SELECTED;
        // While stepping is active, a newcomer starts out excluded.
        if (st.stepping_active) s->selection_flags |= SEL_EXCLUDED;
        st.selection_changed = 1;
        st.last_selected_type = s->personality->id;
    }
    // Cleared even when nothing was linked, so select_group and add_group_to_selection have to set
    // it again after their loops.
    st.group_selection_active = 0;
}

// Takes one channel out of the chain; for an unselected one it returns early and leaves the state
// untouched. The slots link forwards only, so the predecessor has to be found first.
void unlink_channel_out(uint32_t ch) {
    ChannelSlot* s = slot_of(ch);
    if (!s || !(s->selection_flags & SEL_SELECTED)) return;
    ChannelSlot* prev = nullptr;
    ChannelSlot* before = ch > 1 ? &slot(ch - 1) : nullptr;
    // Channels of one head are normally linked in succession, so the slot one channel below is
    // tried before the chain is searched. Its link is checked as well, because channel 11 may be
    // selected and still not stand directly before 12.
    if (before && (before->selection_flags & SEL_SELECTED) && before->next_selected == s) {
        prev = before;
    } else if (selected_head_list.first != s) {
        for (ChannelSlot* c = selected_head_list.first; c; c = c->next_selected)
            if (c->next_selected == s) {
                prev = c;
                break;
            }
    }
    if (prev) prev->next_selected = s->next_selected;
    else if (selected_head_list.first == s) selected_head_list.first = s->next_selected;
    // When the tail leaves, last falls back to the predecessor, or to null if the chain is now
    // empty. A stale last would make the next link_channel_in append to a slot outside the chain.
    if (selected_head_list.last == s) selected_head_list.last = prev;
    s->next_selected = nullptr;
    s->selection_flags &= ~(SEL_SELECTED | SEL_EXCLUDED);
    st.selection_changed = 1;
    st.group_selection_active = 0;
    st.last_stepped_head = nullptr;
    st.odd_even_resume = 1;
}

uint32_t head_length(const ChannelSlot& start) { return start.personality ? start.personality->channel_count : 0; }

bool is_head_start(const ChannelSlot* s) { return s->head_offset == 0; }

// f must leave the chain alone, since next_selected is read after f returns. The sorts therefore
// copy the heads out first and reselect afterwards.
template <typename F>
void for_each_selected_head_start(F f) {
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
        if (is_head_start(s)) f(s);
}

uint8_t percent_of(uint8_t level) { return dmx_percent_table[level]; }

void clear_group_orders() {
    for (uint32_t n = 1; n <= max_groups; ++n)
        if (group_table[n]) group_table[n]->selection_order = 0;
}

// The count and the n-th lookup share this test, so any index below count_selected_heads finds a
// head. Virtual dimmers and starts patched as fine channels are left out.
bool counts_as_head(const ChannelSlot* s) {
    return is_head_start(s) && !(s->selection_flags & SEL_VDIM_ENTRY) && !(s->patch_flags & patch_fine);
}

}  // namespace

// Selects the whole head that ch lies in: with a head on channels 10 to 13, ch 12 has offset 2 and
// gives h = 10. The result is 0 for an unpatched channel or a refused user, but also when the call
// ended stepping, so 0 does not prove that nothing was selected.
int select_head(uint32_t ch) {
    ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return 0;
    const uint32_t h = ch - s->head_offset;
    // A virtual dimmer is part of the head whose colours it scales: picked on its own, it brings
    // that head (which brings the dimmer after it), so the colour encoders have channels to drive.
    if (const uint32_t owner = virtual_dimmer_owner(h)) return select_head(owner);
    if (!current_user_may_control_channel(h)) return 0;
    ChannelSlot& start = slot(h);
    // The reference from which select_heads_of_same_type and step_head_of_type take their type.
    st.last_selected_head = &start;
    // The last channel of the last universe is a valid head start.
    if (h != 0 && h <= patch_channel_count()) {
        const uint32_t n = head_length(start);
        // The head's own channels go in first, its virtual dimmers in a second pass. Four channels
        // from 10, one of them linked to 600, become 10, 11, 12, 13, 600. A single pass could put
        // 600 in the middle and break the run of neighbours that unlink_channel_out relies on for
        // its short way. The patch count cuts off a head that would run past the last channel.
        for (uint32_t k = 0; k < n && h + k <= patch_channel_count(); ++k) link_channel_in(h + k);
        for (uint32_t k = 0; k < n && h + k <= patch_channel_count(); ++k)
            if (uint32_t v = slot(h + k).vdim_link) link_channel_in(v);
    }
    send_capture_select(static_cast<int32_t>(start.head_number));
    const int rdm_mode = call_hook(SubsystemHook::rdm_state_word);
    if (rdm_mode == 1 || rdm_mode == 2) rdm_take_selection(h);
    if (st.stepping_active) {
        set_head_stepping(0);
        return 0;
    }
    return 1;
}

void deselect_head(uint32_t ch) {
    ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return;
    const uint32_t h = ch - s->head_offset;
    const uint32_t n = head_length(slot(h));
    // Runs from the last channel down, so the channel below is still linked when its neighbour
    // leaves and unlink_channel_out needs no search for it. With n = 3, k takes the values 2, 1,
    // 0.
    for (uint32_t k = n; k-- > 0;) {
        if (h + k > patch_channel_count()) continue;
        const uint32_t v = slot(h + k).vdim_link;
        unlink_channel_out(h + k);
        if (v) unlink_channel_out(v);
    }
    send_capture_select(static_cast<int32_t>(slot(h).head_number));
    if (st.stepping_active) set_head_stepping(0);
}

// Empties the chain in one walk and drops the state that describes it as a whole: element and
// group selection, order state and the programmed mark. A caller that wants to keep one of these
// reads it before the call and writes it back after.
int deselect_all_heads() {
    for (ChannelSlot* s = selected_head_list.first; s;) {
        // Read before the slot is cleared, or the walk would end at the first slot.
        ChannelSlot* next = s->next_selected;
        s->selection_flags &= ~(SEL_SELECTED | SEL_EXCLUDED);
        s->next_selected = nullptr;
        s = next;
    }
    selected_head_list.first = selected_head_list.last = nullptr;
    st.element_subselection_active = 0;
    send_capture_select(-1);
    st.selection_changed = 1;
    if (st.stepping_active) set_head_stepping(0);
    st.last_stepped_head = nullptr;
    st.odd_even_resume = 1;
    st.selection_order_state = 0;
    st.group_selection_active = 0;
    st.selection_programmed = 0;
    return 1;
}

// The flag of the one channel decides for the whole head. Returns 1 after asking for the head to
// be selected, 0 after deselecting it or when the channel has no slot.
int toggle_head_selection(uint32_t ch) {
    // A virtual dimmer toggles with the head it belongs to, as selecting it selects that head.
    if (const uint32_t owner = virtual_dimmer_owner(ch)) ch = owner;
    ChannelSlot* s = slot_of(ch);
    if (!s) return 0;
    if (s->selection_flags & SEL_SELECTED) {
        deselect_head(ch);
        return 0;
    }
    select_head(ch);
    return 1;
}

namespace {
// Calls f with the start channel of the head numbered n. An entry in the index answers at once;
// otherwise the patch is walked, and f may run for several heads or for none.
template <typename F>
void heads_with_number(uint32_t n, F f) {
    if (head_number_index && n <= max_head_number && head_number_index[n]) {
        f(head_number_index[n]);
        return;
    }
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (!s->personality || !is_head_start(s) || s->head_number != n) continue;
        // Among heads that share a number, the type selected last decides which are meant. It is
        // read afresh for each head and select_head changes it, so a first match can already
        // narrow the ones after it.
        if ((s->selection_flags & SEL_DUPLICATE_NUMBER) && st.last_selected_type &&
            s->personality->id != st.last_selected_type)
            continue;
        f(s->channel);
    }
}
}  // namespace

int select_head_by_number(uint32_t n) {
    heads_with_number(n, [](uint32_t ch) { select_head(ch); });
    return 1;
}

int deselect_head_by_number(uint32_t n) {
    heads_with_number(n, [](uint32_t ch) { deselect_head(ch); });
    return 1;
}

// Moves the head to the end of the selection. Because link_channel_in leaves a selected channel
// where it stands, the head has to be deselected before it is selected again.
int reselect_head_by_number(uint32_t n) {
    if (head_number_index && n <= max_head_number && head_number_index[n]) {
        const uint32_t ch = head_number_index[n];
        if (ch > patch_channel_count()) return 0;
        if (slot(ch).selection_flags & SEL_SELECTED) deselect_head(ch);
        if (!current_user_may_control_channel(ch)) return 0;
        select_head(ch);
        return 1;
    }
    // The matches are gathered before the selection is touched, because select_head changes
    // last_selected_type, which the filter in this loop reads.
    std::vector<uint32_t> heads;
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (!s->personality || !is_head_start(s) || s->head_number != n) continue;
        if (s->selection_flags & SEL_VDIM_ENTRY) continue;
        if ((s->selection_flags & SEL_DUPLICATE_NUMBER) && st.last_selected_type &&
            s->personality->id != st.last_selected_type && !s->vdim_link && !(s->patch_flags & patch_multipart))
            continue;
        heads.push_back(s->channel);
    }
    for (uint32_t ch : heads) {
        if (slot(ch).selection_flags & SEL_SELECTED) deselect_head(ch);
        select_head(ch);
    }
    return 1;
}

// A virtual dimmer entry is looked up by head number, which it shares with its head; other
// channels go straight to select_head.
int select_head_or_number(uint32_t ch) {
    ChannelSlot* s = slot_of(ch);
    if (s && s->personality && (s->selection_flags & SEL_VDIM_ENTRY)) return select_head_by_number(s->head_number);
    return select_head(ch);
}

// Replaces the selection with the group's members, in member order. If there is no such group it
// returns 0 and the old selection stays.
int select_group(uint32_t n) {
    Group* g = group_at(n);
    if (!g) return 0;
    deselect_all_heads();
    for (uint32_t i = 0; i < g->member_count; ++i) select_head(g->members[i]);
    if (g->subselection && g->subselection_count) {
        // The state has room for 512 element flags, so a longer list in the group is cut to keep
        // the copy inside the array.
        const uint32_t count = std::min<uint32_t>(g->subselection_count, element_flag_count);
        std::memcpy(st.element_subselection, g->subselection, count * sizeof(uint32_t));
        st.element_subselection_active = 1;
    } else {
        st.element_subselection_active = 0;
    }
    // Wiping the other orders makes this group the first, with order 1; a group added next gets 2.
    clear_group_orders();
    st.group_order_counter = 1;
    g->selection_order = 1;
    st.selection_order_state = 0;
    st.selected_group = static_cast<uint16_t>(n);
    // Has to follow the loop over the members, as link_channel_in clears it.
    st.group_selection_active = 1;
    select_check_pending = true;
    return 1;
}

// Adds group n to the selection or takes it out. With mark set, the members merely gain or lose
// SEL_GROUP_MARK, while the group order and the element flags change all the same. Returns n, or 0
// if there is no such group.
uint32_t add_group_to_selection(uint32_t n, bool add, bool mark) {
    Group* g = group_at(n);
    if (!g) return 0;
    // Tested before the members are handled, since selecting them clears the flag. If the
    // selection was not a group selection, orders left from earlier groups no longer apply.
    if (!st.group_selection_active) clear_group_orders();
    for (uint32_t i = 0; i < g->member_count; ++i) {
        const uint32_t m = g->members[i];
        if (mark) {
            if (ChannelSlot* s = slot_of(m)) {
                if (add) s->selection_flags |= SEL_GROUP_MARK;
                else s->selection_flags &= ~SEL_GROUP_MARK;
            }
        } else if (add) {
            select_head(m);
        } else {
            deselect_head(m);
        }
    }
    const uint32_t count = g->subselection ? std::min<uint32_t>(g->subselection_count, element_flag_count) : 0;
    if (add) {
        // If select_group picks group 3 and this function then adds 7 and 5, they hold the orders
        // 1, 2 and 3.
        g->selection_order = ++st.group_order_counter;
        bool any = false;
        for (uint32_t e = 0; e < count; ++e)
            if (g->subselection[e]) {
                st.element_subselection[e] = 1;
                any = true;
            }
        if (any) st.element_subselection_active = 1;
    } else {
        g->selection_order = 0;
        for (uint32_t e = 0; e < count; ++e)
            if (g->subselection[e]) st.element_subselection[e] = 0;
    }
    st.group_selection_active = 1;
    st.selected_group = static_cast<uint16_t>(n);
    return n;
}

void select_next_group() {
    for (uint32_t k = 1; k < max_groups; ++k) {
        // Counts upwards and wraps round. From group 5, k = 1 gives 6; from max_groups it gives 1.
        // The loop ends before it comes back to the selected group, so if that is the sole group
        // nothing is reselected.
        const uint32_t n = (st.selected_group + k - 1) % max_groups + 1;
        if (group_table[n]) {
            select_group(n);
            return;
        }
    }
}

void select_previous_group() {
    for (uint32_t k = 1; k < max_groups; ++k) {
        // Adding max_groups keeps the unsigned sum from dropping below zero. From group 5, k = 1
        // gives 4; from group 1 it gives max_groups.
        const uint32_t n = (st.selected_group + max_groups - k - 1) % max_groups + 1;
        if (group_table[n]) {
            select_group(n);
            return;
        }
    }
}

// Selects the heads of a cue in the order of its entries. A head with several entries comes in
// with the first, and its SEL_SELECTED flag then skips the rest. A null cue or a nonzero flag
// returns 0 before the old selection is cleared.
int select_cue_heads(const Cue* cue, int flag) {
    if (flag || !cue) return 0;
    deselect_all_heads();
    for (uint32_t i = 0; i < cue->entry_count; ++i) {
        const uint32_t ch = cue->entries[i].channel;
        if (ch >= 1 && ch < patch_channel_count() && !(slot(ch).selection_flags & SEL_SELECTED)) select_head(ch);
    }
    return 1;
}

void select_programmer_heads() {
    deselect_all_heads();
    // One channel in the programmer is enough to bring in the whole head. The test reads the flag
    // of the head's start channel, so further channels of a head that is already in do not select
    // it again.
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->personality && (s->selection_flags & SEL_IN_PROGRAMMER) && !(slot(s->channel - s->head_offset).selection_flags & SEL_SELECTED))
            select_head(s->channel);
    post_command_line_message("Selected all active heads in programmer", false);
}

int select_heads_of_same_type() {
    ChannelSlot* ref = st.last_selected_head;
    if (!ref || !ref->personality) ref = patched_head_list;
    if (!ref || !ref->personality) return 0;
    // Taken before the selection is cleared and changed. Without a usable last head, the first
    // patched channel supplies the type.
    const uint16_t id = ref->personality->id;
    deselect_all_heads();
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->personality && is_head_start(s) && s->personality->id == id) select_head(s->channel);
    return 1;
}

void select_single_head(uint32_t ch) {
    deselect_all_heads();
    select_head(ch);
    ChannelSlot* s = slot_of(ch);
    char text[64];
    std::snprintf(text, sizeof text, "Selected head %u (%i%%)", s ? s->head_number : 0u,
                  percent_of(selected_heads_level()));
    post_command_line_message(text, false);
    select_check_pending = true;
}

namespace {
// Goes by head number, not by patch order, among heads with the same personality. best is the
// nearest number in the wanted direction, wrap the far end of the range. With heads 1, 4 and 9,
// next from 4 gives 9 and next from 9 finds no best and wraps to 1; previous from 1 wraps to 9.
int step_head_of_type(bool next) {
    ChannelSlot* ref = st.last_selected_head;
    if (!ref || !ref->personality) ref = patched_head_list ? &slot(patched_head_list->channel - patched_head_list->head_offset) : nullptr;
    if (!ref || !ref->personality) return 0;
    const Personality* type = ref->personality;
    ChannelSlot* best = nullptr;
    ChannelSlot* wrap = nullptr;
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (s->personality != type || !is_head_start(s)) continue;
        if (next) {
            if (s->head_number > ref->head_number && (!best || s->head_number < best->head_number)) best = s;
            if (!wrap || s->head_number < wrap->head_number) wrap = s;
        } else {
            if (s->head_number < ref->head_number && (!best || s->head_number > best->head_number)) best = s;
            if (!wrap || s->head_number > wrap->head_number) wrap = s;
        }
    }
    ChannelSlot* chosen = best ? best : wrap;
    if (!chosen) return 1;
    // select_head also stores this, but not for a head the user may not control. Storing it here
    // lets the next step move on past such a head.
    st.last_selected_head = chosen;
    select_single_head(chosen->channel);
    rebuild_channel_order(false);
    return 1;
}
}  // namespace

int select_next_head_of_type() { return step_head_of_type(true); }
int select_previous_head_of_type() { return step_head_of_type(false); }

void reselect_last_selection() {
    deselect_all_heads();
    // The undo selection has priority; the heads flagged SEL_LAST_SELECTION are used if it cannot
    // be restored.
    if (!restore_undo_selection())
        for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
            if (s->personality && is_head_start(s) && (s->selection_flags & SEL_LAST_SELECTION)) select_head(s->channel);
    // Comes after the selecting, which clears group_selection_active.
    if (last_clear_group_selection.group_selection_active) {
        st.group_selection_active = 1;
        st.selected_group = last_clear_group_selection.selected_group;
    }
    if (selected_head_list.first) post_command_line_message("Reselected last selected heads", false);
    else post_command_line_message("No heads to reselect", true);
}

// Palette references are matched as negative numbers, so a positive id finds nothing and leaves
// the selection empty; 0 is turned away before the old selection is cleared. Each matching channel
// calls select_head, and repeated calls for one head do not alter the chain.
int select_heads_using_palette(int16_t id) {
    if (id == 0) return 0;
    deselect_all_heads();
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        const ProgrammerEntry& e = programmer_entry(s->channel);
        if (s->personality && e.in_use && e.palette < 0 && e.palette == id) select_head(s->channel);
    }
    show_message("Selected heads using palette", false);
    return 1;
}

void select_heads_at_level(uint8_t level, bool exact) {
    deselect_all_heads();
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (!s->personality || !is_head_start(s)) continue;
        // The entry gives the compared channel as an offset within the head; heads without one are
        // left out.
        const uint16_t k = s->personality->coarse_channel_of[0];
        if (k == no_channel_index || !valid_channel(s->channel + k)) continue;
        const uint8_t v = programmer_entry(s->channel + k).level;
        if (exact ? v == level : v >= level) select_head(s->channel);
    }
    request_all_windows_redraw();
}

// Returns 0 for an empty command line alone; an invalid level is reported and still returns 1. A
// leading @ asks for an exact match, and # stands for 100 percent.
int select_heads_at_level_command() {
    const char* t = command_line_text;
    if (!t[0]) return 0;
    bool exact = false;
    if (*t == '@') {
        exact = true;
        ++t;
    }
    int percent = *t == '#' ? 100 : std::atoi(t);
    if (percent > 100 || percent < 0) {
        show_message("Invalid selection level", true);
        return 1;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Selected at and above %i%%", percent);
    // Percent becomes a level from 0 to 255, rounded down: 50 gives 12750 / 100 = 127, and 100
    // gives 255.
    select_heads_at_level(static_cast<uint8_t>(percent * 255 / 100), exact);
    show_message(text, false);
    return 1;
}

int sort_selection_by_head_number() {
    // Copied out because deselect_all_heads takes the chain apart. The sort is stable, so
    // different heads with the same number keep the order in which they were selected.
    std::vector<ChannelSlot*> heads;
    for_each_selected_head_start([&](ChannelSlot* s) { heads.push_back(s); });
    // A virtual dimmer shares its head's number and comes after it.
    std::stable_sort(heads.begin(), heads.end(), [](const ChannelSlot* a, const ChannelSlot* b) {
        if (a->head_number != b->head_number) return a->head_number < b->head_number;
        return !(a->selection_flags & SEL_VDIM_ENTRY) && (b->selection_flags & SEL_VDIM_ENTRY);
    });
    deselect_all_heads();
    for (ChannelSlot* s : heads) select_head(s->channel);
    return 1;
}

int sort_selection_by_channel() {
    std::vector<ChannelSlot*> heads;
    for_each_selected_head_start([&](ChannelSlot* s) { heads.push_back(s); });
    std::stable_sort(heads.begin(), heads.end(),
                     [](const ChannelSlot* a, const ChannelSlot* b) { return a->channel < b->channel; });
    deselect_all_heads();
    for (ChannelSlot* s : heads) select_head(s->channel);
    return 1;
}

uint32_t first_selected_channel() {
    ChannelSlot* s = first_selected_slot();
    return s ? s->channel : 0;
}

// Excluded heads are passed over, so the result is null when all selected heads are excluded, not
// just when none is selected.
ChannelSlot* first_selected_slot() {
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
        if (is_head_start(s) && !(s->selection_flags & SEL_EXCLUDED)) return s;
    return nullptr;
}

uint32_t count_selected_heads() {
    uint32_t n = 0;
    for_each_selected_head_start([&](ChannelSlot* s) { n += counts_as_head(s); });
    return n;
}

// n counts from 0 and is lowered at counted heads alone, because && tests counts_as_head first.
// With n = 1, the first counted head brings it to 0 and the second is returned.
ChannelSlot* nth_selected_head(uint32_t n) {
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
        if (counts_as_head(s) && n-- == 0) return s;
    return nullptr;
}

int toggle_selected_head_excluded(uint32_t n) {
    ChannelSlot* head = nth_selected_head(n);
    if (!head) return 0;
    const bool exclude = !(head->selection_flags & SEL_EXCLUDED);
    const uint32_t base = head_base_channel(head->channel), count = head_channel_count(head->channel);
    // A head reported with no channels still has its base channel changed.
    for (uint32_t ch = base; ch < base + (count ? count : 1); ++ch)
        if (ChannelSlot* c = slot_of(ch)) {
            if (exclude) c->selection_flags |= SEL_EXCLUDED;
            else c->selection_flags &= ~SEL_EXCLUDED;
        }
    return 1;
}

// Writes a title such as "Par 1,2 Spot 10", where neighbours of one type share the type name, and
// returns its length without the closing zero. Items that may not fit are left out whole.
size_t format_selection_title(char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = 0;
    // Keeps three bytes spare, except in buffers too small to give them up. A size of 40 gives a
    // limit of 37.
    size_t limit = size >= 7 ? size - 3 : size;
    size_t len = 0;
    auto append = [&](const char* text) {
        // snprintf returns the length the text would have needed, not what was stored, so the sum
        // is capped at the place of the closing zero.
        const int n = std::snprintf(buffer + len, size - len, "%s", text);
        if (n > 0) len = std::min(size - 1, len + static_cast<size_t>(n));
    };
    char number[16], item[96];

    // Set when stepping without odd/even leaves exactly one head active; the title then names that
    // head alone.
    ChannelSlot* single = nullptr;
    if (st.stepping_active && st.odd_even_index == 0) {
        uint32_t active = 0;
        for_each_selected_head_start([&](ChannelSlot* s) {
            if (!(s->selection_flags & SEL_EXCLUDED)) {
                ++active;
                single = s;
            }
        });
        if (active != 1) single = nullptr;
    }
    if (single) {
        if (single->selection_flags & SEL_VDIM_ENTRY) {
            append("+v");
        } else {
            format_head_number(single->channel, number, sizeof number, true);
            const char* type = single->personality->short_name;
            // The head's own text is added if it has one that differs from the type name, which
            // would otherwise appear twice.
            if (std::strncmp(single->text, type, sizeof single->text) != 0 && single->text[0])
                std::snprintf(item, sizeof item, "%s %s : %s", type, number, single->text);
            else std::snprintf(item, sizeof item, "%s %s", type, number);
            if (limit > 42 ? len < limit - 42 : len == 0) append(item);
        }
    } else {
        // Start values that match no head: ids are not negative, and a missing base gives -2,
        // which differs from -1 as well. The 64-bit number keeps -1 apart from the largest
        // unsigned head number.
        int32_t previous_id = -1;
        int64_t previous_number = -1;
        bool first = true, stop = false;
        for_each_selected_head_start([&](ChannelSlot* s) {
            // Returning from the lambda does not end the walk, so stop makes the remaining heads
            // pass without effect.
            if (stop) return;
            const char* marker = st.stepping_active && !(s->selection_flags & SEL_EXCLUDED) ? "*" : "";
            const int32_t id = s->personality ? s->personality->id : 0;
            const ChannelSlot* base = slot_of(head_base_channel(s->channel));
            const int32_t base_id = base && base->personality ? base->personality->id : -2;
            // A head also continues the list when its base has the type shown last. previous_id
            // stays as it is in that case, so the heads after it are still compared with the type
            // name in the title.
            if (id == previous_id || base_id == previous_id) {
                // With a limit of 37, another number is refused once len reaches 32, and a new
                // type name once it reaches 16.
                if (len + 5 >= limit) {
                    stop = true;
                    return;
                }
                // A repeat of the same type and number adds nothing to the title, unless stepping
                // marks it with a star.
                if (id == previous_id && static_cast<int64_t>(s->head_number) == previous_number) {
                    if (!marker[0]) return;
                    format_head_number(s->channel, number, sizeof number, true);
                    std::snprintf(item, sizeof item, ",%s%s", number, marker);
                } else {
                    std::snprintf(item, sizeof item, ",%u%s", s->head_number, marker);
                }
            } else {
                if (len + 21 >= limit) {
                    stop = true;
                    return;
                }
                format_head_number(s->channel, number, sizeof number, true);
                if (first) std::snprintf(item, sizeof item, "%s %s%s", s->personality->short_name, number, marker);
                else if (s->selection_flags & SEL_VDIM_ENTRY) std::snprintf(item, sizeof item, "+v");
                else std::snprintf(item, sizeof item, " %s %s%s", s->personality->short_name, number, marker);
                previous_id = id;
            }
            append(item);
            first = false;
            previous_number = s->head_number;
        });
    }
    if (len > 0 && st.element_subselection_active) {
        bool all = true;
        // Element 0 has no say here: ".all" appears when elements 1 to 511 are set. Otherwise the
        // set elements are listed one by one, as in ".1.2".
        for (uint32_t e = 1; e < element_flag_count; ++e) all &= st.element_subselection[e] != 0;
        if (all) {
            if (len + 22 < limit) append(".all");
        } else {
            for (uint32_t e = 0; e < element_flag_count; ++e) {
                if (!st.element_subselection[e]) continue;
                if (len + 21 >= limit) break;
                std::snprintf(item, sizeof item, ".%u", e);
                append(item);
            }
        }
    }
    if (len == 0) {
        std::snprintf(buffer, size, "%s", "No heads selected");
        // Measured afterwards, because a small buffer may have cut the text.
        len = std::strlen(buffer);
    }
    return len;
}

// Keeps the chain in order with its flags, the selection state and the group orders. There is room
// for one save, so a second one before a restore replaces the first. Returns 0 if no block can be
// made.
int save_selection_state() {
    // A block made before the console changed its channel count would cut the selection short.
    if (saved_block && saved_block->channel_count != patch_channel_count() + 1) {
        free_save_selection(saved_block);
        saved_block = nullptr;
    }
    if (!saved_block) {
        saved_block = new_save_selection();
        if (!saved_block) return 0;
    }
    uint32_t n = 0;
    for (ChannelSlot* s = selected_head_list.first; s && n < saved_block->channel_count; s = s->next_selected)
        saved_block->entries[n++] = {s->channel, s->selection_flags};
    saved_block->count = n;
    saved_state.state = st;
    for (uint32_t g = 1; g <= max_groups; ++g) saved_state.group_orders[g] = group_table[g] ? group_table[g]->selection_order : 0;
    saved_block->valid = true;
    return 1;
}

// Puts back what save_selection_state kept and uses it up: valid is cleared, so another restore
// returns 0 until the next save.
int restore_selection_state() {
    if (!saved_block || !saved_block->valid) return 0;
    // Cleared by hand, because deselect_all_heads would also end stepping and call
    // send_capture_select.
    for (ChannelSlot* s = selected_head_list.first; s;) {
        ChannelSlot* next = s->next_selected;
        s->selection_flags &= ~(SEL_SELECTED | SEL_EXCLUDED);
        s->next_selected = nullptr;
        s = next;
    }
    selected_head_list.first = selected_head_list.last = nullptr;
    for (uint32_t i = 0; i < saved_block->count; ++i) {
        ChannelSlot* s = slot_of(saved_block->entries[i].channel);
        // The patch may have changed since the save, so a channel that has lost its personality is
        // dropped. A slot already linked is skipped, as linking it twice would corrupt the chain.
        if (!s || !s->personality || (s->selection_flags & SEL_SELECTED)) continue;
        // The selected and excluded bits come from the save; the other flags of the slot keep
        // their present values.
        s->selection_flags = (s->selection_flags & ~(SEL_SELECTED | SEL_EXCLUDED)) |
                             (saved_block->entries[i].flags & (SEL_SELECTED | SEL_EXCLUDED)) | SEL_SELECTED;
        s->next_selected = nullptr;
        if (selected_head_list.last) selected_head_list.last->next_selected = s;
        else selected_head_list.first = s;
        selected_head_list.last = s;
    }
    st = saved_state.state;
    for (uint32_t g = 1; g <= max_groups; ++g)
        if (group_table[g]) group_table[g]->selection_order = saved_state.group_orders[g];
    saved_block->valid = false;
    return 1;
}

bool head_selection_saved() { return saved_block && saved_block->valid; }

// With setting 2 a new pick always adds to the selection. With setting 1 it adds until
// selection_programmed is set, after which the next pick starts afresh; with other values it
// replaces.
bool multiple_selection_continues() {
    return console_settings.select_multiple_groups == 2 ||
           (console_settings.select_multiple_groups == 1 && !st.selection_programmed);
}

bool head_select_is_additive() { return shift_held() || multiple_selection_continues(); }

namespace {
// Zeroing selection_programmed starts a new round: under setting 1, later picks add to this
// selection until the flag is set again.
int finish_update() {
    rebuild_channel_order(false);
    request_data_windows_redraw();
    st.selection_programmed = 0;
    return 1;
}
}  // namespace

int select_head_and_update(uint32_t ch, bool additive) {
    if (!shift_held() && !additive && !multiple_selection_continues()) deselect_all_heads();
    select_head(ch);
    return finish_update();
}

// The old selection is cleared once, before the loop, so the given heads add up. A null list
// selects nothing but may still clear.
int select_heads_and_update(const uint32_t* channels, uint32_t count, bool additive) {
    if (!shift_held() && !additive && !multiple_selection_continues()) deselect_all_heads();
    for (uint32_t i = 0; channels && i < count; ++i) select_head(channels[i]);
    return finish_update();
}

int deselect_head_and_update(uint32_t ch) {
    deselect_head(ch);
    return finish_update();
}

int deselect_heads_and_update(const uint32_t* channels, uint32_t count) {
    for (uint32_t i = 0; channels && i < count; ++i) deselect_head(channels[i]);
    return finish_update();
}

int deselect_all_and_update() {
    // Carried over by hand, because deselect_all_heads zeroes it. finish_update would zero it too
    // and is not called here.
    const uint16_t programmed = st.selection_programmed;
    deselect_all_heads();
    st.selection_programmed = programmed;
    request_data_windows_redraw();
    return 1;
}

int select_only_head(uint32_t ch) {
    select_single_head(ch);
    return finish_update();
}

// Taking the heads out and adding them again puts them behind the rest, in the order given: with
// 1, 2, 3, 4 selected, moving 2 gives 1, 3, 4, 2. The additive argument keeps the other heads from
// being cleared.
int move_heads_to_selection_end(const uint32_t* channels, uint32_t count) {
    deselect_heads_and_update(channels, count);
    return select_heads_and_update(channels, count, true);
}
