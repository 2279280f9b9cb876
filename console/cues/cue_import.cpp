/*
 * Carries out a cue import in steps that wait on dialogs, so the file path, the offered head names
 * and the ticks sit in file-level variables between the calls. begin_cue_import marks the wanted
 * cues in cue_table with written_mark, then either imports at once or opens the head list. In the
 * second case finish_cue_import_with_heads turns the ticks into head flags and runs the same
 * import. The marks and import_options must therefore outlast the wait for that answer.
 */
#include "console/cues/cue_import.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "core/files/show_import.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/services/data_paths.h"
#include "core/show/cue_table.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/store_window.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"

namespace {

const SelectChoice choices[5] = {{1, "Merge"}, {2, "Replace"}, {4, ""}, {8, "All heads"}, {16, "Sel heads"}};
// Merge and Replace exclude each other, and so do the two head choices.
const int8_t groups[5] = {1, 1, 0, 2, 2};

constexpr size_t max_head_choices = 128;
std::vector<SelectChoice> head_choices;
// One bit per offered head, 32 to a word, so 128 heads take four words. The dialog is given this
// array and the ticks are read after begin_cue_import has returned, which rules out a local.
uint32_t chosen_heads[max_head_choices / 32];
std::string import_path;

void clear_import_marks() {
    for (uint32_t q = 1; q <= max_cue_number; ++q)
        if (cue_table[q]) cue_table[q]->flags &= uint16_t(~written_mark);
}

// The marks go whether the import worked or not, and the result is 0 either way; success shows
// only in the message.
int run_import() {
    const int ok = import_show_items(import_path.c_str());
    clear_import_marks();
    if (ok) post_command_line_message("Loaded Cue(s) from show", false);
    mark_all_windows_dirty();
    return 0;
}

}  // namespace

int open_import_cue_dialog(int id, uint32_t* choice) {
    *choice = import_cue_preset;
    return open_select_dialog(id, "Import Cue", choices, 5, 0, choice, groups);
}

bool import_cue_accepted(const std::string& answer) {
    return strcasecmp(answer.c_str(), "Y") == 0;
}

int open_import_show_chooser(int id) {
    clear_command_line_message();
    if (auto open = window_hooks().open_file_chooser) open(id, show_dir_path(), ".s", 16);
    return 1;
}

int begin_cue_import(int id, const std::string& chosen, uint32_t choice, const std::vector<uint16_t>& cues) {
    import_path = store_show_folder_file(chosen, ".shw");
    if (import_path.empty()) return 0;
    import_options = import_cues | import_merge_heads | import_marked_cues_only |
                     (choice & import_cue_replace ? import_overwrite_cues : import_merge_cues);
    // A head dialog that was left without an answer can still have its marks set; they would add
    // its cues to this import.
    clear_import_marks();
    for (uint16_t q : cues)
        if (q >= 1 && q <= max_cue_number && cue_table[q]) cue_table[q]->flags |= written_mark;
    if (!(choice & import_cue_sel_heads)) return run_import();
    check_show_universe_count(import_path.c_str(), true);
    if (show_file_head_list.empty()) {
        clear_import_marks();
        post_command_line_message("No heads from current show in import show file", true);
        return 0;
    }
    head_choices.clear();
    for (size_t i = 0; i < show_file_head_list.size() && i < max_head_choices; ++i) {
        SelectChoice c{int32_t(i), {}};
        std::snprintf(c.text, sizeof c.text, "%s", show_file_head_list[i].text);
        head_choices.push_back(c);
    }
    std::fill(std::begin(chosen_heads), std::end(chosen_heads), 0u);
    open_select_dialog(id, "Select heads to import", head_choices.data(), int(head_choices.size()), 0, chosen_heads,
                       nullptr);
    return 1;
}

int finish_cue_import_with_heads() {
    close_select_dialog();
    set_command_line_text("");
    for (size_t i = 0; i < show_file_head_list.size(); ++i) {
        // Head 37 is bit 5 of word 1. The range test stands first, so a head past the 128 offered
        // counts as unticked without reading beyond the bitmap.
        const bool ticked = i < max_head_choices && (chosen_heads[i / 32] >> (i % 32) & 1);
        if (!ticked) show_file_head_list[i].flags &= uint8_t(~1u);
    }
    import_options |= import_selected_heads;
    run_import();
    return 1;
}
