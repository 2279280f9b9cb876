#pragma once
// The SETUP record's cell callbacks and their branches by view.
#include <cstddef>
#include <cstdint>

struct WindowCell;
struct SelectChoice;

void setup_cell_text(int id, uint32_t item, WindowCell* cell);
int setup_set_item(int id, uint32_t item);
int setup_edit_prompt(int id, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice, int* value,
                      char* text);
int setup_move_item(int id, uint32_t destination, uint32_t item);
int setup_copy_item(int id, uint32_t destination, uint32_t item);
int setup_remove_item(int id, uint32_t item);

// The prompt kinds of editPrompt.
inline constexpr int prompt_keyboard = 0, prompt_number = 1, prompt_choice = 2, prompt_fixed = 4;

// The outputs of an edit prompt, filled as one keyboard or value prompt or one choice list.
struct PromptOut {
    int* kind;
    char* prompt;
    const SelectChoice** list;
    int* count;
    int* choice;
    void ask(int prompt_kind, const char* text) const;
    void choose(const char* text, const SelectChoice* choices, int n, int current) const;
};

// A cell's colour code and marks as the painter reads them.
void setup_cell_style(WindowCell* cell, int colour_code);
void setup_cell_heading(WindowCell* cell);
inline constexpr uint16_t cell_greyed = 0x20;
// A typed name into a fixed field of size bytes (15 characters for the 16-byte names), cut on a
// character boundary.
void set_typed_name(char* field, size_t size, const char* typed);

// Settings view (options) and Status view.
int settings_cell_text(uint32_t row, uint32_t column, WindowCell* cell);
int settings_edit_prompt(uint32_t row, uint32_t column, int* kind, char* prompt, const SelectChoice** list, int* count,
                         int* choice, char* text);
int settings_set_item(uint32_t row, uint32_t column);
// The edit prompt of option row `row` of the option table.
int option_edit_prompt(int row, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice,
                       char* text);
int status_cell_text(uint32_t row, uint32_t column, WindowCell* cell);

// Users view.
int users_cell_text(uint32_t row, uint32_t column, WindowCell* cell);
int users_edit_prompt(uint32_t row, uint32_t column, int* kind, char* prompt, const SelectChoice** list, int* count,
                      int* choice, char* text);
int users_set_item(uint32_t row, uint32_t column);

// Wings view; wing_section_name writes "Main", "Wing %i lower" or "Wing %i upper" (16 bytes).
int wings_cell_text(uint32_t row, uint32_t column, WindowCell* cell);
int wings_edit_prompt(uint32_t row, uint32_t column, int* kind, char* prompt, const SelectChoice** list, int* count,
                      int* choice, char* text);
int wings_set_item(uint32_t row, uint32_t column);
int wings_remove_item(uint32_t row, uint32_t column);
const char* wing_section_name(char* text, int section);

// Media view; media_copy_item moves when move is set.
int media_cell_text(uint32_t row, uint32_t column, WindowCell* cell);
int media_edit_prompt(uint32_t row, uint32_t column, int* kind, char* prompt, const SelectChoice** list, int* count,
                      int* choice, char* text);
int media_set_item(uint32_t row, uint32_t column);
int media_copy_item(uint32_t destination_row, uint32_t source_row, bool move);
int media_remove_item(uint32_t row, uint32_t column);
// CHECK SERVER, GET THUMBS and ERASE THUMBS on the media server of the cursor's row.
int media_check_server_action(uint32_t row);
int media_get_thumbs_action(uint32_t row);
int media_erase_thumbs_action(uint32_t row);
// The answer to its question, conversation step setup_step_erase_thumbs.
inline constexpr uint16_t setup_step_erase_thumbs = 32;
int media_erase_thumbs_answered(uint32_t row);

// Monitors view; screen_resolution_size gives the pixel size a resolution code names (0 x 0 for
// none) and returns 1.
int monitors_cell_text(uint32_t row, uint32_t column, WindowCell* cell);
int monitors_edit_prompt(uint32_t row, uint32_t column, int* kind, char* prompt, const SelectChoice** list,
                         int* count, int* choice, char* text);
int monitors_set_item(uint32_t row, uint32_t column);
int screen_resolution_size(int code, int* width, int* height);
void reset_monitor_resolutions();

// DMX I/O view.
int dmx_cell_text(uint32_t row, uint32_t column, WindowCell* cell);
int dmx_edit_prompt(uint32_t row, uint32_t column, int* kind, char* prompt, const SelectChoice** list, int* count,
                    int* choice, char* text);
int dmx_set_item(uint32_t row, uint32_t column);
bool setup_dmx_recent_conflict();
// The universes whose zone is in the mask (bit z = zone z + 1) are enabled, disabled, or put on or
// taken off hot takeover, and the engine is told.
enum ZoneAction { zone_enable = 0, zone_disable = 1, zone_set_hot_takeover = 2, zone_clear_hot_takeover = 3 };
int set_zone_universes(int action, uint32_t zone_mask);
// 1 when some universe has its zone in the mask and every such universe is as the action
// leaves it.
int zone_universes_state(int action, uint32_t zone_mask);
// The highest zone (0-15) of universes 1-16.
int setup_highest_zone();
// The zone (0-15) of universe u (0-based) of the configured ones; 0 beyond them.
int setup_universe_zone(int u);

// The option setter for typed text; the copies of the options follow at once.
int apply_setup_option(int row, const char* text);
// The option with this id (rows 1-189; ids 0 and 0xffff name none) set to a value as if typed, its
// follow-up included: 1, or 0 when no option has the id.
int set_setup_option_by_id(uint32_t id, uint32_t value);
