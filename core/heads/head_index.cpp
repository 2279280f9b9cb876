/*
 * Keeps the table of head files in memory and in headindex.csv, finds heads in it by names, file
 * or RDM ids, and keeps user tags in userheads.csv. The table is a shared snapshot: a reader takes
 * it from head_index() and can go on using it while install_head_index() puts a new one in its
 * place. An edit copies the entries, changes the copy and installs it, with index_edit_mutex held
 * throughout. At build time the index file is read, or the folder scanned when the file counts
 * differ, then the user tags are added and last the loaded marks, since a newly read table carries
 * neither.
 */
#include "core/heads/head_index.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <strings.h>
#include <utility>

#include "core/services/file_access.h"
#include "core/heads/heads_hooks.h"
#include "core/heads/personality_counts.h"
#include "core/heads/personality_registry.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/platform/csv_cells.h"
#include "core/services/data_paths.h"
#include "core/heads/personality_memory.h"

#include <dirent.h>

namespace {

// Guards only the pointer in index_slot(), for the moment it is copied or replaced; nobody holds
// it while reading entries. An edit takes index_edit_mutex first and this one inside head_index()
// and install_head_index(), so keep that order.
std::mutex index_mutex;
// Held by every copy-change-install of the table, so two of them never lose each other's change.
std::mutex index_edit_mutex;
// Starts with an empty table, so head_index() gives a usable pointer even before anything is read.
std::shared_ptr<HeadIndex>& index_slot() {
    static std::shared_ptr<HeadIndex> index = std::make_shared<HeadIndex>();
    return index;
}

// Folds A to Z only, whatever the locale: bytes of accented letters compare as they are, so the
// sort order is the same on each machine.
int fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Neither text may be null. A text that is the start of another sorts first: "Par" against "Par
// 64" differs at the fourth byte, 0 against a space, and gives -1.
int compare_folded(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int x = fold(static_cast<unsigned char>(*a)), y = fold(static_cast<unsigned char>(*b));
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

// Case counts here, unlike in equal_names. Used together, "RObe" finds "Robe" but "robe" does not.
bool same_first_byte(const char* a, const char* b) { return a[0] == b[0]; }
// Null counts as empty text, so a lookup with a null mode matches an entry whose mode is empty.
bool equal_names(const char* a, const char* b) { return strcasecmp(a ? a : "", b ? b : "") == 0; }


// A field as written: the file has no quoting, so a comma would shift every later column.
std::string plain_field(const char* text) {
    std::string s = text ? text : "";
    std::replace(s.begin(), s.end(), ',', ' ');
    return s;
}


// A null file gives empty text; callers test base[0] and give up before they search.
void base_name(const char* file, char* out, size_t size) {
    std::snprintf(out, size, "%s", file ? file : "");
    file_base_name_in_place(out);
}

// The letter table is only a hint where to begin. The scan runs from there to the end and then
// over the part it skipped, so a match is found even in an unsorted table or when the hint is for
// another letter: with 500 entries and a start of 120 it tries 120 to 499, then 0 to 119. The
// result points into the index, so the caller must hold the index for as long as it uses the
// entry.
template <typename Match>
const HeadIndexEntry* scan_from_letter(const HeadIndex& index, unsigned char first, Match match) {
    const size_t n = index.entries.size();
    const size_t start = std::min<size_t>(index.first_letter[first], n);
    for (size_t i = start; i < n; ++i)
        if (match(index.entries[i])) return &index.entries[i];
    for (size_t i = 0; i < start; ++i)
        if (match(index.entries[i])) return &index.entries[i];
    return nullptr;
}

// False only when the file can't be opened. Bytes beyond 10000 in a line are dropped up to its
// newline, a last line without a newline still counts, and a blank line is kept as an empty
// string.
bool read_lines(const char* path, std::vector<std::string>* lines) {
    FILE* f = fopen_utf8(path, "r");
    if (!f) return false;
    std::string line;
    // An int, so that a byte of 0xFF is not taken for EOF.
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines->push_back(line);
            line.clear();
        } else if (line.size() < 10000) {
            line += static_cast<char>(c);
        }
    }
    if (!line.empty()) lines->push_back(line);
    std::fclose(f);
    return true;
}

}  // namespace

// Manufacturer, name and mode without regard to case; the file name decides between entries that
// share all three.
bool head_entry_before(const HeadIndexEntry& a, const HeadIndexEntry& b) {
    if (int c = compare_folded(a.manufacturer, b.manufacturer)) return c < 0;
    if (int c = compare_folded(a.name, b.name)) return c < 0;
    if (int c = compare_folded(a.mode, b.mode)) return c < 0;
    return compare_folded(a.file, b.file) < 0;
}

// Hands out a share of the current table: a later install leaves it unchanged and alive for this
// caller. Others may be reading the same table, so change a copy of its entries and not the table
// itself.
std::shared_ptr<HeadIndex> head_index() {
    std::lock_guard lock(index_mutex);
    return index_slot();
}

// Builds the complete table before taking the lock, so readers see either the old one or the
// finished new one. Without sort the entries keep their positions, which suits edits that touch no
// sort key, such as flags. The entries come by value: a caller that passes a copy keeps its own
// vector in its own order.
void install_head_index(std::vector<HeadIndexEntry> entries, bool sort) {
    auto index = std::make_shared<HeadIndex>();
    if (sort) std::sort(entries.begin(), entries.end(), head_entry_before);
    index->entries = std::move(entries);
    index->count = static_cast<int32_t>(index->entries.size());
    std::fill(std::begin(index->first_letter), std::end(index->first_letter), 0u);
    // Position 0 is a real position as well as the value for "no such letter", so which letters
    // were seen needs its own record. For "Acme", "ACME", "beta" the result is 'A' at 0 and 'b' at
    // 2, with the rest left at 0, where a scan simply covers the table from its start.
    std::vector<bool> set(256, false);
    for (size_t i = 0; i < index->entries.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(index->entries[i].manufacturer[0]);
        if (!set[b]) set[b] = true, index->first_letter[b] = static_cast<uint32_t>(i);
    }
    std::lock_guard lock(index_mutex);
    index_slot() = std::move(index);
}

// Falls back to "./heads" when there is no show folder.
std::string heads_folder_path() {
    const char* show = show_dir_path();
    return std::string(show && show[0] ? show : ".") + "/heads";
}

// Leaves out empty on failure, provided there is a buffer at all, so a caller that ignores the
// result does not pick up a stale or cut path.
bool head_file_path(const char* file, char* out, size_t size) {
    if (!out || size == 0) return false;
    out[0] = 0;
    if (!file || !is_plain_file_name(file)) return false;
    // ".hed" is added unless the name ends with it: a name that only holds ".hed" inside would be
    // saved here under one file name and by its head type's names under another.
    const int written = std::snprintf(out, size, "%s/%s", heads_folder_path().c_str(), file);
    // snprintf returns the length it wanted, so a value of size or more means the path was cut.
    // With a size of 160, 159 characters fit, and a missing ".hed" must find room within them too.
    if (written < 0 || size_t(written) >= size || append_if_missing(out, size, ".hed") < 0) {
        out[0] = 0;
        return false;
    }
    return true;
}

bool head_index_entry_path(const HeadIndexEntry& entry, char* out, size_t size) {
    return head_file_path(entry.file, out, size);
}

// Replaces the built path with the spelling found on disk, which may differ in case. When no such
// file exists the result is false, but out still holds the path as built.
bool find_head_file_path(const char* file, char* out, size_t size) {
    if (!head_file_path(file, out, size)) return false;
    char found[path_buffer_size];
    if (!find_file_ignoring_case(found, out)) return false;
    std::snprintf(out, size, "%s", found);
    return true;
}

// The entry returned belongs to index and is valid only while the caller holds that index. A null
// manufacturer finds nothing; a null name or mode stands for an empty one.
const HeadIndexEntry* find_head_index_entry(const HeadIndex& index, const char* manufacturer, const char* name,
                                            const char* mode) {
    if (!manufacturer) return nullptr;
    return scan_from_letter(index, static_cast<unsigned char>(manufacturer[0]), [&](const HeadIndexEntry& e) {
        return same_first_byte(e.manufacturer, manufacturer) && equal_names(e.manufacturer, manufacturer) &&
               equal_names(e.name, name) && equal_names(e.mode, mode);
    });
}

// The letter table goes by manufacturer, so the file's first byte is only a guess at where to
// begin; a file that starts with another letter is still found when the scan wraps round.
const HeadIndexEntry* find_head_index_entry_by_file(const HeadIndex& index, const char* file) {
    char base[160];
    base_name(file, base, sizeof base);
    if (!base[0]) return nullptr;
    return scan_from_letter(index, static_cast<unsigned char>(base[0]), [&](const HeadIndexEntry& e) {
        return same_first_byte(e.file, base) && equal_names(e.file, base);
    });
}

// Takes the three names from the file's index entry instead of cutting the text at its
// underscores, so a file that is not in the index gives 0 and empty outputs. An output that is
// null or has no room is skipped.
int split_head_file_name(const char* file, char* manufacturer, size_t manufacturer_size, char* name, size_t name_size,
                         char* mode, size_t mode_size) {
    const std::pair<char*, size_t> outs[] = {{manufacturer, manufacturer_size}, {name, name_size}, {mode, mode_size}};
    for (const auto& [out, size] : outs)
        if (out && size) out[0] = 0;
    if (!file) return 0;
    char cut[160];
    std::snprintf(cut, sizeof cut, "%s", file);
    // Entries are compared without the extension: "Acme_Spot_Basic.hed" is looked up as
    // "Acme_Spot_Basic".
    if (char* hed = std::strstr(cut, ".hed")) *hed = 0;
    if (!cut[0]) return 0;
    // Held to the end of the function because e points into it.
    const auto index = head_index();
    const HeadIndexEntry* e = scan_from_letter(*index, static_cast<unsigned char>(cut[0]), [&](const HeadIndexEntry& x) {
        return same_first_byte(x.file, cut) && equal_names(x.file, cut);
    });
    if (!e) return 0;
    const char* names[] = {e->manufacturer, e->name, e->mode};
    for (int i = 0; i < 3; ++i)
        if (outs[i].first && outs[i].second) std::snprintf(outs[i].first, outs[i].second, "%s", names[i]);
    return 1;
}

// Returns the channel count, so 0 can also come from a matching entry whose count is 0. When
// given, out must have room for 160 bytes; it receives the full path, or empty text if that path
// can't be built.
uint16_t find_head_file(const char* manufacturer, const char* name, const char* mode, char* out) {
    if (!manufacturer || !manufacturer[0] || !name || !name[0]) return 0;
    const auto index = head_index();
    for (const HeadIndexEntry& e : index->entries)
        if (same_first_byte(e.manufacturer, manufacturer) && equal_names(e.manufacturer, manufacturer) &&
            equal_names(e.name, name) && equal_names(e.mode, mode)) {
            if (out) head_index_entry_path(e, out, 160);
            return e.channel_count;
        }
    log_printf("Failed to match <%s_%s_%s>", manufacturer, name, mode ? mode : "");
    return 0;
}

// Looks in the old file name column and gives the present name with ".hed" added but no folder in
// front, unlike find_head_file. When given, out must have room for 160 bytes.
uint16_t find_head_file_by_old_name(const char* file, char* out) {
    char base[160];
    base_name(file, base, sizeof base);
    if (!base[0]) return 0;
    const auto index = head_index();
    for (const HeadIndexEntry& e : index->entries)
        if (same_first_byte(e.old_file, base) && equal_names(e.old_file, base)) {
            if (out) std::snprintf(out, 160, "%s.hed", e.file);
            return e.channel_count;
        }
    return 0;
}

// Zero is refused for manufacturer, model and channels, but a personality of 0 is compared like
// any other number. The channel count must match as well, so a head with the same ids and another
// footprint is passed over. out needs 160 bytes and gets the file name as the table holds it.
int find_head_file_by_rdm_id(char* out, uint16_t manufacturer, uint16_t model, uint16_t personality, uint16_t channels) {
    if (out) out[0] = 0;
    if (!manufacturer || !model || !channels) return 0;
    const auto index = head_index();
    for (const HeadIndexEntry& e : index->entries)
        if (e.rdm_manufacturer && e.rdm_manufacturer == manufacturer && e.rdm_model == model &&
            e.channel_count == channels && e.rdm_personality == personality) {
            if (out) std::snprintf(out, 160, "%s", e.file);
            return 1;
        }
    return 0;
}

// Replaces the whole table, and with an empty one when the file can't be opened. Returns the
// number of entries read.
int read_head_index_file(const char* path) {
    std::vector<std::string> lines;
    if (!read_lines(path, &lines)) {
        install_head_index({});
        return 0;
    }
    std::vector<HeadIndexEntry> entries;
    for (const std::string& line : lines) {
        // The 14 columns in turn, each cut to its field's width less one (15 characters for a
        // number); missing ones read as empty, anything after the 14th is not read.
        const char* text = line.c_str();
        size_t at = 0;
        HeadIndexEntry e{};
        // Reads the next column and moves at past it, so the order of the calls below is the
        // column order of write_head_index_file and the two must change together. The base must
        // match too: a missing or empty column gives 0, and "0010" is 16 in a hex column but 10 in
        // a decimal one.
        auto number = [&](int base) {
            char field[16];
            at = read_csv_field(text, at, field, sizeof field);
            return std::strtoul(field, nullptr, base);
        };
        at = read_csv_field(text, at, e.manufacturer, sizeof e.manufacturer);
        at = read_csv_field(text, at, e.name, sizeof e.name);
        at = read_csv_field(text, at, e.mode, sizeof e.mode);
        at = read_csv_field(text, at, e.file, sizeof e.file);
        e.channel_count = static_cast<uint16_t>(number(10));
        e.file_word = static_cast<uint32_t>(number(16));
        at = read_csv_field(text, at, e.capture_manufacturer, sizeof e.capture_manufacturer);
        at = read_csv_field(text, at, e.capture_name, sizeof e.capture_name);
        at = read_csv_field(text, at, e.wyg_name, sizeof e.wyg_name);
        at = read_csv_field(text, at, e.old_file, sizeof e.old_file);
        // These two flags are not kept in the index file: user tags come from userheads.csv and
        // loaded marks from the list of head types in use.
        e.flags = static_cast<uint32_t>(number(16)) & ~(head_flag_user_tag | head_flag_loaded);
        e.rdm_manufacturer = static_cast<uint16_t>(number(16));
        e.rdm_model = static_cast<uint16_t>(number(16));
        e.rdm_personality = static_cast<uint16_t>(number(10));
        // All 255 means the channels have not been read yet; generate_attribute_offsets looks for
        // just that pattern.
        std::fill(std::begin(e.attribute_channels), std::end(e.attribute_channels), int16_t(255));
        entries.push_back(e);
    }
    const int count = static_cast<int>(entries.size());
    install_head_index(std::move(entries));
    return count;
}

// Works from one snapshot, so an install during the write can't mix two tables in the file.
// Entries go out in table order.
int write_head_index_file(const char* path) {
    const auto index = head_index();
    FILE* f = fopen_utf8(path, "w");
    if (!f) return 0;
    log_printf("Starting write of head index file");
    for (const HeadIndexEntry& e : index->entries)
        std::fprintf(f, "%s,%s,%s,%s,%i,%08x,%s,%s,%s,%s,%08x,%04x,%04x,%i\n", plain_field(e.manufacturer).c_str(),
                     plain_field(e.name).c_str(), plain_field(e.mode).c_str(), plain_field(e.file).c_str(),
                     e.channel_count, e.file_word, plain_field(e.capture_manufacturer).c_str(),
                     plain_field(e.capture_name).c_str(), plain_field(e.wyg_name).c_str(),
                     plain_field(e.old_file).c_str(), e.flags & ~(head_flag_user_tag | head_flag_loaded),
                     e.rdm_manufacturer, e.rdm_model, e.rdm_personality);
    std::fclose(f);
    log_printf("Completed write of head index file");
    return 1;
}

// Only adds tags: heads that are not in the file keep the flag they had, and lines that match no
// entry are skipped. Returns the number of lines that matched, so a head listed twice counts
// twice.
int read_user_heads_file(const char* path) {
    std::vector<std::string> lines;
    if (!read_lines(path, &lines)) return 0;
    std::lock_guard edit(index_edit_mutex);
    // A full copy, letter table included, so the lookup below works on it and the const_cast
    // changes only entries that no reader can see.
    auto copy = std::make_shared<HeadIndex>(*head_index());
    int tagged = 0;
    for (const std::string& line : lines) {
        char manufacturer[50], name[50], mode[50];
        size_t at = read_csv_field(line.c_str(), 0, manufacturer, sizeof manufacturer);
        at = read_csv_field(line.c_str(), at, name, sizeof name);
        read_csv_field(line.c_str(), at, mode, sizeof mode);
        auto* e = const_cast<HeadIndexEntry*>(find_head_index_entry(*copy, manufacturer, name, mode));
        if (e) e->flags |= head_flag_user_tag, ++tagged;
    }
    std::vector<HeadIndexEntry> entries = copy->entries;
    install_head_index(std::move(entries));
    return tagged;
}

// Writes the three names that read_user_heads_file matches on, one line for each tagged head.
int write_user_heads_file(const char* path) {
    const auto index = head_index();
    FILE* f = fopen_utf8(path, "w");
    if (!f) return 0;
    for (const HeadIndexEntry& e : index->entries)
        if (e.flags & head_flag_user_tag)
            std::fprintf(f, "%s,%s,%s\n", plain_field(e.manufacturer).c_str(), plain_field(e.name).c_str(),
                         plain_field(e.mode).c_str());
    std::fclose(f);
    return 1;
}

// An empty or null name or mode matches all of them, so a manufacturer alone covers its whole
// range; without a manufacturer nothing is done. The installed table is what save_user_heads
// writes, so the save must come after the install.
int tag_user_heads(const char* manufacturer, const char* name, const char* mode) {
    if (!manufacturer || !manufacturer[0]) return 0;
    std::unique_lock edit(index_edit_mutex);
    std::vector<HeadIndexEntry> entries = head_index()->entries;
    int matched = 0;
    bool tag = true;
    for (HeadIndexEntry& e : entries) {
        if (!equal_names(e.manufacturer, manufacturer)) continue;
        if (name && name[0] && !equal_names(e.name, name)) continue;
        if (mode && mode[0] && !equal_names(e.mode, mode)) continue;
        // The first match decides for the whole group. If it is untagged, all matches end up
        // tagged, and if it is tagged, all are cleared, so a mixed group becomes uniform instead
        // of each head flipping.
        if (matched++ == 0) tag = !(e.flags & head_flag_user_tag);
        if (tag) e.flags |= head_flag_user_tag;
        else e.flags &= ~head_flag_user_tag;
    }
    if (!matched) {
        // Released before the message is posted; the lock covers only the copy, change and
        // install.
        edit.unlock();
        post_command_line_message("No heads found", true);
        return 0;
    }
    install_head_index(std::move(entries));
    edit.unlock();
    char text[64];
    std::snprintf(text, sizeof text, tag ? "Set User tag for %i heads" : "Cleared User tag for %i heads", matched);
    post_command_line_message(text, false);
    save_user_heads();
    return matched;
}

int save_user_heads() {
    return write_user_heads_file((heads_folder_path() + "/userheads.csv").c_str());
}

// Flips the tag of the first entry with this file name. Returns 0 and installs nothing when the
// name is empty or not in the table.
int toggle_user_head_tag(const char* path) {
    char base[160];
    base_name(path, base, sizeof base);
    if (!base[0]) return 0;
    std::unique_lock edit(index_edit_mutex);
    std::vector<HeadIndexEntry> entries = head_index()->entries;
    HeadIndexEntry* e = nullptr;
    for (HeadIndexEntry& x : entries)
        if (same_first_byte(x.file, base) && equal_names(x.file, base)) {
            e = &x;
            break;
        }
    if (!e) return 0;
    e->flags ^= head_flag_user_tag;
    // Read before the install, because e points into the vector that is handed over there and
    // shared with readers from then on.
    const bool tagged = e->flags & head_flag_user_tag;
    install_head_index(std::move(entries), false);
    edit.unlock();
    save_user_heads();
    char text[256];
    std::snprintf(text, sizeof text, tagged ? "Set User tag for %s" : "Cleared User tag for %s", path);
    post_command_line_message(text, false);
    return 1;
}

// Without force only empty names are filled; with force existing ones are overwritten, though
// never by an empty name from the index. The file name and the channel count must both match. A
// result of 1 means an entry was found, even if it had no name to give.
int copy_external_names_from_index(Personality* p, bool force) {
    if (!p) return 0;
    if (!force && p->capture_make[0] && p->capture_name[0] && p->wysiwyg_name[0]) return 0;
    // The generic dimmer is left alone even with force.
    if (strcasecmp(p->manufacturer, "Generic") == 0 && strcasecmp(p->short_name, "Dimmer") == 0) return 0;
    char base[160];
    base_name(p->file_name[0] ? p->file_name : personality_file_name(p), base, sizeof base);
    if (!base[0]) return 0;
    const auto index = head_index();
    const uint16_t channels = personality_channel_count(p);
    for (const HeadIndexEntry& e : index->entries) {
        if (!e.file[0] || !equal_names(e.file, base) || e.channel_count != channels) continue;
        auto take = [force](char* to, size_t size, const char* from) {
            if (from[0] && (force || !to[0])) std::snprintf(to, size, "%s", from);
        };
        take(p->capture_make, sizeof p->capture_make, e.capture_manufacturer);
        take(p->capture_name, sizeof p->capture_name, e.capture_name);
        take(p->wysiwyg_name, sizeof p->wysiwyg_name, e.wyg_name);
        return 1;
    }
    return 0;
}

namespace {

// Takes the array's size from its type, so it works on array fields and not on pointers. Longer
// text is cut to fit with its terminator, and null gives empty text.
template <size_t N>
void copy_text(char (&to)[N], const char* from) {
    std::snprintf(to, N, "%s", from ? from : "");
}

}  // namespace

// False only when the folder can't be opened; a visit that returns false ends the walk but still
// gives true. Counting and scanning both go through here, so they agree on which names are head
// files. Names come in the order the system lists them, without the folder.
bool for_each_head_file(const char* folder, const std::function<bool(const char*)>& visit) {
    DIR* dir = folder ? ::opendir(folder) : nullptr;
    if (!dir) return false;
    while (const dirent* d = ::readdir(dir))
        if (std::strstr(d->d_name, ".hed") && !visit(d->d_name)) break;
    ::closedir(dir);
    return true;
}

// Overwrites the whole entry, flags included, so a caller that wants to keep the user or loaded
// flag must save it first, as refresh_head_index_for_file does.
bool fill_head_index_entry(const char* path, HeadIndexEntry* e) {
    *e = HeadIndexEntry{};
    std::fill(std::begin(e->attribute_channels), std::end(e->attribute_channels), int16_t(255));
    char base[160];
    base_name(path, base, sizeof base);
    copy_text(e->file, base);
    // The summary reader empties what it gives first: an unreadable file keeps only its name.
    if (!path || !read_head_summary(path, e)) return false;
    // The entry takes the name of the file that was read, whatever the summary gave, because
    // lookups and paths are built from it.
    copy_text(e->file, base);
    e->flags &= ~(head_flag_user_tag | head_flag_loaded);
    return true;
}

// -1 when the folder can't be opened, as distinct from 0 for a folder without head files.
int count_head_files(const char* folder) {
    int n = 0;
    if (!for_each_head_file(folder, [&](const char*) { return ++n, true; })) return -1;
    return n;
}

// Scans at most expected files and returns that number, not the number of entries made. The new
// entries have no user tags, so read_user_heads_file has to follow. If the folder can't be opened
// or memory runs out, the table is left empty.
int generate_head_index(const char* folder, int expected) {
    log_printf("Generating head index");
    if (expected < 0) expected = 0;
    std::vector<HeadIndexEntry> entries;
    // Head types made of other head types count their channels through the index.
    std::vector<std::pair<size_t, std::string>> made_of_others;
    try {
        entries.reserve(static_cast<size_t>(expected));
        std::string base = folder ? folder : ".";
        const bool listed = for_each_head_file(folder, [&](const char* name) {
            if (entries.size() >= static_cast<size_t>(expected)) return false;
            HeadIndexEntry e;
            const std::string path = base + "/" + name;
            fill_head_index_entry(path.c_str(), &e);
            // No channels but a manufacturer means the file was read and its count is still open;
            // a file that couldn't be read has neither and is not tried again.
            if (e.channel_count == 0 && e.manufacturer[0]) made_of_others.emplace_back(entries.size(), path);
            entries.push_back(e);
            if (entries.size() % 100 == 0) {
                char text[64];
                std::snprintf(text, sizeof text, "%i...Creating head index", static_cast<int>(entries.size()));
                post_command_line_progress(text, 2.0f);
            }
            return true;
        });
        if (!listed) {
            install_head_index({});
            return expected;
        }
    } catch (const std::bad_alloc&) {
        install_head_index({});
        return 0;
    }
    // Readers keep the old table until the new one is complete.
    std::lock_guard edit(index_edit_mutex);
    if (!made_of_others.empty()) {
        // Their parts were counted against the old table: again, against the new one.
        install_head_index(entries);
        for (const auto& [at, path] : made_of_others) fill_head_index_entry(path.c_str(), &entries[at]);
    }
    install_head_index(std::move(entries));
    log_printf("Head index generated");
    return expected;
}

// Updates the one entry for a saved or changed file, or adds it, and then rewrites the index file.
// A file that can't be read still gets an entry with its name alone.
int refresh_head_index_for_file(const char* path) {
    char base[160];
    base_name(path, base, sizeof base);
    if (!base[0]) return 0;
    std::unique_lock edit(index_edit_mutex);
    std::vector<HeadIndexEntry> entries = head_index()->entries;
    bool found = false;
    for (HeadIndexEntry& e : entries)
        if (equal_names(e.file, base)) {
            // Refilling clears both flags, though neither depends on the file's contents, so they
            // are put back afterwards.
            const uint32_t kept = e.flags & (head_flag_user_tag | head_flag_loaded);
            fill_head_index_entry(path, &e);
            e.flags |= kept;
            found = true;
            break;
        }
    if (!found) {
        HeadIndexEntry e;
        fill_head_index_entry(path, &e);
        entries.push_back(e);
    }
    // A refilled entry keeps its place until the next full sort.
    install_head_index(std::move(entries), !found);
    edit.unlock();
    write_head_index_file((heads_folder_path() + "/headindex.csv").c_str());
    return 1;
}

// Clears the mark everywhere before setting it, so heads that are no longer in the list lose
// theirs.
void mark_loaded_head_files() {
    std::lock_guard edit(index_edit_mutex);
    std::vector<HeadIndexEntry> entries = head_index()->entries;
    for (HeadIndexEntry& e : entries) e.flags &= ~head_flag_loaded;
    for (const Personality* p = personality_list; p; p = p->next) {
        // The file the head type names as its own, which need not be its names joined.
        char base[160];
        base_name(p->file_name[0] ? p->file_name : personality_file_name(p), base, sizeof base);
        for (HeadIndexEntry& e : entries)
            if (base[0] && equal_names(e.file, base)) e.flags |= head_flag_loaded;
    }
    install_head_index(std::move(entries), false);
}

// Only the number of files is compared: 4200 entries against 4201 files starts a full scan, while
// equal numbers keep the table as read. With force the index file is not read at all. User tags
// are added last because both ways of filling the table leave them out.
int build_head_index_table(bool force) {
    const std::string folder = heads_folder_path();
    const std::string index_file = folder + "/headindex.csv";
    if (!force) read_head_index_file(index_file.c_str());
    // A folder that can't be opened counts as 0 files, so together with an empty table it starts
    // no scan.
    const int files = std::max(count_head_files(folder.c_str()), 0);
    if (force || files != static_cast<int>(head_index()->entries.size())) {
        // Set back to 0 after the scan; a return added in between would have to reset it as well.
        set_activity_holdoff(300);
        post_command_line_message("Creating head index file...", false);
        generate_head_index(folder.c_str(), files);
        write_head_index_file(index_file.c_str());
        post_command_line_message("Completed head index file.", false);
        set_activity_holdoff(0);
    }
    read_user_heads_file((folder + "/userheads.csv").c_str());
    return 1;
}

// The loaded marks come after the table, since installing a newly read one would drop them.
int build_head_index(bool force) {
    build_head_index_table(force);
    mark_loaded_head_files();
    return 1;
}

// Reads the head file only for entries whose channels are all still 255, so a repeated run skips
// those already filled. The edit lock is held for the whole pass: other edits wait, while lookups
// go on with the old table.
int generate_attribute_offsets() {
    set_activity_holdoff(300);
    std::unique_lock edit(index_edit_mutex);
    std::vector<HeadIndexEntry> entries = head_index()->entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        HeadIndexEntry& e = entries[i];
        const bool none = std::all_of(std::begin(e.attribute_channels), std::end(e.attribute_channels),
                                      [](int16_t c) { return c == 255; });
        if (!none) continue;
        char path[1024];
        if (!head_index_entry_path(e, path, sizeof path)) continue;
        // Read into a separate entry so that only the channels are taken over; filling e itself
        // would reset its flags and names.
        HeadIndexEntry read;
        fill_head_index_entry(path, &read);
        std::copy(std::begin(read.attribute_channels), std::end(read.attribute_channels), e.attribute_channels);
        if ((i + 1) % 1000 == 0) {
            char text[64];
            std::snprintf(text, sizeof text, "Generating attribute offset table %i", static_cast<int>(i + 1));
            post_command_line_message(text, false);
        }
    }
    install_head_index(std::move(entries), false);
    edit.unlock();
    set_activity_holdoff(0);
    return 1;
}
