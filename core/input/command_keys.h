#pragma once
// Command modes: RECORD, COPY, MOVE, SET, REMOVE, INCLUDE, SELECT and UPDATE light their lamp,
// prompt on the command line and wait for a playback, a window item or ENTER; ENTER itself.
#include <cstdint>

constexpr uint16_t mode_record = 0x001, mode_copy = 0x002, mode_move = 0x004, mode_window = 0x008,
                   mode_select = 0x010, mode_set = 0x020, mode_remove = 0x040, mode_include = 0x080,
                   mode_waiting = 0x100, mode_source_chosen = 0x400, mode_transfer = 0x800;
constexpr uint16_t mode_active_mask = 0x8ff;

extern uint16_t command_mode;

struct CommandState {
    // The attributes a record, copy or include is limited to (bit n = attribute n), their groups
    // (1 intensity, 2 position, 4 colour, 8 beam) and whether the limit is on; with
    // keep_attribute_restriction the limit outlives the mode.
    uint64_t record_attribute_mask = 0;
    uint16_t record_attribute_groups = 0;
    uint16_t record_attribute_restricted = 0;
    uint16_t keep_attribute_restriction = 0;
    uint16_t record_fx_only = 0;   // FX held: only the FX are recorded or included
    uint16_t include_capture = 0;  // CTRL + INCLUDE: the input is read, INCLUDE again takes it
    uint16_t record_options_on_request = 0;    // Record Options opened for this command (SHIFT or REC OPTIONS)
    uint16_t copy_kind = 0;     // 3 keypad "*" held, 6 copy heads
    uint16_t copy_unlinked = 0;
    uint16_t copy_destination_entered = 0;
    char copy_destination_text[200] = {};   // COPY of heads: the typed destination, kept for the item
    bool copy_destination_groups = false;  // it names groups (GROUP was pending)
    uint16_t set_prompted = 0;
    uint16_t set_icon = 0;       // SHIFT + SET: the item takes an icon
    uint16_t drag_drop_move = 0;
    uint32_t command_key_press_tick = 0;
    bool quick_set_busy = false;
};
extern CommandState command_state;

inline bool command_mode_active() { return (command_mode & mode_active_mask) != 0; }

// Key class 7: 0 for presses, 1 when a command acted.
int handle_command_key(uint32_t key);
// keep: 1 when the command completed, 0 when it was cancelled.
void clear_command_mode(int keep);
int handle_enter_key(uint32_t key, int window);
// SET and ENTER on the current window's item, for screen buttons.
void quick_set_current_item();
// Marks the SET value prompt shown; true when it already was.
bool mark_set_prompted();
void reset_command_state();
// Closes the Record Options window when SHIFT with a command key opened it.
void close_record_options_window();

// Front-panel lamps of the command keys.
constexpr int lamp_select = 51, lamp_undo = 55, lamp_set = 56, lamp_remove = 57, lamp_include = 58, lamp_move = 59,
              lamp_update = 60, lamp_copy = 61, lamp_record = 62;
