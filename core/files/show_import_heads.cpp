// The head types of another show file, listed for the operator's choice before an import of
// selected heads, and that choice as the import asks for it.
#include "core/files/show_import.h"

#include <strings.h>

#include <cstdio>
#include <memory>

#include "core/services/file_access.h"
#include "core/files/personality_records.h"
#include "core/files/record_reader.h"
#include "core/heads/personality.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"

// Walks a show file once to collect its head types, then answers from that list whether a given
// type is wanted. Each listing first empties the shared list, so the answers follow the latest
// listing and the mark its entries carry. The listing has to run before an import of selected
// heads, because an empty list selects nothing.
std::vector<ImportHeadEntry> show_file_head_list;

int check_show_universe_count(const char* path, bool loaded_only) {
    show_file_head_list.clear();
    FILE* file = path ? fopen_utf8(path, "rb") : nullptr;
    if (!file) {
        show_message("Can't open show file", true);
        return 0;
    }
    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_file(*r, file);
    show_record_clear_last_error(*r);
    show_record_begin(*r);
    char letters[record_field_capacity];
    int result = 1;
    while (result && !r->end_of_text && show_record_read_line(*r, letters)) {
        if (letters[0] == 'V' && !letters[1]) {
            uint16_t highest = 0;
            if (!read_import_version_record(*r, &highest)) {
                char text[80];
                // The record's highest universe counts from 0, so a value of 7 is reported as 8
                // universes.
                std::snprintf(text, sizeof text, "Show file has %i universes.  Console set to %i.", highest + 1,
                              int(console_universe_count));
                show_record_parse_error(*r, text);
                result = 0;
            }
        } else if (letters[0] == 'P' && !letters[1]) {
            ImportHeadEntry e{};
            const Personality* p = find_loaded_personality_for_record(*r, e.manufacturer, e.short_name, e.mode);
            if (!r->record_failed && (p || !loaded_only)) {
                if (p)
                    std::snprintf(e.text, sizeof e.text, "%s %s (%i)", e.manufacturer, e.short_name, int(p->usage_count));
                else
                    std::snprintf(e.text, sizeof e.text, "%s %s", e.manufacturer, e.short_name);
                e.personality_id = p ? p->id : 0;
                // A new entry starts marked, so every listed head type is taken until its bit 0 is
                // cleared.
                e.flags = 1;
                show_file_head_list.push_back(e);
            }
        }
        // Passes over records of other letters and whatever is left of a partly read one, so the
        // next read starts at a new record.
        if (!r->record_ended) show_record_skip_record(*r);
    }
    std::fclose(file);
    return result;
}

bool import_personality_selected(const char* manufacturer, const char* short_name, const char* mode) {
    if (!(import_options & import_selected_heads)) return true;
    // All three names must agree, ignoring case, and the first matching entry decides.
    for (const ImportHeadEntry& e : show_file_head_list)
        if (strcasecmp(e.manufacturer, manufacturer) == 0 && strcasecmp(e.short_name, short_name) == 0 &&
            strcasecmp(e.mode, mode) == 0)
            return e.flags & 1;
    return false;
}
