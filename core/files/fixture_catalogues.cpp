/*
 * Finds the head file that belongs to a fixture as WYG or Capture names it, and the Capture names
 * that belong to a head file. Lookups go through the head index first and, where it has no answer,
 * mostly on to fixed dimmer rules and the external name matching. The WYG side also uses a list
 * read from wygheads.csv on first need, which create_wyg_head_list rebuilds and marks for
 * reloading. The check functions run a whole catalogue through the same lookups while a report
 * file is open.
 */
#include "core/files/fixture_catalogues.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/atomic_file.h"
#include "core/files/head_name_mapping.h"
#include "core/heads/head_index.h"
#include "core/input/command_line_messages.h"
#include "core/programmer/text_helpers.h"
#include "core/services/file_access.h"

namespace {

struct WygHeadRow {
    char manufacturer[50];
    char name[50];
    char wyg_type[16];
};
std::vector<WygHeadRow> wyg_head_list;
// Kept apart from the list's size, so a missing or empty file counts as loaded and is not opened
// again at each lookup.
bool wyg_head_list_loaded = false;

std::string heads_file(const char* name) { return heads_folder_path() + "/" + name; }

// A wanted count of 0 means the caller does not know it, and matches any head.
bool any_count(uint16_t wanted, uint16_t count) { return wanted == 0 || wanted == count; }

bool is_generic_dimmer(const char* file) {
    return strcasecmp(file, "Generic Dimmer") == 0 || strcasecmp(file, "Generic_Dimmer") == 0;
}

// The head file name of an index entry as the callers want it: no folder, no extension.
int give_file(char* result, const char* file) {
    // Worked on in a copy because the folder is cut off in place and the index entry must stay as
    // it is. The constant 1 lets lookups return this call directly as their success.
    char name[160];
    std::snprintf(name, sizeof name, "%s", file);
    file_name_in_place(name);
    strip_extension(name, result);
    return 1;
}

// "Spot#2" gives "Spot". Without a '#' the search returns npos and the whole text is kept; null
// gives an empty string.
std::string before_hash(const char* text) {
    const std::string s(text ? text : "");
    return s.substr(0, s.find('#'));
}

// Reads the lines of a heads-folder file, each cut at its line feed; false without the file.
template <typename Visit>
bool each_line(const char* name, Visit visit) {
    FILE* f = fopen_utf8(heads_file(name).c_str(), "r");
    if (!f) return false;
    char line[1024];
    // A line of more than 1023 characters arrives in pieces, each visited as a line of its own.
    while (std::fgets(line, sizeof line, f)) {
        line[std::strcspn(line, "\n")] = 0;
        visit(line);
    }
    std::fclose(f);
    return true;
}

void ensure_wyg_head_list() {
    if (!wyg_head_list_loaded) load_wyg_head_list();
}

// One catalogue into its report: each line's fixture mapped while the report is open.
template <typename MapLine>
int check_catalogue(const char* checking, const char* catalogue, const char* report_name, const char* done, MapLine map_line) {
    post_command_line_message(checking, false);
    // Opened only to see that the catalogue exists: without it the function returns 1 before an
    // earlier report is emptied by the "w" below.
    FILE* probe = fopen_utf8(heads_file(catalogue).c_str(), "r");
    if (!probe) return 1;
    std::fclose(probe);
    FILE* report = fopen_utf8(heads_file(report_name).c_str(), "w");
    if (!report) return 0;
    set_mapping_report(report);
    each_line(catalogue, map_line);
    // Taken back before the file is closed, or later lookups would be left with a pointer to a
    // closed report.
    set_mapping_report(nullptr);
    std::fclose(report);
    show_message(done, false);
    return 1;
}

}  // namespace

int load_wyg_head_list() {
    wyg_head_list.clear();
    // Set before reading, so a failed read also ends the loading until create_wyg_head_list resets
    // it.
    wyg_head_list_loaded = true;
    each_line("wygheads.csv", [](const char* line) {
        WygHeadRow row{};
        size_t at = read_csv_field(line, 0, row.manufacturer, sizeof row.manufacturer);
        at = read_csv_field(line, at, row.name, sizeof row.name);
        read_csv_field(line, at, row.wyg_type, sizeof row.wyg_type);
        wyg_head_list.push_back(row);
    });
    return int(wyg_head_list.size());
}

// Goes from the most exact source to the loosest, and the first hit wins: external match with a
// manufacturer, full WYG name, name before '#', the plain word "Dimmer", then the WYG list. In the
// full-name pass a generic dimmer is accepted whatever its channel count.
int map_wyg_head(char* result, const char* manufacturer, const char* type, uint16_t channel_count) {
    if (!result || !type) return 0;
    if (manufacturer && manufacturer[0] && match_external_head(result, manufacturer, type, "", channel_count)) return 1;
    const auto index = head_index();
    for (const HeadIndexEntry& e : index->entries)
        if (e.file[0] && e.wyg_name[0] && strcasecmp(e.wyg_name, type) == 0 &&
            (any_count(channel_count, e.channel_count) || is_generic_dimmer(e.file)))
            return give_file(result, e.file);
    // Both sides are cut at '#', so "Spot#a" finds an entry "Spot#b" if the channel count agrees.
    // It follows the full-name pass so that an exact suffix is preferred.
    const std::string key = before_hash(type);
    for (const HeadIndexEntry& e : index->entries)
        if (e.file[0] && e.wyg_name[0] && strcasecmp(before_hash(e.wyg_name).c_str(), key.c_str()) == 0 &&
            any_count(channel_count, e.channel_count))
            return give_file(result, e.file);
    if (strcasecmp(type, "Dimmer") == 0) return give_file(result, "Generic_Dimmer");
    ensure_wyg_head_list();
    // The first row of this type decides: its manufacturer and name go to the external match, and
    // if that fails no later row is tried.
    for (const WygHeadRow& row : wyg_head_list)
        if (strcasecmp(row.wyg_type, key.c_str()) == 0)
            return match_external_head(result, row.manufacturer, row.name, "", channel_count);
    return 0;
}

int map_capture_head(char* result, const char* manufacturer, const char* name, const char* mode, uint16_t channel_count) {
    if (!result || !name) return 0;
    const auto index = head_index();
    for (const HeadIndexEntry& e : index->entries)
        if (e.file[0] && e.capture_name[0] && strcasecmp(e.capture_name, name) == 0 &&
            strcasecmp(e.capture_manufacturer, manufacturer ? manufacturer : "") == 0 && any_count(channel_count, e.channel_count))
            return give_file(result, e.file);
    // Comes before the external match, so an unknown fixture of one channel becomes a dimmer
    // whatever its name. A count of 0 does not take this path.
    if (channel_count == 1) return give_file(result, "Generic_Dimmer");
    return match_external_head(result, manufacturer ? manufacturer : "", name, mode ? mode : "", channel_count);
}

int find_head_by_capture_label(char* result, const char* label, uint16_t channel_count) {
    if (!result || !label) return 0;
    const auto index = head_index();
    for (const HeadIndexEntry& e : index->entries) {
        if (!e.file[0] || !e.capture_name[0] || !any_count(channel_count, e.channel_count)) continue;
        // The label is name, space, manufacturer in one string with no sure place to split it, so
        // each entry is joined the same way and compared whole.
        const std::string joined = std::string(e.capture_name) + " " + e.capture_manufacturer;
        if (strcasecmp(joined.c_str(), label) == 0) return give_file(result, e.file);
    }
    if (channel_count == 1) return give_file(result, "Generic_Dimmer");
    return 0;
}

int capture_names_for_head_file(const char* file, const char* name_prefix, char* out_manufacturer, char* out_name) {
    if (!file || !out_manufacturer || !out_name) return 0;
    const auto index = head_index();
    auto give = [&](const HeadIndexEntry& e) {
        // The limits are the sizes of the entry's own fields, so the caller's two buffers must be
        // at least that large.
        std::snprintf(out_manufacturer, sizeof e.capture_manufacturer, "%s", e.capture_manufacturer);
        std::snprintf(out_name, sizeof e.capture_name, "%s", e.capture_name);
        return 1;
    };
    // Both file names go through give_file, so a folder or an extension on either side does not
    // spoil the comparison.
    char wanted[160];
    give_file(wanted, file);
    auto same_file = [&](const HeadIndexEntry& e) {
        char own[160];
        give_file(own, e.file);
        return strcasecmp(own, wanted) == 0;
    };
    // Dimmers are told apart by the name the operator gave them.
    if (is_generic_dimmer(wanted) && name_prefix)
        for (const HeadIndexEntry& e : index->entries)
            if (e.capture_name[0] && same_file(e) && std::strncmp(e.capture_name, name_prefix, 15) == 0 &&
                std::strlen(name_prefix) == std::min<size_t>(std::strlen(e.capture_name), 15))
                return give(e);
    // Also reached by a dimmer whose prefix matched no entry; it then gets the names of the first
    // entry with that file.
    for (const HeadIndexEntry& e : index->entries)
        if (e.capture_name[0] && same_file(e)) return give(e);
    return 0;
}

int create_wyg_head_list() {
    // The whole list is made before wygheads.csv is replaced, so a missing or unreadable fixture
    // type list leaves the one there.
    std::string text;
    bool first = true;
    std::string previous[3];
    const bool read = each_line("FixtureTypeNamesFull.txt", [&](const char* line) {
        // The first line is passed over and never becomes a row.
        if (first) {
            first = false;
            return;
        }
        char fields[3][160] = {};
        size_t at = 0;
        for (char(&field)[160] : fields) at = read_csv_field(line, at, field, sizeof field);
        fields[2][std::strcspn(fields[2], "#")] = 0;
        // Compared after the cut at '#', so neighbouring "Spot#1" and "Spot#2" of one maker and
        // name become one row. Only the row just before is remembered; equal rows further apart
        // both stay.
        if (previous[0] == fields[0] && previous[1] == fields[1] && previous[2] == fields[2]) return;
        for (int k = 0; k < 3; ++k) previous[k] = fields[k];
        // The fields were cut at commas and the list's reader takes no quotes: written as read.
        text.append(fields[0]).append(",").append(fields[1]).append(",").append(fields[2]).append(",\n");
    });
    if (!read) {
        show_message("Could not open FixtureTypeNamesFull.txt", true);
        return 0;
    }
    if (!write_bytes_atomically(heads_file("wygheads.csv").c_str(), text.data(), text.size())) {
        show_message("Could not open output file wygheads.csv", true);
        return 0;
    }
    // The list in memory came from the replaced file, so it is dropped and the next WYG lookup
    // that needs it reads the new one.
    wyg_head_list.clear();
    wyg_head_list_loaded = false;
    show_message("Created wygheads.csv", false);
    return 1;
}

int check_wyg_mapping() {
    return check_catalogue("Checking WYG mapping", "wygheads.csv", "wygreport.csv", "Mapped Wyg personalities",
                           [](const char* line) {
                               char manufacturer[50] = {}, name[50] = {}, result[160];
                               const size_t at = read_csv_field(line, 0, manufacturer, sizeof manufacturer);
                               read_csv_field(line, at, name, sizeof name);
                               map_wyg_head(result, manufacturer, name, 0);
                           });
}

int check_capture_mapping() {
    return check_catalogue("Checking Capture mapping", "captureheads.csv", "capturereport.csv",
                           "Mapped Capture personalities", [](const char* line) {
                               char manufacturer[50] = {}, name[50] = {}, mode[50] = {}, count[16] = {}, result[160];
                               size_t at = read_csv_field(line, 0, manufacturer, sizeof manufacturer);
                               at = read_csv_field(line, at, name, sizeof name);
                               at = read_csv_field(line, at, mode, sizeof mode);
                               read_csv_field(line, at, count, sizeof count);
                               // An empty or non-numeric count field converts to 0, which the
                               // lookup takes as any channel count.
                               map_capture_head(result, manufacturer, name, mode, uint16_t(std::strtoul(count, nullptr, 10)));
                           });
}
