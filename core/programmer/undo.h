#pragma once
// Undo and redo of programmer edits: a ring of four snapshots of the programmer channels, its FX,
// the selection with its stepping and highlight, and the programmer cue's times; a restore clears
// the programmer as CLEAR does and puts the snapshot back. A snapshot is taken BEFORE the first
// change of an edit gesture, so the first UNDO after an edit gives back the programmer as it was
// before that edit. The gesture ends with end_programmer_edit (encoder released, keypad entry
// done); the next change starts another.
#include <cstdint>

constexpr int undo_ring_size = 4;

extern bool undo_enabled;   // show setting; off: no snapshots and UNDO does nothing

// Called by every operation before it changes the programmer: the first call of a gesture takes
// the snapshot and sets programmer_edit_pending.
void note_programmer_edit();
// Stores the current programmer as the newest state to undo to; 1 when stored.
int push_undo_state();
// Ends the edit gesture.
void end_programmer_edit();
// An edit that is one UNDO step of its own, whatever gesture came before it: ends that gesture
// and takes the snapshot; end_programmer_edit after the change.
void begin_own_programmer_edit();
// UNDO, or REDO with redo set (SHIFT held). Posts "Undone", "Undone all", "Redone", "Redone all".
void undo_programmer(bool redo);
// Forgets every snapshot (show reset).
void clear_undo_ring();
// The selection of the newest snapshot that held one becomes the selection again; 1 when taken,
// 0 without snapshots or when one of its heads is no longer patched.
int reselect_from_undo();
// States UNDO can still go back to, and REDO forward to (tests and displays).
int undo_depth();
int redo_depth();
