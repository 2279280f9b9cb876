/*
 * Loads a transcript file into one global, heap-allocated table in two passes. The first pass
 * reads the header, which picks the line form, and counts the remaining lines to size the table;
 * the second parses each line into the next free entry. Every load of an existing file starts by
 * clearing the old table, so pointers into it do not survive a load.
 */
#include "core/files/transcript.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/input/show_heap.h"
#include "core/services/file_lookup.h"
#include "core/programmer/text_helpers.h"
#include "core/services/file_access.h"
#include "core/show/keypad_parse.h"

TranscriptEntry* transcript_table = nullptr;
uint32_t transcript_count = 0;

namespace {

// One line without its line end; false at the end of the file.
bool read_line(FILE* f, std::string& line) {
    line.clear();
    char chunk[512];
    // A line longer than 511 characters arrives in several chunks, which are joined until one ends
    // in a newline.
    while (std::fgets(chunk, sizeof chunk, f)) {
        line += chunk;
        if (!line.empty() && line.back() == '\n') break;
    }
    if (line.empty()) return false;
    // A blank line becomes an empty string but still returns true, so false is left to mean that
    // nothing more could be read.
    line.erase(line.find_first_of("\r\n") == std::string::npos ? line.size() : line.find_first_of("\r\n"));
    return true;
}

uint32_t time_field(const char* line, size_t& at) {
    char text[40];
    at = read_csv_field(line, at, text, sizeof text);
    return parse_time_hundredths(text, false);
}

void read_entry(const char* line, bool marked, TranscriptEntry& e) {
    char field[40];
    size_t at = 0;
    if (marked) {
        at = read_csv_field(line, at, e.name, sizeof e.name);
        at = read_csv_field(line, at, e.text, sizeof e.text);
        e.time = time_field(line, at);
        e.second_time = time_field(line, at);
        // The unused fifth field is read only to move past it; the next read puts the value in the
        // same buffer.
        at = read_csv_field(line, at, field, sizeof field);
        read_csv_field(line, at, field, sizeof field);
        unsigned value = 0;
        // When no number can be read, the field keeps the zero the table was filled with.
        if (std::sscanf(field, "%x", &value) == 1) e.value = value;
    } else {
        e.time = time_field(line, at);
        at = read_csv_field(line, at, e.name, sizeof e.name);
        at = read_csv_field(line, at, e.text, sizeof e.text);
        read_csv_field(line, at, field, sizeof field);
        int number = 0;
        if (std::sscanf(field, "%d", &number) == 1) e.number = number;
    }
}

}  // namespace

void clear_transcript() {
    std::free(transcript_table);
    transcript_table = nullptr;
    transcript_count = 0;
}

int load_transcript(const char* path) {
    if (!path || !file_or_resource_exists(QString::fromUtf8(path))) return 0;
    clear_transcript();
    FILE* f = fopen_utf8(path, "r");
    if (!f) return 1;
    std::string line;
    if (!read_line(f, line)) {
        std::fclose(f);
        return 1;
    }
    const bool marked = !line.empty() && line[0] == '#';
    uint32_t lines = 0;
    while (read_line(f, line)) ++lines;
    if (lines == 0) {
        std::fclose(f);
        return 1;
    }
    transcript_table = static_cast<TranscriptEntry*>(alloc_show_memory(size_t(lines) * sizeof(TranscriptEntry)));
    if (!transcript_table) {
        std::fclose(f);
        return 1;
    }
    std::memset(transcript_table, 0, size_t(lines) * sizeof(TranscriptEntry));
    // The second pass starts from the top, so the header has to be read and passed over again.
    std::rewind(f);
    read_line(f, line);
    bool first = true;
    for (uint32_t filled = 0; filled < lines && read_line(f, line);) {
        TranscriptEntry& e = transcript_table[filled];
        read_entry(line.c_str(), marked, e);
        // Some writers repeat a title as the first entry.
        const bool title = first && !marked && std::strstr(e.name, "TRANSCRIPT");
        first = false;
        if (title) {
            // Wiping the slot matters because the next line reuses it: filled has not advanced.
            // With a title and two entries, three slots are allocated and the count ends at 2.
            e = TranscriptEntry{};
            continue;
        }
        transcript_count = ++filled;
    }
    std::fclose(f);
    return 1;
}
