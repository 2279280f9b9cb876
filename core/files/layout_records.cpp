/*
 * Reads, imports and writes the H records that hold the layout items of a show.
 * read_layout_item_record fills the live list, either adding an item or replacing one in place,
 * while import_layout_item_record builds an item apart and maps its channel and head type through
 * show_import_tables before it joins. Both share the helpers for floats and type data, whose field
 * order must match write_layout_item_record. The version in the reader selects the older or newer
 * form. Changes reach the visualiser through bits in vis_update_flags.
 */
#include "core/files/layout_records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/files/record_fields.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/files/show_import.h"
#include "core/heads/personality_registry.h"
#include "core/input/setup_options.h"
#include "core/show/cue_table.h"
#include "core/show/channel_slots.h"
#include "core/show/layout_items.h"
#include "core/show/object_store.h"

// Where the record's carried words live in LayoutItem: tag words[0], layout word 1 words[1],
// layout words 2 and 3 words[2] and words2[0], head word words2[1].
namespace {

// The number of type data fields the writer puts out for a head: channel, number, type id and two
// words. It goes into the record as its count, which tells a reader how many fields to take or
// pass over.
constexpr uint32_t head_type_data_fields = 5;
// The same for an object: seven fields from model code to texture, then three parameters.
constexpr uint32_t object_type_data_fields = 10;

// The weight comes last, and it must be in place before read_head_data, which tests it for zero.
void read_masked_floats(RecordReader& r, LayoutItem& item) {
    float* v[] = {&item.x, &item.y, &item.z, &item.rx, &item.ry, &item.rz, &item.weight};
    for (float* f : v) *f = show_record_read_masked_float(r);
}

// Also stops when the record runs out, so a huge count in the file does not keep the loop going.
void skip_fields(RecordReader& r, uint64_t n) {
    char scratch[record_field_capacity];
    for (uint64_t i = 0; i < n && record_has_more(r); ++i) show_record_read_field(r, scratch);
}

void read_head_data(RecordReader& r, LayoutItem& item, uint32_t count) {
    item.channel = show_record_read_hex32(r);
    item.head_number = show_record_read_hex32(r);
    item.head_type_id = show_record_read_hex(r);
    // The first three fields are read whatever the count says; the two words depend on it. A count
    // of 4 fills words2[1] only, and a count of 7 leaves two unknown fields to be skipped.
    if (count >= 4) item.words2[1] = show_record_read_hex(r);
    if (count >= 5) item.head_word2 = show_record_read_hex32(r);
    if (count > head_type_data_fields) skip_fields(r, count - head_type_data_fields);
    // A weight of zero counts as not given and is taken from the personality, if one is found.
    if (item.weight == 0)
        if (const Personality* p = find_personality_by_id(item.head_type_id)) item.weight = p->weight;
}

void read_object_data(RecordReader& r, LayoutItem& item, uint32_t count) {
    item.model_code = show_record_read_hex32(r);
    item.length = show_record_read_float(r);
    item.width = show_record_read_float(r);
    item.height = show_record_read_float(r);
    show_record_read_text(r, item.name, sizeof item.name);
    item.object_word = show_record_read_hex32(r);
    show_record_read_text(r, item.texture, sizeof item.texture);
    // With a shorter count the parameters keep the values of the fresh item.
    if (count >= object_type_data_fields)
        for (float& p : item.object_params) p = show_record_read_float(r);
    if (count > object_type_data_fields) skip_fields(r, count - object_type_data_fields);
    // Positions of model code 7 are dropped up to version 74 and kept from 75 on. The floats must
    // have been read before this, or they would overwrite the zeros.
    if (item.model_code == 7 && r.show_file_version <= 74) item.x = item.y = item.z = 0;
}

// Files of version 48 and older: plain floats, then the type data as bytes. The byte layout of
// that area is not carried over; its fields are passed over.
void read_old_form(RecordReader& r, LayoutItem& item, uint32_t count) {
    // Here the change counter follows the seven floats, while in the newer form it comes before
    // them.
    float* v[] = {&item.x, &item.y, &item.z, &item.rx, &item.ry, &item.rz, &item.weight};
    for (float* f : v) *f = show_record_read_float(r);
    item.change_counter = int32_t(loaded_change_count(show_record_read_hex32(r)));
    skip_fields(r, count);
}

bool visualiser_auto_insert() {
    // The option is found by its name, passing over entries with id 0 or 65535. Bit 0 of its value
    // is the switch, and without such an option it counts as off.
    for (const SetupOption& o : setup_options)
        if (o.id && o.id != 65535 && std::strcmp(o.name, "Visualiser") == 0) return setup_value(o.id) & 1u;
    return false;
}

// Shows of version 49 and older inserted their heads into the visualiser on their own.
void switch_on_visualiser_auto_insert() {
    for (const SetupOption& o : setup_options)
        if (o.id && o.id != 65535 && o.value && std::strcmp(o.name, "Visualiser") == 0) {
            // Sets bit 0 and keeps the other bits of the option.
            set_setup_value(o.id, setup_value(o.id) | 1u);
            return;
        }
}

// Lists what counts as a change of structure. Position, rotation and weight are left out, so an
// item that was only moved raises no more than the positions flag.
bool structure_differs(const LayoutItem& a, const LayoutItem& b) {
    return a.type != b.type || a.flags != b.flags || a.words[1] != b.words[1] || a.kind != b.kind ||
           a.channel != b.channel || a.head_type_id != b.head_type_id || a.model_code != b.model_code ||
           a.length != b.length || a.width != b.width || a.height != b.height;
}

}  // namespace

int read_layout_item_record(RecordReader& r, bool sync) {
    const uint32_t id = show_record_read_hex32(r);
    const uint16_t type = show_record_read_hex(r);
    const uint16_t kind = show_record_read_hex(r);
    const uint32_t count = show_record_read_hex32(r);
    if (r.show_file_version < 50) switch_on_visualiser_auto_insert();
    LayoutItem* item = sync ? find_layout_item(id) : nullptr;
    // Its id stays 0 for a newly appended item, which is how the later steps tell new from
    // replaced. It is a plain copy whose text pointer is dead after the free below, so only its
    // other values may be used.
    LayoutItem kept{};
    if (item) {
        kept = *item;
        // The link is carried across the reset; without it the items behind this one would drop
        // off the list.
        LayoutItem* next = item->next;
        std::free(item->text);
        *item = LayoutItem{};
        item->next = next;
        vis_update_flags |= layout_positions_changed;
    } else {
        item = append_new_layout_item();
        if (!item) return 0;
        vis_update_flags |= layout_items_changed;
    }
    item->id = id;
    item->type = type;
    item->kind = kind;
    item->words[0] = show_record_read_hex32(r);
    item->flags = show_record_read_hex32(r);
    item->words[1] = show_record_read_hex32(r);
    item->parent_id = show_record_read_hex32(r);
    item->words[2] = show_record_read_hex32(r);
    item->words2[0] = show_record_read_hex32(r);
    char text[record_field_capacity];
    show_record_read_text(r, text, sizeof text);
    // An empty text stays null, and the writer turns null back into an empty string.
    if (text[0]) item->text = dup_show_text(text);
    if (r.show_file_version > 48) {
        item->change_counter = int32_t(loaded_change_count(show_record_read_hex32(r)));
        read_masked_floats(r, *item);
        if (type == layout_head) read_head_data(r, *item, count);
        else if (type == layout_object) read_object_data(r, *item, count);
        else skip_fields(r, count);
    } else {
        read_old_form(r, *item, count);
    }
    if (r.record_failed && !kept.id) {
        // A field that could not be read: the record is dropped, not half taken.
        delete_layout_item(item);
        return 0;
    }
    // A head without a valid channel is removed, even one that was in the list before. The result
    // is still 1, unlike the 0 for a record that could not be read.
    if (type == layout_head && !valid_channel(item->channel)) {
        delete_layout_item(item);
        return 1;
    }
    // A replaced item has raised only the positions flag so far; a changed structure adds the
    // stronger one.
    if (kept.id && structure_differs(kept, *item)) vis_update_flags |= layout_items_changed;
    return 1;
}

int import_layout_item_record(RecordReader& r) {
    show_record_read_hex32(r);   // the file's id: an imported item gets a new one
    const uint16_t type = show_record_read_hex(r);
    const uint16_t kind = show_record_read_hex(r);
    const uint32_t count = show_record_read_hex32(r);
    // With the switch off the record counts as dealt with and its remaining fields are left
    // unread.
    if (!visualiser_auto_insert()) return 1;
    if ((import_options & import_merge_heads) || r.show_file_version <= 48) return 0;
    // Made apart from the list: only an item that comes through joins it.
    LayoutItem* item = new_layout_item();
    if (!item) return 0;
    item->type = type;
    item->kind = kind;
    item->words[0] = show_record_read_hex32(r);
    item->flags = show_record_read_hex32(r);
    item->words[1] = show_record_read_hex32(r);
    item->parent_id = show_record_read_hex32(r);   // taken as written
    item->words[2] = show_record_read_hex32(r);
    item->words2[0] = show_record_read_hex32(r);
    char text[record_field_capacity];
    show_record_read_text(r, text, sizeof text);
    if (text[0]) item->text = dup_show_text(text);
    item->change_counter = int32_t(loaded_change_count(show_record_read_hex32(r)));
    read_masked_floats(r, *item);
    if (type == layout_head) read_head_data(r, *item, count);
    else if (type == layout_object) read_object_data(r, *item, count);
    else skip_fields(r, count);
    // Only heads come along, on the channels their heads were given.
    const ShowImportTables& t = show_import_tables;
    // The file's channel is an index into the import table: if channels[5] holds 12, a head on
    // channel 5 arrives on 12. Other types, an index past the table and an entry of 0 all give 0,
    // which rejects the item.
    const uint32_t channel = type == layout_head && item->channel < t.channels.size() ? t.channels[item->channel] : 0;
    // Asked for only when the rest has passed, so a rejected item uses up no id.
    const uint32_t id = channel && !r.record_failed ? allocate_layout_item_id() : 0;
    if (!id) {
        free_layout_item(item);
        return 0;
    }
    item->id = id;
    item->channel = channel;
    // The type id is an index too, valid up to 100; a larger one becomes 0.
    item->head_type_id = item->head_type_id <= 100 ? t.personalities[item->head_type_id] : 0;
    // Comes last, so the list receives the item with its new id, channel and type already set.
    append_layout_item(item);   // raises the visualiser's structure flag
    return 1;
}

int write_layout_item_record(RecordWriter& w, const LayoutItem& i) {
    const uint32_t count = i.type == layout_head ? head_type_data_fields
                           : i.type == layout_object ? object_type_data_fields
                                                     : 0;
    // The order up to the change counter is the one both readers follow. The counter stands before
    // the floats, as versions above 48 expect.
    show_record_printf(w, "H,%08x,%x,%x,%x,%x,%x,%x,%x,%x,%x,\"%s\",%08x,\r\n", i.id, i.type, i.kind, count,
                       i.words[0], i.flags, i.words[1], i.parent_id, i.words[2], i.words2[0],
                       show_record_text(w, i.text ? i.text : ""), uint32_t(i.change_counter));
    const float v[] = {i.x, i.y, i.z, i.rx, i.ry, i.rz};
    for (float f : v) show_record_printf(w, "\"%s\",", show_record_masked_float_text(w, f));
    show_record_printf(w, "\"%s\",\r\n", show_record_masked_float_text(w, i.weight));
    if (i.type == layout_head) {
        // Only the low 16 bits of words2[1] go out, so 0x12345 is written as 2345.
        show_record_printf(w, "%x,%x,%x,%x,%x", i.channel, i.head_number, i.head_type_id, i.words2[1] & 0xffff,
                           i.head_word2);
    } else if (i.type == layout_object) {
        show_record_printf(w, "%x,%f,%f,%f,\"%s\",%x,\"%s\",%f,%f,%f", i.model_code, double(i.length),
                           double(i.width), double(i.height), show_record_text(w, i.name, 15), i.object_word,
                           show_record_text(w, i.texture, 15), double(i.object_params[0]),
                           double(i.object_params[1]), double(i.object_params[2]));
    }
    // The semicolon closes the record, also for types that have no data of their own.
    show_record_printf(w, ";\r\n\r\n");
    return 1;
}

int write_all_layout_items(RecordWriter& w) {
    // Items go out in list order; an empty list writes nothing and still gives 1.
    for (const LayoutItem* i = layout_item_list; i; i = i->next) write_layout_item_record(w, *i);
    return 1;
}
