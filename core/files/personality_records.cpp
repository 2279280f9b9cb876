/*
 * Reads and writes head types as text records, inside shows and as separate head files, and
 * registers itself with the show loader, the show writer and the heads hooks. A read takes the id
 * and names, obtains a head type (detached, replaced in place or registered), then fills channels,
 * ranges, presets and macros, and lastly the tail groups with an optional companion. Fields carry
 * no labels, so reader and writer must agree on their order, and the reader's show_file_version
 * decides which groups a record holds. Groups an older record lacks get derived or default values.
 * The load state shared with the show loader tracks which ids were read and where clashing ids
 * were sent.
 */
#include "core/files/personality_records.h"

#include "core/files/atomic_file.h"
#include "core/input/core_startup.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/heads/heads_hooks.h"
#include "core/services/file_access.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/files/show_import.h"
#include "core/files/show_load.h"
#include "core/files/show_record_table.h"
#include "core/files/show_save.h"
#include "core/files/head_type_exchange.h"
#include "core/files/personality_summary.h"
#include "core/heads/attributes.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/fixture_file_export.h"
#include "core/heads/head_index.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/show/head_file_seam.h"
#include "core/show/object_store.h"
#include "core/show/show_link_seam.h"

namespace {

// A companion record that claims more channels than this, or none, is read past and not linked to
// its parent.
constexpr uint16_t max_companion_channels = 128;
// Counts the element word as well as the nine floats after it, so the reader takes one float fewer
// than this number.
constexpr int element_values_written = 10;

using u16 = uint16_t;
using u32 = uint32_t;

// The three name buffers must hold 50 characters and the short name 16. Records below version 8
// carry the file name alone, and the other three are then emptied so that callers can compare and
// copy them without a further test.
void read_names(RecordReader& r, char* file_name, char* manufacturer, char* mode, char* short_name) {
    show_record_read_text(r, file_name, 50);
    if (r.show_file_version < 8) {
        manufacturer[0] = mode[0] = short_name[0] = 0;
        return;
    }
    show_record_read_text(r, manufacturer, 50);
    show_record_read_text(r, mode, 50);
    show_record_read_text(r, short_name, 16);
}

// Old files hold a bit mask instead of an attribute number; 24 and 25 were the fine pan and tilt.
int32_t convert_attribute(RecordReader& r, u32 field, u32* type) {
    // Three encodings meet here: up to version 5 a bit mask, up to 75 a number in which 24 and 25
    // still have their old meaning, and above 75 the plain number. Whatever the encoding, the
    // result lies between 0 and 63, which lets other code index 64-entry tables with it.
    const uint16_t v = r.show_file_version;
    if (v > 75) return field > 63 ? 0 : static_cast<int32_t>(field);
    u32 value = field;
    if (v <= 5) {
        // The lowest set bit wins: a mask of 0x30 has bits 4 and 5 set and gives attribute 4. An
        // empty mask gives 32.
        value = 32;
        for (u32 bit = 0; bit < 32; ++bit)
            if (field & (1u << bit)) {
                value = bit;
                break;
            }
    }
    // The old fine attributes fold onto their coarse partners, 24 to 4 and 25 to 5, and the
    // difference moves into the channel type. That is why the type is passed by pointer and must
    // be read before the attribute.
    if (value == 24 || value == 25) {
        *type = (*type | channel_fine) & ~channel_coarse;
        return static_cast<int32_t>(value - 20);
    }
    return value > 63 ? 0 : static_cast<int32_t>(value);
}

// A channel needs one of the two precedence flags, so one that has neither becomes LTP. Bits
// outside the mask are dropped, and the top three bits survive only from records above version 75.
u32 keep_channel_flags(RecordReader& r, u32 flags) {
    if (!(flags & (channel_htp | channel_ltp))) flags |= channel_ltp;
    const u32 kept = r.show_file_version > 75 ? 0x3fffffu | channel_24bit_high | 0xe0000000u
                                              : 0x3fffffu | channel_24bit_high;
    return flags & kept;
}

// A channel index from a file: indexes past the head's channels become channel 0.
u16 checked_channel(u32 index, u16 channel_count) { return index < channel_count ? static_cast<u16>(index) : 0; }

// Takes six fields in the order write_range puts them. The channel is checked here because
// link_ranges later uses it as an array index without another test.
bool read_range(RecordReader& r, AttributeRange& range, u16 channel_count) {
    range.channel = checked_channel(show_record_read_hex8(r), channel_count);
    show_record_read_text(r, range.name, 16);
    range.low = show_record_read_hex8(r);
    range.high = show_record_read_hex8(r);
    // One word carries two bytes: 0x0203 gives an auto_palette of 3 and range_flags of 2.
    const u16 flags = show_record_read_hex(r);
    range.auto_palette = static_cast<uint8_t>(flags & 0xff);
    range.range_flags = static_cast<uint8_t>(flags >> 8);
    range.value = static_cast<int32_t>(show_record_read_hex32(r));
    return true;
}

// Rebuilds each channel's view of the range list, which is its first index and a count. Ranges on
// channels 0, 0 and 2 give channel 0 first 0 and count 2, channel 2 first 2 and count 1, and
// channel 1 zeros. The pair describes one unbroken run, so it fits a list whose ranges are grouped
// by channel.
void link_ranges(Personality* p) {
    for (u16 c = 0; c < p->channel_count; ++c) {
        p->channels[c].range_count = 0;
        p->channels[c].first_range = 0;
    }
    for (u16 i = 0; i < p->range_count; ++i) {
        PersonalityChannel& ch = p->channels[p->ranges[i].channel];
        if (ch.range_count++ == 0) ch.first_range = i;
    }
}

// Presets go to the end of the list so the file order is kept.
bool read_presets(RecordReader& r, Personality* p, u16 count, bool keep) {
    // The tail points at the link to fill, not at a preset, so an empty list and a list with
    // entries are extended by the same assignment.
    PersonalityPreset** tail = &p->presets;
    while (*tail) tail = &(*tail)->next;
    for (u16 i = 0; i < count && record_has_more(r); ++i) {
        char name[16];
        show_record_read_text(r, name, sizeof name);
        u16 entries = show_record_read_hex(r);
        const u16 flags = show_record_read_hex(r);
        const u32 icon = show_record_read_hex32(r);
        // When presets are not kept, or no memory is found, the entries below are still read.
        // Skipping them would leave the reader in the middle of this preset and shift every field
        // after it.
        PersonalityPreset* preset = keep ? new_personality_preset(entries) : nullptr;
        for (u16 e = 0; e < entries && record_has_more(r); ++e) {
            // An entry naming a channel the head lacks is moved to channel 0, so the number of
            // entries stays as the record states it.
            const u32 channel = checked_channel(show_record_read_hex8(r), p->channel_count);
            const u32 value = show_record_read_hex8(r);
            if (preset) preset->entries[e] = {channel, value};
        }
        if (!preset) continue;
        std::snprintf(preset->name, sizeof preset->name, "%s", name);
        preset->preset_flags = flags;
        preset->icon = icon;
        *tail = preset;
        tail = &preset->next;
        ++p->preset_count;
    }
    return true;
}

void write_range(RecordWriter& w, const AttributeRange& g) {
    show_record_printf(w, "%04x,\"%s\",%04x,%04x,%04x,%08x,\r\n", g.channel, show_record_text(w, g.name, 15), g.low,
                       g.high, range_type_word(g), static_cast<u32>(g.value));
}

// Each preset states its entry count before its channel and value pairs, since read_presets needs
// the count to allocate the preset and to know where the next one starts.
void write_presets(RecordWriter& w, const Personality* p) {
    for (const PersonalityPreset* s = p->presets; s; s = s->next) {
        show_record_printf(w, "\"%s\",%04x,%04x,%08x,", show_record_text(w, s->name, 15), s->entry_count,
                           s->preset_flags, s->icon);
        for (u16 e = 0; e < s->entry_count; ++e)
            show_record_printf(w, "%04x,%04x,", s->entries[e].channel, s->entries[e].value);
        show_record_printf(w, "\r\n");
    }
}

// Decides whether a record holds the block of dependencies after its macros. Nothing in the record
// announces that block, so the writer and the reader both ask this of the same ranges, and the
// reader can ask only once the ranges are in.
bool dependent_ranges_present(const Personality* p) {
    for (u16 i = 0; i < p->range_count; ++i)
        if (range_is_dependent(p->ranges[i])) return true;
    return false;
}

// Steps over a companion that is not wanted, so that the parent's remaining fields are read from
// the right place. It starts just after the channel count, and the four reads below are the range,
// preset and macro counts and the options.
void drop_companion_rest(RecordReader& r, u16 channels) {
    const u16 ranges = show_record_read_hex(r);
    const u16 presets = show_record_read_hex(r);
    show_record_read_hex(r);
    show_record_read_hex32(r);
    // A companion channel is nine fields (name, type, attribute, locate, type2, default, lowlight,
    // highlight, icon) and a range is six. Ten channels therefore mean 90 fields to pass. A field
    // added to write_companion has to be counted here too.
    for (u32 i = 0; i < channels * 9u && record_has_more(r); ++i) show_record_read_hex32(r);
    for (u32 i = 0; i < ranges * 6u && record_has_more(r); ++i) show_record_read_hex32(r);
    for (u16 i = 0; i < presets && record_has_more(r); ++i) {
        char name[16];
        show_record_read_text(r, name, sizeof name);
        const u16 entries = show_record_read_hex(r);
        show_record_read_hex(r);
        show_record_read_hex32(r);
        for (u32 e = 0; e < entries * 2u && record_has_more(r); ++e) show_record_read_hex(r);
    }
}

// The file name alone is enough for a match. Otherwise manufacturer, short name and mode must all
// agree, which finds a head type whose file was renamed. Upper and lower case count as equal.
bool names_match(const Personality* t, const char* file_name, const char* manufacturer, const char* short_name,
                 const char* mode) {
    if (strcasecmp(t->file_name, file_name) == 0) return true;
    return strcasecmp(t->manufacturer, manufacturer) == 0 && strcasecmp(t->short_name, short_name) == 0 &&
           strcasecmp(t->mode, mode) == 0;
}

// False when the record ended before every channel the count claims was read.
bool read_channels(RecordReader& r, Personality* p) {
    u16 c = 0;
    // The index outlives the loop because it shows afterwards how many channels the record really
    // held.
    for (; c < p->channel_count && record_has_more(r); ++c) {
        PersonalityChannel& ch = p->channels[c];
        ch = PersonalityChannel{};   // a replaced head type keeps nothing of its old channels
        show_record_read_text(r, ch.name, 16);
        ch.type = keep_channel_flags(r, show_record_read_hex32(r));
        ch.attribute = convert_attribute(r, show_record_read_hex32(r), &ch.type);
        // Records up to version 6 hold 24 further values per channel, which are read only to reach
        // the next channel.
        if (r.show_file_version <= 6)
            for (int i = 0; i < 24; ++i) show_record_read_hex8(r);
        ch.element = 0;
    }
    const u16 locates = show_record_read_hex(r);
    for (u16 i = 0; i < locates && record_has_more(r); ++i) {
        const u16 index = show_record_read_hex(r);
        const u16 value = show_record_read_hex(r);
        // Bit 0x100 marks a locate level as set, which tells a locate at zero (0x100) from no
        // locate at all (0). A stored 7f becomes 0x17f. Pairs for a channel the head lacks are
        // dropped, not moved to channel 0, where they would overwrite a real level.
        if (index < p->channel_count) p->channels[index].locate = static_cast<u16>(0x100 | (value & 0xff));
    }
    return c == p->channel_count;
}

// Reads the middle of a record in its fixed order: ranges, presets, macros, then the dependencies
// of the ranges. Companions use it as well, with a macro count of 0.
bool read_ranges_presets_macros(RecordReader& r, Personality* p, u16 ranges, u16 presets, u16 macros) {
    if (ranges) {
        p->ranges = new_attribute_ranges(ranges);
        if (!p->ranges) return false;
        p->range_count = ranges;
        for (u16 i = 0; i < ranges; ++i) read_range(r, p->ranges[i], p->channel_count);
        // Without channels there is no array to link into, although each range then still names
        // channel 0.
        if (p->channel_count) link_ranges(p);
    }
    read_presets(r, p, presets, true);
    PersonalityMacro** tail = &p->macros;
    for (u16 i = 0; i < macros && record_has_more(r); ++i) {
        char name[16];
        show_record_read_text(r, name, sizeof name);
        const u32 steps = show_record_read_hex8(r);
        const u32 channels = show_record_read_hex8(r);
        // The data is one index per channel followed by one row per step, each row a byte longer
        // than the channel count. Two channels and three steps give 3 * 4 - 1 = 11 bytes: 2
        // indexes and 3 rows of 3. Both counts are single bytes, which is what keeps the size
        // within 16 bits.
        const u32 bytes = (channels + 1) * (steps + 1) - 1;  // at most 65535
        PersonalityMacro* m = new_personality_macro(static_cast<u16>(bytes));
        // The bytes are taken from the record even when the macro could not be allocated, so the
        // next macro starts at its name.
        for (u32 b = 0; b < bytes && record_has_more(r); ++b) {
            const uint8_t v = show_record_read_hex8(r);
            if (m) m->data[b] = v;
        }
        if (!m) continue;
        std::snprintf(m->name, sizeof m->name, "%s", name);
        m->step_count = static_cast<u16>(steps);
        m->channel_count = static_cast<u16>(channels);
        *tail = m;
        tail = &m->next;
        ++p->macro_count;
    }
    // The range flags read above decide whether this block follows, so it cannot be moved ahead of
    // the ranges.
    if (dependent_ranges_present(p)) {
        const u16 count = show_record_read_hex(r);
        for (u16 i = 0; i < count && record_has_more(r); ++i) {
            const u16 index = show_record_read_hex(r);
            const uint8_t channel = show_record_read_hex8(r);
            const uint8_t range = show_record_read_hex8(r);
            // Only the index into this head's own range list is checked here. The channel and
            // value are stored as read.
            if (index < p->range_count) {
                p->ranges[index].dep_channel = channel;
                p->ranges[index].dep_value = range;
            }
        }
    }
    return true;
}

void read_tail_groups(RecordReader& r, Personality* p, bool from_library_pack, bool strict);

// Raised for the length of one read_personality_record_for_import call. While it is up,
// read_personality_record gives null for head types the import did not select.
bool import_filter_active = false;

bool intensity_attribute(int32_t a) { return a == 0 || a == 1; }
// Kept apart from other attributes by derive_level_words, which gives position channels no
// highlight so that highlighting a head does not move it.
bool position_attribute(int32_t a) { return a == 4 || a == 5 || (a >= 46 && a <= 51); }

// Files of version 76 and older: amber and white mixing as the heads of that time meant them.
void derive_colour_mixing(Personality* p) {
    if (p->options2 & 0x10) {
        p->options |= person_amber_mix | person_white_mix;
    } else if (p->options & person_white_mix) {
        // In these records white mixing implied amber mixing, so the amber option is added.
        p->options |= person_amber_mix;
    } else if (p->options & person_amber_mix) {
        // With amber alone marked, the channel names settle whether white is meant too: a channel
        // of attribute 19 or 27 called "Warm White" adds the white option, while one called
        // "Amber" changes nothing.
        for (u16 c = 0; c < p->channel_count; ++c) {
            const PersonalityChannel& ch = p->channels[c];
            if (ch.attribute != 19 && ch.attribute != 27) continue;
            char lower[16];
            for (size_t i = 0; i < sizeof lower; ++i) lower[i] = char(std::tolower(uint8_t(ch.name[i])));
            // The name is copied at its full 16 bytes, so the last one is forced to zero to keep
            // the search inside the buffer.
            lower[15] = 0;
            if (std::strstr(lower, "white")) p->options |= person_white_mix;
        }
    }
}

// Files of version 23 and older carry no default, lowlight or highlight words.
void derive_level_words(Personality* p) {
    // The locate level is the only level such a record has, and the other words are made from it.
    // An intensity located at 0x1ff gets default 0x100 (set, at zero) and highlight 0x1ff. A pan
    // located at 0x180 gets default 0x180 and no highlight. A channel without a locate ends with
    // no highlight and no lowlight.
    for (u16 c = 0; c < p->channel_count; ++c) {
        PersonalityChannel& ch = p->channels[c];
        ch.lowlight = ch.highlight = 0;
        ch.type2 = 0;
        ch.default_level = ch.locate;
        if (!(ch.locate & 0x100)) continue;
        if (intensity_attribute(ch.attribute)) ch.default_level = 0x100;
        if (!position_attribute(ch.attribute)) ch.highlight = ch.locate;
    }
}

// Files before version 25: lowlights from a preset named "blue", else a half-level intensity.
void derive_lowlights(Personality* p) {
    // One lowlight marked as set means the record brought its own, and then none of them is
    // touched.
    for (u16 c = 0; c < p->channel_count; ++c)
        if (p->channels[c].lowlight & 0x100) return;
    const PersonalityPreset* blue = nullptr;
    for (const PersonalityPreset* q = p->presets; q && !blue; q = q->next)
        if (strcasecmp(q->name, "blue") == 0) blue = q;
    // Entry values are bytes, and adding 0x100 marks them as set: a preset value of 0x40 becomes a
    // lowlight of 0x140. The entry's channel is checked before it is used as an index.
    if (blue)
        for (u16 e = 0; e < blue->entry_count; ++e)
            if (blue->entries[e].channel < p->channel_count)
                p->channels[blue->entries[e].channel].lowlight = uint16_t(blue->entries[e].value | 0x100);
    // Runs after the preset was applied, so intensity takes this value even if the preset named
    // it. With a blue preset the lamp stays at its highlight level and the colour makes the
    // lowlight; without one 0x180 stands for level 128 of 255.
    for (u16 c = 0; c < p->channel_count; ++c) {
        PersonalityChannel& ch = p->channels[c];
        if (ch.attribute == 0) ch.lowlight = blue ? ch.highlight : 0x180;
    }
}

// Files of version 59 and older carry no element numbers: a Duplicate head numbers the repeats
// of each attribute in channel order, from 1 when they share one name, else from 0.
void derive_duplicate_elements(Personality* p) {
    // Channels with either flag stay out of the count, since a fine channel repeats its partner's
    // attribute and would make a single pair look like two elements.
    constexpr uint32_t fine_flags = channel_fine | 0x2000000u;
    uint32_t count[64] = {}, differing[64] = {}, next[64] = {};
    const char* first_name[64] = {};
    for (u16 c = 0; c < p->channel_count; ++c) {
        const PersonalityChannel& ch = p->channels[c];
        if ((ch.type & fine_flags) || ch.attribute < 0 || ch.attribute > 63) continue;
        const int a = ch.attribute;
        // Names are compared with the first one seen for the attribute, ignoring case. One that
        // differs is enough to change where the numbering starts.
        if (!count[a]++) first_name[a] = ch.name;
        else if (strcasecmp(first_name[a], ch.name) != 0) ++differing[a];
    }
    // Three channels all named "Red" become elements 1, 2 and 3. If they are named "Red", "Red 1"
    // and "Red 2" they become 0, 1 and 2.
    for (int a = 0; a < 64; ++a) next[a] = differing[a] ? 0 : 1;
    for (u16 c = 0; c < p->channel_count; ++c) {
        PersonalityChannel& ch = p->channels[c];
        // A fine channel shares the element of the channel just before it, so this pass must run
        // in channel order, with the partner already numbered.
        if (ch.type & channel_fine) {
            if (c > 0) ch.element = p->channels[c - 1].element;
            continue;
        }
        // An attribute that occurs once is not repeated and keeps the element it has, which
        // read_channels set to 0.
        if (ch.attribute < 0 || ch.attribute > 63 || count[ch.attribute] < 2) continue;
        ch.element = uint16_t(next[ch.attribute]++);
    }
}

// A show's patch names its head types by the ids its records prescribe. A head type the show did
// not bring and no head uses (the one the patch window or the head editor holds across the load)
// gives way to the show's type of its id and takes a free id; without a free id the clash stays.
void make_way_for_prescribed_id(u16 id, const char* file_name) {
    // The range test comes before the table lookup because the id is its index. An id already read
    // in this load belongs to the show, so its holder is not moved.
    if (id == 0 || id > max_personality_id || show_load_state.head_type_read[id]) return;
    Personality* held = find_personality_by_id(id);
    // A head type in use keeps its id, as heads depend on it. One with the same file name is the
    // very type the record describes and needs no new id.
    if (!held || held->usage_count || strcasecmp(held->file_name, file_name) == 0) return;
    const u16 free_id = next_free_personality_id();
    // Values below 2 or above the maximum mean that no free id was found.
    if (free_id < 2 || free_id > max_personality_id) return;
    // Remap entries that led to the held type under its old id must follow it to the new one.
    // Otherwise they would end at the type the show is about to register there.
    for (u16& to : show_load_state.personality_id_remap)
        if (to == id) to = free_id;
    held->id = free_id;
}

// Called just after a registration, so that a later record with the same id does not make this
// type give way.
void note_head_type_read(const Personality* p) {
    if (p && p->id <= max_personality_id) show_load_state.head_type_read[p->id] = true;
}

}  // namespace

// Reads only as far as the names and leaves the reader there. The three name buffers are filled
// whether or not a match is found, so the caller can name the head type that is missing. The first
// match in the registry's list is returned, and null also covers a record that failed.
Personality* find_loaded_personality_for_record(RecordReader& r, char* manufacturer, char* short_name, char* mode) {
    show_record_read_hex(r);
    char file_name[50];
    read_names(r, file_name, manufacturer, mode, short_name);
    if (r.record_failed) return nullptr;
    for (Personality* p = personality_list; p; p = p->next)
        if (names_match(p, file_name, manufacturer, short_name, mode)) return p;
    return nullptr;
}

// A non-strict read into the registry with the import's selection applied. Null means either a
// failed record or a head type that was not selected. The id is stored before the selection is
// tested, so file_id is set for a skipped type too.
Personality* read_personality_record_for_import(RecordReader& r, uint16_t* file_id) {
    import_filter_active = true;
    Personality* p = read_personality_record(r, false, file_id, nullptr, false, false);
    import_filter_active = false;
    return p;
}

// The result comes from one of three sources: a private copy the caller must free (detached), the
// given head type refilled (replace), or the registry. If the registry already knows the type,
// that one is returned and the rest of the record stays unread, so the caller has to skip to its
// end.
Personality* read_personality_record(RecordReader& r, bool strict, uint16_t* file_id, Personality* replace,
                                     bool from_library_pack, bool detached) {
    // A head type is replaced in place, its contents cleared before the record fills them: a
    // record from memory is read once aside first, so a damaged one leaves the head type whole.
    if (replace && !detached && !r.file) {
        // The copy has a read position of its own, so the real read below still begins at the
        // start of the record. Two readers on one open file would share the file's position, which
        // is why files are excluded here and read_personality_file makes its trial by reading the
        // file twice.
        auto trial = std::make_unique<RecordReader>(r);
        Personality* whole = read_personality_record(*trial, strict, file_id, nullptr, from_library_pack, true);
        if (!whole) {
            r = *trial;   // consumed as the failed read would have
            return nullptr;
        }
        free_personality(whole);
    }
    const u16 id = show_record_read_hex(r);
    if (file_id) *file_id = id;
    char file_name[50], manufacturer[50], mode[50], short_name[16];
    read_names(r, file_name, manufacturer, mode, short_name);
    const u16 channels = show_record_read_hex(r);
    // Tested before the count is put to use: a count from a failed record must not size an
    // allocation.
    if (r.record_failed) return nullptr;
    // A head is patched into one universe: more channels than that is a damaged record, whose
    // count would otherwise allocate and index a head of up to 65,535 channels.
    if (channels > head_channel_cap) {
        show_record_parse_error(r, "Channel count out of range");
        return nullptr;
    }
    // A strict read indexes the load tables by this id and prescribes it to the registry, so an id
    // beyond the maximum ends the read.
    if (strict && id > max_personality_id) {
        show_record_parse_error(r, "Personality ID oor");
        return nullptr;
    }
    // The selection is tested before anything is registered, so a head type left out of the import
    // leaves no trace in the registry.
    if (import_filter_active && !import_personality_selected(manufacturer, short_name, mode))
        return nullptr;

    Personality* p = nullptr;
    if (detached) {
        // A detached head type does not enter the registry or the load tables, and every failure
        // from here on has to free it.
        p = new_personality(channels);
        if (!p) return nullptr;
        if (channels) {
            p->channels = new_personality_channels(channels);
            if (!p->channels) {
                free_personality(p);
                return nullptr;
            }
        }
        p->channel_count = channels;
    } else if (replace) {
        // The channel array is reused in place, so the count must be the same, and the names must
        // show that this is the same head type.
        if (replace->channel_count != channels ||
            !names_match(replace, file_name, manufacturer, short_name, mode)) {
            show_record_parse_error(r, "Replace personality mismatch");
            return nullptr;
        }
        // Comes after the checks above, so a record that does not fit leaves the head type's
        // contents alone.
        clear_personality_contents(replace);
        p = replace;
    } else {
        // The registry gets a copy of the id to work on, so the id from the file is still at hand
        // for the remap and dimmer entries below.
        u16 registered = id;
        Personality* found = nullptr;
        // Must happen before registration, while the id can still be freed for the type the show
        // prescribes.
        if (strict) make_way_for_prescribed_id(id, file_name);
        if (!register_personality(file_name, &registered, channels, strict, &found)) {
            // Remembers that the file's id stands for a head type loaded under another one, so
            // that references by the file's number can be led to it. Only ids up to 100 are
            // entered.
            if (found && id <= 100 && found->id != 0) show_load_state.personality_id_remap[id] = found->id;
            return found;
        }
        p = found;
        if (strict) note_head_type_read(p);
        // The type ended up at id 1 although the file used another number, and that number is kept
        // for the rest of the load.
        if (p->id == 1 && id != 1) show_load_state.generic_dimmer_file_id = id;
    }
    if (p->channel_count && !p->channels) return detached ? (free_personality(p), nullptr) : nullptr;

    std::snprintf(p->file_name, sizeof p->file_name, "%s", file_name);
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", manufacturer);
    std::snprintf(p->mode, sizeof p->mode, "%s", mode);
    std::snprintf(p->short_name, sizeof p->short_name, "%s", short_name);
    // The mode serves as the description until the tail replaces it, which happens for records
    // above version 25.
    std::snprintf(p->description, sizeof p->description, "%s", mode);
    // A link left from earlier contents is cut here, and read_companion_record sets it again if
    // the record brings a companion.
    p->other_part = nullptr;

    u16 ranges = 0, presets = 0, macros = 0;
    // These defaults stand for records up to version 5, which lack the whole group of counts,
    // ranges and options read below.
    p->dmx_divby = 1;
    p->dmx_min = 1;
    p->dmx_max = 512;
    if (r.show_file_version > 5) {
        ranges = show_record_read_hex(r);
        macros = show_record_read_hex(r);
        if (r.show_file_version > 6) presets = show_record_read_hex(r);
        p->pan_range = show_record_read_hex(r);
        p->tilt_range = show_record_read_hex(r);
        p->dmx_divby = show_record_read_hex(r);
        p->dmx_min = show_record_read_hex(r);
        p->dmx_max = show_record_read_hex(r);
        p->options = show_record_read_hex32(r);
    }
    // Each channel has at most one range per DMX value.
    if (ranges > std::max<u32>(p->channel_count, 1) * 256u) {
        show_record_parse_error(r, "Range count out of range");
        ranges = 0;
    }
    if (from_library_pack) p->options |= person_library_marks;
    // Channels the count claims but the record does not hold: the file was cut or damaged.
    if (!read_channels(r, p)) {
        // Who owns the head type decides its fate. A detached one is freed, a newly registered one
        // is released from the registry, and a replaced one stays because others still hold it.
        show_record_parse_error(r, "Count beyond end of record");
        if (detached) free_personality(p);
        else if (p != replace) release_unused_personality(p, false);
        return nullptr;
    }
    if (r.show_file_version <= 76) derive_colour_mixing(p);
    if (r.show_file_version > 6) {
        if (!read_ranges_presets_macros(r, p, ranges, presets, macros)) {
            show_record_parse_error(r, "Out of space for person data");
        }
    }
    read_tail_groups(r, p, from_library_pack, strict);
    // Has to follow the tail, which fills the lowlight words it tests and the highlight words it
    // copies.
    if (r.show_file_version < 25) derive_lowlights(p);
    // Without channels a head type makes sense only as a multi-patch with slots. Otherwise the
    // error is reported, but the type is still returned.
    if (!p->channel_count && !p->slot_count) {
        char text[160];
        std::snprintf(text, sizeof text, "%s %s %s no chans", p->manufacturer, p->short_name, p->mode);
        show_record_parse_error(r, text);
    }
    // Changes default and locate levels, so it comes before the channels are finalised.
    upgrade_media_output_levels(p);
    finalise_personality_channels(p);
    // A head type read aside (the head index, a file looked into) is no change to the show; the
    // index is read on the library job's thread besides.
    if (!detached) show_changed_mark = true;
    return p;
}

void upgrade_media_output_levels(Personality* p) {
    // The media server's output head type was delivered with the wrong defaults on its layer
    // channels 24-39; a file that still holds exactly those gets the corrected ones once.
    constexpr u16 first = 23, count = 16;
    // Bit 0x100 marks a level as set, so 0x100 is a set zero and 0x1FF a set full.
    static constexpr u16 corrected[count] = {0x100, 0x100, 0x1FF, 0x1FF, 0x100, 0x100, 0x100, 0x100,
                                             0x1FF, 0x1FF, 0x1FF, 0x1FF, 0x1FF, 0x1FF, 0x100, 0x100};
    if (!p || p->channel_count != 50 || strcasecmp(p->manufacturer, "Stelmar") != 0 || strcasecmp(p->mode, "Output") != 0)
        return;
    // All sixteen levels must match before any is changed, so a head type with even one edited
    // level stays as it is. Of the sixteen, the second and fourth are expected at 0x100 and the
    // rest at 0x180. After the correction the first is 0x100, so a second pass stops at once and
    // changes nothing.
    for (u16 i = 0; i < count; ++i) {
        const u16 expected = (i == 1 || i == 3) ? 0x100 : 0x180;
        if (p->channels[first + i].default_level != expected) return;
    }
    for (u16 i = 0; i < count; ++i) p->channels[first + i].default_level = p->channels[first + i].locate = corrected[i];
}

namespace {

// Works through the groups in the order in which they were added to the record, each behind its
// version test. Fields have no labels, so a group read under the wrong version shifts all that
// follow. A new group belongs at the end with a threshold of its own, and older records need a
// default for it.
void read_tail_groups(RecordReader& r, Personality* p, bool from_library_pack, bool strict) {
    const uint16_t v = r.show_file_version;
    if (v > 19) {
        p->head_file_word = show_record_read_hex32(r);
        // Channel icons, then one icon for each macro in the list, in the order the macros were
        // read.
        for (u16 c = 0; c < p->channel_count; ++c) p->channels[c].icon = show_record_read_hex32(r);
        for (PersonalityMacro* m = p->macros; m; m = m->next) m->icon = show_record_read_hex32(r);
    }
    if (v > 23) {
        show_record_read_text(r, p->other_file_name, sizeof p->other_file_name);
        p->part_word = show_record_read_hex32(r);
        p->element_count = show_record_read_hex(r);
        p->part_channels = show_record_read_hex(r);
        p->grid_width = show_record_read_hex(r);
        p->grid_height = show_record_read_hex(r);
        p->element_order = show_record_read_hex(r);
        for (u16 c = 0; c < p->channel_count; ++c) {
            PersonalityChannel& ch = p->channels[c];
            ch.type2 = show_record_read_hex32(r);
            ch.default_level = show_record_read_hex(r);
            ch.lowlight = show_record_read_hex(r);
            ch.highlight = show_record_read_hex(r);
        }
    } else {
        // Older records have none of these words. They are zeroed so that a reused head type keeps
        // no stale values, and the channel levels are worked out from the locates.
        p->other_file_name[0] = 0;
        p->part_word = 0;
        p->element_count = p->part_channels = p->grid_width = p->grid_height = p->element_order = 0;
        derive_level_words(p);
    }
    if (v > 25) show_record_read_text(r, p->description, sizeof p->description);
    // Head files before version 32 carry no sub-heads, media-server data or names for the external
    // visualisers, and their encoder positions predate today's encoder pages.
    if (v <= 31) {
        p->wysiwyg_name[0] = p->capture_make[0] = p->capture_name[0] = 0;
        p->dimmer_curve = p->media_server_type = 0;
        for (u16 c = 0; c < p->channel_count; ++c) {
            PersonalityChannel& ch = p->channels[c];
            // The low byte of type2 holds the encoder position, and the other bits are kept.
            // Masking the attribute with 63 keeps the index inside a table of 64.
            ch.type2 = (ch.type2 & ~0xffu) | default_encoder_position[ch.attribute & 63];
        }
        // Follows the clearing of the names, so anything the index supplies is not wiped again.
        copy_external_names_from_index(p, false);
    }
    if (v > 31) {
        // The slot count stands ahead of the names and media fields, but the slots themselves come
        // after them, so it is held until then.
        const u16 slots = show_record_read_hex(r);
        show_record_read_text(r, p->wysiwyg_name, sizeof p->wysiwyg_name);
        show_record_read_text(r, p->capture_make, sizeof p->capture_make);
        show_record_read_text(r, p->capture_name, sizeof p->capture_name);
        p->dimmer_curve = show_record_read_hex(r);
        // Curve numbers from 17 up are unknown here and fall back to curve 0. The framing type
        // further down is treated the same way from 6 up.
        if (p->dimmer_curve >= 17) p->dimmer_curve = 0;
        p->media_server_type = show_record_read_hex(r);
        p->media_server_version = show_record_read_hex(r);
        p->media_head_number_index = show_record_read_hex(r);
        p->media_layer_count = show_record_read_hex(r);
        p->media_options = show_record_read_hex32(r);
        // The count is stored only together with its table. If the table could not be allocated,
        // the slots are read into a throwaway one to keep the reader in step.
        MultiPatchSlot* table = slots ? new_multi_patch_slots(slots) : nullptr;
        if (table) {
            p->slots = table;
            p->slot_count = slots;
        }
        for (u16 i = 0; i < slots && record_has_more(r); ++i) {
            MultiPatchSlot dropped{};
            MultiPatchSlot& s = table ? table[i] : dropped;
            show_record_read_text(r, s.head_file, sizeof s.head_file);
            show_record_read_text(r, s.manufacturer, sizeof s.manufacturer);
            show_record_read_text(r, s.short_name, sizeof s.short_name);
            show_record_read_text(r, s.mode, sizeof s.mode);
            s.slot_word = show_record_read_hex32(r);
            s.head_number_index = show_record_read_hex(r);
            s.head_count = show_record_read_hex(r);
            s.dmx_offset = show_record_read_hex(r);
            s.head_number_offset = show_record_read_hex(r);
        }
    }
    // The counter starts at 1, and a stored 0 is raised to 1 as well, so a head type that was read
    // does not show 0.
    p->change_counter = 1;
    if (v > 35) {
        p->change_counter = static_cast<int32_t>(show_record_read_hex32(r));
        if (p->change_counter == 0) p->change_counter = 1;
    }
    // A default for records up to version 43; later ones carry the old file name and overwrite it
    // below.
    std::snprintf(p->old_file_name, sizeof p->old_file_name, "%s", p->file_name);
    if (v <= 43) {
        // The companion's names were added later; older files name the companion by its file only.
        split_head_file_name(p->other_file_name, p->other_manufacturer, sizeof p->other_manufacturer,
                             p->other_short_name, sizeof p->other_short_name, p->other_mode, sizeof p->other_mode);
        p->rot_speed_slow = p->rot_speed_fast = p->zoom_narrow = p->zoom_wide = p->strobe_slow = p->strobe_fast = 0;
        p->framing_type = 0;
    }
    if (v > 43) {
        show_record_read_text(r, p->other_manufacturer, sizeof p->other_manufacturer);
        show_record_read_text(r, p->other_short_name, sizeof p->other_short_name);
        show_record_read_text(r, p->other_mode, sizeof p->other_mode);
        p->rot_speed_slow = show_record_read_float(r);
        p->rot_speed_fast = show_record_read_float(r);
        p->zoom_narrow = show_record_read_float(r);
        p->zoom_wide = show_record_read_float(r);
        p->strobe_slow = show_record_read_float(r);
        p->strobe_fast = show_record_read_float(r);
        show_record_read_text(r, p->old_file_name, sizeof p->old_file_name);
        p->framing_type = show_record_read_hex(r);
        if (p->framing_type >= 6) p->framing_type = 0;
    }
    if (v > 49) {
        p->shape = show_record_read_hex32(r) & 0xff;
        int16_t* dims[] = {&p->base_width, &p->base_depth, &p->base_height, &p->head_width,
                           &p->head_height, &p->opening_width, &p->total_height};
        // The sizes are signed 16-bit values stored as their bit pattern, so a stored ffff comes
        // back as -1. The order of this list is the order of the fields in the record.
        for (int16_t* d : dims) *d = static_cast<int16_t>(show_record_read_hex(r));
        p->weight = show_record_read_float(r);
        u32* words[] = {&p->clamp_type, &p->clamp_position, &p->lamp_type, &p->min_lumens, &p->max_lumens,
                        &p->power_position, &p->power_type, &p->min_voltage, &p->max_voltage,
                        &p->min_current, &p->max_current, &p->controls_position, &p->network,
                        &p->dmx_connectors};
        // Fourteen words in a fixed order that write_personality_record repeats over two lines.
        // Inserting one in the list alone would shift the companion and all that follows.
        for (u32* word : words) *word = show_record_read_hex32(r);
    }
    u32 companions = 0;
    if (v > 50) {
        // The first companion stands before the options2 and filters words and any others after
        // them, so the reading is split around those two.
        companions = show_record_read_hex32(r);
        if (companions >= 1) read_companion_record(r, p, from_library_pack, strict, 0);
    }
    if (v > 52) {
        p->options2 = show_record_read_hex32(r);
        p->filters = show_record_read_hex32(r);
    }
    // Further companions are read and dropped; the count is bounded by what is left to read.
    for (u32 i = 1; i < companions && record_has_more(r); ++i)
        read_companion_record(r, p, from_library_pack, strict, static_cast<int>(std::min<u32>(i, 2)));
    // The bit follows the companion count just read, whatever the stored options2 word said. It
    // must therefore come after that word is read.
    if (companions >= 1) p->options2 |= 0x8;
    else p->options2 &= ~0x8u;
    if (v > 59) {
        p->dmx_offset = show_record_read_hex(r);
        u16 highest = 0;
        // For a Duplicate head type the highest element number becomes the element count,
        // replacing the one read earlier: elements 1, 2, 3, 1, 2, 3 give 3.
        for (u16 c = 0; c < p->channel_count; ++c) {
            p->channels[c].element = show_record_read_hex(r);
            highest = std::max(highest, p->channels[c].element);
        }
        if (p->options & person_duplicate) p->element_count = highest;
    } else {
        p->dmx_offset = 0;
        if (p->options & person_duplicate) derive_duplicate_elements(p);
    }
    if (v > 80) {
        p->esta_manufacturer_id = show_record_read_hex(r);
        p->rdm_model_id = show_record_read_hex(r);
        p->rdm_personality = show_record_read_hex(r);
        p->file_version = static_cast<int32_t>(show_record_read_hex32(r));
        p->save_date = static_cast<int32_t>(show_record_read_hex32(r));
    }
    // A refilled head type may still own entries from before. They are freed and the pointer and
    // count reset first, so each early return below leaves a consistent empty list.
    free_personality_elements(p->element_entries);
    p->element_entries = nullptr;
    p->element_entry_count = 0;
    if (v > 84) {
        const u16 count = show_record_read_hex(r);
        // A zero count is the last field of the group, and no value count follows it.
        if (count == 0) return;
        const u16 values = show_record_read_hex(r);
        PersonalityElement* elements = new_personality_elements(count);
        if (!elements) return;
        p->element_entries = elements;
        p->element_entry_count = count;
        for (u16 e = 0; e < count && record_has_more(r); ++e) {
            PersonalityElement& el = elements[e];
            el.element_word = show_record_read_hex32(r);
            float* fields[] = {&el.x, &el.y, &el.z, &el.x_rotation, &el.y_rotation, &el.z_rotation,
                               &el.radius, &el.width, &el.scale};
            // The value count includes the element word, so 10 gives nine floats. With 12 there
            // are eleven, of which the last two are read and dropped. With fewer than 10 the
            // remaining fields keep the values they were allocated with.
            for (u16 i = 0; i + 1 < values && record_has_more(r); ++i) {
                const float f = show_record_read_float(r);
                if (i < 9) *fields[i] = f;
            }
        }
    }
}

}  // namespace

// Returns 1 when a new companion was registered, filled and linked to the parent, and 0 when its
// fields were only passed over. In both cases the parent's next field should come next, so each
// early exit first drops the rest.
int read_companion_record(RecordReader& r, Personality* parent, bool from_library_pack, bool strict, int index) {
    u16 id = show_record_read_hex(r);
    char file_name[50], manufacturer[50], mode[50], short_name[16];
    read_names(r, file_name, manufacturer, mode, short_name);
    const u16 channels = show_record_read_hex(r);
    // An id of 0 without a manufacturer is an empty entry. Any companion after the first is
    // dropped too, since a parent has a single other_part link.
    if ((id == 0 && !manufacturer[0]) || channels == 0 || channels > max_companion_channels || index >= 1) {
        drop_companion_rest(r, channels);
        return 0;
    }
    Personality* c = nullptr;
    if (strict) make_way_for_prescribed_id(id, file_name);
    // Registration may give the companion another id than the file's, which is why the id is
    // passed by address. A result of 0 means that no new type was made, though an existing one may
    // have been found.
    const bool created = register_personality(file_name, &id, channels, strict, &c) != 0;
    if (created && strict) note_head_type_read(c);
    if (!created || !c || !c->channels) {
        // A companion already loaded under this file name stays the parent's companion, so a
        // re-read head type does not lose its link.
        if (c && strcasecmp(c->file_name, file_name) == 0) parent->other_part = c;
        drop_companion_rest(r, channels);
        return 0;
    }
    std::snprintf(c->manufacturer, sizeof c->manufacturer, "%s", manufacturer);
    std::snprintf(c->mode, sizeof c->mode, "%s", mode);
    std::snprintf(c->short_name, sizeof c->short_name, "%s", short_name);
    c->other_part = nullptr;
    const u16 ranges = show_record_read_hex(r);
    const u16 presets = show_record_read_hex(r);
    show_record_read_hex(r);  // companions carry no macros
    c->options = show_record_read_hex32(r);
    if (from_library_pack) c->options |= person_library_marks;
    // The array was registered with exactly this many channels, at most 128, so the loop stays
    // inside it.
    for (u16 i = 0; i < channels; ++i) {
        PersonalityChannel& ch = c->channels[i];
        show_record_read_text(r, ch.name, 16);
        ch.type = show_record_read_hex32(r);
        // As with ordinary channels, one without a precedence flag is treated as LTP.
        if (!(ch.type & (channel_htp | channel_ltp))) ch.type |= channel_ltp;
        const u32 attribute = show_record_read_hex32(r);
        ch.attribute = attribute > 63 ? 0 : static_cast<int32_t>(attribute);
        ch.locate = show_record_read_hex(r);
        ch.type2 = show_record_read_hex32(r);
        ch.default_level = show_record_read_hex(r);
        ch.lowlight = show_record_read_hex(r);
        ch.highlight = show_record_read_hex(r);
        ch.icon = show_record_read_hex32(r);
    }
    read_ranges_presets_macros(r, c, ranges, presets, 0);
    parent->other_part = c;
    finalise_personality_channels(c);
    // The head type it belongs to marks the show when it enters it.
    return 1;
}

namespace {

// A companion is written only if it has channels, its id is within the limit and the parent really
// is a two-part head. Otherwise the record holds a companion count of 0.
bool companion_written(const Personality* p) {
    const Personality* c = p->other_part;
    return c && c->channel_count && c->id <= max_personality_id && personality_is_two_part(p);
}

// The leading 1 is the companion count that read_tail_groups takes first. The layout differs from
// a head type's own record: each channel has all nine fields on one line, and the macro count is a
// constant 0.
void write_companion(RecordWriter& w, const Personality* c) {
    show_record_printf(w, "1,%04x,\"%s\",\"%s\",\"%s\",\"%s\",\r\n", c->id, show_record_text(w, c->file_name, 49),
                       show_record_text(w, c->manufacturer, 49), show_record_text(w, c->mode, 49),
                       show_record_text(w, c->short_name, 15));
    show_record_printf(w, "%04x,%04x,%04x,%04x,%08x,\r\n", c->channel_count, c->range_count, c->preset_count, 0,
                       c->options);
    for (u16 i = 0; i < c->channel_count; ++i) {
        const PersonalityChannel& ch = c->channels[i];
        show_record_printf(w, "\"%s\",%08x,%08x,%04x,%08x,%04x,%04x,%04x,%08x,\r\n", show_record_text(w, ch.name, 15),
                           ch.type, static_cast<u32>(ch.attribute), ch.locate, ch.type2, ch.default_level,
                           ch.lowlight, ch.highlight, ch.icon);
    }
    for (u16 i = 0; i < c->range_count; ++i) write_range(w, c->ranges[i]);
    write_presets(w, c);
}

}  // namespace

// Writes every group whatever the head type's origin, so the version record ahead of it must be
// one for which the reader expects them all. Text is cut to one character less than the reader's
// buffers, 49 or 15 for most names, which leaves room for the terminating zero.
int write_personality_record(RecordWriter& w, const Personality* p) {
    show_record_printf(w, "P,%04x,\"%s\",\"%s\",\"%s\",\"%s\",\r\n", p->id, show_record_text(w, p->file_name, 49),
                       show_record_text(w, p->manufacturer, 49), show_record_text(w, p->mode, 49),
                       show_record_text(w, p->short_name, 15));
    show_record_printf(w, "%04x,%04x,%04x,%04x,%04x,%04x,%04x,%04x,%04x,%08x,\r\n", p->channel_count, p->range_count,
                       p->macro_count, p->preset_count, p->pan_range, p->tilt_range, p->dmx_divby, p->dmx_min,
                       p->dmx_max, p->options);
    for (u16 c = 0; c < p->channel_count; ++c)
        show_record_printf(w, "\"%s\",%08x,%08x,\r\n", show_record_text(w, p->channels[c].name, 15),
                           p->channels[c].type, static_cast<u32>(p->channels[c].attribute));
    // Only locates marked as set are stored, and their number has to come first so that the reader
    // knows where the pairs end. The mark itself is not written: being listed implies it.
    u16 locates = 0;
    for (u16 c = 0; c < p->channel_count; ++c) locates += (p->channels[c].locate & 0x100) ? 1 : 0;
    show_record_printf(w, "%04x,", locates);
    for (u16 c = 0; c < p->channel_count; ++c)
        if (p->channels[c].locate & 0x100) show_record_printf(w, "%04x,%04x,", c, p->channels[c].locate & 0xff);
    show_record_printf(w, "\r\n");
    for (u16 i = 0; i < p->range_count; ++i) write_range(w, p->ranges[i]);
    write_presets(w, p);
    for (const PersonalityMacro* m = p->macros; m; m = m->next) {
        show_record_printf(w, "\"%s\",%02x,\r\n%02x,", show_record_text(w, m->name, 15), m->step_count,
                           m->channel_count);
        // The same size read_ranges_presets_macros works out from the two counts. With 2 channels
        // and 3 steps there are 11 bytes, and the lines break after bytes 2, 5, 8 and 11.
        const u32 bytes = (m->channel_count + 1u) * (m->step_count + 1u) - 1;
        for (u32 b = 0; b < bytes; ++b) {
            show_record_printf(w, "%02x,", m->data[b]);
            // A line after the channel indexes and after each step.
            if (b + 1 >= m->channel_count && (b + 1 - m->channel_count) % (m->channel_count + 1u) == 0)
                show_record_printf(w, "\r\n");
        }
    }
    // The count covers the dependent ranges alone, each stored with its index in the full range
    // list so that the reader can find it again. Without any, not even a count is written.
    if (dependent_ranges_present(p)) {
        u16 count = 0;
        for (u16 i = 0; i < p->range_count; ++i) count += range_is_dependent(p->ranges[i]) ? 1 : 0;
        show_record_printf(w, "%04x,\r\n", count);
        for (u16 i = 0; i < p->range_count; ++i)
            if (range_is_dependent(p->ranges[i]))
                show_record_printf(w, "%04x,%04x,%04x,\r\n", i, p->ranges[i].dep_channel, p->ranges[i].dep_value);
    }
    show_record_printf(w, "%08x,\r\n", p->head_file_word);
    for (u16 c = 0; c < p->channel_count; ++c) show_record_printf(w, "%08x,", p->channels[c].icon);
    for (const PersonalityMacro* m = p->macros; m; m = m->next) show_record_printf(w, "%08x,", m->icon);
    show_record_printf(w, "\r\n\"%s\",%08x,%04x,%04x,%04x,%04x,%04x,\r\n", show_record_text(w, p->other_file_name, 49),
                       p->part_word, p->element_count, p->part_channels, p->grid_width, p->grid_height,
                       p->element_order);
    for (u16 c = 0; c < p->channel_count; ++c) {
        const PersonalityChannel& ch = p->channels[c];
        show_record_printf(w, "%08x,%04x,%04x,%04x,\r\n", ch.type2, ch.default_level, ch.lowlight, ch.highlight);
    }
    show_record_printf(w, "\"%s\",\r\n%04x,\"%s\",\"%s\",\"%s\",%04x,%04x,%04x,%04x,%04x,%08x,",
                       show_record_text(w, p->description, 49), p->slot_count, show_record_text(w, p->wysiwyg_name, 159),
                       show_record_text(w, p->capture_make, 49), show_record_text(w, p->capture_name, 49),
                       p->dimmer_curve, p->media_server_type, p->media_server_version, p->media_head_number_index,
                       p->media_layer_count, p->media_options);
    for (u16 i = 0; i < p->slot_count; ++i) {
        // If a slot count stands without a table, empty slots are written in its place, so the
        // record holds as many as its count promises.
        if (!p->slots) {
            show_record_printf(w, "\r\n\"\",\"\",\"\",\"\",00000000,0000,0000,0000,0000,");
            continue;
        }
        const MultiPatchSlot& s = p->slots[i];
        show_record_printf(w, "\r\n\"%s\",\"%s\",\"%s\",\"%s\",%08x,%04x,%04x,%04x,%04x,",
                           show_record_text(w, s.head_file, 49), show_record_text(w, s.manufacturer, 49),
                           show_record_text(w, s.short_name, 15), show_record_text(w, s.mode, 49), s.slot_word,
                           s.head_number_index, s.head_count, s.dmx_offset, s.head_number_offset);
    }
    show_record_printf(w, "\r\n%08x,\r\n\"%s\",\"%s\",\"%s\",\r\n%f,%f,%f,%f,%f,%f,\r\n\"%s\",%04x,",
                       static_cast<u32>(p->change_counter), show_record_text(w, p->other_manufacturer, 49),
                       show_record_text(w, p->other_short_name, 15), show_record_text(w, p->other_mode, 49),
                       static_cast<double>(p->rot_speed_slow), static_cast<double>(p->rot_speed_fast),
                       static_cast<double>(p->zoom_narrow), static_cast<double>(p->zoom_wide),
                       static_cast<double>(p->strobe_slow), static_cast<double>(p->strobe_fast),
                       show_record_text(w, p->old_file_name, 49), p->framing_type);
    // The signed sizes are cast to 16 bits first. A -1 would otherwise be printed as ffffffff
    // instead of ffff.
    show_record_printf(w, "\r\n%x,%x,%x,%x,%x,%x,%x,%x,%f,", p->shape & 0xff, static_cast<u16>(p->base_width),
                       static_cast<u16>(p->base_depth), static_cast<u16>(p->base_height),
                       static_cast<u16>(p->head_width), static_cast<u16>(p->head_height),
                       static_cast<u16>(p->opening_width), static_cast<u16>(p->total_height),
                       static_cast<double>(p->weight));
    show_record_printf(w, "\r\n%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,\r\n%x,%x,%x,", p->clamp_type, p->clamp_position,
                       p->lamp_type, p->min_lumens, p->max_lumens, p->power_position, p->power_type,
                       p->min_voltage, p->max_voltage, p->min_current, p->max_current, p->controls_position,
                       p->network, p->dmx_connectors);
    show_record_printf(w, "\r\n");
    if (companion_written(p)) write_companion(w, p->other_part);
    else show_record_printf(w, "0,");
    show_record_printf(w, "\r\n%08x,%08x,%04x,", p->options2, p->filters, p->dmx_offset);
    for (u16 c = 0; c < p->channel_count; ++c) show_record_printf(w, "%04x,", p->channels[c].element);
    show_record_printf(w, "\r\n%04x,%04x,%04x,%08x,%08x,", p->esta_manufacturer_id, p->rdm_model_id,
                       p->rdm_personality, static_cast<u32>(p->file_version), static_cast<u32>(p->save_date));
    // Without elements a single 0 ends the data, matching the reader's early return. The semicolon
    // closes the record on both paths.
    if (!p->element_entries || !p->element_entry_count) {
        show_record_printf(w, "0,\r\n;\r\n");
        return 1;
    }
    show_record_printf(w, "%04x,%04x,\r\n", p->element_entry_count, element_values_written);
    for (u16 e = 0; e < p->element_entry_count; ++e) {
        const PersonalityElement& el = p->element_entries[e];
        show_record_printf(w, "%08x,%f,%f,%f,%f,%f,%f,%f,%f,%f,\r\n", el.element_word, double(el.x), double(el.y),
                           double(el.z), double(el.x_rotation), double(el.y_rotation), double(el.z_rotation),
                           double(el.radius), double(el.width), double(el.scale));
    }
    show_record_printf(w, ";\r\n");
    return 1;
}

int write_all_personality_records(RecordWriter& w) {
    for (const Personality* p = personality_list; p; p = p->next) {
        write_personality_record(w, p);
        show_record_printf(w, "\r\n");
    }
    return 1;
}

// Returns the head type of the last P record in the file, or null. A detached result belongs to
// the caller; any other belongs to the registry or is the replaced type itself. Opening failures
// are reported on the command line unless the read is detached.
Personality* read_personality_file(const char* path, Personality* replace, bool detached) {
    // The file is read aside once before it replaces a head type in place (see the record).
    if (replace && !detached) {
        // The trial reads the whole file to its end, so a file cut short is found before the
        // existing head type is cleared.
        Personality* whole = read_personality_file(path, nullptr, true);
        if (!whole) {
            post_command_line_message("Can't open personality file", true);
            return nullptr;
        }
        free_personality(whole);
    }
    RecordReader* r = new RecordReader;
    FILE* f = path ? fopen_utf8(path, "rb") : nullptr;
    // On file systems that tell upper from lower case, a name spelled differently would not open,
    // so a match ignoring case is tried next.
    if (!f && path) {
        char found[1024];
        if (find_file_ignoring_case(found, path)) f = fopen_utf8(found, "rb");
    }
    if (!f) {
        if (!detached) post_command_line_message("Can't open personality file", true);
        delete r;
        return nullptr;
    }
    show_record_reader_from_file(*r, f);
    // Version 0 holds until a V line is met. That line must therefore stand before the P line, or
    // the record is read in the oldest layout.
    r->show_file_version = 0;
    r->source_name = path;
    show_record_clear_last_error(*r);
    show_record_begin(*r);
    r->expanded_personality_marker = false;
    Personality* result = nullptr;
    bool failed = false;
    char letters[record_field_capacity];
    // Lines with other letters are passed over, so only the version and the head type have an
    // effect.
    while (show_record_read_line(*r, letters)) {
        if (std::strcmp(letters, "V") == 0) {
            r->show_file_version = show_record_read_hex(*r);
        } else if (std::strcmp(letters, "P") == 0) {
            uint16_t id = 0;
            // A later P record replaces an earlier detached result.
            if (detached && result) free_personality(result);
            result = read_personality_record(*r, false, &id, replace, r->expanded_personality_marker,
                                             detached);
            if (!result) break;
            // Needed above all when the registry already had the type and the read stopped early:
            // what is left must not be taken for new lines.
            if (!r->record_ended) show_record_skip_record(*r);
            // A file that ends inside its head type holds only part of it.
            if (r->cut_off) {
                show_record_parse_error(*r, "Head file ends inside a record");
                failed = true;
                break;
            }
        }
    }
    std::fclose(f);
    delete r;
    // A replaced head type is not freed here because its owner still refers to it. Null is
    // returned in the other cases, so the caller gets no half-read type.
    if (failed && result && result != replace) {
        if (detached)
            free_personality(result);
        else
            release_unused_personality(result, false);
        result = nullptr;
    }
    return result;
}

// The result stands outside the registry, and the caller releases it with free_personality.
Personality* read_personality_file_detached(const char* path) { return read_personality_file(path, nullptr, true); }

// The version line goes ahead of the record because read_personality_file needs the version before
// it can interpret a P line.
void write_head_file(RecordWriter& w, const Personality* head) {
    show_record_printf(w, "\\ Corvane personality file. \\ Personality file for %s %s\r\n",
                       show_record_text(w, head->manufacturer, 49), show_record_text(w, head->description, 49));
    write_short_version_record(w);
    show_record_printf(w, "\r\n");
    write_personality_record(w, head);
}

namespace {

// Scrambling is switched on before the first character, so it covers the introductory text and
// version line too. The untyped pointer is the form in which write_record_file_atomically hands
// its argument back.
void write_scrambled_head_file(RecordWriter& w, const void* head) {
    show_record_start_scrambling(w);
    write_head_file(w, static_cast<const Personality*>(head));
}

}  // namespace

// Returns 1 once the file is written. Nothing is written in playback start mode or without a head
// type or path, and a failed write also skips the fixture export.
int save_personality_file(const char* path, Personality* head) {
    if (start_flags.playback_start_mode || !head || !path) return 0;
    // The bit is cleared in the head type itself and not in a copy, so it stays cleared even if
    // the write then fails.
    head->options &= ~0x40000000u;
    // Through a temporary file: a save that stops half way leaves the old head file whole.
    if (!write_record_file_atomically(path, write_scrambled_head_file, head)) return 0;
    // Every saved head type is also offered to the other console family as a fixture file.
    export_fix_file(head, true);
    return 1;
}

namespace {

// Show records are read strictly, which means their ids are prescribed and bounded. A type that
// was already loaded counts as success too, since the reader then returns the existing one.
int personality_loader(RecordReader& r, const char*) {
    uint16_t id = 0;
    return read_personality_record(r, true, &id, nullptr, false, false) ? 1 : 0;
}
void personality_section(RecordWriter& w) { write_all_personality_records(w); }

// Head types named by the patch come from the heads folder; names never leave it.
Personality* head_folder_loader(const char* name) {
    if (!name) return nullptr;
    // The sources are tried from the nearest outwards: the built-in dimmer, then the types already
    // loaded, and the disk last. A type in the registry is thus not read a second time.
    if (strcasecmp(name, "generic_dimmer") == 0) return generic_dimmer();
    if (Personality* p = find_personality_by_file(name)) return p;
    // Head file names fit a 50-character field with its terminating zero, so a longer name cannot
    // be one.
    if (std::strlen(name) > 49) return nullptr;
    char path[1024];
    if (!head_file_path(name, path, sizeof path)) return nullptr;
    return read_personality_file(path, nullptr, false);
}

}  // namespace

namespace {

// A companion head type a conversion made, saved into the heads folder; indexed when the head
// library has an index change pending, and the change flags follow the save.
int save_companion_head_file(Personality* p) {
    char path[400];
    if (!p || !head_file_path(personality_file_name(p), path, sizeof path)) return 0;
    if (!save_personality_file(path, p)) return 0;
    // The index is brought up to date for this one file before the pending mark is cleared. Both
    // marks fall only after a successful save, so a failed one leaves the changes pending.
    if (head_index_stale) refresh_head_index_for_file(path);
    head_type_edited = head_index_stale = false;
    return 1;
}

// The companion type of a two-part head, read from its head file into the registry.
Personality* load_companion_head_type(const Personality* p) {
    char path[path_buffer_size];
    // Null when no head file is found for the companion. Otherwise load_personality decides what
    // is returned.
    return find_personality_file(p, path) ? load_personality(path, nullptr) : nullptr;
}

}  // namespace

// Connects the functions above to the show loader, the section writer and the heads hooks. It has
// to run before the first show is loaded or saved, since P records and the head types a patch
// names are reached through these registrations.
void register_personality_records() {
    set_show_record_loader('P', personality_loader);
    set_show_section_writer(ShowSection::personalities, personality_section);
    set_head_type_loader(head_folder_loader);
    heads_hooks().read_head_summary = &fill_index_entry_from_summary;
    heads_hooks().save_companion_head_file = &save_companion_head_file;
    heads_hooks().load_companion_head_type = &load_companion_head_type;
}
