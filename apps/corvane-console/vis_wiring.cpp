#include "apps/corvane-console/vis_wiring.h"

#include "core/engine/engine_hooks.h"
#include "core/engine/engine_tick.h"
#include "core/input/base_task.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/show_hooks.h"
#include "vis/dmx_image.h"
#include "vis/room_slots.h"
#include "vis/room_update.h"
#include "vis/vis_hooks.h"

namespace {

// The engine publishes its frames once per step under its own lock; the rooms copy them from there.
uint32_t read_engine_frame(VisFrame frame, uint8_t* dst, uint32_t count) {
    engine::PublishedFrame which = engine::PublishedFrame::output;
    if (frame == VisFrame::dmx_input) which = engine::PublishedFrame::dmx_input;
    else if (frame == VisFrame::preview_output) which = engine::PublishedFrame::preview_output;
    return engine::read_published_frame(which, 1, dst, count);
}

}  // namespace

void connect_visualiser_to_console() {
    vis_hooks().read_dmx_frame = &read_engine_frame;
    engine::EngineHooks& e = engine::engine_hooks();
    e.vis_set_dmx_buffer = &vis_set_dmx_buffer;
    e.vis_live_dmx_buffer = &vis_set_preview_dmx_buffer;
    ShowHooks& s = show_hooks();
    s.vis_update_group = &vis_group_changed;
    s.vis_remove_group = &vis_group_removed;
    set_subsystem_hook(SubsystemHook::vis_reset_settings, [](const HookArgs&) { return vis_reset_settings(); });
    set_base_stage_function(BaseStage::vis, &vis_update_rooms);
}
