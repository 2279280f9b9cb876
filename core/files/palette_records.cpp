/*
 * Reads and writes palettes in two show-file forms: the F record with channel, level and reference
 * for each entry, and the reduced f record, which leaves out what the reader can work out. Loading
 * checks the id, claims the table slot, builds the palette outside the tables, and only then
 * stores it and rebuilds its channel index. The f reader and writer step through the same sharing
 * table in entry order, so a change to the rule in one must be matched in the other.
 */
#include "core/files/palette_records.h"

#include "core/files/record_fields.h"
#include "core/files/record_limits.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/files/reduced_sharing.h"
#include "core/programmer/palette_table.h"
#include "core/files/show_save.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

// One table, made on the first call and used again by the f reader and writer. It still holds the
// values of the palette handled before, so both clear it first.
ReducedSharing& reduced_sharing() {
    static auto table = std::make_unique<ReducedSharing>();
    return *table;
}

Palette* read_palette_record_fields(RecordReader& r, uint16_t id, const char* name, uint32_t count,
                                    const uint32_t* channel_map, uint32_t map_size) {
    const uint16_t v = r.show_file_version;
    // The count comes from the file, so it is checked before new_palette allocates by it. Each
    // entry takes three fields.
    if (r.record_failed || !record_count_fits(r, count, 3, ~uint64_t(0))) return nullptr;
    Palette* p = new_palette(count);
    if (!p) return nullptr;
    p->id = id;
    std::snprintf(p->name, sizeof p->name, "%s", name);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // All three fields are read before the channel is judged, so a dropped entry still moves
        // the reader on to the next one.
        uint32_t ch = show_record_read_hex32(r);
        uint32_t level = show_record_read_hex32(r);
        uint16_t reference = show_record_read_hex(r);
        if (channel_map) {
            // A map value of 0 means the channel has no target; a channel beyond the map is
            // treated the same way and its entry is dropped.
            ch = ch < map_size ? channel_map[ch] : 0;
            if (ch == 0) continue;
        } else if (!channel_is_patched(ch)) {
            continue;
        }
        p->entries[kept++] = {ch, uint8_t(level), 0, reference};
    }
    p->entry_count = kept;
    // The closing fields depend on the file's version. Version 30 has the icon but neither of the
    // others, which become 1 and 0; reading an absent field would take text that belongs to
    // something else.
    p->icon_id = v >= 20 ? show_record_read_hex32(r) : 0;
    p->change_count = v >= 36 ? loaded_change_count(show_record_read_hex32(r)) : 1;
    p->flags = v >= 47 ? show_record_read_hex(r) : 0;
    // Tested once after all the fields, so a half-read palette is freed here and never reaches a
    // table.
    if (r.record_failed) {
        free_palette(p);
        return nullptr;
    }
    sort_palette_entries(p);
    update_palette_attribute_mask(p);
    return p;
}

int load_palette_record(RecordReader& r, bool replacing) {
    uint16_t id = show_record_read_hex(r);
    char name[16];
    show_record_read_text(r, name, sizeof name);
    uint32_t count = show_record_read_hex32(r);
    // Bits 12-14 of the id hold the type and the low 12 bits the number: 0x3005 is type 3, number
    // 5.
    int type = (id >> 12) & 7;
    uint16_t number = id & 0xFFF;
    // A skipped record returns 1 with its remaining fields unread, whereas a type above
    // palette_type_count fails with 0.
    if (type == 0 || number == 0 || number > 1023) return 1;   // not a palette of this console
    if (type > palette_type_count) return 0;
    Palette** slot = palette_slot(id);
    // The old palette goes before the new one is read, so a failed read leaves the slot empty.
    if (replacing) {
        free_palette(*slot);
        *slot = nullptr;
    } else if (*slot) {
        show_record_parse_error(r, "PF data already loaded");
        return 0;
    }
    Palette* p = read_palette_record_fields(r, id, name, count, nullptr, 0);
    if (!p) return 0;
    *slot = p;
    rebuild_palette_channel_index(id);
    return 1;
}

int load_palette_record_for_sync(RecordReader& r, bool replacing) {
    if (r.show_file_version <= 2) return 0;
    return load_palette_record(r, replacing);
}

int write_palette_record(RecordWriter& w, const Palette* p) {
    if (!p) return 0;
    // Bit 8 of the format selects the f record, here with all entries and not just the selected
    // channels.
    if (show_file_format() & 8) return write_reduced_palette_record(w, p, false);
    show_record_printf(w, "F,%04x,\"%s\",%x,\n", p->id, show_record_text(w, p->name, 15), p->entry_count);
    for (uint32_t i = 0; i < p->entry_count; ++i) {
        const PaletteEntry& e = p->entries[i];
        show_record_printf(w, "%x,%x,%x,", e.channel, e.level, e.reference);
        // Breaks the line after every 16th entry and after the last: 20 entries give lines of 16
        // and 4, and an empty palette gives none.
        if (i % 16 == 15 || i + 1 == p->entry_count) show_record_write_text(w, "\n");
    }
    show_record_printf(w, "%08x,\n%08x,\n%04x,\n;\n\n", p->icon_id, p->change_count, p->flags);
    return 1;
}

namespace {

void write_palette_table(RecordWriter& w, int type) {
    // Types count from 1 and tables from 0. Empty slots are null and write nothing.
    for (const Palette* p : palette_tables[type - 1]) write_palette_record(w, p);
}

}  // namespace

void write_intensity_palettes(RecordWriter& w) { write_palette_table(w, 1); }
void write_position_palettes(RecordWriter& w) { write_palette_table(w, 2); }
void write_colour_palettes(RecordWriter& w) { write_palette_table(w, 3); }
void write_beam_palettes(RecordWriter& w) { write_palette_table(w, 4); }

void write_all_palette_records(RecordWriter& w) {
    write_intensity_palettes(w);
    write_position_palettes(w);
    write_colour_palettes(w);
    write_beam_palettes(w);
}

namespace {

// Type and number rules shared by F and f; 1 skip, 0 fail, -1 go on with slot set.
int claim_palette_slot(RecordReader& r, uint16_t id, bool replacing, Palette**& slot) {
    int type = (id >> 12) & 7;
    uint16_t number = id & 0xFFF;
    if (type == 0 || number == 0 || number > 1023) return 1;
    if (type > palette_type_count) return 0;
    slot = palette_slot(id);
    if (replacing) {
        free_palette(*slot);
        *slot = nullptr;
    } else if (*slot) {
        show_record_parse_error(r, "PF data already loaded");
        return 0;
    }
    return -1;
}

}  // namespace

// Reads the channel list first, then, if the values are kept apart, the list of written values,
// and last hands each of those on to the later channels that share its slot.
Palette* read_reduced_palette_fields(RecordReader& r, uint16_t id, const char* name, uint32_t count,
                                     const uint32_t* channel_map, uint32_t map_size) {
    if (r.record_failed || !record_count_fits(r, count, 1, ~uint64_t(0))) return nullptr;
    Palette* p = new_palette(count);
    if (!p) return nullptr;
    p->id = id;
    std::snprintf(p->name, sizeof p->name, "%s", name);
    // An import translates the file's channels once their runs are known.
    auto translated = [&](uint32_t ch) { return ch < map_size ? channel_map[ch] : 0u; };
    // Nonzero when the values follow in a list of their own, as the writer here stores them; with
    // 0 each channel is followed by its level and reference.
    uint32_t separate = show_record_read_hex32(r);
    p->icon_id = show_record_read_hex32(r);
    p->change_count = loaded_change_count(show_record_read_hex32(r));
    p->flags = show_record_read_hex(r);
    const uint32_t channels = patch_channel_count();
    // Runs parallel to the kept entries, not to the file's, so it is indexed by kept.
    std::vector<bool> explicit_value(count, false);
    uint32_t kept = 0, previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t ch = show_record_read_hex32(r);
        uint8_t level = 0;
        uint16_t reference = 0;
        if (!separate) {
            level = uint8_t(show_record_read_hex32(r));
            reference = show_record_read_hex(r);
        }
        if (channel_map) {
            // A channel of 0 continues the run: 5, 0, 0 stands for 5, 6, 7. The run is counted in
            // the file's numbers, before translation, so a channel without a target does not break
            // it.
            if (ch == 0) ch = previous ? previous + 1 : 0;
            previous = ch;
            ch = translated(ch);
            if (ch == 0) continue;
        } else {
            if (ch == 0) ch = (previous && previous < channels) ? previous + 1 : 0;
            if (ch == 0 || ch > channels) {
                // Ends the run, so zeros after a channel outside the patch are dropped too until a
                // channel is written out again.
                previous = 0;
                continue;
            }
            // Set before the patch check: if 6 is unpatched, the run 5, 0, 0 still gives 7 for its
            // third entry.
            previous = ch;
            if (!channel_is_patched(ch)) continue;
        }
        explicit_value[kept] = !separate;
        p->entries[kept++] = {ch, level, 0, reference};
    }
    p->entry_count = kept;
    if (separate) {
        uint32_t n = show_record_read_hex32(r);
        if (!record_count_fits(r, n, 3, ~uint64_t(0))) {
            free_palette(p);
            return nullptr;
        }
        // The search for each value starts at the last match, so the value list must keep the
        // order of the channel list.
        uint32_t previous_explicit = 0, at = 0;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t ch = show_record_read_hex32(r);
            uint8_t level = uint8_t(show_record_read_hex32(r));
            uint16_t reference = show_record_read_hex(r);
            if (ch == 0) ch = previous_explicit && (channel_map || previous_explicit < channels) ? previous_explicit + 1 : 0;
            previous_explicit = ch;
            if (channel_map) ch = translated(ch);
            if (ch == 0) continue;
            for (uint32_t k = at; k < kept; ++k)
                if (p->entries[k].channel == ch) {
                    p->entries[k].level = level;
                    p->entries[k].reference = reference;
                    explicit_value[k] = true;
                    at = k;
                    break;
                }
        }
        // Must run before the sort, in the order the writer used. If three channels share a slot
        // and only the first and third have written values, 80 and 40, the second takes 80. An
        // entry that finds its slot unfilled keeps level and reference 0.
        ReducedSharing& sharing = reduced_sharing();
        sharing.clear();
        for (uint32_t k = 0; k < kept; ++k) {
            PaletteEntry& e = p->entries[k];
            SharedValue* slot_value = sharing.slot_for(e.channel);
            if (!slot_value) continue;
            if (explicit_value[k]) {
                *slot_value = {true, e.level, e.reference, 0, 0, 0};
            } else if (slot_value->filled) {
                e.level = slot_value->level;
                e.reference = slot_value->reference;
            }
        }
    }
    if (r.record_failed) {
        free_palette(p);
        return nullptr;
    }
    sort_palette_entries(p);
    update_palette_attribute_mask(p);
    return p;
}

int load_reduced_palette_record(RecordReader& r, bool replacing, bool importing) {
    (void)importing;
    uint16_t id = show_record_read_hex(r);
    char name[16];
    show_record_read_text(r, name, sizeof name);
    uint32_t count = show_record_read_hex32(r);
    Palette** slot = nullptr;
    int claim = claim_palette_slot(r, id, replacing, slot);
    if (claim >= 0) return claim;
    Palette* p = read_reduced_palette_fields(r, id, name, count, nullptr, 0);
    if (!p) return 0;
    *slot = p;
    rebuild_palette_channel_index(id);
    return 1;
}


// The first pass picks the entries whose value the reader could not work out, the second writes
// all channels, the third the picked values.
int write_reduced_palette_record(RecordWriter& w, const Palette* p, bool selected_only) {
    if (!p) return 0;
    std::vector<const PaletteEntry*> written;
    for (uint32_t i = 0; i < p->entry_count; ++i)
        if (!selected_only || channel_selected(p->entries[i].channel)) written.push_back(&p->entries[i]);
    ReducedSharing& sharing = reduced_sharing();
    sharing.clear();
    std::vector<const PaletteEntry*> explicit_entries;
    for (const PaletteEntry* e : written) {
        SharedValue* slot_value = sharing.slot_for(e->channel);
        // For channels of one slot with levels 0, 80, 80, 0 and no references, the second and
        // fourth are written. The first is left out because the reader starts at 0, the third
        // because it repeats the slot's value.
        bool is_explicit = !slot_value || (!slot_value->filled && (e->level || e->reference)) ||
                           (slot_value->filled && (slot_value->level != e->level || slot_value->reference != e->reference));
        if (!is_explicit) continue;
        explicit_entries.push_back(e);
        if (slot_value) *slot_value = {true, e->level, e->reference, 0, 0, 0};
    }
    // The fixed 1 is the reader's flag for separate values. Icon, change count and flags come
    // before the channels here, not after them as in F.
    show_record_printf(w, "f,%04x,\"%s\",%x,1,%08x,%08x,%04x,\n", p->id, show_record_text(w, p->name, 15),
                       unsigned(written.size()), p->icon_id, p->change_count, p->flags);
    uint32_t previous = 0, n = 0;
    for (const PaletteEntry* e : written) {
        // Channels 11, 12, 13, 20 are written as "11,,,20,". Testing previous first keeps the
        // opening channel from being left blank.
        if (previous && e->channel == previous + 1)
            show_record_write_text(w, ",");
        else
            show_record_printf(w, "%x,", e->channel);
        previous = e->channel;
        if (++n % 32 == 0) show_record_write_text(w, "\n");
    }
    show_record_printf(w, "\n%x,\n", unsigned(explicit_entries.size()));
    // The value list starts a run of its own, counted over the picked channels only.
    previous = 0;
    n = 0;
    for (const PaletteEntry* e : explicit_entries) {
        if (previous && e->channel == previous + 1)
            show_record_write_text(w, ",");
        else
            show_record_printf(w, "%x,", e->channel);
        previous = e->channel;
        // Zeros are left blank: channel 11 at level ff without a reference becomes "11,ff,,".
        if (e->level) show_record_printf(w, "%x,", e->level); else show_record_write_text(w, ",");
        if (e->reference) show_record_printf(w, "%x,", e->reference); else show_record_write_text(w, ",");
        if (++n % 16 == 0) show_record_write_text(w, "\n");
    }
    show_record_write_text(w, "\n;\n\n");
    return 1;
}
