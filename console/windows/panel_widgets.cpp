/*
 * Creates, places, shows and deletes the panel's button widgets, all found by window id.
 * create_soft_buttons makes them from the current counts at provisional places;
 * layout_soft_buttons then moves them to where panel_metrics and soft_button_widths say, by the
 * Halvard or the normal arrangement, and places the console windows as well. The metrics must
 * therefore be computed before a layout, as update_layout_button_row does. place_widget skips an
 * id without a widget, so the arrangements can run over ids that were not created.
 */
#include "console/windows/panel_widgets.h"

#include <QWidget>
#include <algorithm>

#include "console/windows/box_factory.h"
#include "console/windows/master_status_button.h"
#include "console/windows/selection_status_button.h"
#include "console/windows/soft_button.h"
#include "console/windows/wing_page_status_button.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"

namespace {

constexpr int command_line_id = 102;
constexpr int status_button_id = 103;
constexpr int halvard_status_id = 110;
constexpr int halvard_status_4_id = 114;
constexpr int halvard_status_5_id = 116;
constexpr int halvard_status_3_id = 111;

// The layout buttons' shown state as last applied: -1 none yet.
int layout_buttons_shown = -1;

// The table entry is cleared after the delete, so a later look-up by this id cannot return the
// freed widget.
void delete_widget(int id) {
    if (QWidget* widget = window_widget(id)) delete widget;
    set_window_widget(id, nullptr);
}

// A count the width table cannot serve is cut to the table.
int column_limit(int count) { return std::clamp(count, 0, soft_button_column_count); }

// The windows made before this layout (at start-up, before the panel had its size) still hold
// the old area's rectangles: each is measured again, so none reaches over the status row.
void place_console_windows() {
    // Only an id with a widget is measured again, but place_window is called for each id.
    for (int id = 1; id <= last_console_window_id; ++id) {
        if (window_widget(id)) compute_window_geometry(id, false);
        place_window(id);
    }
}

void layout_halvard(int X, int Y, int U) {
    const PanelMetrics& m = panel_metrics;
    // Left column of layout buttons; the spare pixels go to evenly spread buttons.
    const int spare = (m.window_area_height - 2) % 12;
    // Whole pixels per button, with the remainder in spare. For an area height of 833, h is 69 and
    // spare is 3, so buttons 0, 4 and 8 get 70 and the column fills 831 pixels. The test for zero
    // also guards the division by spare.
    const int h = (m.window_area_height - 2) / 12;
    int y = Y + m.button_row_height;
    for (int j = 0; j < layout_button_count; ++j) {
        const int height = (spare != 0 && j % (12 / spare) == 0) ? h + 1 : h;
        place_widget(layout_button_first_id + j, X, y, m.left_encoder_width, height);
        y += height;
    }
    // Right column of encoders.
    y = Y + m.button_row_height;
    // The remainder that the division for encoder_height dropped, so this sum must match the one
    // in compute_layout_metrics. At panel height 1082 it is 902 % 4 = 2, and encoders 0 and 2 get
    // 226 instead of 225.
    const int extra = (m.panel_height - m.button_row_height - m.lower_row_height + 70) % 4;
    for (int j = 0; j < 4; ++j) {
        const int height = (extra != 0 && j % (4 / extra) == 0) ? m.encoder_height + 1 : m.encoder_height;
        place_widget(encoder_first_id + j, X + U - m.right_encoder_width, y, m.right_encoder_width, height);
        y += height;
    }
    int x = X;
    for (int j = 0; j < 16; ++j) {
        place_widget(soft_button_first_id + j, x, Y, soft_button_widths[j], m.button_row_height);
        x += soft_button_widths[j];
    }
    const int mode = console_panel_mode();
    // Mode 16 fills the left half of the lower row with two rows of fifteen buttons, ids 315 up
    // above ids 300 up. At 1920 wide each is 64 pixels, so they end at 960, where the status field
    // starts.
    if (mode == 16) {
        const int width = m.button_area_width / 30;
        for (int k = 0; k < 15; ++k) {
            const int fx = X + k * width;
            place_widget(315 + k, fx, Y + m.lower_row_y, width, 60);
            place_widget(300 + k, fx, Y + m.lower_row_y + 60, width, m.lower_row_height - 60);
        }
    }
    int a, w;
    if (mode == 16) {
        a = X + U / 2;
        w = U / 10;
    } else {
        a = X + U / 4;
        // Five equal fields between the first quarter and the right encoder column: at 1920 wide
        // with a 120-pixel encoder column each is 264, from 480 to 1800. Widget 116 then takes the
        // encoder column's width.
        w = (3 * U / 4 - m.right_encoder_width) / 5;
    }
    // The status and command fields start one pixel into the lower row and are 70 high, so the
    // strip at 72 clears them. A lower row of 190 leaves it 118 pixels.
    const int strip_y = Y + m.lower_row_y + 72;
    const int d = std::max<int>(m.lower_row_height, 72) - 72;
    place_widget(407, a, strip_y, w, d);
    place_widget(406, a + w, strip_y, w, d);
    place_widget(halvard_status_4_id, a + 2 * w, strip_y, w, d);
    place_widget(405, a + 3 * w, strip_y, w, d);
    place_widget(404, a + 4 * w, strip_y, w, d);
    place_widget(halvard_status_5_id, a + 5 * w, strip_y, m.right_encoder_width, d);

    const int status_y = Y + m.status_row_y + 1;
    place_widget(status_button_id, X + m.status_x, status_y, m.status_width, 70);
    place_widget(command_line_id, X + m.command_x, status_y, m.command_width, 70);
    place_widget(halvard_status_id, X, status_y, U / 4 - 2, m.lower_row_height - 1);
    place_console_windows();
}

void layout_normal(int X, int Y) {
    PanelMetrics& m = panel_metrics;
    int x = X;
    for (int j = 0; j < column_limit(layout_button_count); ++j) {
        place_widget(layout_button_first_id + j, x, Y, soft_button_widths[j], 18);
        x += soft_button_widths[j];
    }
    // Moves the soft buttons and encoders below the layout buttons. It must equal the strip that
    // compute_layout_metrics adds to window_top, or the buttons and the window area would no
    // longer meet.
    const int t = layout_buttons_always_active() ? 20 : 0;
    x = X;
    for (int j = 0; j < column_limit(soft_button_count); ++j) {
        place_widget(soft_button_first_id + j, x, Y + t, soft_button_widths[j], m.button_row_height);
        x += soft_button_widths[j];
    }
    place_console_windows();
    // The EXECUTE-only mode moves the lower row below the panel.
    if (execute_only_mode) m.lower_row_y = m.panel_height;
    const int q = m.panel_width / 10;
    x = X;
    for (int j = 0; j < 9; ++j) {
        place_widget(lower_row_first_id + j, x, Y + m.lower_row_y, q, m.lower_row_height);
        x += q;
    }
    // The last button takes the pixels the division by ten left over: a panel 996 wide gives nine
    // of 99 and a last one of 105.
    place_widget(lower_row_first_id + 9, x, Y + m.lower_row_y, m.panel_width + X - x, m.lower_row_height);
    // Ids 400 to 403 go down the left side and 404 to 407 down the right, with the two of a pair
    // at the same height.
    const int y0 = Y + t + m.button_row_height;
    for (int k = 0; k < 4; ++k) {
        place_widget(encoder_first_id + k, X, y0 + k * m.encoder_height, m.left_encoder_width, m.encoder_height);
        place_widget(encoder_first_id + 4 + k, X + m.button_area_width - m.right_encoder_width,
                     y0 + k * m.encoder_height, m.right_encoder_width, m.encoder_height);
    }
    const int status_y = Y + m.status_row_y + 1;
    place_widget(status_button_id, X + m.status_x, status_y, m.status_width, 36);
    place_widget(command_line_id, X + m.command_x, status_y, m.command_width, 36);
}

}  // namespace

void place_widget(int id, int x, int y, int width, int height) {
    QWidget* widget = window_widget(id);
    if (!widget) return;
    // Position arithmetic on a small panel can yield a negative size, which becomes 0 here.
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Shrinking first and growing last keeps the widget inside its old and new area meanwhile.
    if (widget->width() >= width && widget->height() >= height) {
        widget->setFixedSize(width, height);
        widget->move(x, y);
    } else {
        widget->move(x, y);
        widget->setFixedSize(width, height);
    }
}

void layout_soft_buttons() {
    const int X = panel_metrics.origin_x;
    const int Y = panel_metrics.origin_y;
    const int U = std::min<int>(panel_metrics.button_area_width, 1920);
    if (halvard_layout_active())
        layout_halvard(X, Y, U);
    else
        layout_normal(X, Y);
}

// The id ranges are fixed and can be wider than the current counts, so ids without a widget are
// passed on too.
int show_all_soft_buttons(int flag) {
    const bool show = flag != 0;
    for (int id = 400; id <= 419; ++id) show_window_widget(id, show);
    for (int id = 200; id <= 259; ++id) show_window_widget(id, show);
    for (int id = 300; id <= 359; ++id) show_window_widget(id, show);
    // Otherwise the layout buttons are left as they are, since update_layout_button_row decides
    // whether they show.
    if (layout_buttons_always_active() || halvard_layout_active())
        for (int id = 500; id <= 519; ++id) show_window_widget(id, show);
    return 1;
}

void update_layout_button_row(int force) {
    if (halvard_layout_active()) {
        // The Halvard layout ignores force: once the buttons are recorded as shown, further calls
        // do nothing.
        if (layout_buttons_shown == 1) return;
        layout_buttons_shown = 1;
        for (int id = 500; id <= 519; ++id) show_window_widget(id, true);
        return;
    }
    const int wanted = layout_buttons_always_active() ? 1 : 0;
    // The initial -1 equals neither setting, so the first call goes through even without force.
    if (wanted == layout_buttons_shown && force == 0) return;
    layout_buttons_shown = wanted;
    for (int id = 500; id <= 519; ++id) show_window_widget(id, wanted != 0);
    // The strip for the layout buttons changes the rows below it, so the metrics come first and
    // the placing after. Passing the already rounded width back in does not shrink it further: 996
    // again gives twelve columns of 83.
    compute_layout_metrics(panel_metrics.button_area_width, panel_metrics.panel_height);
    layout_soft_buttons();
}

void create_soft_buttons() {
    QWidget* panel = panel_widget();
    if (!panel) return;
    const PanelMetrics& m = panel_metrics;
    const int X = m.origin_x, Y = m.origin_y;
    const bool halvard = halvard_layout_active();
    // The old widget must go before the new one is registered, because delete_widget deletes
    // whatever the id holds and clears the entry.
    auto make = [&](int id, uint32_t kind, int x, int y, int width, int height, bool shown) {
        delete_widget(id);
        auto* button = new SoftButton(panel, id, kind);
        button->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
        set_window_widget(id, button);
        button->setVisible(shown);
    };
    int x = X;
    for (int j = 0; j < column_limit(layout_button_count); ++j) {
        // Layout buttons start hidden. In the Halvard layout they are shown at the end of this
        // function, otherwise by update_layout_button_row when the option asks for it.
        make(layout_button_first_id + j, soft_button_kind_extra, x, Y, soft_button_widths[j], 20, false);
        x += soft_button_widths[j];
    }
    x = X;
    for (int j = 0; j < column_limit(soft_button_count); ++j) {
        make(soft_button_first_id + j, soft_button_kind_bank, x, Y, soft_button_widths[j], m.button_row_height, true);
        x += soft_button_widths[j];
    }
    constexpr uint32_t halvard_top_kind = 60;
    if (!halvard) {
        // The limit of 60 keeps the ids within 300 to 359, the range show_all_soft_buttons
        // switches and clear of the encoders from 400. The 80-pixel spacing is provisional until
        // the next layout.
        for (int j = 0; j < std::clamp(lower_row_count, 0, 60); ++j)
            make(lower_row_first_id + j, soft_button_kind_fader, X + 80 * j, Y + 510, 80, m.lower_row_height, true);
    } else if (console_panel_mode() == 16) {
        for (int j = 0; j < 15; ++j) {
            make(315 + j, halvard_top_kind, X + 80 * j, Y + 510, 80, m.lower_row_height, true);
            make(lower_row_first_id + j, soft_button_kind_fader, X + 80 * j, Y + 570, 80, m.lower_row_height - 60, true);
        }
    }
    for (int j = 0; j < std::clamp(encoder_count, 0, 20); ++j) {
        if (halvard) {
            // One pixel at the panel's corner serves as a placeholder; layout_halvard gives the
            // encoders their real places.
            make(encoder_first_id + j, soft_button_kind_encoder, X, Y, 1, 1, true);
            continue;
        }
        const bool left = j < 4;
        make(encoder_first_id + j, soft_button_kind_encoder, left ? X : X + m.button_area_width - m.right_encoder_width,
             Y + m.button_row_height + (j % 4) * m.encoder_height, left ? m.left_encoder_width : m.right_encoder_width,
             m.encoder_height, true);
    }
    if (!halvard) return;
    // Deleting comes before constructing here as well, since a later delete_widget would remove
    // whatever the id then held.
    for (int id : {halvard_status_id, halvard_status_4_id, halvard_status_5_id}) delete_widget(id);
    QWidget* status[] = {new StatusButton2(panel), new StatusButton4(panel), new StatusButton5(panel)};
    // Qt keeps a child added to an already visible parent hidden until it is shown explicitly.
    for (QWidget* w : status) w->show();
    for (int id = 500; id <= 519; ++id) show_window_widget(id, true);
}

void destroy_soft_buttons() {
    for (int id = 500; id <= 519; ++id) delete_widget(id);
    for (int id = 200; id <= 219; ++id) delete_widget(id);
    for (int id = 400; id <= 419; ++id) delete_widget(id);
    delete_widget(halvard_status_id);
    delete_widget(halvard_status_4_id);
    delete_widget(halvard_status_5_id);
    // This asks for the layout active at the time of the call. In the Halvard layout ids 300 to
    // 329, 111, 600 and 601 keep their widgets.
    if (!halvard_layout_active()) {
        for (int id = 300; id <= 329; ++id) delete_widget(id);
        delete_widget(halvard_status_3_id);
        delete_widget(600);
        delete_widget(601);
    }
}

void reset_window_table() {
    for (int id = 1; id <= last_console_window_id; ++id) clear_window_record(id);
    console_window_table[0] = ConsoleWindow{};
    // Flags and placement states are cleared before the windows get their widgets, so anything set
    // while a box is created survives.
    std::fill(std::begin(window_dirty_flags), std::end(window_dirty_flags), 0);
    std::fill(std::begin(window_placement_state), std::end(window_placement_state), 0);
    for (int id = 1; id <= last_console_window_id; ++id) {
        // For these five ids only the table entry is emptied; a widget it pointed to is not
        // deleted here.
        if (id == 36 || id == 37 || id == 38 || id == 41 || id == 42)
            set_window_widget(id, nullptr);
        else
            create_box_for_window(id);
    }
}
