#include "core/files/palette_records.h"

#include "core/files/record_fields.h"
#include "core/files/record_limits.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/programmer/palette_table.h"

#include <cstring>

int load_palette_record(RecordReader& r, bool replacing) {
    const uint16_t v = r.show_file_version;
    uint16_t id = show_record_read_hex(r);
    char name[16];
    show_record_read_text(r, name, sizeof name);
    uint32_t count = show_record_read_hex32(r);
    int type = (id >> 12) & 7;
    uint16_t number = id & 0xFFF;
    if (type == 0 || number == 0 || number > 1023) return 1;   // not a palette of this console
    if (type > palette_type_count) return 0;
    Palette** slot = palette_slot(id);
    if (replacing) {
        free_palette(*slot);
        *slot = nullptr;
    } else if (*slot) {
        show_record_parse_error(r, "PF data already loaded");
        return 0;
    }
    if (r.record_failed || !record_count_fits(r, count, 3, ~uint64_t(0))) return 0;
    Palette* p = new_palette(count);
    if (!p) return 0;
    p->id = id;
    std::memcpy(p->name, name, sizeof name);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t ch = show_record_read_hex32(r);
        uint32_t level = show_record_read_hex32(r);
        uint16_t reference = show_record_read_hex(r);
        if (!channel_is_patched(ch)) continue;
        p->entries[kept++] = {ch, uint8_t(level), 0, reference};
    }
    p->entry_count = kept;
    p->icon_id = v >= 20 ? show_record_read_hex32(r) : 0;
    p->change_count = v >= 36 ? loaded_change_count(show_record_read_hex32(r)) : 1;
    p->flags = v >= 47 ? show_record_read_hex(r) : 0;
    if (r.record_failed) {
        free_palette(p);
        return 0;
    }
    sort_palette_entries(p);
    update_palette_attribute_mask(p);
    *slot = p;
    return 1;
}

int load_palette_record_for_sync(RecordReader& r, bool replacing) {
    if (r.show_file_version <= 2) return 0;
    return load_palette_record(r, replacing);
}

int write_palette_record(RecordWriter& w, const Palette* p) {
    if (!p) return 0;
    show_record_printf(w, "F,%04x,\"%s\",%x,\n", p->id, show_record_text(w, p->name, 15), p->entry_count);
    for (uint32_t i = 0; i < p->entry_count; ++i) {
        const PaletteEntry& e = p->entries[i];
        show_record_printf(w, "%x,%x,%x,", e.channel, e.level, e.reference);
        if (i % 16 == 15 || i + 1 == p->entry_count) show_record_write_text(w, "\n");
    }
    show_record_printf(w, "%08x,\n%08x,\n%04x,\n;\n\n", p->icon_id, p->change_count, p->flags);
    return 1;
}

void write_all_palette_records(RecordWriter& w) {
    for (auto& table : palette_tables)
        for (const Palette* p : table) write_palette_record(w, p);
}
