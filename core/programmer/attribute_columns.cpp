/*
 * Translates display columns into a head's channels. Columns below 64 stand for attributes, in
 * display order or by number depending on a setup option; columns from 64 up count the head's
 * element columns, virtual dimmers first. The find functions take any slot of a head, go back to
 * its first channel and replace the column with the attribute it stands for. Element columns are
 * worked out from the personality's channels at each call, so their numbers have meaning only for
 * that head.
 */
#include "core/programmer/attribute_columns.h"

#include <cstdio>

#include "core/input/setup_options.h"

// The index is the display column and the entry its attribute: column 2 shows attribute 4. Each
// attribute from 0 to 63 must appear exactly once, or nth_head_attribute would count one twice and
// miss another.
const uint8_t attribute_display_order[64] = {
    0,  1,  4,  5,  46, 47, 48, 49, 50, 51, 6,  7,  16, 17, 18, 19, 27, 60, 24, 25, 61, 62,
    26, 2,  3,  8,  9,  10, 11, 12, 13, 14, 15, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38,
    39, 20, 21, 22, 23, 40, 41, 42, 43, 44, 45, 52, 53, 54, 55, 56, 57, 58, 59, 63};

namespace {

constexpr uint32_t first_element_column = 64;
constexpr uint32_t not_main_channel = channel_fine | channel_24bit_high;
constexpr uint32_t first_mixing_attribute = 16;

// Accepts null, so a lookup result can be passed straight in, and checks the offset before
// indexing the channel table.
const PersonalityChannel* personality_channel(const ChannelSlot* s) {
    if (!s || !s->personality || !s->personality->channels || s->head_offset >= s->personality->channel_count)
        return nullptr;
    return &s->personality->channels[s->head_offset];
}

bool main_channel(const ChannelSlot& s) {
    const PersonalityChannel* pc = personality_channel(&s);
    return pc && !(pc->type & not_main_channel);
}

ChannelSlot* head_first(const ChannelSlot* s) {
    if (!s || !s->personality) return nullptr;
    // Without a stored start it is computed: channel 105 at offset 4 gives 101.
    return slot_of(s->head_start ? s->head_start : s->channel - s->head_offset);
}

// The head's channel at a map offset (255 = none).
ChannelSlot* at_offset(const ChannelSlot* first, uint16_t offset) {
    if (offset == no_channel_index || offset >= first->personality->channel_count) return nullptr;
    return slot_of(first->channel + offset);
}

bool element_zero_at(const ChannelSlot* first, uint16_t offset) {
    const ChannelSlot* s = at_offset(first, offset);
    return s && s->element == 0;
}

// The linked virtual dimmer of a first mixing channel, when it belongs to an element.
ChannelSlot* element_virtual_dimmer(const ChannelSlot& s) {
    if (s.attribute != first_mixing_attribute || !s.vdim_link) return nullptr;
    ChannelSlot* v = slot_of(s.vdim_link);
    return v && v->element != 0 ? v : nullptr;
}

bool virtual_dimmer_column(const ChannelSlot* first, const ChannelSlot& s) {
    if (!main_channel(s) || !element_virtual_dimmer(s)) return false;
    // Element 1 needs its own column only beside a dimmer on element 0. With no real dimmer,
    // column 0 already leads to the virtual dimmer linked from the mapped mixing channel.
    return s.element > 1 || (s.element == 1 && element_zero_at(first, first->personality->coarse_channel_of[0]));
}

bool element_channel_column(const ChannelSlot* first, const ChannelSlot& s) {
    if (!main_channel(s) || s.attribute >= 64) return false;
    // The attribute column already shows the channel the coarse map names. If that is on element
    // 1, only elements 2 and up get columns here; if it is on element 0, element 1 gets one as
    // well.
    return s.element > 1 || (s.element == 1 && element_zero_at(first, first->personality->coarse_channel_of[s.attribute]));
}

struct ElementColumn {
    ChannelSlot* channel = nullptr;   // the head's channel that makes the column
    bool virtual_dimmer = false;
};

// The k-th element column of the head: virtual-dimmer columns first, then element channels.
ElementColumn element_column(const ChannelSlot* first, uint32_t k) {
    const uint32_t count = first->personality->channel_count;
    for (int pass = 0; pass < 2; ++pass)
        for (uint32_t i = 0; i < count; ++i) {
            ChannelSlot* s = slot_of(first->channel + i);
            if (!s) break;
            const bool hit = pass == 0 ? virtual_dimmer_column(first, *s) : element_channel_column(first, *s);
            // k drops only on a hit, so it counts columns and not channels, and it carries over
            // into the second pass. With two virtual dimmers, k = 2 is the first element channel.
            if (hit && k-- == 0) return {s, pass == 0};
        }
    return {};
}

// The head's fine channel of an attribute on one element.
ChannelSlot* element_fine_channel(const ChannelSlot* first, uint32_t attribute, uint16_t element) {
    for (uint32_t i = 0; i < first->personality->channel_count; ++i) {
        ChannelSlot* s = slot_of(first->channel + i);
        const PersonalityChannel* pc = personality_channel(s);
        if (pc && (pc->type & channel_fine) && s->attribute == attribute && s->element == element) return s;
    }
    return nullptr;
}

}  // namespace

uint32_t map_attribute_column(uint32_t column) {
    // Element columns pass through unchanged, which also keeps the index inside the 64-entry
    // table.
    if (column >= first_element_column) return column;
    return setup_value(opt_column_sizing) == 0 ? attribute_display_order[column] : column;
}

int nth_head_attribute(const ChannelSlot* head, uint32_t n, uint32_t* attribute) {
    const Personality* p = head ? head->personality : nullptr;
    // Without a head every attribute counts and n wraps at 64: n = 66 reads entry 2, attribute 4.
    if (!p) {
        *attribute = attribute_display_order[n & 63];
        return 1;
    }
    // Counts only attributes that have a coarse channel, always in display order whatever the
    // setup option says. When n is too large, *attribute is left unwritten.
    for (uint8_t a : attribute_display_order)
        if (p->coarse_channel_of[a] != no_channel_index && n-- == 0) {
            *attribute = a;
            return 1;
        }
    return 0;
}

// The column is both input and output: element column 66 may come back as 16, even with a null
// result in some cases. A caller that also wants the fine channel must pass the original column
// again.
ChannelSlot* find_attribute_channel(const ChannelSlot* slot, uint32_t* column) {
    const ChannelSlot* first = head_first(slot);
    if (!first) return nullptr;
    const Personality* p = first->personality;
    if (*column < first_element_column) {
        const uint32_t attribute = map_attribute_column(*column);
        *column = attribute;
        // A head without a real dimmer answers for intensity with the virtual dimmer linked from
        // its first mixing channel.
        if (attribute == 0 && p->coarse_channel_of[0] == no_channel_index) {
            const ChannelSlot* mix = at_offset(first, p->coarse_channel_of[first_mixing_attribute]);
            return mix && mix->vdim_link ? slot_of(mix->vdim_link) : nullptr;
        }
        return at_offset(first, p->coarse_channel_of[attribute]);
    }
    const ElementColumn e = element_column(first, *column - first_element_column);
    if (!e.channel) return nullptr;
    if (e.virtual_dimmer) {
        *column = 0;
        // Returns the linked dimmer, not the mixing channel that makes the column.
        return slot_of(e.channel->vdim_link);
    }
    *column = e.channel->attribute;
    return e.channel;
}

ChannelSlot* find_attribute_fine_channel(const ChannelSlot* slot, uint32_t* column) {
    const ChannelSlot* first = head_first(slot);
    if (!first) return nullptr;
    if (*column < first_element_column) {
        const uint32_t attribute = map_attribute_column(*column);
        *column = attribute;
        return at_offset(first, first->personality->fine_channel_of[attribute]);
    }
    const ElementColumn e = element_column(first, *column - first_element_column);
    if (!e.channel) return nullptr;
    if (e.virtual_dimmer) {
        *column = 0;
        return nullptr;   // virtual dimmers are single bytes
    }
    *column = e.channel->attribute;
    // The fine map holds one offset per attribute, so a particular element's fine channel has to
    // be searched for.
    return element_fine_channel(first, e.channel->attribute, e.channel->element);
}

uint32_t count_head_element_columns(const ChannelSlot* slot) {
    const ChannelSlot* first = head_first(slot);
    if (!first || !personality_is_multi_element(first->personality)) return 0;
    uint32_t n = 0;
    for (uint32_t i = 0; i < first->personality->channel_count; ++i) {
        const ChannelSlot* s = slot_of(first->channel + i);
        if (!s) break;
        if (!element_channel_column(first, *s)) continue;
        ++n;
        const ChannelSlot* v = element_virtual_dimmer(*s);
        // A mixing channel linked to a virtual dimmer on element 2 adds two columns, one for
        // itself and one for the dimmer.
        if (v && v->element > 1) ++n;
    }
    return n;
}

int format_attribute_short_name(char* out, size_t size, const ChannelSlot* slot, uint32_t column) {
    if (!out || size == 0) return 0;
    // Emptied first, so a return of 0 leaves an empty string.
    out[0] = 0;
    if (column < first_element_column) {
        const PersonalityChannel* pc = personality_channel(find_attribute_channel(slot, &column));
        if (!pc || !pc->name[0]) return 0;
        std::snprintf(out, size, "%.4s", pc->name);
        return 1;
    }
    const ChannelSlot* first = head_first(slot);
    if (!first) return 0;
    const ElementColumn e = element_column(first, column - first_element_column);
    const ChannelSlot* s = e.virtual_dimmer ? slot_of(e.channel->vdim_link) : e.channel;
    const PersonalityChannel* pc = personality_channel(s);
    if (!pc || !pc->name[0]) return 0;
    // Virtual dimmers give up a letter for the element number: a channel named "Dimmer" on element
    // 2 reads "Dim2" when virtual and "Dimm2" otherwise.
    std::snprintf(out, size, e.virtual_dimmer ? "%.3s%i" : "%.4s%i", pc->name, int(s->element));
    return 1;
}
