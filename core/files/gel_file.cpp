#include "core/files/gel_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/services/file_access.h"
#include "core/heads/gel_table.h"
#include "core/programmer/text_helpers.h"

int load_gel_table(const char* path) {
    reset_gel_table();
    FILE* f = path ? fopen_utf8(path, "r") : nullptr;
    if (!f) {
        index_gel_names();
        return 0;
    }
    static char line[10001];
    while (std::fgets(line, sizeof line, f)) {
        line[std::strcspn(line, "\r\n")] = 0;
        char name[30], unused[2], number_text[16], colour_text[16];
        size_t at = read_csv_field(line, 0, name, sizeof name);
        at = read_csv_field(line, at, unused, sizeof unused);
        at = read_csv_field(line, at, number_text, sizeof number_text);
        read_csv_field(line, at, colour_text, sizeof colour_text);
        char* end = nullptr;
        const long number = std::strtol(number_text, &end, 10);
        if (end == number_text || number < 0 || number >= gel_count) continue;
        unsigned colour = 0;
        if (std::sscanf(colour_text, "%08x", &colour) != 1) colour = 0;
        define_gel(static_cast<uint16_t>(number), name, colour);
    }
    std::fclose(f);
    index_gel_names();
    return 1;
}
