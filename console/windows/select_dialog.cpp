/*
 * Asks the operator to pick from a list, either one value or a set of bits, and hands the result
 * to the asking window. One global state holds the open question; the widget paints from it, and
 * keys change it through select_dialog_command. Core code may fill the shared list first, with
 * begin_select_choices before the adds, and then open the dialog on it. The choices, bitmap and
 * groups stay the caller's and are only borrowed until closing. Closing clears those pointers, so
 * code that answers takes what it needs from the state beforehand.
 */
#include "console/windows/select_dialog.h"

#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "console/windows/button_painting.h"
#include "console/windows/dialog_answers.h"
#include "console/windows/language_file.h"
#include "console/windows/whole_words.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_messages.h"
#include "core/heads/attributes.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/engine_tick_source.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

SelectDialogState select_dialog_state;

namespace {

constexpr uint16_t key_page_up = 24, key_page_down = 25;
constexpr int command_mode_set = 0x20;
constexpr int group_label = 0, group_clears_others = -1;
constexpr int rows_per_page = 10;
constexpr int last_row_x = 790;
constexpr int done_left = 300, done_right = 380, cancel_left = 420, cancel_right = 500;
constexpr int single_cancel_left = 360, single_cancel_right = 440;
constexpr int empty_list_margin = 200;

struct SharedChoices {
    SelectChoice* entries = nullptr;
    int capacity = 0, count = 0, marked = 0;
};
SharedChoices shared;

SelectDialog* select_widget() { return dynamic_cast<SelectDialog*>(window_widget(select_dialog_id)); }

bool multi_select() { return select_dialog_state.bitmap != nullptr; }
// Cursor positions run past the choices onto the buttons: with 3 choices, single mode has CANCEL
// at 3, and multi-select has DONE at 3 and CANCEL at 4.
int last_position() { return select_dialog_state.count + (multi_select() ? 1 : 0); }
int row_pitch() { return select_dialog_state.groups ? 42 : select_slot_height; }

bool bit_set(const uint32_t* bits, int i) { return (bits[i / 32] >> (i % 32)) & 1u; }
void set_bit(uint32_t* bits, int i, bool on) {
    if (on)
        attribute_bit_set(uint32_t(i), bits);
    else
        attribute_bit_clear(uint32_t(i), bits);
}
int bitmap_words(int count) { return (count + 31) / 32; }

// "None" and a clearing choice empty the first 64 bits, but only in the words the caller's list
// has: a list of up to 32 choices comes with a single word, and the word beside it is not ours.
void clear_leading_bits(SelectDialogState& s) {
    const int words = std::min(2, bitmap_words(s.count));
    for (int w = 0; w < words; ++w) s.bitmap[w] = 0;
}

// Compares only the bytes that hold choices, so 10 choices look at 2 bytes. The signal goes out
// before the copy is updated, so while it runs announced still holds the previous bits.
void announce_if_changed(SelectDialogState& s) {
    const size_t bytes = size_t(s.count + 7) / 8;
    if (bytes == 0) return;
    s.announced.resize(size_t(bitmap_words(s.count)));
    if (std::memcmp(s.bitmap, s.announced.data(), bytes) == 0) return;
    if (SelectDialog* d = select_widget()) emit d->selectBitmapChanged();
    std::memcpy(s.announced.data(), s.bitmap, s.announced.size() * sizeof(uint32_t));
}

// Without groups a choice simply flips. With groups, 0 is a label that can't be picked, -1 empties
// the leading bits before flipping itself, and another number makes its members exclude each
// other. For groups 1, 1, 2, picking choice 1 clears choice 0 and sets 1, and picking it again
// leaves it set; choice 2 is alone in its group, so it flips.
void toggle_choice(SelectDialogState& s, int p) {
    if (!s.groups) {
        set_bit(s.bitmap, p, !bit_set(s.bitmap, p));
    } else {
        const int g = s.groups[p];
        if (g == group_label) return;
        if (g == group_clears_others) {
            // Read before the clearing, which may wipe this very bit; otherwise a set choice among
            // the first 64 would come straight back on.
            const bool was = bit_set(s.bitmap, p);
            clear_leading_bits(s);
            set_bit(s.bitmap, p, !was);
        } else {
            bool shared_group = false;
            for (int j = 0; j < s.count; ++j)
                if (j != p && s.groups[j] == g) {
                    shared_group = true;
                    set_bit(s.bitmap, j, false);
                }
            set_bit(s.bitmap, p, shared_group ? true : !bit_set(s.bitmap, p));
        }
    }
    announce_if_changed(s);
}

void answer_value(int index) {
    SelectDialogState& s = select_dialog_state;
    char text[16];
    // The text is made before closing, because closing drops the choices pointer. The value prints
    // as unsigned, so a stored -1 gives 4294967295, and ten digits fit the buffer.
    std::snprintf(text, sizeof text, "%u", uint32_t(s.choices[index].value));
    const int target = s.target;
    close_select_dialog();
    answer_dialog(target, text);
}

// The caller takes the bitmap as it stands (multi-select DONE, '1', 'Y', or '0' / 'N' after
// clearing it).
void accept_bitmap() {
    SelectDialogState& s = select_dialog_state;
    const int target = s.target;
    s.cursor = 0;
    close_select_dialog();
    accept_dialog(target);
}

// The caller's leading bits are emptied while the bitmap pointer is still there. The command mode
// then decides whether the asking window sees a cancel or an accept with empty text.
void cancel_select() {
    SelectDialogState& s = select_dialog_state;
    if (SelectDialog* d = select_widget()) emit d->cancelled();
    const int target = s.target;
    s.cursor = 0;
    if (multi_select()) clear_leading_bits(s);
    clear_command_line_message();
    set_command_line_text("");
    if (int(command_mode) & command_mode_set)
        cancel_dialog(target);
    else
        accept_dialog(target);
    close_select_dialog();
    s.mirrored.clear();
}

// With more than 100 choices the shown hundred follows a cursor that leaves it, by the step.
void follow_cursor(SelectDialogState& s, int step) {
    if (s.count <= select_page_choices || s.cursor >= s.count) return;
    int first = s.first_shown;
    if (s.cursor < first) first -= step;
    if (s.cursor >= first + select_page_choices) first += step;
    // The last page starts on a full row, at 240 for 250 choices. Going Down from 95 to 105 moves
    // first_shown from 0 to 10, so the rows scroll one at a time.
    const int last_first = (s.count - 1) / 10 * 10;
    s.first_shown = uint16_t(std::clamp(first, 0, last_first));
}

// Up and Down move by a row of ten and the page keys by a hundred. Near the end, Down goes to the
// button just after the choices: among 25 choices it takes 5 to 15 and 20 to 25. The clamp keeps
// the target on an existing position, so Right on the last button stays there.
void move_cursor(uint16_t key) {
    SelectDialogState& s = select_dialog_state;
    const int c = s.cursor, last = last_position();
    int to = c, step = 0;
    switch (key) {
    case dialog_key_up: to = c < 10 ? 0 : c - 10; step = 10; break;
    case dialog_key_down: to = c + 8 >= s.count ? s.count : c + 10; step = 10; break;
    case dialog_key_left: to = c > 0 ? c - 1 : 0; step = 10; break;
    case dialog_key_right: to = c + 1; step = 10; break;
    case dialog_key_first: to = 0; break;
    case dialog_key_last: to = last; break;
    case key_page_up: to = c < 100 ? 0 : c - 100; step = 100; break;
    case key_page_down: to = c + 98 >= s.count ? s.count : c + 100; step = 100; break;
    default: return;
    }
    s.cursor = uint16_t(std::clamp(to, 0, last));
    if (step) follow_cursor(s, step);
}

// In single mode a digit picks that index in the whole list, whatever page is shown, and a digit
// past the end does nothing.
void press_digit(int digit) {
    SelectDialogState& s = select_dialog_state;
    if (!multi_select()) {
        if (digit < s.count) answer_value(digit);
        return;
    }
    if (digit == 0) {
        clear_leading_bits(s);
        accept_bitmap();
    } else if (digit == 1) {
        accept_bitmap();
    }
}

// The position just after the choices is DONE in multi-select. It answers Y and leaves the picks
// in the caller's bitmap, where each toggle has already written them.
void press_enter() {
    SelectDialogState& s = select_dialog_state;
    const int c = s.cursor;
    if (c < s.count) {
        if (multi_select())
            toggle_choice(s, c);
        else
            answer_value(c);
    } else if (multi_select() && c == s.count) {
        s.cursor = 0;
        const int target = s.target;
        close_select_dialog();
        answer_dialog(target, "Y");
    } else {
        cancel_select();
    }
}

// Places everything in design units from the number of choices. 25 choices have rows at 50, 90 and
// 130, so the button row gets 25 / 10 * 40 + 100 = 180 and the height is 270. 99 choices reach
// 460, the value also fixed for longer lists, as a page has at most ten rows.
void lay_out(SelectDialogState& s, int& margin) {
    const int n = s.count;
    if (n >= select_page_choices) {
        s.row_y = 460;
        s.height = 550;
    } else {
        s.row_y = n / 10 * select_slot_height + 100;
        s.height = s.row_y + 90;
    }
    s.width = n > select_page_choices ? 800 : 794;
    s.x_shift = 0;
    if (n == 0) {
        s.width = 400;
        s.x_shift = empty_list_margin;
    }
    // Short lists are roughly centred: 3 choices start at (10 - 3) / 2 * 80 = 240, the division
    // dropping the half.
    s.first_x = n == 1 ? 360 : n <= 9 ? (10 - n) / 2 * 80 : 0;
    margin = n <= 9 ? 205 : 105;
}

void show_select_widget() {
    SelectDialogState& s = select_dialog_state;
    int margin = 0;
    lay_out(s, margin);
    PopupDialog* d = popup_dialog(select_dialog_id);
    if (!d) return;
    int width = s.width, height = s.height;
    // Scaled before the position is worked out, since the placing and the fit tests below need the
    // real size. Without room for the margin the dialog starts at the area's top.
    scale_size_for_layout(width, height);
    const DialogArea area = d->windowArea();
    int x = dialog_left(area, width);
    if (s.count == 0 && area.width >= width + empty_list_margin) x = area.x + empty_list_margin;
    const int y = area.y + (area.height >= height + margin ? margin : 0);
    d->setFixedSize(width, height);
    d->move(x, y);
    d->show();
    d->setFocus(Qt::OtherFocusReason);
    d->activateWindow();
    d->raise();
}

void repaint() {
    if (QWidget* w = window_widget(select_dialog_id)) w->update();
}

QRect design_rect(int left, int top, int right, int bottom) {
    DialogRect r{left, top, right, bottom};
    scale_rect_for_layout(r);
    return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}

}  // namespace

int begin_select_choices() {
    shared.count = 0;
    shared.marked = 0;
    select_dialog_state.first_shown = 0;
    if (!shared.entries) {
        shared.entries = new (std::nothrow) SelectChoice[select_page_choices];
        shared.capacity = shared.entries ? select_page_choices : 0;
    }
    return 1;
}

int add_select_choice(const char* text, uint32_t value, int mark) {
    if (!shared.entries) {
        shared.count = shared.capacity = shared.marked = 0;
        return 0;
    }
    if (shared.count >= UINT16_MAX) return 0;   // more than the dialog can count
    // Grows one entry early, so a spare slot remains: with room for 100, the hundredth add makes
    // it 110. The old array is freed only after the copy, so a failed allocation leaves the list
    // intact, but pointers taken from select_choices before the growth no longer hold.
    if (shared.count + 1 >= shared.capacity) {
        auto* grown = new (std::nothrow) SelectChoice[size_t(shared.capacity) + 10];
        if (!grown) return 0;
        std::copy(shared.entries, shared.entries + shared.count, grown);
        delete[] shared.entries;
        shared.entries = grown;
        shared.capacity += 10;
    }
    SelectChoice& c = shared.entries[shared.count];
    c.value = int32_t(value);
    std::snprintf(c.text, sizeof c.text, "%s", text ? text : "");
    if (mark) shared.marked = shared.count;
    ++shared.count;
    return 1;
}

int select_choice_count() { return shared.count; }
const SelectChoice* select_choices() { return shared.entries; }

// The question is recorded before the deferral is looked at, so a held-back dialog already counts
// as open and takes commands. Null choices make an empty list, which still offers its buttons.
int open_select_dialog(int target_window, const char* prompt, const SelectChoice* choices, int count, int cursor,
                       uint32_t* bitmap, const int8_t* groups) {
    SelectDialogState& s = select_dialog_state;
    s.open = 1;
    s.count = uint16_t(choices ? std::clamp(count, 0, int(UINT16_MAX)) : 0);
    s.target = target_window;
    s.choices = choices;
    s.bitmap = bitmap;
    s.groups = groups;
    // The limit depends on count and bitmap, so both must be set before this.
    s.cursor = uint16_t(std::clamp(cursor, 0, last_position()));
    // The first page shows the cursor's hundred, so a cursor deep in a long list is on screen.
    s.first_shown = 0;
    // Rounding down to ten keeps whole rows: cursor 137 starts the page at 130.
    if (s.count > select_page_choices && s.cursor >= select_page_choices && s.cursor < s.count)
        s.first_shown = uint16_t(s.cursor / 10 * 10);
    std::snprintf(s.prompt, sizeof s.prompt, "%s", prompt ? prompt : "");
    post_command_line_message(s.prompt, false);
    if (bitmap) {
        s.announced.assign(size_t(bitmap_words(s.count)), 0);
        // An empty list has no words to copy (and no storage to copy them to).
        if (!s.announced.empty()) std::memcpy(s.announced.data(), bitmap, s.announced.size() * sizeof(uint32_t));
    } else {
        s.announced.clear();
    }
    if (s.deferral_tick != 0) {
        if (current_engine_tick() < s.deferral_tick) return 1;
        s.deferral_tick = 0;
    }
    show_select_widget();
    return 1;
}

int open_select_dialog_current(int target_window, const char* prompt, uint32_t* bitmap) {
    return open_select_dialog(target_window, prompt, shared.entries, shared.count, shared.marked, bitmap, nullptr);
}

int defer_select_dialog(uint32_t ticks) {
    select_dialog_state.deferral_tick = ticks ? current_engine_tick() + ticks : 0;
    return 1;
}

int layout_select_dialog() {
    SelectDialogState& s = select_dialog_state;
    if (!s.open || s.deferral_tick == 0 || current_engine_tick() < s.deferral_tick) return 1;
    s.deferral_tick = 0;
    show_select_widget();
    return 1;
}

int close_select_dialog() {
    SelectDialogState& s = select_dialog_state;
    if (!s.open) return 1;
    // Cleared before hiding, because hideEvent takes the hiding of an open dialog as a refusal and
    // would answer N as well.
    s.open = 0;
    s.cursor = 0;
    s.count = 0;
    s.choices = nullptr;
    s.bitmap = nullptr;
    s.groups = nullptr;
    s.deferral_tick = 0;
    if (QWidget* w = window_widget(select_dialog_id)) {
        w->hide();
        if (auto activate = window_hooks().activate_main_window) activate();
    }
    return 1;
}

int select_dialog_open() { return select_dialog_state.open; }

// Key releases and keys for a closed dialog are ignored. Digits are an index in single mode but
// yes or no in multi-select, so the mode is tested along with the key.
int select_dialog_command(uint16_t code, int parameter) {
    if (code != command_key || !(parameter & dialog_key_pressed_bit)) return 1;
    if (!select_dialog_state.open) return 1;
    const uint16_t key = uint16_t(parameter & 0xFFFF);
    const bool multi = multi_select();
    if (key == dialog_key_enter)
        press_enter();
    else if (key == dialog_key_cancel)
        cancel_select();
    else if (!multi && key >= '0' && key <= '9')
        press_digit(key - '0');
    else if (multi && (key == '0' || key == 'N' || key == 'n'))
        press_digit(0);
    else if (multi && (key == '1' || key == 'Y' || key == 'y'))
        press_digit(1);
    else
        move_cursor(key);
    repaint();
    return 1;
}

SelectDialog::SelectDialog(QWidget* panel) : PopupDialog(select_dialog_id, "SELECT", panel) {
    select_dialog_state = SelectDialogState{};
}

int SelectDialog::handleWindowMessage(int message, uint16_t code, int parameter) {
    if (message != message_command) return 1;
    return select_dialog_command(code, parameter);
}

void SelectDialog::paintEvent(QPaintEvent*) {
    const SelectDialogState& s = select_dialog_state;
    if (!s.open) return;
    QPainter painter(this);
    paintFrame(painter, QStringLiteral("Select"));
    const int n = s.count;
    const bool multi = multi_select();

    if (n > select_page_choices) {
        const int W = width(), H = height();
        painter.setPen(Qt::blue);
        painter.drawLine(W - 7, 0, W - 7, H);
        const bool black = scheme_colour(SchemeRole::background) == QColor(Qt::black);
        // The mark shows the visible hundred as a share of the height: 550 high with 200 choices
        // shown from 100 on, it runs from 100 * 530 / 200 = 265 to 530 + 19 = 549, the bottom
        // pixel.
        QRect thumb(QPoint(W - 10, s.first_shown * (H - 20) / n),
                    QPoint(black ? W - 2 : W - 3, (s.first_shown + select_page_choices) * (H - 20) / n + 19));
        draw_soft_button(painter, thumb, 0, 2);
        painter.fillRect(thumb, Qt::blue);
    }

    // An empty list is 400 wide, where the usual bounds of 200 from either side would meet and
    // leave no room for the prompt.
    const QRect prompt = n == 0 ? design_rect(5, 5, s.width - 5, 45) : design_rect(200, 5, s.width - 200, 45);
    painter.fillRect(prompt, scheme_colour(SchemeRole::light_face));
    painter.setPen(scheme_colour(SchemeRole::text));
    painter.drawText(prompt, Qt::AlignCenter, QString::fromUtf8(translate_text(s.prompt, 0)));

    const int shown = std::min(n - s.first_shown, select_page_choices);
    for (int i = 0; i < shown; ++i) {
        const int k = s.first_shown + i;
        const int x = s.first_x + i % rows_per_page * select_slot_width;
        if (x >= last_row_x) continue;
        const int y = select_first_row_y + i / rows_per_page * row_pitch();
        const QRect slot = design_rect(x, y, x + select_slot_width - 2, y + select_slot_height - 1);
        QColor text = scheme_colour(SchemeRole::text);
        // A label gets plain text without a button face. In multi-select the colour shows the bit
        // and the frame shows the cursor; in single mode the colour shows the cursor.
        if (!s.groups || s.groups[k] != group_label) {
            QRect face = slot;
            draw_soft_button(painter, face, multi && k == s.cursor ? 1 : 0, multi && k == s.cursor ? 3 : 2);
            QColor fill = scheme_colour(SchemeRole::light_face);
            if (multi && bit_set(s.bitmap, k)) {
                fill = scheme_colour(SchemeRole::alert_face);
                text = scheme_colour(SchemeRole::alert_text);
            } else if (!multi && k == s.cursor) {
                fill = scheme_colour(SchemeRole::accent_face);
                text = scheme_colour(SchemeRole::accent_text);
            }
            fill_button_face(painter, face, fill, QRectF(face));
        }
        painter.setPen(text);
        draw_whole_words(painter, slot, Qt::AlignCenter, QString::fromUtf8(translate_text(s.choices[k].text, 0)));
    }

    // Lights up when the cursor is on its position. x_shift moves the button back into the
    // narrower empty dialog, so CANCEL at 360 is drawn at 160.
    auto row_button = [&](int left, int right, int position, const char* label) {
        const QRect r = design_rect(left - s.x_shift, s.row_y + 20, right - s.x_shift - 1, s.row_y + 59);
        QRect face = r;
        const bool on = s.cursor == position;
        draw_soft_button(painter, face, on ? 1 : 0, on ? 3 : 2);
        const bool accent = on && !multi;
        fill_button_face(painter, face, scheme_colour(accent ? SchemeRole::accent_face : SchemeRole::light_face),
                         QRectF(face));
        painter.setPen(scheme_colour(accent ? SchemeRole::accent_text : SchemeRole::text));
        painter.drawText(r, Qt::AlignCenter, QString::fromUtf8(translate_text(label, 0)));
    };
    if (multi) {
        row_button(done_left, done_right, n, "DONE");
        row_button(cancel_left, cancel_right, n + 1, "CANCEL");
    } else {
        row_button(single_cancel_left, single_cancel_right, n, "CANCEL");
    }
}

void SelectDialog::hideEvent(QHideEvent* event) {
    PopupDialog::hideEvent(event);
    // Hidden from outside while still asking: the operator declined.
    if (!select_dialog_state.open) return;
    emit hidden();
    clear_command_line_message();
    const int target = select_dialog_state.target;
    close_select_dialog();
    answer_dialog(target, "N");
}

// Turns a point into the same positions the cursor uses, or -1. Adding x_shift undoes the shift
// made when painting, and a point beside the buttons goes on to the grid test.
int SelectDialog::buttonAt(int x, int y) const {
    const SelectDialogState& s = select_dialog_state;
    x += s.x_shift;
    if (y > s.row_y) {
        if (multi_select()) {
            if (done_left < x && x < done_right) return s.count;
            if (cancel_left < x && x < cancel_right) return s.count + 1;
        } else if (single_cancel_left < x && x < single_cancel_right) {
            return s.count;
        }
    }
    // Rejected before dividing, as a small negative distance would truncate to column or row 0.
    if (y < select_first_row_y || x < s.first_x) return -1;
    // With first_x 0 and no groups, x 250 and y 95 give column 3 in row 1, so slot 13, to which
    // first_shown is added.
    const int column = (x - s.first_x) / select_slot_width;
    if (column >= rows_per_page) return -1;
    // The rows as drawn: 42 apart with groups, so a click lands on the button under it.
    const int slot = column + (y - select_first_row_y) / row_pitch() * rows_per_page;
    if (slot >= select_page_choices) return -1;
    const int k = s.first_shown + slot;
    return k < s.count ? k : -1;
}

void SelectDialog::setCursorTo(int index) {
    if (index >= 0 && index <= last_position()) select_dialog_state.cursor = uint16_t(index);
}
