#include "core/heads/head_index.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

#include "core/files/file_access.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/services/data_paths.h"

namespace {

std::mutex index_mutex;
std::shared_ptr<HeadIndex>& index_slot() {
    static std::shared_ptr<HeadIndex> index = std::make_shared<HeadIndex>();
    return index;
}

int fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

int compare_folded(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int x = fold(static_cast<unsigned char>(*a)), y = fold(static_cast<unsigned char>(*b));
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

bool same_first_byte(const char* a, const char* b) { return a[0] == b[0]; }
bool equal_names(const char* a, const char* b) { return strcasecmp(a ? a : "", b ? b : "") == 0; }

template <size_t N>
void copy_field(char (&to)[N], const std::string& from) {
    std::snprintf(to, N, "%s", from.c_str());
}

// A field as written: the file has no quoting, so a comma would shift every later column.
std::string plain_field(const char* text) {
    std::string s = text ? text : "";
    std::replace(s.begin(), s.end(), ',', ' ');
    return s;
}

std::vector<std::string> split_line(const std::string& line) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == ',') fields.emplace_back();
        else fields.back() += c;
    }
    return fields;
}

void base_name(const char* file, char* out, size_t size) {
    std::snprintf(out, size, "%s", file ? file : "");
    file_base_name_in_place(out);
}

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

bool read_lines(const char* path, std::vector<std::string>* lines) {
    FILE* f = fopen_utf8(path, "r");
    if (!f) return false;
    std::string line;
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

bool head_entry_before(const HeadIndexEntry& a, const HeadIndexEntry& b) {
    if (int c = compare_folded(a.manufacturer, b.manufacturer)) return c < 0;
    if (int c = compare_folded(a.name, b.name)) return c < 0;
    if (int c = compare_folded(a.mode, b.mode)) return c < 0;
    return compare_folded(a.file, b.file) < 0;
}

std::shared_ptr<HeadIndex> current_head_index() {
    std::lock_guard lock(index_mutex);
    return index_slot();
}

void install_head_index(std::vector<HeadIndexEntry> entries) {
    auto index = std::make_shared<HeadIndex>();
    std::sort(entries.begin(), entries.end(), head_entry_before);
    index->entries = std::move(entries);
    std::fill(std::begin(index->first_letter), std::end(index->first_letter), 0u);
    std::vector<bool> set(256, false);
    for (size_t i = 0; i < index->entries.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(index->entries[i].manufacturer[0]);
        if (!set[b]) set[b] = true, index->first_letter[b] = static_cast<uint32_t>(i);
    }
    std::lock_guard lock(index_mutex);
    index_slot() = std::move(index);
}

bool head_file_path(const char* file, char* out, size_t size) {
    if (!out || size == 0) return false;
    out[0] = 0;
    if (!file || !is_plain_file_name(file)) return false;
    const char* folder = show_dir_path();
    const bool add = std::strstr(file, ".hed") == nullptr;
    std::snprintf(out, size, "%s/heads/%s%s", folder ? folder : ".", file, add ? ".hed" : "");
    return true;
}

const HeadIndexEntry* find_head_index_entry(const HeadIndex& index, const char* manufacturer, const char* name,
                                            const char* mode) {
    if (!manufacturer) return nullptr;
    return scan_from_letter(index, static_cast<unsigned char>(manufacturer[0]), [&](const HeadIndexEntry& e) {
        return same_first_byte(e.manufacturer, manufacturer) && equal_names(e.manufacturer, manufacturer) &&
               equal_names(e.name, name) && equal_names(e.mode, mode);
    });
}

const HeadIndexEntry* find_head_index_entry_by_file(const HeadIndex& index, const char* file) {
    char base[160];
    base_name(file, base, sizeof base);
    if (!base[0]) return nullptr;
    return scan_from_letter(index, static_cast<unsigned char>(base[0]), [&](const HeadIndexEntry& e) {
        return same_first_byte(e.file, base) && equal_names(e.file, base);
    });
}

uint16_t find_head_file(const char* manufacturer, const char* name, const char* mode, char* out) {
    if (!manufacturer || !manufacturer[0] || !name || !name[0]) return 0;
    const auto index = current_head_index();
    for (const HeadIndexEntry& e : index->entries)
        if (same_first_byte(e.manufacturer, manufacturer) && equal_names(e.manufacturer, manufacturer) &&
            equal_names(e.name, name) && equal_names(e.mode, mode)) {
            if (out) head_file_path(e.file, out, 160);
            return e.channel_count;
        }
    log_printf("Failed to match <%s_%s_%s>\n", manufacturer, name, mode ? mode : "");
    return 0;
}

uint16_t find_head_file_by_old_name(const char* file, char* out) {
    char base[160];
    base_name(file, base, sizeof base);
    if (!base[0]) return 0;
    const auto index = current_head_index();
    for (const HeadIndexEntry& e : index->entries)
        if (same_first_byte(e.old_file, base) && equal_names(e.old_file, base)) {
            if (out) std::snprintf(out, 160, "%s.hed", e.file);
            return e.channel_count;
        }
    return 0;
}

int find_head_file_by_rdm_id(char* out, uint16_t manufacturer, uint16_t model, uint16_t personality, uint16_t channels) {
    if (out) out[0] = 0;
    if (!manufacturer || !model || !channels) return 0;
    const auto index = current_head_index();
    for (const HeadIndexEntry& e : index->entries)
        if (e.rdm_manufacturer && e.rdm_manufacturer == manufacturer && e.rdm_model == model &&
            e.channel_count == channels && e.rdm_personality == personality) {
            if (out) std::snprintf(out, 160, "%s", e.file);
            return 1;
        }
    return 0;
}

int read_head_index_file(const char* path) {
    std::vector<std::string> lines;
    if (!read_lines(path, &lines)) {
        install_head_index({});
        return 0;
    }
    std::vector<HeadIndexEntry> entries;
    uint32_t skipped = 0;
    for (const std::string& line : lines) {
        const auto f = split_line(line);
        if (f.size() != 14) {
            ++skipped;
            continue;
        }
        HeadIndexEntry e{};
        copy_field(e.manufacturer, f[0]);
        copy_field(e.name, f[1]);
        copy_field(e.mode, f[2]);
        copy_field(e.file, f[3]);
        e.channel_count = static_cast<uint16_t>(std::strtoul(f[4].substr(0, 15).c_str(), nullptr, 10));
        e.file_word = static_cast<uint32_t>(std::strtoul(f[5].substr(0, 15).c_str(), nullptr, 16));
        copy_field(e.capture_manufacturer, f[6]);
        copy_field(e.capture_name, f[7]);
        copy_field(e.wyg_name, f[8]);
        copy_field(e.old_file, f[9]);
        e.flags = static_cast<uint32_t>(std::strtoul(f[10].substr(0, 15).c_str(), nullptr, 16)) &
                  ~(head_flag_user_tag | head_flag_loaded);
        e.rdm_manufacturer = static_cast<uint16_t>(std::strtoul(f[11].substr(0, 15).c_str(), nullptr, 16));
        e.rdm_model = static_cast<uint16_t>(std::strtoul(f[12].substr(0, 15).c_str(), nullptr, 16));
        e.rdm_personality = static_cast<uint16_t>(std::strtoul(f[13].substr(0, 15).c_str(), nullptr, 10));
        std::fill(std::begin(e.attribute_channels), std::end(e.attribute_channels), int16_t(255));
        entries.push_back(e);
    }
    if (skipped) log_printf("Head index: skipped %u malformed lines of %s\n", skipped, path);
    const int count = static_cast<int>(entries.size());
    install_head_index(std::move(entries));
    return count;
}

int write_head_index_file(const char* path) {
    const auto index = current_head_index();
    FILE* f = fopen_utf8(path, "w");
    if (!f) return 0;
    log_printf("Starting write of head index file\n");
    for (const HeadIndexEntry& e : index->entries)
        std::fprintf(f, "%s,%s,%s,%s,%i,%08x,%s,%s,%s,%s,%08x,%04x,%04x,%i\n", plain_field(e.manufacturer).c_str(),
                     plain_field(e.name).c_str(), plain_field(e.mode).c_str(), plain_field(e.file).c_str(),
                     e.channel_count, e.file_word, plain_field(e.capture_manufacturer).c_str(),
                     plain_field(e.capture_name).c_str(), plain_field(e.wyg_name).c_str(),
                     plain_field(e.old_file).c_str(), e.flags & ~(head_flag_user_tag | head_flag_loaded),
                     e.rdm_manufacturer, e.rdm_model, e.rdm_personality);
    std::fclose(f);
    log_printf("Completed write of head index file\n");
    return 1;
}

int read_user_heads_file(const char* path) {
    std::vector<std::string> lines;
    if (!read_lines(path, &lines)) return 0;
    auto copy = std::make_shared<HeadIndex>(*current_head_index());
    int tagged = 0;
    for (const std::string& line : lines) {
        const auto f = split_line(line);
        if (f.size() < 3) continue;
        auto* e = const_cast<HeadIndexEntry*>(find_head_index_entry(*copy, f[0].substr(0, 49).c_str(),
                                                                    f[1].substr(0, 49).c_str(), f[2].substr(0, 49).c_str()));
        if (e) e->flags |= head_flag_user_tag, ++tagged;
    }
    std::vector<HeadIndexEntry> entries = copy->entries;
    install_head_index(std::move(entries));
    return tagged;
}

int write_user_heads_file(const char* path) {
    const auto index = current_head_index();
    FILE* f = fopen_utf8(path, "w");
    if (!f) return 0;
    for (const HeadIndexEntry& e : index->entries)
        if (e.flags & head_flag_user_tag)
            std::fprintf(f, "%s,%s,%s\n", plain_field(e.manufacturer).c_str(), plain_field(e.name).c_str(),
                         plain_field(e.mode).c_str());
    std::fclose(f);
    return 1;
}

int tag_user_heads(const char* manufacturer, const char* name, const char* mode) {
    if (!manufacturer || !manufacturer[0]) return 0;
    std::vector<HeadIndexEntry> entries = current_head_index()->entries;
    int matched = 0;
    bool tag = true;
    for (HeadIndexEntry& e : entries) {
        if (!equal_names(e.manufacturer, manufacturer)) continue;
        if (name && name[0] && !equal_names(e.name, name)) continue;
        if (mode && mode[0] && !equal_names(e.mode, mode)) continue;
        if (matched++ == 0) tag = !(e.flags & head_flag_user_tag);
        if (tag) e.flags |= head_flag_user_tag;
        else e.flags &= ~head_flag_user_tag;
    }
    if (!matched) {
        post_command_line_message("No heads found", true);
        return 0;
    }
    install_head_index(std::move(entries));
    char text[64];
    std::snprintf(text, sizeof text, tag ? "Set User tag for %i heads" : "Cleared User tag for %i heads", matched);
    post_command_line_message(text, false);
    char path[1024];
    std::snprintf(path, sizeof path, "%s/heads/userheads.csv", show_dir_path() ? show_dir_path() : ".");
    write_user_heads_file(path);
    return matched;
}
