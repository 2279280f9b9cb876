#pragma once
// REC and REM on the PATCH window's cells: patching the chosen head type from the typed text,
// unpatching heads and removing visualiser items.
#include <cstdint>

int patch_record_item(uint32_t item);
// Before ADD VDIM / REMOVE VDIM runs over the chosen cells: its progress counts from the start.
void begin_patch_vdim_run();
int patch_remove_item(uint32_t item);
// MOVE of a head from the source cell to the destination cell's channel (or the first free run
// from the destination head in the Heads and DMX views).
int patch_move_item(uint32_t destination, uint32_t source);
// COPY: in the Channels view the head goes to the destination channel; in the Heads and DMX views
// a clone goes to the first free run (or, copying programming, the destination head takes the
// source head's programming). Every new copy is marked.
int patch_copy_item(uint32_t destination, uint32_t source);
// The framework asks before a COPY whose destination is its source: a clone runs in place.
int patch_copy_in_place();
