/*
 * Converts FX waves and FX between their tables, wave_list and fx_table, and the W and X text
 * records of shows and wave files. Writers put out one current layout, while readers choose fields
 * by the reader's show_file_version, so a version line has to be read before the records it
 * governs. A loaded item is filled aside and enters its table once its record has read without
 * failure, except a wave replaced by name, which is refilled in place. Waves dropped as duplicates
 * leave an entry in show_load_state.wave_id_remap, through which later references find the wave
 * that was kept.
 */
#include "core/files/fx_records.h"

#include "core/files/atomic_file.h"

#include "core/files/cue_records.h"
#include "core/heads/attributes.h"
#include "core/services/data_paths.h"
#include "core/services/file_access.h"
#include "core/files/record_fields.h"
#include "core/files/record_limits.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/files/show_load.h"
#include "core/files/show_save.h"
#include "core/input/command_line_messages.h"
#include "core/show/cue_table.h"
#include "core/programmer/fx_inbuilt_waves.h"
#include "core/show/fx_table.h"
#include "core/show/show_link_seam.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/stack_waves.h"
#include "core/input/command_keys.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

// Default period of waves from files older than the period field.
uint16_t global_default_wave_period = 20;

namespace {

// A message that does not fail the record.
void notice(RecordReader& r, const char* message) {
    // The flag is put back to its earlier value, so a failure already recorded survives and the
    // message adds none.
    bool failed = r.record_failed;
    show_record_parse_error(r, message);
    r.record_failed = failed;
}

// Samples lie by head, then attribute, then step. With 3 attributes and 4 steps, head 1, attribute
// 2, step 1 is at (1 * 3 + 2) * 4 + 1 = 21. The indexes are not checked here.
uint16_t& sample(FxWave* w, uint32_t h, uint32_t a, uint32_t s) {
    return w->samples[(size_t(h) * w->attribs + a) * w->steps + s];
}

// An empty plane writes nothing: a wave of no attributes may still claim thousands of heads and
// steps, and the lines of their empty rows would fill the disk.
bool empty_plane(const FxWave* wave) { return !wave->heads || !wave->attribs || !wave->steps; }

// Writes one byte of each 16-bit sample: shift 0 gives the low byte, shift 8 the high one. The
// file runs by head, step, attribute, unlike memory, with a line per step and a blank line after
// each head. read_plane must keep the same nesting.
void write_plane(RecordWriter& w, const FxWave* wave, int shift) {
    if (empty_plane(wave)) return;
    for (uint32_t h = 0; h < wave->heads; ++h) {
        for (uint32_t s = 0; s < wave->steps; ++s) {
            for (uint32_t a = 0; a < wave->attribs; ++a)
                show_record_printf(w, "%02x,", (sample(const_cast<FxWave*>(wave), h, a, s) >> shift) & 0xFF);
            show_record_write_text(w, "\n");
        }
        show_record_write_text(w, "\n");
    }
}

// Fills one byte of each sample and keeps the other, so the two planes of a record can be read one
// after the other into the same array.
void read_plane(RecordReader& r, FxWave* wave, bool curves) {
    if (empty_plane(wave)) return;
    for (uint32_t h = 0; h < wave->heads; ++h)
        for (uint32_t s = 0; s < wave->steps; ++s)
            for (uint32_t a = 0; a < wave->attribs; ++a) {
                uint16_t value = show_record_read_hex(r) & 0xFF;
                uint16_t& v = sample(wave, h, a, s);
                // Curve values of 50 and more become 0. Curve 7 over a low byte of 0x80 gives
                // 0x0780, while curve 50 gives 0x0080.
                if (curves)
                    v = uint16_t((v & 0xFF) | ((value >= 50 ? 0 : value) << 8));
                else
                    v = uint16_t((v & 0xFF00) | value);
            }
}

// Tells whether two waves of one name count as duplicates. Sample values, icon, pixel map fields
// and change count are not compared, so waves that differ in these alone are still equal here.
bool same_settings(const FxWave* a, const FxWave* b) {
    if (a->flags != b->flags || a->heads != b->heads || a->attribs != b->attribs || a->steps != b->steps ||
        a->default_period != b->default_period || a->default_size != b->default_size ||
        a->default_spread != b->default_spread || a->default_word != b->default_word || a->flags2 != b->flags2 ||
        a->default_width != b->default_width)
        return false;
    // The counts were found equal above, so both arrays hold at least this many entries. With no
    // attributes the arrays are not touched.
    return a->attribs == 0 || std::memcmp(a->attributes, b->attributes, sizeof(uint32_t) * a->attribs) == 0;
}

// Changes the name within its 16 bytes: 13 characters, "-2" and the terminator just fit. "Circle"
// becomes "Circle-2", while a name of 14 or 15 characters has its last one replaced by '1', or by
// '2' if it was '1'. The new name is not checked against the list.
void rename_duplicate(FxWave* wave) {
    size_t len = std::strlen(wave->name);
    if (len <= 13) {
        std::strcat(wave->name, "-2");
    } else {
        char& last = wave->name[len - 1];
        last = last == '1' ? '2' : '1';
    }
}

// Wave ids run from 1 to 199, so 200 means that none is free and the caller must test for it.
uint16_t lowest_free_wave_id() {
    for (uint16_t id = 1; id < 200; ++id)
        if (!find_wave(id)) return id;
    return 200;
}

// Fields 7 on of a W record into wave.
void read_wave_body(RecordReader& r, FxWave* wave) {
    // The order of the reads is the file layout and has to match write_wave_record. Each version
    // test stands where its field was added.
    const uint16_t v = r.show_file_version;
    wave->flags = show_record_read_hex(r);
    int first_attributes = v >= 10 ? 3 : 2;
    for (int i = 0; i < first_attributes; ++i) {
        uint32_t attribute = show_record_read_hex32(r);
        // The record holds these fields even for a wave with fewer attributes. The surplus is read
        // to keep the position, but not stored past the end of the array.
        if (i < wave->attribs) wave->attributes[i] = attribute;
    }
    wave->default_period = v >= 10 ? show_record_read_hex(r) : global_default_wave_period;
    wave->default_size = show_record_read_hex(r);
    // In files up to version 35 a stored size of 255 stands for 256. Later files keep 255 as it
    // is.
    if (v <= 35 && wave->default_size == 255) wave->default_size = 256;
    wave->default_spread = show_record_read_hex(r);
    wave->default_word = show_record_read_hex(r);
    wave->flags2 = show_record_read_hex(r);
    wave->default_width = show_record_read_hex(r);
    read_plane(r, wave, false);
    // Values for files that end before these fields. They are set ahead of the early return, so a
    // reused wave does not keep its old icon or count.
    wave->icon_id = 0;
    wave->change_count = 1;
    if (v < 2) return;
    read_plane(r, wave, true);
    if (v >= 20) wave->icon_id = show_record_read_hex32(r);
    // The first three attributes were read with the settings, so the rest start at index 3. Here a
    // number of 64 or more is stored as 0.
    if (v >= 30)
        for (uint32_t a = 3; a < wave->attribs; ++a) {
            uint32_t attribute = show_record_read_hex32(r);
            wave->attributes[a] = attribute >= 64 ? 0 : attribute;
        }
    if (v >= 36) wave->change_count = loaded_change_count(show_record_read_hex32(r));
    if (v >= 79) {
        wave->pixel_map_fx = show_record_read_hex(r);
        for (auto& spare : wave->pixel_map_spare) spare = show_record_read_hex(r);
    }
}

}  // namespace

// Returns a wave that belongs to wave_list, or null on failure, so the caller must not free it.
// With keep_file_id the id in the file is used and clashes are resolved. Without it a wave is
// known by its name and a new one takes the lowest free id. The result may be a wave that was
// already held, in which case the rest of the record is left unread or its data dropped.
FxWave* load_wave_record(RecordReader& r, bool keep_file_id, uint16_t* file_id, bool replace, bool sync) {
    uint16_t id = show_record_read_hex(r);
    if (file_id) *file_id = id;
    char name[16];
    show_record_read_text(r, name, sizeof name);
    uint16_t heads = show_record_read_hex(r);
    uint16_t attribs = show_record_read_hex(r);
    uint16_t steps = show_record_read_hex(r);
    if (r.record_failed) return nullptr;
    // Three 16-bit counts can multiply to about 2.8e14, which needs 64 bits.
    uint64_t samples = uint64_t(heads) * attribs * steps;
    // Checked before memory is taken, so a short record cannot claim a huge wave. Ten heads, 3
    // attributes and 20 steps are 600 samples, counted twice from version 2 on because there are
    // two planes.
    if (!record_count_fits(r, samples, r.show_file_version >= 2 ? 2 : 1, ~uint64_t(0))) return nullptr;

    FxWave* same_name = nullptr;
    FxWave* reused = nullptr;
    if (keep_file_id) {
        for (FxWave* w = wave_list; w; w = w->next) {
            // The search goes on after a name match, since a later wave may hold the same id. An
            // id clash ends the load and hands back the held wave, whatever its name.
            if (strcasecmp(w->name, name) == 0 && !same_name) {
                notice(r, "Named wave already loaded");
                same_name = w;
            }
            if (w->id == id) {
                notice(r, "Wave ID clash");
                return w;
            }
        }
        if (id == 0 || id >= 200) {
            show_record_parse_error(r, "Wave ID oor");
            return nullptr;
        }
    } else {
        for (FxWave* w = wave_list; w; w = w->next)
            if (strcasecmp(w->name, name) == 0) {
                if (!replace) return w;
                // The held wave keeps its id and its place in the list, so references by id still
                // reach it. It is resized before the body is read because the planes are stored by
                // its new dimensions.
                if (!resize_fx_wave(w, heads, attribs, steps)) return nullptr;
                reused = w;
                break;
            }
        if (!reused) {
            id = lowest_free_wave_id();
            if (id >= 200) {
                show_record_parse_error(r, "Wave ID oor");
                return nullptr;
            }
        }
    }
    FxWave* wave = reused ? reused : new_fx_wave(id, heads, attribs, steps);
    if (!wave) return nullptr;
    std::memcpy(wave->name, name, sizeof name);
    read_wave_body(r, wave);
    if (r.record_failed) {
        // A reused wave is still linked in wave_list and must not be freed here.
        if (!reused) free_fx_wave(wave);
        return nullptr;
    }
    if (same_name) {
        // same_name is set in the keep_file_id branch alone, so loads by name skip this step.
        if (same_settings(same_name, wave)) {
            notice(r, "Duplicate FX waves");
            // Later references to the file's id are led to the held wave: if wave 12 repeats held
            // wave 5, entry 12 becomes 5. The id was checked to be below 200, and it has to be
            // read before the wave is freed.
            show_load_state.wave_id_remap[wave->id] = same_name->id;
            free_fx_wave(wave);
            return same_name;
        }
        rename_duplicate(wave);
        notice(r, "FX waves with same name");
    }
    // The top flag bit is worked out from the name, whatever the file says. This comes after the
    // renaming, which can change the answer.
    if (inbuilt_fx_kind(wave->name))
        wave->flags |= 0x8000;
    else
        wave->flags &= 0x7FFF;
    if (!reused) insert_wave(wave);
    if (sync) wave_changed(wave->id);
    show_changed_mark = true;
    return wave;
}

// Writes the current layout in full, the counterpart of read_wave_body, and writes nothing for a
// null wave. Three attribute fields go out whatever the count, with 0 for those the wave lacks,
// because the reader expects all three.
void write_wave_record(RecordWriter& w, const FxWave* wave) {
    if (!wave) return;
    auto attribute = [&](uint32_t i) { return i < wave->attribs ? wave->attributes[i] : 0u; };
    show_record_printf(w, "W,%04x,\"%s\",%04x,%04x,%04x,%04x,%08x,%08x,%08x,\n", wave->id,
                       show_record_text(w, wave->name, 15), wave->heads, wave->attribs, wave->steps, wave->flags,
                       attribute(0), attribute(1), attribute(2));
    show_record_printf(w, "%04x,%04x,%04x,%04x,%04x,%04x,\n", wave->default_period, wave->default_size,
                       wave->default_spread, wave->default_word, wave->flags2, wave->default_width);
    // Low bytes first, then the curve bytes, as the reader takes them.
    write_plane(w, wave, 0);
    write_plane(w, wave, 8);
    show_record_printf(w, "%08x,", wave->icon_id);
    for (uint32_t a = 3; a < wave->attribs; ++a) show_record_printf(w, "%08x,", wave->attributes[a]);
    show_record_printf(w, "\n%08x,\n%x,%x,%x,%x,\n;\n\n", wave->change_count, wave->pixel_map_fx,
                       wave->pixel_map_spare[0], wave->pixel_map_spare[1], wave->pixel_map_spare[2]);
}

void write_all_waves(RecordWriter& w) {
    for (const FxWave* wave = wave_list; wave; wave = wave->next) write_wave_record(w, wave);
}

// Reads an X record after its id into a new Fx that the caller owns through out. It returns 0 for
// a damaged record and 1 otherwise, but 1 with a null out means that memory ran out, so callers
// have to test out as well. The id is not checked here.
int read_fx_record_fields(RecordReader& r, uint16_t id, const uint16_t* wave_remap, const uint16_t* cue_remap, Fx** out) {
    *out = nullptr;
    const uint16_t v = r.show_file_version;
    char name[16];
    show_record_read_text(r, name, sizeof name);
    uint16_t cue_number = show_record_read_hex(r);
    uint16_t fx_word = show_record_read_hex(r);
    uint32_t fx_flags = 0, map_count = 0, type_count = 0;
    if (v >= 20) fx_flags = show_record_read_hex32(r);
    if (v >= 21) {
        map_count = show_record_read_hex32(r);
        type_count = show_record_read_hex32(r);
        // Limits the count before it is narrowed to 16 bits for new_fx below.
        if (type_count > max_fx_head_types) return 0;
    }
    // Each map entry takes three fields, so 100 entries need 300 more in the record. This bounds
    // the allocation and the loop over the map.
    if (r.record_failed || !record_count_fits(r, map_count, 3, ~uint64_t(0))) return 0;
    Fx* fx = new_fx(id, map_count, uint16_t(type_count));
    if (!fx) return 1;   // out of memory: reported, the slot stays empty
    std::memcpy(fx->name, name, sizeof name);
    // The number is range-checked before it indexes either table. A number outside the range, or
    // one without a cue in cue_table, becomes 0, so cues have to be loaded before the FX that
    // refer to them.
    if (cue_remap) cue_number = cue_number <= max_cue_number ? cue_remap[cue_number] : 0;
    fx->cue_number = (cue_number <= max_cue_number && cue_table[cue_number]) ? cue_number : 0;
    fx->fx_word = fx_word;
    fx->fx_flags = fx_flags;
    if (v >= 21) {
        for (uint32_t i = 0; i < map_count; ++i) {
            fx->channel_map[i].channel = show_record_read_hex32(r);
            fx->channel_map[i].head_type = show_record_read_hex(r);
            fx->channel_map[i].attribute = show_record_read_hex(r);
        }
        for (uint32_t i = 0; i < type_count; ++i) show_record_read_text(r, fx->head_types[i], 16);
        // A nonzero mark means that a cue record follows as the FX's own body. Its wave references
        // go through wave_remap, and a body that cannot be read discards the whole FX.
        if (show_record_read_hex(r) != 0) {
            fx->body = load_cue_record(r, true, wave_remap, false);
            if (!fx->body) {
                free_fx(fx);
                return 0;
            }
        }
    }
    fx->change_count = v >= 36 ? loaded_change_count(show_record_read_hex32(r)) : 1;
    // Failures in the map and the type names are caught here, once, before the Fx is handed over.
    if (r.record_failed) {
        free_fx(fx);
        return 0;
    }
    *out = fx;
    return 1;
}

// An id of 0 or above max_fx_number gives 0 without a message. A slot in use is refused unless
// replacing is set.
int load_fx_record(RecordReader& r, const uint16_t* wave_remap, bool replacing) {
    uint16_t id = show_record_read_hex(r);
    if (id == 0 || id > max_fx_number) return 0;
    if (fx_table[id] && !replacing) {
        show_record_parse_error(r, "FX already allocated");
        return 0;
    }
    // Read aside: a damaged record leaves the held FX as it was.
    Fx* fx = nullptr;
    const int ok = read_fx_record_fields(r, id, wave_remap, nullptr, &fx);
    // Tests the pointer rather than ok, which is also 1 when memory ran out; the held FX then
    // stays. After a replacement, pointers to the old Fx are no longer valid.
    if (fx) {
        free_fx(fx_table[id]);
        fx_table[id] = fx;
    }
    return ok;
}

// An empty slot or an id out of range writes nothing and still counts as success. With embed, the
// cue an FX refers to is written inside the record and its number goes out as 0, so the record can
// be read without the cue table. An FX on cue 12 without a body of its own writes 000c and "0000,"
// normally, but 0000 and "0001," plus the cue when embedded.
int write_fx_record(RecordWriter& w, uint16_t id, bool embed) {
    if (id > max_fx_number || !fx_table[id]) return 1;
    const Fx* fx = fx_table[id];
    const Cue* body = fx->body;
    if (!body && embed && fx->cue_number) body = cue_table[fx->cue_number];
    // Looks at the FX's own body, not at a cue borrowed for embedding: the map and type names are
    // written for the former, and the latter gets counts of 0.
    bool generic = fx->body != nullptr;
    uint32_t map_count = generic ? fx->map_count : 0;
    uint32_t type_count = generic ? fx->type_count : 0;
    show_record_printf(w, "X,%04x,\"%s\",%04x,%04x,%08x,%x,%x,\n", fx->id, show_record_text(w, fx->name, 15),
                       embed ? 0 : fx->cue_number, fx->fx_word, fx->fx_flags, map_count, type_count);
    for (uint32_t i = 0; i < map_count; ++i)
        show_record_printf(w, "%x,%04x,%04x,\n", fx->channel_map[i].channel, fx->channel_map[i].head_type,
                           fx->channel_map[i].attribute);
    for (uint32_t i = 0; i < type_count; ++i) show_record_printf(w, "\"%s\",\n", show_record_text(w, fx->head_types[i], 15));
    if (body) {
        show_record_write_text(w, "0001,\n");
        write_cue_record(w, body, true);
    } else {
        show_record_write_text(w, "0000,\n");
    }
    show_record_printf(w, "%08x,\n;\n\n", fx->change_count);
    return 1;
}

void write_all_fx_records(RecordWriter& w) {
    for (uint16_t id = 1; id <= max_fx_number; ++id) write_fx_record(w, id, false);
}

// Loads the waves of a file by name, ignoring their ids in the file, and returns the last one or
// null. The first wave that fails ends the load, but those before it stay in wave_list. Without
// replace, a name already held yields the held wave unchanged.
FxWave* load_wave_file(const char* path, bool replace) {
    // Clears the whole map, so entries from an earlier load must have been used by now.
    std::memset(show_load_state.wave_id_remap, 0, sizeof show_load_state.wave_id_remap);
    FILE* file = fopen_utf8(path, "rb");
    if (!file) {
        post_command_line_message("Can't open wve file", true);
        return nullptr;
    }
    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_file(*r, file);
    show_record_clear_last_error(*r);
    show_record_begin(*r);
    FxWave* last = nullptr;
    char letters[record_field_capacity];
    while (!r->end_of_text && show_record_read_line(*r, letters)) {
        if (std::strcmp(letters, "V") == 0) {
            // Sets the layout for the W records that follow it.
            r->show_file_version = show_record_read_hex(*r);
        } else if (std::strcmp(letters, "W") == 0) {
            uint16_t id;
            FxWave* wave = load_wave_record(*r, false, &id, replace, true);
            if (!wave) break;
            last = wave;
        }
    }
    std::fclose(file);
    return last;
}

// Reads past both sample planes of a wave body whose settings were read, up to its icon id.
uint32_t read_wave_icon_after_defaults(RecordReader& r, uint32_t heads, uint32_t attribs, uint32_t steps) {
    // Files before version 20 have no icon. From there on both planes are present, so two are
    // skipped without a further test.
    const uint16_t v = r.show_file_version;
    if (v < 20) return 0;
    const uint64_t samples = uint64_t(heads) * attribs * steps;
    // The claimed dimensions were not checked against the record, so the loop also stops at its
    // end or on a failure instead of counting through up to 2.8e14 samples.
    for (int plane = 0; plane < 2; ++plane)
        for (uint64_t k = 0; k < samples && record_has_more(r) && !r.record_failed; ++k) show_record_read_hex(r);
    const uint32_t icon = show_record_read_hex32(r);
    return r.record_failed ? 0 : icon;
}

// Describes the first W record of a file without touching wave_list. It returns the wave's flags,
// or 0 when there is no readable wave, which a wave with no flags set gives too. A non-null text
// needs room for 199 bytes. If wave has an attribute array, up to three entries are written to it,
// so it must be large enough.
int read_wave_file_summary(const char* path, char* text, uint32_t* extra_word, FxWave* wave) {
    if (text) text[0] = 0;
    if (extra_word) *extra_word = 0;
    FILE* file = path ? fopen_utf8(path, "rb") : nullptr;
    if (!file) return 0;
    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_file(*r, file);
    show_record_clear_last_error(*r);
    show_record_begin(*r);
    int flags = 0;
    char letters[record_field_capacity];
    while (!r->end_of_text && show_record_read_line(*r, letters)) {
        if (std::strcmp(letters, "V") == 0) {
            r->show_file_version = show_record_read_hex(*r);
            continue;
        }
        if (std::strcmp(letters, "W") != 0) continue;
        show_record_read_hex(*r);   // id
        FxWave read{};
        show_record_read_text(*r, read.name, sizeof read.name);
        read.heads = show_record_read_hex(*r);
        read.attribs = show_record_read_hex(*r);
        read.steps = show_record_read_hex(*r);
        read.flags = show_record_read_hex(*r);
        // The third attribute and the period came with version 10.
        const bool since_10 = r->show_file_version >= 10;
        uint32_t attributes[3] = {};
        attributes[0] = show_record_read_hex32(*r);
        attributes[1] = show_record_read_hex32(*r);
        if (since_10) attributes[2] = show_record_read_hex32(*r);
        if (since_10) read.default_period = show_record_read_hex(*r);
        for (uint16_t* d :
             {&read.default_size, &read.default_spread, &read.default_word, &read.flags2, &read.default_width})
            *d = show_record_read_hex(*r);
        // Nothing has been handed out yet, so a damaged record leaves text empty and wave
        // untouched.
        if (r->record_failed) break;
        const uint32_t icon = read_wave_icon_after_defaults(*r, read.heads, read.attribs, read.steps);
        if (extra_word) *extra_word = icon;
        if (wave) {
            // The structure copy would overwrite the caller's array pointer with the null one of
            // the local wave, so it is saved first and put back.
            uint32_t* kept = wave->attributes;
            *wave = read;
            wave->attributes = kept;
            for (uint32_t i = 0; kept && i < 3 && i < read.attribs; ++i) kept[i] = attributes[i];
        }
        if (text) {
            if (read.flags & 0x1) {
                std::snprintf(text, 199, "%i heads %i channels %i steps: Any attribute", read.heads, read.attribs,
                              read.steps);
            } else {
                const char* names[3];
                // Slots beyond the wave's attribute count give an empty name, because the file may
                // still hold a number there.
                for (uint32_t i = 0; i < 3; ++i) names[i] = i < read.attribs ? attribute_long_name(attributes[i]) : "";
                std::snprintf(text, 199, "%i heads %i channels %i steps: %s %s %s", read.heads, read.attribs,
                              read.steps, names[0], names[1], names[2]);
            }
        }
        flags = read.flags;
        break;
    }
    std::fclose(file);
    return flags;
}

// Refuses with 0 in playback start mode or when the wave or path is null, before a file is
// touched.
int save_wave_file(const char* path, const FxWave* wave) {
    if (start_flags.playback_start_mode || !wave || !path) return 0;
    // Captures nothing, so the wave reaches it through the context argument.
    auto fill = [](RecordWriter& w, const void* context) {
        const auto* wave = static_cast<const FxWave*>(context);
        show_record_write_text(w, "\\ Corvane FX file.\n");
        show_record_printf(w, "\\ FX file for %s\n", show_record_text(w, wave->name, 15));
        // The version has to stand before the wave, since load_wave_file picks the layout by it.
        write_short_version_record(w);
        write_wave_record(w, wave);
    };
    return write_record_file_atomically(path, fill, wave) ? 1 : 0;
}

// One failure does not stop the others: the remaining waves are still saved and the result is 0.
// Waves flagged wave_not_saved are passed over without affecting it.
int save_all_waves() {
    int result = 1;
    for (const FxWave* w = wave_list; w; w = w->next) {
        if (w->flags & wave_not_saved) continue;
        char path[path_buffer_size * 2];
        // A wave's name can come from a loaded file, so it is checked before it becomes part of a
        // path.
        if (!fx_wave_file_path(path, sizeof path, w->name)) {
            log_printf("FX wave %i: name \"%s\" is not a plain file name, not saved", w->id, w->name);
            result = 0;
            continue;
        }
        if (!save_wave_file(path, w)) result = 0;
    }
    return result;
}

// Builds a wave, saves it as a file and frees it again; this function does not put it in
// wave_list. It returns 1 once the file is written.
int record_wave_from_stack(uint16_t stack_number, const char* name, int single_attribute) {
    char path[path_buffer_size * 2];
    char cut[16];
    // Cut to the 15 characters a wave name holds before the path is made, so the file and the wave
    // carry the same name. A null name becomes an empty one.
    std::snprintf(cut, sizeof cut, "%.15s", name ? name : "");
    if (*cut && !fx_wave_file_path(path, sizeof path, cut)) {
        post_command_line_message("FX name must be a plain file name", true);
        return 0;
    }
    FxWave* w = build_wave_from_stack(stack_number, cut, single_attribute);
    if (!w) return 0;
    // A new show has no FX folder until its first wave.
    char folder[path_buffer_size * 2];
    const char* show = show_dir_path();
    // The result of mkdir is not needed: an existing folder is the normal case, and a folder that
    // cannot be made shows up as a failed save.
    std::snprintf(folder, sizeof folder, "%s/%s", show ? show : ".", "fx");
    ::mkdir(folder, 0777);
    const int written = save_wave_file(path, w);
    // Freed before the result is looked at, so both outcomes release it.
    free_fx_wave(w);
    if (!written) {
        post_command_line_message("Save FX failed", true);
        return 0;
    }
    show_message("", false);
    clear_command_mode(0);
    return 1;
}

// Returns how many files were written, which is below inbuilt_fx_wave_count() if some failed.
int write_inbuilt_fx_waves(const char* folder) {
    int written = 0;
    for (int i = 0; i < inbuilt_fx_wave_count(); ++i) {
        const char* name = inbuilt_fx_wave_name(i);
        char path[path_buffer_size * 2];
        // snprintf returns the length it wanted, so a value of at least the buffer size means a
        // cut path. That, or a null folder, ends the whole run, while a wave that cannot be built
        // or saved is skipped.
        if (!folder || std::snprintf(path, sizeof path, "%s/%s.wve", folder, name) >= int(sizeof path)) break;
        FxWave* w = build_inbuilt_fx_wave(name);
        if (!w) continue;
        if (save_wave_file(path, w)) ++written;
        else log_printf("Can't write inbuilt FX file %s", path);
        free_fx_wave(w);
    }
    return written;
}
