/*
 * Resolves a head number to a start channel, through the number index first and a walk of the
 * patched list second. The range search starts from that lookup and walks the same list. When
 * nothing fits, the lookup gives 0 and the range search gives back the number it was asked about.
 */
#include "core/show/head_lookup.h"

#include "core/show/channel_slots.h"

uint16_t personality_filter = 0;

namespace {

bool patched_start(const ChannelSlot* s) { return s && s->personality && s->head_offset == 0; }
bool multipart(const ChannelSlot* s) { return (s->patch_flags & patch_multipart) != 0; }

}  // namespace

uint32_t find_head_channel_by_number(uint32_t n) {
    if (n == 0 || n > max_head_number) return 0;
    // The head-number index answers directly unless the number is shared by several heads.
    if (head_number_index && head_number_index[n] && valid_channel(head_number_index[n])) {
        const ChannelSlot& s = channel_slot_table[head_number_index[n]];
        const ChannelSlot* start = slot_of(s.channel - s.head_offset);
        if (patched_start(start) && start->head_number == n && !(start->selection_flags & SEL_DUPLICATE_NUMBER))
            return start->channel;
    }
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (!patched_start(s) || s->head_number != n) continue;
        // Among heads sharing a number, the filter can demand one type and multipart heads are
        // passed over; the first one left in list order wins.
        if (s->selection_flags & SEL_DUPLICATE_NUMBER) {
            if (personality_filter && personality_filter != s->personality->id) continue;
            if (multipart(s)) continue;
        }
        return s->channel;
    }
    return 0;
}

// With type A on heads 1 to 10 except for a type B on 6, a call with 1 finds largest 10 and d 6,
// so the range ends at 5.
uint32_t find_head_number_range_end(uint32_t n) {
    const uint32_t b = find_head_channel_by_number(n);
    if (!b || !patched_head_list) return n;
    const Personality* type = channel_slot_table[b].personality;
    uint32_t largest = 0, d = 0;
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (!patched_start(s) || s->head_number < n) continue;
        const uint32_t e = s->head_number;
        if (s->personality == type) {
            if (e > largest) largest = e;
        } else if (!multipart(s) && (!d || e < d)) {
            d = e;
        }
    }
    if (!largest) return n;
    if (d && d < largest) return d - 1;
    return largest;
}
