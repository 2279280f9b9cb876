#include "apps/corvane-console/engine_wiring.h"

#include "core/files/settings_to_engine.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_state.h"
#include "core/engine/engine_thread.h"
#include "core/input/base_task.h"
#include "core/input/engine_tick_source.h"
#include "core/input/subsystem_hooks.h"
#include "core/output/artnet.h"
#include "core/output/engine_senders.h"
#include "core/show/media_server_seam.h"

namespace {

int size_engine(const HookArgs& args) {
    engine::set_engine_universe_capacity(uint32_t(args.a > 0 ? args.a : 1));
    return 0;
}

int start_engine(const HookArgs&) {
    install_network_senders();
    return engine::start_engine() ? 1 : 0;
}

int stop_engine(const HookArgs&) {
    engine::stop_engine();
    return 0;
}

int post_settings(const HookArgs&) { return post_settings_to_engine(); }

// Patching a media server looks for its node among the Art-Net nodes that answered our polls.
uint32_t find_artnet_node(const char* text, uint32_t* address) {
    const int found = find_artnet_node_by_name(text, address);
    return found > 0 ? uint32_t(found) : 0;
}

int handle_engine_events() { return engine::process_engine_events(); }

int write_engine_events() {
    engine::flush_engine_event_log();
    return 0;
}

}  // namespace

void connect_engine_to_console() {
    set_subsystem_hook(SubsystemHook::post_universe_count, &size_engine);
    set_subsystem_hook(SubsystemHook::start_engine_thread, &start_engine);
    set_subsystem_hook(SubsystemHook::stop_engine_thread, &stop_engine);
    set_subsystem_hook(SubsystemHook::engine_post_settings, &post_settings);
    set_network_node_finder(&find_artnet_node);
    // The engine counts its ticks from its own start, just before the log opens, so the log's
    // reset has nothing to do: the GUI never writes the engine's counter.
    set_engine_tick_source(&engine::engine_tick_for_log, nullptr);
    set_base_stage_function(BaseStage::bk_event, &handle_engine_events);
    set_base_stage_function(BaseStage::write_events, &write_engine_events);
}
