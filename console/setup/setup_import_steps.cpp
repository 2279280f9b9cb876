// Before any Qt header: the head records have a member named like a Qt keyword.
#include "core/show/channel_slots.h"

#include "console/setup/setup_import_steps.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "console/setup/setup_window.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_messages.h"
#include "core/services/file_access.h"
#include "core/files/show_export.h"
#include "core/files/show_import.h"
#include "core/input/command_line_messages.h"
#include "core/input/engine_tick_source.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/show_grab.h"
#include "core/services/data_paths.h"
#include "core/show/users.h"

namespace {

// Takes the operator through importing items from another show file, and through a one-question
// export of part of the current show. setup_state.step names the pending question;
// run_setup_import_step hands it to a handler that reads the answer from command_line_text and
// arms the step after it. An import goes from mode to file, then to an option list for the palette
// and advanced modes, then to a head list if selected heads are wanted, and ends in run_import.
// Between steps the choices live in import_mode, pending_show_path, import_options,
// palette_load_options and the flags of show_file_head_list, so the order matters.
uint16_t import_mode = import_mode_entire_show;

// The values are those of SetupImportMode, not row positions: "Show structure" stands third but
// carries 4.
const SelectChoice import_modes[] = {
    {import_mode_entire_show, "Entire Show"}, {import_mode_palettes, "Palettes"},
    {import_mode_structure, "Show structure"}, {import_mode_patch, "Reserved"},
    {import_mode_advanced, "Advanced"},
};

// Row n sets bit n of the import options; rows 14-17 offer nothing.
const SelectChoice import_option_rows[] = {
    {0, "Import Settings"}, {1, "Import Patch"},     {2, "Import Palettes"},  {3, "Import FX library"},
    {4, "Import Cues"},     {5, "Import Cue Stacks"}, {6, "Import Playbacks"}, {7, "Import Grids"},
    {8, "Import Curves"},   {9, "Import Vis"},       {10, "Merge Heads"},     {11, "Merge Palettes"},
    {12, "Merge Cues"},     {13, "Merge Pages"},     {14, ""},                {15, ""},
    {16, ""},               {17, ""},                {18, "All heads"},       {19, "Sel Heads"},
};
// Rows of one group exclude each other: only "All heads" and "Sel Heads" share one.
const int8_t import_option_groups[] = {1, 2, 3, 4, 5, 6, 7, 13, 14, 15, 8, 9, 10, 11, 0, 0, 0, 0, 12, 12};
// Groups belong to rows by position, so a row added without its group number stops the build here.
static_assert(std::size(import_option_groups) == std::size(import_option_rows));

// Row n sets bit n of the palette options.
const SelectChoice palette_option_rows[] = {
    {0, "Merge"},      {1, "Add"},          {2, ""},          {3, "Group"},     {4, "Int"},
    {5, "Pos"},        {6, "Colour"},       {7, "Beam"},      {8, ""},          {9, ""},
    {10, "Match All"}, {11, "Match Hd No"}, {12, "Expand Head Type"}, {13, ""}, {14, "All heads"},
    {15, "Sel heads"}, {16, ""},            {17, ""},         {18, ""},
};
// These are rows of the list above as bits: row 0 "Merge" is 0x1, and row 15 "Sel heads" is 1 <<
// 15 = 0x8000.
constexpr uint32_t palette_merge = 0x1, palette_selected_heads = 0x8000;
// A show file holds at most 101 head types.
constexpr size_t max_import_head_choices = 128;

void clear_line() { show_message("", false); }

// The common end of the import paths. The step is cleared before the import starts, so the
// conversation is over even if the import fails, and the result is 1 either way.
int run_import(const char* done_text) {
    setup_state.step = 0;
    const int ok = import_show_items(data_path_utf8(setup_state.pending_show_path));
    palette_load_options = 0;
    mark_all_windows_dirty();
    call_hook(SubsystemHook::reload_all_playback_pages);
    // The slaves and visualisers fetch the changed show.
    if (ok) force_slave_resync();
    // After a failure, an error already on the message line stays readable; otherwise the command
    // line is cleared.
    if (ok)
        show_message(done_text, false);
    else if (!current_command_line_message().error)
        clear_command_line();
    return 1;
}

// The head types of the file as choices, none ticked; the import takes only those ticked.
std::vector<SelectChoice> head_choices;
// One tick bit per head type, 32 to a word: 128 choices need 4 words, and choice 40 is bit 8 of
// word 1.
uint32_t chosen_heads[(max_import_head_choices + 31) / 32];

// Asks which head types to import. With none in the list it drops the palette options, ends the
// conversation and shows an error, so a later ENTER does not resume it.
int offer_head_choice(bool loaded_only) {
    check_show_universe_count(data_path_utf8(setup_state.pending_show_path), loaded_only);
    if (show_file_head_list.empty()) {
        palette_load_options = 0;
        setup_state.step = 0;
        show_message("No heads from current show in import show file", true);
        return 1;
    }
    head_choices.clear();
    for (size_t i = 0; i < show_file_head_list.size() && i < max_import_head_choices; ++i) {
        // The choice value is the index in show_file_head_list; import_chosen_heads uses the same
        // index to find the tick bit, so no entry may be left out on the way.
        SelectChoice c{int32_t(i), {}};
        std::snprintf(c.text, sizeof c.text, "%s", show_file_head_list[i].text);
        head_choices.push_back(c);
    }
    // The bits outlive a conversation, so ticks from an earlier import must be wiped before the
    // dialog gets them.
    std::fill(std::begin(chosen_heads), std::end(chosen_heads), 0u);
    setup_state.step = setup_step_import_heads;
    // The dialog is given pointers and the answer arrives in a later step, which is why the
    // choices and bits are not locals.
    return open_select_dialog(setup_window_id, "Select heads to import", head_choices.data(), int(head_choices.size()),
                              0, chosen_heads, nullptr);
}

int import_chosen_heads() {
    close_select_dialog();
    for (size_t i = 0; i < show_file_head_list.size(); ++i) {
        const bool ticked = i < max_import_head_choices && (chosen_heads[i / 32] >> (i % 32) & 1);
        // Clears bit 0 of an unticked head and leaves a ticked one as it was. Heads past the first
        // 128 were not offered and count as unticked; testing the index first keeps the read
        // inside chosen_heads.
        if (!ticked) show_file_head_list[i].flags &= uint8_t(~1u);
    }
    // The palette path comes here by its own "Sel heads" bit, so the import's flag has to be set
    // as well.
    import_options |= import_selected_heads;
    return run_import("Show data imported for chosen heads");
}

int step_mode_chosen() {
    close_select_dialog();
    if (command_line_text[0] == 0) {
        setup_state.step = 0;
        clear_line();
        return 1;
    }
    // Text that is not a number gives 0, which is the entire show mode.
    import_mode = uint16_t(std::atoi(command_line_text));
    // Armed before the chooser opens, because the next answer is read as the file path.
    setup_state.step = setup_step_import_file;
    clear_line();
    if (auto choose = window_hooks().open_file_chooser) choose(setup_window_id, show_dir_path(), ".s", 0x110);
    return 1;
}

}  // namespace

int choose_import_options() {
    // Rows ticked at the start: 1 to 7, 9, 11 and 18, that is patch to grids, vis, merge palettes
    // and all heads. Settings and curves start unticked. The step is left to the caller.
    import_options = 0x40afe;
    return open_select_dialog(setup_window_id, "Select import options, then press DONE", import_option_rows,
                              int(std::size(import_option_rows)), 0, &import_options, import_option_groups);
}

namespace {

int step_file_chosen() {
    if (command_line_text[0] == 0) {
        setup_state.step = 0;
        show_message("Cancelled", true);
        return 1;
    }
    // The path has to be copied before the next line empties the command line it comes from.
    std::snprintf(setup_state.pending_show_path, sizeof setup_state.pending_show_path, "%s", command_line_text);
    set_command_line_text("");
    setup_state.step = setup_step_import_run;
    // The stamp makes the window procedure ignore a cancel that arrives within about a second,
    // such as one from a closing dialog.
    setup_state.step_stamp = current_engine_tick();
    switch (import_mode) {
    // 0x40bfe is the advanced default plus bit 8, curves. No option list is shown here: the run
    // step is entered directly.
    case import_mode_entire_show: import_options = 0x40bfe; return run_setup_import_step(setup_window_id);
    case import_mode_patch: import_options = 0x402; return run_setup_import_step(setup_window_id);
    // Bits 2 to 6, 10 and 18: palettes, FX library, cues, cue stacks and playbacks, with heads
    // merged and no patch import.
    case import_mode_structure: import_options = 0x4047c; return run_setup_import_step(setup_window_id);
    case import_mode_palettes:
        import_options = 0x404;
        // Ticks rows 0, 4 to 7, 12 and 14: merge, the Int, Pos, Colour and Beam rows, expand head
        // type and all heads.
        palette_load_options = 0x50f1;
        setup_state.step = setup_step_palette_options;
        return open_select_dialog(setup_window_id, "Load palettes", palette_option_rows,
                                  int(std::size(palette_option_rows)), 0, &palette_load_options, nullptr);
    default: return choose_import_options();
    }
}

int step_export_name() {
    setup_state.step = 0;
    close_keyboard_dialog();
    if (command_line_text[0] == 0) return 1;
    char name[160], path[path_buffer_size];
    // A copy is taken because the name is edited in place and the command line is cleared before
    // the export.
    std::snprintf(name, sizeof name, "%s", command_line_text);
    sanitize_file_name(name);
    std::snprintf(path, sizeof path, "%s/%s", show_dir_path(), name);
    set_file_extension_if_named(path, "shw", true);
    clear_command_line();
    const int ok = export_selected_heads(data_path_utf8(path), true);
    mark_all_windows_dirty();
    if (ok) {
        char message[260];
        std::snprintf(message, sizeof message, "Show exported %s", path);
        show_message(message, false);
    }
    return 1;
}

}  // namespace

// A user who may not program gets no dialog, and a step already pending is left untouched.
int setup_import_action(int id) {
    if (!user_may_program()) return 1;
    setup_state.step = setup_step_import_mode;
    return open_select_dialog(id, "Import will modify current show.  Select option", import_modes,
                              int(std::size(import_modes)), 0, nullptr, nullptr);
}

int setup_export_action(int id) {
    if (!user_may_program()) return 1;
    setup_state.step = setup_step_export_name;
    return open_keyboard_dialog(id, "Enter export show name", "");
}

int run_setup_import_step(int) {
    switch (setup_state.step) {
    case setup_step_import_mode: return step_mode_chosen();
    case setup_step_import_file: return step_file_chosen();
    case setup_step_export_name: return step_export_name();
    case setup_step_import_run:
        close_select_dialog();
        // Merging heads also decides how the head list is made: the flag is passed on as
        // loaded_only.
        if (import_options & import_selected_heads) return offer_head_choice(import_options & import_merge_heads);
        palette_load_options = 0;
        return run_import("Show imported");
    case setup_step_palette_options:
        close_select_dialog();
        // "Merge" in the palette list is a different bit from the import's own merge flag, so it
        // is carried over before either path continues.
        if (palette_load_options & palette_merge) import_options |= import_merge_palettes;
        if (palette_load_options & palette_selected_heads) return offer_head_choice(true);
        return run_import("Show data imported for chosen heads");
    case setup_step_import_heads: return import_chosen_heads();
    default: return 0;
    }
}
