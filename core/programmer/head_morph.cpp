/*
 * Replaces a patched head with one or more heads of the current head type and keeps its stored
 * programming. morph_head and morph_head_to_element_head check the request, and run_morph does the
 * work: it describes the old head as runs, patches the new heads in spare channels, carries
 * programming over run by run, unpatches the old head and moves the new ones home. The old head
 * has to stay patched until its programming is copied, and to be gone before its address is
 * reused. Value maps of 256 entries translate levels between the two types.
 */
#include "core/programmer/head_morph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/engine/engine_builders.h"
#include "core/heads/personality_counts.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/programmer/programmer.h"
#include "core/show/cue_table.h"
#include "core/programmer/palette_maintenance.h"
#include "core/programmer/palette_table.h"
#include "core/show/channel_slots.h"
#include "core/show/group_seam.h"
#include "core/show/groups.h"
#include "core/show/head_moves.h"
#include "core/show/layout_items.h"
#include "core/show/patch_window.h"
#include "core/show/patching.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/show_link_seam.h"

namespace {

// Attribute numbers below 64, so they can index the tables of attribute_table. attr_gobo1 to
// attr_gobo2 and attr_cont3 to attr_pos6_speed are also tested as spans, so their order matters.
enum : int {
    attr_int = 0, attr_iris = 3, attr_pan = 4, attr_tilt = 5, attr_col1 = 6, attr_col2 = 7, attr_gobo1 = 8,
    attr_gobo2 = 9, attr_cyan = 16, attr_magenta = 17, attr_yellow = 18, attr_cont1 = 20, attr_cont2 = 21,
    attr_macro1 = 22, attr_macro2 = 23, attr_amber = 27, attr_gobo3 = 28, attr_gobo4 = 29, attr_cont3 = 40,
    attr_pos6_speed = 51, attr_lime_uv = 60,
};

void error(const char* text) { post_command_line_message(text, true); }
uint32_t total() { return patch_channel_count(); }
ChannelSlot& slot(uint32_t ch) { return channel_slot_table[ch]; }

bool fine(const PersonalityChannel& c) { return (c.type & channel_fine) != 0; }

// Attribute to channel index, fine channels left out, the last coarse channel of an attribute winning.
void attribute_table(const Personality* p, uint16_t (&table)[64]) {
    std::fill(std::begin(table), std::end(table), no_channel_index);
    for (uint16_t k = 0; p->channels && k < p->channel_count; ++k) {
        const int32_t a = p->channels[k].attribute;
        if (a >= 0 && a < 64 && !fine(p->channels[k])) table[a] = k;
    }
}

bool element_layout(const Personality* p) {
    return (p->options & (person_elements_before | person_elements_after | person_repeat | person_master)) &&
           !(p->options & person_duplicate);
}

// One run of a head's slots with the head type that defines it.
struct Run {
    uint32_t start = 0;
    const Personality* type = nullptr;
};

// A head as runs: its element runs in order and its base run (absent for sub-heads).
struct HeadShape {
    uint32_t first = 0;
    uint32_t footprint = 0;
    Run base;
    std::vector<Run> elements;
};

// Lays out the runs of a type patched at first. With first = 101, 10 base channels and 3 elements
// of 4, elements after the base start at 111, 115 and 119; elements before it start at 101, 105
// and 109 and push the base to 113. A repeating type is its own element, so it has no base run.
HeadShape shape_of_type(uint32_t first, const Personality* p) {
    HeadShape h;
    h.first = first;
    h.footprint = personality_channel_count(p);
    const uint32_t e = p->element_count;
    if (p->options & person_repeat) {
        for (uint32_t k = 0; k < e; ++k) h.elements.push_back({first + k * p->channel_count, p});
    } else if (p->options & (person_elements_before | person_elements_after)) {
        const uint32_t per = personality_channels_per_element(p);
        const Personality* q = p->other_part;
        const bool after = p->options & person_elements_after;
        const uint32_t element_first = after ? first + p->channel_count : first;
        for (uint32_t k = 0; k < e && q; ++k) h.elements.push_back({element_first + k * per, q});
        if (p->channel_count) h.base = {after ? first : first + e * per, p};
    } else {
        h.base = {first, p};
    }
    return h;
}

// For a multipart head the type is read at its base channel, since the slot of ch may belong to an
// element and name only that part's type.
HeadShape shape_of_patched(uint32_t ch) {
    const ChannelSlot& s = slot(ch);
    if (!(s.patch_flags & patch_multipart)) return shape_of_type(ch - s.head_offset, s.personality);
    const ChannelSlot& main = slot(head_base_channel(ch));
    return shape_of_type(head_part_base_channel(ch), main.personality ? main.personality : s.personality);
}

bool channel_free(uint32_t c) {
    const ChannelSlot& s = slot(c);
    return !s.personality && !(s.patch_flags & patch_extra_address);
}

// The first run of n free channels from start upward, wrapping once to channel 1; 0 when none.
uint32_t find_morph_room(uint32_t start, uint32_t n) {
    const uint32_t t = total();
    if (n == 0 || n > t) return 0;
    if (start < 1 || start > t) start = 1;
    uint32_t run = 0, run_start = 0;
    for (uint32_t step = 0; step < t; ++step) {
        const uint32_t c = (start - 1 + step) % t + 1;
        // Channel 1 doesn't follow the last channel, so a run can't cross the wrap. With 512
        // channels, start 510 and n = 4, the run 510 to 512 is dropped and 1 to 4 is tried.
        if (c == 1) run = 0;
        if (!channel_free(c)) {
            run = 0;
            continue;
        }
        if (run++ == 0) run_start = c;
        if (run == n) return run_start;
    }
    return 0;
}

uint8_t default_value(const PersonalityChannel& c) { return static_cast<uint8_t>(c.default_level & 0xff); }

bool any_of(int a, std::initializer_list<int> list) { return std::find(list.begin(), list.end(), a) != list.end(); }

// The kind of a range is the top four bits of its type word; ranges_match requires equal kinds
// except on iris channels.
uint16_t kind_of(const AttributeRange& r) { return range_type_word(r) & 0xf000; }

// by_name: the second pass, once no range of the new channel has the old range's identifier.
bool ranges_match(int attribute, const AttributeRange& a, const AttributeRange& b, bool by_name) {
    const uint16_t ka = kind_of(a), kb = kind_of(b);
    if (ka != kb && attribute != attr_iris) return false;
    if (attribute >= attr_gobo1 && attribute <= attr_gobo2) {
        // Fixed and indexed gobo slots carry over; rotating and shaking ranges are motions, not slots.
        if (!any_of(ka, {0x0000, 0x1000, 0x8000})) return false;
    }
    if (any_of(attribute, {attr_gobo3, attr_gobo4}) && !any_of(ka, {0x0000, 0x1000, 0x8000})) return false;
    // These attributes match by identifier alone, never by name, and unlike the others an
    // identifier of 0 matches another 0.
    if (any_of(attribute, {attr_col1, attr_col2, attr_amber, attr_lime_uv}))
        return !by_name && any_of(ka, {0x0000, 0x1000, 0x2000}) && a.value == b.value;
    if (!by_name) return a.value != 0 && a.value == b.value;
    return a.name[0] && strncasecmp(a.name, b.name, sizeof a.name) == 0;
}

// Pan and tilt keep their angle: the value is scaled about the centre by the ratio of the ranges.
void angle_map(uint16_t old_range, uint16_t new_range, uint8_t map[256]) {
    // A missing range leaves the caller's map as it is, which is the identity.
    if (!old_range || !new_range) return;
    for (int v = 0; v < 256; ++v) {
        const double degrees = (v - 127.5) * old_range / 255.0;
        // From 540 to 630 degrees, value 0 stands for -270 degrees and becomes 18. From 540 to 270
        // the same angle lies beyond the new range and is clamped to 0.
        const double out = std::lround(degrees * 255.0 / new_range + 127.5);
        map[v] = static_cast<uint8_t>(std::clamp(out, 0.0, 255.0));
    }
}

bool identity(const uint8_t map[256]) {
    for (int v = 0; v < 256; ++v)
        if (map[v] != v) return false;
    return true;
}

// repoint is set last, once every pair is known: 5 old elements feeding 5 new ones are handed
// over, while 2 feeding 5 are used more than once and copied.
struct MorphPair {
    Run from, to;
    bool repoint;
};

void transfer_morphed_channel(uint32_t from, uint32_t to, const uint8_t map[256], bool repoint, bool to_programmer) {
    if (to_programmer) {
        set_channel_programmer_value(to, map[slot(from).value], nullptr);
        request_programmer_update(0);
        return;
    }
    // The references have to be on the new channel before the remap, which rewrites only entries
    // of that channel.
    copy_channel_references(from, to, repoint, false);
    remap_morphed_channel(to, map, false);
}

void fill_map(uint8_t map[256], uint8_t value) { std::fill(map, map + 256, value); }

// Each new channel takes the first old channel with the same attribute, element and coarse or fine
// role. New channels left over may borrow from a related attribute, and intensity is finally
// bridged to or from a virtual dimmer.
void morph_channel_programming(const Run& from, const Run& to, bool repoint, bool to_programmer) {
    const Personality* op = from.type;
    const Personality* np = to.type;
    if (!op || !np || !op->channels || !np->channels) return;
    uint16_t old_table[64], new_table[64];
    attribute_table(op, old_table);
    attribute_table(np, new_table);
    uint8_t map[256];
    for (uint16_t j = 0; j < np->channel_count; ++j) {
        const PersonalityChannel& nc = np->channels[j];
        const int a = nc.attribute;
        bool matched = false;
        for (uint16_t i = 0; i < op->channel_count && !matched; ++i) {
            const PersonalityChannel& oc = op->channels[i];
            if (oc.attribute != a || fine(oc) != fine(nc) || oc.element != nc.element) continue;
            matched = true;
            if (a == attr_pan || a == attr_tilt) {
                for (int v = 0; v < 256; ++v) map[v] = static_cast<uint8_t>(v);
                if (!fine(nc)) angle_map(a == attr_pan ? op->pan_range : op->tilt_range,
                                         a == attr_pan ? np->pan_range : np->tilt_range, map);
            } else if ((a == attr_cyan || a == attr_magenta || a == attr_yellow) &&
                       ((op->options ^ np->options) & person_rgb_mixing)) {
                // One type mixes in RGB and the other doesn't, so the scale is turned round: 0
                // becomes 255 and 200 becomes 55.
                for (int v = 0; v < 256; ++v) map[v] = static_cast<uint8_t>(255 - v);
            } else {
                build_morph_value_map(op, i, np, j, map);
            }
            transfer_morphed_channel(from.start + i, to.start + j, map, repoint, to_programmer);
        }
        if (matched || fine(nc) || a < 0 || a > 63) continue;
        // Fallbacks between colour and gobo layouts.
        uint16_t source = no_channel_index;
        // When set, the source decides only where the new channel is stored; the map turns every
        // level into the new channel's default.
        bool to_default = false;
        if (a == attr_cyan || a == attr_magenta || a == attr_yellow) {
            source = old_table[attr_col1];
        } else if (a == attr_col1 && new_table[attr_cyan] == no_channel_index) {
            source = old_table[attr_cyan];
        } else if (a == attr_col2) {
            source = new_table[attr_cyan] == no_channel_index && old_table[attr_cyan] != no_channel_index
                         ? old_table[attr_cyan]
                         : old_table[attr_col1];
            to_default = true;
        } else if (a == attr_gobo2) {
            source = old_table[attr_gobo1], to_default = true;
        } else if (a == attr_gobo3) {
            source = old_table[attr_gobo2], to_default = true;
        }
        if (source == no_channel_index) continue;
        for (int v = 0; v < 256; ++v) map[v] = static_cast<uint8_t>(v);
        if (to_default) fill_map(map, default_value(nc));
        // Never repointed: the source may already feed a matching channel, which needs those
        // entries too.
        transfer_morphed_channel(from.start + source, to.start + j, map, false, to_programmer);
    }
    // Intensity through a virtual dimmer on either side.
    for (int v = 0; v < 256; ++v) map[v] = static_cast<uint8_t>(v);
    // A lookup result of 0 means the head has no virtual dimmer, and intensity isn't carried then.
    // When both types have an intensity channel, the loop above deals with it.
    if (new_table[attr_int] == no_channel_index && old_table[attr_int] != no_channel_index) {
        if (const uint32_t v = head_virtual_dimmer_channel(to.start))
            transfer_morphed_channel(from.start + old_table[attr_int], v, map, false, to_programmer);
    } else if (old_table[attr_int] == no_channel_index && new_table[attr_int] != no_channel_index) {
        if (const uint32_t v = head_virtual_dimmer_channel(from.start))
            transfer_morphed_channel(v, to.start + new_table[attr_int], map, false, to_programmer);
    }
}

// Which old run gives its programming to which new run.
std::vector<MorphPair> programming_pairs(const HeadShape& old_head, const std::vector<HeadShape>& new_heads,
                                         bool into_elements) {
    std::vector<MorphPair> pairs;
    if (into_elements) {
        const HeadShape& n = new_heads.front();
        for (size_t j = 0; j < n.elements.size(); ++j) {
            // Old elements are reused in turn when the new head has more: with 2 old and 5 new,
            // the sources are 0, 1, 0, 1, 0. A head without elements gives its base to each new
            // element.
            const Run& src = old_head.elements.empty() ? old_head.base : old_head.elements[j % old_head.elements.size()];
            pairs.push_back({src, n.elements[j], false});
        }
        if (n.base.type && old_head.base.type) pairs.push_back({old_head.base, n.base, false});
    } else {
        for (size_t k = 0; k < new_heads.size(); ++k) {
            const Run& to = new_heads[k].base;
            // With separate heads, head k takes element k, and the old base, if there is one, goes
            // to every new head so that shared channels reach each of them.
            if (!old_head.elements.empty() && k < old_head.elements.size()) pairs.push_back({old_head.elements[k], to, false});
            if (old_head.base.type) pairs.push_back({old_head.base, to, false});
        }
    }
    // An old run that feeds one new run only hands its FX entries over instead of copying them.
    for (MorphPair& p : pairs)
        p.repoint = std::count_if(pairs.begin(), pairs.end(), [&](const MorphPair& q) { return q.from.start == p.from.start; }) == 1;
    return pairs;
}

// Morphs the head of ch into new_heads heads of q (into_elements: q is one head of parts).
int run_morph(uint32_t ch, Personality* q, uint32_t new_heads, bool into_elements) {
    const HeadShape old_head = shape_of_patched(ch);
    const uint32_t first = old_head.first;
    const uint32_t fq = personality_channel_count(q);
    const uint32_t new_total = fq * new_heads;
    if (fq == 0 || new_heads == 0) return 0;
    const uint32_t number = slot(old_head.base.type ? old_head.base.start : first).head_number;
    const bool old_unpatched = slot(first).patch_flags & patch_no_output;
    const Personality* old_type = old_head.base.type ? old_head.base.type : slot(first).personality;

    // Unpatched heads in the way of the larger new head step aside first.
    for (uint32_t c = first + old_head.footprint; c < first + new_total && c <= total(); ++c)
        if (slot(c).personality && (slot(c).patch_flags & patch_no_output)) move_head_aside(c, first, first + new_total - 1);

    // The new heads are built in spare channels so that both heads exist while programming is
    // carried over. The search begins past the space they finally move to.
    const uint32_t room = find_morph_room(first + new_total, new_total);
    if (!room) {
        error("No room to morph heads");
        return 0;
    }
    bool selected = false;
    for (uint32_t c = first; c < first + old_head.footprint && c <= total(); ++c)
        selected |= (slot(c).selection_flags & SEL_SELECTED) != 0;
    if (selected) deselect_head(first);
    // Stays set for the whole exchange, so each way out below has to clear it.
    head_morph_active = true;
    rechannel_head_layout_items(first, room);
    if (old_head.base.type && old_head.base.start != first) rechannel_head_layout_items(old_head.base.start, room);

    std::vector<HeadShape> shapes;
    for (uint32_t k = 0; k < new_heads; ++k) {
        const uint32_t at = room + k * fq;
        // Separate heads are numbered on from the old head: number 5 split in four gives 5, 6, 7
        // and 8. A head of parts keeps the one number.
        if (!patch_head(at, into_elements ? number : number + k, q)) {
            // The heads made so far go again; the old head stays as it was.
            for (const HeadShape& made : shapes) unpatch_head(made.first, true);
            rechannel_head_layout_items(room, first);
            head_morph_active = false;
            rebuild_patch_indexes();
            if (selected) select_head(first);
            return 0;
        }
        shapes.push_back(shape_of_type(at, q));
    }
    rebuild_patch_indexes();
    if (auto_head_type_groups_on()) create_head_type_groups(q);

    for (const MorphPair& p : programming_pairs(old_head, shapes, into_elements))
        morph_programming_between_heads(&slot(p.from.start), &slot(p.to.start), p.repoint, false);

    // A name the operator gave the old head carries over.
    const char* old_text = slot(old_head.base.type ? old_head.base.start : first).text;
    const bool renamed = old_type && std::strncmp(old_text, old_type->short_name, sizeof old_type->short_name) != 0;
    char text[32];
    std::snprintf(text, sizeof text, "%s", old_text);
    for (uint32_t k = 0; k < new_heads; ++k) {
        const uint32_t at = room + k * fq;
        for (uint32_t c = at; c < at + fq; ++c) {
            if (!slot(c).personality) continue;
            if (!into_elements) slot(c).head_number = number + k;
            if (renamed) std::snprintf(slot(c).text, sizeof slot(c).text, "%s", text);
        }
        refresh_layout_item_type_ids(at);
    }
    // The old head's virtual dimmer goes when the new type has an intensity channel of its own.
    if (q->coarse_channel_of[attr_int] != no_channel_index)
        if (const uint32_t v = head_virtual_dimmer_channel(first)) unpatch_head(v, true);
    // The old head must free its channels before a new one can move in, but not sooner, since its
    // programming, name and virtual dimmer are read above.
    if (!unpatch_head(first, true)) {
        head_morph_active = false;
        return 0;
    }

    uint32_t final_start = room;
    for (uint32_t k = 0; k < new_heads; ++k) {
        // Home addresses follow one another from the old start: with first = 101 and 20 channels
        // each, three heads go to 101, 121 and 141. Each is tested by itself, so one may stay
        // behind while another moves.
        const uint32_t at = room + k * fq, home = first + k * fq;
        if (old_unpatched || !check_head_fits(home, q)) {
            // A head that can't go home stays in the spare channels, patched but without output.
            // The same happens when the old head had no output.
            for (uint32_t c = at; c < at + fq; ++c) slot(c).patch_flags |= patch_no_output;
            if (!old_unpatched) post_command_line_message("Head does not fit - unpatching", false);
            engine::engine_post_channel_range(at, fq);
        } else {
            move_head_to_address(at, home, true);
            if (k == 0) final_start = home;
        }
    }
    head_morph_active = false;
    if (selected) select_head(final_start);
    patch_changed = 1;
    show_changed_mark = true;
    request_all_windows_redraw();
    return 1;
}

}  // namespace

// Both slots must be the first channel of a head or of one of its runs, because channel indexes
// are added to them; run_morph calls this once per pair.
int morph_programming_between_heads(const ChannelSlot* old_head, const ChannelSlot* new_head, bool rename_fx,
                                    bool to_programmer) {
    if (!old_head || !new_head || !old_head->personality || !new_head->personality) return 0;
    morph_channel_programming({old_head->channel, old_head->personality}, {new_head->channel, new_head->personality},
                              rename_fx, to_programmer);
    return 1;
}

// Starts from the identity, replaces it with the new channel's default for some attributes when
// the manufacturers differ, then lays matched ranges over that. Values outside a matched range
// keep what the first two steps gave.
void build_morph_value_map(const Personality* op, uint16_t oi, const Personality* np, uint16_t ni, uint8_t map[256]) {
    for (int v = 0; v < 256; ++v) map[v] = static_cast<uint8_t>(v);
    if (!op || !np || !op->channels || !np->channels || oi >= op->channel_count || ni >= np->channel_count) return;
    const PersonalityChannel& nc = np->channels[ni];
    const int a = nc.attribute;
    if (strcasecmp(op->manufacturer, np->manufacturer) != 0 &&
        (any_of(a, {attr_cont1, attr_cont2, attr_macro1, attr_macro2, attr_amber, attr_lime_uv}) ||
         (a >= attr_cont3 && a <= attr_pos6_speed)))
        fill_map(map, default_value(nc));
    if (!op->ranges || !np->ranges) return;
    for (uint16_t r = 0; r < op->range_count; ++r) {
        const AttributeRange& o = op->ranges[r];
        // A range of a single value can't be scaled, as the division below would be by zero.
        if (o.channel != oi || o.high <= o.low) continue;
        const AttributeRange* match = nullptr;
        for (int pass = 0; pass < 2 && !match; ++pass)
            for (uint16_t s = 0; s < np->range_count && !match; ++s)
                if (np->ranges[s].channel == ni && ranges_match(a, o, np->ranges[s], pass == 1)) match = &np->ranges[s];
        if (!match) continue;
        const AttributeRange& n = *match;
        // Ends land on ends and the values between are truncated: mapping 10 to 19 onto 100 to 127
        // turns 15 into 100 + 27 * 5 / 9 = 115.
        for (int k = o.low; k <= o.high; ++k)
            map[k] = static_cast<uint8_t>(n.low + (int(n.high) - int(n.low)) * (k - o.low) / (o.high - o.low));
    }
}

// Changes levels in place, so it must run once for each set of copied values: a second run of an
// inverting map would bring the old levels back.
void remap_morphed_channel(uint32_t ch, const uint8_t map[256], bool to_programmer) {
    if (identity(map)) return;
    if (to_programmer) {
        if (ChannelSlot* s = slot_of(ch)) set_channel_programmer_value(ch, map[s->value], nullptr);
        return;
    }
    remap_channel_values_in_palettes(ch, map);
    for (uint32_t n = 1; n <= max_cue_number; ++n) {
        Cue* cue = cue_table[n];
        // Entries with a reference are left alone; only levels stored directly in the cue are
        // mapped.
        for (uint32_t i = 0; cue && i < cue->entry_count; ++i)
            if (cue->entries[i].channel == ch && cue->entries[i].reference == 0) cue->entries[i].level = map[cue->entries[i].level];
    }
    for (uint32_t n = 1; n <= max_cue_stack_number; ++n) {
        OverrideList* l = cue_stack_table[n] ? cue_stack_table[n]->override_list : nullptr;
        for (uint32_t i = 0; l && i < l->count; ++i)
            if (l->entries[i].channel == ch) l->entries[i].level = map[l->entries[i].level];
    }
}

// A type with elements becomes one head of parts. Otherwise a multipart head splits into one head
// per element, so 8 elements give 8 heads, and a plain head becomes one head.
int morph_head(uint32_t ch) {
    const ChannelSlot* s = slot_of(ch);
    Personality* q = current_personality;
    if (!s || !s->personality || !q) return 0;
    if (!programmer_is_clear()) {
        error("Programmer must be clear before morphing heads");
        return 0;
    }
    if (element_layout(q)) {
        if (q->options & person_master) {
            error("Can't morph to multi part head");
            return 0;
        }
        return morph_head_to_element_head(ch);
    }
    if (s->patch_flags & patch_multipart) {
        const HeadShape old_head = shape_of_patched(ch);
        if (old_head.elements.empty()) {
            error("Can't morph from multi part head");
            return 0;
        }
        return run_morph(ch, q, static_cast<uint32_t>(old_head.elements.size()), false);
    }
    return run_morph(ch, q, 1, false);
}

// Can also be called directly, so it repeats morph_head's checks. A current type without elements
// is accepted too and takes its programming from the old base run.
int morph_head_to_element_head(uint32_t ch) {
    const ChannelSlot* s = slot_of(ch);
    Personality* q = current_personality;
    if (!s || !s->personality || !q) return 0;
    if (!programmer_is_clear()) {
        error("Programmer must be clear before morphing heads");
        return 0;
    }
    if (q->options & person_master) {
        error("Can't morph to multi part head");
        return 0;
    }
    return run_morph(ch, q, 1, true);
}
