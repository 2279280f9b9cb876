#pragma once
// The PATCH window's commands: choosing the head type, PATCH IT and the typed patch text, the
// pending dialogs they open and the answers that come back as Enter, and CHECK PATCH.
#include <cstdint>
#include <string>

int patch_choose_head_type();
int patch_it();
// Unpatches every multi-part head whose start is not marked; reports what it did. 1.
int check_patch();
// The window's Enter (typed text in the command line). 1 when the window used it.
int patch_window_enter(uint32_t key);
// Cancel (code 312): the pending dialog is dropped.
void patch_window_cancel();
// The head-file name of a path the chooser gave or a name typed: a plain name inside the heads
// folder (the ".hed" kept as given), or empty when the text leaves the folder or is no plain name.
std::string head_file_name_from_answer(const char* text, const std::string& heads_folder);
