/*
 * Runs the board test window: a test view with a cell per panel control, a debug view listing
 * panel messages, and a data view that stays empty. The window's callbacks are set in
 * board_test_window_init. At each draw the title callback must come first, because it sets the
 * item count that the cell callback checks. In the test view a row becomes an item number, the
 * item is checked against the connected hardware, and its name and stored result fill the cell.
 * Soft buttons come back as command messages and go to a handler picked by the current view.
 */
#include "console/setup/board_test_window.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>

#include "console/setup/production_test.h"
#include "console/windows/boxs.h"
#include "console/windows/encoder_order.h"
#include "console/windows/item_operations.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "core/input/board_test.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_services.h"
#include "core/input/key_codes.h"
#include "core/input/key_layouts.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_firmware.h"
#include "core/input/panel_lamps.h"
#include "core/input/panel_traffic.h"
#include "core/input/shell_state.h"
#include "core/input/status_line.h"

// Holds the current view and a scroll position for each view. The view outlives the window; the
// saved positions are zeroed at each opening.
BoardTestState board_test_state;

namespace {

// Indexed by item - 236, so item 236 is "ENC X" and item 248 is "ENC I". The 13 entries cover that
// range exactly.
const char* const encoder_names[13] = {"ENC X", "ENC Y", "ENC F", "ENC E", "ENC D", "ENC C", "ENC B",
                                       "ENC A", "ENC 1", "ENC 2", "ENC 3", "ENC 4", "ENC I"};

// The wing the rules read: the second when only it is connected.
bool second_wing() { return !wing_detected_state[0] && wing_detected_state[1]; }
// With no wing connected this reads the first wing's setup word, so the flag rules still apply to
// whatever that word holds.
uint32_t wing_flags() { return wing_setup_word[second_wing() ? 1 : 0]; }
// True when either wing is connected: second_wing() moves to index 1 only when that wing is the
// one detected.
bool wing_connected() { return wing_detected_state[second_wing() ? 1 : 0] != 0; }
uint32_t front_type() { return panel_hardware.front.kind; }
// Needs both the low flag bit and a nonzero kind. Without a front panel the rules below are
// looser: nearly every button up to 156 counts as testable.
bool front_present() { return (panel_hardware.front.flags & 1) != 0 && front_type() != 0; }

// For kind 2 the key name alone decides. Otherwise 133 and everything above 156 are out, and the
// front type decides the rest: with no front, or type 8, all of them count, type 3 drops 32 and
// 33, and type 5 admits a few keys even without a name.
bool button_testable(uint32_t item, int kind) {
    const bool named = board_key_name(item)[0] != 0;
    if (kind == 2) return named;
    if (item > 156 || item == 133) return false;
    if (!front_present() || front_type() == 8) return true;
    if (front_type() == 3) return item != 32 && item != 33;
    if (front_type() == 5 && (item == 71 || (item >= 73 && item <= 76) || item == 99)) return true;
    return named;
}

// Items lie in bands: buttons to 222, faders to 235, encoders within 236 to 279, wing keys to 410,
// then wing faders. Each test relies on the earlier ones having returned, so the bands must stay
// in rising order.
bool testable(uint32_t item, int kind) {
    const uint32_t flags = wing_flags();
    if (item <= 222) return button_testable(item, kind);
    if (item <= 235) {
        if (front_present() && item == 234 && front_type() != 3) return false;
        if (front_present() && item == 235 && front_type() == 2) return false;
        return true;
    }
    if (item <= 279) {
        // Front type 2 drops the whole band, so this must come before the line that admits 236 to
        // 243.
        if (front_present() && front_type() == 2) return false;
        if (item <= 243) return true;
        // Items 244 to 247 need both flag bits, not just one of them. Item 248 belongs to kind 2
        // alone, and 249 to 279 fall through to false.
        if (item <= 247) return kind != 2 && (flags & 0x800) && (flags & 0x002);
        return item == 248 && kind == 2;
    }
    if (item <= 410) {
        // In effect kind 0 needs a connected wing, while kind 2 lists the wing items without one.
        // The wing faders below follow the same rule.
        if (!(!second_wing() && kind != 0) && !wing_connected()) return false;
        // The flags shorten the key range one after another, so the tightest limit wins. With
        // 0x040 item 398 survives between the excluded 396, 397 and 399; for kind 0 the later
        // limits of 355 or 358 cut lower still.
        if ((flags & 0x040) && (item == 396 || item == 397 || item > 398)) return false;
        if ((flags & 0x020) && item > 343) return false;
        if (!(flags & 0x800) && kind == 0 && item > 355) return false;
        if ((flags & 0x800) && item > 358) return false;
        char name[key_name_size];
        wing_key_name(second_wing() ? 1 : 0, item - 280, name);
        // Kind 0 keeps a wing key that has no name, so its cell can show a colour with no text;
        // the other kind drops it.
        return kind == 0 || name[0] != 0;
    }
    if (item < board_test_items) {
        if ((second_wing() || kind == 0) && !wing_connected()) return false;
        // Either bit of 0x060 leaves 12 wing faders, 411 to 422; 0x800 alone leaves 15, up to 425.
        if ((flags & 0x060) && item > 422) return false;
        if ((flags & 0x800) && item > 425) return false;
        return true;
    }
    return false;
}

// Called for items that already passed testable(), so the last branch takes everything above 410
// without a bound of its own. The order of the ranges also keeps the encoder_names index between 0
// and 12.
void item_name(uint32_t item, int kind, char* name, int size) {
    if (item <= 222) {
        std::snprintf(name, size_t(size), "%s", board_key_name(item));
    } else if (item <= 235) {
        // Kind 2 gives the last three faders their own names. Elsewhere the number is item - 222,
        // so 223 is FADER 1 and 235 is FADER 13.
        if (kind == 2 && item >= 233) std::snprintf(name, size_t(size), "%s", item == 233 ? "GM" : item == 234 ? "X2" : "X1");
        else std::snprintf(name, size_t(size), "FADER %i", int(item - 222));
    } else if (item <= 248) {
        std::snprintf(name, size_t(size), "%s", encoder_names[item - 236]);
    } else if (item <= 279) {
        name[0] = 0;
    } else if (item <= 410) {
        char text[key_name_size];
        wing_key_name(second_wing() ? 1 : 0, item - 280, text);
        std::snprintf(name, size_t(size), "%s", text);
    } else {
        const uint32_t flags = wing_flags();
        // Kind 2 with none of these flags continues the numbering at 411 as FADER 11 up to FADER
        // 15, then leaves the name blank. Otherwise numbering starts afresh, with 411 as W FADE 1.
        if (!(flags & 0x860) && kind == 2 && !second_wing()) {
            if (item <= 415) std::snprintf(name, size_t(size), "FADER %i", int(item - 400));
            else name[0] = 0;
        } else {
            std::snprintf(name, size_t(size), "W FADE %i", int(item - 410));
        }
    }
}

// The item of a TEST-view row.
uint32_t row_item(uint32_t row) {
    // Kind 2 packs the testable items together, so row n is the nth of them. Kind 0 uses fixed
    // offsets, and a row whose item is not testable stays as a blank cell.
    const int kind = board_test_panel_kind();
    const ProductionTest& p = production_test();
    if (kind != 0) return board_test_item_at(row);
    const bool wexley = (wing_flags() & 0x040) != 0;
    if (!p.running || (p.test_code < 4 || p.test_code > 6)) {
        if (row <= 156) return row;
        // Rows 157 to 177 jump over the unused button numbers to items 223 to 243. Row 178 then
        // starts the wing keys at 178 + 102 = 280, and the usual 254 rows end at 253 + 102 = 355.
        if (row <= 177) return row - 157 + 223;
        const uint32_t item = row + 102;
        if (item <= (wexley ? 411u : 368u)) return item;
        return row + (wexley ? 114 : 157);
    }
    // During a production test the rows start at the first item of the group under test: faders
    // for code 5, encoders for code 6, keys for code 4. The product number chooses between the
    // wing's items and the front panel's.
    const uint16_t product = p.product;
    const bool wing_product = (product >= 5 && product <= 7) || product == 30;
    switch (p.test_code) {
    case 5: return wing_product ? 411 + row : 223 + row;
    case 6: return 236 + row;
    // For product 30, row 79 would fall on item 359; item 38 is shown there instead.
    default: return wing_product ? (product == 30 && row == 79 ? 38 : 280 + row) : row;
    }
}

// Must agree with row_item(), which turns each of these rows into an item. Kind 2 is settled
// first, even during a production test, because its count already goes through the production
// range check in board_test_item().
uint32_t test_view_rows() {
    const int kind = board_test_panel_kind();
    const ProductionTest& p = production_test();
    if (kind == 2) return count_board_test_items();
    if (p.running) {
        const bool wide = p.product == 6 || p.product == 30;
        switch (p.test_code) {
        case 5: return wide ? 24 : 13;
        case 6: return 44;
        case 4: return 223;
        // A production step outside codes 4 to 6 lists no controls, so the window shows just its
        // title.
        default: return 0;
        }
    }
    if (kind == 0) return (wing_setup_word[0] & 0x040) ? 297 : 254;
    return ((wing_setup_word[0] | wing_setup_word[1]) & 0x800) ? 380 : 416;
}

void debug_title(int id, ConsoleWindow* w) {
    const uint32_t visible = uint32_t(w->visible_rows) * 4;
    // Must be worked out before item_count is overwritten, as it asks whether the view was at the
    // end of the old list. With 10 visible rows and 100 old cells, a cursor at 60 follows new
    // messages and one at 59 stays where it is.
    const bool following = w->item_count == 0 || w->cursor + visible >= w->item_count;
    const int messages = frame_panel_traffic();
    w->rows = uint32_t(messages);
    w->item_count = 4u * uint32_t(messages);
    const uint32_t options = panel_hardware.debug_options;
    char title[80];
    // Bits 8 to 11 of the options hold the port number; zero means no single port is chosen, and
    // the title leaves it out.
    if ((options >> 8) & 0xf) std::snprintf(title, sizeof title, "Debug options = %08x Port %i", options, int((options >> 8) & 0xf));
    else std::snprintf(title, sizeof title, "Debug options = %08x", options);
    set_window_title(id, title);
    // The list may have shrunk since the last draw, for example after RESET, and positions past
    // its end go back to the top.
    if (w->cursor >= w->item_count || w->first_item >= w->item_count) w->cursor = w->first_item = 0;
    if (following && messages > 0) {
        const uint32_t rows = w->visible_rows;
        // Positions count cells, four to a message. With 30 messages and 10 rows the first cell is
        // 20 * 4 = 80 and the cursor lands on 29 * 4 = 116, the start of the last message.
        w->first_item = uint32_t(messages) > rows ? (uint32_t(messages) - rows) * 4 : 0;
        w->cursor = (uint32_t(messages) - 1) * 4;
    }
}

void debug_cell(uint32_t item, WindowCell* cell) {
    PanelTrafficRing& r = panel_traffic_ring;
    // Item / 4 is the message and item % 4 the column. The seek must come before the ring's
    // current, message and current_length are read, and a negative current leaves the cell empty.
    seek_panel_message(uint16_t(item / 4));
    cell->colour = 2;
    if (r.current < 0) return;
    char line[200];
    // Decoded for every column, since the direction it returns decides which of the last two
    // columns gets the text: sent messages go in the third, received ones in the fourth.
    const int tx = decode_panel_message(line, sizeof line, r.message, r.current_length);
    char text[200] = "";
    switch (item % 4) {
    case 0: std::snprintf(text, sizeof text, "%i %s", int(r.current), tx ? "Tx" : "Rx"); break;
    case 1: {
        const bool heartbeat = line[0] == 'h' && line[1] == 'e';
        // Decoded text starting with "he" is taken as a heartbeat, and its bytes are left out
        // unless wide hex is on.
        if (heartbeat && !r.wide_hex) break;
        // Wide hex shows up to 17 bytes without gaps, 34 characters; the normal form shows 10 with
        // a space after each, 30 characters. Both fit the 39 characters copied into the cell.
        const int n = r.wide_hex ? std::min<int>(r.current_length, 17) : std::min<int>(r.current_length, 10);
        for (int k = 0; k < n; ++k) {
            const size_t used = std::strlen(text);
            std::snprintf(text + used, sizeof text - used, r.wide_hex ? "%02x" : "%02x ", r.message[k]);
        }
        break;
    }
    case 2:
        if (tx) std::snprintf(text, sizeof text, "%s", line);
        break;
    default:
        if (!tx) std::snprintf(text, sizeof text, "%s", line);
        break;
    }
    std::snprintf(cell->text2, sizeof cell->text2, "%.39s", text);
}

void debug_soft_buttons(int id) {
    const PanelTrafficRing& r = panel_traffic_ring;
    // Blanks the bank first so that no face of the test view is left behind. Buttons 207 and 211
    // stay blank here although debug_button() answers them.
    for (int b = 200; b < 220; ++b) set_soft_button(b, "", "", "", id, b, 0);
    set_soft_button(200, "VIEW", "DEBUG", "", id, 200, board_test_state.view == board_view_debug ? 3 : 2);
    set_soft_button(201, "VIEW", "DATA", "", id, 201, board_test_state.view == board_view_data ? 0x103 : 0x102);
    // FREEZE and CAPTURE show one flag from both sides, so exactly one of them has its low style
    // bit set.
    set_soft_button(204, "FREEZE", "", "", id, 204, r.capture ? 0x202 : 0x203);
    set_soft_button(205, "CAPTURE", "", "", id, 205, r.capture ? 3 : 2);
    set_soft_button(206, "RESET", "", "", id, 206, 0x102);
    set_soft_button(208, "SET", "OPTIONS", "", id, 208, 0x302);
    set_soft_button(209, "AUTO", "REFRESH", "", id, 209, r.auto_refresh ? 0x303 : 0x302);
    set_soft_button(210, "SEND", "MESSAGE", "", id, 210, 0x302);
}

// Cases that break mark the window dirty at the end; those that return early skip that redraw. The
// result is 1 even for a button with no case.
int debug_button(int id, int button) {
    PanelTrafficRing& r = panel_traffic_ring;
    switch (button) {
    case 200: board_test_set_view(id, board_view_debug); board_test_set_soft_buttons(id); break;
    case 201: board_test_set_view(id, board_view_data); board_test_set_soft_buttons(id); break;
    case 204: r.capture = false; board_test_set_soft_buttons(id); break;
    case 205: r.capture = true; board_test_set_soft_buttons(id); break;
    case 206: reset_panel_traffic(); break;
    case 207:
        // Wide hex needs Shift and Ctrl held and a file hdb.txt in the working directory; a press
        // without them turns it off. The hex column's width is set in board_test_set_view(), so it
        // changes with the next view change.
        r.wide_hex = shift_held() && ctrl_held() && std::filesystem::exists("hdb.txt");
        developer_display_flag = r.wide_hex;
        return 1;
    case 208: {
        if (!command_line_text[0]) return 1;
        // The command line is read as hexadecimal: "204" gives 0x204, which is port 2 with a low
        // byte of 4. Text that starts with no hex digit gives 0.
        panel_hardware.debug_options = uint32_t(std::strtoul(command_line_text, nullptr, 16));
        char text[64];
        std::snprintf(text, sizeof text, "Set debug options to %08x", panel_hardware.debug_options);
        show_message(text, false);
        break;
    }
    case 209: r.auto_refresh = !r.auto_refresh; board_test_set_soft_buttons(id); return 1;
    case 210: send_panel_hex_string(command_line_text); break;
    case 211:
        if (shift_held()) toggle_developer_flag();
        return 1;
    case 401: {
        if (command_line_text[0]) {
            const int port = std::atoi(command_line_text);
            // The port has to fit the four bits above the low byte, and 0 there means all ports.
            // Text that is not a number reads as 0 and is refused here too.
            if (port < 1 || port > 15) {
                show_message("Invalid port", true);
                return 1;
            }
            // Port 3 gives 3 * 256 + 4 = 0x304. This replaces the whole options word, so bits set
            // through SET OPTIONS are lost.
            panel_hardware.debug_options = uint32_t(port) * 256 + 4;
            char text[64];
            std::snprintf(text, sizeof text, "Set debug options port %i", port);
            show_message(text, false);
        } else {
            panel_hardware.debug_options = 4;
            show_message("Set debug options all USB ports", false);
        }
        break;
    }
    default: break;
    }
    mark_window_dirty(id);
    return 1;
}

// The panel's own pattern is the LED test's state: a CTRL + digit, the production test and the
// pattern's timeout all change it.
int led_test() { return panel_hardware.lamp_test_pattern; }
void set_led_test_pattern(int pattern) { show_lamp_test_pattern(uint32_t(pattern)); }

// Returns 0 for a button it does not handle, including PREV and CANCEL while no production test
// runs, and 1 otherwise.
int test_button(int id, int button) {
    ProductionTest& p = production_test();
    switch (button) {
    case 200: board_test_keys = !board_test_keys; board_test_set_soft_buttons(id); break;
    case 201: board_test_faders = !board_test_faders; board_test_set_soft_buttons(id); break;
    case 202: board_test_encoders = !board_test_encoders; board_test_set_soft_buttons(id); break;
    case 203: board_test_touch = !board_test_touch; board_test_set_soft_buttons(id); break;
    // There is a single pattern value, so starting one LED test replaces the other, and pressing
    // the active one again sets pattern 0.
    case 204: set_led_test_pattern(led_test() == 1 ? 0 : 1); board_test_set_soft_buttons(id); break;
    case 205: set_led_test_pattern(led_test() == 2 ? 0 : 2); board_test_set_soft_buttons(id); break;
    case 206: clear_board_test_results(); break;
    case 207: reset_front_panel(false); break;
    case 208:
        if (!p.running) return 0;
        advance_production_test(id, true);
        return 1;
    case 209:
        if (p.running) advance_production_test(id, false);
        else start_production_test(0, false);
        return 1;
    case 210:
        if (!p.running) return 0;
        // The test is ended and all four groups are switched on before the faces are set, because
        // the faces are drawn from that state.
        end_production_test();
        board_test_keys = board_test_faders = board_test_encoders = board_test_touch = true;
        board_test_set_soft_buttons(id);
        break;
    case 211:
        end_production_test();
        set_board_test(false);
        // Returns without marking the window dirty, since leaving the board test is the last thing
        // this button does.
        return 1;
    case 404: {
        // The order must match the captions in board_test_set_soft_buttons(): off, red, green,
        // blue. The step wraps from 3 back to 0.
        static const uint32_t colours[4] = {0, 0x800000, 0x008000, 0x000080};
        board_test_rgb_step = uint8_t((board_test_rgb_step + 1) % 4);
        set_all_rgb(colours[board_test_rgb_step]);
        board_test_set_soft_buttons(id);
        break;
    }
    default: return 0;
    }
    mark_window_dirty(id);
    return 1;
}

}  // namespace

// Also puts the view back to its default, which opening the window does not do.
void reset_board_test_window_state() { board_test_state = BoardTestState{}; }

int board_test_panel_kind() { return halvard_layout_active() ? 2 : 0; }

// Returns 0 for an item that is out of range, outside the production step or not testable, with
// the name left empty. Otherwise it returns 4 plus the two result bits, so a stored result of 2
// gives 6. A null name is allowed, which the counting functions use.
int board_test_item(uint32_t item, char* name, int size) {
    if (name && size > 0) name[0] = 0;
    if (item >= board_test_items) return 0;
    const int kind = board_test_panel_kind();
    if (!production_item_in_range(item) || !testable(item, kind)) return 0;
    if (name && size > 0) item_name(item, kind, name, size);
    return 4 | (board_test_results[item] & 3);
}

uint32_t count_board_test_items() {
    uint32_t n = 0;
    for (uint32_t i = 0; i < board_test_items; ++i) n += board_test_item(i, nullptr, 0) >= 4;
    return n;
}

// Finds the nth testable item, counting from 0: if 0 and 2 are the first two, n = 1 gives 2. The
// counter moves on only for testable items because && stops before it for the others. Past the
// last one n itself comes back.
uint32_t board_test_item_at(uint32_t n) {
    uint32_t seen = 0;
    for (uint32_t i = 0; i < board_test_items; ++i)
        if (board_test_item(i, nullptr, 0) >= 4 && seen++ == n) return i;
    return n;
}

void board_test_window_init(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    // The type name doubles as the window title whenever no production test is running.
    std::snprintf(w->type_name, sizeof w->type_name, "%s", "BOARD TEST : PRESS CTRL + SHIFT to exit");
    w->item_count = board_test_items;
    ConsoleWindowCallbacks& c = w->callbacks;
    c.refreshItems = &board_test_draw_title;
    c.itemText = &board_test_cell_text;
    c.windowProc = &board_test_window_proc;
    c.recordItem = &board_test_record_item;
    c.setItem = &board_test_set_item;
    c.removeItem = &board_test_remove_item;
    c.moveItem = &board_test_move_item;
    c.copyItem = &board_test_copy_item;
    c.selectItem = &board_test_select_item;
    c.setView = [](int id2, uint16_t view, int) { board_test_set_view(id2, view); };
    // This clears the positions of the views not on show. The current view's slot is filled again
    // from the window record by the board_test_set_view() call below.
    for (int k = 0; k < 3; ++k) board_test_state.saved_first_visible[k] = board_test_state.saved_cursor[k] = 0;
    ProductionTest& p = production_test();
    // Opening the window drops a production test that was still running, so the test view starts
    // with its full list.
    p.running = false;
    p.test_code = 0;
    panel_traffic_ring.current = -1;
    panel_traffic_ring.wide_hex = false;
    // The window is made again at every opening: the view the mode or the debug keys chose stays.
    board_test_set_view(id, board_test_state.view);
}

// The test cells hold nothing to record, move or copy, so these callbacks at most ask for a
// redraw. Move and copy return 0, the others 1.
int board_test_record_item(int, uint32_t) { return 1; }
int board_test_set_item(int id, uint32_t) { return mark_window_dirty(id), 1; }
int board_test_remove_item(int id, uint32_t) { return mark_window_dirty(id), 1; }
int board_test_move_item(int id, uint32_t, uint32_t) { return mark_window_dirty(id), 0; }
int board_test_copy_item(int id, uint32_t, uint32_t) { return mark_window_dirty(id), 0; }
int board_test_select_item(int, uint32_t) { return mark_data_windows_dirty(), 1; }

void board_test_show_view(int flag) {
    board_test_set_view(board_test_window_id, flag ? board_view_debug : board_view_test);
    mark_window_dirty(board_test_window_id);
}

void board_test_set_view(int id, uint16_t view) {
    ConsoleWindow* w = console_window(id);
    // board_view_test is the highest view number, and this check keeps the index inside the saved
    // arrays. A null window leaves the stored view unchanged.
    if (!w || view > board_view_test) return;
    // The old view's position must be saved before the view changes, or it would land in the new
    // view's slot. Setting the view already shown therefore keeps its position.
    board_test_state.saved_first_visible[board_test_state.view] = int32_t(w->first_item);
    board_test_state.saved_cursor[board_test_state.view] = int32_t(w->cursor);
    board_test_state.view = view;
    w->first_item = uint32_t(board_test_state.saved_first_visible[view]);
    w->cursor = uint32_t(board_test_state.saved_cursor[view]);
    // The view number takes the low byte of the word; the high byte is kept.
    w->view = uint16_t((w->view & 0xff00) | view);
    w->flags &= ~window_flag_column_headings;
    if (view == board_view_test) {
        w->row_height_nominal = w->row_height = 16;
        w->kind = 0;
        // A provisional count: the title callback replaces it with the real number of rows at the
        // next draw.
        w->item_count = board_test_items;
        w->title_height = 0;
    } else if (view == board_view_debug) {
        w->row_height_nominal = w->row_height = 16;
        w->kind = 1;
        w->columns = 4;
        w->title_height = 20;
        const uint16_t widths[4] = {60, uint16_t(panel_traffic_ring.wide_hex ? 220 : 120), 200, 200};
        for (int k = 0; k < 4; ++k) w->column_widths[k] = w->column_min_widths[k] = widths[k];
    } else {
        w->columns = 2;
        w->item_count = 0;
        for (int k = 0; k < window_max_columns; ++k) w->column_widths[k] = w->column_min_widths[k] = 50;
    }
    w->repaint_all = 1;
}

void board_test_draw_title(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    if (board_test_state.view == board_view_debug) return debug_title(id, w);
    if (board_test_state.view == board_view_data) {
        w->item_count = w->rows = 0;
        set_window_title(id, w->type_name);
        return;
    }
    const ProductionTest& p = production_test();
    w->item_count = test_view_rows();
    w->title_height = p.running ? 25 : 0;
    w->kind = 0;
    // The row count changes with the wing and the production step, so a position past the new end
    // goes back to the top.
    if (w->cursor >= w->item_count || w->first_item >= w->item_count) w->cursor = w->first_item = 0;
    if (p.running) {
        char title[200];
        production_title(title, sizeof title);
        set_window_title(id, title);
    } else {
        set_window_title(id, w->type_name);
    }
}

void board_test_cell_text(int id, uint32_t item, WindowCell* cell) {
    const ConsoleWindow* w = console_window(id);
    // Cleared before any check, so every early return leaves an empty cell rather than old text.
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    if (!w || item >= w->item_count) return;
    if (board_test_state.view == board_view_debug) return debug_cell(item, cell);
    if (board_test_state.view != board_view_test) return;
    char name[60];
    const int s = board_test_item(row_item(item), name, sizeof name);
    if (s == 0) return;
    std::snprintf(cell->text2, sizeof cell->text2, "%.39s", name);
    // Maps the stored result to a colour: 0 gives colour 2, 1 gives 1, 2 gives 3 and 3 gives 4.
    cell->colour = s == 4 ? 2 : s == 5 ? 1 : s == 6 ? 3 : 4;
}

int board_test_window_proc(int id, int message, uint16_t code, int parameter) {
    if (message == message_focus) {
        board_test_set_soft_buttons(id);
        return 1;
    }
    if (message != message_command) return 1;
    // Acts on the press of Enter, key code 13 in the low 16 bits. During a production test Enter
    // moves to the next step instead of applying to the selected cells.
    if (code == command_key && (parameter & window_key_press) && (parameter & 0xffff) == 13) {
        if (production_test().running) advance_production_test(id, false);
        else apply_command_to_selection(id, uint32_t(parameter));
        return 1;
    }
    if (code == command_soft_button) return board_test_button_action(id, parameter);
    return 1;
}

void board_test_set_soft_buttons(int id) {
    reset_encoder_order();
    // Clears the buttons and legends of 400 to 419 before the view is looked at, because the debug
    // faces set none of them and would otherwise leave the test view's legends showing.
    for (int e = 400; e < 420; ++e) {
        set_soft_button(e, "", "", "", id, e, 0);
        set_encoder_legend(e, "", "", "", id, e, 0, 0);
    }
    if (board_test_state.view != board_view_test) {
        debug_soft_buttons(id);
    } else {
        const ProductionTest& p = production_test();
        set_soft_button(200, "BUTTON", "TEST", "", id, 200, board_test_keys ? 3 : 2);
        set_soft_button(201, "FADER", "TEST", "", id, 201, board_test_faders ? 3 : 2);
        set_soft_button(202, "ENCODER", "TEST", "", id, 202, board_test_encoders ? 3 : 2);
        set_soft_button(203, "TOUCH", "TEST", "", id, 203, board_test_touch ? 3 : 2);
        set_soft_button(204, "LED", "TEST 1", "", id, 204, led_test() == 1 ? 3 : 2);
        set_soft_button(205, "LED", "TEST 2", "", id, 205, led_test() == 2 ? 3 : 2);
        set_soft_button(206, "CLEAR", "RESULTS", "", id, 206, 2);
        set_soft_button(207, "RESET", "BOARD", "", id, 207, 2);
        // PREV and CANCEL have faces only during a production test, and button 209 changes from
        // PROD TEST to NEXT STEP, matching what test_button() does with them.
        set_soft_button(208, p.running ? "PREV" : "", p.running ? "STEP" : "", "", id, 208, p.running ? 2 : 0);
        set_soft_button(209, p.running ? "NEXT" : "PROD", p.running ? "STEP" : "TEST", "", id, 209, 2);
        set_soft_button(210, p.running ? "CANCEL" : "", p.running ? "TEST" : "", "", id, 210, p.running ? 2 : 0);
        set_soft_button(211, "CLOSE", "", "", id, 211, 2);
        for (int b = 212; b < 220; ++b) set_soft_button(b, "", "", "", id, b, 0);
        static const char* const rgb[4] = {"Off", "Red", "Green", "Blue"};
        char port[8];
        std::snprintf(port, sizeof port, "%i", int((panel_hardware.debug_options >> 8) & 0xf));
        set_encoder_legend(400, "TC Test", "None", "", id, 400, 2, 0);
        set_encoder_legend(401, "PORT", port, "", id, 401, 2, 0);
        set_encoder_legend(404, "RGB LED", "TEST", rgb[board_test_rgb_step & 3], id, 404, 2, 0);
    }
    // Claims the button bank for this window in every view, once its faces are in place.
    soft_button_owner_window = id;
}

int board_test_button_action(int id, int button) {
    // The data view shares the debug view's buttons, so VIEW DEBUG and VIEW DATA can switch
    // between the two.
    if (board_test_state.view != board_view_test) return debug_button(id, button);
    return test_button(id, button);
}
