/*
 * Checks a head type for inconsistent data and reports each kind of finding as one bit.
 * analyse_personality wraps the type in an Analysis, runs the checks over it, and stores the
 * collected bits in the type; the checks only ever add bits, so none can undo another's finding.
 * Most look a channel up by attribute number, judge from its name what it ought to be, and then
 * test its ranges against that. analysis_flag_name and analysis_flag_codes turn the stored bits
 * into text for display, and depend on the bit positions staying as they are.
 */
#include "core/files/personality_analysis.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/personality_summary.h"
#include "core/heads/head_index.h"
#include "core/heads/personality_counts.h"

namespace {

// These are the top four bits of a range's type word. Shake and open-to-closed share 0x3000, so
// the meaning depends on the channel: an iris or shutter check reads it as a movement, a gobo
// check as a shake.
constexpr uint16_t type_open = 0x1000, type_open_to_closed = 0x3000, type_closed_to_open = 0x4000,
                   type_rotate = 0x2000, type_index = 0x8000, type_shake = 0x3000;
constexpr int32_t open_gobo_icon = 0x200008b;

// Working state of one analysis: a reference to the head type, which must outlive it, and the bits
// found so far.
struct Analysis {
    const Personality& p;
    uint32_t flags = 0;

    // The channel of attribute a, or null when the head type has none.
    const PersonalityChannel* channel_of(int a) const {
        // The range test protects the 64-entry lookup, and an index at or beyond the channel count
        // means that the type lacks the attribute.
        if (a < 0 || a >= 64) return nullptr;
        const uint16_t i = p.coarse_channel_of[a];
        return i < p.channel_count ? &p.channels[i] : nullptr;
    }
    bool has(int a) const { return channel_of(a) != nullptr; }
    // The ranges of a channel, in the array's order.
    std::vector<const AttributeRange*> ranges_of(const PersonalityChannel& c) const {
        std::vector<const AttributeRange*> out;
        // Stops at the end of the type's range table even if the channel claims more: with
        // first_range 10, five ranges claimed and 12 in the table, only 10 and 11 are returned.
        for (uint32_t k = 0; k < c.range_count && uint32_t(c.first_range) + k < p.range_count; ++k)
            out.push_back(&p.ranges[c.first_range + k]);
        return out;
    }
    void set(uint32_t bit) { flags |= bit; }
};

std::string lower(const char* text) {
    std::string s(text ? text : "");
    // The cast is needed because tolower is undefined for negative values, which a plain char
    // above 127 can be.
    for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}
bool has_text(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }
// Searches the name as stored, so upper and lower case count here, unlike in the tests on lowered
// names. A null channel simply gives false.
bool stored_has(const PersonalityChannel* c, const char* part) { return c && std::strstr(c->name, part); }
bool stored_has_either(const PersonalityChannel& c, const char* a, const char* b) {
    return std::strstr(c.name, a) || std::strstr(c.name, b);
}
uint16_t type_of(const AttributeRange& r) { return uint16_t(range_type_word(r) & 0xf000); }
// The default for b can never match, since type_of clears the low twelve bits, so leaving it out
// tests for one type.
bool any_of_type(const std::vector<const AttributeRange*>& ranges, uint16_t a, uint16_t b = 0xffff) {
    return std::any_of(ranges.begin(), ranges.end(), [&](const AttributeRange* r) { return type_of(*r) == a || type_of(*r) == b; });
}
// Tells the coarse half of a 16-bit channel from the fine half; 0 means the channel is marked as
// neither.
uint32_t size_bits(const PersonalityChannel& c) { return c.type & (channel_coarse | channel_fine); }

// The options are tried in a fixed order and the first one set decides which test applies. Types
// that bring in other heads need those to be found, and types with elements need a grid of
// matching size, such as 12 elements on 4 by 3.
void check_multi_heads(Analysis& x, Personality& p) {
    const bool grid_ok = uint32_t(p.element_count) == uint32_t(p.grid_width) * p.grid_height;
    if (p.options & (person_elements_before | person_elements_after)) {
        char path[160];
        if (!find_personality_file(&p, path)) x.set(analysis_extra_head);
        if (!grid_ok) x.set(analysis_grid_size);
    } else if (p.options & person_repeat) {
        if (!grid_ok) x.set(analysis_grid_size);
    } else if (p.options & person_master) {
        const auto index = head_index();
        for (uint16_t s = 0; s < p.slot_count && p.slots; ++s) {
            const MultiPatchSlot& slot = p.slots[s];
            // A missing index counts as a missing head. One unresolved slot settles the result, so
            // the search ends there.
            if (!index || !find_head_index_entry(*index, slot.manufacturer, slot.short_name, slot.mode)) {
                x.set(analysis_extra_head);
                break;
            }
        }
    } else if (p.options & person_duplicate) {
        // The highest element number on any channel is taken as the element count and written back
        // to the head type, the only change the analysis makes besides its flags. Elements 1 to 4
        // fit a 2 by 2 grid; when all are 0 the grid is not judged.
        uint16_t elements = 0;
        for (uint16_t i = 0; i < p.channel_count; ++i) elements = std::max(elements, p.channels[i].element);
        if (elements != 0 && uint32_t(elements) != uint32_t(p.grid_width) * p.grid_height) x.set(analysis_grid_size);
        p.element_count = elements;
    }
    // Applies to every head type, whatever its options: a mode named as one part of a split head
    // needs the other part.
    if (std::strstr(p.mode, "Pt1") || std::strstr(p.mode, "Pt2")) x.set(analysis_extra_head);
}

// Two channels on one attribute (or encoder) and element clash, unless they are the two halves of
// a 16-bit channel or the same-named channel of a "Duplicate" type.
void check_clashes(Analysis& x) {
    const Personality& p = x.p;
    const bool duplicate = p.options & person_duplicate;
    // Looks for another channel with the same target on the same element; the first one that
    // qualifies decides the answer. What counts as the target is passed in, so attributes and
    // encoders share the loop.
    auto clash = [&](uint16_t i, auto same_target) {
        const PersonalityChannel& a = p.channels[i];
        for (uint16_t j = 0; j < p.channel_count; ++j) {
            const PersonalityChannel& b = p.channels[j];
            if (j == i || !same_target(a, b) || a.element != b.element) continue;
            // A coarse and a fine channel differ here with both values set, so the pair is passed
            // over. A channel marked as neither still clashes with its neighbour.
            if (size_bits(a) != size_bits(b) && size_bits(a) && size_bits(b)) continue;
            return !(duplicate && lower(a.name) == lower(b.name));
        }
        return false;
    };
    for (uint16_t i = 0; i < p.channel_count; ++i) {
        const PersonalityChannel& c = p.channels[i];
        // Element numbers belong to "Duplicate" types; on any other type a nonzero one is reported
        // by itself.
        if (c.element != 0 && !duplicate) x.set(analysis_attribute_clash);
        // Attribute 63 may be shared by any number of channels.
        if (c.attribute != 63 && clash(i, [](const PersonalityChannel& a, const PersonalityChannel& b) { return a.attribute == b.attribute; }))
            x.set(analysis_attribute_clash);
        // The encoder is the low byte of type2, and 0 there is left out of the comparison.
        if ((c.type2 & 0xff) && clash(i, [](const PersonalityChannel& a, const PersonalityChannel& b) {
                return (a.type2 & 0xff) == (b.type2 & 0xff);
            }))
            x.set(analysis_encoder_clash);
    }
}

// Channels whose names belong to another attribute than the one they are on.
void check_names(Analysis& x) {
    const Personality& p = x.p;
    // Goes by attribute rather than by channel, so only the channel that the lookup table gives
    // for an attribute is examined.
    for (int a = 0; a < 64; ++a) {
        const PersonalityChannel* c = x.channel_of(a);
        if (!c) continue;
        const std::string n = lower(c->name);
        // A slash marks a name that covers several functions, such as "Iris/Frost"; the frost,
        // iris and prism tests leave these alone.
        const bool slash = has_text(n, "/");
        // A second focus channel is accepted elsewhere once attribute 12 holds one: "Focus 2" on
        // another attribute passes if 12 is named "Focus 1". The frost, iris and prism tests
        // follow the same pattern.
        if (has_text(n, "focus") && a != 12 && !stored_has(x.channel_of(12), "Focus")) x.set(analysis_focus_name);
        // Compares the whole name, so "Zoom Speed" is not taken for a zoom.
        if (n == "zoom" && a != 13 && !x.has(13)) x.set(analysis_zoom_name);
        if (has_text(n, "frost") && !slash && a != 32 && !stored_has(x.channel_of(32), "Frost")) x.set(analysis_frost_name);
        if (has_text(n, "iris") && !slash && a != 3 && !stored_has(x.channel_of(3), "Iris")) x.set(analysis_iris_name);
        const bool prism = n == "prism" || n == "prism 1" || n == "prism 2" || has_text(n, "prism/");
        if (prism && a != 14 && !slash && !stored_has(x.channel_of(14), "Prism")) x.set(analysis_prism_name);
        // Here the channel is on the expected attribute, and what is reported is the missing
        // mixing option of the head type.
        if ((has_text(n, "amber") && a == 27 && !(p.options & person_amber_mix)) ||
            (has_text(n, "white") && a == 19 && !(p.options & person_white_mix)) ||
            ((has_text(n, "uv") || has_text(n, "lime")) && a == 60 && !(p.options2 & person2_uv_mix)))
            x.set(analysis_colour_types);
        if (a != 51 && (has_text(n, "p/t speed") || n == "p/t time" || n == "prismro")) x.set(analysis_position_speed);
        if (a != 26 && (n == "col speed" || n == "col time") && x.has(4)) x.set(analysis_colour_speed);
        if (a != 40 && a != 41 && (n == "beam time" || n == "beam timing")) x.set(analysis_beam_speed);
        if (a != 31 && (n == "prism r" || n == "prism_r" || n == "prismro")) x.set(analysis_prism_rotation_name);
    }
}

// An iris must open and close, and rest (locate, default) open.
void check_iris(Analysis& x) {
    const PersonalityChannel* c = x.channel_of(3);
    if (!c || !stored_has_either(*c, "Iris", "iris")) return;
    const auto ranges = x.ranges_of(*c);
    if (ranges.empty() || !any_of_type(ranges, type_open_to_closed, type_closed_to_open)) x.set(analysis_iris_types);
    // Both resting levels are tested by their low byte, and each must lie in a range that leaves
    // the iris open at that point.
    for (const uint16_t word : {c->locate, c->default_level}) {
        const uint8_t v = uint8_t(word & 0xff);
        const bool open = std::any_of(ranges.begin(), ranges.end(), [&](const AttributeRange* r) {
            if (v < r->low || v > r->high) return false;
            const uint16_t t = type_of(*r);
            // A moving range counts as open only within one step of its open end: for 0 to 100,
            // open-to-closed accepts 0 and 1, closed-to-open accepts 99 and 100. The sum is done
            // in int, so a level of 255 does not wrap.
            return t == type_open || (t == type_open_to_closed && v <= r->low + 1) ||
                   (t == type_closed_to_open && v + 1 >= r->high);
        });
        if (!open) x.set(analysis_iris_types);
    }
}

// Three independent tests, each skipped when the type lacks the attribute. The shutter and the
// zoom are also skipped when their names say something else.
void check_shutter_dimmer_zoom(Analysis& x) {
    if (const PersonalityChannel* c = x.channel_of(2)) {
        if (stored_has_either(*c, "Shutter", "Strobe") || stored_has_either(*c, "shut", "strobe")) {
            const auto ranges = x.ranges_of(*c);
            // A shutter needs both a moving range and a plainly open one; either alone is
            // reported.
            if (ranges.empty() || !any_of_type(ranges, type_open_to_closed, type_closed_to_open) || !any_of_type(ranges, type_open))
                x.set(analysis_shutter_types);
        }
    }
    if (const PersonalityChannel* c = x.channel_of(0)) {
        const auto ranges = x.ranges_of(*c);
        // A dimmer without ranges is accepted; once it has some, one of them must be open.
        if (!ranges.empty() && !any_of_type(ranges, type_open)) x.set(analysis_dimmer);
    }
    if (const PersonalityChannel* c = x.channel_of(13)) {
        if (stored_has_either(*c, "zoom", "Zoom") &&
            (x.ranges_of(*c).empty() || (x.p.zoom_narrow == 0 && x.p.zoom_wide == 0)))
            x.set(analysis_zoom_types);
    }
}

// The icons of the Rotate and the Index gobos must show the same gobos, in the same order or
// reversed; an open gobo leading either run is not a gobo of the other.
bool same_gobos(std::vector<int32_t> rotate, std::vector<int32_t> index) {
    // The lists are taken by value because they are trimmed and reversed here. With an open gobo
    // leading, rotate icons open, A, B, C match index icons C, B, A: the open one is dropped, then
    // the reversed order agrees.
    if (!rotate.empty() && rotate.front() == open_gobo_icon) rotate.erase(rotate.begin());
    if (!index.empty() && index.front() == open_gobo_icon) index.erase(index.begin());
    if (rotate == index) return true;
    std::reverse(index.begin(), index.end());
    return rotate == index;
}

void check_gobo_wheels(Analysis& x) {
    for (const int a : {8, 9, 28}) {
        const PersonalityChannel* c = x.channel_of(a);
        if (!c || !stored_has_either(*c, "Gob", "gob")) continue;
        const auto ranges = x.ranges_of(*c);
        // A gobo wheel without any ranges is passed over, unlike a colour wheel, where that is
        // reported.
        if (ranges.empty()) continue;
        uint32_t typed = 0, rotates = 0, indexes = 0, shakes = 0;
        uint32_t continuous[8] = {};
        std::vector<int32_t> rotate_icons, index_icons;
        for (const AttributeRange* r : ranges) {
            const uint16_t t = type_of(*r);
            typed += t != 0;
            if (t == type_rotate) ++rotates, rotate_icons.push_back(r->value);
            if (t == type_index) ++indexes, index_icons.push_back(r->value);
            if (t == type_shake) ++shakes;
            // The type's top digit is used directly as the index, so 0x5000 counts in entry 5 and
            // entries 0 to 3 stay at zero.
            if (t >= 0x4000 && t <= 0x7000) ++continuous[t >> 12];
            const int32_t v = r->value;
            if (v == 0 || v == 0x2000018 || v == 0x2000023 || (v >= 0x2000025 && v <= 0x2000028)) x.set(analysis_gobo_icons);
        }
        // Rotate, index and shake ranges are compared in pairs, and only when both kinds occur: 7
        // rotating and 7 indexed gobos without shakes pass, 7 and 6 do not. A wheel on which no
        // range has a type is reported too.
        if (typed == 0 || (rotates && indexes && rotates != indexes) || (rotates && shakes && rotates != shakes) ||
            (indexes && shakes && indexes != shakes))
            x.set(analysis_gobo_types);
        // Each of the types 0x4000 to 0x7000 may occur once per wheel.
        if (std::any_of(std::begin(continuous), std::end(continuous), [](uint32_t n) { return n > 1; }))
            x.set(analysis_gobo_types);
        if (rotates && indexes && !same_gobos(rotate_icons, index_icons)) x.set(analysis_gobo_icons);
    }
}

void check_colour_wheels(Analysis& x) {
    for (const int a : {6, 7}) {
        const PersonalityChannel* c = x.channel_of(a);
        if (!c) continue;
        const std::string n = lower(c->name);
        // The fragments leave out the first letter of the name, so "Col1" and "col1" both match
        // although this search is case-sensitive.
        const bool wheel = std::strstr(c->name, "whe") || std::strstr(c->name, "ol1") || std::strstr(c->name, "ol2") ||
                           n == "col" || n == "color" || n == "colour";
        if (!wheel) continue;
        const auto ranges = x.ranges_of(*c);
        // One typed range is enough to pass; having no ranges at all is reported as well.
        if (ranges.empty() || std::none_of(ranges.begin(), ranges.end(), [](const AttributeRange* r) { return type_of(*r) != 0; }))
            x.set(analysis_colour_types);
        for (const AttributeRange* r : ranges) {
            const int32_t v = r->value;
            if (v == 0 || (v >= 0x1000005 && v <= 0x1000008) || (v >= 0x20000d2 && v <= 0x20000d5)) x.set(analysis_colour_icons);
        }
    }
}

void check_ranges_and_physical(Analysis& x) {
    const Personality& p = x.p;
    for (uint16_t k = 0; k < p.range_count && p.ranges; ++k) {
        const AttributeRange& r = p.ranges[k];
        if (r.high < r.low) x.set(analysis_range_values);
        // Compares each range with the one before it in the table, so a channel's ranges are
        // expected in rising order without overlap: 0 to 10 followed by 11 to 20 passes, followed
        // by 10 to 20 does not. Dependent ranges may overlap.
        if (k > 0 && !range_is_dependent(r) && r.channel == p.ranges[k - 1].channel && r.low <= p.ranges[k - 1].high)
            x.set(analysis_range_values);
    }
    if (p.pan_range > 1000 || p.tilt_range > 1000 || p.zoom_wide > 360) x.set(analysis_head_parameters);
    if (x.has(4) && (x.has(16) || x.has(6))) {   // a moving colour head: pan with cyan or colour 1
        if (p.total_height == 0) x.set(analysis_head_parameters);
        if (p.weight == 0) x.set(analysis_weight);
        if (p.zoom_narrow == 0 && p.zoom_wide == 0) x.set(analysis_beam_shape);
    }
    // The first DMX channel after a head patched at its highest start. With 20 channels, a dmx_max
    // of 493 gives 513, exactly filling the universe, and passes; 494 overruns it; 480 gives 500,
    // which is reported as stopping short of the end. Results below 451 are accepted.
    const uint32_t end = uint32_t(p.dmx_max) + personality_channel_count(&p);
    if (p.dmx_max <= p.dmx_min || end > 513 || (end >= 451 && end < 513)) x.set(analysis_dmx_values);
}

}  // namespace

const char* analysis_flag_name(uint32_t flags) {
    // Indexed by bit number, so the order must follow the analysis flag values.
    static const char* const names[28] = {
        "Attrib Clash", "Enc Clash", "Attrib Pos Speed", "Attrib Col Speed", "Attrib Beam Speed", "Attrib Iris",
        "Attrib Frost", "Attrib Focus", "Attrib Zoom", "Attrib Prism", "Attrib Prism Rot", "Shutter Types",
        "Iris Types", "Col Types", "Gobo Types", "Speed Types", "Range Vals", "Extra Person", "Dimmer LTP/Type",
        "Col Icons", "Gobo Icons", "Zoom Types", "Gobo Names", "Head params", "Weight", "Beam shape", "Grid size",
        "DMX vals"};
    // The extra-head finding takes precedence over all others; after that the lowest set bit is
    // named, so 0x6 gives "Enc Clash". Without a known bit the result is an empty string.
    if (flags & analysis_extra_head) return "Attrib Extra Person";
    for (int bit = 0; bit < 28; ++bit)
        if (flags & (1u << bit)) return names[bit];
    return "";
}

// Lists all findings instead of one, each code with its comma, the last included: 0x3 gives
// "ACL,ECL,", and no flags give an empty string.
std::string analysis_flag_codes(uint32_t flags) {
    // The file windows' order: the extra-person code after the physical data.
    static const struct {
        uint32_t bit;
        const char* code;
    } codes[] = {{0x1, "ACL,"}, {0x2, "ECL,"}, {0x4, "APS,"}, {0x8, "ACS,"}, {0x10, "ABS,"}, {0x20, "AI,"},
                 {0x40, "AFR,"}, {0x80, "AFO,"}, {0x100, "AZ,"}, {0x200, "AP,"}, {0x400, "APR,"}, {0x800, "ST,"},
                 {0x1000, "IT,"}, {0x2000, "CT,"}, {0x4000, "GT,"}, {0x8000, "ST,"}, {0x10000, "RV,"},
                 {0x40000, "INT,"}, {0x80000, "CI,"}, {0x100000, "GI,"}, {0x200000, "ZT,"}, {0x400000, "GN,"},
                 {0x800000, "PHY,"}, {0x2000000, "BS,"}, {0x1000000, "W,"}, {0x20000, "EP,"}, {0x4000000, "GD,"},
                 {0x8000000, "DMX,"}};
    std::string text;
    for (const auto& c : codes)
        if (flags & c.bit) text += c.code;
    return text;
}

// Returns 0 for a null type or one without channels and leaves its earlier flags alone; otherwise
// the new result replaces them entirely, so findings that no longer apply disappear.
int analyse_personality(Personality* p) {
    if (!p || p->channel_count == 0 || !p->channels) return 0;
    Analysis x{*p};
    check_multi_heads(x, *p);
    check_clashes(x);
    const PersonalityChannel* intensity = x.channel_of(0);
    if (intensity && (intensity->type & channel_ltp)) x.set(analysis_dimmer);
    // Media servers are only checked for heads, grid, clashes and an LTP intensity channel; the
    // tests based on names, ranges and physical data are skipped for them.
    if (p->media_server_type == 0) {
        check_names(x);
        check_iris(x);
        check_shutter_dimmer_zoom(x);
        check_gobo_wheels(x);
        check_colour_wheels(x);
        check_ranges_and_physical(x);
    }
    p->analysis_flags = x.flags;
    return 1;
}
