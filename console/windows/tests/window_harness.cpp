/*
 * Drives a console window as an operator would and reads back what it drew. The input helpers post
 * a message to the window's id and drain the queue before returning, so a test can check the
 * result at once. Most readers force a redraw first and then look at the window's record or cells.
 * Records, queue, command mode and dialog states are shared globals, which is why the fixture
 * resets them around every test.
 */
#include "console/windows/tests/window_harness.h"

#include <QApplication>
#include <cstring>

#include "console/windows/confirm_dialog.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/tests/dialog_test_state.h"
#include "console/windows/window_keys.h"
#include "console/windows/boxs.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"
#include "console/windows/window_redraw.h"
#include "console/windows/window_types.h"
#include "console/windows/window_widgets.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"

void WindowHarness::SetUp() {
    reset_dialog_test_state();
    ShowTest::SetUp();
    reset_window_manager();
    for (int id = 1; id <= last_console_window_id; ++id) clear_window_record(id);
    panel_ = std::make_unique<QWidget>();
    panel_->resize(1024, 768);
    // The window code gets a raw pointer here; panel_ keeps ownership, so TearDown has to withdraw
    // the pointer before it destroys the panel.
    set_panel_widget(panel_.get());
    bank_ = std::make_unique<SoftButtonBank>();
    command_mode = 0;
    reset_command_state();
    keyboard_dialog_state = KeyboardDialogState{};
    confirm_dialog_state = ConfirmDialogState{};
    close_select_dialog();
    set_subsystem_hook(SubsystemHook::recording_allowed, [](const HookArgs&) { return 1; });
}

void WindowHarness::TearDown() {
    for (int id = 1; id <= last_console_window_id; ++id) {
        if (QWidget* w = window_widget(id)) {
            // Unregistered before the delete, so a lookup made while the widget is being destroyed
            // cannot return it. The windows go before the panel because Qt deletes children with
            // their parent, which would leave a stale pointer here.
            set_window_widget(id, nullptr);
            delete w;
        }
        clear_window_record(id);
    }
    set_panel_widget(nullptr);
    bank_.reset();
    panel_.reset();
    reset_window_types();
    clear_window_messages();
    reset_window_manager();
    ShowTest::TearDown();
}

void WindowHarness::open_window(int id) {
    post_window_message(id, message_command, command_open, 0);
    deliver();
}

void WindowHarness::type_text(const char* text) { set_command_line_text(text); }

void WindowHarness::press_enter(int id) {
    // 13 is the carriage return code; without the window_key_press bit the same code would count
    // as a release.
    post_window_message(id, message_command, command_key, window_key_press | 13);
    deliver();
}

void WindowHarness::apply_mode(int id, uint16_t mode, uint32_t item) {
    // Called only for its redraw; the returned text is dropped. The mode must stay set until
    // press_enter has delivered the key, and is cleared only then.
    title(id);
    if (ConsoleWindow* w = console_window(id)) w->cursor = item;
    command_mode = mode;
    press_enter(id);
    command_mode = 0;
}

void WindowHarness::set_cell_text(int id, uint32_t row, uint32_t column, const char* text) {
    title(id);
    // Items are numbered row by row: with 10 columns, row 2 and column 3 give item 23. The column
    // count is read after the redraw.
    if (ConsoleWindow* w = console_window(id)) w->cursor = row * w->columns + column;
    type_text(text);
    command_mode = mode_set;
    press_enter(id);
    command_mode = 0;
}

void WindowHarness::press_button(int id, int button) {
    post_window_message(id, message_command, command_soft_button, button);
    deliver();
}

void WindowHarness::turn_encoder(int id, int encoder, int steps) {
    // The message carries only the encoder's number, so the steps must be stored before it is
    // delivered.
    add_encoder_steps(encoder, steps);
    post_window_message(id, message_command, command_encoder, encoder);
    deliver();
}

void WindowHarness::deliver() {
    // Handlers may post further messages, which the next pass delivers. The limit of eight passes
    // keeps windows that answer each other forever from hanging the test; anything still queued
    // then stays there.
    for (int pass = 0; pass < 8 && queued_window_messages() > 0; ++pass) drain_window_messages();
}

std::string WindowHarness::title(int id) {
    redraw_window(id, true);
    const ConsoleWindow* w = console_window(id);
    return w ? w->title : "";
}

namespace {

// Finds a cell by its item number, scrolling the window if the item lies outside the drawn range.
// With first_item 20 and 40 cells, items 20 to 59 are drawn, so item 60 causes a scroll, and the
// window stays scrolled afterwards.
const WindowCell* drawn_cell(int id, uint32_t row, uint32_t column) {
    ConsoleWindow* w = console_window(id);
    if (!w || w->columns == 0) return nullptr;
    redraw_window(id, true);
    const uint32_t item = row * w->columns + column;
    if (item < w->first_item || item >= w->first_item + w->cell_count) {
        window_scroll_to(id, item);
        redraw_window(id, true);
    }
    // Checked again because scrolling may not have reached the item. Testing item against
    // first_item first keeps the unsigned subtraction from wrapping.
    if (!w->cells || item < w->first_item || item - w->first_item >= w->cell_count) return nullptr;
    return &w->cells[item - w->first_item];
}

}  // namespace

std::string WindowHarness::cell(int id, uint32_t row, uint32_t column) {
    const WindowCell* c = drawn_cell(id, row, column);
    if (!c) return "<not drawn>";
    std::string text;
    for (const char* line : {c->text1, c->text2, c->text3}) {
        // Empty lines leave no trace: "A", "" and "B" give "A|B", so the result does not tell
        // which line a text stood on.
        if (!line[0]) continue;
        if (!text.empty()) text += "|";
        text += line;
    }
    return text;
}

const WindowCell* WindowHarness::cell_record(int id, uint32_t row, uint32_t column) { return drawn_cell(id, row, column); }

int32_t WindowHarness::cell_state(int id, uint32_t row, uint32_t column) {
    const WindowCell* c = drawn_cell(id, row, column);
    return c ? c->colour : -1;
}

std::string WindowHarness::message() { return current_command_line_message().text; }

std::string WindowHarness::button_label(int button, bool shifted) {
    const SoftButton* b = SoftButtonBank::at(button);
    if (!b) return "<no button>";
    const ButtonFace& f = b->faces[shifted ? face_shift : face_normal];
    // The space is added even when the second line is empty, so "Go" alone reads as "Go ".
    return std::string(f.text[0]) + " " + f.text[1];
}

std::string WindowHarness::encoder_legend(int encoder) {
    const EncoderLegendTexts t = encoder_legend_texts(encoder);
    // Unlike cell(), empty lines keep their separators, as in "A||C".
    return std::string(t.lines[0]) + "|" + t.lines[1] + "|" + t.lines[2];
}

QImage WindowHarness::grab(int id) {
    set_window_visible(id, 1);
    redraw_window(id, true);
    // Lets pending layout and paint events run before the grab. Without a widget the result is a
    // null image.
    QApplication::processEvents();
    QWidget* w = window_widget(id);
    return w ? w->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

QRect WindowHarness::cell_rect(int id, uint32_t row, uint32_t column) {
    const ConsoleWindow* w = console_window(id);
    if (!w) return QRect();
    int x = 2;
    for (uint32_t c = 0; c < column; ++c) x += w->column_widths[c];
    // No redraw is made, so this reflects the last layout. With 40-pixel columns, a title height
    // of 20 and rows of 30, row 2 and column 1 start at x 42 and y 102.
    return QRect(x, 22 + w->title_height + int(row) * w->row_height, w->column_widths[column], w->row_height);
}
