#include "apps/corvane-console/net_wiring.h"

#include "console/windows/popup_geometry.h"
#include "console/windows/remote_dialog_state.h"
#include "console/windows/remote_window_mirror.h"
#include "console/windows/window_records.h"
#include "console/windows/screen_table.h"
#include "core/engine/engine_events.h"
#include "core/files/settings_record.h"
#include "core/files/show_file_hooks.h"
#include "core/heads/heads_hooks.h"
#include "core/input/base_task.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/system_status.h"
#include "core/net/board_emulation.h"
#include "core/net/comms_dispatch.h"
#include "core/net/comms_links.h"
#include "core/net/comms_stage.h"
#include "core/net/consistency.h"
#include "core/net/console_list.h"
#include "core/net/file_transfer.h"
#include "core/net/item_sync.h"
#include "core/net/live_sync.h"
#include "core/net/master_slave.h"
#include "core/net/peer_trust.h"
#include "core/net/remote_input.h"
#include "core/net/remote_windows.h"
#include "core/net/setup_follow_ups.h"
#include "core/net/show_grab.h"
#include "core/net/sync_roles.h"
#include "core/net/vis_link.h"
#include "core/output/output_seams.h"
#include "core/show/cue_table.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/programmer_services.h"
#include "core/show/show_hooks.h"

namespace {

// The console windows over the links: what this console shows its clients, and what it shows as
// a client of another console.
void connect_window_mirror() {
    RemoteWindowHooks& h = remote_window_hooks();
    h.send_window_list = &send_mirror_window_list;
    h.send_windows = &send_mirror_windows;
    h.send_button_texts = &send_mirror_button_texts;
    h.send_open_dialogs = &send_mirror_dialogs;
    h.apply_window_state = &apply_mirror_window_state;
    h.apply_window_cell = &apply_mirror_window_cell;
    h.apply_window_title = &apply_mirror_window_title;
    h.apply_window_list = &apply_mirror_window_list;
    h.apply_button_texts = &apply_mirror_button_texts;
    h.apply_remote_dialog = [](const uint8_t* state, size_t size) { apply_remote_dialog_state(state, size); };
    h.apply_status_texts = &apply_mirror_status_texts;
    h.focus_mirrored_window = &focus_mirror_window;
    h.client_screen_count = &used_screen_count;
    h.window_grid = &mirror_window_grid;
    h.set_window_open = &set_mirror_window_open;
    h.store_client_window_size = &store_mirror_client_window_size;
    h.apply_window_extras = &apply_mirror_window_extras;
    h.map_dialog_pointer = [](uint16_t& y, uint16_t& x) {
        DialogRect point{int16_t(x), int16_t(y), int16_t(x), int16_t(y)};
        scale_rect_for_layout(point);
        x = uint16_t(point.left);
        y = uint16_t(point.top);
    };
    h.window_check_item = [](int window) { ensure_visible_window_cells(window); };
    h.mark_all_titles_for_resend = &mark_all_titles_for_resend;
}

}  // namespace

void connect_net_to_console() {
    // The board the on-screen panel plays is there from the program's start: what the core sends it
    // while it starts (the link's restart, the panel levels) must still reach it.
    emu_board_reset();
    set_subsystem_hook(SubsystemHook::reset_console_link_state, [](const HookArgs&) {
        reset_comms_links();
        reset_comms_stage();
        reset_console_list();
        reset_sync_watchdog();
        reset_master_slave();
        reset_item_sync();
        reset_show_grab();
        reset_live_sync();
        reset_consistency();
        reset_remote_windows();
        reset_window_mirror();
        return 0;
    });
    set_subsystem_hook(SubsystemHook::alloc_comms_buffers, [](const HookArgs&) {
        alloc_comms_buffers();
        return 1;
    });
    // a is 1 for a quit and 0 for a restart, b the shut-down's detail: the peers hear kind 2 when
    // the console goes for a software change, else 1, be it a quit or a restart.
    set_subsystem_hook(SubsystemHook::send_link_closing, [](const HookArgs& a) {
        send_console_closing(uint32_t(a.b) == shutdown_detail_installer ? 2 : 1);
        return 1;
    });
    set_subsystem_hook(SubsystemHook::close_comms_links, [](const HookArgs&) {
        close_comms_links();
        return 1;
    });
    // A console worked from here sends its pointer and button input to the console it works.
    // SET with two arrow keys on a slave: a resync, or (a 1) only the consistency walk.
    set_subsystem_hook(SubsystemHook::request_show_resync, [](const HookArgs& a) {
        if (a.a) return slave_resync_step(true);
        request_resync_from_master();
        return 1;
    });
    set_subsystem_hook(SubsystemHook::set_sync_to_master, [](const HookArgs& a) {
        set_setup_value(opt_show_data_sync_type, a.a ? 3 : 0);
        apply_sync_type_change();
        return 1;
    });
    set_subsystem_hook(SubsystemHook::linked_to_sync_master, [](const HookArgs&) { return sync_slave() && (show_sync_flags & 0x2) ? 1 : 0; });
    set_subsystem_hook(SubsystemHook::remote_display_active, [](const HookArgs&) { return remote_target_linked() ? 1 : 0; });
    set_subsystem_hook(SubsystemHook::linked_console_present, [](const HookArgs&) { return remote_target_linked() ? 1 : 0; });
    set_subsystem_hook(SubsystemHook::forward_input_to_linked_console, [](const HookArgs& a) {
        return forward_input_to_linked_console(remote_mouse, uint16_t(a.a), uint16_t(a.b), uint16_t(a.c), uint16_t(a.d));
    });
    set_subsystem_hook(SubsystemHook::forward_soft_button_to_linked_console, [](const HookArgs& a) {
        return forward_input_to_linked_console(remote_button, uint16_t(a.a), uint16_t(a.b), uint16_t(a.c), 0);
    });
    set_subsystem_hook(SubsystemHook::forward_button_value_to_linked_console, [](const HookArgs& a) {
        return forward_input_to_linked_console(remote_button_value, uint16_t(a.a), uint16_t(int16_t(a.b)), 0, 0);
    });
    // Keys, faders and wing input go to the worked console, aimed at the window in front here
    // (which mirrors the console's focused one).
    // A PC key may name its own target (d: the dialog open here); its last word is the key's own.
    set_subsystem_hook(SubsystemHook::forward_key_to_linked_console, [](const HookArgs& a) {
        uint16_t target = uint16_t(call_hook(SubsystemHook::current_window_id));
        if (a.a == remote_pc_key && a.d) return forward_input_to_linked_console(remote_pc_key, uint16_t(a.d), uint16_t(a.b), uint16_t(a.c), 0);
        return forward_input_to_linked_console(uint16_t(a.a), target, uint16_t(a.b), uint16_t(a.c), uint16_t(a.d));
    });
    connect_window_mirror();
    // The multi-console link state (0x2 connected, 0x4 synchronised, 0x20 remote control stopped).
    set_subsystem_hook(SubsystemHook::set_link_state_bits, [](const HookArgs& a) {
        show_sync_flags |= uint32_t(a.a);
        return 1;
    });
    set_subsystem_hook(SubsystemHook::send_message_to_linked_consoles, [](const HookArgs& a) {
        return send_message_to_session_consoles(uint16_t(a.a), uint32_t(a.b), a.text);
    });
    // Only peers the trust registry knows may pop messages up or drive playback sync.
    output_hooks.is_linked_console = [](uint32_t address) { return peer_is_trusted(address) ? 1 : 0; };
    output_hooks.is_session_console = &console_in_session;
    output_hooks.is_session_slave = [] { return ms_state == ms_slave ? 1 : 0; };
    output_hooks.handle_console_request = &queue_console_request;
    output_hooks.record_console_reply = &queue_console_hello;
    set_base_stage_function(BaseStage::comms_check, &comms_link_tick);
    set_base_stage_function(BaseStage::check_consoles, &check_consoles_tick);
    set_base_stage_function(BaseStage::check_em_board, &emu_board_tick);
    set_base_stage_function(BaseStage::check_multi_prog, &check_sync_link);
    // The master/slave election and the fade of a takeover snapshot.
    set_base_stage_function(BaseStage::check_ms_state, &ms_state_tick);
    // A slave fetches its master's show before it follows it item by item.
    set_base_stage_function(BaseStage::check_show_sync, &show_sync_tick);
    set_subsystem_hook(SubsystemHook::stop_kftp_thread, [](const HookArgs&) {
        finish_show_grab();
        stop_kftp_thread();
        return 1;
    });
    set_base_stage_function(BaseStage::hot_takeover, &hot_takeover_fade_tick);
    // A peer's channel-word request is answered from the engine's channel sources.
    engine::engine_event_handlers().link_channel_sources_read = &answer_channel_word_request;
    // The engine saw a master's DMX vanish (kind 1) or another console's reappear (kind 0); a
    // console request to save, demote or (un)inhibit comes the same way, with its request word.
    engine::engine_event_handlers().handle_takeover_input = &apply_takeover_event;
    // Only a console the trust registry knows may make the engine give up a universe.
    engine::engine_hooks().takeover_peer_known = [](uint32_t address) { return peer_is_trusted(address); };
    // A slave or disabled state kept in the status file is entered again at load.
    settings_record_hooks.set_ms_state = [](uint32_t state) {
        saved_ms_state = state;
        set_ms_state(state);
    };
    // The status file names every show file written; the hello names the same one.
    static void (*write_status_name)(const char*) = nullptr;
    write_status_name = show_file_hooks.save_status_file;
    show_file_hooks.save_status_file = [](const char* show) {
        note_saved_show(show);
        if (write_status_name) write_status_name(show);
    };
    // A saved show is announced to the consoles, and answers a pending request to fetch it; so
    // does a save that failed, with the old stamp.
    show_file_hooks.send_console_status = [](bool saved) { answer_show_save_request(saved); };
    // Cue edits and removals go to the master or the slaves; a slave out of step may not edit.
    playback_hooks().cue_changed = [](uint16_t cue) { cue_changed(cue); };
    playback_hooks().check_sync_allowed = [] { return check_sync_allowed() == 1; };
    set_subsystem_hook(SubsystemHook::check_sync_allowed, [](const HookArgs&) { return check_sync_allowed(); });
    show_hooks().send_remove_cue = [](uint32_t cue) { return send_cue_removal(cue); };
    show_hooks().cue_stack_changed = [](uint32_t stack) { return sync_cue_stack_changed(stack); };
    show_hooks().send_remove_cue_stack = [](uint32_t stack) { return send_cue_stack_removal(stack); };
    show_hooks().group_changed = [](uint32_t group) { return sync_group_changed(group); };
    show_hooks().send_remove_group = [](uint32_t group) { return send_group_removal(group); };
    show_hooks().send_remove_grid = [](uint32_t grid) { return send_grid_removal(grid); };
    show_hooks().page_changed = [](uint32_t page) { return sync_page_changed(page); };
    show_hooks().send_remove_key_macro = [](uint32_t macro) { return send_key_macro_removal(macro); };
    show_hooks().send_remove_layout_item = [](uint32_t id, int32_t ct) {
        return send_removal_command(16, id, ct);
    };
    show_hooks().layout_item_changed = [](uint32_t item) { return sync_layout_item_changed(item); };
    show_hooks().media_text_changed = [](uint32_t text) { text_changed(text); };
    show_hooks().grid_changed = [](uint32_t grid) { return sync_grid_changed(grid); };
    show_hooks().wave_changed = [](uint32_t wave) { return sync_wave_changed(wave); };
    show_hooks().send_remove_wave = [](uint32_t wave) { return send_wave_removal(wave); };
    show_hooks().send_remove_page = [](uint32_t page, uint16_t value) { return send_page_removal(page, value); };
    // An unpatched channel leaves the linked visualisers' rigs.
    show_hooks().send_remove_channel = [](uint32_t channel) { return send_channel_removal(channel); };
    // A slave that tries to change its patch fetches the master's show again.
    show_hooks().slave_patch_changed = &slave_patch_changed;
    // A channel's patch offset set by UPDATE reaches the slaves and visualisers with its patch record.
    show_hooks().lamp_state_changed = [](uint32_t channel) { lamp_state_changed(channel); };
    heads_hooks().send_remove_personality = [](uint32_t id) { return send_personality_removal(id); };
    // A changed camera view or visualiser source reaches the linked visualisers.
    show_hooks().send_sync_status_to_links = [] { send_vis_view_to_links(); };
    playback_hooks().palette_changed = [](uint16_t palette) { return sync_palette_changed(palette); };
    // A step that starts on a playback-synced console marks its cue's channels for the others.
    playback_hooks().sync_mark_cue_channels = [](uint16_t cue) {
        mark_cue_channels_for_recalc(cue <= max_cue_number ? cue_table[cue] : nullptr);
    };
    playback_hooks().send_remove_palette = [](uint16_t palette) { send_remove_palette(palette); };
    set_subsystem_hook(SubsystemHook::key_macro_changed, [](const HookArgs& a) {
        sync_key_macro_changed(uint32_t(a.a));
        return 1;
    });
    set_subsystem_hook(SubsystemHook::format_net_status, [](const HookArgs& a) {
        if (a.out && a.out_size) format_ms_state(a.out, unsigned(a.out_size));
        return 1;
    });
}
