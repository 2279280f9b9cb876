#pragma once
// SETUP's import of another show's items into the current one, and its export of part of the
// current show: the first question of each, and the conversation steps that carry them on.
#include <cstdint>

// Conversation steps of this file.
inline constexpr uint16_t setup_step_import_mode = 22, setup_step_import_file = 23, setup_step_export_name = 24,
                          setup_step_import_run = 25, setup_step_palette_options = 57,
                          setup_step_import_heads = 58;

// The import modes the first question offers.
enum SetupImportMode : uint16_t {
    import_mode_entire_show = 0, import_mode_palettes = 1, import_mode_patch = 2, import_mode_advanced = 3,
    import_mode_structure = 4,
};

// "Import will modify current show.  Select option": the mode list. 1.
int setup_import_action(int id);
// "Enter export show name". 1.
int setup_export_action(int id);
// One of the steps above with the command line as the answer; 0 for another step.
int run_setup_import_step(int id);
