// The show model's headers name a member slots, which Qt's keyword macro would take: they come
// before any Qt header.
#include "core/programmer/attribute_filter.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/record_cues.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/group_seam.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/selection_order.h"
#include "core/show/show_records.h"

#include "console/windows/fast_dialog.h"

#include <QPainter>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/windows/button_painting.h"
#include "console/windows/dialog_answers.h"
#include "console/windows/language_file.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_messages.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_macros.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

FastDialogState fast_dialog_state;

namespace {

using Texts = const char* const[fast_option_count];

// A text's index is its option number, which both the build and the apply function of a kind go
// by, so moving a text means changing both. The fan and odd/even kinds have two tables because the
// same button acts differently in segment mode.
Texts record_texts = {"Rec Merge", "Rec Remove", "Cue Only", "Sel Only", "Entire State",
                      "Int",       "Pos",        "Col",      "Beam",     "Close"};
Texts select_order_texts = {"Normal", "Reversed", "Into Centre", "Centre Out", "Random",
                            "",       "",         "",            "All Elements", "Close"};
Texts odd_even_segment_texts = {"None",   "2 Segs", "3 Segs", "4 Segs", "5 Segs",
                                "6 Segs", "N Segs", "Segs",   "Groups", "Close"};
Texts odd_even_normal_texts = {"None", "Odd", "Even", "3's", "4's", "5's", "N's", "Segs", "Groups", "Close"};
Texts fan_segment_texts = {"Asym",   "Sym",  "End",        "All",  "2 Segs",
                           "3 Segs", "N Segs", "Segs", "Group Segs", "Close"};
Texts fan_parts_texts = {"Asym",    "Sym",     "End",  "All",         "2 Parts",
                         "3 Parts", "N Parts", "Segs", "Group Parts", "Close"};

constexpr int option_close = 9;
constexpr uint32_t option_fan_mode = 20;
constexpr uint32_t fan_mode_no_toggle = 1;
constexpr int command_mode_copy = 0x2, command_mode_include = 0x80;
// Both are values of record_channel_option, so in copy mode turning on Copy Heads turns Sel Only
// off and the other way round.
constexpr uint16_t selection_heads_only = 3, selection_copy_heads = 6;
constexpr uint16_t merge_mode = 1, remove_mode = 2;
constexpr uint32_t first_element = 1, last_element = element_flag_count - 1;   // the 511 element flags
constexpr int option_height = 50;

// Copies the texts rather than keeping pointers, so one option can be overwritten afterwards
// without changing the shared table. Each text is cut to 39 characters plus its terminator.
void set_texts(Texts texts) {
    for (int i = 0; i < fast_option_count; ++i)
        std::snprintf(fast_dialog_state.texts[i], sizeof fast_dialog_state.texts[i], "%s", texts[i]);
}
void set_text(int i, const char* text) {
    std::snprintf(fast_dialog_state.texts[i], sizeof fast_dialog_state.texts[i], "%s", text);
}
void set_title(const char* title) { std::snprintf(fast_dialog_state.title, sizeof fast_dialog_state.title, "%s", title); }

// Only the group option stays on while a group mode is on.
void leave_only_groups_on() {
    for (int i = 0; i < fast_option_count; ++i)
        if (i != 8) fast_dialog_state.states[i] = 0;
}

// A whole number typed on the command line; false when the line holds none.
bool read_typed_number(unsigned long& out) {
    // The first character must be a digit because strtoul would also take a sign, and -3 would
    // wrap to a huge value. Spaces on either side are allowed: " 12 " gives 12, while "12a" and an
    // empty line give false. A number too large for the type comes back as its maximum, which the
    // callers turn away with their limit of 65535.
    const char* p = command_line_text;
    while (*p == ' ') ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    char* end = nullptr;
    out = std::strtoul(p, &end, 10);
    while (*end == ' ') ++end;
    return *end == 0;
}

bool all_elements_on() {
    if (!selection_state.element_subselection_active) return false;
    for (uint32_t e = first_element; e <= last_element; ++e)
        if (!selection_state.element_subselection[e]) return false;
    return true;
}

void build_fan() {
    FastDialogState& s = fast_dialog_state;
    // A non-zero fan_repeat means segment mode, and the count shown then comes from it; otherwise
    // it comes from fan_block_size. Both hold one less than the number on the button: 1 lights "2
    // Segs" or "2 Parts", 2 lights the button for three, and 3 and above light the N button.
    const bool segments = programmer_fan.fan_repeat != 0;
    const uint16_t active = segments ? programmer_fan.fan_repeat : programmer_fan.fan_block_size;
    set_title("FAN type");
    set_texts(segments ? fan_segment_texts : fan_parts_texts);
    for (int i = 0; i < 3; ++i) s.states[i] = programmer_fan.fan_centre_mode == i;
    s.states[3] = !segments && programmer_fan.fan_block_size == 0;
    s.states[4] = active == 1;
    s.states[5] = active == 2;
    s.states[6] = active > 2;
    s.states[7] = segments;
    s.states[8] = programmer_fan.fan_group_mode != 0;
    if (programmer_fan.fan_group_mode) leave_only_groups_on();
}

void build_odd_even() {
    FastDialogState& s = fast_dialog_state;
    const SelectionState& st = selection_state;
    char title[40];
    // A non-zero block means segment mode and holds the segment count itself: 2 to 6 light options
    // 1 to 5, 7 and above light N Segs. None stays dark here because build_fast_menu has cleared
    // the states.
    if (st.odd_even_block) {
        set_texts(odd_even_segment_texts);
        for (int i = 1; i <= 5; ++i) s.states[i] = st.odd_even_block == i + 1;
        s.states[6] = st.odd_even_block > 6;
        s.states[7] = 1;
        std::snprintf(title, sizeof title, "Odd/Even %i Segs", int(st.odd_even_block));
    } else {
        set_texts(odd_even_normal_texts);
        // None goes by the index alone. Odd and Even share modulus 2 and differ in the index, 1 or
        // 2, while moduli 3 to 5 light the option of the same number and 6 or more light N's.
        s.states[0] = st.odd_even_index == 0;
        s.states[1] = st.odd_even_modulus == 2 && st.odd_even_index == 1;
        s.states[2] = st.odd_even_modulus == 2 && st.odd_even_index == 2;
        for (int i = 3; i <= 5; ++i) s.states[i] = st.odd_even_modulus == i;
        s.states[6] = st.odd_even_modulus >= 6;
        if (st.odd_even_modulus >= 3)
            std::snprintf(title, sizeof title, "Odd/Even %i's", int(st.odd_even_modulus));
        else
            std::snprintf(title, sizeof title, "Odd/Even type");
    }
    s.states[8] = st.odd_even_by_group != 0;
    // Group mode overrides either layout: its light alone stays on and the title drops the count.
    if (st.odd_even_by_group) {
        leave_only_groups_on();
        std::snprintf(title, sizeof title, "Odd/Even type");
    }
    set_title(title);
}

void build_record() {
    FastDialogState& s = fast_dialog_state;
    const int mode = int(command_mode);
    const bool include = mode & command_mode_include, copy = mode & command_mode_copy;
    set_title(include ? "Inc Options" : copy ? "Copy Options" : "Rec Options");
    // The table's texts go in first and are then overwritten where copy or include gives a button
    // another meaning, so this order must stay.
    set_texts(record_texts);
    s.states[0] = record_mode == merge_mode;
    s.states[1] = record_mode == remove_mode;
    s.states[2] = record_cue_only;
    s.states[3] = record_channel_option == selection_heads_only;
    s.states[4] = record_entire_state;
    // Filter bits 0 to 3 belong to options 5 to 8: flags of 5, bits 0 and 2, light Int and Col.
    for (int i = 0; i < 4; ++i) s.states[5 + i] = (programmer_attribute_filter.type_flags & (1 << i)) != 0;
    if (copy || include) {
        set_text(2, "FX Only");
        s.states[2] = include_fx_only;
    }
    if (include) {
        set_text(0, "");
        set_text(1, "");
        s.states[0] = s.states[1] = 0;
    } else if (copy) {
        set_text(0, "Copy Heads");
        s.states[0] = record_channel_option == selection_copy_heads;
        set_text(1, "Unlinked");
        s.states[1] = command_state.copy_unlinked;
    }
}

void build_select_order() {
    FastDialogState& s = fast_dialog_state;
    set_title("Select order");
    set_texts(select_order_texts);
    for (int i = 0; i <= 4; ++i) s.states[i] = selection_state.selection_order_state == i;
    s.states[8] = all_elements_on();
}

void build_quick_macro() {
    set_title("Quick Macro");
    for (int i = 0; i < fast_option_count; ++i) {
        // Option 0 shows macro 1 and option 9 macro 10; entry 0 of the table is not shown. A
        // missing macro gives an empty text, and no state is set, so nothing lights up.
        const KeyMacro* m = key_macro_table[i + 1];
        set_text(i, m ? m->name : "");
    }
}

void apply_fan(int option) {
    const bool segments = programmer_fan.fan_repeat != 0;
    uint16_t& active = segments ? programmer_fan.fan_repeat : programmer_fan.fan_block_size;
    switch (option) {
    case 0: case 1: case 2: programmer_fan.fan_centre_mode = uint16_t(option); break;
    case 3: programmer_fan.fan_block_size = programmer_fan.fan_repeat = 0; break;
    case 4: case 5: active = uint16_t(option - 3); break;
    case 6: {
        unsigned long n = 0;
        if (read_typed_number(n)) {
            // The typed number is stored less one: 5 gives 4, shown under the N button, while 2
            // gives 1 and lights option 4. Typing 0, 1 or more than 65535 stores 0, which in
            // segment mode also ends that mode, as fan_repeat becomes 0.
            active = n >= 2 && n <= 65535 ? uint16_t(n - 1) : 0;
            clear_message();
        } else {
            active = 3;
        }
        break;
    }
    case 7:
        // Going into segments clears the block size, so that fan_repeat is the one count in use,
        // and starts it at 1, meaning two segments. Leaving clears only fan_repeat.
        if (segments) {
            programmer_fan.fan_repeat = 0;
        } else {
            programmer_fan.fan_block_size = 0;
            programmer_fan.fan_repeat = 1;
        }
        programmer_fan.fan_group_mode = 0;
        break;
    case 8:
        if (programmer_fan.fan_group_mode) {
            programmer_fan.fan_group_mode = 0;
        } else {
            // The value records where group mode was switched on: 2 from segments, 1 from parts.
            // The block size is dropped but fan_repeat stays, so the segment texts stay too.
            programmer_fan.fan_group_mode = segments ? 2 : 1;
            programmer_fan.fan_block_size = 0;
        }
        break;
    default:
        close_fast_dialog();
        return;
    }
    // Close has returned above, so closing the menu leaves the fan mode and fan_type alone.
    if (setup_value(option_fan_mode) != fan_mode_no_toggle) set_fan_mode(true);
    programmer_fan.fan_type = 0;
}

void apply_odd_even_option(int option) {
    SelectionState& st = selection_state;
    if (option == option_close) {
        close_fast_dialog();
        return;
    }
    unsigned long n = 0;
    if (st.odd_even_block) {
        switch (option) {
        case 0: st.odd_even_index = st.odd_even_block = st.odd_even_by_group = 0; break;
        case 1: case 2: case 3: case 4: case 5:
            // Option 1 is two segments and option 5 six, hence the plus one; the index goes back
            // to 1.
            st.odd_even_block = uint16_t(option + 1);
            st.odd_even_index = 1;
            st.odd_even_by_group = 0;
            break;
        case 6:
            if (read_typed_number(n)) {
                if (n >= 2 && n <= 65535)
                    st.odd_even_block = uint16_t(n);
                else
                    st.odd_even_block = st.odd_even_index = 0;
                clear_message();
            } else {
                st.odd_even_block = 7;
            }
            break;
        // The modulus is left alone while segments are on, so leaving them brings the earlier
        // modulus back, with index 1.
        case 7: st.odd_even_block = 0; st.odd_even_index = 1; break;
        case 8:
            st.odd_even_by_group = !st.odd_even_by_group;
            if (st.odd_even_by_group) {
                st.odd_even_index = 1;
                st.odd_even_block = 0;
            }
            break;
        default: break;
        }
    } else {
        switch (option) {
        case 0: st.odd_even_index = st.odd_even_modulus = 0; break;
        case 1: case 2: st.odd_even_modulus = 2; st.odd_even_index = uint16_t(option); break;
        case 3: case 4: case 5: st.odd_even_modulus = uint16_t(option); st.odd_even_index = 1; break;
        case 6:
            if (read_typed_number(n)) {
                if (n >= 2 && n <= 65535)
                    st.odd_even_modulus = uint16_t(n);
                else
                    st.odd_even_modulus = st.odd_even_index = 0;
                clear_message();
            } else {
                st.odd_even_modulus = 8;
            }
            break;
        case 7: st.odd_even_block = 2; st.odd_even_index = 1; break;
        case 8:
            st.odd_even_by_group = !st.odd_even_by_group;
            if (st.odd_even_by_group) st.odd_even_index = 1;
            break;
        default: break;
        }
        // Any other option ends group mode; option 8 is left out because it has just set the flag
        // itself.
        if (option != 8) st.odd_even_by_group = 0;
    }
    apply_odd_even();
}

void apply_record(int option) {
    const int mode = int(command_mode);
    const bool include = mode & command_mode_include, copy = mode & command_mode_copy;
    switch (option) {
    case 0: case 1:
        // Outside copy mode (include mode too, where the two buttons show empty) they set merging.
        if (copy && option == 0)
            record_channel_option = record_channel_option == selection_copy_heads ? 0 : selection_copy_heads;
        else if (copy)
            command_state.copy_unlinked = !command_state.copy_unlinked;
        else {
            const uint16_t m = option == 0 ? merge_mode : remove_mode;
            // Pressing the lit button stores 0 and pressing the other replaces the mode, so
            // merging and removing are not on together.
            record_mode = record_mode == m ? 0 : m;
        }
        break;
    case 2:
        if (copy || include)
            include_fx_only = !include_fx_only;
        else
            record_cue_only = !record_cue_only;
        break;
    case 3: record_channel_option = record_channel_option == selection_heads_only ? 0 : selection_heads_only; break;
    case 4: record_entire_state = !record_entire_state; break;
    case 5: case 6: case 7: case 8: toggle_attribute_type_filter(uint16_t(1 << (option - 5))); break;
    default: close_fast_dialog(); break;
    }
}

void apply_select_order(int option) {
    if (option <= 4) {
        set_selection_order(uint32_t(option));
        rebuild_channel_order(false);
        mark_all_windows_dirty();
    } else if (option == 8) {
        // Must be read before the loop, which changes the flags it is worked out from. When at
        // least one element is off, all are turned on; when all are on, all are turned off. Entry
        // 0 is not touched.
        const bool clear = all_elements_on();
        for (uint32_t e = first_element; e <= last_element; ++e) selection_state.element_subselection[e] = !clear;
        selection_state.element_subselection_active = !clear;
        mark_all_windows_dirty();
    } else if (option == option_close) {
        close_fast_dialog();
    }
}

void apply_quick_macro(int option) {
    // The same shift by one as in build_quick_macro. The menu closes even when the slot is empty.
    if (key_macro_table[option + 1]) trigger_key_macro(uint16_t(option + 1), true, -1);
    close_fast_dialog();
}

void place_and_show(PopupDialog& d) {
    int width = fast_design_width, height = fast_design_height;
    scale_size_for_layout(width, height);
    const DialogArea area = d.windowArea();
    // The menu sits on the line where the lower buttons begin, else centred, else at the top.
    const int line = panel_metrics.status_row_y;
    // With the line at 600 and a height of 77 the top lies 523 below the area's top, so the bottom
    // edge meets the line. An area too short for both the line and the menu leaves dy at 0.
    int dy = 0;
    if (area.height >= line)
        dy = line - height;
    else if (area.height >= height)
        dy = (area.height - height) / 2;
    d.setWindowTitle(QString::fromUtf8(fast_dialog_state.title));
    d.setFixedSize(width, height);
    d.move(dialog_left(area, width), area.y + dy);
    d.show();
    d.setFocus(Qt::OtherFocusReason);
    d.activateWindow();
    d.raise();
}

void close_menu() {
    FastDialogState& s = fast_dialog_state;
    // Cleared before hide, because hiding delivers hideEvent at once, and that would call
    // close_fast_dialog again if the menu still counted as open.
    s.open = 0;
    if (QWidget* w = window_widget(fast_dialog_id)) w->hide();
}

void repaint() {
    if (QWidget* w = window_widget(fast_dialog_id)) w->update();
}

void choose(int option) {
    if (option < 0 || option >= fast_dialog_state.count) return;
    apply_fast_option(option);
    build_fast_menu();
}

}  // namespace

void build_fast_menu() {
    FastDialogState& s = fast_dialog_state;
    // The builders write only part of the state: the quick macro one sets no lights and the
    // default case no texts, so leftovers of the previous kind would show without this.
    for (auto& t : s.texts) t[0] = 0;
    for (auto& v : s.states) v = 0;
    switch (s.kind) {
    case fast_menu_fan: build_fan(); break;
    case fast_menu_odd_even: build_odd_even(); break;
    case fast_menu_record: build_record(); break;
    case fast_menu_select_order: build_select_order(); break;
    case fast_menu_quick_macro: build_quick_macro(); break;
    default: set_title("Fast menus"); break;
    }
}

void refresh_fast_dialog() {
    if (!fast_dialog_state.open) return;
    build_fast_menu();
    repaint();
}

void apply_fast_option(int option) {
    if (option < 0 || option >= fast_option_count) return;
    switch (fast_dialog_state.kind) {
    case fast_menu_fan: apply_fan(option); break;
    case fast_menu_odd_even: apply_odd_even_option(option); break;
    case fast_menu_record: apply_record(option); break;
    case fast_menu_select_order: apply_select_order(option); break;
    case fast_menu_quick_macro: apply_quick_macro(option); break;
    default: break;
    }
}

int open_fast_dialog(uint16_t kind, int caller) {
    FastDialogState& s = fast_dialog_state;
    // Kind must be set before the build, which switches on it. The state is filled even when no
    // popup is found, and the result is still 1.
    s.count = fast_option_count;
    s.kind = kind;
    s.caller = caller;
    s.cursor = 0;
    s.open = 1;
    build_fast_menu();
    if (PopupDialog* d = popup_dialog(fast_dialog_id)) place_and_show(*d);
    return 1;
}

int show_fast_dialog_state(int caller) {
    // Unlike open_fast_dialog it leaves kind, count and cursor alone, so these must already be
    // filled in; with a count of 0 no button is painted.
    FastDialogState& s = fast_dialog_state;
    s.caller = caller;
    s.open = 1;
    if (PopupDialog* d = popup_dialog(fast_dialog_id)) place_and_show(*d);
    return 1;
}

int close_fast_dialog() {
    FastDialogState& s = fast_dialog_state;
    s.caller = 0;
    if (s.open) close_menu();
    return 1;
}

int fast_dialog_owner() { return fast_dialog_state.caller; }

int fast_dialog_command(uint16_t code, int parameter) {
    if (code != command_key || !(parameter & dialog_key_pressed_bit)) return 1;
    FastDialogState& s = fast_dialog_state;
    switch (parameter & 0xFFFF) {
    case dialog_key_enter: choose(s.cursor); break;
    case dialog_key_left:
        if (s.cursor > 0) --s.cursor;
        break;
    case dialog_key_right:
        // It may pass the last option, where nothing is highlighted.
        if (s.cursor < s.count) ++s.cursor;
        break;
    case dialog_key_cancel:
        s.cursor = 0;
        close_fast_dialog();
        break;
    default: break;
    }
    repaint();
    return 1;
}

FastDialog::FastDialog(QWidget* panel) : PopupDialog(fast_dialog_id, "FAST", panel) {
    // Starts from a blank state with count 0, so no option can be painted or chosen until
    // something sets the count.
    fast_dialog_state = FastDialogState{};
}

int FastDialog::handleWindowMessage(int message, uint16_t code, int parameter) {
    if (message != message_command) return 1;
    return fast_dialog_command(code, parameter);
}

void FastDialog::paintEvent(QPaintEvent*) {
    const FastDialogState& s = fast_dialog_state;
    QPainter painter(this);
    paintFrame(painter, QString::fromUtf8(s.title));
    for (int i = 0; i < s.count && i < fast_option_count; ++i) {
        // Neighbours share an edge: with x_offset 1 the first option spans 1 to 80 and the second
        // 80 to 159, before scaling. Both corner points lie inside the QRect, which makes each
        // button 80 wide at design size.
        DialogRect r{s.x_offset + fast_option_width * i, 0, s.x_offset + fast_option_width * (i + 1), option_height};
        scale_rect_for_layout(r);
        const QRect box(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
        QRect face = box;
        const bool under_cursor = i == s.cursor;
        draw_soft_button(painter, face, under_cursor ? 1 : 0, under_cursor ? 3 : 2);
        const bool on = s.states[i] != 0;
        fill_button_face(painter, face, scheme_colour(on ? SchemeRole::accent_face : SchemeRole::light_face),
                         QRectF(face));
        painter.setPen(scheme_colour(on ? SchemeRole::accent_text : SchemeRole::text));
        painter.drawText(box, Qt::AlignCenter, QString::fromUtf8(translate_text(s.texts[i], 0)));
    }
}

void FastDialog::hideEvent(QHideEvent* event) {
    PopupDialog::hideEvent(event);
    fast_dialog_state.cursor = 0;
    // Open is still set here only when something other than close_menu hid the window; the caller
    // value and the open flag are then cleared.
    if (fast_dialog_state.open) close_fast_dialog();
}

int FastDialog::buttonAt(int x, int y) const {
    // Columns 79 apart; a row below starts every 40 pixels, ten options to a row.
    if (x < fast_dialog_state.x_offset || y < 0) return -1;
    // An x of 85 with x_offset 1 gives 84 / 79 = 1, the second option; an x of 791 gives 10, which
    // a count of ten turns into -1.
    const int option = (x - fast_dialog_state.x_offset) / fast_option_width + (y / 40) * 10;
    return option < fast_dialog_state.count ? option : -1;
}

void FastDialog::setCursorTo(int index) {
    if (index >= 0 && index <= fast_dialog_state.count) fast_dialog_state.cursor = uint16_t(index);
}

// A click applies its option at once, without an Enter of its own.
void FastDialog::clickAt(int x, int y) {
    choose(buttonAt(x, y));
    repaint();
}
