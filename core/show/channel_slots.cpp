/*
 * Keeps the patch as one slot per channel and answers questions about the heads laid over it.
 * allocate_channel_slots sizes the tables and ends in reset_channel_slots, which makes them
 * usable; until then slot_of gives null and queries that start from a slot fall back to 0, 1 or
 * the channel itself. Linking and removing thread slots into an ascending list, which the counting
 * and numbering functions walk. Queries on multi-part heads lean on head_base_channel and
 * head_part_base_channel, which read the flags of neighbouring slots to find the main part and the
 * first part.
 */
#include "core/show/channel_slots.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/heads/personality_counts.h"
#include "core/input/command_line_messages.h"
#include "core/input/shell_state.h"
#include "core/show/show_link_seam.h"
#include "core/show/show_records.h"

// The five allocated arrays are freed and nulled together by release_tables; the list pointers
// only point into channel_slot_table and own nothing.
ChannelSlot* channel_slot_table = nullptr;
uint32_t channel_slot_generation = 0;
ChannelSlot* patched_head_list = nullptr;
uint32_t patched_head_count = 0;
uint32_t patched_channel_count = 0;
uint32_t* head_start_order = nullptr;
uint32_t* patched_channel_order = nullptr;
uint32_t* channel_order_list = nullptr;
bool channel_order_changed = false;
SelectedHeadList selected_head_list;
uint32_t* head_number_index = nullptr;
uint32_t head_lookup_table[head_lookup_size];
uint16_t universe_in_use[200];
uint16_t patch_sort_mode = 0;
uint16_t patch_changed = 0;
uint16_t patch_batch_active = 0;

namespace {

// Zero while no table stands, which makes valid_channel refuse every number and slot_of return
// null.
uint32_t table_channels = 0;
// Channel of the latest insert into the patched list, 0 for none; only a hint for where the next
// insert starts searching.
uint32_t last_inserted = 0;

template <typename T>
T* zeroed(size_t n) {
    return static_cast<T*>(std::calloc(n, sizeof(T)));
}

void release_tables() {
    std::free(channel_slot_table);
    std::free(head_start_order);
    std::free(patched_channel_order);
    std::free(channel_order_list);
    std::free(head_number_index);
    channel_slot_table = nullptr;
    head_start_order = patched_channel_order = channel_order_list = head_number_index = nullptr;
    table_channels = 0;
}

}  // namespace

bool allocate_channel_slots() {
    const uint32_t n = console_channel_count();
    // The old tables go before new ones are requested, so on failure the previous patch is already
    // lost and the channel count stays 0.
    release_tables();
    // Channels count from 1, so n channels need n + 1 slots.
    channel_slot_table = zeroed<ChannelSlot>(n + 1);
    if (!channel_slot_table) {
        post_command_line_message("Not enough room for programmer", true);
        return false;
    }
    head_start_order = zeroed<uint32_t>(n);
    patched_channel_order = zeroed<uint32_t>(n);
    channel_order_list = zeroed<uint32_t>(n);
    head_number_index = zeroed<uint32_t>(max_head_number + 1);
    if (!patched_channel_order || !channel_order_list || !head_start_order || !head_number_index) {
        post_command_line_message(!patched_channel_order ? "Not enough room for prog chan order"
                                  : !head_start_order   ? "Not enough room for prog head order"
                                                        : "Not enough room for prog chan order auto",
                                  true);
        release_tables();
        return false;
    }
    // Must be set before the reset, which clears and numbers the slots up to this count.
    table_channels = n;
    reset_channel_slots();
    return true;
}

uint32_t patch_channel_count() { return table_channels; }

void reset_channel_slots() {
    ++channel_slot_generation;
    if (!channel_slot_table) return;
    std::memset(channel_slot_table, 0, sizeof(ChannelSlot) * (table_channels + 1));
    // The clear also wiped each slot's own number, which the ordered insert and the list walks
    // read back.
    for (uint32_t ch = 0; ch <= table_channels; ++ch) channel_slot_table[ch].channel = ch;
    patched_head_list = nullptr;
    selected_head_list.first = selected_head_list.last = nullptr;
    patched_head_count = patched_channel_count = 0;
    std::memset(head_number_index, 0, sizeof(uint32_t) * (max_head_number + 1));
    std::memset(head_lookup_table, 0, sizeof head_lookup_table);
    std::memset(universe_in_use, 0, sizeof universe_in_use);
    last_inserted = 0;
    patch_changed = patch_batch_active = 0;
}

// A slot already on the list is left alone, since linking it twice would break the chain. With 1,
// 5 and 9 linked and 5 the last insert, adding 7 starts at 5, stops at 9 and gives 5, 7, 9. The
// patched counts are not touched here.
void link_head_into_patched_list(uint32_t ch) {
    ChannelSlot* slot = slot_of(ch);
    if (!slot || (slot->selection_flags & SEL_PATCHED_LIST)) return;
    ChannelSlot* prev = nullptr;
    ChannelSlot* from = nullptr;
    // Patching runs in ascending order, so resume from the last insert when it lies below.
    if (last_inserted && last_inserted < ch) {
        ChannelSlot* last = &channel_slot_table[last_inserted];
        // The hint counts only while its slot is still linked; resuming from an unlinked slot
        // would hang the new one off a chain the list head cannot reach.
        if (last->personality && (last->selection_flags & SEL_PATCHED_LIST)) from = last;
    }
    ChannelSlot* cur = from ? from : patched_head_list;
    if (from) prev = from, cur = from->next_patched;
    else cur = patched_head_list;
    while (cur && cur->channel < ch) {
        prev = cur;
        cur = cur->next_patched;
    }
    slot->next_patched = cur;
    if (prev) prev->next_patched = slot;
    else patched_head_list = slot;
    slot->selection_flags |= SEL_PATCHED_LIST;
    last_inserted = ch;
}

void remove_channel_from_patched_list(uint32_t ch) {
    ChannelSlot* slot = slot_of(ch);
    if (!slot || !(slot->selection_flags & SEL_PATCHED_LIST)) return;
    ChannelSlot* prev = nullptr;
    // The slot just below is usually the predecessor.
    for (uint32_t back = ch - 1; back >= 1; --back) {
        ChannelSlot* b = &channel_slot_table[back];
        // In an ascending list the nearest linked slot below is the predecessor, so the scan ends
        // here either way; if its next pointer disagrees, the full walk below decides.
        if (b->selection_flags & SEL_PATCHED_LIST) {
            if (b->next_patched == slot) prev = b;
            break;
        }
    }
    if (!prev && patched_head_list != slot) {
        for (ChannelSlot* cur = patched_head_list; cur; cur = cur->next_patched)
            if (cur->next_patched == slot) {
                prev = cur;
                break;
            }
    }
    if (prev) prev->next_patched = slot->next_patched;
    else if (patched_head_list == slot) patched_head_list = slot->next_patched;
    slot->next_patched = nullptr;
    // Clears all the selection flags, so selection and virtual dimmer marks go along with the list
    // membership.
    slot->selection_flags = 0;
    if (last_inserted == ch) last_inserted = 0;
}

// A single-part head or a main-part slot needs only its offset: channel 105 with offset 4 starts
// at 101. For other parts the walk goes down until it meets a main-part slot and returns that
// slot's head_start. Without one, the offset result stands.
uint32_t head_base_channel(uint32_t ch) {
    ChannelSlot* s = slot_of(ch);
    if (!s) return ch;
    const uint32_t own = ch - s->head_offset;
    if (!(s->patch_flags & patch_multipart) || (s->patch_flags & patch_main_part)) return own;
    const uint32_t total = patch_channel_count();
    uint32_t cur = ch;
    uint32_t flags = s->patch_flags;
    bool searched_forward = false;
    for (uint32_t guard = 0; guard < 2 * total + 2; ++guard) {
        // A first part that is not the main part means the main part lies above, so the search
        // turns upward, once, from the channel asked about.
        if ((flags & patch_first_part) && !searched_forward) {
            searched_forward = true;
            for (uint32_t f = ch + 1; f + 1 <= total; ++f)
                if (channel_slot_table[f].patch_flags & patch_main_part) return channel_slot_table[f].head_start;
            cur = total;  // none found: walk back from the last channel
        }
        if (cur <= 1) return own;
        --cur;
        const ChannelSlot& b = channel_slot_table[cur];
        if (b.patch_flags & patch_main_part) return b.head_start;
        flags = b.patch_flags;
    }
    return own;
}

// Walks down to the nearest slot marked as first part with offset 0, be it an element or the main
// part. It calls head_channel_count, which calls head_base_channel, so head_base_channel must not
// call back here or they would recurse without end.
uint32_t head_part_base_channel(uint32_t ch) {
    ChannelSlot* s = slot_of(ch);
    if (!s) return ch;
    const uint32_t own = ch - s->head_offset;
    if (!(s->patch_flags & patch_multipart)) return own;
    for (uint32_t d = ch; d >= 1; --d) {
        const ChannelSlot& b = channel_slot_table[d];
        if ((b.patch_flags & patch_first_part) && b.head_offset == 0) {
            if (!b.personality || d + head_channel_count(ch) < ch) return own;
            return d;
        }
    }
    return own;
}

// Gives the channel where the elements begin. Repeated heads and heads whose elements come first
// begin at the first part; when the main part comes first, it is the next slot without the
// main-part flag, so a main part on 101 to 104 gives 105.
uint32_t head_element_base_channel(uint32_t ch) {
    const uint32_t s = head_part_base_channel(ch);
    ChannelSlot* slot = slot_of(s);
    if (!slot) return ch;
    if (slot->personality && (slot->personality->options & person_repeat)) return s;
    const uint32_t total = patch_channel_count();
    if (s >= total) return ch;
    if (!(slot->patch_flags & patch_main_part)) return s;
    for (uint32_t c = s + 1; c <= total; ++c)
        if (!(channel_slot_table[c].patch_flags & patch_main_part)) return c;
    return ch;
}

// A multi-part head is counted as a whole through the type at its base channel, so asking from an
// element still gives the head's total. 0 means no head.
uint32_t head_channel_count(uint32_t ch) {
    ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return 0;
    if (s->patch_flags & patch_multipart) {
        ChannelSlot* b = slot_of(head_base_channel(ch));
        return b && b->personality ? personality_channel_count(b->personality) : 0;
    }
    return s->personality->channel_count;
}

Personality* head_personality(uint32_t ch) {
    ChannelSlot* b = slot_of(head_base_channel(ch));
    return b ? b->personality : nullptr;
}

uint32_t head_part_count(uint32_t ch) {
    ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality || !(s->patch_flags & patch_multipart)) return 1;
    const Personality* p = head_personality(ch);
    if (!p) return 1;
    // The main part adds one to the elements, so eight elements give 9; a repeated head consists
    // of its elements alone.
    if (p->options & (person_elements_before | person_elements_after)) return p->element_count + 1u;
    if (p->options & person_repeat) return p->element_count;
    return 1;
}

uint32_t head_element_count(uint32_t ch) {
    const Personality* p = head_personality(ch);
    if (!p) return 0;
    if (p->options & person_duplicate) {
        uint32_t high = 0;
        // The highest element number used by the type is the count: channels numbered 0, 1, 1, 2,
        // 2 give 2.
        for (uint32_t k = 0; k < p->channel_count; ++k)
            if (p->channels[k].element > high) high = p->channels[k].element;
        return high;
    }
    ChannelSlot* s = slot_of(ch);
    if (s && (s->patch_flags & patch_multipart)) return p->element_count;
    return 0;
}

uint32_t channel_element_index(uint32_t ch) {
    ChannelSlot* s = slot_of(ch);
    if (!s || !(s->patch_flags & patch_multipart)) return 0;
    const uint32_t a = head_element_base_channel(ch);
    const uint32_t b = head_base_channel(ch);
    ChannelSlot* bs = slot_of(b);
    const Personality* p = bs ? bs->personality : nullptr;
    if (!p) return 0;
    if (p->options & (person_elements_before | person_elements_after)) {
        const uint32_t c = personality_channels_per_element(p);
        // The main part gives 0, as does a channel outside the elements. With elements from 105,
        // three channels each and four of them, the range is 105 to 116 and channel 109 gives (109
        // - 105) / 3 + 1 = 2.
        if (c > 0 && ch != b && a <= ch && ch < a + c * p->element_count) return (ch - a) / c + 1;
        return 0;
    }
    // Each part is one whole copy of the type here: with 3 channels and the head at 1, channel 8
    // lies in part 3.
    if (p->options & person_repeat) return p->channel_count ? (ch - a) / p->channel_count + 1 : 0;
    return 0;
}

uint32_t head_part_number(uint32_t ch) {
    const ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return 0;
    if (s->patch_flags & patch_multipart) return channel_element_index(ch);
    const Personality* p = head_personality(ch);
    return p && (p->options & person_duplicate) ? s->element : 0;
}

void format_head_number(uint32_t ch, char* out, size_t size, bool element_flag) {
    if (!out || !size) return;
    out[0] = 0;
    const ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return;
    const unsigned number = s->head_number;
    // The slot's own element number goes before the part number: head 12 shows as "12.3" for
    // element 3, or "12." without element_flag.
    if (s->element) {
        if (element_flag) std::snprintf(out, size, "%u.%u", number, unsigned(s->element));
        else std::snprintf(out, size, "%u.", number);
    } else if (const uint32_t part = (s->patch_flags & patch_multipart) ? head_part_number(ch) : 0) {
        std::snprintf(out, size, "%u.%u", number, unsigned(part));
    } else {
        std::snprintf(out, size, "%u", number);
    }
}

// 0 means differing numbers, but also a single-part head or a channel without a head, so it does
// not by itself prove that the parts differ.
int head_parts_share_number(uint32_t ch) {
    ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality || !(s->patch_flags & patch_multipart)) return 0;
    const uint32_t start = head_part_base_channel(ch);
    const uint32_t n = head_channel_count(ch);
    if (n <= 1) return 1;
    const uint32_t number = channel_slot_table[start].head_number;
    for (uint32_t k = 0; k < n && start + k <= patch_channel_count(); ++k)
        if (channel_slot_table[start + k].head_number != number) return 0;
    return 1;
}

// On a multi-part head the main part takes n and each element the next number: n 20 with three
// elements gives 20, 21, 22 and 23, or 20 throughout with same_number. A single-part head is
// numbered from ch upward, so there ch has to be its first channel.
int set_head_number(uint32_t ch, uint32_t n, bool same_number) {
    ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return 0;
    const uint32_t total = patch_channel_count();
    if (s->patch_flags & patch_multipart) {
        const uint32_t start = head_part_base_channel(ch);
        const uint32_t count = head_channel_count(ch);
        uint32_t c = n;
        for (uint32_t k = 0; k < count && start + k <= total; ++k) {
            ChannelSlot& t = channel_slot_table[start + k];
            if (t.patch_flags & patch_main_part) {
                t.head_number = n;
                continue;
            }
            if (t.head_offset == 0) ++c;  // each element part takes the next number
            t.head_number = same_number ? n : c;
        }
    } else {
        for (uint32_t k = 0; k < s->personality->channel_count && ch + k <= total; ++k)
            channel_slot_table[ch + k].head_number = n;
    }
    const uint32_t start = s->head_start ? s->head_start : ch - s->head_offset;
    const Personality* p = channel_slot_table[start].personality;
    for (uint32_t k = 0; p && k < p->channel_count && start + k <= total; ++k) {
        const ChannelSlot& t = channel_slot_table[start + k];
        // The linked virtual dimmer slot must follow the number, because virtual_dimmer_owner
        // looks only at heads that carry the same one.
        if (t.attribute == 16 && t.vdim_link && valid_channel(t.vdim_link))
            channel_slot_table[t.vdim_link].head_number = n;
    }
    return 1;
}

// A type with its own channel for attribute 0 gives 0. Otherwise the link is read from the head's
// coarse channel for attribute 16, and it counts only while its target carries SEL_VDIM_ENTRY.
uint32_t head_virtual_dimmer_channel(uint32_t ch) {
    ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return 0;
    const Personality* p = s->personality;
    if (p->coarse_channel_of[0] != no_channel_index) return 0;
    const uint16_t k = p->coarse_channel_of[16];
    if (k == no_channel_index) return 0;
    const uint32_t c = ch - s->head_offset + k;
    ChannelSlot* cs = slot_of(c);
    if (!cs || !cs->vdim_link) return 0;
    ChannelSlot* v = slot_of(cs->vdim_link);
    return v && (v->selection_flags & SEL_VDIM_ENTRY) ? cs->vdim_link : 0;
}

uint32_t virtual_dimmer_owner(uint32_t ch) {
    const ChannelSlot* v = slot_of(ch);
    if (!v || !v->personality || v->head_offset != 0 || !(v->selection_flags & SEL_VDIM_ENTRY)) return 0;
    // Exclusive end: a link to any channel of the dimmer counts, so one of 3 channels at 200
    // accepts 200 to 202.
    const uint32_t last = ch + v->personality->channel_count;
    // A virtual dimmer carries its head's number, so only heads of that number are looked through.
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (!s->personality || s->head_offset != 0 || s->head_number != v->head_number || s->channel == ch) continue;
        const uint32_t n = s->personality->channel_count;
        for (uint32_t k = 0; k < n && valid_channel(s->channel + k); ++k) {
            const uint32_t link = channel_slot_table[s->channel + k].vdim_link;
            if (link >= ch && link < last) return s->channel;
        }
    }
    return 0;
}

// Takes one past the highest number in use, so gaps are not filled. b covers all heads and c
// leaves out the pixmap ones, and only a search from 1 may take the lower c: heads 1 to 10 plus a
// pixmap head 500 give 11 from 1, but 501 from 2.
uint32_t next_free_head_number(uint32_t from) {
    uint32_t b = from, c = from;
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (!s->personality || s->head_offset != 0 || s->head_number < from) continue;
        if (s->head_number + 1 > b) b = s->head_number + 1;
        if (!(s->patch_flags & (patch_pixmap_std | patch_pixmap_fx)) && s->head_number + 1 > c) c = s->head_number + 1;
    }
    uint32_t r = (from == 1 && c < b) ? c : b;
    const uint32_t cap = patch_channel_count();
    return r > cap ? cap : r;
}

// The list ascends, so its last entry is the highest channel; an empty list gives 1, the same as a
// patch of channel 1 alone.
uint32_t last_patched_channel() {
    uint32_t last = 1;
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) last = s->channel;
    return last;
}

// universe counts from 0 here: channels 1 to 512 belong to universe 0.
uint32_t count_universe_unflagged_channels(uint32_t universe) {
    uint32_t n = 0;
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->personality && (s->channel - 1) / 512 == universe && !(s->patch_flags & patch_no_output)) ++n;
    return n;
}

uint32_t count_flagged_heads() {
    uint32_t n = 0;
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->head_offset == 0 && (s->patch_flags & (patch_pixmap_std | patch_pixmap_fx))) ++n;
    return n;
}

// Addresses count from 1, leaving 0 for no network output. Channel 513 is the first of universe 1;
// with port address 5 it gives 5 * 512 + 0 + 1 = 2561.
uint32_t channel_output_address(uint32_t ch) {
    if (ch == 0) return 0;
    const uint32_t u = (ch - 1) / 512;
    if (!universe_has_network_output(u)) return 0;
    return universe_output_port_address(u) * 512 + (ch - 1) % 512 + 1;
}

uint32_t channel_input_address(uint32_t ch) {
    if (ch == 0) return 0;
    const uint32_t u = (ch - 1) / 512;
    if (!universe_has_network_input(u)) return 0;
    return universe_input_port_address(u) * 512 + (ch - 1) % 512 + 1;
}

int remove_channel_from_fx(uint32_t ch, FxInstance* fx) {
    if (!fx) return 0;
    // Nothing is removed from an instance laid on groups, yet the result is 1, so 1 does not prove
    // that the channel list changed.
    if (fx->layout_flags & fx_on_groups) return 1;
    for (uint32_t i = 0; i < fx->channel_count; ++i) {
        if (fx->channels[i].channel != ch) continue;
        // Later entries close up in order, and only the first match goes.
        std::memmove(&fx->channels[i], &fx->channels[i + 1], sizeof(FxChannelEntry) * (fx->channel_count - i - 1));
        --fx->channel_count;
        return 1;
    }
    return 0;
}
