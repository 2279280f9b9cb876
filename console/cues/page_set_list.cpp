#include "console/cues/page_set_list.h"

#include <cstdio>
#include <cstring>

#include "console/cues/page_window.h"
#include "core/input/status_line.h"
#include "core/services/file_access.h"
#include "core/show/page_table.h"

namespace {

// Pages 1-499 take part; page 500 stays where it is.
constexpr uint16_t last_listed_page = 499;

uint16_t first_empty_page_after(uint16_t page) {
    for (uint16_t p = uint16_t(page + 1); p <= last_listed_page; ++p)
        if (!page_has_stacks(p)) return p;
    return 0;
}

// The first page whose name is the line's (its first 15 characters).
uint16_t page_named(const char* line) {
    for (uint16_t p = 1; p <= last_listed_page; ++p)
        if (std::strncmp(page_table[p].name, line, 15) == 0) return p;
    return 0;
}

}  // namespace

int save_page_set_list(const char* path) {
    FILE* f = path ? fopen_utf8(path, "w") : nullptr;
    if (!f) return 0;
    bool written = true;
    for (uint16_t p = 1; p <= last_listed_page; ++p) {
        if (!page_has_stacks(p)) continue;
        if (page_table[p].name[0]) written &= std::fprintf(f, "%.15s\n", page_table[p].name) > 0;
        else written &= std::fprintf(f, "Page %i\n", int(p)) > 0;
    }
    written &= std::fclose(f) == 0;
    return written ? 1 : 0;
}

int load_page_set_list() {
    if (!command_line_text[0]) return 0;
    FILE* f = fopen_utf8(command_line_text, "r");
    if (!f) return 0;
    char line[10000];
    uint16_t target = 1;
    while (target <= last_listed_page && std::fgets(line, sizeof line, f)) {
        const size_t end = std::strcspn(line, "\r\n");
        // Only the start of an overlong line counts; the rest of it is passed over.
        if (!line[end] && !std::feof(f))
            for (int c = std::fgetc(f); c != EOF && c != '\n'; c = std::fgetc(f)) {}
        line[end] = 0;
        if (!line[0]) continue;
        line[15] = 0;
        // The page in the way steps aside to the next empty page, then the named one takes its place.
        if (const uint16_t named = page_named(line); named != target) {
            if (page_has_stacks(target))
                if (const uint16_t free_page = first_empty_page_after(target))
                    page_window_move(page_window_id, free_page - 1u, target - 1u);
            if (named) page_window_move(page_window_id, target - 1u, named - 1u);
        }
        ++target;
    }
    std::fclose(f);
    return 1;
}
