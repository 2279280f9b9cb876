#pragma once
// The geometry of the main window's panel: where the window area, the soft buttons, the layout
// buttons, the lower row, the encoders, the status button and the command line sit, computed from
// the panel size and the layout kind the panel layout engine chose.
#include <cstdint>

struct PanelMetrics {
    uint16_t origin_x = 20, origin_y = 0;  // the panel's corner in the main window
    uint16_t default_columns = 10;         // a new console window's column count
    uint16_t lower_row_height = 65;
    uint16_t button_row_height = 50;
    uint16_t status_x = 69, status_width = 328;
    uint16_t command_x = 402, command_width = 330;
    uint16_t lower_row_y = 510;   // relative to origin_y
    uint16_t status_row_y = 470;  // the status row starts one pixel below, relative to origin_y
    uint16_t window_top = 50;
    uint16_t side_width = 68;
    uint16_t panel_height = 600, panel_width = 800, button_area_width = 800;
    uint16_t window_area_width = 664, window_area_height = 418;
    uint16_t encoder_height = 115, right_encoder_width = 66, left_encoder_width = 67;
};
extern PanelMetrics panel_metrics;

inline constexpr int soft_button_column_count = 20;
extern int32_t soft_button_widths[soft_button_column_count];
extern const int32_t default_soft_button_widths[soft_button_column_count];

// Button counts of the current layout; the panel mode switch sets them.
extern int32_t layout_button_count;  // ids 500 up
extern int32_t soft_button_count;    // ids 200 up
extern int32_t encoder_count;        // ids 400 up
extern int32_t lower_row_count;      // ids 300 up

// Widget ids on the panel.
inline constexpr int soft_button_first_id = 200;
inline constexpr int lower_row_first_id = 300;
inline constexpr int encoder_first_id = 400;
inline constexpr int layout_button_first_id = 500;

// Layout kinds: 0 normal, 2 Halvard (panel modes 16 to 18); any other non-zero value is a third
// kind the geometry still handles.
inline constexpr int halvard_layout_kind = 2;

// The panel mode the application shell runs (0 until it reports one).
int console_panel_mode();
// 2 in panel modes 16 to 18, else 0.
int halvard_layout();
// The key layouts own the Halvard test (core/input/key_layouts.h).
bool halvard_layout_active();
// The setup option "Layout buttons always active".
bool layout_buttons_always_active();

struct LayoutChoice {
    int halvard = 0;
    int panel_mode = 0;
    bool layout_buttons_always_active = false;
};
LayoutChoice current_layout_choice();

// Fills panel_metrics (except the origin) and soft_button_widths for a panel of width by height.
// The second form takes the layout choice instead of reading it.
void compute_layout_metrics(int width, int height);
void compute_layout_metrics(int width, int height, const LayoutChoice& choice);

// Puts the metrics, widths and counts back to their load values.
void reset_panel_layout();
