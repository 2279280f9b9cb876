/*
 * Turns the type data of a patched head into named palettes, adding to a palette of the same name
 * and type where one exists and making one in a free slot where not. create_auto_palettes works
 * through presets, colour wheels, gobo wheels, beam effects and positions in that order. It counts
 * the preset values placed per type, and the wheel and position steps stand down when their type
 * already got some. The helpers pass palette slots around rather than palettes, and a slot has to
 * be looked up by name again after take_or_make has filled it.
 */
#include "core/programmer/auto_palettes.h"

#include <initializer_list>

#include "core/show/attribute_ranges.h"
#include "core/programmer/palettes.h"
#include "core/show/channel_slots.h"

namespace {

constexpr int type_intensity = 1, type_position = 2, type_colour = 3, type_beam = 4;

struct AutoPosition {
    const char* name;
    uint32_t icon;
    uint8_t pan, tilt, yoke_pan, yoke_tilt;
};
// A moving yoke gets about half the pan swing: "far left" is 0 on other heads but 64 there, half
// way to the centre at 128. Its left and right positions also tilt to 160 instead of 128.
constexpr AutoPosition auto_palette_position_table[] = {
    {"centre", 0x5000001, 128, 128, 128, 128},   {"far left", 0x5000008, 0, 128, 64, 160},
    {"far right", 0x5000009, 255, 128, 192, 160}, {"far up", 0x500000a, 128, 255, 128, 255},
    {"far down", 0x5000005, 128, 0, 128, 0},     {"left", 0x500000d, 64, 128, 96, 160},
    {"right", 0x500000e, 192, 128, 160, 160},    {"up", 0x500000f, 128, 192, 128, 192},
    {"down", 0x5000002, 128, 64, 128, 64},
};

struct Try {
    uint16_t kind;
    uint16_t position;
};
// The tries run in order until one gives a result. Unused tries are zero-filled, and a kind of 0
// ends the list.
struct BeamEffect {
    int flag;
    uint32_t attribute;   // 10 stands for both rotation attributes 10 and 11
    const char* name;
    Try tries[4];
};
// Paired kinds are entered from opposite ends, so the positions of a pair add up to 256. "Slow
// rot" takes 20 of 256 in a 0x4000 range but 236 of 256 in a 0x2000 range.
constexpr BeamEffect beam_effects[] = {
    {6, 10, "No rot", {{0x1000, 128}}},
    {6, 10, "Slow rot", {{0x4000, 20}, {0x2000, 236}}},
    {6, 10, "Med rot", {{0x4000, 128}, {0x2000, 128}}},
    {6, 10, "Fast rot", {{0x4000, 236}, {0x2000, 20}}},
    {7, 2, "Shut open", {{0x1000, 128}}},
    {7, 2, "Shut slow", {{0x5000, 64}, {0x6000, 192}, {0x3000, 64}, {0x4000, 192}}},
    {7, 2, "Shut med", {{0x5000, 128}, {0x6000, 128}, {0x3000, 128}, {0x4000, 128}}},
    {7, 2, "Shut fast", {{0x5000, 192}, {0x6000, 64}, {0x3000, 192}, {0x4000, 64}}},
    {8, 3, "Iris narrow", {{0x4000, 1}, {0x3000, 255}}},
    {8, 3, "Iris wide", {{0x4000, 255}, {0x3000, 1}}},
    {9, 13, "Zoom narrow", {{0x4000, 1}, {0x3000, 255}}},
    {9, 13, "Zoom med", {{0x4000, 128}, {0x3000, 128}}},
    {9, 13, "Zoom wide", {{0x4000, 255}, {0x3000, 1}}},
};

bool wants(uint32_t flags, int bit) { return (flags & 1) || (flags & (1u << bit)); }

// Bits 4 and 5 of the preset flags carry the type; with both clear the preset counts as intensity.
int preset_type(uint16_t preset_flags) {
    switch (preset_flags & 0x30) {
    case 0x10: return type_beam;
    case 0x20: return type_colour;
    case 0x30: return type_position;
    default: return type_intensity;
    }
}
// Beam presets hang on bit 5, the gobo wheel bit, so flags that ask for the shutter alone (bit 7)
// bring in no beam presets.
int type_bit(int type) { return type == type_intensity ? 2 : type == type_position ? 3 : type == type_colour ? 4 : 5; }

// The palette of that type and name (and icon when not 0), or a new one in a free slot holding
// the first value. Null when it was made here or no slot was free.
Palette** take_or_make(int type, const char* name, uint32_t icon_match, uint32_t icon, uint32_t channel, uint8_t value,
                       bool* made) {
    *made = false;
    if (Palette** slot = find_palette_by_name(name, icon_match, type)) return slot;
    uint16_t id = palette_id(type, 0);
    Palette** slot = find_free_palette_slot(id);
    if (slot && new_single_entry_palette(channel, value, name, id, slot, icon)) *made = true;
    // Null comes back even after success, so a caller with more channels to add must find the
    // palette by name again. The made flag tells that case from a full table.
    return nullptr;
}

bool holds(const Palette* p, uint32_t channel) {
    // The index alone does not prove a match: it can lie past the last entry or at an entry of
    // another channel, so both are tested, the bound first.
    const uint32_t i = palette_entry_index_for_channel(channel, p);
    return i < p->entry_count && p->entries[i].channel == channel;
}

// The head's last coarse channel of the attribute (0 when none).
uint32_t coarse_channel(uint32_t start, const Personality* p, uint32_t attribute) {
    uint32_t found = 0;
    for (uint32_t k = 0; k < p->channel_count; ++k) {
        const ChannelSlot* c = slot_of(start + k);
        if (c && c->personality && c->attribute == attribute && !(c->patch_flags & patch_fine)) found = c->channel;
    }
    return found;
}
uint32_t fine_channel(uint32_t start, const Personality* p, uint32_t attribute) {
    for (uint32_t k = 0; k < p->channel_count; ++k) {
        const ChannelSlot* c = slot_of(start + k);
        // The attribute is cut to its low six bits before the compare, which the coarse lookup
        // does not do, and the first match ends the search where the coarse one keeps the last.
        if (c && c->personality && (c->attribute & 63) == attribute && (c->patch_flags & patch_fine)) return c->channel;
    }
    return 0;
}

// A range's value is its picture: a colour or gobo icon id.
uint32_t range_icon(const AttributeRange& r) { return uint32_t(r.value); }

void refresh_mask(Palette** slot) {
    if (slot && *slot) update_palette_attribute_mask(*slot);
}

// One wheel range into the palette of its name: the value on this wheel and 0 on the other.
void wheel_range(int type, const AttributeRange& r, uint32_t wheel, uint32_t other, bool match_icon) {
    // The middle of the range, rounded towards low: 10 to 21 gives 10 + 11 / 2 = 15.
    const uint8_t value = uint8_t(r.low + (r.high - r.low) / 2);
    bool made = false;
    const uint32_t icon = range_icon(r);
    Palette** slot = take_or_make(type, r.name, match_icon ? icon : 0, icon, wheel, value, &made);
    // A palette just made holds this wheel only, so it is fetched again to take the other wheel's
    // 0 below. With no free slot the pointer stays null and the remaining writes are passed over.
    if (made) slot = find_palette_by_name(r.name, match_icon ? icon : 0, type);
    else if (slot && *slot && (holds(*slot, wheel) || (other && holds(*slot, other)))) {
        // The palette already has a value for one of this head's wheels, so it stays as it is. The
        // first range of a name therefore wins over later ones on the same head.
        refresh_mask(slot);
        return;
    } else if (slot && *slot) {
        (*slot)->icon_id = icon;
        set_palette_entry(wheel, value, 0, slot);
    }
    if (slot && *slot && other) set_palette_entry(other, 0, 0, slot);
    refresh_mask(slot);
}

// A wheel of 0 means the head has none, and it matches no range.
bool range_on(const AttributeRange& r, uint32_t start, uint32_t wheel) { return wheel && start + r.channel == wheel; }

}  // namespace

int add_range_to_auto_palette(uint32_t a, uint32_t attribute, uint16_t kind, uint32_t position, int type,
                              const char* name) {
    const ChannelSlot* s = slot_of(a);
    // The attribute indexes the personality's channel table, so it is held below 64 before the
    // lookup.
    if (!s || !s->personality || attribute >= 64) return 0;
    const uint16_t offset = s->personality->coarse_channel_of[attribute];
    if (offset == no_channel_index || offset >= s->personality->channel_count) return 0;
    const uint32_t channel = a + offset;
    const AttributeRange* r = find_channel_range_by_type(channel, kind);
    if (!r) return 0;
    // Multiplying before dividing keeps the precision: 100 to 200 at position 128 gives 100 + 100
    // * 128 / 256 = 150. Position 255 gives 199, just short of the top. The signed difference lets
    // a range whose high is below its low run downwards.
    const uint8_t value = uint8_t(r->low + (int(r->high) - int(r->low)) * int(position) / 256);
    bool made = false;
    Palette** slot = take_or_make(type, name, 0, range_icon(*r), channel, value, &made);
    if (!slot) return 1;
    const Palette* p = *slot;
    // A palette that already has this channel, or an entry for channel 0, is left untouched. The 0
    // returned makes create_auto_palettes go on to its next try.
    for (uint32_t i = 0; i < p->entry_count; ++i)
        if (p->entries[i].channel == channel || p->entries[i].channel == 0) return 0;
    (*slot)->icon_id = range_icon(*r);
    set_palette_entry(channel, value, 0, slot);
    refresh_mask(slot);
    return 1;
}

int create_auto_palettes(uint32_t a, uint32_t flags) {
    const ChannelSlot* s = slot_of(a);
    if (!flags || !s || !s->personality || s->head_offset != 0) return 0;
    const Personality* p = s->personality;
    const uint32_t count = p->channel_count;

    // Presets.
    uint32_t placed[5] = {};
    for (const PersonalityPreset* pr = p->presets; pr; pr = pr->next) {
        const int type = preset_type(pr->preset_flags);
        if (!wants(flags, type_bit(type)) || !pr->entry_count) continue;
        Palette** slot = find_palette_by_name(pr->name, 0, type);
        for (uint16_t i = 0; i < pr->entry_count; ++i) {
            const PresetEntry& e = pr->entries[i];
            // An offset past the head's own channels would write into whatever is patched after
            // it.
            if (e.channel >= count) continue;
            if (slot && *slot) {
                (*slot)->icon_id = pr->icon;
                set_palette_entry(a + e.channel, uint8_t(e.value), 0, slot);
            } else {
                uint16_t id = palette_id(type, 0);
                // The first usable entry makes the palette, and the slot is kept so that the
                // following entries are added to it.
                slot = find_free_palette_slot(id);
                if (!slot || !new_single_entry_palette(a + e.channel, uint8_t(e.value), pr->name, id, slot, pr->icon)) {
                    // Without a palette the rest of this preset is dropped. Nothing is counted for
                    // it, so the wheel or position step of its type can still run.
                    slot = nullptr;
                    break;
                }
            }
            ++placed[type];
        }
        refresh_mask(slot);
    }

    // Colour wheels.
    if (wants(flags, 4) && !placed[type_colour] && count) {
        const uint32_t w1 = coarse_channel(a, p, 6), w2 = coarse_channel(a, p, 7);
        for (uint16_t i = 0; (w1 || w2) && i < p->range_count; ++i) {
            const AttributeRange& r = p->ranges[i];
            if (!range_type_word(r)) continue;
            if (range_on(r, a, w1)) wheel_range(type_colour, r, w1, w2, false);
            else if (range_on(r, a, w2)) wheel_range(type_colour, r, w2, w1, false);
        }
    }

    // Gobo wheels: by name and picture, so two gobos of one name with different pictures stay apart.
    if (wants(flags, 5) && !placed[type_beam]) {
        const uint32_t g1 = coarse_channel(a, p, 8), g2 = coarse_channel(a, p, 9);
        bool any_marks = false, first_has_2000 = false, second_has_2000 = false;
        // This pass only gathers facts about both wheels, because the choice made for the first
        // range below can depend on a later one.
        for (uint16_t i = 0; i < p->range_count; ++i) {
            const AttributeRange& r = p->ranges[i];
            const uint16_t w = range_type_word(r);
            if (!range_on(r, a, g1) && !range_on(r, a, g2)) continue;
            if (w & 0xff) any_marks = true;
            // The flag is kept per wheel, so a 0x2000 range on one wheel does not shut out ranges
            // on the other.
            if ((w & 0xf000) == 0x2000) (range_on(r, a, g1) ? first_has_2000 : second_has_2000) = true;
        }
        for (uint16_t i = 0; (g1 || g2) && i < p->range_count; ++i) {
            const AttributeRange& r = p->ranges[i];
            const bool on_first = range_on(r, a, g1);
            if (!on_first && !range_on(r, a, g2)) continue;
            const uint16_t w = range_type_word(r), kind = w & 0xf000;
            const bool has_2000 = on_first ? first_has_2000 : second_has_2000;
            // On a wheel with 0x2000 ranges, those of kind 0x3000 and 0x8000 are left out.
            const bool by_kind = !has_2000 || (kind != 0x3000 && kind != 0x8000);
            // A non-zero low byte on one range of either wheel lets unmarked ranges through too.
            // Without such a mark a 0x3000 range is dropped, while 0x1000, 0x2000 and 0x8000 still
            // count.
            const bool marked = any_marks || (w & 0xff) || kind == 0x1000 || kind == 0x2000 || kind == 0x8000;
            if (by_kind && marked) wheel_range(type_beam, r, on_first ? g1 : g2, on_first ? g2 : g1, true);
        }
    }

    // Beam effects by range kind.
    for (const BeamEffect& b : beam_effects) {
        if (!wants(flags, b.flag)) continue;
        const bool both = b.attribute == 10;
        // An effect with a single try, such as "No rot", goes to both rotation attributes. One
        // with several tries goes on to attribute 11 only when 10 gave nothing.
        const bool single = b.tries[1].kind == 0;
        bool done = false;
        // 64 is a placeholder for "no second attribute" and is skipped in the loop.
        for (uint32_t attribute : {b.attribute, both ? 11u : 64u}) {
            if (attribute == 64 || (done && !single)) continue;
            for (const Try& t : b.tries) {
                if (!t.kind) break;
                if (add_range_to_auto_palette(a, attribute, t.kind, t.position, type_beam, b.name)) {
                    done = true;
                    break;
                }
            }
        }
    }

    // Positions.
    if (wants(flags, 3) && !placed[type_position]) {
        const uint32_t pan = coarse_channel(a, p, 4), tilt = coarse_channel(a, p, 5);
        const uint32_t fine_pan = fine_channel(a, p, 4), fine_tilt = fine_channel(a, p, 5);
        const bool yoke = p->options & person_moving_yoke;
        for (const AutoPosition& pos : auto_palette_position_table) {
            // A position needs both coarse channels; a head with pan alone gets none.
            if (!pan || !tilt) break;
            const uint8_t pv = yoke ? pos.yoke_pan : pos.pan, tv = yoke ? pos.yoke_tilt : pos.tilt;
            bool made = false;
            Palette** slot = take_or_make(type_position, pos.name, 0, pos.icon, pan, pv, &made);
            if (made) slot = find_palette_by_name(pos.name, 0, type_position);
            else if (slot && *slot) {
                (*slot)->icon_id = pos.icon;
                // Unlike the wheels, a position palette that already has this head is overwritten
                // with the table's values.
                set_palette_entry(pan, pv, 0, slot);
            }
            if (!slot || !*slot) continue;
            set_palette_entry(tilt, tv, 0, slot);
            // The fine channels go to 0 so the coarse value alone sets the position: pan 128
            // becomes 128 * 256 = 32768 in 16 bits.
            if (fine_pan) set_palette_entry(fine_pan, 0, 0, slot);
            if (fine_tilt) set_palette_entry(fine_tilt, 0, 0, slot);
            refresh_mask(slot);
        }
    }
    return 1;
}
