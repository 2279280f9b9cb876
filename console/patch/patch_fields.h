#pragma once
// Editing the PATCH window's cells: the prompt a cell opens and SET with the typed text.
#include <cstdint>

struct SelectChoice;

// The choice tables the cells and their prompts share: colour tags (value an RGB) and hang types
// (value the mount code a head hangs by).
inline constexpr int patch_colour_tag_count = 10, patch_hang_type_count = 8;
extern const SelectChoice patch_colour_tags[patch_colour_tag_count];
extern const SelectChoice patch_hang_types[patch_hang_type_count];

// The prompt of the cursor's cell: kind (0 text, 1 value, 2 choose, 4 fixed), its text, the
// choice table with the current entry, and the text to start from. 0 when the cell has none.
int patch_edit_prompt(int* kind, char* prompt, const SelectChoice** list, int* count, int* choice, char* text);
// SET on the cell of item with the command line's text. 1 done, 0 refused.
int patch_set_item(uint32_t item);
