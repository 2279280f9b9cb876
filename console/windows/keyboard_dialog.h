#pragma once
// The on-screen keyboard and keypad (id 108): every key it sends goes into the typed command
// line, and Enter hands that text to the asking window.
#include <cstdint>

#include "console/windows/popup_dialog.h"

struct KeyboardDialogState {
    int32_t open = 0;
    uint16_t keypad = 0;          // the next opening shows the keypad
    int32_t target = 0;           // the asking window
    uint16_t cursor = 0;
    int16_t row_memory = 0;       // the key left for the space bar
    int32_t accept_at_once = 0;   // until a cursor key: a typed Enter accepts whatever the cursor
    char prompt[200] = {};
};
extern KeyboardDialogState keyboard_dialog_state;

inline constexpr int keypad_key_count = 21;
inline constexpr int keyboard_key_count = 53;
extern const DialogButton keypad_keys[keypad_key_count];
extern const DialogButton keyboard_keys[keyboard_key_count];

// The next open_keyboard_dialog shows the keypad. 1.
int set_keyboard_dialog_keypad();
// 1.
int open_keyboard_dialog(int target_window, const char* prompt, const char* initial_text);
// Closes it when open; always back to the keyboard form. 1.
int close_keyboard_dialog();
// Command 273 for id 108. 1.
int keyboard_dialog_command(uint16_t code, int parameter);

class KeyboardDialog : public PopupDialog {
public:
    explicit KeyboardDialog(QWidget* panel);
    int handleWindowMessage(int message, uint16_t code, int parameter) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    int buttonAt(int x, int y) const override;
    void setCursorTo(int index) override;
};
