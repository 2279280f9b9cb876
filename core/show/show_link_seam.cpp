#include "core/show/show_link_seam.h"

#include <cstdio>

#include "core/input/command_line_messages.h"

ShowLinkCalls show_link_calls{};
bool sync_slave_state = false;
uint16_t vis_link_type = 0;
uint16_t rdm_state_word = 0;
bool show_changed_mark = false;

void clear_show_link_calls() { show_link_calls = ShowLinkCalls{}; }

int slave_patch_refused() {
    ++show_link_calls.slave_patch_refused;
    if (sync_slave_state) post_command_line_message("Slave cannot change patch", true);
    return 1;
}

void send_remove_personality(uint32_t id) {
    ++show_link_calls.send_remove_personality;
    show_link_calls.last_removed_personality = id;
}

void send_capture_head_removed(uint32_t) { ++show_link_calls.send_capture_head_removed; }

void send_capture_select(int32_t head_number) {
    ++show_link_calls.send_capture_select;
    show_link_calls.last_capture_select = head_number;
}

void link_media_server_heads() { ++show_link_calls.link_media_server_heads; }
void find_lamp_control_head() { ++show_link_calls.find_lamp_control_head; }
void rebuild_osc_heads() { ++show_link_calls.rebuild_osc_heads; }
void rebuild_midi_out_heads() { ++show_link_calls.rebuild_midi_out_heads; }
void configure_fader(uint32_t) { ++show_link_calls.configure_fader; }
void mark_all_windows_dirty() { ++show_link_calls.mark_all_windows_dirty; }
void mark_data_windows_dirty() { ++show_link_calls.mark_data_windows_dirty; }
void mark_window_dirty(uint32_t) { ++show_link_calls.mark_window_dirty; }
void rdm_take_selection(uint32_t) { ++show_link_calls.rdm_selection_handover; }

uint32_t universe_output_port_address(uint32_t) { return 0; }
uint32_t universe_input_port_address(uint32_t) { return 0; }
bool universe_has_network_output(uint32_t) { return false; }
bool universe_has_network_input(uint32_t) { return false; }

namespace {
char confirm_question[200];
}

int confirm_window_action(uint32_t, const char* question) {
    std::snprintf(confirm_question, sizeof confirm_question, "%s", question ? question : "");
    return 1;
}

const char* last_confirm_question() { return confirm_question; }

void group_changed(uint32_t) { ++show_link_calls.group_changed; }
void send_remove_cue(uint32_t) { ++show_link_calls.send_remove_cue; }
void send_remove_cue_stack(uint32_t) { ++show_link_calls.send_remove_cue_stack; }
void page_changed(uint32_t) { ++show_link_calls.page_changed; }
void cue_stack_changed(uint32_t) { ++show_link_calls.cue_stack_changed; }
void send_remove_grid(uint32_t) { ++show_link_calls.send_remove_grid; }
void send_remove_automation(uint32_t, uint32_t id, int32_t) {
    ++show_link_calls.send_remove_automation;
    show_link_calls.last_removed_item = id;
}
