#pragma once
// The modes of one head type as the file manager's tool tip and the head editor's mode chooser
// list them, read from the head index and the modes' head files.
#include <cstdint>

struct HeadModeList;

// Index entries with the manufacturer and name of the head file's entry (letters folded).
uint32_t count_head_modes(const char* file);
// Head types (manufacturer and name) of the index.
uint32_t count_head_types();
// A new list (free it with free_head_mode_list), or null when the head type has no entries or
// memory runs out. A mode whose head file cannot be read stays an empty entry.
HeadModeList* build_head_mode_list(const char* file);
