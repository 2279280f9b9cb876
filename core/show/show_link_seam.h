#pragma once
// Calls the show data model makes into subsystems above it or not built yet: the multi-console
// link, the external visualiser links, the media servers, the control heads, the console windows
// and the RDM view. Each goes through a show hook
// (core/show/show_hooks.h) or, for the shell's window marks, a subsystem hook
// (core/input/subsystem_hooks.h); unconnected, it does nothing. The link states the model reads
// are plain variables until their owners are built.
#include <cstdint>

// Multi-console link: the console is a slave of the show-data sync.
extern bool sync_slave_state;
// The visualiser patch mode: 1 sends the selection to Capture, 4 also applies what Capture sends.
extern uint16_t vis_patch_mode;
// Set by patch operations for the timed autosave.
extern bool show_changed_mark;

// Patch changes made on this console while it was no slave; the console hello and the master's
// patch announcement carry it, and a slave takes its master's with the master's show.
extern uint32_t patch_change_count;
// Called before every patch change: a console that is no slave counts it; a slave reports "Slave
// cannot change patch" and falls out of step, so that it fetches its master's show again.
// Always 1.
int slave_patch_refused();
void send_capture_head_removed(uint32_t ch);
void send_capture_select(int32_t head_number);
// A head just patched at the channel, for the Capture visualiser.
void notify_capture_patch(uint32_t ch);
void link_media_server_heads();
void rebuild_osc_heads();
// Re-applies the configuration of a wing's faders (the fader control surface's own).
void configure_fader(uint32_t wing);
// Redraw marks of the console windows (the window framework's, through the program's hooks).
void request_all_windows_redraw();
void request_data_windows_redraw();
void request_window_redraw(uint32_t window);
// The RDM device view takes the selection in its modes 1 and 2.
void rdm_take_selection(uint32_t ch);
// Change hook of the show-data sync for a recorded or copied group.
int group_changed(uint32_t n);
int send_remove_cue(uint32_t n);
int send_remove_cue_stack(uint32_t n);
int send_remove_key_macro(uint32_t n);
int page_changed(uint32_t page);
int cue_stack_changed(uint32_t n);
// An FX wave read in from a wave file: the show-data sync sends it to the other consoles.
int wave_changed(uint32_t wave);
// Removal announcements of a freed wave, an emptied page (with the caller's second number) and a
// channel about to be unpatched.
int send_remove_wave(uint32_t wave);
int send_remove_page(uint32_t page, uint16_t value);
int send_remove_channel(uint32_t channel);
int send_remove_grid(uint32_t n);
// Announces a layout item's removal with its id and change counter.
int send_remove_layout_item(uint32_t id, int32_t change_counter);
// The show-sync status (visualiser view and source) to every sync peer.
void send_sync_status_to_links();

// Network port addresses of a universe (0-based) and whether it has network output or input;
// 0 and false while the network settings are not connected.
uint32_t universe_output_port_address(uint32_t universe);
uint32_t universe_input_port_address(uint32_t universe);
bool universe_has_network_output(uint32_t universe);
bool universe_has_network_input(uint32_t universe);

// The window framework's confirmation: 1 when the operator confirmed. The first call shows the
// question and returns a pending result; the answer re-enters the operation. Without the dialog
// nothing can be asked, so the question counts as declined (0): the operation leaves the show as
// it was and the command line says what was not done.
int confirm_window_action(uint32_t window, const char* question);
