/*
 * Loads and saves the patch as L records and registers both directions with the show file code. On
 * load, patch_loader passes each record to read_patch_channel_record, which checks it completely
 * before touching the slot, then lets read_patch_slot_fields fill in the version-dependent fields
 * and links the channel into the patched list. Saving walks that same list, and
 * write_patch_channel_record emits the fields in the order the reader takes them, so a change to
 * one side needs the same change on the other. The channel slots, the use counts of the head types
 * and the load state are shared with the rest of the program.
 */
#include "core/files/patch_records.h"

#include <cstdio>

#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/files/show_load.h"
#include "core/files/show_record_table.h"
#include "core/files/structure_wiring.h"
#include "core/heads/personality_counts.h"
#include "core/heads/personality_registry.h"
#include "core/show/channel_slots.h"

namespace {

// Each class is a set of attribute numbers held as bits: intensity is 0 and 1, position is 4, 5
// and 46 to 51, and colour is 6, 7, 16 to 19, 24 to 27 and 60 to 62.
constexpr uint64_t intensity_class = 0x3ull;
constexpr uint64_t position_class = (1ull << 4) | (1ull << 5) | (0x3full << 46);
constexpr uint64_t colour_class = (3ull << 6) | (0xfull << 16) | (0xfull << 24) | (7ull << 60);

// Attributes from 64 up give no bit, because shifting a 64-bit value that far is undefined; such
// an attribute belongs to none of the classes.
uint64_t attribute_bit(uint32_t a) { return a < 64 ? 1ull << a : 0; }

// An id that matches a loaded head type directly wins; only then are the load's remap table and
// its generic dimmer id tried. The range test comes first because the cast would otherwise turn
// 0x10001 into id 1.
Personality* resolve_personality(uint32_t id) {
    if (id > 0xffff) return nullptr;
    if (Personality* p = find_personality_by_id(static_cast<uint16_t>(id))) return p;
    // The remap table is only consulted for ids up to 100, so this bound also guards the array
    // index.
    if (id <= 100 && show_load_state.personality_id_remap[id])
        if (Personality* p = find_personality_by_id(show_load_state.personality_id_remap[id])) return p;
    if (show_load_state.generic_dimmer_file_id && show_load_state.generic_dimmer_file_id == id)
        return find_personality_by_id(1);
    return nullptr;
}

// Fills in the kind and the group only where the record left them empty, so flags set by the user
// survive. For example, attribute 4 without a group gets 0x30, attribute 17 gets 0x20, attribute
// 12 gets 0x10, and attribute 0 keeps an empty group.
uint32_t complete_flags(RecordReader& r, uint32_t flags, const Personality* p, const PersonalityChannel& ch,
                        bool importing) {
    if (!(flags & (patch_kind_mask))) flags |= 0x2;
    if (!(flags & patch_group_mask)) {
        const uint64_t bit = attribute_bit(static_cast<uint32_t>(ch.attribute));
        if (bit & position_class) flags |= 0x30;
        else if (bit & colour_class) flags |= 0x20;
        else if (!(bit & intensity_class)) flags |= 0x10;
    }
    // An imported channel takes the flags as written, without the colour mixing of its type.
    if (importing) return flags & ~patch_colour_mix;
    // The colour mixing flag is derived from the head type again on a load or sync; whatever the
    // record says about it is overwritten.
    const bool rgb = ch.attribute >= 16 && ch.attribute <= 18 && (p->options & person_rgb_mixing);
    flags = rgb ? flags | patch_colour_mix : flags & ~patch_colour_mix;
    const uint16_t v = r.show_file_version;
    // Flag bits that older files may carry are dropped by version: 55 to 75 keep bits 0 to 26 and
    // 28, earlier ones also lose bit 25.
    if (v >= 55 && v <= 75) return flags & (0x7ffffffu | 0x10000000u);
    if (v < 55) return flags & (0x1ffffffu | 0x4000000u | 0x10000000u);
    return flags & ~patch_user_reserved;
}

}  // namespace

// Every read consumes the next field of the record, so the order of the statements is the file
// format. The slot's head_offset must already be a valid index into the type's channels, since it
// is used here without a test.
void read_patch_slot_fields(RecordReader& r, ChannelSlot& slot, const Personality* p, const char* text, uint32_t flags,
                            bool importing) {
    const PersonalityChannel& ch = p->channels[slot.head_offset];
    std::snprintf(slot.text, sizeof slot.text, "%s", text);
    slot.patch_flags = complete_flags(r, flags, p, ch, importing);
    slot.attribute = static_cast<uint32_t>(ch.attribute);
    slot.element = ch.element;
    const uint16_t v = r.show_file_version;
    // These defaults stand for version 1, which has no level fields: full range, no extra source,
    // no curve.
    slot.low_level = 0;
    slot.high_level = 0xffff;
    slot.extra_source = 0;
    slot.curve = 0;
    if (v > 1) {
        slot.low_level = show_record_read_hex(r);
        slot.high_level = show_record_read_hex(r);
        slot.extra_source = show_record_read_hex32(r);
        slot.curve = show_record_read_hex(r);
    }
    if (v <= 2)
        for (int i = 0; i < 24; ++i) show_record_read_hex(r);
    if (v > 4) {
        const uint32_t number = show_record_read_hex32(r);
        slot.head_number = number > max_head_number ? max_head_number : number;
        slot.gel = show_record_read_hex(r);
    } else {
        // Up to version 4 the head number comes from the use count, which the caller raised at the
        // head's first channel: the third head of a type gets 2, and its following channels get
        // the same.
        slot.head_number = p->usage_count ? p->usage_count - 1u : 1u;
        slot.gel = 0;
    }
    // Fields after the gel are absent in the compact form and read as 0.
    char second[16] = {};
    if (v > 22) {
        show_record_read_text(r, second, sizeof second);
        for (uint32_t& a : slot.extra_addresses) a = show_record_read_hex32(r);
    }
    // The text field holds two strings, the second starting at byte 16. It is written even when
    // empty, so that a sync clears an earlier second text.
    std::snprintf(slot.text + 16, sizeof slot.text - 16, "%s", second);
    // Cleared first, so a record without the park field, or with a 0 in it, removes the mark.
    slot.selection_flags &= ~SEL_NO_PARK;
    if (v > 28) {
        if (show_record_read_hex(r) & 1) slot.selection_flags |= SEL_NO_PARK;
        slot.park_level = show_record_read_hex8(r);
    }
    slot.part_number = v > 30 ? show_record_read_hex(r) : 0;
    if (v > 59) {
        slot.window_bytes[0] = static_cast<uint8_t>(show_record_read_hex32(r) & 0xff);
        slot.window_half[0] = show_record_read_hex(r);
        slot.window_half[1] = show_record_read_hex(r);
    }
    // An import reads up to the hang type; what follows it stays in the file.
    slot.window_word[0] = v > 81 && !importing ? show_record_read_hex32(r) : 0;
}

PatchRecordHeader read_patch_record_header(RecordReader& r) {
    PatchRecordHeader h{};
    show_record_read_text(r, h.text, sizeof h.text);
    h.flags = show_record_read_hex32(r);
    h.id = show_record_read_hex32(r);
    h.offset = show_record_read_hex32(r);
    return h;
}

// Every refusal returns before the slot or the use count is changed, so a bad record leaves the
// patch as it was. With sync the channel must already hold the same head type and offset, and only
// its fields are refreshed; otherwise the channel must be free.
int read_patch_channel_record(RecordReader& r, bool sync) {
    const uint32_t channel = show_record_read_hex32(r);
    if (channel == 0) {
        show_record_parse_error(r, "Channel invalid ignored");
        return 0;
    }
    if (!valid_channel(channel)) {
        show_record_parse_error(r, "Channel from out of range Universe ignored");
        return 0;
    }
    const PatchRecordHeader h = read_patch_record_header(r);
    const char* text = h.text;
    const uint32_t flags = h.flags, id = h.id, offset = h.offset;
    ChannelSlot& slot = channel_slot_table[channel];
    Personality* p = nullptr;
    if (sync) {
        if (!slot.personality) {
            show_record_parse_error(r, "Channel not patched");
            return 0;
        }
        if (slot.personality->id != id || slot.head_offset != offset) {
            show_record_parse_error(r, "Channel mismatch");
            return 0;
        }
        p = slot.personality;
    } else {
        if (slot.personality) {
            show_record_parse_error(r, "Channel already in use");
            return 0;
        }
        p = resolve_personality(id);
        if (!p) {
            show_record_parse_error(r, "Referenced personality not found");
            return 0;
        }
        if (offset >= p->channel_count || !p->channels) {
            show_record_parse_error(r, "Invalid channel index in lamp");
            return 0;
        }
        // The whole head must fit, not just this channel. With 512 channels, a 10-channel head
        // starting at 503 ends at 512 and fits, while one starting at 504 is refused. The second
        // test refuses an offset that would put the head's start at channel 0 or below.
        if (uint64_t(personality_channel_count(p)) + (channel - 1 - offset) > uint64_t(patch_channel_count()) ||
            offset >= channel) {
            show_record_parse_error(r, "Head won't fit in supported universes - ignored");
            return 0;
        }
        // A head's first channel has to be read before its others, so the record order in the file
        // matters.
        if (offset != 0 && !channel_slot_table[channel - offset].personality) {
            show_record_parse_error(r, "Index for unknown lamp");
            return 0;
        }
        const PersonalityChannel& ch = p->channels[offset];
        slot.head_start = channel - offset;
        slot.personality = p;
        slot.head_offset = static_cast<uint16_t>(offset);
        // The record holds none of these levels; they come from the head type's channel.
        slot.locate_value = ch.locate;
        slot.default_value = ch.default_level;
        slot.high_light = ch.highlight;
        slot.low_light = ch.lowlight;
        slot.value = static_cast<uint8_t>(ch.default_level & 0xff);
        slot.programmer_word = 0;
        // Counts heads rather than channels, and must happen before the slot fields are read, as
        // old versions number the head from it.
        if (offset == 0) ++p->usage_count;
    }
    read_patch_slot_fields(r, slot, p, text, flags);
    // Only a newly patched channel is linked; the writer finds channels through this list.
    if (!sync) link_head_into_patched_list(channel);
    return 1;
}

int write_patch_channel_record(RecordWriter& w, const ChannelSlot& s, PatchRecordForm form) {
    const Personality* p = s.personality;
    const bool head_export = form == PatchRecordForm::head_export;
    char name[16], second[16];
    std::snprintf(name, sizeof name, "%s", s.text);
    std::snprintf(second, sizeof second, "%s", s.text + 16);
    show_record_printf(w, head_export ? "L,%x,\"%s\",%08x,%x,%x,%x,%x,%x,%x,%x,%x" : "L,%x,\"%s\",%x,%x,%x,%x,%x,%x,%x,%x,%x",
                       s.channel, show_record_text(w, name, 15), s.patch_flags, p ? p->id : 0, s.head_offset,
                       s.low_level, s.high_level, s.extra_source, s.curve, s.head_number, s.gel);
    // One value set after the gel is enough to write all the fields up to the hang type, because
    // the reader knows them by position alone.
    bool extended = head_export || second[0] || s.park_level || (s.selection_flags & SEL_NO_PARK) || s.part_number ||
                    s.window_bytes[0] || s.window_half[0] || s.window_half[1] || s.window_word[0];
    for (uint32_t a : s.extra_addresses) extended = extended || a;
    if (extended) {
        show_record_printf(w, ",\"%s\",%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x", show_record_text(w, second, 15),
                           s.extra_addresses[0], s.extra_addresses[1], s.extra_addresses[2], s.extra_addresses[3],
                           s.extra_addresses[4], (s.selection_flags & SEL_NO_PARK) ? 1 : 0, s.park_level,
                           s.part_number, s.window_bytes[0], s.window_half[0], s.window_half[1]);
        if (!head_export) show_record_printf(w, ",%x", s.window_word[0]);
    }
    // The last channel of a head is followed by a blank line, which groups the records by head: in
    // a 3-channel type that is offset 2.
    const bool last = p && s.head_offset + 1u == p->channel_count;
    show_record_printf(w, last || head_export ? ";\r\n\r\n" : ";\r\n");
    return 1;
}

// The list holds channels, not just head starts, so each step writes one record. Its order becomes
// the file's order, and loading needs a head's offset 0 first.
int write_all_patch(RecordWriter& w) {
    for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched) write_patch_channel_record(w, *s);
    return 1;
}

namespace {
int patch_loader(RecordReader& r, const char*) { return read_patch_channel_record(r, false); }

// A new show or a load starts from an empty patch; the head types stay loaded, used by nobody.
void clear_patch() {
    reset_channel_slots();
    // The loader counts heads upwards from here, so counts left from the previous show would add
    // to the new ones.
    for (Personality* p = personality_list; p; p = p->next) p->usage_count = 0;
}
void patch_section(RecordWriter& w) { write_all_patch(w); }
}  // namespace

void register_patch_records() {
    set_show_record_loader('L', patch_loader);
    set_show_section_writer(ShowSection::patch, patch_section);
    add_show_table_clearer(&clear_patch);
    // The records that refer to patched channels come with the patch.
    register_show_structure_records();
}
