#pragma once
// Editing the PATCH window's cells: the prompt a cell opens and SET with the typed text.
#include <cstdint>

struct ChannelSlot;
struct SelectChoice;

// A head's hang type (the mount code its visualiser items hang by) lives in its first slot beside
// its shape and beam angle (core/show/channel_slots.h); the colour tag (an RGB) on every channel.
uint16_t head_hang_type(const ChannelSlot& s);
uint32_t& channel_colour_tag(ChannelSlot& s);
// The head's pan (attribute 4) or tilt (5) channel that carries its offset; null without one.
ChannelSlot* head_offset_channel(uint32_t ch, int attribute);
// The merge modes 0 "Norm" to 6 "Mul-In" a channel's flags and source give.
int channel_merge_mode(const ChannelSlot& s);

// The choice tables the cells and their prompts share: colour tags (value an RGB) and hang types
// (value the mount code a head hangs by).
inline constexpr int patch_colour_tag_count = 10, patch_hang_type_count = 8, patch_shape_count = 17,
                     patch_merge_mode_count = 7;
extern const SelectChoice patch_colour_tags[patch_colour_tag_count];
extern const SelectChoice patch_hang_types[patch_hang_type_count];
extern const SelectChoice patch_shapes[patch_shape_count];
extern const SelectChoice patch_merge_modes[patch_merge_mode_count];
// The table entry's name for the value, "" when none has it.
const char* patch_choice_name(const SelectChoice* table, int count, int32_t value);

// The prompt of the cursor's cell: kind (0 text, 1 value, 2 choose, 4 fixed), its text, the
// choice table with the current entry, and the text to start from. 0 when the cell has none.
int patch_edit_prompt(int* kind, char* prompt, const SelectChoice** list, int* count, int* choice, char* text);
// SET on the cell of item with the command line's text. 1 done, 0 refused.
int patch_set_item(uint32_t item);
