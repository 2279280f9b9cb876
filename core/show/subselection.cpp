/*
 * Narrows the selection to its active heads by setting or clearing SEL_EXCLUDED on channel slots.
 * The key functions pick a mode from the shared selection state (single stepping, odd/even, pair,
 * elements or typed text), compute which head starts belong to it and pass each to
 * set_head_active, which carries the choice over to a linked virtual dimmer. stepping_active stays
 * set under the odd/even and pair modes too, so callers test the narrower modes first.
 * set_head_stepping(0) is the common way out: it clears the exclusions and the mode indexes.
 * Element flags work one level lower, and are read channel by channel through the two functions at
 * the end.
 */
#include "core/show/subselection.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/display_times.h"
#include "core/show/groups.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/show_link_seam.h"

namespace {

SelectionState& st = selection_state;

bool highlight_mode_off() { return console_settings.highlight_mode == 0; }

// Head starts of the selection in list order, virtual-dimmer entries left out.
std::vector<ChannelSlot*> selected_head_starts() {
    // Built afresh on each call, so the list reflects the selection at that moment; the positions
    // used by the modes below are indexes into it.
    std::vector<ChannelSlot*> heads;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
        if (s->head_offset == 0 && !(s->selection_flags & SEL_VDIM_ENTRY)) heads.push_back(s);
    return heads;
}

// Marks a head active or excluded; the last linked channel among its channels follows it.
void set_head_active(ChannelSlot* head, bool active) {
    // Channels count from 1 and a head may run past the end of the patch, so the loop also stops
    // at patch_channel_count(). A slot without a personality is treated as one channel.
    const uint32_t first = head->channel;
    const uint32_t n = head->personality ? head->personality->channel_count : 1;
    uint32_t linked = 0;
    for (uint32_t k = 0; k < n && first + k <= patch_channel_count(); ++k) {
        ChannelSlot& s = channel_slot_table[first + k];
        if (active) s.selection_flags &= ~SEL_EXCLUDED;
        else s.selection_flags |= SEL_EXCLUDED;
        if (s.vdim_link) linked = s.vdim_link;
    }
    if (ChannelSlot* v = linked ? slot_of(linked) : nullptr) {
        if (active) v->selection_flags &= ~SEL_EXCLUDED;
        else v->selection_flags |= SEL_EXCLUDED;
    }
}

// Must run before the set_head_active calls of a pass: those clear the exclusion again on the
// virtual dimmers linked to active heads, so running it afterwards would leave these dimmers
// excluded.
void exclude_vdim_entries() {
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
        if (s->head_offset == 0 && (s->selection_flags & SEL_VDIM_ENTRY)) s->selection_flags |= SEL_EXCLUDED;
}

// A null message leaves the message area alone, as toggle_head_exclusion needs when
// invert_subselection calls it once per head.
void finish_subselection(const char* message) {
    call_hook(SubsystemHook::request_programmer_update, 0);
    request_data_windows_redraw();
    select_check_pending = true;
    if (message) show_message(message, false);
}

// The state every explicit sub-selection leaves: single-head stepping with the SINGLE lamp on.
void enter_stepping_mode() {
    // Highlight is dropped only on entry to stepping and only in highlight mode 0. If stepping is
    // already on, a running highlight survives the new sub-selection.
    if (!st.stepping_active && highlight_mode_off()) {
        set_key_lamp(lamp_highlight, 0);
        st.highlight_state = 0;
    }
    set_key_lamp(lamp_single, 1);
    set_key_lamp(lamp_odd_even, 0);
    st.stepping_active = 1;
    st.odd_even_index = 0;
}

bool typed_text_present() { return command_line_text[0] != 0; }
bool typed_point() { return std::strcmp(command_line_text, ".") == 0; }

// An empty list gives false, so callers handle "nothing selected" as a case of its own.
bool all_share_one_number(const std::vector<ChannelSlot*>& heads) {
    if (heads.empty()) return false;
    for (ChannelSlot* h : heads)
        if (h->head_number != heads.front()->head_number) return false;
    return true;
}

// Moves to one neighbouring element and wraps at the highest element found in the selection. With
// a highest element of 4, forward from 4 gives 1 and backward from 1 gives 4. It changes the
// element flags and not the heads' exclusion flags.
void step_elements(bool forward) {
    uint32_t bound = 0;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) bound = std::max<uint32_t>(bound, s->element);
    // Keeps the index inside the flag array; the next line gives heads without elements a bound of
    // 1, so element 1 can still be chosen.
    bound = std::min<uint32_t>(bound, element_flag_count - 1);
    if (bound == 0) bound = 1;
    clear_message();
    // The lowest flagged element is the starting point, even if several are flagged: from 2 and 3
    // together, forward gives 3 and backward gives 1. 0 means nothing was flagged, and element 1
    // is then taken in either direction.
    uint32_t first = 0;
    if (st.element_subselection_active)
        for (uint32_t e = 1; e < element_flag_count && !first; ++e)
            if (st.element_subselection[e]) first = e;
    uint32_t chosen = 1;
    if (first) {
        if (forward) chosen = first + 1 > bound ? 1 : first + 1;
        else chosen = first == 1 ? bound : first - 1;
    }
    std::fill(std::begin(st.element_subselection), std::end(st.element_subselection), 0u);
    st.element_subselection[chosen] = 1;
    st.element_subselection_active = 1;
}

}  // namespace

// Starting also steps onto a head at once, through step_active_head_forward, so callers need no
// extra step. Coming from odd/even it drops the index and returns to single heads; when single
// stepping is already on it does nothing.
void set_head_stepping(int start) {
    if (start) {
        if (st.stepping_active && st.odd_even_index == 0) return;
        if (!st.stepping_active && highlight_mode_off()) {
            set_key_lamp(lamp_highlight, 0);
            st.highlight_state = 0;
        }
        set_key_lamp(lamp_single, 1);
        set_key_lamp(lamp_odd_even, 0);
        st.stepping_active = 1;
        st.odd_even_index = 0;
        step_active_head_forward();
        select_check_pending = true;
        return;
    }
    // Ending has work to do only while stepping is on, or while highlight is lit in highlight mode
    // 0; otherwise no message is posted and no flag is touched.
    if (!st.stepping_active && !(st.highlight_state && highlight_mode_off())) return;
    // Exclusions are cleared on the channels of each patched head, not just the selected ones, so
    // a head that has left the selection doesn't keep an old flag.
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        const uint32_t n = s->personality ? s->personality->channel_count : 1;
        for (uint32_t k = 0; k < n && s->channel + k <= patch_channel_count(); ++k)
            channel_slot_table[s->channel + k].selection_flags &= ~SEL_EXCLUDED;
    }
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) s->selection_flags &= ~SEL_EXCLUDED;
    st.element_subselection_active = 0;
    st.stepping_active = 0;
    st.odd_even_by_group = 0;
    st.odd_even_index = 0;
    st.odd_even_block = 0;
    st.pair_index = 0;
    if (highlight_mode_off()) {
        st.highlight_state = 0;
        set_key_lamp(lamp_highlight, 0);
    }
    // The head is remembered before the pointer is cleared, so the next start resumes on it
    // instead of at the front of the selection.
    st.last_stepped_head = st.stepped_head;
    st.stepped_head = nullptr;
    call_hook(SubsystemHook::request_programmer_update, 0);
    set_key_lamp(lamp_single, 0);
    set_key_lamp(lamp_odd_even, 0);
    post_command_line_message("All selected heads", false);
    select_check_pending = true;
}

// Excludes each entry of the selected list first and then brings back one head with its linked
// virtual dimmer. It records neither the stepped head nor the stepping mode; step_active_head
// stores the head before calling it.
void make_single_head_active(ChannelSlot* head) {
    if (!head) return;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) s->selection_flags |= SEL_EXCLUDED;
    set_head_active(head, true);
    char text[64];
    std::snprintf(text, sizeof text, "Sub select head %u (%i%%)", head->head_number,
                  dmx_percent_table[selected_attribute_value(0)]);
    post_command_line_message(text, false);
    select_check_pending = true;
    call_hook(SubsystemHook::request_programmer_update, 0);
}

namespace {
// Chooses the next head and hands it to make_single_head_active. Text on the command line takes
// precedence and is run as a typed sub-selection, whatever the direction.
void step_active_head(bool forward) {
    if (typed_text_present()) {
        apply_typed_subselection();
        return;
    }
    if (!selected_head_list.first) {
        // With nothing selected the heads of the current playback are tried; if that brings none,
        // there is nothing to step through.
        select_current_playback_heads();
        st.stepping_active = 1;
        if (!selected_head_list.first) return;
    }
    const auto heads = selected_head_starts();
    if (heads.empty()) return;
    ChannelSlot* chosen = nullptr;
    if (st.stepped_head) {
        const auto at = std::find(heads.begin(), heads.end(), st.stepped_head);
        // The stepped head may have left the selection since the last step; stepping then restarts
        // at the front.
        if (at == heads.end()) {
            chosen = heads.front();
        } else {
            const size_t i = static_cast<size_t>(at - heads.begin());
            const size_t n = heads.size();
            // Adding n before subtracting 1 keeps the unsigned index from going below zero: with
            // three heads, backward from 0 gives (0 + 3 - 1) % 3 = 2, and forward from 2 gives 0.
            // A lone head wraps to itself, and the next line leaves it as it is.
            chosen = heads[forward ? (i + 1) % n : (i + n - 1) % n];
            if (chosen == st.stepped_head) return;
        }
    } else {
        // The first step after ALL returns to the head that was active before it, if it is still
        // selected, so the direction has no effect here.
        const auto last = std::find(heads.begin(), heads.end(), st.last_stepped_head);
        chosen = last != heads.end() ? *last : heads.front();
    }
    st.stepped_head = chosen;
    make_single_head_active(chosen);
}
}  // namespace

void step_active_head_forward() { step_active_head(true); }
void step_active_head_backward() { step_active_head(false); }

// From odd/even or from no sub-selection it goes through set_head_stepping, which resets the index
// before stepping; calling the step directly would leave odd_even_index set.
void press_single_key() {
    if (st.stepping_active && st.odd_even_index == 0) step_active_head_forward();
    else set_head_stepping(1);
}

namespace {
// NEXT HEAD and PREV HEAD walk the heads of one type while one head (number) is selected.
bool walks_heads_of_type(bool next) {
    // The previous selection is brought back first, so the test below can judge it. The return
    // value tells the caller that the key has been used up; typed text always leaves it to the
    // caller.
    if (!selected_head_list.first) reselect_last_selection();
    const bool typed = typed_text_present();
    if ((!selected_head_list.first && !typed) || (!typed && all_share_one_number(selected_head_starts()))) {
        if (next) select_next_head_of_type();
        else select_previous_head_of_type();
        return true;
    }
    return false;
}
}  // namespace

// The order of the tests matters: odd/even and pair also set stepping_active, so the plain
// stepping test has to come after them.
void select_next_head() {
    if (walks_heads_of_type(true)) return;
    if (typed_point() || st.element_subselection_active) step_elements(true);
    else if (st.odd_even_index) step_odd_even(false);
    else if (st.pair_index) step_pair(false);
    else if (st.stepping_active) step_active_head_forward();
    else {
        // Stepping starts before highlight, because starting it in highlight mode 0 clears the
        // highlight state again.
        set_head_stepping(1);
        if (highlight_mode_off()) set_highlight(1);
    }
}

void select_previous_head() {
    if (walks_heads_of_type(false)) return;
    if (st.odd_even_index) step_odd_even(true);
    else if (typed_point() || st.element_subselection_active) step_elements(false);
    else if (st.pair_index) step_pair(true);
    else if (st.stepping_active) step_active_head_backward();
    else {
        set_head_stepping(1);
        if (highlight_mode_off()) set_highlight(1);
    }
}

// Works in two stages. While stepping is on, a press just returns the whole selection; a further
// press forgets where stepping and odd/even stood, then may change the selection itself:
// programmer heads with Ctrl, the last selection if empty, or heads of the same type with Shift or
// when one head number is selected.
void reselect_whole_selection() {
    if (st.stepping_active) {
        set_head_stepping(0);
        return;
    }
    st.odd_even_resume = 1;
    st.last_stepped_head = nullptr;
    st.element_subselection_active = 0;
    std::fill(std::begin(st.element_subselection), std::end(st.element_subselection), 0u);
    if (ctrl_held()) select_programmer_heads();
    else if (!selected_head_list.first) reselect_last_selection();
    else if (shift_held() || all_share_one_number(selected_head_starts())) select_heads_of_same_type();
}

// Steps to the next share of the selection and applies it. Under an element sub-selection it swaps
// between odd and even elements instead, without touching the heads.
void step_odd_even(bool backward) {
    if (typed_point() || st.element_subselection_active) {
        clear_message();
        // Element 1 being flagged means the odd elements are showing, so the even ones follow;
        // anything else leads to 1, 3, 5 and so on.
        const bool even = st.element_subselection[1] != 0;
        std::fill(std::begin(st.element_subselection), std::end(st.element_subselection), 0u);
        for (uint32_t e = even ? 2 : 1; e < element_flag_count; e += 2) st.element_subselection[e] = 1;
        st.element_subselection_active = 1;
        return;
    }
    if (st.odd_even_index == 0) {
        // The first press splits the heads in two, or in three with Shift, and resumes at the
        // share used last. Each further press with Shift widens the spacing by one and keeps the
        // index.
        st.odd_even_modulus = shift_held() ? 3 : 2;
        st.odd_even_index = st.odd_even_resume ? st.odd_even_resume : st.odd_even_modulus;
    } else if (shift_held()) {
        ++st.odd_even_modulus;
    } else if (st.odd_even_block) {
        const uint32_t heads = count_selected_heads();
        // Rounds up so that a short last block counts: ten heads in blocks of 4 give (10 - 1) / 4
        // + 1 = 3. Going forward, index 2 covers 8 heads, which is fewer than 10, so 3 follows; 3
        // covers 12, so 1 follows.
        const uint16_t last = static_cast<uint16_t>(heads ? (heads - 1) / st.odd_even_block + 1 : 1);
        if (backward) st.odd_even_index = st.odd_even_index <= 1 ? last : st.odd_even_index - 1;
        else st.odd_even_index = uint32_t(st.odd_even_index) * st.odd_even_block >= heads ? 1 : st.odd_even_index + 1;
    } else if (st.odd_even_by_group) {
        const uint16_t groups = static_cast<uint16_t>(count_selected_groups());
        if (backward) st.odd_even_index = st.odd_even_index <= 1 ? groups : st.odd_even_index - 1;
        else st.odd_even_index = st.odd_even_index + 1 > groups ? 1 : st.odd_even_index + 1;
    } else if (backward) {
        st.odd_even_index = st.odd_even_index + 1 > st.odd_even_modulus ? 1 : st.odd_even_index + 1;
    } else {
        // Forward counts the index down, because a higher index starts apply_odd_even's count
        // further on. With modulus 3 the order 1, 3, 2 makes the first active head the first, the
        // second and then the third.
        st.odd_even_index = st.odd_even_index <= 1 ? st.odd_even_modulus : st.odd_even_index - 1;
    }
    apply_odd_even();
}

// Turns the current index into exclusion flags. Index 0 means no share is chosen and ends
// stepping.
void apply_odd_even() {
    if (st.odd_even_index == 0) {
        if (st.stepping_active) set_head_stepping(0);
        call_hook(SubsystemHook::request_programmer_update, 0);
        request_data_windows_redraw();
        return;
    }
    // Kept in a local because set_head_stepping(1) resets odd_even_index to 0; the value is put
    // back right after that call.
    const uint16_t index = st.odd_even_index;
    st.odd_even_resume = index;
    if (!st.stepping_active) {
        set_head_stepping(1);
        st.odd_even_index = index;
    }
    set_key_lamp(lamp_single, 0);
    set_key_lamp(lamp_odd_even, 1);
    st.stepped_head = selected_head_list.first;
    exclude_vdim_entries();
    const auto heads = selected_head_starts();
    if (st.odd_even_by_group) {
        // By group, the heads are excluded first and the members of the chosen group are then
        // brought back if they are selected. If there is no such group, no head comes back.
        for (ChannelSlot* h : heads) set_head_active(h, false);
        if (const Group* g = group_at(nth_selected_group(index - 1u)))
            for (uint32_t i = 0; i < g->member_count; ++i)
                if (ChannelSlot* m = slot_of(g->members[i]); m && m->personality && (m->selection_flags & SEL_SELECTED))
                    set_head_active(m, true);
    } else {
        // In blocks the count starts at 0, so index 2 with blocks of 3 covers counts 3 to 5, the
        // fourth to sixth heads. Otherwise it starts at index - 1: with modulus 2, index 1 gives
        // the first, third and fifth heads, index 2 the second and fourth. A modulus of 0 makes no
        // head active and avoids dividing by zero.
        uint32_t c = st.odd_even_block ? 0 : index - 1u;
        for (ChannelSlot* h : heads) {
            const bool active = st.odd_even_block ? c / st.odd_even_block == index - 1u
                                                  : st.odd_even_modulus && c % st.odd_even_modulus == 0;
            set_head_active(h, active);
            ++c;
        }
    }
    // Prepares the SINGLE key, which steps one head forward from here: from the last head it wraps
    // to the first, where the odd share begins. For other indexes the stepped head stays at the
    // front of the selection list.
    if (index == 1 && !heads.empty()) st.stepped_head = heads.back();
    finish_subselection("Subselect odd/even");
}

// Pairs the heads from both ends inwards. Five heads give (5 + 1) / 2 = 3 pairs: first and fifth,
// second and fourth, then the middle head alone. Fewer than two heads leave everything as it was.
void step_pair(bool backward) {
    const uint32_t n = count_selected_heads();
    if (n < 2) return;
    const uint16_t pairs = static_cast<uint16_t>((n + 1) / 2);
    if (st.pair_index && st.stepping_active) {
        if (backward) st.pair_index = st.pair_index <= 1 ? pairs : st.pair_index - 1;
        else st.pair_index = st.pair_index + 1 > pairs ? 1 : st.pair_index + 1;
    } else {
        // Returns at once if single stepping is already on; otherwise it activates one head, which
        // the loop below overrides. pair_index is set afterwards, and set_head_stepping(0) is what
        // clears it.
        set_head_stepping(1);
        st.pair_index = 1;
        set_key_lamp(lamp_single, 4);
    }
    exclude_vdim_entries();
    uint32_t i = 0;
    for (ChannelSlot* h : selected_head_starts()) {
        set_head_active(h, i == st.pair_index - 1u || i == n - st.pair_index);
        ++i;
    }
    finish_subselection("Subselect pair");
}

// Turning on starts stepping unless it already runs, or unless the highlight mode is non-zero and
// heads are selected, in which case the selection stays whole. Turning off doesn't request a
// programmer update; toggle_highlight does that itself.
void set_highlight(int on) {
    if (!on) {
        st.highlight_state = 0;
        set_key_lamp(lamp_highlight, 0);
        return;
    }
    // Has to come before the state is set, since starting to step in highlight mode 0 resets
    // highlight_state and its lamp.
    if (!st.stepping_active && !(!highlight_mode_off() && selected_head_list.first)) set_head_stepping(1);
    if (shift_held()) {
        st.highlight_state = 2;
        set_key_lamp(lamp_highlight, 4);
    } else {
        st.highlight_state = 1;
        set_key_lamp(lamp_highlight, 1);
    }
    call_hook(SubsystemHook::request_programmer_update, 0);
}

void toggle_highlight() {
    if (st.highlight_state == 0) {
        set_highlight(1);
        return;
    }
    set_highlight(0);
    // In the normal mode highlight is the stepping it started: pressed again it returns every
    // selected head, as ALL does, and the programmer shows the heads' own levels again.
    if (highlight_mode_off() && st.stepping_active) set_head_stepping(0);
    call_hook(SubsystemHook::request_programmer_update, 0);
    request_data_windows_redraw();
}

// Flips a head by passing its present exclusion as the new active state. A patched head is flagged
// from ch onwards, so ch has to be the head's first channel. Returns 0 if there is no slot for ch.
int toggle_head_exclusion(uint32_t ch) {
    ChannelSlot* s = slot_of(ch);
    if (!s) return 0;
    const bool excluded = s->selection_flags & SEL_EXCLUDED;
    if (s->personality) {
        set_head_active(s, excluded);
    } else if (excluded) {
        s->selection_flags &= ~SEL_EXCLUDED;
    } else {
        s->selection_flags |= SEL_EXCLUDED;
    }
    set_key_lamp(lamp_single, 1);
    set_key_lamp(lamp_odd_even, 0);
    st.stepping_active = 1;
    st.odd_even_index = 0;
    finish_subselection(nullptr);
    return 1;
}

namespace {
std::vector<ChannelSlot*> toggleable_heads() {
    std::vector<ChannelSlot*> heads;
    // The channel count is tested before channels[0] is read, so a personality without channels
    // counts as toggleable.
    for (ChannelSlot* s : selected_head_starts())
        if (!(s->personality && s->personality->channel_count && (s->personality->channels[0].type & channel_fine)))
            heads.push_back(s);
    return heads;
}
}  // namespace

int toggle_nth_selected_head_exclusion(uint32_t n) {
    const std::vector<ChannelSlot*> heads = toggleable_heads();
    return n < heads.size() ? toggle_head_exclusion(heads[n]->channel) : 0;
}

void invert_subselection() {
    // Toggling changes SEL_EXCLUDED, which toggleable_heads doesn't look at, so the list rebuilt
    // for each n keeps its order and length and each head is flipped once.
    const size_t count = toggleable_heads().size();
    for (uint32_t n = 0; n < count; ++n) toggle_nth_selected_head_exclusion(n);
}

// With apply clear it just moves the stepped head to the front of the list and returns 0.
int subselect_heads_with_palette_level(int apply) {
    st.stepped_head = selected_head_list.first;
    if (!apply) return 0;
    exclude_vdim_entries();
    for (ChannelSlot* h : selected_head_starts()) {
        // A head without a channel for attribute 0 can't be lit; the index is checked before it is
        // added to the channel number. The head's first channel must also be in use in the
        // programmer.
        const uint16_t k = h->personality ? h->personality->coarse_channel_of[0] : no_channel_index;
        const bool lit = k != no_channel_index && programmer_entry(h->channel + k).level != 0 &&
                         programmer_entry(h->channel).in_use;
        set_head_active(h, lit);
    }
    finish_subselection("Subselected heads > 0% using Palette");
    return 1;
}

// Stores the flags, then makes active the heads that can show the flagged elements. Returns 0 for
// missing input, or with a message if no head fits.
int subselect_elements(uint32_t count, const uint32_t* flags) {
    if (count == 0 || !flags) return 0;
    count = std::min(count, element_flag_count);
    // apply_typed_subselection passes the state's own array; clearing it here would erase the
    // input before it is read.
    if (flags != st.element_subselection) {
        std::fill(std::begin(st.element_subselection), std::end(st.element_subselection), 0u);
        std::copy(flags, flags + count, st.element_subselection);
    }
    bool active = false;
    for (uint32_t e = 0; e < count; ++e) active |= flags[e] != 0;
    st.element_subselection_active = active ? 1 : 0;
    ChannelSlot* last_active = nullptr;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        if (s->head_offset != 0 || !s->personality) continue;
        bool on;
        // On a multipart head each part is patched separately, so flag 0 picks the main part and
        // other flags pick parts by element number; with nothing flagged each part is active.
        // Without multipart, a head with person_duplicate stays active as a whole, and its
        // channels are sorted out later by element_check.
        if (s->patch_flags & patch_multipart) {
            if (active && flags[0]) {
                on = (s->patch_flags & patch_main_part) != 0;
            } else {
                const uint32_t part = channel_element_index(s->channel);
                on = (part && part < count && flags[part]) || !active;
            }
        } else {
            on = (s->personality->options & person_duplicate) != 0;
        }
        set_head_active(s, on);
        if (on) last_active = s;
    }
    if (!last_active) {
        show_message("No selected heads with required elements", true);
        return 0;
    }
    st.stepped_head = last_active;
    std::vector<uint32_t> set;
    for (uint32_t e = 0; e < count; ++e)
        if (flags[e]) set.push_back(e);
    std::string text;
    if (set.size() == 1) {
        text = "Sub selected element " + std::to_string(set.front());
    } else {
        text = "Sub selected elements ";
        for (uint32_t e : set) {
            // Limits the length of the message. After the dots the text no longer ends in a comma,
            // so the trim below leaves it alone.
            if (text.size() > 390) {
                text += "...";
                break;
            }
            text += std::to_string(e) + ",";
        }
        if (!text.empty() && text.back() == ',') text.pop_back();
    }
    post_command_line_message(text.c_str(), false);
    enter_stepping_mode();
    call_hook(SubsystemHook::request_programmer_update, 0);
    select_check_pending = true;
    return 1;
}

// Reads the typed text as tokens, then plays them in order over marks for head positions or
// element flags. "2>5-3" marks 2 to 5, removes 3 and leaves 2, 4 and 5 active. Returns 0 with a
// message for no selection or an unknown character.
int apply_typed_subselection() {
    st.element_subselection_active = 0;
    std::fill(std::begin(st.element_subselection), std::end(st.element_subselection), 0u);
    if (!selected_head_list.first) {
        show_message("No heads selected", true);
        return 0;
    }
    const std::string text = command_line_text;
    if (text == "0") {
        invert_subselection();
        show_message("Inverted sub selection", false);
        return 1;
    }
    struct Token {
        char op;  // 0 for a number
        uint32_t number;
    };
    std::vector<Token> tokens;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == ' ') {
            ++i;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            uint32_t n = 0;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
                // Capping after each digit keeps the next multiplication by ten well within 32
                // bits, however many digits are typed.
                n = std::min<uint32_t>(n * 10 + uint32_t(text[i] - '0'), 1000000u);
                ++i;
            }
            tokens.push_back({0, n});
        } else if (c == '+' || c == '-' || c == '.' || c == '>') {
            tokens.push_back({c, 0});
            ++i;
        } else {
            char message[32];
            std::snprintf(message, sizeof message, "Invalid char %c", c);
            show_message(message, true);
            return 0;
        }
        if (tokens.size() > 400) break;
    }
    const auto heads = selected_head_starts();
    // Selection position k is marked in the flags of slot k.
    for (uint32_t c = 1; c <= patch_channel_count(); ++c) channel_slot_table[c].selection_flags &= ~SEL_POSITION_MARK;
    auto mark = [&](uint32_t k, bool on) {
        if (on) channel_slot_table[k].selection_flags |= SEL_POSITION_MARK;
        else channel_slot_table[k].selection_flags &= ~SEL_POSITION_MARK;
    };
    auto marked = [&](uint32_t k) { return (channel_slot_table[k].selection_flags & SEL_POSITION_MARK) != 0; };
    char op = '+';
    bool range = false, element_mode = false;
    // A range with no number before it starts at 1, so ">4" means 1 to 4.
    uint32_t last = 1;
    auto apply_one = [&](uint32_t n) {
        if (element_mode) {
            if (n < element_flag_count) st.element_subselection[n] = op == '+' ? 1 : 0;
        } else if (n >= 1 && n <= heads.size()) {
            mark(n, op == '+');
        }
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.op == 0) {
            if (range) {
                // Either order works: "5>2" equals "2>5". Range mode lasts until the next plus,
                // minus or point, so "2>5 8" goes on from 5 to 8.
                const uint32_t lo = std::min(last, t.number), hi = std::max(last, t.number);
                for (uint32_t n = lo; n <= hi && n <= 1000000u; ++n) {
                    if (!element_mode && n > heads.size()) break;
                    apply_one(n);
                }
            } else {
                apply_one(t.number);
            }
            last = t.number;
        } else if (t.op == '+' || t.op == '-') {
            // A leading plus or minus edits the present sub-selection: the marks start from the
            // heads now active, so "+3" adds the third head and "-3" takes it out. Without a sign
            // in front, the marks start empty.
            if (i == 0)
                for (uint32_t k = 0; k < heads.size(); ++k) mark(k + 1, !(heads[k]->selection_flags & SEL_EXCLUDED));
            op = t.op;
            range = false;
        } else if (t.op == '.') {
            element_mode = true;
            range = false;
        } else {
            range = true;
            // Exactly ".>" means each element from 1 up; element 0 is left out.
            if (element_mode && i + 1 == tokens.size() && i == 1 && tokens[0].op == '.')
                for (uint32_t e = 1; e < element_flag_count; ++e) st.element_subselection[e] = 1;
        }
    }
    if (element_mode) return subselect_elements(element_flag_count, st.element_subselection);
    st.stepped_head = nullptr;
    exclude_vdim_entries();
    for (uint32_t k = 0; k < heads.size(); ++k) {
        set_head_active(heads[k], marked(k + 1));
        if (marked(k + 1)) st.stepped_head = heads[k];
    }
    // At least one head stays active: if the text leaves no position marked, the first selected
    // head is taken.
    if (!st.stepped_head && !heads.empty()) {
        set_head_active(heads.front(), true);
        st.stepped_head = heads.front();
    }
    enter_stepping_mode();
    show_message("Selected sub selection", false);
    call_hook(SubsystemHook::request_programmer_update, 0);
    select_check_pending = true;
    return 1;
}

namespace {
// Answers whether a channel takes part under the element flags. Heads without person_duplicate
// pass at once, since elements don't divide them.
bool element_check(const ChannelSlot* s, bool for_fx, bool include_other) {
    if (!s || !s->personality) return true;
    const Personality* p = head_personality(s->channel);
    if (!p || !(p->options & person_duplicate)) return true;
    const uint32_t e = s->element;
    // Element 0 channels belong to no single element. One that is the head's sole channel for its
    // attribute serves the whole head and passes; otherwise it needs flag 0 in an active
    // sub-selection.
    if (e == 0) {
        if (!st.element_subselection_active && for_fx) return true;
        const int32_t a = s->attribute < 64 ? static_cast<int32_t>(s->attribute) : -1;
        bool single = a >= 0 && p->attribute_channel_count[a] == 1;
        // For attribute 0 a sole channel isn't enough: if an element channel of the head has a
        // virtual dimmer link, that element has a level of its own.
        if (single && a == 0) {
            const uint32_t base = head_base_channel(s->channel);
            const uint32_t n = head_channel_count(s->channel);
            for (uint32_t k = 0; k < n && base + k <= patch_channel_count(); ++k) {
                const ChannelSlot& c = channel_slot_table[base + k];
                if (c.element && c.vdim_link) single = false;
            }
        }
        if (single) return true;
        return st.element_subselection_active && st.element_subselection[0] != 0;
    }
    // With no element sub-selection, element 1 stands for the head; elements 2 and up join only
    // for effects that ask for them. Independent parts are decided before that, by a bit in their
    // own patch flags.
    if (!st.element_subselection_active) {
        if (s->patch_flags & patch_independent) return !(s->patch_flags & 0x80000000u);
        if (e == 1) return true;
        return for_fx && include_other;
    }
    return e < element_flag_count && st.element_subselection[e] != 0;
}
}  // namespace

bool channel_in_element_selection_fx(const ChannelSlot* s, bool include_other_elements) {
    return element_check(s, true, include_other_elements);
}

// A channel for which slot_of returns null counts as included, because element_check lets a null
// slot through.
bool channel_in_element_selection(uint32_t ch) {
    return element_check(slot_of(ch), false, false);
}

