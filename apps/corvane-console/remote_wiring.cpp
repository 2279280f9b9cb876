#include "apps/corvane-console/remote_wiring.h"

#include <cstring>

#include "core/engine/engine_events.h"
#include "core/input/base_task.h"
#include "core/input/subsystem_hooks.h"
#include "core/remote/automations.h"
#include "core/remote/midi_input.h"
#include "core/remote/midi_port.h"
#include "core/remote/osc_input.h"
#include "core/remote/osc_output.h"
#include "core/remote/remote_ports.h"
#include "core/remote/remote_sync.h"
#include "core/remote/remote_text.h"
#include "core/remote/scheduled_automations.h"
#include "core/remote/tcnet.h"

namespace {

void (*outputs_input_read)(uint32_t, uint32_t, const uint8_t*, uint32_t) = nullptr;

void chained_dmx_input_read(uint32_t request, uint32_t first, const uint8_t* bytes, uint32_t count) {
    if (request == automation_dmx_request) store_automation_dmx_input(first, bytes, count);
    else if (outputs_input_read) outputs_input_read(request, first, bytes, count);
}

}  // namespace

void connect_remote_to_console() {
    using H = SubsystemHook;
    set_subsystem_hook(H::send_osc_text, [](const HookArgs& a) { return send_osc_text(a.text); });
    set_subsystem_hook(H::run_remote_command_text, [](const HookArgs& a) {
        if (!a.text) return 0;
        const size_t length = a.a > 0 ? size_t(a.a) : std::strlen(a.text);
        return parse_remote_text(a.text, length);
    });
    set_subsystem_hook(H::send_sync_dbo_state, [](const HookArgs& a) { return send_remote_dbo(a.a != 0); });
    set_subsystem_hook(H::handle_midi_message, [](const HookArgs& a) {
        return handle_midi_input(uint32_t(a.a), reinterpret_cast<const uint8_t*>(a.text), a.text ? a.out_size : 0);
    });
    set_subsystem_hook(H::handle_msc_message, [](const HookArgs& a) {
        return handle_msc_input(reinterpret_cast<const uint8_t*>(a.text), a.text ? a.out_size : 0);
    });
    set_subsystem_hook(H::format_timecode_status, [](const HookArgs& a) {
        format_timecode_status(a.out, a.out_size);
        return 1;
    });
    install_remote_playback_sync();
    set_base_stage_function(BaseStage::check_remote_send, &send_remote_status_round);
    set_base_stage_function(BaseStage::remote_ethernet, &receive_remote_commands);
    set_base_stage_function(BaseStage::serial_ports, &receive_serial_remote_commands);
    set_base_stage_function(BaseStage::osc, &run_osc_stage);
    set_base_stage_function(BaseStage::tcnet, &tcnet_tick);
    set_subsystem_hook(H::automation_has_events, [](const HookArgs& a) { return automation_type_exists(uint32_t(a.a)) ? 1 : 0; });
    set_subsystem_hook(H::run_automation_events,
                       [](const HookArgs& a) { return run_automations_of_type(uint32_t(a.a), uint32_t(a.b)); });
    set_base_stage_function(BaseStage::autom, [] {
        scheduled_automations_stage();
        return check_automation_triggers();
    });
    // The DMX input copy of the automations shares the engine's answer with the OUTPUTS window.
    engine::EngineEventHandlers& events = engine::engine_event_handlers();
    if (events.dmx_input_read != &chained_dmx_input_read) {
        outputs_input_read = events.dmx_input_read;
        events.dmx_input_read = &chained_dmx_input_read;
    }
    set_base_stage_function(BaseStage::check_external_midi, [] { return poll_midi_input() ? 1 : 0; });
}
