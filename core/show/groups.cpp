/*
 * Keeps the show's groups in a table by number and records, edits, copies, moves, looks up and
 * generates them. Re-recording a group builds a complete new record and swaps it into the table,
 * which frees the old one, so a Group pointer must not be kept across a change. Recording and
 * updating then run one shared chain that refreshes the vdim count, cue stacks, grid, FX and
 * visualiser. Automatic groups are either stored straight from a list of heads or made by
 * selecting heads and recording that selection under a name, which replaces the user's selection.
 */
#include "core/show/groups.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "core/heads/gel_table.h"
#include "core/heads/personality_counts.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/show/channel_slots.h"
#include "core/show/grid_fill.h"
#include "core/show/grid_store.h"
#include "core/show/group_seam.h"
#include "core/show/head_icons.h"
#include "core/show/object_store.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/show_link_seam.h"
#include "core/show/users.h"

Group* group_table[max_groups + 1] = {};

namespace {
// One cache for all membership checks: checking a group's members in order costs one step each.
const Group* cached_group = nullptr;
// Only a place to start searching: a stale value makes a search longer, never wrong, since
// group_has_member wraps round the whole list.
uint32_t cached_position = 0;

constexpr const char* not_allowed = "Not allowed by current User";
constexpr uint32_t element_head_options = person_elements_before | person_elements_after;

void set_name(Group* g, const char* text) { std::snprintf(g->name, sizeof g->name, "%s", text ? text : ""); }

// Puts g, which may be null, in the table and frees the record that was there, so whatever is
// wanted from the old record has to be copied first. The cache is dropped because a new record
// could get the freed address.
void replace_group(uint32_t n, Group* g) {
    if (cached_group == group_table[n]) cached_group = nullptr;
    free_group(group_table[n]);
    group_table[n] = g;
}

// Heads of the selection that count for recording: head starts not excluded by a sub-selection.
bool records_as_member(const ChannelSlot* s) { return s->head_offset == 0 && !(s->selection_flags & SEL_EXCLUDED); }

// A copy of the first words of the element mask up to its last set word; null when all are clear.
uint32_t* copy_subselection(const uint32_t* mask, uint32_t words, uint32_t* count) {
    *count = 0;
    // Mask words 5, 0, 1, 0 give a count of 3: trailing clear words go, inner ones stay, so the
    // word positions still match the mask.
    uint32_t used = words;
    while (used > 0 && mask[used - 1] == 0) --used;
    if (used == 0) return nullptr;
    auto* copy = static_cast<uint32_t*>(alloc_show_memory(used * sizeof(uint32_t)));
    if (!copy) return nullptr;
    std::memcpy(copy, mask, used * sizeof(uint32_t));
    *count = used;
    return copy;
}

// Name of a group recorded from a sub-selection of the current group: "All Spots" with the even
// share chosen records "Spots Even".
void derive_name_from_current_group(Group* g) {
    const SelectionState& st = selection_state;
    const Group* current = group_at(st.selected_group);
    if (!current) return;
    std::string base = current->name;
    if (strncasecmp(base.c_str(), "All ", 4) == 0) base.erase(0, 4);
    char text[64];
    const unsigned c = st.odd_even_index;
    if (st.odd_even_block > 0) {
        std::snprintf(text, sizeof text, "%s #%i#%i", base.c_str(), st.odd_even_block, c);
    } else if (c > 0) {
        // With 4 sets, shares 1, 2, 3 and 4 are named #1, #4, #3 and #2; with fewer than 3 sets
        // they are Odd and Even.
        const unsigned sets = st.odd_even_modulus;
        if (sets < 3) std::snprintf(text, sizeof text, "%s %s", base.c_str(), c == 1 ? "Odd" : "Even");
        else std::snprintf(text, sizeof text, "%s #%u", base.c_str(), c == 1 ? 1u : sets - c + 2);
    } else {
        std::snprintf(text, sizeof text, "%s", base.c_str());
    }
    set_name(g, text);
}

// What follows every change of a group's members.
void group_members_changed(uint32_t n) {
    // The recount looks the group up by number, so the new record must be in the table before this
    // runs.
    recount_group_vdim_entries(n);
    refresh_group_cue_stacks(n);
    group_changed(n);
    build_group_grid(n, 0);
    refresh_group_fx_cues(n);
    vis_update_group(n);
}

// Keeps what survives a re-recording: name, change counter, stored word and icon.
void carry_over(Group* to, const Group* from) {
    // Members, sub-selection, vdim count and selection order are left out;
    // update_group_from_selection copies the sub-selection and the order itself.
    std::memcpy(to->name, from->name, sizeof to->name);
    to->change_counter = from->change_counter;
    to->stored_word = from->stored_word;
    to->icon = from->icon;
}

uint32_t find_group_by_name(const char* name) {
    for (uint32_t n = 1; n <= max_groups; ++n)
        if (group_table[n] && strcasecmp(group_table[n]->name, name) == 0) return n;
    return 0;
}

uint32_t first_empty_group() {
    for (uint32_t n = 1; n <= max_groups; ++n)
        if (!group_table[n]) return n;
    return 0;
}

bool is_head_start(const ChannelSlot& s) { return s.personality && s.head_offset == 0; }

// The heads of channel_order_list, one entry per head, in that order.
std::vector<uint32_t> heads_in_channel_order() {
    // Callers rely on every channel returned having a slot with a personality and use both without
    // a test, so a list must not outlive a change of the patch.
    std::vector<uint32_t> heads;
    for (uint32_t i = 0; channel_order_list && i < patched_channel_count; ++i) {
        const uint32_t ch = channel_order_list[i];
        ChannelSlot* s = slot_of(ch);
        if (s && is_head_start(*s)) heads.push_back(ch);
    }
    return heads;
}

// Stores the heads under the group of that name, or else the lowest empty number.
void store_auto_group(const char* name, const std::vector<uint32_t>& heads) {
    // Generating again therefore refills the group made before instead of adding a second one with
    // the same name.
    uint32_t n = find_group_by_name(name);
    if (!n) n = first_empty_group();
    if (!n) return;
    Group* g = new_group(static_cast<uint16_t>(n), static_cast<uint32_t>(heads.size()));
    if (!g) return;
    for (size_t i = 0; i < heads.size(); ++i) g->members[i] = heads[i];
    set_name(g, name);
    // No grid is built here; generate_auto_groups builds them all once at the end.
    replace_group(n, g);
    g->icon = group_icon_id(n);
}

std::string cut(const std::string& text, size_t width) { return text.substr(0, width); }

}  // namespace

Group* group_at(uint32_t n) { return n >= 1 && n <= max_groups ? group_table[n] : nullptr; }

bool group_has_member(const Group* group, uint32_t head_start) {
    if (!group || group->member_count == 0) return false;
    const uint32_t n = group->member_count;
    // Starts at the last hit and wraps: with 5 members and a hit at 3, the order is 3, 4, 0, 1, 2.
    // A cached position beyond the current count falls back to 0.
    uint32_t from = cached_group == group && cached_position < n ? cached_position : 0;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t i = (from + k) % n;
        if (group->members[i] == head_start) {
            cached_group = group;
            cached_position = i;
            return true;
        }
    }
    return false;
}

void clear_group_table() {
    for (uint32_t n = 1; n <= max_groups; ++n) {
        free_group(group_table[n]);
        group_table[n] = nullptr;
    }
    cached_group = nullptr;
}

int group_is_selected(uint32_t n) {
    const Group* g = group_at(n);
    return selection_state.group_selection_active && g && g->selection_order != 0 ? 1 : 0;
}

// Matches any channel of a member head, not just its start: a member at 101 with 10 channels
// covers 101 to 110. Members whose slot or personality is gone are passed over.
int group_contains_channel(uint32_t n, uint32_t ch) {
    const Group* g = group_at(n);
    if (!g) return 0;
    for (uint32_t i = 0; i < g->member_count; ++i) {
        const uint32_t base = g->members[i];
        ChannelSlot* s = slot_of(base);
        if (!s || !s->personality) continue;
        if (base <= ch && ch < base + s->personality->channel_count) return 1;
    }
    return 0;
}

uint32_t count_selected_groups() {
    uint32_t count = 0;
    for (uint32_t n = 1; n <= max_groups; ++n) count += group_table[n] && group_table[n]->selection_order != 0;
    return count;
}

namespace {
std::vector<std::pair<uint16_t, uint32_t>> selected_groups_by_order() {
    std::vector<std::pair<uint16_t, uint32_t>> orders;
    for (uint32_t n = 1; n <= max_groups; ++n)
        if (group_table[n] && group_table[n]->selection_order) orders.emplace_back(group_table[n]->selection_order, n);
    std::sort(orders.begin(), orders.end());
    return orders;
}
}  // namespace

uint32_t nth_selected_group(uint32_t k) {
    const auto orders = selected_groups_by_order();
    return k < orders.size() ? orders[k].second : 0;
}

// Positions count from 0, so 0 is returned both for the first selected group and for one that is
// not selected; a caller that must tell them apart has to test the selection itself.
uint32_t group_selection_position(uint32_t n) {
    const Group* g = group_at(n);
    if (!g || !g->selection_order) return 0;
    const auto orders = selected_groups_by_order();
    for (size_t i = 0; i < orders.size(); ++i)
        if (orders[i].first == g->selection_order) return static_cast<uint32_t>(i);
    return 0;
}

namespace {
// Accepts any channel of a head and searches for the head's start. The lowest-numbered selected
// group wins, not the one selected first.
uint32_t first_selected_group_with_head(uint32_t ch, uint32_t* position) {
    ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return 0;
    const uint32_t base = ch - s->head_offset;
    for (uint32_t n = 1; n <= max_groups; ++n) {
        const Group* g = group_table[n];
        if (!g || !g->selection_order) continue;
        uint32_t before = 0;
        for (uint32_t i = 0; i < g->member_count; ++i) {
            if (g->members[i] == base) {
                if (position) *position = before;
                return n;
            }
            // Zero members take no position: in 0, 101, 111 the head at 111 has position 1.
            before += g->members[i] != 0;
        }
    }
    return 0;
}
}  // namespace

int head_position_in_selected_groups(uint32_t ch, uint32_t* position, uint32_t* count) {
    uint32_t pos = 0;
    const uint32_t n = first_selected_group_with_head(ch, &pos);
    if (!n) return 0;
    if (position) *position = pos;
    if (count) *count = group_table[n]->member_count;
    return 1;
}

uint32_t find_selected_group_of_head(uint32_t ch) {
    const uint32_t n = first_selected_group_with_head(ch, nullptr);
    return n ? group_selection_position(n) : 0;
}

// The count is derived from slot flags, so it goes stale when the members or their SEL_VDIM_ENTRY
// flags change.
int recount_group_vdim_entries(uint32_t n) {
    Group* g = group_at(n);
    if (!g) return 0;
    int32_t count = 0;
    for (uint32_t i = 0; i < g->member_count; ++i) {
        ChannelSlot* s = slot_of(g->members[i]);
        if (s && (s->selection_flags & SEL_VDIM_ENTRY)) ++count;
    }
    g->vdim_entry_count = count;
    return 1;
}

void recount_all_groups_vdim_entries() {
    for (uint32_t n = 1; n <= max_groups; ++n)
        if (group_table[n]) recount_group_vdim_entries(n);
}

int record_group_from_selection(uint32_t n) {
    if (n < 1 || n > max_groups) return 0;
    // Merge and remove work on an existing group, so in those modes an empty number gives 0 and
    // nothing is recorded.
    if (record_options.record_mode == 1 || record_options.record_mode == 2) return update_group_from_selection(n);
    // Counts first because new_group needs the size; the filling pass below must use the same test
    // or members would be lost or left unset.
    uint32_t count = 0;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) count += records_as_member(s);
    Group* old = group_table[n];
    if (old && !current_user_may_use_group(n)) {
        post_command_line_message(not_allowed, true);
        return 0;
    }
    Group* g = new_group(static_cast<uint16_t>(n), count);
    if (!g) return 0;
    uint32_t i = 0;
    for (ChannelSlot* s = selected_head_list.first; s && i < count; s = s->next_selected)
        if (records_as_member(s)) g->members[i++] = s->channel;
    if (old) carry_over(g, old);
    // Typed text wins over the carried-over name, and a name is derived only when both are empty
    // and a group is selected.
    if (command_line_text[0]) set_name(g, command_line_text);
    else if (!g->name[0] && selection_state.group_selection_active) derive_name_from_current_group(g);
    // Taken from the current selection alone: the old record's sub-selection is not kept when a
    // group is recorded anew.
    if (selection_state.element_subselection_active)
        g->subselection = copy_subselection(selection_state.element_subselection, element_flag_count, &g->subselection_count);
    replace_group(n, g);
    if (g->icon == 0) g->icon = group_icon_id(n);
    group_members_changed(n);
    return 1;
}

// Keeps the surviving old members in order and, in merge mode, appends the selection. Group 1, 11,
// 21 with 11 and 31 selected becomes 1, 21, 11, 31 on merge and 1, 21 on remove. A record mode
// other than merge is treated as remove.
int update_group_from_selection(uint32_t n) {
    Group* old = group_at(n);
    if (!old) return 0;
    if (!current_user_may_use_group(n)) {
        post_command_line_message(not_allowed, true);
        return 0;
    }
    const bool add = record_options.record_mode == 1;
    // Selected members are dropped even when merging, since they come back at the end; that
    // prevents duplicates and gives them the selection's order. Members excluded by a
    // sub-selection, or without a slot, stay where they were.
    auto dropped = [](uint32_t m) {
        ChannelSlot* s = slot_of(m);
        return s && (s->selection_flags & (SEL_SELECTED | SEL_EXCLUDED)) == SEL_SELECTED;
    };
    uint32_t count = 0;
    for (uint32_t i = 0; i < old->member_count; ++i) count += !dropped(old->members[i]);
    if (add)
        for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) count += records_as_member(s);
    Group* g = new_group(static_cast<uint16_t>(n), count);
    if (!g) return 0;
    uint32_t k = 0;
    for (uint32_t i = 0; i < old->member_count; ++i)
        if (!dropped(old->members[i])) g->members[k++] = old->members[i];
    if (add)
        for (ChannelSlot* s = selected_head_list.first; s && k < count; s = s->next_selected)
            if (records_as_member(s)) g->members[k++] = s->channel;
    carry_over(g, old);
    // Keeps the group's stored sub-selection and ignores the current one, unlike a fresh
    // recording.
    if (old->subselection_count) {
        g->subselection = copy_subselection(old->subselection, old->subselection_count, &g->subselection_count);
    }
    g->selection_order = old->selection_order;
    replace_group(n, g);
    if (g->icon == 0) g->icon = group_icon_id(n);
    group_members_changed(n);
    return 1;
}

int delete_group(uint32_t n) {
    if (!group_at(n)) return 0;
    if (!current_user_may_use_group(n)) {
        post_command_line_message(not_allowed, true);
        return 0;
    }
    replace_group(n, nullptr);
    vis_remove_group(n);
    // Only the active flag is cleared; selected_group keeps the deleted number.
    if (selection_state.group_selection_active && selection_state.selected_group == n)
        selection_state.group_selection_active = 0;
    return 1;
}

int copy_group(uint32_t s, uint32_t d) {
    // The order of the tests matters: the range of d is checked before the table is read at d, and
    // only the first refusal is reported.
    const char* refusal = nullptr;
    if (s == d) refusal = "Can't copy to same group";
    else if (d < 1 || d > max_groups || group_table[d]) refusal = "Destination group already programmed";
    else if (!group_at(s)) refusal = "Source group not programmed";
    else if (!current_user_may_use_group(s)) refusal = not_allowed;
    if (refusal) {
        post_command_line_message(refusal, true);
        return 0;
    }
    const Group* from = group_table[s];
    Group* g = new_group(static_cast<uint16_t>(d), from->member_count);
    if (!g) return 0;
    std::memcpy(g->members, from->members, from->member_count * sizeof(uint32_t));
    g->vdim_entry_count = from->vdim_entry_count;
    std::memcpy(g->name, from->name, sizeof g->name);
    g->icon = from->icon;
    if (from->subselection && from->subselection_count) {
        g->subselection = static_cast<uint32_t*>(alloc_show_memory(from->subselection_count * sizeof(uint32_t)));
        // If this allocation fails the group is still copied, just without a sub-selection; the
        // count is set only together with the data.
        if (g->subselection) {
            std::memcpy(g->subselection, from->subselection, from->subselection_count * sizeof(uint32_t));
            g->subselection_count = from->subselection_count;
        }
    }
    // d was checked to be empty, so there is no record to free and replace_group is not needed.
    group_table[d] = g;
    group_changed(d);
    vis_update_group(d);
    copy_grid(100 + s, 100 + d);
    return 1;
}

int move_group(uint32_t s, uint32_t d) {
    if (group_at(s) && !current_user_may_use_group(s)) {
        post_command_line_message(not_allowed, true);
        return 0;
    }
    if (!copy_group(s, d)) return 0;
    // Read before the deletion, which clears the flag this depends on.
    const bool was_current = selection_state.group_selection_active && selection_state.selected_group == s;
    const int result = delete_group(s);
    // The sync hears of the removal only once it happened.
    if (result) send_remove_group(s);
    if (was_current) {
        selection_state.group_selection_active = 1;
        selection_state.selected_group = static_cast<uint16_t>(d);
    }
    group_changed(d);
    vis_update_group(d);
    move_grid(100 + s, 100 + d);
    // FX entries name groups by number, so they have to be pointed from s to d.
    retarget_fx_group_entries(s, d);
    return result;
}

int record_named_group(const char* name) {
    uint32_t n = find_group_by_name(name);
    if (!n) n = first_empty_group();
    if (!n) return 0;
    // record_group_from_selection takes a new name from the command line text, so the name is
    // handed over that way.
    set_command_line_text(name);
    const int result = record_group_from_selection(n);
    clear_message();
    return result;
}

int build_head_type_group(Personality* type, const char* name, bool with_elements) {
    if (!type) return 0;
    char all_name[32];
    std::snprintf(all_name, sizeof all_name, "All %s", name);
    uint32_t number = 0, first_empty = 0, icon = 0, highest = 0;
    for (uint32_t n = 1; n <= max_groups; ++n) {
        Group* g = group_table[n];
        if (!g) {
            if (!first_empty) first_empty = n;
            continue;
        }
        highest = n;
        if (number) continue;
        if (strcasecmp(g->name, name) != 0 && strcasecmp(g->name, all_name) != 0) continue;
        ChannelSlot* first = g->member_count ? slot_of(g->members[0]) : nullptr;
        // A group of the right name is taken over only when it is empty or its first member is of
        // this type, so a group of other heads that shares the name is left alone.
        if (g->member_count == 0 || (first && first->personality == type)) {
            number = n;
            icon = g->icon;
        }
    }
    if (number) {
        // The old group goes before the heads are counted, so a type with no patched heads left
        // ends up without a group and the call still returns 1.
        replace_group(number, nullptr);
    } else if (!show_settings.use_first_free && highest + 1 <= max_groups - 1) {
        // New groups go after the highest used one: with 20 as the highest, 21 is taken. With
        // use_first_free set, or the highest too near the table's end, the lowest empty number is
        // used instead.
        number = highest + 1;
    } else {
        number = first_empty;
    }
    if (!number) return 0;
    const bool elements = with_elements && (type->options & element_head_options);
    // A type with 12 elements takes 13 members per head: the head itself, then its elements.
    const uint32_t per_head = elements ? 1u + type->element_count : 1u;
    uint32_t count = 0;
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (is_head_start(*s) && s->personality == type) count += per_head;
    if (count == 0) return 1;
    Group* g = new_group(static_cast<uint16_t>(number), count);
    if (!g) return 0;
    set_name(g, name);
    g->icon = icon;
    uint32_t k = 0;
    const uint32_t spacing = personality_channels_per_element(type);
    for (uint32_t ch : heads_in_channel_order()) {
        if (slot_of(ch)->personality != type || k >= count) continue;
        g->members[k++] = ch;
        if (!elements) continue;
        // With a base of 201 and a spacing of 4, the element members are 201, 205, 209 and so on.
        const uint32_t base = head_element_base_channel(ch);
        for (uint32_t j = 0; j < type->element_count && k < count; ++j) g->members[k++] = base + j * spacing;
    }
    // The size was counted from patched_head_list but the members follow channel_order_list, so
    // the count is set to what was really written.
    g->member_count = k;
    group_table[number] = g;
    if (g->icon == 0) g->icon = group_icon_id(number);
    recount_group_vdim_entries(number);
    build_group_grid(number, 0);
    return 1;
}

namespace {
ChannelSlot* first_patched_head_of(const Personality* type) {
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (is_head_start(*s) && s->personality == type) return s;
    return nullptr;
}

// The other part of a multi-part head whose first part is s, or null.
Personality* other_part_type(const ChannelSlot* s) {
    if (!s || !(s->patch_flags & patch_first_part)) return nullptr;
    const uint32_t base = head_base_channel(s->channel);
    ChannelSlot* b = slot_of(base);
    return base != s->channel && b ? b->personality : nullptr;
}
}  // namespace

int build_type_groups(Personality* type) {
    if (!type) return 0;
    std::string name = type->short_name;
    // The prefix marks a type whose first patched head has another part of the same type. Without
    // a patched head the lookup gives null, which never equals type.
    if (other_part_type(first_patched_head_of(type)) == type) name = "Ele " + name;
    name = cut(name, 15);
    if (type->options & element_head_options) {
        build_head_type_group(type, name.c_str(), true);
        // The prefix is added before cutting, so a name of 15 characters keeps only its first 12
        // here.
        return build_head_type_group(type, cut("Mn " + name, 15).c_str(), false);
    }
    return build_head_type_group(type, name.c_str(), false);
}

// Also builds the groups of the other part's type, but returns only the result for the type passed
// in. A part of the same type is skipped, as its groups were just built.
int create_head_type_groups(Personality* type) {
    if (!type) return 0;
    const int result = build_type_groups(type);
    if (type->options & element_head_options) {
        Personality* other = other_part_type(first_patched_head_of(type));
        if (other && other != type) build_type_groups(other);
    }
    return result;
}

int create_all_head_type_groups() {
    for (Personality* p = personality_list; p; p = p->next) build_type_groups(p);
    return 1;
}

namespace {
// Spellings that differ only in case count as one text, and the first one met is kept. Sorting
// makes the groups get created in alphabetical order instead of channel order.
std::vector<std::string> distinct_texts(const std::vector<uint32_t>& heads) {
    std::vector<std::string> texts;
    for (uint32_t ch : heads) {
        const char* t = slot_of(ch)->text;
        if (!t[0]) continue;
        bool seen = false;
        for (const auto& x : texts) seen |= strcasecmp(x.c_str(), t) == 0;
        if (!seen) texts.emplace_back(t);
    }
    std::sort(texts.begin(), texts.end(),
              [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    return texts;
}

template <typename F>
std::vector<uint32_t> heads_where(const std::vector<uint32_t>& heads, F keep) {
    std::vector<uint32_t> out;
    for (uint32_t ch : heads)
        if (keep(*slot_of(ch))) out.push_back(ch);
    return out;
}

// An empty list is skipped so that it cannot replace an existing group with one that has no
// members.
void store_if_any(const std::string& name, const std::vector<uint32_t>& heads) {
    if (!heads.empty()) store_auto_group(cut(name, 15).c_str(), heads);
}

// Groups the heads of type id 1 by gel, then by text, then by text and gel together, and ends with
// the groups of the type itself. Gels 1 and 2 get no groups of their own.
void dimmer_groups(const std::vector<uint32_t>& all) {
    const auto dimmers = heads_where(all, [](const ChannelSlot& s) { return s.personality->id == 1; });
    std::vector<uint16_t> gels;
    for (uint32_t ch : dimmers) {
        const uint16_t gel = slot_of(ch)->gel;
        if (gel != 1 && gel != 2 && std::find(gels.begin(), gels.end(), gel) == gels.end()) gels.push_back(gel);
    }
    std::sort(gels.begin(), gels.end());
    for (uint16_t gel : gels)
        store_if_any(std::string("Dim ") + gel_display_name(gel),
                     heads_where(dimmers, [gel](const ChannelSlot& s) { return s.gel == gel; }));
    const auto texts = distinct_texts(dimmers);
    for (const auto& t : texts)
        store_if_any(t, heads_where(dimmers, [&](const ChannelSlot& s) { return strcasecmp(s.text, t.c_str()) == 0; }));
    for (const auto& t : texts) {
        const auto with_text =
            heads_where(dimmers, [&](const ChannelSlot& s) { return strcasecmp(s.text, t.c_str()) == 0; });
        std::vector<uint16_t> numbers;
        for (uint32_t ch : with_text) {
            const uint16_t gel = slot_of(ch)->gel;
            if (gel != 1 && gel != 2 && std::find(numbers.begin(), numbers.end(), gel) == numbers.end()) numbers.push_back(gel);
        }
        // A text is split by gel only when it has at least two gels besides 1 and 2: "Front" with
        // gels 5 and 7 gives two more groups, with 5 alone none.
        if (numbers.size() < 2) continue;
        std::sort(numbers.begin(), numbers.end());
        for (uint16_t gel : numbers)
            store_if_any(t + " " + gel_display_name(gel),
                         heads_where(with_text, [gel](const ChannelSlot& s) { return s.gel == gel; }));
    }
    create_head_type_groups(find_personality_by_id(1));
}

void head_type_groups(const std::vector<uint32_t>& all) {
    for (Personality* p = personality_list; p; p = p->next) build_type_groups(p);
    const auto texts = distinct_texts(all);
    for (Personality* p = personality_list; p; p = p->next) {
        if (p->id == 1) continue;
        const auto of_type = heads_where(all, [p](const ChannelSlot& s) { return s.personality == p; });
        for (const auto& t : texts) {
            const auto with_text =
                heads_where(of_type, [&](const ChannelSlot& s) { return strcasecmp(s.text, t.c_str()) == 0; });
            // If 4 of 12 heads carry the text they get a group of their own; if all 12 do, it
            // would only repeat the type's group.
            if (!with_text.empty() && with_text.size() < p->usage_count)
                store_if_any(std::string(p->short_name) + " " + t, with_text);
        }
    }
}

void element_head_groups() {
    std::vector<uint32_t> leaders;
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (is_head_start(*s) && (s->patch_flags & patch_main_part) && s->personality->element_count > 1)
            leaders.push_back(s->channel);
    for (uint32_t ch : leaders) {
        const uint32_t base = head_element_base_channel(ch);
        ChannelSlot* b = slot_of(base);
        if (!base || !b || !b->personality) continue;
        // record_named_group records whatever is selected, so the selection is emptied for each
        // leader; the user's earlier selection is not restored.
        deselect_all_heads();
        const uint32_t step = b->personality->channel_count;
        const uint32_t elements = slot_of(ch)->personality->element_count;
        // Elements lie one part's channel count apart: base 201 with 4 channels and 3 elements
        // gives 201, 205 and 209. A channel count of 0 ends the loop at once, since each step
        // would land on the base again.
        for (uint32_t e = 0; e < elements && step; ++e) {
            ChannelSlot* part = slot_of(base + e * step);
            if (part && is_head_start(*part)) select_head(part->channel);
        }
        char name[32];
        std::snprintf(name, sizeof name, "%s %u", cut(b->text, 10).c_str(), b->head_number);
        record_named_group(name);
    }
}

void element_number_groups() {
    for (Personality* p = personality_list; p; p = p->next) {
        if (p->usage_count == 0 || !(p->options & 0x700) || p->element_count == 0) continue;
        const Personality* heads_of = p->other_part ? p->other_part : p;
        const std::string name = cut(p->short_name, 10);
        auto record_elements = [&](uint32_t low, uint32_t high, const char* format, uint32_t shown) {
            deselect_all_heads();
            for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
                // The parts of the second-part type carry the elements: each is patched with that
                // type, while the whole head counts as the main type.
                if (s->personality != heads_of) continue;
                const uint32_t e = channel_element_index(s->channel);
                if (e >= low && e <= high) select_head(s->channel);
            }
            char text[40];
            std::snprintf(text, sizeof text, format, name.c_str(), shown);
            record_named_group(text);
        };
        // For 3 elements the two loops record "Name 1", "Name 2", "Name 3", then "Name 1>2" and
        // "Name 1>3". The ranges start at 0, so heads with element index 0 are in them as well.
        for (uint32_t i = 1; i <= p->element_count; ++i) record_elements(i, i, "%s %u", i);
        for (uint32_t j = 2; j <= p->element_count; ++j) record_elements(0, j, "%s 1>%u", j);
    }
}
}  // namespace

// Each bit picks one family of groups, and several may run in one call. With nothing patched it
// returns 0 and leaves the groups as they are.
int generate_auto_groups(uint32_t bits) {
    show_message("Generated auto groups", false);
    if (patched_channel_count == 0 || !channel_order_list) return 0;
    const auto all = heads_in_channel_order();
    if (bits & auto_groups_dimmers) dimmer_groups(all);
    if (bits & auto_groups_head_types) head_type_groups(all);
    if (bits & auto_groups_element_heads) element_head_groups();
    if (bits & auto_groups_element_numbers) element_number_groups();
    build_all_group_grids();
    request_all_windows_redraw();
    return 1;
}
