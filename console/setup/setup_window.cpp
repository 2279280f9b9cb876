/*
 * Fills the SETUP window's record and lays out its seven views. init_setup_window installs the
 * callbacks and enters the Settings view through setup_set_view, which stores the view in
 * setup_state and sets column widths, tabs and title height. Before a redraw setup_draw_title
 * reads the view and tab back from setup_state and works out rows, columns, item count, headings
 * and the title with its save and archive warnings. Cell contents, edits, the window procedure and
 * the actions are only hooked up here. The tables are indexed by view number, so their order must
 * stay that of SetupView.
 */
#include "console/setup/setup_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Before any Qt header: the Art-Net records have members named like Qt keywords.
#include "core/output/artnet.h"

#include "console/setup/setup_views.h"
#include "console/windows/boxs.h"
#include "console/windows/language_file.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_records.h"
#include "core/files/show_save.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/net/console_list.h"

// Shared by the setup callbacks. setup_set_view leaves current_tab alone, so going from Settings
// to Status keeps the tab number although it then names another group of rows.
SetupWindowState setup_state;

namespace {

const char setup_view_names[window_max_views][16] = {"Settings", "Wing", "DMX I/O", "Media", "Status", "Monitors"};

// default_width is the width of every column that the view's ColumnWidth table does not name.
struct ViewShape {
    uint16_t columns, rows, row_height, header_height, default_width;
};
// rows 0: the rows of the current tab
constexpr ViewShape view_shapes[setup_view_count] = {
    {2, 0, 18, 80, 50}, {14, 17, 20, 20, 60}, {21, 200, 20, 20, 70}, {10, 50, 20, 20, 60},
    {2, 0, 22, 80, 50}, {11, 10, 20, 20, 50}, {7, 10, 20, 20, 60},
};

// A sparse override: only columns that differ from the view's default are listed. DMX column 3 is
// not in dmx_widths, for instance, and so keeps the default of 70.
struct ColumnWidth {
    uint16_t column, width;
};
constexpr ColumnWidth wing_widths[] = {{0, 70}, {1, 90}, {2, 80}, {3, 110}, {4, 90}, {5, 110}};
constexpr ColumnWidth dmx_widths[] = {{0, 30}, {1, 80}, {2, 60}, {7, 50}, {8, 50}, {9, 80}, {11, 100}, {12, 100}};
constexpr ColumnWidth media_widths[] = {{0, 40}, {1, 110}, {2, 90}, {3, 30}, {4, 50}, {5, 50}, {6, 80}, {8, 120}};
constexpr ColumnWidth status_widths[] = {{0, 200}, {1, 500}};
constexpr ColumnWidth monitor_widths[] = {{0, 80}, {1, 60}, {2, 80}, {3, 90}, {4, 60}, {5, 100}};
constexpr ColumnWidth user_widths[] = {{0, 40}, {1, 110}, {2, 110}, {3, 110}, {4, 110}, {5, 80}, {6, 80}};

// Each heading array needs at least as many entries as its view has columns in view_shapes,
// because setup_draw_title reads one for each column. A new column has to be added in both places.
const char* const settings_headers[] = {"Parameter", "Setting"};
const char* const wing_headers[] = {"Wing", "Type", "Status", "Playbacks", "Tie", "Page", "Mode",
                                    "Wing ID", "Start chan", "Num chans", "Sensitivity", "Options", "Wand", "Version"};
const char* const dmx_headers[] = {"Uni", "Name", "Status", "Out Type", "Out Uni", "In Type", "In Uni",
                                   "Test", "Copy", "Visualiser", "Hot T/O", "Unicast", "Unicast2", "Zone",
                                   "In last rx", "In last change", "In last byte", "In max gap", "In last period",
                                   "In IP", "Conflicts"};
const char* const media_headers[] = {"Server", "Name", "Type", "Ver", "L1 hd no", "Layers", "IP address",
                                     "Thumb con", "Live prev", "Con state"};
const char* const status_headers[] = {"Parameter", "Status"};
const char* const monitor_headers[] = {"Monitor", "Status", "Fitted", "Resolution", "Touch no", "Touch type",
                                       "Left", "Top", "Width", "Height", "Type"};
const char* const user_headers[] = {"ID", "Name", "Password", "Type", "Group", "Block Output", "Start User"};
const char* const* const view_headers[setup_view_count] = {settings_headers, wing_headers, dmx_headers, media_headers,
                                                           status_headers, monitor_headers, user_headers};

void set_widths(ConsoleWindow& w, const ColumnWidth* widths, size_t n) {
    for (size_t k = 0; k < n; ++k) w.column_widths[widths[k].column] = widths[k].width;
}
// Takes the count from the array's type, so a width table can grow without a number to keep in
// step.
template <size_t N>
void set_widths(ConsoleWindow& w, const ColumnWidth (&widths)[N]) {
    set_widths(w, widths, N);
}

// Works in layers: the default for all columns, then the view's own widths, then the zeros of
// simple mode, and last the copy into the minimum widths. A width set after that copy would not be
// held as a minimum. The view must already be checked, since it indexes view_shapes.
void set_view_columns(ConsoleWindow& w, uint16_t view) {
    const ViewShape& shape = view_shapes[view];
    w.row_height_nominal = w.row_height = shape.row_height;
    // Runs over all titled columns, also those the view lacks, so no width or flag of the previous
    // view remains.
    for (int c = 0; c < window_titled_columns; ++c) {
        w.column_widths[c] = shape.default_width;
        w.column_flags[c] = view == setup_view_dmx && c > 6 ? 0 : 1;
    }
    const bool simple = setup_simple_mode();
    switch (view) {
    case setup_view_settings:
        // Big text mode needs a wider parameter column: 240 instead of 200.
        w.column_widths[0] = setup_value(setup_option_id("Big text mode")) != 0 ? 240 : 200;
        w.column_widths[1] = 230;
        break;
    case setup_view_wings:
        set_widths(w, wing_widths);
        // Columns 7 to the end are set to zero first and column 13, the version, gets its width
        // back afterwards; the other way round it would be lost.
        if (simple) {
            for (int c = 7; c < window_titled_columns; ++c) w.column_widths[c] = 0;
            w.column_widths[13] = 60;
        }
        break;
    case setup_view_dmx:
        set_widths(w, dmx_widths);
        // Simple mode leaves widths only for columns 0-4, 7 and 8: the universe, its name, status
        // and output, and the Test and Copy columns. The input columns and everything from 9 on
        // get zero.
        if (simple) {
            w.column_widths[5] = w.column_widths[6] = 0;
            for (int c = 9; c < window_titled_columns; ++c) w.column_widths[c] = 0;
        }
        break;
    case setup_view_media: set_widths(w, media_widths); break;
    case setup_view_status: set_widths(w, status_widths); break;
    case setup_view_monitors: set_widths(w, monitor_widths); break;
    default: set_widths(w, user_widths); break;
    }
    // The widths are the least a column gets: sizing to the texts only widens it.
    std::copy(w.column_widths, w.column_widths + window_titled_columns, w.column_min_widths);
}

// Call this after setup_set_view has put the title height back to 20 and the tab count to 0, or
// those resets would undo it. The taller title makes room for the tabs.
void set_tabs(ConsoleWindow& w, const SetupTab* tabs) {
    w.title_height = 80;
    w.tab_count = setup_tab_count;
    for (int t = 0; t < setup_tab_count; ++t) {
        std::snprintf(w.tab_texts[t], sizeof w.tab_texts[t], "%s", translate_text(tabs[t].name, 40));
        w.tab_icons[t] = int32_t(tabs[t].style);
        w.tab_flags[t] &= ~1u;
    }
    w.flags |= window_flag_title;
}

// Minutes between two tick counts, as the title shows them.
int minutes_between(uint32_t now, uint32_t then) { return int((double(now) - double(then)) / 1999.998); }

// These adapters fit the setup functions to the signatures of the callback slots; the results of
// the view, title and help functions are dropped on the way.
void setup_set_view_callback(int id, uint16_t view, int) { setup_set_view(id, view); }
void setup_draw_title_callback(int id) { setup_draw_title(id); }
void setup_help_topic_callback(int id, char* topic) { setup_help_topic(id, topic); }
int setup_spare_hook(int, int, int) { return 0; }
int setup_run_action_callback(int id, uint32_t code, int a, int b) { return execute_setup_action(id, code, a, b); }

}  // namespace

// The order must match the order of the headed sections in the option table, because
// setup_settings_tab_rows finds a tab by counting headings. That is why all but the last tab carry
// no row range of their own.
const SetupTab setup_settings_tabs[setup_tab_count] = {
    {"Mode", 0, 0, 0x22000022}, {"Prog", 0, 0, 0x22000023}, {"Keypad Encoders", 0, 0, 0x22000005},
    {"Windows", 0, 0, 0x2200000b}, {"Cue Storage", 0, 0, 0x22000008}, {"Playback", 0, 0, 0x22000007},
    {"Network", 0, 0, 0x22000016}, {"Ports", 0, 0, 0x2200000e}, {"MIDI Timecode", 0, 0, 0x22000018},
    {"Multi Console", 0, 0, 0x22000001}, {"Hardware", 0, 0, 0x22000012}, {"All", 0, setup_option_count, 0x22000001},
};

// A tab of the Settings view is the rows of one section of the option table: from the row after
// its heading to the blank row that closes it; the last tab is the whole table.
SetupRows setup_settings_tab_rows(int tab) {
    // A tab number outside the table is treated like the last tab and gives all options.
    if (tab < 0 || tab >= setup_tab_count - 1) return {0, uint16_t(setup_option_count)};
    int section = -1;
    for (int row = 0; row < setup_option_count; ++row) {
        const SetupOption& o = setup_options[row];
        // A heading is a row with a name but no value. The tests short-circuit, so section counts
        // up on headings alone: tab 2 passes at the third heading, when section goes from 1 to 2.
        if (o.value || !o.name[0] || ++section != tab) continue;
        // The section ends at the first row without a value or at the end of the table. A heading
        // at row 10 with values in rows 11-14 gives {11, 15}, four rows.
        int end = row + 1;
        while (end < setup_option_count && setup_options[end].value) ++end;
        return {uint16_t(row + 1), uint16_t(end)};
    }
    // With fewer headings than tabs the range is empty, and the tab shows no rows.
    return {0, 0};
}

// The ranges are half open: System covers rows 1-13. One row number is left out between
// neighbouring tabs, such as 14 between System and Show File.
const SetupTab setup_status_tabs[setup_tab_count] = {
    {"System", 1, 14, 0x22000001}, {"Show File", 15, 19, 0x22000001}, {"Show Data", 20, 37, 0x22000001},
    {"Interfaces", 38, 45, 0x22000001}, {"Net", 46, 51, 0x22000001}, {"Comms", 52, 57, 0x22000001},
    {"Net Consoles", 58, 66, 0x22000001}, {"USB Links", 67, 76, 0x22000001}, {"Art-Net Nodes", 77, 177, 0x22000001},
    {"Trackers", 178, 188, 0x22000001}, {"Disk Usage", 189, 198, 0x22000001}, {"Hardware", 199, 210, 0x22000001},
};

// The option is looked up by its text, so this string has to stay identical to the name in the
// option table.
bool setup_simple_mode() { return setup_value(setup_option_id("Console mode (advanced settings)")) == 1; }

// Turns a window row into an option row by adding the tab's first row: if the tab starts at option
// 11, window row 3 is option 14. The modulo keeps the tab number within the table.
int setup_option_row(uint32_t row) { return int(row) + setup_settings_tab_rows(setup_state.current_tab % setup_tab_count).first; }

int init_setup_window(int id) {
    ConsoleWindow* wp = console_window(id);
    if (!wp) return 0;
    ConsoleWindow& w = *wp;
    std::snprintf(w.type_name, sizeof w.type_name, "%s", "SETUP");
    w.kind = 1;
    w.title_height = 20;
    // Starting values only: setup_draw_title replaces columns, rows and item count with those of
    // the current view.
    w.columns = 9;
    w.rows = 8;
    w.item_count = 73;
    w.cursor = 10;
    w.view_names = setup_view_names;
    w.view_count = setup_view_count;
    w.first_column = 0;
    ConsoleWindowCallbacks& c = w.callbacks;
    // Clears the whole set first, so a slot not assigned below holds its default and not a
    // callback of the window's earlier use.
    c = ConsoleWindowCallbacks{};
    c.refreshItems = &setup_draw_title_callback;
    c.itemText = &setup_cell_text;
    c.windowProc = &setup_window_proc;
    c.setItem = &setup_set_item;
    c.moveItem = &setup_move_item;
    c.copyItem = &setup_copy_item;
    c.removeItem = &setup_remove_item;
    c.editPrompt = &setup_edit_prompt;
    c.setView = &setup_set_view_callback;
    // This slot and runAction hold plain pointers, so the compiler does not check the signature.
    // Changing the parameters of either function means changing the place that calls it as well.
    c.spareHook = reinterpret_cast<void*>(&setup_spare_hook);
    c.runAction = reinterpret_cast<void*>(&setup_run_action_callback);
    c.helpTopic = &setup_help_topic_callback;
    // Set before the view is entered; entering Settings does not touch it, so VIEW / SYSTEM leads
    // to the Wings view at first.
    setup_state.last_system_view = 1;
    setup_set_view(id, setup_view_settings);
    // Drops a conversation left pending. Fields not listed here, such as current_tab, zone_mask
    // and pending_show_path, keep their values; reset_setup_window_state clears them all.
    setup_state.step = 0;
    setup_state.step_stamp = 0;
    setup_state.login_user = 0;
    setup_state.remote_address_mode = 0;
    setup_state.load_with_settings = 0;
    return 1;
}

int setup_set_view(int id, uint16_t view) {
    ConsoleWindow* wp = console_window(id);
    if (!wp || view >= setup_view_count) return 0;
    ConsoleWindow& w = *wp;
    // Simple mode has no Media or Monitors view. Replacing the number here, before anything uses
    // it, makes the switch, the stored view and the layout agree on Wings.
    if (setup_simple_mode() && (view == setup_view_media || view == setup_view_monitors)) view = setup_view_wings;
    switch_window_view(id, w.view_index & 0xFF, view);
    setup_state.current_view = view;
    // The layout is written after the switch, so these values hold whatever the record had for the
    // view. Tabs, tall title and frozen column are first taken away and then given back to the
    // views that have them.
    w.flags |= window_flag_column_headings | window_flag_size_to_text;
    w.tab_count = 0;
    w.title_height = 20;
    w.frozen_columns = 0;
    set_view_columns(w, view);
    if (view == setup_view_settings) set_tabs(w, setup_settings_tabs);
    if (view == setup_view_status) set_tabs(w, setup_status_tabs);
    // The universe number stays in place while the other twenty columns scroll.
    if (view == setup_view_dmx) w.frozen_columns = 1;
    // The Media and Status views list the Art-Net nodes as they answer afresh.
    // The Status view's console list is asked for afresh as well.
    if (view == setup_view_status) send_comms_udp_request(0);
    if (view == setup_view_media || view == setup_view_status) clear_and_poll_artnet_nodes();
    // Settings and DMX I/O are not remembered, so a visit to them does not change where VIEW /
    // SYSTEM goes back to.
    if (view != setup_view_settings && view != setup_view_dmx) setup_state.last_system_view = view;
    w.rebuild_cells = 1;
    return 1;
}

int setup_draw_title(int id) {
    ConsoleWindow* wp = console_window(id);
    if (!wp) return 0;
    ConsoleWindow& w = *wp;
    // The modulo keeps the index inside the view tables whatever the state holds.
    const uint16_t view = setup_state.current_view % setup_view_count;
    const ViewShape& shape = view_shapes[view];
    w.columns = shape.columns;
    w.rows = shape.rows;
    if (view == setup_view_settings || view == setup_view_status) {
        const SetupTab* tabs = view == setup_view_settings ? setup_settings_tabs : setup_status_tabs;
        const uint16_t tab = setup_state.current_tab % setup_tab_count;
        for (int t = 0; t < setup_tab_count; ++t) {
            w.tab_active[t] = t == tab ? 1 : 0;
            if (view == setup_view_settings) w.tab_flags[t] &= ~1u;
        }
        // Settings rows are searched for in the option table on each call, while Status rows come
        // straight from the tab's own range.
        const SetupRows rows = view == setup_view_settings ? setup_settings_tab_rows(tab)
                                                           : SetupRows{tabs[tab].first, tabs[tab].end};
        w.rows = uint32_t(rows.end - rows.first);
    }
    // Must follow the tab's row count above. The Wings view, for example, has 17 rows of 14
    // columns and so 238 items.
    w.item_count = w.rows * w.columns;
    setup_encoder_legend(id, 400);
    setup_encoder_legend(id, 401);
    for (uint32_t c = 0; c < shape.columns && c < uint32_t(window_titled_columns); ++c)
        std::snprintf(w.column_titles[c], sizeof w.column_titles[c], "%s", view_headers[view][c]);

    char title[200];
    const uint32_t now = current_engine_tick();
    const uint32_t saved = show_save_state.last_save_text.tick;
    const uint32_t archived = show_save_state.last_backup_text.tick;
    // 19999.98 ticks are ten minutes at the 1999.998 per minute of minutes_between, and the
    // 59999.94 of the archive test are thirty. The sums are done in double so that a late tick
    // plus the limit cannot wrap. An overdue save comes first and hides an archive warning.
    if (double(now) > double(saved) + 19999.98) {
        // Tick 0 stands for no save yet. Otherwise, with now at 50000 and the save at 10000, the
        // title says 20 mins.
        if (saved != 0)
            std::snprintf(title, sizeof title, "SETUP (%s) last saved %i mins ago", current_show_name,
                          minutes_between(now, saved));
        else
            std::snprintf(title, sizeof title, "SETUP (%s) Not saved yet", current_show_name);
    } else if (auto_backup_mode() != 0 && double(now) > double(archived) + 59999.94) {
        // The reason, where one is known, follows the warning: what the operator can mend.
        const char* why = backup_fault_text();
        // Stays empty when no fault text is known, so the title gets no empty brackets. A long
        // reason is cut to 63 characters, brackets included.
        char reason[64] = "";
        if (why[0]) std::snprintf(reason, sizeof reason, " (%s)", why);
        if (archived != 0)
            std::snprintf(title, sizeof title, "SETUP (%s) %s%i mins ago%s", current_show_name,
                          "Archive fail - last stored", minutes_between(now, archived), reason);
        else
            std::snprintf(title, sizeof title, "SETUP (%s) %s%s", current_show_name, "Archive not working", reason);
    } else {
        std::snprintf(title, sizeof title, "SETUP (%s)", current_show_name);
    }
    set_window_title(id, title);
    return 1;
}

int setup_help_topic(int id, char* topic) {
    // Cleared before any check, so a failed call leaves an empty topic. The caller's buffer must
    // hold 40 bytes.
    topic[0] = 0;
    const ConsoleWindow* w = console_window(id);
    if (!w) return 0;
    const char* text = nullptr;
    switch (setup_state.current_view) {
    case setup_view_settings: {
        // The cursor counts cells, so dividing by the columns gives the row: cell 7 of two columns
        // is row 3. A record with no columns yet counts as row 0, which avoids dividing by zero.
        const int row = setup_option_row(w->columns ? w->cursor / w->columns : 0);
        if (row >= setup_option_count) return 0;
        text = setup_options[row].name;
        break;
    }
    case setup_view_wings: text = "Wing Settings"; break;
    case setup_view_dmx: text = "Output Settings"; break;
    case setup_view_status: text = "Settings"; break;
    case setup_view_monitors: text = "Monitor Settings"; break;
    // Serves the Media view and also the Users view.
    default: text = "Controlling Media Servers"; break;
    }
    std::snprintf(topic, 40, "%s", text);
    return 1;
}

int setup_needs_refresh() {
    const ConsoleWindow* w = console_window(setup_window_id);
    if (!w) return 0;
    // Refreshes once the visible range reaches column 15 or beyond: first column 8 with 8 visible
    // gives 16, which passes, and with 7 visible gives 15, which does not. A recent conflict
    // forces it wherever the view is scrolled.
    if (setup_state.current_view == setup_view_dmx)
        return w->first_column + w->visible_columns > 15 || setup_dmx_recent_conflict() ? 1 : 0;
    if (setup_state.current_view == setup_view_status) {
        const uint16_t tab = setup_state.current_tab;
        // System, Show File, Show Data and Disk Usage are the tabs left out; they are redrawn only
        // for other reasons.
        return (tab >= 3 && tab <= 9) || tab == 11 ? 1 : 0;
    }
    return 0;
}

// The monitor resolutions are kept outside setup_state and need their own reset. The window record
// is not touched.
void reset_setup_window_state() {
    setup_state = SetupWindowState{};
    reset_monitor_resolutions();
}
