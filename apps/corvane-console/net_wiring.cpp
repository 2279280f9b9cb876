#include "apps/corvane-console/net_wiring.h"

#include "core/input/base_task.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/system_status.h"
#include "core/net/board_emulation.h"
#include "core/net/comms_dispatch.h"
#include "core/net/comms_links.h"
#include "core/net/comms_stage.h"
#include "core/net/console_list.h"
#include "core/net/peer_trust.h"
#include "core/net/remote_input.h"
#include "core/net/sync_roles.h"
#include "core/output/output_seams.h"

void connect_net_to_console() {
    set_subsystem_hook(SubsystemHook::reset_console_link_state, [](const HookArgs&) {
        reset_comms_links();
        reset_comms_stage();
        reset_console_list();
        emu_board_reset();
        reset_sync_watchdog();
        return 0;
    });
    set_subsystem_hook(SubsystemHook::alloc_comms_buffers, [](const HookArgs&) {
        alloc_comms_buffers();
        return 1;
    });
    // a is 1 for a normal quit; a quit without the normal-quit mark tells the peers kind 2.
    set_subsystem_hook(SubsystemHook::send_link_closing, [](const HookArgs& a) {
        send_console_closing(a.a ? 1 : 2);
        return 1;
    });
    set_subsystem_hook(SubsystemHook::close_comms_links, [](const HookArgs&) {
        close_comms_links();
        return 1;
    });
    // A console worked from here sends its pointer and button input to the console it works.
    set_subsystem_hook(SubsystemHook::remote_display_active, [](const HookArgs&) { return remote_display_active() ? 1 : 0; });
    set_subsystem_hook(SubsystemHook::forward_input_to_linked_console, [](const HookArgs& a) {
        return forward_remote_input({uint16_t(a.a), remote_mouse, uint16_t(a.b), uint16_t(a.c), uint16_t(a.d)});
    });
    set_subsystem_hook(SubsystemHook::forward_soft_button_to_linked_console, [](const HookArgs& a) {
        return forward_remote_input({uint16_t(a.a), remote_button, uint16_t(a.b), uint16_t(a.c), 0});
    });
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
    output_hooks.handle_console_request = &queue_console_request;
    output_hooks.record_console_reply = &queue_console_hello;
    // SETUP's status view: "Comms 1" to "Comms 4" are the links, "Console 1" to "Console 8" the
    // consoles heard.
    SystemStatusSources status;
    status.other_value = [](int item, char* dst) {
        if (item >= 52 && item <= 55) link_status_text(item - 52, dst, 256);
        if (item >= 58 && item <= 65) console_list_text(item - 58, dst, 256);
    };
    set_system_status_sources(status);
    set_base_stage_function(BaseStage::comms_check, &comms_link_tick);
    set_base_stage_function(BaseStage::check_consoles, &check_consoles_tick);
    set_base_stage_function(BaseStage::check_em_board, &emu_board_tick);
    set_base_stage_function(BaseStage::check_multi_prog, &check_sync_link);
}
