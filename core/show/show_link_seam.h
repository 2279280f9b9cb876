#pragma once
// Calls the show data model makes into subsystems built elsewhere: the multi-console link, the
// external visualiser links, the media servers, the control heads, the fader configuration, the
// console windows and the head index. Each is a plain function here that counts its calls (and
// keeps the last argument) so tests can see them; the owning subsystem replaces the body when it
// lands. The link states the model reads are plain variables.
#include <cstdint>

struct ShowLinkCalls {
    uint32_t slave_patch_refused = 0;
    uint32_t send_remove_personality = 0;
    uint32_t last_removed_personality = 0;
    uint32_t send_capture_head_removed = 0;
    uint32_t send_capture_select = 0;
    int32_t last_capture_select = 0;
    uint32_t link_media_server_heads = 0;
    uint32_t find_lamp_control_head = 0;
    uint32_t rebuild_osc_heads = 0;
    uint32_t rebuild_midi_out_heads = 0;
    uint32_t configure_fader = 0;
    uint32_t mark_all_windows_dirty = 0;
    uint32_t mark_data_windows_dirty = 0;
    uint32_t mark_window_dirty = 0;
    uint32_t rdm_selection_handover = 0;
    uint32_t group_changed = 0;
    uint32_t send_remove_cue = 0;
    uint32_t send_remove_cue_stack = 0;
    uint32_t page_changed = 0;
    uint32_t cue_stack_changed = 0;
    uint32_t grid_changed = 0;
    uint32_t send_remove_grid = 0;
    uint32_t send_remove_automation = 0;
    uint32_t last_removed_item = 0;  // the id of the last item announced as removed
};
extern ShowLinkCalls show_link_calls;
void clear_show_link_calls();

// Multi-console link: the console is a slave of the show-data sync.
extern bool sync_slave_state;
// External visualiser link type; 4 = the Capture link.
extern uint16_t vis_link_type;
// RDM device view mode: 1 and 2 take the selection.
extern uint16_t rdm_state_word;
// Set by patch operations for the timed autosave.
extern bool show_changed_mark;

// On a slave reports "Slave cannot change patch"; always 1.
int slave_patch_refused();
void send_remove_personality(uint32_t id);
void send_capture_head_removed(uint32_t ch);
void send_capture_select(int32_t head_number);
void link_media_server_heads();
void find_lamp_control_head();
void rebuild_osc_heads();
void rebuild_midi_out_heads();
void configure_fader(uint32_t fader);
void mark_all_windows_dirty();
void mark_data_windows_dirty();
void mark_window_dirty(uint32_t window);
// The head index's loaded marks (core/heads/head_index.h).
void mark_loaded_head_files();
void rdm_take_selection(uint32_t ch);
// Change hook of the show-data sync for a recorded or copied group.
void group_changed(uint32_t n);
void send_remove_cue(uint32_t n);
void send_remove_cue_stack(uint32_t n);
void page_changed(uint32_t page);
void cue_stack_changed(uint32_t n);
void send_remove_grid(uint32_t n);
// Announces a removed show item (kind 16: a layout item) with its id and change counter.
void send_remove_automation(uint32_t kind, uint32_t id, int32_t change_counter);

// Network port addresses of a universe (0-based) and whether it has network output or input.
uint32_t universe_output_port_address(uint32_t universe);
uint32_t universe_input_port_address(uint32_t universe);
bool universe_has_network_output(uint32_t universe);
bool universe_has_network_input(uint32_t universe);

// The window framework's confirmation: the first call shows the question and returns a pending
// result; the answer re-enters the operation. Until the dialog exists every question is taken as
// confirmed (1) and the last one is kept for tests.
int confirm_window_action(uint32_t window, const char* question);
const char* last_confirm_question();
