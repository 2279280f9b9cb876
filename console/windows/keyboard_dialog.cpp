/*
 * Runs the on-screen keyboard and keypad through which the operator types into the command line
 * for another window. All state is in keyboard_dialog_state: opening fills it, cursor keys and
 * mouse presses change it, and painting reads it. Key presses arrive through
 * keyboard_dialog_command, which moves the cursor or presses the key under it. The target window
 * hears either accept_dialog or cancel_dialog, and the open flag separates a regular close from a
 * hide that came from elsewhere. For the keypad, set_keyboard_dialog_keypad must be called before
 * the dialog is opened.
 */
#include "console/windows/keyboard_dialog.h"

#include <QPainter>
#include <cstdio>
#include <cstring>

#include "console/windows/button_painting.h"
#include "console/windows/dialog_answers.h"
#include "console/windows/language_file.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_messages.h"
#include "console/windows/whole_words.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

KeyboardDialogState keyboard_dialog_state;

// Each row holds the plain and shifted code, the position and size, and the plain and shifted
// label. The order is part of the logic: move_cursor works with the indices, and CLOSE, backspace,
// '@' and ENTER must stay at 0, 1, 17 and 20.
const DialogButton keypad_keys[keypad_key_count] = {
    {27, 27, 5, 62, 70, 50, "CLOSE", "CLOSE"},
    {8, 8, 215, 62, 70, 50, "<--", "<--"},
    {'>', '>', 5, 115, 70, 50, "THRU", "THRU"},
    {'/', '/', 75, 115, 70, 50, "/", "/"},
    {'*', '*', 145, 115, 70, 50, "*", "*"},
    {'-', '-', 215, 115, 70, 50, "-", "-"},
    {'7', '7', 5, 165, 70, 50, "7", "7"},
    {'8', '8', 75, 165, 70, 50, "8", "8"},
    {'9', '9', 145, 165, 70, 50, "9", "9"},
    {'+', '+', 215, 165, 70, 50, "+", "+"},
    {'4', '4', 5, 215, 70, 50, "4", "4"},
    {'5', '5', 75, 215, 70, 50, "5", "5"},
    {'6', '6', 145, 215, 70, 50, "6", "6"},
    {'#', '#', 215, 215, 70, 50, "FULL", "FULL"},
    {'1', '1', 5, 265, 70, 50, "1", "1"},
    {'2', '2', 75, 265, 70, 50, "2", "2"},
    {'3', '3', 145, 265, 70, 50, "3", "3"},
    {'@', '@', 215, 265, 70, 50, "@", "@"},
    {'0', '0', 5, 315, 70, 50, "0", "0"},
    {'.', '.', 75, 315, 70, 50, ".", "."},
    {13, 13, 145, 315, 140, 50, "ENTER", "ENTER"},
};

// Index order matters here as well: 0 and 1 are CLOSE and BLANK, 2 to 14 the digit row, 15 to 27
// the row ending in RET, 28 to 39 and 40 to 51 the two letter rows below, and 52 the space bar.
// Inserting a key means changing the arithmetic in move_cursor and the constants below.
const DialogButton keyboard_keys[keyboard_key_count] = {
    {27, 27, 0, 20, 60, 40, "CLOSE", "CLOSE"},
    {10, 10, 720, 20, 60, 40, "BLANK", "BLANK"},
    {'1', '!', 0, 65, 60, 40, "1", "!"},
    {'2', '"', 60, 65, 60, 40, "2", "\""},
    {'3', '#', 120, 65, 60, 40, "3", "£"},
    {'4', '$', 180, 65, 60, 40, "4", "$"},
    {'5', '%', 240, 65, 60, 40, "5", "%"},
    {'6', '^', 300, 65, 60, 40, "6", "^"},
    {'7', '&', 360, 65, 60, 40, "7", "&"},
    {'8', '*', 420, 65, 60, 40, "8", "*"},
    {'9', '(', 480, 65, 60, 40, "9", "("},
    {'0', ')', 540, 65, 60, 40, "0", ")"},
    {'-', '_', 600, 65, 60, 40, "-", "_"},
    {'=', '+', 660, 65, 60, 40, "=", "+"},
    {8, 8, 720, 65, 72, 40, "<--", "<--"},
    {'q', 'Q', 0, 105, 85, 40, "q", "Q"},
    {'w', 'W', 85, 105, 60, 40, "w", "W"},
    {'e', 'E', 145, 105, 60, 40, "e", "E"},
    {'r', 'R', 205, 105, 60, 40, "r", "R"},
    {'t', 'T', 265, 105, 60, 40, "t", "T"},
    {'y', 'Y', 325, 105, 60, 40, "y", "Y"},
    {'u', 'U', 385, 105, 60, 40, "u", "U"},
    {'i', 'I', 445, 105, 60, 40, "i", "I"},
    {'o', 'O', 505, 105, 60, 40, "o", "O"},
    {'p', 'P', 565, 105, 60, 40, "p", "P"},
    {'[', '{', 625, 105, 52, 40, "[", "{"},
    {']', '}', 677, 105, 53, 40, "]", "}"},
    {13, 13, 730, 105, 62, 120, "RET", "RET"},
    {'`', '#', 0, 145, 50, 40, "'", "¬"},
    {'a', 'A', 50, 145, 60, 40, "a", "A"},
    {'s', 'S', 110, 145, 60, 40, "s", "S"},
    {'d', 'D', 170, 145, 60, 40, "d", "D"},
    {'f', 'F', 230, 145, 60, 40, "f", "F"},
    {'g', 'G', 290, 145, 60, 40, "g", "G"},
    {'h', 'H', 350, 145, 60, 40, "h", "H"},
    {'j', 'J', 410, 145, 60, 40, "j", "J"},
    {'k', 'K', 470, 145, 60, 40, "k", "K"},
    {'l', 'L', 530, 145, 60, 40, "l", "L"},
    {';', ':', 590, 145, 70, 40, ";", ":"},
    {'\'', '@', 660, 145, 70, 40, "'", "@"},
    {'\\', '|', 0, 185, 75, 40, "\\", "|"},
    {'z', 'Z', 75, 185, 60, 40, "z", "Z"},
    {'x', 'X', 135, 185, 60, 40, "x", "X"},
    {'c', 'C', 195, 185, 60, 40, "c", "C"},
    {'v', 'V', 255, 185, 60, 40, "v", "V"},
    {'b', 'B', 315, 185, 60, 40, "b", "B"},
    {'n', 'N', 375, 185, 60, 40, "n", "N"},
    {'m', 'M', 435, 185, 60, 40, "m", "M"},
    {',', '<', 495, 185, 60, 40, ",", "<"},
    {'.', '>', 555, 185, 60, 40, ".", ">"},
    {'/', '?', 615, 185, 60, 40, "/", "?"},
    {'#', '~', 675, 185, 55, 40, "#", "~"},
    {32, 32, 220, 225, 300, 40, "", ""},
};

namespace {

constexpr uint8_t code_close = 27, code_enter = 13, code_blank = 10;
constexpr int keypad_enter = 20, keypad_at = 17, keypad_close = 0, keypad_backspace = 1;
constexpr int keyboard_close = 0, keyboard_blank = 1, keyboard_return = 27, keyboard_space = 52;
constexpr int keypad_width = 295, keypad_height = 400, keypad_margin = 135;
constexpr int keyboard_width = 796, keyboard_height = 305, keyboard_margin = 205;

// Shift and caps lock do not cancel each other, and caps lock affects digits and signs too: with
// it on, the 1 key types '!'.
bool shifted() { return shift_held() || caps_lock_on(); }

const DialogButton* keys() { return keyboard_dialog_state.keypad ? keypad_keys : keyboard_keys; }
int key_count() { return keyboard_dialog_state.keypad ? keypad_key_count : keyboard_key_count; }

// The cursor after a cursor key. The row memory follows it except onto the space bar, so Up from
// there returns to the key the cursor came from.
void move_cursor(uint16_t key) {
    KeyboardDialogState& s = keyboard_dialog_state;
    const int c = s.cursor;
    int to = c;
    if (s.keypad) {
        switch (key) {
        case dialog_key_up:
            // Below the top keys a row has four keys, so Up is usually c - 4: from 10, the 4 key,
            // to 6, the 7 key. The wide ENTER and the row under CLOSE and backspace do not fit
            // that pattern and are mapped by hand.
            if (c == keypad_enter) to = keypad_at;
            else if (c == 2 || c == 3) to = keypad_close;
            else if (c == 4 || c == 5) to = keypad_backspace;
            else if (c >= 6) to = c - 4;
            break;
        case dialog_key_down:
            // From 15, the 2 key, Down gives 19, the point. From 16 on it leads to ENTER.
            to = c <= 15 ? c + 4 : keypad_enter;
            break;
        case dialog_key_left: to = c > 0 ? c - 1 : c; break;
        case dialog_key_right: to = c < keypad_enter ? c + 1 : c; break;
        case dialog_key_first: to = 0; break;
        case dialog_key_last: to = keypad_enter; break;
        default: return;
        }
    } else {
        switch (key) {
        case dialog_key_up:
            // The upper rows are 13 keys apart and the lowest two 12, because RET belongs to the
            // row of q: a at 29 goes up to 16, the w key, and z at 41 to 29. The digit row splits
            // between CLOSE and BLANK.
            if (c == keyboard_space) to = s.row_memory;
            else if (c >= 40) to = c - 12;
            else if (c >= 15) to = c - 13;
            else if (c >= 2) to = c <= 7 ? keyboard_close : keyboard_blank;
            break;
        case dialog_key_down:
            if (c <= 26) {
                to = c + 13;
            } else if (c >= 28 && c <= 39) {
                to = c + 12;
            } else if (c == keyboard_return || (c >= 40 && c <= 51)) {
                to = keyboard_space;
            }
            break;
        case dialog_key_left: to = c > 0 ? c - 1 : c; break;
        case dialog_key_right:
            // RET is tall and stands at the right end of the two lower letter rows also, so their
            // last keys lead to it and not to the next index.
            if (c == 39 || c == 51) to = keyboard_return;
            else if (c < keyboard_space) to = c + 1;
            break;
        case dialog_key_first: to = 0; break;
        case dialog_key_last: to = keyboard_space; break;
        default: return;
        }
    }
    // Keeps the cursor inside the current table whatever the cases above produced. A key they do
    // not know has already returned and changes nothing.
    if (to < 0 || to >= key_count()) to = c;
    s.cursor = uint16_t(to);
    if (s.keypad || s.cursor != keyboard_space) s.row_memory = int16_t(to);
    // Once the operator has moved the cursor, Enter presses the key under it and no longer accepts
    // the text straight away.
    s.accept_at_once = 0;
}

// Right after opening, Enter accepts the text wherever the cursor is, whereas a mouse press always
// means the key that was hit. Codes other than enter, close and blank, backspace included, go on
// to the command line as key presses.
void press_key_under_cursor(bool from_mouse) {
    KeyboardDialogState& s = keyboard_dialog_state;
    const DialogButton& key = keys()[s.cursor < key_count() ? s.cursor : 0];
    const uint8_t code = shifted() ? key.shifted_code : key.code;
    const int target = s.target;
    if ((s.accept_at_once && !from_mouse) || code == code_enter) {
        // Closed before the target is told, so if accepting makes the target open this dialog
        // again, the new one is not closed straight away.
        close_keyboard_dialog();
        accept_dialog(target);
    } else if (code == code_close) {
        cancel_dialog(target);
        close_keyboard_dialog();
    } else if (code == code_blank) {
        set_command_line_text("");
    } else {
        enter_command_line_key(uint32_t(dialog_key_pressed_bit) | code);
    }
}

void repaint() {
    if (QWidget* w = window_widget(keyboard_dialog_id)) w->update();
}

}  // namespace

// Holds for one opening only, since close_keyboard_dialog sets the flag back to 0.
int set_keyboard_dialog_keypad() {
    keyboard_dialog_state.keypad = 1;
    return 1;
}

// An empty or null initial_text leaves the command line as it is, and a prompt too long for the
// state's buffer is cut. The cursor starts on ENTER or RET.
int open_keyboard_dialog(int target_window, const char* prompt, const char* initial_text) {
    KeyboardDialogState& s = keyboard_dialog_state;
    s.open = 1;
    // What is typed for a password or key stays out of the log and off the mirrored line.
    set_secret_typing(prompt_asks_for_secret(prompt));
    s.accept_at_once = 1;
    s.target = target_window;
    std::snprintf(s.prompt, sizeof s.prompt, "%s", prompt ? prompt : "");
    clear_key_modifiers();
    if (initial_text && *initial_text) set_command_line_text(initial_text);
    post_command_line_message(s.prompt, false);
    s.cursor = s.keypad ? keypad_enter : keyboard_return;
    s.row_memory = int16_t(s.cursor);
    if (PopupDialog* d = popup_dialog(keyboard_dialog_id)) {
        if (s.keypad)
            d->showPlaced(keypad_width, keypad_height, keypad_margin);
        else
            d->showPlaced(keyboard_width, keyboard_height, keyboard_margin);
    }
    return 1;
}

// Can be called when the dialog is not open; then only secret typing and the keypad choice are
// reset.
int close_keyboard_dialog() {
    KeyboardDialogState& s = keyboard_dialog_state;
    set_secret_typing(false);
    if (s.open) {
        // Must come before hide(): hideEvent takes a hide with open still set as the operator
        // leaving and would send the target a cancel.
        s.open = 0;
        if (QWidget* w = window_widget(keyboard_dialog_id)) {
            w->hide();
            if (auto activate = window_hooks().activate_main_window) activate();
        }
    }
    s.keypad = 0;
    return 1;
}

int keyboard_dialog_command(uint16_t code, int parameter) {
    // Releases and other codes are ignored but still answered with 1.
    if (code != command_key || !(parameter & dialog_key_pressed_bit)) return 1;
    const uint16_t key = uint16_t(parameter & 0xFFFF);
    if (key == dialog_key_enter) {
        press_key_under_cursor((parameter & dialog_key_from_mouse_bit) != 0);
    } else if (key == dialog_key_cancel) {
        clear_command_line_message();
        cancel_dialog(keyboard_dialog_state.target);
        close_keyboard_dialog();
    } else {
        move_cursor(key);
    }
    repaint();
    return 1;
}

KeyboardDialog::KeyboardDialog(QWidget* panel) : PopupDialog(keyboard_dialog_id, "KEYBOARD", panel) {
    // The state is global, so creating the dialog puts it back to its defaults.
    keyboard_dialog_state = KeyboardDialogState{};
}

int KeyboardDialog::handleWindowMessage(int message, uint16_t code, int parameter) {
    if (message != message_command) return 1;
    return keyboard_dialog_command(code, parameter);
}

void KeyboardDialog::paintEvent(QPaintEvent*) {
    const KeyboardDialogState& s = keyboard_dialog_state;
    if (!s.open) return;
    QPainter painter(this);
    paintFrame(painter, s.keypad ? QStringLiteral("Keypad") : QStringLiteral("Keyboard"));
    const int W = width(), H = height();
    QRect box;
    if (s.keypad)
        box = QRect(QPoint(5, 5), QPoint(W - 10, H / 8));
    else if (std::strlen(command_line_display()) < 41)
        box = QRect(QPoint(W / 4, 5), QPoint(W * 3 / 4, H * 50 / 305));
    else
        box = QRect(QPoint(50, 5), QPoint(W - 100, H * 50 / 305));
    painter.fillRect(box, scheme_colour(SchemeRole::light_face));
    if (scheme_is_dark()) {
        QRect frame = box;
        draw_soft_button(painter, frame, 0, 2);
    }
    painter.setPen(scheme_colour(SchemeRole::text));
    QRect upper = box, lower = box;
    // The prompt takes the upper half and the typed text the lower. For a box from y 5 to 50 the
    // halves are 5 to 27 and 28 to 50, without overlap.
    upper.setBottom(box.top() + box.height() / 2 - 1);
    lower.setTop(box.top() + box.height() / 2);
    painter.drawText(upper, Qt::AlignCenter, QString::fromUtf8(translate_text(s.prompt, 0)));
    draw_wrapped_text(painter, lower, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(command_line_display()));
    const bool shift = shifted();
    const QFont normal = painter.font();
    QFont large = normal;
    large.setPixelSize(24);
    for (int i = 0; i < key_count(); ++i) {
        const DialogButton& key = keys()[i];
        const char* label = shift ? key.shifted_label : key.label;
        // The size is measured after decoding, so a sign such as £, two bytes in UTF-8, still
        // counts as one character and gets the large font.
        painter.setFont(QString::fromUtf8(label).size() == 1 ? large : normal);
        paintButton(painter, key, i == s.cursor, label);
    }
    painter.setFont(normal);
}

void KeyboardDialog::hideEvent(QHideEvent* event) {
    PopupDialog::hideEvent(event);
    // Hidden from outside while still asking: the operator left it, so the asking window hears a cancel.
    if (!keyboard_dialog_state.open) return;
    clear_command_line_message();
    cancel_dialog(keyboard_dialog_state.target);
    close_keyboard_dialog();
}

// Searches the table in use at the moment, so the index fits keys() only until the keypad flag
// changes.
int KeyboardDialog::buttonAt(int x, int y) const { return hit_dialog_button(keys(), key_count(), x, y); }

void KeyboardDialog::setCursorTo(int index) {
    // An index outside the current table is ignored, and the cursor stays where it was.
    if (index < 0 || index >= key_count()) return;
    keyboard_dialog_state.cursor = uint16_t(index);
    keyboard_dialog_state.row_memory = int16_t(index);
}
