/*
 * Reads head files to answer questions about them without leaving a head type loaded, and loads a
 * two-part head together with its companion. The index path runs from
 * fill_index_entry_from_summary through read_personality_summary, which parses the file into a
 * detached head type, copies what is wanted and frees it. The file-window path instead reads a
 * listed head type, analyses it and releases it if the head editor does not hold it.
 * load_personality keeps its result, finding the companion's file by the names stored in the first
 * part. The one state shared here is the editor hook.
 */
#include "core/files/personality_summary.h"

#include <cstdio>
#include <cstring>

#include "core/services/file_access.h"
#include "core/files/personality_analysis.h"
#include "core/files/personality_records.h"
#include "core/files/record_reader.h"
#include "core/heads/head_index.h"
#include "core/heads/head_summary.h"
#include "core/heads/personality.h"
#include "core/heads/personality_counts.h"
#include "core/heads/personality_registry.h"
#include "core/input/console_log.h"
#include "core/show/object_store.h"

namespace {

// The library path of a head file name, with the letter case of the file there; false when absent.
bool existing_head_file(const char* name, char* path) {
    if (!head_file_path(name, path, path_buffer_size)) return false;
    FILE* f = fopen_utf8(path, "rb");
    if (f) {
        std::fclose(f);
        return true;
    }
    // The match goes to a buffer of its own, so on failure path still holds the name that was
    // built. find_personality_file puts that name in its log line.
    char found[path_buffer_size];
    if (!find_file_ignoring_case(found, path)) return false;
    std::snprintf(path, path_buffer_size, "%s", found);
    return true;
}

// The record-format version of a head file: its V record, read before the P record.
uint16_t head_file_version(const char* path) {
    FILE* f = fopen_utf8(path, "rb");
    if (!f) return 0;
    RecordReader* r = new RecordReader;
    show_record_reader_from_file(*r, f);
    show_record_begin(*r);
    // Stays 0 when the file cannot be opened or its first record is not V, so callers treat such a
    // file as older than every version they test for.
    uint16_t version = 0;
    char letters[record_field_capacity];
    while (show_record_read_line(*r, letters)) {
        if (std::strcmp(letters, "V") == 0) version = show_record_read_hex(*r);
        else break;
    }
    std::fclose(f);
    delete r;
    return version;
}

// With no hook installed this answers false, meaning not held, and read_personality_file_info goes
// on to release the head type.
bool open_in_head_editor(const Personality* p) {
    return personality_analysis_hooks.open_in_head_editor && personality_analysis_hooks.open_in_head_editor(p);
}

}  // namespace

PersonalityAnalysisHooks personality_analysis_hooks;

bool find_personality_file(const Personality* p, char* path) {
    path[0] = 0;
    // Manufacturer and short name are both required, as the file name is built from them. Without
    // either the search ends here with no log line, even if a stored file name exists.
    if (!p || !p->other_manufacturer[0] || !p->other_short_name[0]) return false;
    char name[path_buffer_size];
    if (p->other_mode[0])
        std::snprintf(name, sizeof name, "%s_%s_%s", p->other_manufacturer, p->other_short_name, p->other_mode);
    else
        std::snprintf(name, sizeof name, "%s_%s", p->other_manufacturer, p->other_short_name);
    if (existing_head_file(name, path)) return true;
    // Keeps the first path for the log, because the second lookup writes over path.
    char tried[path_buffer_size];
    std::snprintf(tried, sizeof tried, "%s", path);
    if (p->other_file_name[0] && existing_head_file(p->other_file_name, path)) return true;
    log_printf("File not found %s in %s", tried, personality_file_name(p));
    // The failed lookups may have left a candidate name in path; clearing it gives the caller an
    // empty string along with false.
    path[0] = 0;
    return false;
}

int read_personality_file_info(const char* path, char* text, size_t text_size, uint32_t* channel_total,
                               uint32_t* analysis_flags, uint32_t* filters) {
    if (!path) return 0;
    char found[1024];
    // Quietly: a missing file is the caller's answer, not an error on the command line.
    FILE* f = fopen_utf8(path, "rb");
    if (f) std::fclose(f);
    else if (!find_file_ignoring_case(found, path)) return 0;
    Personality* p = read_personality_file(path, nullptr, false);
    if (!p) return 0;
    // Analysis has to come before analysis_flags is read below.
    analyse_personality(p);
    const uint32_t flags = p->analysis_flags;
    if (analysis_flags) *analysis_flags = flags;
    if (filters) *filters = p->filters;
    if (channel_total) *channel_total = personality_channel_count(p);
    // The text and the three result pointers are optional; a null one is skipped.
    if (text && text_size) {
        char summary[100];
        head_attribute_summary(p, summary, sizeof summary);
        std::snprintf(text, text_size, "%s %s", summary, p->description);
    }
    // Must stay last: the summary, description and counts above are read from p, which may be gone
    // after the release.
    if (!open_in_head_editor(p)) release_unused_personality(p, false);
    return 1;
}

int read_personality_summary(const char* path, PersonalitySummary& out) {
    out = PersonalitySummary{};
    // The reset above leaves zeros, and 0 is a valid channel index, so the table needs 255 to mark
    // attributes without a channel.
    std::memset(out.attribute_channel, 255, sizeof out.attribute_channel);
    FILE* probe = path ? fopen_utf8(path, "rb") : nullptr;
    if (!probe) return 0;
    std::fclose(probe);
    // The one P reader fills a head type apart from the loaded ones; the summary is taken from it.
    Personality* p = read_personality_file_detached(path);
    // A file that opens but holds no complete head type has no summary to give.
    if (!p) return 0;
    // The file is opened a second time for its version, which decides the description here and the
    // element count of duplicate heads below.
    const uint16_t version = head_file_version(path);
    // Before version 26 the mode text alone is the description. From 26 on it is the short name,
    // followed by the mode if there is one.
    if (version < 26 || !p->mode[0]) std::snprintf(out.description, sizeof out.description, "%s",
                                                   version < 26 ? p->mode : p->short_name);
    else std::snprintf(out.description, sizeof out.description, "%s %s", p->short_name, p->mode);
    std::snprintf(out.own_description, sizeof out.own_description, "%s", p->description);
    std::snprintf(out.manufacturer, sizeof out.manufacturer, "%s", p->manufacturer);
    std::snprintf(out.short_name, sizeof out.short_name, "%s", p->short_name);
    std::snprintf(out.mode, sizeof out.mode, "%s", p->mode);
    std::snprintf(out.capture_make, sizeof out.capture_make, "%s", p->capture_make);
    std::snprintf(out.capture_name, sizeof out.capture_name, "%s", p->capture_name);
    std::snprintf(out.wysiwyg_name, sizeof out.wysiwyg_name, "%s", p->wysiwyg_name);
    std::snprintf(out.old_file_name, sizeof out.old_file_name, "%s", p->old_file_name);
    out.index_word = p->head_file_word;
    out.filters = p->filters;
    out.esta_manufacturer_id = p->esta_manufacturer_id;
    out.rdm_model_id = p->rdm_model_id;
    out.rdm_personality = p->rdm_personality;
    out.channel_total = p->channel_count;
    for (uint16_t c = 0; c < p->channel_count; ++c) {
        const PersonalityChannel& ch = p->channels[c];
        if (ch.type & (channel_fine | 0x2000000u)) continue;
        // Attributes outside 0 to 63 have no slot in the table. When several channels carry the
        // same attribute, the last one wins.
        if (ch.attribute >= 0 && ch.attribute <= 63) out.attribute_channel[ch.attribute] = uint8_t(c);
    }
    if (p->options & (person_elements_before | person_elements_after)) {
        // Own channels plus the part's channels once per element: 10 own channels, 3 part channels
        // and 8 elements give 10 + 3 * 8 = 34 and the text "8E". This test comes first, so it
        // takes precedence over repeat and duplicate.
        out.channel_total = p->channel_count + uint32_t(p->part_channels) * p->element_count;
        std::snprintf(out.element_text, sizeof out.element_text, "%iE", p->element_count);
    } else if (p->options & person_repeat) {
        // Here the whole channel set repeats: 5 channels with 4 elements give 20 and "4E".
        out.channel_total = uint32_t(p->channel_count) * p->element_count;
        std::snprintf(out.element_text, sizeof out.element_text, "%iE", p->element_count);
    } else if (p->options & person_duplicate) {
        // Duplicate heads keep channel_total at their own channel count. Above version 59 the text
        // shows the highest element number found on a channel, so elements 0, 1, 2, 2 give "2DE";
        // up to 59 it shows the stored element_count.
        uint32_t highest = 0;
        for (uint16_t c = 0; c < p->channel_count; ++c)
            if (p->channels[c].element > highest) highest = p->channels[c].element;
        std::snprintf(out.element_text, sizeof out.element_text, "%iDE",
                      version > 59 ? int(highest) : int(p->element_count));
    }
    // A detached head type is outside personality_list and belongs to this function, so it has to
    // be freed here once the copies are made.
    free_personality(p);
    return 1;
}

Personality* load_personality(const char* path, Personality* replace) {
    Personality* p = read_personality_file(path, replace, false);
    // A companion is looked for only when none is attached yet and the options place elements
    // before or after the main part.
    if (!p || p->other_part || !(p->options & (person_elements_before | person_elements_after))) return p;
    char companion[path_buffer_size];
    // If no companion file is found, other_part stays null and the first part is still returned,
    // so callers must allow for a missing companion.
    if (find_personality_file(p, companion)) p->other_part = read_personality_file(companion, replace, false);
    return p;
}

bool fill_index_entry_from_summary(const char* path, HeadIndexEntry* e) {
    PersonalitySummary s;
    // The summary is complete before the first write to the entry, which is what leaves it
    // untouched on failure.
    if (!e || !read_personality_summary(path, s)) return false;
    std::snprintf(e->manufacturer, sizeof e->manufacturer, "%s", s.manufacturer);
    std::snprintf(e->name, sizeof e->name, "%s", s.short_name);
    std::snprintf(e->mode, sizeof e->mode, "%s", s.mode);
    std::snprintf(e->capture_manufacturer, sizeof e->capture_manufacturer, "%s", s.capture_make);
    std::snprintf(e->capture_name, sizeof e->capture_name, "%s", s.capture_name);
    std::snprintf(e->wyg_name, sizeof e->wyg_name, "%s", s.wysiwyg_name);
    std::snprintf(e->old_file, sizeof e->old_file, "%s", s.old_file_name);
    e->channel_count = static_cast<uint16_t>(s.channel_total);
    // A head made of other heads has no channels of its own: it counts its parts' channels through
    // the index, so that the index does not take it for a head without channels (not found).
    if (e->channel_count == 0) {
        // This second read costs another pass over the file, so it is kept to entries whose count
        // came out as 0. If it fails, the count remains 0 and the entry is still filled.
        if (Personality* p = read_personality_file_detached(path)) {
            e->channel_count = personality_channel_count(p);
            free_personality(p);
        }
    }
    e->file_word = s.index_word;
    e->flags = s.filters;
    e->rdm_manufacturer = s.esta_manufacturer_id;
    e->rdm_model = s.rdm_model_id;
    e->rdm_personality = s.rdm_personality;
    // The values are widened unchanged, so an attribute without a channel arrives in the index as
    // 255, not -1.
    for (int a = 0; a < 64; ++a) e->attribute_channels[a] = int16_t(s.attribute_channel[a]);
    return true;
}
