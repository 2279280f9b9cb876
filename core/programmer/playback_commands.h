#pragma once
// A playback's select button pressed while a command waits for a target: REC records the
// programmer onto the playback's stack (a new stack on an empty slot), SET names the stack, REMOVE
// takes it off the playback, COPY and MOVE take it to the next playback pressed, transfer (SHIFT +
// SELECT) hands a running playback to another one, and INC brings its cue into the programmer.
#include <cstdint>

// 1 recorded; 0 refused (the refusal is on the command line). The status goes to
// operation_result_text.
int record_programmer_to_playback(uint16_t page, uint16_t p, bool replace);
// The typed text (at most 15 characters) names the stack; "Playback empty" without one.
int name_playback_stack(uint16_t page, uint16_t p);
// The playback SET chose with nothing typed, waiting for the keyboard's name; playback 0xFFFF
// while none waits.
struct PlaybackBeingNamed {
    uint16_t page = 0, playback = 0xFFFF;
};
extern PlaybackBeingNamed playback_being_named;
// Removes the stack from the page, deleting it when "Delete Cue Stacks on remove Playbacks" is on.
int remove_stack_on_playback(uint16_t page, uint16_t p);
// Each palette (or group) chosen in the window becomes a cue recorded onto the playback. 1.
int record_window_items_to_playback(uint16_t page, uint16_t p, int window);
// The same from the window the command took its source from: a palette window (0 for another
// window), or the group window.
int record_palettes_to_playback(uint16_t page, uint16_t p);
int record_groups_to_playback(uint16_t page, uint16_t p);
// A stored stack or cue, or an execute window's item, from the command's source window onto the
// playback; 0 when nothing was assigned.
int assign_item_to_playback(uint16_t page, uint16_t p);
// The press of playback p's select button in a command mode: 1 when the command took it.
int playback_select_command(uint16_t p);

// The text of the last operation, shown as the status.
extern char operation_result_text[120];
// Forgets a confirmation or choice of these commands that waits for its answer (the next select
// press on its playback, or the dialog's answer typed on the command line).
void forget_playback_command_dialog();
// "Confirmation requests" = "Never confirm".
extern bool never_confirm_removal;
// COPY, MOVE and transfer: the playback and page of the first press (0xFFFF none).
extern uint16_t command_source_playback;
extern uint16_t command_source_page;
// Recording multiple steps: the playback (and its page, 0 none yet) every REC press records into.
extern uint16_t multi_step_page;
extern uint16_t multi_step_playback;
// Or, taken from the CUE STACK (14) or STACK STORE (13) window, the stack they go into (0 none
// yet), that window and its next row.
extern uint16_t multi_step_stack;
extern uint16_t multi_step_window;
extern uint32_t multi_step_row;
