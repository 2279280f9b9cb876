#pragma once
// The HEAD EDITOR window (11): the chosen head type's general data, channels, ranges, palettes,
// macros, multi-part slots and elements, and the commands that choose, save and reload head
// files. It always edits current_personality, whose head file is current_head_file_path.
#include <cstdint>

#include "core/files/head_type_exchange.h"

struct Personality;
struct PersonalityMacro;
struct PersonalityPreset;
struct AttributeRange;
struct MultiPatchSlot;
struct WindowCell;
struct SelectChoice;

constexpr int head_editor_window_id = 11;

enum HeadEditorView : uint16_t {
    head_view_general = 0,
    head_view_chans = 1,
    head_view_ranges = 2,
    head_view_palettes = 3,
    head_view_macros = 4,
    head_view_multi = 5,
    head_view_elements = 6,
};

// What the window waits for when Enter comes (the answer is the typed text).
enum HeadEditorPending : uint32_t {
    head_pending_none = 0,
    head_pending_save_as = 1,
    head_pending_chosen_file = 2,
    head_pending_choose = 3,
    head_pending_new_name = 4,
    head_pending_new = 5,
    head_pending_import_ranges = 6,
    head_pending_import_palettes = 7,
    head_pending_reload = 8,
    head_pending_import_macros = 9,
    head_pending_mode_name = 10,
    head_pending_save = 11,
    head_pending_save_usb = 12,
    head_pending_choose_mode = 13,
    head_pending_mode_number = 14,
    head_pending_gtdf_file = 15,
};

struct HeadEditorState {
    Personality* personality = nullptr;   // what the last redraw took from current_personality
    Personality* cursor_owner = nullptr;  // head type of the cursor channel (main or additional)
    int cursor_channel = 0;
    MultiPatchSlot* cursor_slot = nullptr;
    PersonalityMacro* cursor_macro = nullptr;
    PersonalityPreset* cursor_palette = nullptr;
    AttributeRange* cursor_range = nullptr;
    bool invert_changed = false;
    bool restore_from_library = false;
    uint16_t section = 0;
    bool attribute_test = false;
    bool encoder_set = false;
    int cursor_item = 0;
    uint32_t pending = head_pending_none;
    uint32_t view = head_view_general;
};

HeadEditorState& head_editor_state();

// The window type the program registers for window 11.
void init_head_editor_window(int id);
void set_head_editor_view(int id, uint16_t view, int no_relabel);
void head_editor_draw_title(int id);
int head_editor_window_proc(int id, int message, uint16_t code, int parameter);
void head_editor_cell_text(int id, uint32_t item, WindowCell* cell);
int head_editor_record_item(int id, uint32_t item);
int head_editor_set_item(int id, uint32_t item);
int head_editor_remove_item(int id, uint32_t item);
int head_editor_copy_item(int id, uint32_t destination, uint32_t source);
int head_editor_move_item(int id, uint32_t destination, uint32_t source);
int head_editor_edit_prompt(int id, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice,
                            int* value, char* text);
// Whether the editor holds p (the file windows then keep it loaded).
bool head_editor_holds(const Personality* p);
