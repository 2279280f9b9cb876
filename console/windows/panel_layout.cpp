/*
 * Turns a panel size and a layout choice into pixel positions, stored in the shared panel_metrics
 * and soft_button_widths. compute_layout_metrics sets the row heights first, then takes one of
 * four paths: the short panel, the single window of mode 9, the fixed 800 by 575 table or the
 * general column arithmetic. Apart from showing or hiding widget 110 it touches no widget, so a
 * new size takes effect when the panel is laid out from the metrics afterwards. The button counts
 * are reset here but never computed.
 */
#include "console/windows/panel_layout.h"

#include <algorithm>

#include "console/windows/window_messages.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"

PanelMetrics panel_metrics;

// Four groups of 67, 67, 66 make 800 pixels exactly, which twelve equal whole-pixel columns cannot
// do. The columns past the twelfth have no width.
const int32_t default_soft_button_widths[soft_button_column_count] = {
    67, 67, 66, 67, 67, 66, 67, 67, 66, 67, 67, 66, 0, 0, 0, 0, 0, 0, 0, 0};
int32_t soft_button_widths[soft_button_column_count] = {
    67, 67, 66, 67, 67, 66, 67, 67, 66, 67, 67, 66, 0, 0, 0, 0, 0, 0, 0, 0};

int32_t layout_button_count = 12;
int32_t soft_button_count = 12;
int32_t encoder_count = 8;
int32_t lower_row_count = 10;

namespace {

constexpr int halvard_max_width = 1920;
constexpr int short_panel_height = 140;
constexpr int halvard_status_button_id = 110;

// Metric values are 16-bit: a panel too small for its rows gets 0, not a wrapped huge size.
uint16_t px(int value) { return uint16_t(std::clamp(value, 0, 65535)); }

void set_first_widths(int n, int32_t width) { std::fill(soft_button_widths, soft_button_widths + n, width); }
void copy_default_widths(int n) {
    std::copy(default_soft_button_widths, default_soft_button_widths + n, soft_button_widths);
}

void short_panel(PanelMetrics& m, int n, int usable, int height, int panel_mode) {
    m.panel_height = px(height);
    m.button_area_width = m.panel_width = px(usable);
    set_first_widths(n, 0);
    m.left_encoder_width = m.window_area_width = m.right_encoder_width = m.encoder_height = 1;
    m.side_width = m.window_top = m.window_area_height = 1;
    m.status_row_y = 0;
    if (panel_mode == 8) {
        m.status_x = 2;
        m.command_x = px(usable / 2 + 2);
        m.command_width = px(usable / 2 - 5);
        m.status_width = px(usable / 2 - 4);
        m.lower_row_y = 40;
    } else {
        m.command_width = 2;
        m.command_x = 0;
        m.status_width = 1;
        m.status_x = 0;
        m.lower_row_y = 0;
    }
    // Replaces the 1 set above, in both branches.
    m.window_area_width = 100;
}

// The window gets all the height below the top strip and the button row, because the lower row has
// height 0. The encoder height and the status and command fields are not written and keep their
// former values.
void single_window_panel(PanelMetrics& m, int n, int width, int usable, int height, int top_strip) {
    m.button_area_width = m.panel_width = px(usable);
    m.left_encoder_width = m.right_encoder_width = 1;
    m.window_area_width = px(usable - 6);
    m.panel_height = px(height);
    m.lower_row_y = 0;
    m.window_area_height = px(height - m.button_row_height - top_strip);
    m.lower_row_height = 0;
    m.status_row_y = 0;
    set_first_widths(n, width / n);
    m.side_width = 0;
    m.window_top = px(m.button_row_height + top_strip);
}

// With the normal 65-pixel lower row the heights close exactly: 510 + 65 = 575. Across, 68 + 664 +
// 68 = 800.
void fixed_800_by_575(PanelMetrics& m, int n, int usable) {
    m.panel_height = 575;
    m.panel_width = m.button_area_width = px(usable);
    m.left_encoder_width = 67;
    m.right_encoder_width = 66;
    m.encoder_height = 115;
    m.side_width = 68;
    m.window_top = 50;
    m.window_area_width = 664;
    m.window_area_height = 418;
    m.status_row_y = 470;
    m.lower_row_y = 510;
    m.command_x = 402;
    m.status_x = 69;
    m.command_width = 330;
    m.status_width = 328;
    copy_default_widths(n);
}

}  // namespace

int console_panel_mode() { return call_hook(SubsystemHook::panel_mode); }

int halvard_layout() {
    const int mode = console_panel_mode();
    return mode >= 16 && mode <= 18 ? halvard_layout_kind : 0;
}

bool layout_buttons_always_active() { return setup_value(opt_layout_buttons_always_active) != 0; }

// Asks for the panel mode once, so the mode and the Halvard kind in one choice cannot disagree.
LayoutChoice current_layout_choice() {
    LayoutChoice choice;
    choice.panel_mode = console_panel_mode();
    choice.halvard = choice.panel_mode >= 16 && choice.panel_mode <= 18 ? halvard_layout_kind : 0;
    choice.layout_buttons_always_active = layout_buttons_always_active();
    return choice;
}

void compute_layout_metrics(int width, int height) { compute_layout_metrics(width, height, current_layout_choice()); }

void compute_layout_metrics(int W, int H, const LayoutChoice& choice) {
    PanelMetrics& m = panel_metrics;
    m.lower_row_height = 65;
    m.button_row_height = 50;
    m.default_columns = 10;

    // n is the number of button columns, U the usable width and t the strip above the soft buttons
    // that holds the layout buttons when they are always active.
    int n = 12;
    int U = W;
    int t = 0;
    if (choice.halvard != 0) {
        m.lower_row_height = choice.halvard == halvard_layout_kind ? 190 : 130;
        n = choice.halvard == halvard_layout_kind ? 16 : 20;
        m.button_row_height = 60;
        U = std::min(W, halvard_max_width);
    } else if (choice.layout_buttons_always_active) {
        t = 20;
    }

    // Tested before mode 9, so a panel under 140 pixels gets the short metrics in that mode too.
    if (H < short_panel_height) {
        short_panel(m, n, U, H, choice.panel_mode);
        return;
    }
    if (choice.panel_mode == 9) {
        single_window_panel(m, n, W, U, H, t);
        return;
    }
    if (W == 800 && H == 575 && !choice.layout_buttons_always_active) {
        fixed_800_by_575(m, n, U);
        return;
    }

    const int column = U / n;
    // The width is cut to whole columns: 1000 gives 12 * 83 = 996. The widths 800 and 1280 are
    // kept whole, as twelve columns would cut them to 792 and 1272.
    const int B = (W == 1280 || W == 800) ? W : n * column;
    m.button_area_width = px(B);
    m.panel_height = px(H);
    m.panel_width = px(B);
    m.window_top = px(m.button_row_height + t);
    m.left_encoder_width = m.right_encoder_width = m.side_width = px(column);
    m.window_area_width = px(B - 2 * column);
    const int r = H - m.lower_row_height;

    if (choice.halvard != 0) {
        m.lower_row_y = m.status_row_y = px(r);
        m.window_area_height = px(r - m.window_top);
        // The four encoders reach 70 pixels into the lower row: at height 1080 each gets (1080 -
        // 60 - 190 + 70) / 4 = 225.
        m.encoder_height = px((H - t - m.button_row_height - m.lower_row_height + 70) / 4);
        // Status and command share the space from the first quarter to the right encoder column.
        // At 1920 wide with 120-pixel columns u is 660, so they start at 480 and 1140 and end at
        // 1800.
        const int u = (3 * B / 4 - column) / 2;
        m.status_width = m.command_width = px(u);
        m.status_x = px(B / 4);
        m.command_x = px(B / 4 + u);
        // Panel mode 16 has no room for the wide Halvard status button.
        show_window_widget(halvard_status_button_id, choice.panel_mode != 16);
        if (choice.panel_mode == 16) {
            m.status_x = px(B / 2);
            const int c = (B / 2 - m.left_encoder_width) / 2;
            m.status_width = m.command_width = px(c);
            m.command_x = px(B / 2 + c);
        }
    } else {
        // The status row takes the 40 pixels above the lower row, and the window area ends where
        // it begins. At 1024 by 768 the lower row starts at 703 and the status row at 663.
        m.status_row_y = px(r - 40);
        m.window_area_height = px(r - 40 - m.window_top);
        m.lower_row_y = px(r);
        m.encoder_height = px((H - t - m.button_row_height - m.lower_row_height) / 4);
        m.status_x = px(column + 2);
        m.command_x = px(B / 2 + 2);
        m.command_width = px(B / 2 - column - 5);
        m.status_width = px(B / 2 - column - 4);
    }

    if (U == 800 || U == 1280)
        copy_default_widths(n);
    else
        set_first_widths(n, column);
}

void reset_panel_layout() {
    panel_metrics = PanelMetrics{};
    copy_default_widths(soft_button_column_count);
    layout_button_count = 12;
    soft_button_count = 12;
    encoder_count = 8;
    lower_row_count = 10;
}

