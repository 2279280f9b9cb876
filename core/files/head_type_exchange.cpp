/*
 * Saves a new head type and carries presets, ranges and macros between a Personality and CSV text.
 * Exports name their file after current_head_file_path and write one line per row. Imports open a
 * file with open_import, and for_each_line hands its lines as CsvFields to a callback that inserts
 * a row and fills it field by field. Channels are counted from 1 in the text and from 0 in memory,
 * except a range's dep_channel, which is the same in both.
 */
#include "core/files/head_type_exchange.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/services/file_access.h"
#include "core/files/personality_records.h"
#include "core/heads/head_index.h"
#include "core/heads/personality.h"
#include "core/heads/personality_edit.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/programmer/text_helpers.h"
#include "core/services/data_paths.h"
#include "core/show/patching.h"

char current_head_file_path[160] = "";
bool head_type_edited = false;
bool head_index_stale = false;

namespace {

// Also sizes the read buffer in for_each_line, where two more bytes leave room for the line break
// and the terminator.
constexpr size_t csv_line_length = 1000;

// One line of an exchange file, its fields separated by ',' or ';'; tabs and quotes dropped.
struct CsvFields {
    char line[csv_line_length + 1];
    size_t at = 0;

    // Quotes are dropped before the fields are split, so they don't protect a separator: "a;b" in
    // quotes becomes two fields.
    explicit CsvFields(const char* text) {
        size_t w = 0;
        for (const char* c = text; *c && *c != '\n' && *c != '\r' && w < csv_line_length; ++c) {
            if (*c == '\t' || *c == '"') continue;
            line[w++] = *c == ';' ? ',' : *c;
        }
        line[w] = 0;
    }
    bool more() const { return at < std::strlen(line); }
    // The next field; false (and out empty) when the line has no more.
    bool next(char* out, size_t size) {
        // Emptying out lets a caller ignore the result and still hold a valid string.
        if (!more()) {
            if (size) out[0] = 0;
            return false;
        }
        at = read_csv_field(line, at, out, size);
        return true;
    }
    // Leaves value alone when the line has ended, so a short line keeps the defaults the caller
    // set. Text that is no number reads as 0.
    bool next_int(int& value) {
        char field[32];
        if (!next(field, sizeof field)) return false;
        value = std::atoi(field);
        return true;
    }
    bool next_double(double& value) {
        char field[32];
        if (!next(field, sizeof field)) return false;
        value = std::atof(field);
        return true;
    }
};

// For "heads/spot.hed" and "_pal" this gives "heads/spot_pal.csv".
std::string export_path(const char* suffix) {
    char base[160];
    strip_extension(current_head_file_path, base);
    return std::string(base) + suffix + ".csv";
}

// The default path has no _pal, _rge or _mac, so a file written by an export is read back by
// passing its path as chosen. Null comes back when there is no path or the file can't be opened.
FILE* open_import(const char* chosen) {
    char path[160];
    if (chosen && chosen[0]) {
        std::snprintf(path, sizeof path, "%s", chosen);
    } else {
        if (!current_head_file_path[0]) return nullptr;
        std::snprintf(path, sizeof path, "%s", current_head_file_path);
        set_file_extension(path, "csv", true);
    }
    return fopen_utf8(path, "r");
}

template <typename Line>
void for_each_line(FILE* f, Line&& line) {
    // Takes over f and closes it at the end, so the importers must not. A return inside the
    // callback ends just that line, and the next one is still read.
    char text[csv_line_length + 2];
    while (std::fgets(text, sizeof text, f)) {
        // A longer line is cut; its rest is skipped, not read as a line of its own.
        if (!std::strchr(text, '\n'))
            for (int c = std::fgetc(f); c != EOF && c != '\n'; c = std::fgetc(f)) {
            }
        CsvFields fields(text);
        if (!fields.line[0]) continue;
        line(fields);
    }
    std::fclose(f);
}

const char* preset_type_word(uint16_t flags) {
    switch (flags & 0x30) {
        case 0x10: return "Beam";
        case 0x20: return "Colour";
        case 0x30: return "Position";
        default: return "Intensity";
    }
}

// Reverses preset_type_word. A word it doesn't know, an empty one included, becomes Colour.
uint16_t preset_type_bits(const char* word) {
    if (strcasecmp(word, "beam") == 0) return 0x10;
    if (strcasecmp(word, "position") == 0) return 0x30;
    if (strcasecmp(word, "intensity") == 0) return 0x00;
    return 0x20;
}

// Cuts at 15 characters even where the target is larger, so 16 bytes hold the name and its
// terminator.
void copy_name(char* to, size_t size, const char* text) { std::snprintf(to, size, "%.15s", text); }

}  // namespace

Personality* save_new_personality_file(const char* name, uint16_t channels) {
    Personality* edited = current_personality;
    // An empty name changes nothing, neither the path nor the edited type.
    if (!name || !name[0]) return edited;
    char path[160];
    std::snprintf(path, sizeof path, "%s/heads/%s", show_dir_path(), name);
    if (!std::strstr(path, ".hed")) std::snprintf(path + std::strlen(path), sizeof path - std::strlen(path), ".hed");
    std::snprintf(current_head_file_path, sizeof current_head_file_path, "%s", path);
    // The edited type counts as in use while it is the edited one.
    current_personality = nullptr;
    // A type still used by heads, or one whose removal fails, is kept. Only the failed removal of
    // an unused type makes it the edited one again at this point.
    if (edited && edited->usage_count == 0 && !remove_personality_parts(edited, true)) current_personality = edited;
    uint16_t id = 0;
    Personality* p = nullptr;
    if (!register_personality(name, &id, channels, false, &p)) {
        current_head_file_path[0] = 0;
        current_personality = p;
        return p;
    }
    p->options &= ~person_library_marks;
    std::snprintf(p->file_name, sizeof p->file_name, "%s", name);
    set_personality_names_from_file(p, name);
    head_type_edited = head_index_stale = true;
    // The index is refreshed only once the file is written. After a failed save the new type stays
    // registered, keeps its path and becomes the edited one all the same.
    if (save_personality_file(path, p)) {
        refresh_head_index_for_file(path);
        post_command_line_message("New file saved.", false);
    } else {
        post_command_line_message("New file save failed.  Save as a different name", true);
    }
    head_type_edited = false;
    current_personality = p;
    return p;
}

// A line holds the type word, name, entry count and icon, then a channel and value for each entry:
// "Colour,Red,2,5,1,255,2,0," sets channels 1 and 2. The list is walked by both count and pointer,
// so a list shorter than its count ends cleanly.
int export_presets_csv(const Personality* p) {
    if (!p) return 0;
    if (!current_head_file_path[0]) return 1;
    FILE* f = fopen_utf8(export_path("_pal").c_str(), "w");
    if (!f) return 1;
    const PersonalityPreset* pr = p->presets;
    for (uint16_t i = 0; pr && i < p->preset_count; ++i, pr = pr->next) {
        std::fprintf(f, "%s,%.16s,%i,%i,", preset_type_word(pr->preset_flags), pr->name, pr->entry_count, int(pr->icon));
        for (uint16_t e = 0; pr->entries && e < pr->entry_count; ++e)
            std::fprintf(f, "%i,%i,", int(pr->entries[e].channel + 1), int(pr->entries[e].value));
        std::fputc('\n', f);
    }
    std::fclose(f);
    return 1;
}

int export_ranges_csv(const Personality* p) {
    if (!p) return 0;
    if (!current_head_file_path[0]) return 1;
    FILE* f = fopen_utf8(export_path("_rge").c_str(), "w");
    if (!f) return 1;
    for (uint16_t i = 0; p->ranges && i < p->range_count; ++i) {
        // The fifth column packs two bytes into one number, which import_ranges_csv splits again.
        const AttributeRange& r = p->ranges[i];
        std::fprintf(f, "%i,%.18s,%i,%i,%i,%i,%i,%i\n", r.channel + 1, r.name, r.low, r.high, range_type_word(r),
                     int(r.value), r.dep_channel, r.dep_value);
    }
    std::fclose(f);
    return 1;
}

int export_macros_csv(const Personality* p) {
    if (!p) return 0;
    if (!current_head_file_path[0]) return 1;
    FILE* f = fopen_utf8(export_path("_mac").c_str(), "w");
    if (!f) return 1;
    const PersonalityMacro* m = p->macros;
    for (uint16_t i = 0; m && i < p->macro_count; ++i, m = m->next) {
        // The data starts with d channel numbers, followed by one row of d + 1 bytes per step.
        // With two channels and three steps that is 2 + 3 * 3 = 11 bytes.
        const uint16_t d = m->channel_count;
        std::fprintf(f, "%.16s,%i,", m->name, d);
        // Ten channel columns are written whatever the count, so the step count keeps its place.
        // Unused ones hold 0, which no real channel does, as those start at 1.
        for (uint16_t c = 0; c < 10; ++c) std::fprintf(f, "%i,", c < d && m->data ? m->data[c] + 1 : 0);
        std::fprintf(f, "%i,", m->step_count);
        const size_t row_bytes = static_cast<size_t>(m->step_count) * (d + 1);
        for (size_t k = 0; m->data && k < row_bytes; ++k) {
            const uint8_t byte = m->data[d + k];
            // The first byte of a row is stored in tenths: 7 is written as 0.7. The others go out
            // as they are.
            if (k % (d + 1) == 0)
                std::fprintf(f, "%0.1f,", byte / 10.0);
            else
                std::fprintf(f, "%i,", byte);
        }
        std::fputc('\n', f);
    }
    std::fclose(f);
    return 1;
}

int import_ranges_csv(Personality* p, uint16_t position, const char* chosen) {
    if (!p) return 0;
    FILE* f = open_import(chosen);
    if (!f) return 1;
    for_each_line(f, [&](CsvFields& line) {
        // When no row can be inserted the line is dropped and position stays, so the rows that do
        // go in follow one another in file order.
        if (!insert_attribute_range(p, position)) return;
        AttributeRange& r = p->ranges[position++];
        int v = 0;
        char name[16];
        if (line.next_int(v)) r.channel = static_cast<uint16_t>(v > 0 ? v - 1 : 0);
        if (line.next(name, sizeof name)) copy_name(r.name, sizeof r.name, name);
        if (line.next_int(v)) r.low = static_cast<uint8_t>(v);
        if (line.next_int(v)) r.high = static_cast<uint8_t>(v);
        if (line.next_int(v)) {
            // The low byte is the palette part and the next one the flags: 513 gives auto_palette
            // 1 and range_flags 2.
            r.auto_palette = static_cast<uint8_t>(v & 0xff);
            r.range_flags = static_cast<uint8_t>((v >> 8) & 0xff);
        }
        if (line.next_int(v)) r.value = v;
        if (line.next_int(v)) r.dep_channel = static_cast<uint8_t>(v);
        if (line.next_int(v)) r.dep_value = static_cast<uint8_t>(v);
    });
    // Runs once, after the last row is in, and its result is what the caller gets.
    return recount_channel_ranges(p);
}

int import_presets_csv(Personality* p, uint16_t position, const char* chosen) {
    if (!p) return 0;
    FILE* f = open_import(chosen);
    if (!f) return 1;
    for_each_line(f, [&](CsvFields& line) {
        PersonalityPreset* pr = add_personality_preset(p, position);
        if (!pr) return;
        ++position;
        char text[16];
        line.next(text, sizeof text);
        // Replaces the two type bits alone and keeps the other flags of the new preset.
        pr->preset_flags = static_cast<uint16_t>((pr->preset_flags & ~0x30) | preset_type_bits(text));
        if (line.next(text, sizeof text)) copy_name(pr->name, sizeof pr->name, text);
        int count = 0;
        // A missing count, or one outside 0 to the channel count, ends the line here; the preset
        // remains with its type and name.
        if (!line.next_int(count) || count < 0 || count > p->channel_count) return;
        // Go on with the returned pointer, as the resized preset may lie elsewhere.
        if (PersonalityPreset* resized = resize_personality_preset(p, pr, static_cast<uint16_t>(count))) pr = resized;
        else return;
        int v = 0;
        if (line.next_int(v)) pr->icon = static_cast<uint32_t>(v);
        for (uint16_t e = 0; e < pr->entry_count; ++e) {
            if (!line.next_int(v)) break;
            // A channel out of range leaves the entry's channel as it was, yet its value is still
            // read, which keeps the pairs in step.
            if (v >= 1 && v <= p->channel_count) pr->entries[e].channel = static_cast<uint32_t>(v - 1);
            if (!line.next_int(v)) break;
            pr->entries[e].value = static_cast<uint32_t>(v);
        }
    });
    return 1;
}

int import_macros_csv(Personality* p, uint16_t position, const char* chosen) {
    if (!p) return 0;
    FILE* f = open_import(chosen);
    if (!f) return 1;
    for_each_line(f, [&](CsvFields& line) {
        const uint16_t here = position++;
        char name[16];
        line.next(name, sizeof name);
        // Zeros stand in for whatever a short line lacks.
        int d = 0, s = 0, channels[10] = {};
        line.next_int(d);
        for (int& c : channels) line.next_int(c);
        line.next_int(s);
        // Refuses a macro before anything is inserted: 10 steps of 4 channels make 40 and pass, 9
        // steps of 5 make 45 and don't.
        if (d < 0 || s < 0 || d > 10 || s * d > 40) return;
        // The macro goes in behind its predecessor; at position 0 there is none, so null is
        // passed.
        PersonalityMacro* after = here ? personality_macro_at(p, static_cast<uint16_t>(here - 1)) : nullptr;
        PersonalityMacro* m = insert_personality_macro(p, after, static_cast<uint16_t>(s), static_cast<uint16_t>(d));
        if (!m) return;
        copy_name(m->name, sizeof m->name, name);
        for (int c = 0; c < d; ++c) m->data[c] = static_cast<uint8_t>(channels[c] > 0 ? channels[c] - 1 : 0);
        const int bytes = s * (d + 1);
        // Stops at the end of the line, so bytes without a field keep what the insertion gave
        // them.
        for (int k = 0; k < bytes && line.more(); ++k) {
            double v = 0;
            line.next_double(v);
            // Tenths from text: a hair above, so 0.7 x 10 is 7 and not 6.99...
            m->data[d + k] = static_cast<uint8_t>(k % (d + 1) == 0 ? static_cast<int>(v * 10 + (v < 0 ? -1e-9 : 1e-9))
                                                                   : static_cast<int>(v));
        }
    });
    return 1;
}
