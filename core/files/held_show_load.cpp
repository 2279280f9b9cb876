#include "core/files/held_show_load.h"

#include "core/files/record_writer.h"
#include "core/files/show_load.h"
#include "core/files/show_save.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/services/data_paths.h"
#include "core/show/show_link_seam.h"

#include <cstdio>
#include <memory>

std::string held_show_records() {
    FILE* aside = std::tmpfile();
    if (!aside) return {};
    char path[1000];   // data_path_utf8's buffer is reused while the records are written
    std::snprintf(path, sizeof path, "%s", current_show_name[0] ? data_path_utf8(current_show_name) : "");
    auto w = std::make_unique<RecordWriter>();
    show_record_writer_to_file(*w, aside);
    const bool written = write_show_records(*w, path) == 1 && !w->write_failed && std::fflush(aside) == 0;
    std::string text;
    if (written) {
        std::rewind(aside);
        char block[65536];
        for (size_t n; (n = std::fread(block, 1, sizeof block, aside)) > 0;) text.append(block, n);
        if (std::ferror(aside)) text.clear();
    }
    std::fclose(aside);
    return text;
}

int load_show_keeping_held(const char* path_in, int load_settings, void (*fresh_show)()) {
    // A copy: callers pass data_path_utf8's buffer, which writing the held show reuses.
    const std::string path = path_in ? path_in : "";
    const std::string held = held_show_records();
    // The marks belong to the held show: a refused load neither makes nor hides a change.
    const bool held_changed = show_changed_mark;
    const bool held_with_errors = show_load_state.loaded_with_errors;
    clear_show_file_tables();
    if (fresh_show) fresh_show();
    if (load_show_file(path.c_str(), load_settings) && !show_load_state.loaded_with_errors) return 1;
    // What the reader found stays in the log and on the command line.
    clear_show_file_tables();
    if (fresh_show) fresh_show();
    bool kept = false;
    if (!held.empty()) {
        kept = load_show_text(held.data(), held.size(), load_settings) == 1;
        if (!kept) {
            clear_show_file_tables();
            if (fresh_show) fresh_show();
        }
    }
    if (kept)
        log_printf_plain("Kept the show held before");
    else
        rebuild_after_show_load();
    show_changed_mark = held_changed;
    show_load_state.loaded_with_errors = held_with_errors;
    return 0;
}
