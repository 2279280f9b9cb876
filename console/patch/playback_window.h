#pragma once
// The PLAYBACK window (window 17): the playbacks laid out as the control surface has them, a row
// for the main playbacks and two rows per wing, each cell naming the playback and the stack the
// window's page puts on it; selecting a cell tests the playback at full, and the item commands
// record, name, copy, move, remove and include the playbacks' stacks.
#include <cstdint>
#include <vector>

struct WindowCell;

inline constexpr int playback_window_id = 17;
inline constexpr uint32_t playback_item_none = 0xffff;   // the position and wing of spare items and fillers

// One cell: the playback's place within its wing (the main section counts as wing 0).
struct PlaybackItem {
    uint32_t position;
    uint32_t wing;
    uint32_t playback;   // 0-201; playback_item_none for a filler
};

struct PlaybackWindowState {
    uint16_t window_page = 1;
    uint16_t source_page = 1;
    uint16_t view = 0;
    bool view_all = false;
    bool view_active = false;
    bool global_rate_unlocked = false;
    bool playback_rate_unlocked = false;
    bool relative_test = false;
    bool hide_spare = false;
    bool has_spare = false;
    bool reset_rates_pending = false;
    int32_t page_encoder_sum = 0;
    uint16_t columns = 0;
    uint16_t rows = 0;
    std::vector<PlaybackItem> items;
};
PlaybackWindowState& playback_window_state();

// Fills the record of window 17 (window_types.h).
void playback_window_init(int id);
// The redraw pass: lays the cells out from the playback sections, refreshes the legends, titles.
void playback_window_title(int id);
void playback_cell_text(int id, uint32_t item, WindowCell* cell);
// Enter (select mode: the cursor's playback becomes the selected one; else the pending command or
// the test toggle on the cursor cell), focus, cursor moves, copy source and cancel.
int playback_window_proc(int id, int message, uint16_t code, int parameter);
// Toggles testing of the item's playback: full (256) or off.
int playback_select_item(int id, uint32_t item);
// A typed number becomes the item's test level; typed text names its stack.
int playback_set_item(int id, uint32_t item);

// REC into the item's stack on the window page (merge and remove over a whole stack ask first).
int playback_record_item(int id, uint32_t item);
int playback_remove_item(int id, uint32_t item);
// COPY and MOVE onto the destination item: from another cell, a store window, the CUE STACK
// window's steps or a palette window; MOVE in View All moves the playback's stacks of every page.
int playback_copy_item(int id, uint32_t destination, uint32_t item);
int playback_move_item(int id, uint32_t destination, uint32_t item);
// The stack or cue chosen in the CUE STACK STORE or CUE STORE window onto the destination.
int playback_assign_item(int id, uint32_t destination, uint32_t item);
// INC of the playback's current (or typed) step into the programmer.
int playback_include_item(int id, uint32_t item);

// Soft buttons 200-219 and encoders 400-419 of the window, and the encoder legends.
void playback_label_buttons();
void playback_legends();
int playback_window_button(int id, int button);
int playback_encoder_turned(int id, int encoder);
// A cell's fader dragged to value (0-255).
int playback_window_fader(int id, int value);
// Enter while "Reset all playback rates to 100%?" is open: true when it took the answer.
bool playback_answer_reset_rates();
// Enter outside the select mode: the reset question's answer, else the pending command on the
// chosen cells.
void playback_enter_key(int id, int parameter);

// The stack number the window page puts on the item's playback; 0 for none.
int playback_window_item_stack(uint32_t item);
// The playback of an item (0xffff beyond the list) and the first item showing a playback (-1).
uint32_t playback_window_item_playback(uint32_t item);
int playback_window_first_item_of(uint32_t playback);
// Refreshes the cursor's test-level legend (encoder 404).
void playback_test_legend();
