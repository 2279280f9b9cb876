#pragma once
// The rows and cells of the TIMELINE window: which channels become rows, the step columns of the
// TIMELINE views with their header rows, value texts and fade graphs, the tracked values, and the
// TRACKSHEET grid. Only the cells on screen are made.
#include <cstdint>
#include <vector>

struct CueStack;
struct CueStep;
struct WindowCell;

struct TimelineRow {
    uint32_t channel;   // the channel that represents the row
    uint32_t head;      // the first channel of its head
};

// The per-channel working data, rebuilt on every draw.
struct TimelineRowData {
    std::vector<int32_t> row_of;   // per channel: its row, -1 for none
    std::vector<TimelineRow> rows;
    bool intensities_only = true;
};
extern TimelineRowData timeline_rows;

// Rows for the channels used by the shown stack's steps first to last; with tracking on, the
// stack's tracked state at the tracked step (above 0) replaces the first step's cue. The row
// count; timeline_rows tells whether every row is an intensity channel.
uint32_t timeline_build_rows(int id, uint32_t first, uint32_t last, uint32_t tracked_step);
// Fills the TIMELINE views (0-2) and the TRACKSHEET views (3-4) of window 31: its layout, column
// titles and the cells on screen. The row count (0: nothing to show).
uint32_t timeline_draw(int id);
uint32_t tracksheet_draw(int id);
// The cell of an item: the header rows of the TIMELINE views, else what the draw made.
void timeline_item_text(int id, uint32_t item, WindowCell* cell);
// Position 0-255 of the shown stack's current step on the followed playback.
int32_t timeline_step_progress();
// The step's tracking letters: bits 0x1000 (H), 0x400 (L) and 0x200 (F) are set when the letter is off.
inline constexpr uint32_t track_h = 0x1000, track_l = 0x400, track_f = 0x200;
// "FL", "50" or the per cent of an intensity level; "%03d" for other attributes.
void timeline_level_text(char* out, uint32_t size, uint32_t attribute, uint8_t value);
