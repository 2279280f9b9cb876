#pragma once
// The dialog-state mirror: what this console tells a console that remote-controls it about its
// dialogs, and how a received state opens or closes the local copy of the other console's dialog.
#include <cstddef>
#include <cstdint>

// The confirm dialog's state message (open: question and typed text); its size, 0 when out is
// too small.
size_t confirm_dialog_state_message(uint8_t* out, size_t capacity);
// The same for the keyboard (prompt and typed text), the select dialog (prompt, typed text, the
// choice texts and, in multi-select mode, the first two bitmap bytes) and the fast menu (title,
// typed text, the option texts and a 16-bit state word per option).
size_t keyboard_dialog_state_message(uint8_t* out, size_t capacity);
size_t select_dialog_state_message(uint8_t* out, size_t capacity);
size_t fast_dialog_state_message(uint8_t* out, size_t capacity);
// A received state, only while remote control of another console is on: 1 when it was applied,
// 0 for a malformed message, remote control off, a kind above 4, or a mirrored choice list that
// could not be made.
int apply_remote_dialog_state(const uint8_t* data, size_t size);
