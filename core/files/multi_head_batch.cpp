/*
 * Walks the heads folder, loads each head file, and converts those with multi element options to
 * the duplicated form and back, keeping one loaded head type at a time. The file gets the
 * duplicated form; the result of converting back stays in memory and only its success is logged.
 */
#include "core/files/multi_head_batch.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/files/personality_analysis.h"
#include "core/files/personality_records.h"
#include "core/files/personality_summary.h"
#include "core/heads/head_index.h"
#include "core/heads/multi_head_conversion.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/services/file_access.h"

namespace {

constexpr uint32_t multi_element_kinds = person_elements_before | person_elements_after | person_repeat;

// A head type loaded only for the conversion goes again unless a patched head uses it.
void release_if_unused(Personality*& p) {
    // Clearing the caller's pointer keeps a second call from releasing the same head type again.
    if (p) release_unused_personality(p, false);
    p = nullptr;
}

}  // namespace

int convert_all_multi_heads() {
    const std::string folder = heads_folder_path();
    FILE* log = fopen_utf8((folder + "/multiconv.csv").c_str(), "w");
    if (!log) return 0;
    post_command_line_message("Converting all multi heads to duplicates...", false);
    int converted = 0;
    Personality* previous = nullptr;
    for_each_head_file(folder.c_str(), [&](const char* name) {
        if (!std::strstr(name, ".hed")) return true;
        // Releasing the last head type here, and once more after the walk, covers all the return
        // paths below.
        release_if_unused(previous);
        const std::string path = folder + "/" + name;
        Personality* p = load_personality(path.c_str(), nullptr);
        previous = p;
        if (!p || !(p->options & multi_element_kinds)) return true;
        if (!convert_multi_to_duplicate(p)) {
            // The reason is taken from the command line message straight after the conversion,
            // before another message replaces it.
            std::fprintf(log, "Failed to convert to dup %s - %s\n", path.c_str(), current_command_line_message().text.c_str());
            return true;
        }
        analyse_personality(p);
        // Must come before the conversion back, which changes the same object p.
        save_personality_file(path.c_str(), p);
        ++converted;
        std::fprintf(log, "Converted to Dup personality %s\n", path.c_str());
        if (convert_duplicate_to_multi(p))
            std::fprintf(log, "Converted back to Multi personality %s\n", path.c_str());
        else
            std::fprintf(log, "Failed to convert back to multi %s - %s\n", path.c_str(), current_command_line_message().text.c_str());
        return true;
    });
    release_if_unused(previous);
    std::fclose(log);
    char done[64];
    std::snprintf(done, sizeof done, "Completed multi head conversion %i heads", converted);
    post_command_line_message(done, false);
    return converted;
}
