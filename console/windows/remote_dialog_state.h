#pragma once
// The dialog-state mirror: what this console tells a console that remote-controls it about its
// dialogs, and how a received state opens or closes the local copy of the other console's dialog.
#include <cstddef>
#include <cstdint>

// The confirm dialog's state message (open: question and typed text); its size, 0 when out is
// too small.
size_t confirm_dialog_state_message(uint8_t* out, size_t capacity);
// A received state, only while remote control of another console is on: 1 when it was applied,
// 0 for a malformed message, remote control off, or a dialog this console cannot mirror.
int apply_remote_dialog_state(const uint8_t* data, size_t size);
