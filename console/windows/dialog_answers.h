#pragma once
// How a pop-up dialog answers the window that asked: through the typed command line and an Enter
// posted to that window, which reads the typed text as the operator's answer; or a cancel.
// Every dialog answers through these three calls.
#include <cstdint>

inline constexpr int dialog_enter_pressed = 0x80000D;    // Enter, key pressed
inline constexpr int dialog_enter_from_mouse = 0xC0000D; // the same, made by a click in the dialog
inline constexpr int dialog_key_pressed_bit = 0x800000;
inline constexpr int dialog_key_from_mouse_bit = 0x400000;

// Puts the answer ("Y", "N" or a choice's value) into the typed text, then posts Enter.
void answer_dialog(int target_window, const char* answer);
// Posts only Enter: the typed text is what the operator typed through the dialog.
void accept_dialog(int target_window);
// Posts the cancel command and clears the command mode.
void cancel_dialog(int target_window);
