#pragma once
// The TIMELINE window (window 31): the steps of one cue stack side by side, as step columns over
// channel rows (the TIMELINE views) or as one row per step (the TRACKSHEET views). One window of
// this type exists; its state lives as long as the program.
#include <cstdint>

struct Cue;
struct CueStack;

inline constexpr int timeline_window_id = 31;

enum TimelineView : uint16_t {
    timeline_view_graph = 0, timeline_view_values = 1, timeline_view_raw = 2, timeline_view_sheet = 3,
    timeline_view_sheet_raw = 4,
};

// Which channels give rows.
inline constexpr uint16_t filter_groups = 1, filter_all_heads = 2, filter_intensity = 0x10, filter_position = 0x20,
                          filter_colour = 0x40, filter_beam = 0x80, filter_beam_1 = 0x100, filter_beam_2 = 0x200,
                          filter_categories = 0xf0, filter_all_channels = 0x8000;

struct TimelineState {
    uint16_t header_rows = 3;
    Cue* tracked_start_cue = nullptr;  // owned: the stack's tracked state at the first step on screen
    uint32_t row_height = 16;          // TIMELINE views, 4-60
    uint32_t steps_per_screen = 16;    // 1-1023
    uint16_t channel_filter = filter_categories;
    bool tracking = true;
    bool selected_heads_only = false;
    uint16_t progress_step = 0;
    int32_t progress = 0;              // 0-255 within the current step
    bool hide_unused = false;
    bool first_item_was_timecode = false;
    bool locked = false;
    bool encoder_edit = false;
    uint16_t view = timeline_view_sheet;
    uint32_t cached_first_visible_item = 0;
    uint32_t first_sheet_row = 0;
    uint16_t followed_playback = 0;
    uint16_t first_step = 0;
    uint16_t stack_number = 0;
    CueStack* shown = nullptr;
};

extern TimelineState timeline_state;

// The start-up state (a new program, tests).
void reset_timeline_state();
// Views 3 and 4.
inline bool timeline_sheet_view(uint16_t view) { return view == timeline_view_sheet || view == timeline_view_sheet_raw; }
inline bool timeline_raw_view(uint16_t view) { return view == timeline_view_raw || view == timeline_view_sheet_raw; }
