#include "core/show/show_link_seam.h"
#include "core/show/channel_slots.h"

#include <cstdio>

#include "core/engine/control_surface.h"
#include "core/input/command_line_messages.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/show_hooks.h"

bool sync_slave_state = false;
uint16_t vis_patch_mode = 0;
bool show_changed_mark = false;
uint32_t patch_change_count = 0;

int slave_patch_refused() {
    patch_changed |= patch_changed_layout;
    if (!sync_slave_state) {
        ++patch_change_count;
        return 1;
    }
    post_command_line_message("Slave cannot change patch", true);
    if (auto f = show_hooks().slave_patch_changed) f();
    return 1;
}

void send_capture_head_removed(uint32_t ch) {
    if (auto f = show_hooks().send_capture_head_removed) f(ch);
}
void notify_capture_patch(uint32_t ch) {
    if (auto f = show_hooks().send_capture_patch) f(ch);
}
void send_capture_select(int32_t head_number) {
    if (auto f = show_hooks().send_capture_select) f(head_number);
}
void link_media_server_heads() {
    if (auto f = show_hooks().link_media_server_heads) f();
}
void rebuild_osc_heads() {
    if (auto f = show_hooks().rebuild_osc_heads) f();
}
void configure_fader(uint32_t wing) { engine::configure_wing_faders(wing); }
void request_all_windows_redraw() { call_hook(SubsystemHook::mark_all_windows_dirty); }
void request_data_windows_redraw() {
    if (auto f = show_hooks().mark_data_windows_dirty) f();
}
void request_window_redraw(uint32_t window) { call_hook(SubsystemHook::mark_window_dirty, int(window)); }
void rdm_take_selection(uint32_t ch) {
    if (auto f = show_hooks().rdm_take_selection) f(ch);
}
int group_changed(uint32_t n) {
    auto f = show_hooks().group_changed;
    return f ? f(n) : 0;
}
int send_remove_cue(uint32_t n) {
    auto f = show_hooks().send_remove_cue;
    return f ? f(n) : 0;
}
int send_remove_cue_stack(uint32_t n) {
    auto f = show_hooks().send_remove_cue_stack;
    return f ? f(n) : 0;
}
int send_remove_key_macro(uint32_t n) {
    auto f = show_hooks().send_remove_key_macro;
    return f ? f(n) : 0;
}
int page_changed(uint32_t page) {
    auto f = show_hooks().page_changed;
    return f ? f(page) : 0;
}
int cue_stack_changed(uint32_t n) {
    auto f = show_hooks().cue_stack_changed;
    return f ? f(n) : 0;
}
int wave_changed(uint32_t wave) {
    auto f = show_hooks().wave_changed;
    return f ? f(wave) : 0;
}
int send_remove_wave(uint32_t wave) {
    auto f = show_hooks().send_remove_wave;
    return f ? f(wave) : 0;
}
int send_remove_page(uint32_t page, uint16_t value) {
    auto f = show_hooks().send_remove_page;
    return f ? f(page, value) : 0;
}
int send_remove_channel(uint32_t channel) {
    auto f = show_hooks().send_remove_channel;
    return f ? f(channel) : 0;
}
int send_remove_grid(uint32_t n) {
    auto f = show_hooks().send_remove_grid;
    return f ? f(n) : 0;
}
int send_remove_layout_item(uint32_t id, int32_t change_counter) {
    auto f = show_hooks().send_remove_layout_item;
    return f ? f(id, change_counter) : 0;
}
void send_sync_status_to_links() {
    if (auto f = show_hooks().send_sync_status_to_links) f();
}

uint32_t universe_output_port_address(uint32_t u) {
    auto f = show_hooks().universe_output_port_address;
    return f ? f(u) : 0;
}
uint32_t universe_input_port_address(uint32_t u) {
    auto f = show_hooks().universe_input_port_address;
    return f ? f(u) : 0;
}
bool universe_has_network_output(uint32_t u) {
    auto f = show_hooks().universe_has_network_output;
    return f && f(u);
}
bool universe_has_network_input(uint32_t u) {
    auto f = show_hooks().universe_has_network_input;
    return f && f(u);
}

int confirm_window_action(uint32_t window, const char* question) {
    if (auto f = show_hooks().confirm_window_action) return f(window, question);
    // Nobody can answer: a destructive step is never taken on the operator's behalf.
    char text[200];
    std::snprintf(text, sizeof text, "Not confirmed: %s", question ? question : "");
    post_command_line_message(text, true);
    return 0;
}
