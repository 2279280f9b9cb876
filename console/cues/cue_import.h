#pragma once
// IMPORT CUE of the cue windows: the chosen cues of the current show are updated from the cues of
// the same number and name in another show file, replaced or merged, for all heads or for the
// head types the operator ticks.
#include <cstdint>
#include <string>
#include <vector>

// The "Import Cue" choices as bits of the dialog's bitmap.
constexpr uint32_t import_cue_merge = 1, import_cue_replace = 2, import_cue_all_heads = 8, import_cue_sel_heads = 16;
constexpr uint32_t import_cue_preset = import_cue_replace | import_cue_all_heads;

// Presets the choice and opens the "Import Cue" dialog on it. 1.
int open_import_cue_dialog(int id, uint32_t* choice);
// The dialog's answer: "Y" (DONE); anything else ends the import.
bool import_cue_accepted(const std::string& answer);
// The file chooser on the show folder for show files. 1.
int open_import_show_chooser(int id);
// Marks the cues, sets the import options for the choice and imports from the chosen file (a
// file of the show folder). With "Sel heads" the file's head types are offered instead ("Select
// heads to import") and the result is 1: finish_cue_import_with_heads runs the import. Else 0.
int begin_cue_import(int id, const std::string& chosen, uint32_t choice, const std::vector<uint16_t>& cues);
// The head types left unticked stay out; then the import of begin_cue_import runs. 1.
int finish_cue_import_with_heads();
