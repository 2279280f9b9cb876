/*
 * Turns single lines of two foreign media lists into the same entry type, then writes a run of
 * entries as index text that load_media_index can read. Folder and file numbers are held to 0 to
 * 255 on the way in, which the row buffer and the filling of gaps rely on. A reader that returns
 * false may already have changed parts of the entry, so its content counts only after true.
 */
#include "console/media/media_list_formats.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/media/media_index.h"

namespace {

constexpr size_t value_limit = 159;

// The decimal after key, or -1.
int number_after(const std::string& line, const char* key) {
    const size_t at = line.find(key);
    if (at == std::string::npos) return -1;
    const char* p = line.c_str() + at + std::strlen(key);
    // The quote is optional: folder=12 and folder="12" both give 12. The digit test below keeps
    // out the blanks and signs that strtol would accept.
    if (*p == '"') ++p;
    if (*p < '0' || *p > '9') return -1;
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    return v >= 0 && v <= 255 ? int(v) : -1;
}

// A value of the MBOX list: from the '=' after the key to the next ';', blanks and quotes dropped.
bool mbox_value(const std::string& line, const char* key, std::string* out) {
    const std::string wanted = std::string(key) + "=";
    size_t at = 0;
    for (;;) {
        at = line.find(wanted, at);
        if (at == std::string::npos) return false;
        // The key must open the line or follow a ';' or blank, so "name=" is not taken from inside
        // "filename=".
        if (at == 0 || line[at - 1] == ';' || line[at - 1] == ' ') break;
        at += wanted.size();
    }
    out->clear();
    for (size_t i = at + wanted.size(); i < line.size() && line[i] != ';' && out->size() < value_limit; ++i)
        if (line[i] != ' ' && line[i] != '"') out->push_back(line[i]);
    return true;
}

bool number_of(const std::string& text, int* out) {
    // Three digits at most keep v below 1000, so the sum cannot overflow before the range test.
    if (text.empty() || text.size() > 3) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > 255) return false;
    *out = v;
    return true;
}

// A path on the server that stays inside its media folder: relative, no "..", no control bytes.
bool safe_remote_path(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    size_t start = 0;
    // Runs one step past the end so that the last part is checked too. Empty parts fail, which
    // rules out "a//b" and a trailing slash.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && uint8_t(path[i]) < 0x20) return false;
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            const std::string part = path.substr(start, i - start);
            if (part == ".." || part == "." || part.empty()) return false;
            start = i + 1;
        }
    }
    return true;
}

}  // namespace

bool read_catalyst_list_line(const std::string& line, MediaListEntry* out) {
    if (line.find("<MovieInfo") == std::string::npos && line.find("<movieinfo") == std::string::npos) return false;
    out->folder = number_after(line, "folder=");
    out->file = number_after(line, "file=");
    if (out->folder < 0 || out->file < 0) return false;
    out->name.clear();
    const size_t at = line.find("name=\"");
    if (at != std::string::npos) {
        const size_t end = line.find('"', at + 6);
        // The 6 is the length of name=" itself: with at 10 and end 20, the 4 characters from 16 on
        // are taken. Without a closing quote the rest of the line is the name.
        out->name = line.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
        if (out->name.size() > value_limit) out->name.resize(value_limit);
    }
    out->thumb.clear();
    return true;
}

bool read_mbox_list_line(const std::string& line, MediaListEntry* out) {
    std::string type, folder, file;
    if (!mbox_value(line, "type", &type) || !mbox_value(line, "folder", &folder) || !mbox_value(line, "file", &file) ||
        !mbox_value(line, "thumb", &out->thumb) || !mbox_value(line, "name", &out->name))
        return false;
    return type == "0" && number_of(folder, &out->folder) && number_of(file, &out->file) && safe_remote_path(out->thumb);
}

std::string media_list_index(const MediaListEntry* entries, size_t count) {
    std::string text;
    char row[64];
    int previous = -1;
    for (size_t i = 0; i < count; ++i) {
        const MediaListEntry& e = entries[i];
        if (e.folder != previous) {
            // Going from folder 0 to folder 3 writes "none" rows for 1 and 2. As previous never
            // falls, a list that steps back to a lower folder repeats no gap rows.
            for (int f = previous + 1; f < e.folder; ++f) {
                std::snprintf(row, sizeof row, "%d,0,none,none\n", f);
                text += row;
            }
            if (e.folder > previous) previous = e.folder;
        }
        std::string name = e.name;
        // A line break left in a name would split its row in two when the index is read line by
        // line.
        for (char& c : name)
            if (uint8_t(c) < 0x20) c = ' ';
        std::snprintf(row, sizeof row, "%d,%d,thumb%d_%d.jpg,", e.folder, e.file, e.folder, e.file);
        text += row + media_index_cell(name) + "\n";
    }
    // An empty list still has previous at -1 here and yields 256 "none" rows.
    for (int f = previous + 1; f <= 255; ++f) {
        std::snprintf(row, sizeof row, "%d,0,none,none\n", f);
        text += row;
    }
    return text;
}
