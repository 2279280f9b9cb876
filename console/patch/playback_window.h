#pragma once
// The PLAYBACK window (window 17): the playbacks laid out as the control surface has them, a row
// for the main playbacks and two rows per wing, each cell naming the playback and the stack the
// window's page puts on it; selecting a cell tests the playback at full.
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
// A typed number becomes the item's test level.
int playback_set_item(int id, uint32_t item);

// The stack number the window page puts on the item's playback; 0 for none.
int playback_window_item_stack(uint32_t item);
// The playback of an item (0xffff beyond the list) and the first item showing a playback (-1).
uint32_t playback_window_item_playback(uint32_t item);
int playback_window_first_item_of(uint32_t playback);
// Refreshes the cursor's test-level legend (encoder 404).
void playback_test_legend();
