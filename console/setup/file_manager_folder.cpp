// The FILE MANAGER's entry list: a folder of the data folder or the removable drive, or the head
// library's index in the head views; filtered, sorted and reduced for the view shown.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "console/setup/file_manager.h"
#include "core/programmer/fx_inbuilt_waves.h"
#include "core/programmer/fx_waves.h"
#include "core/files/personality_summary.h"
#include "core/files/show_file_peek.h"
#include "core/heads/head_index.h"
#include "core/input/command_line_messages.h"
#include "core/services/data_paths.h"

namespace {

// Builds the entry list the FILE MANAGER shows. read_folder() empties st.entries and fills it from
// the head index in the head views, if the index has entries, or else from the directory. On the
// directory path read_directory() filters, sort_entries() orders and reduce() keeps one entry for
// each group, in that order; the index path filters and groups in read_index() alone.
// build_mode_choices() then turns the entries of one head into a choice list, and
// find_mode_entry() leads from a choice back to its entry.
constexpr int attribute_of_search_number[6] = {0, 2, 4, 5, 16, 17};  // Int, Shutter, Pan, Tilt, Cyan, Magenta

void lower_copy(char* out, size_t size, const char* text) {
    size_t i = 0;
    // The cast matters: tolower() is undefined for negative char values, which bytes above 127 may
    // be.
    for (; text[i] && i + 1 < size; ++i) out[i] = char(std::tolower(static_cast<unsigned char>(text[i])));
    out[i] = 0;
}

// Only field is lowered, so needle must be lower case already. An empty needle sets no condition.
bool contains_folded(const char* field, const char* needle) {
    if (!needle[0]) return true;
    char folded[512];
    lower_copy(folded, sizeof folded, field);
    return std::strstr(folded, needle) != nullptr;
}

// An empty prefix matches nothing here, unlike the empty needle above.
bool starts_with_folded(const char* name, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return n && strncasecmp(name, prefix, n) == 0;
}

// The head search over the texts and the attribute channels of one head type.
bool passes_search(const HeadSearch& s, const char* manufacturer, const char* name, const char* mode,
                   uint16_t channels, const int16_t* attribute_channels) {
    char whole[200];
    // The three texts are joined without a gap, so one search word may run across them: "ab" and
    // "cd" are found by "bc".
    std::snprintf(whole, sizeof whole, "%s%s%s", manufacturer, name, mode);
    if (!contains_folded(whole, s.whole_name) || !contains_folded(manufacturer, s.manufacturer) ||
        !contains_folded(name, s.head_name) || !contains_folded(mode, s.mode))
        return false;
    if (s.numbers[0] && s.numbers[0] != channels) return false;
    for (int k = 0; k < 6; ++k) {
        // numbers[0] is the channel count and numbers[1] to numbers[6] are channels counted from
        // 1, with 0 for no condition. The stored channels count from 0 and 255 means none, so a
        // wanted 3 matches a stored 2.
        const uint16_t wanted = s.numbers[k + 1];
        if (!wanted) continue;
        const int16_t at = attribute_channels ? attribute_channels[attribute_of_search_number[k]] : 255;
        if (at == 255 || at + 1 != wanted) return false;
    }
    return true;
}

// A leading dot starts no extension, and at most three characters are kept: "song.aiff" gives
// "aif".
void fill_extension(FileEntry& e) {
    e.extension[0] = 0;
    const char* dot = std::strrchr(e.name, '.');
    if (dot && dot != e.name) std::snprintf(e.extension, sizeof e.extension, "%.3s", dot + 1);
}

void copy_cut(char* out, size_t size, const char* text, size_t limit) {
    std::snprintf(out, size, "%.*s", int(std::min(limit, size - 1)), text);
}

// The head texts the index gives a file, each cut to 15 characters.
bool fill_head_texts_from_index(const char* file, FileEntry& e) {
    char manufacturer[50], name[50], mode[50];
    if (!split_head_file_name(file, manufacturer, sizeof manufacturer, name, sizeof name, mode, sizeof mode))
        return false;
    copy_cut(e.manufacturer, sizeof e.manufacturer, manufacturer, 15);
    copy_cut(e.head_name, sizeof e.head_name, name, 15);
    copy_cut(e.mode, sizeof e.mode, mode, 15);
    return true;
}

int compare_names(const FileEntry& a, const FileEntry& b) { return strcasecmp(a.name, b.name); }

// Repeats are dropped by comparing with the last entry kept, so heads of one manufacturer must
// stand together in the index; nothing sorts the result. The two pointers refer into the index,
// which read_folder() holds for the length of the call.
void read_index(FileManagerState& st, const HeadIndex& index, bool searching) {
    const char* last_manufacturer = "";
    const char* last_name = "";
    for (const HeadIndexEntry& h : index.entries) {
        // One shared bit is enough to pass.
        if (st.head_filter && !(st.head_filter & h.flags)) continue;
        if (searching && !passes_search(st.search, h.manufacturer, h.name, h.mode, h.channel_count, h.attribute_channels))
            continue;
        if (st.view == fm_view_manufacturers && strcasecmp(h.manufacturer, last_manufacturer) == 0) continue;
        if (st.view == fm_view_heads &&
            (strcasecmp(h.manufacturer, st.chosen_manufacturer) != 0 || strcasecmp(h.name, last_name) == 0))
            continue;
        if (st.view == fm_view_modes &&
            (strcasecmp(h.manufacturer, st.chosen_manufacturer) != 0 || strcasecmp(h.name, st.chosen_head_name) != 0))
            continue;
        last_manufacturer = h.manufacturer;
        last_name = h.name;
        FileEntry e{};
        std::snprintf(e.name, sizeof e.name, "%s%s", h.file, std::strstr(h.file, ".hed") ? "" : ".hed");
        std::snprintf(e.manufacturer, sizeof e.manufacturer, "%s", h.manufacturer);
        std::snprintf(e.head_name, sizeof e.head_name, "%s", h.name);
        std::snprintf(e.mode, sizeof e.mode, "%s", h.mode);
        std::snprintf(e.extension, sizeof e.extension, "%s", "hed");
        e.regular = true;
        st.entries.push_back(e);
    }
}

bool at_folder_top(const FileManagerState& st) {
    if (st.drive == 1) return std::strcmp(st.folder, usb_drive_root) == 0 || !st.folder[0];
    return !st.folder[0] || std::strcmp(st.folder, "./") == 0 || std::strcmp(st.folder, ".") == 0;
}

bool read_directory(FileManagerState& st, bool searching) {
    // No drive chosen (or none behind the letter): never the working folder in its place.
    if (st.drive == 1 && !st.folder[0]) {
        post_command_line_message("Drive not mounted", true);
        return false;
    }
    const QString path = st.drive == 1 ? QString::fromUtf8(st.folder) : data_path(QString::fromUtf8(st.folder));
    QDir dir(path.isEmpty() ? QStringLiteral(".") : path);
    // The top of the data folder or the drive offers no way further up.
    QDir::Filters filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDot;
    if (at_folder_top(st)) filters |= QDir::NoDotDot;
    // A missing folder gives the same empty list, and so the same message, as an empty one. Order
    // is left to sort_entries().
    const QFileInfoList list = dir.exists() ? dir.entryInfoList(filters, QDir::Unsorted) : QFileInfoList{};
    if (list.isEmpty()) {
        post_command_line_message("No files found", false);
        return false;
    }
    for (const QFileInfo& info : list) {
        FileEntry e{};
        const QByteArray name = info.fileName().toUtf8();
        std::snprintf(e.name, sizeof e.name, "%.159s", name.constData());
        e.regular = info.isFile();
        // Larger files count as UINT32_MAX and times before 1970 as 0, so neither wraps when cut
        // to 32 bits.
        e.size = uint32_t(std::min<qint64>(info.size(), UINT32_MAX));
        e.modified = uint32_t(std::max<qint64>(0, info.lastModified().toSecsSinceEpoch()));
        fill_extension(e);
        // Folders are filtered by extension too, ".." included, unless chooser_folders_pass_filter
        // lets them through.
        if (st.ext_filter[0] && !matches_file_type(e.name, st.ext_filter) &&
            !((st.mode_flags & chooser_folders_pass_filter) && !e.regular))
            continue;
        if (searching) {
            PersonalitySummary summary{};
            const QByteArray full = info.filePath().toUtf8();
            // A file without a readable summary can only pass by its own name, and only if the
            // whole-name text is set.
            if (read_personality_summary(full.constData(), summary)) {
                int16_t channels[64];
                for (int k = 0; k < 64; ++k) channels[k] = summary.attribute_channel[k];
                if (!passes_search(st.search, summary.manufacturer, summary.short_name, summary.mode,
                                   uint16_t(summary.channel_total), channels))
                    continue;
            } else if (!st.search.whole_name[0] || !contains_folded(e.name, st.search.whole_name)) {
                continue;
            }
        }
        // The "fx" filter of an fx folder's simple view keeps the waves of the chosen FX class.
        if (st.name_filter[0] && !starts_with_folded(e.name, st.name_filter) &&
            !(std::strcmp(st.name_filter, "fx") == 0 && inbuilt_fx_kind(e.name) == st.fx_class)) {
            continue;
        }
        // reduce() groups these views by manufacturer, head name and mode, so the texts have to be
        // filled in by now.
        if (st.view >= fm_view_manufacturers && st.view <= fm_view_modes && !fill_head_texts_from_index(e.name, e)) {
            // Only the names are shown: the file's first P record gives them without reading the head.
            char manufacturer[50], short_name[16], mode[50];
            const QByteArray full = info.filePath().toUtf8();
            if (read_head_file_names(full.constData(), manufacturer, short_name, mode)) {
                copy_cut(e.manufacturer, sizeof e.manufacturer, manufacturer, 15);
                copy_cut(e.head_name, sizeof e.head_name, short_name, 15);
                copy_cut(e.mode, sizeof e.mode, mode, 15);
            }
        }
        st.entries.push_back(e);
    }
    return true;
}

void sort_entries(FileManagerState& st) {
    int (*compare)(const FileEntry&, const FileEntry&) = &compare_by_name;
    switch (st.sort_mode) {
    case 1: compare = &compare_by_date; break;
    case 2: compare = &compare_by_size; break;
    case 3: compare = &compare_by_type; break;
    case 4: compare = &compare_by_head_name; break;
    default: break;
    }
    std::stable_sort(st.entries.begin(), st.entries.end(),
                     [compare](const FileEntry& a, const FileEntry& b) { return compare(a, b) < 0; });
}

void fixed_entries(FileManagerState& st, bool icons) {
    static const char* const fx_classes[8] = {"User", "Intensity", "Position", "Colour", "Beam", "Any attrib", "Old", "Pixel map"};
    st.entries.clear();
    // Icon numbers start at 1, so k + 1 runs from "icon01" to "iconff", the names
    // step_name_filter() also builds.
    for (int k = 0; k < (icons ? 255 : 8); ++k) {
        FileEntry e{};
        if (icons) std::snprintf(e.name, sizeof e.name, "icon%02x", k + 1);
        else std::snprintf(e.name, sizeof e.name, "%s", fx_classes[k]);
        e.regular = true;
        st.entries.push_back(e);
    }
}

void reduce(FileManagerState& st) {
    const bool icons = std::strstr(st.folder, "icons") != nullptr, fx = std::strstr(st.folder, "fx") != nullptr;
    // The simple view of an icon or fx folder shows a fixed list in place of the files read; a
    // path holding both texts counts as icons.
    if (st.view == fm_view_simple && (icons || fx)) return fixed_entries(st, icons);
    if (st.view == fm_view_list || st.view == fm_view_details || st.view == fm_view_search) return;
    // The manufacturer and head views compare with the last entry kept, so equal names must be
    // neighbours, as sort mode 4 leaves them.
    std::vector<FileEntry> kept;
    char prefix[160] = "";
    for (const FileEntry& e : st.entries) {
        bool keep = false;
        switch (st.view) {
        case fm_view_manufacturers:
            keep = kept.empty() || strcasecmp(kept.back().manufacturer, e.manufacturer) != 0;
            break;
        case fm_view_heads:
            keep = strcasecmp(e.manufacturer, st.chosen_manufacturer) == 0 &&
                   (kept.empty() || strcasecmp(kept.back().head_name, e.head_name) != 0);
            break;
        case fm_view_modes:
            keep = strcasecmp(e.manufacturer, st.chosen_manufacturer) == 0 &&
                   strcasecmp(e.head_name, st.chosen_head_name) == 0;
            break;
        default:
            // One entry stands for each run of names with the same prefix: of "Wash 1", "Wash 2",
            // "Zebra" and "Zoom" the first sets "Wash" and the second is dropped, then "Zebra"
            // sets "Z" and "Zoom" is dropped.
            keep = !prefix[0] || !starts_with_folded(e.name, prefix);
            if (keep) group_prefix(prefix, sizeof prefix, e.name);
            break;
        }
        if (keep) kept.push_back(e);
    }
    st.entries = std::move(kept);
}

}  // namespace

bool matches_file_type(const char* name, const char* pattern) {
    // Searching from the second character keeps a leading dot from counting as an extension.
    const char* dot = name[0] ? std::strrchr(name + 1, '.') : nullptr;
    if (!dot || !pattern[0]) return false;
    // Case counts here, and the pattern may stand anywhere from the last dot on: "a.hed" passes
    // for ".hed" and for "he". The group words below ignore case.
    if (std::strstr(dot, pattern)) return true;
    static const char* const audio[] = {"wav", "mp3", "aiff"};
    static const char* const video[] = {"mov", "avi", "mpeg", "mpg", "mp4", "mp2", "wmv"};
    const char* ext = dot + 1;
    if (strcasecmp(pattern, "aud") == 0)
        return std::any_of(std::begin(audio), std::end(audio), [ext](const char* a) { return strcasecmp(a, ext) == 0; });
    if (strcasecmp(pattern, "vid") == 0)
        return std::any_of(std::begin(video), std::end(video), [ext](const char* v) { return strcasecmp(v, ext) == 0; });
    return false;
}

int compare_by_name(const FileEntry& a, const FileEntry& b) { return compare_names(a, b); }
// Newest first; equal times fall back to the name.
int compare_by_date(const FileEntry& a, const FileEntry& b) {
    return a.modified == b.modified ? compare_names(a, b) : a.modified > b.modified ? -1 : 1;
}
// Smallest first, ties again by name.
int compare_by_size(const FileEntry& a, const FileEntry& b) {
    return a.size == b.size ? compare_names(a, b) : a.size < b.size ? -1 : 1;
}
int compare_by_type(const FileEntry& a, const FileEntry& b) {
    const int c = strcasecmp(a.extension, b.extension);
    return c ? c : compare_names(a, b);
}
// Puts the modes of a head and the heads of a manufacturer side by side, which reduce() needs.
int compare_by_head_name(const FileEntry& a, const FileEntry& b) {
    int c = strcasecmp(a.manufacturer, b.manufacturer);
    if (!c) c = strcasecmp(a.head_name, b.head_name);
    if (!c) c = strcasecmp(a.mode, b.mode);
    return c ? c : compare_names(a, b);
}

int first_letter_bytes(const char* name) {
    if (!name[0]) return 0;
    // UTF-8 continuation bytes have 10 as their top bits, so a two-byte letter gives 2. The
    // closing zero byte stops the loop.
    int n = 1;
    while ((static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) ++n;
    return n;
}

// Cuts at the last blank: "Blue wash 2" gives "Blue wash", while "Blue" gives just "B".
void group_prefix(char* out, size_t size, const char* name) {
    const char* blank = std::strrchr(name, ' ');
    if (blank) std::snprintf(out, size, "%.*s", int(blank - name), name);
    else std::snprintf(out, size, "%.*s", first_letter_bytes(name), name);
}

namespace {
// A list read again takes back its own "No files found"; what an action said stays on the line.
void clear_own_message() {
    // Recognised by its text, so this must stay equal to the message in read_directory().
    if (current_command_line_message().text == "No files found") clear_message();
}
}  // namespace

// Returns 0 when the directory gave nothing to list, leaving the message of read_directory() on
// the line. In a head view an empty index falls through to the directory.
int read_folder(int) {
    FileManagerState& st = file_manager_state();
    st.entries.clear();
    const bool searching = head_search_active(st.search);
    if (st.view >= fm_view_manufacturers && st.view <= fm_view_all_heads) {
        const std::shared_ptr<HeadIndex> index = head_index();
        if (!index->entries.empty()) {
            read_index(st, *index, searching);
            clear_own_message();
            return 1;
        }
    }
    if (!read_directory(st, searching)) return 0;
    sort_entries(st);
    reduce(st);
    clear_own_message();
    return 1;
}

// Works on the entries as last read and makes at most 50 choices. Each value is an index into the
// entries, so it holds only until they are read again.
int build_mode_choices(const char* manufacturer, const char* head_name) {
    FileManagerState& st = file_manager_state();
    st.mode_choices.clear();
    for (size_t i = 0; i < st.entries.size() && st.mode_choices.size() < 50; ++i) {
        const FileEntry& e = st.entries[i];
        if (strcasecmp(e.manufacturer, manufacturer) != 0 || strcasecmp(e.head_name, head_name) != 0) continue;
        ModeChoice c{};
        c.value = int32_t(i);
        std::snprintf(c.key, sizeof c.key, "%.15s", e.mode);
        PersonalitySummary summary{};
        char path[400];
        std::snprintf(path, sizeof path, "%s/%s", heads_folder_path().c_str(), e.name);
        if (e.name[0] && read_personality_summary(data_path_utf8(path), summary)) {
            const int channels = int(summary.channel_total);
            const size_t n = std::strlen(e.mode);
            // True when the mode's name already tells the count: "16ch" with 16 channels shows as
            // "16ch", with 18 as "16ch (18)". atoi() reads from the start, so "Basic 16ch" gives 0
            // and gets its count added.
            const bool named_count = n > 2 && strcasecmp(e.mode + n - 2, "ch") == 0 &&
                                     std::isdigit(static_cast<unsigned char>(e.mode[n - 3])) &&
                                     std::atoi(e.mode) == channels;
            const char* type = summary.description;
            if (type[0]) {
                if (named_count) std::snprintf(c.text, sizeof c.text, "%s %s", e.mode, type);
                else std::snprintf(c.text, sizeof c.text, "%s (%i) %s", e.mode, channels, type);
            } else if (named_count) {
                std::snprintf(c.text, sizeof c.text, "%s", e.mode);
            } else {
                std::snprintf(c.text, sizeof c.text, "%s (%i)", e.mode, channels);
            }
        } else {
            // Without a readable file the count is unknown and the mode stands alone.
            std::snprintf(c.text, sizeof c.text, "%s", e.mode);
        }
        st.mode_choices.push_back(c);
    }
    return int(st.mode_choices.size());
}

// choice counts within mode_choices, not within the entries. The entry is looked for by
// manufacturer, head name and key instead of the stored index, so a list read again in between
// does no harm. Modes alike in their first 15 characters lead to the first of them, and out is
// written only on success.
int find_mode_entry(int* out, const char* manufacturer, const char* head_name, int choice) {
    const FileManagerState& st = file_manager_state();
    if (choice < 0 || choice >= int(st.mode_choices.size())) return 0;
    for (size_t i = 0; i < st.entries.size(); ++i) {
        const FileEntry& e = st.entries[i];
        if (strcasecmp(e.manufacturer, manufacturer) == 0 && strcasecmp(e.head_name, head_name) == 0 &&
            strncasecmp(e.mode, st.mode_choices[size_t(choice)].key, 15) == 0) {
            *out = int(i);
            return 1;
        }
    }
    return 0;
}
