#include "console/windows/language_file.h"
#include "core/platform/utf8_cut.h"

#include "core/services/file_access.h"
#include "core/input/console_log.h"
#include "core/input/setup_options.h"
#include "core/show/object_store.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

struct LanguageEntryOffsets {
    uint32_t source, translation;
};

struct LanguageTable {
    int16_t loaded_country = -1;
    char* text = nullptr;
    uint32_t entry_count = 0;
    LanguageEntryOffsets entries[language_max_entries];
    uint32_t index_first[26][26];
    uint32_t index_count[26][26];
    char result[language_result_size];
};

LanguageTable language_table;

constexpr uint32_t no_offset = 0xffffffff;

int letter_index(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    return -1;
}

void clear_table(LanguageTable& t) {
    std::free(t.text);
    t.text = nullptr;
    t.entry_count = 0;
    std::memset(t.index_first, 0, sizeof t.index_first);
    std::memset(t.index_count, 0, sizeof t.index_count);
}

// The offset of a line's text: after the last '>' among its first 39 characters that has at least
// two characters after it; no_offset when there is none. source tells whether the tag is "<uk".
uint32_t line_text(const char* line, size_t length, bool& source) {
    size_t at = SIZE_MAX;
    for (size_t i = 0; i < std::min<size_t>(39, length); ++i)
        if (line[i] == '>' && length - i - 1 >= 2) at = i;
    if (at == SIZE_MAX) return no_offset;
    source = std::strncmp(line, "<uk>", 4) == 0 || std::strncmp(line, "<UK>", 4) == 0;
    return uint32_t(at + 1);
}

void parse_lines(LanguageTable& t, size_t size) {
    LanguageEntryOffsets current{no_offset, no_offset};
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && t.text[i] != '\n' && t.text[i] != '\r' && t.text[i] != '\0') continue;
        if (i < size) t.text[i] = '\0';
        const size_t length = i - start;
        bool source = false;
        const uint32_t offset = line_text(t.text + start, length, source);
        if (offset != no_offset) {
            if (source) {
                if (current.translation != no_offset) t.entries[t.entry_count++] = current;
                if (t.entry_count == language_max_entries) return;   // a 3001st entry would start
                current = {uint32_t(start) + offset, no_offset};
            } else if (current.source != no_offset) {
                current.translation = uint32_t(start) + offset;
            }
        }
        start = i + 1;
    }
    if (current.source != no_offset && current.translation != no_offset) t.entries[t.entry_count++] = current;
}

// The translation table's order: its entries by their key texts, without regard to case.
bool compare_language_keys(const char* a, const char* b) { return strcasecmp(a, b) < 0; }

void build_index(LanguageTable& t) {
    std::sort(t.entries, t.entries + t.entry_count, [&t](const LanguageEntryOffsets& a, const LanguageEntryOffsets& b) {
        return compare_language_keys(t.text + a.source, t.text + b.source);
    });
    for (uint32_t n = t.entry_count; n-- > 0;) {
        const char* s = t.text + t.entries[n].source;
        const int a = letter_index(s[0]), b = a < 0 ? -1 : letter_index(s[1]);
        if (a < 0 || b < 0) continue;
        t.index_first[a][b] = n;
        ++t.index_count[a][b];
    }
}

// Bytes of text to keep so that at most limit stay and no UTF-8 character is split.
size_t utf8_cut(const char* text, size_t limit) {
    return utf8_cut_length(text, std::strlen(text), limit);
}

}  // namespace

const char* language_file_name(int country) {
    static const char* const names[] = {"lang_f.txt", "lang_d.txt", "lang_e.txt", "lang_p.txt",
                                        "lang_i.txt", "lang_nl.txt", "lang_ru.txt"};
    return country >= 2 && country <= 8 ? names[country - 2] : nullptr;
}

int load_language_file() {
    LanguageTable& t = language_table;
    const int16_t country = int16_t(setup_value(opt_country));
    if (t.loaded_country == country) return t.text ? 1 : 0;
    clear_table(t);
    t.loaded_country = country;
    const char* name = language_file_name(country);
    FILE* f = name ? fopen_utf8(name, "rb") : nullptr;
    if (!f) return 0;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (size <= 0) {
        std::fclose(f);
        return 0;
    }
    t.text = static_cast<char*>(alloc_show_memory(size_t(size) + 1));
    if (!t.text) {
        std::fclose(f);
        return 0;
    }
    const size_t read = std::fread(t.text, 1, size_t(size), f);
    std::fclose(f);
    if (read < size_t(size)) log_printf("Loading language file failed.");
    t.text[read] = '\0';
    parse_lines(t, read);
    build_index(t);
    return 1;
}

bool language_table_loaded() { return language_table.text != nullptr; }

const char* translate_text(const char* text, size_t length) {
    LanguageTable& t = language_table;
    if (!t.text || !text || !text[0] || !text[1]) return text;
    const int a = letter_index(text[0]), b = letter_index(text[1]);
    if (a < 0 || b < 0) return text;
    const uint32_t first = t.index_first[a][b];
    for (uint32_t n = first; n < first + t.index_count[a][b]; ++n) {
        if (strcasecmp(t.text + t.entries[n].source, text) != 0) continue;
        const char* translation = t.text + t.entries[n].translation;
        // The result buffer's limit holds for a longer translation too.
        size_t limit = sizeof t.result - 1;
        if (length != 0) limit = std::min(limit, length - 1);
        const size_t kept = utf8_cut(translation, limit);
        std::memcpy(t.result, translation, kept);
        t.result[kept] = '\0';
        return t.result;
    }
    return text;
}
