#include "apps/corvane-console/vis_wiring.h"

#include <algorithm>
#include <vector>

#include "core/engine/engine_hooks.h"
#include "core/engine/engine_tick.h"
#include "core/input/base_task.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/palettes.h"
#include "core/show/show_hooks.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_types.h"
#include "vis/plot/plot_box.h"
#include "vis/console_levels.h"
#include "vis/dmx_image.h"
#include "vis/room_slots.h"
#include "vis/room_update.h"
#include "vis/settings.h"
#include "vis/vis_hooks.h"
#include "vis/window/vis_window_control.h"

namespace {

// The engine publishes its frames once per step under its own lock; the rooms copy them from there.
uint32_t read_engine_frame(VisFrame frame, uint8_t* dst, uint32_t count) {
    engine::PublishedFrame which = engine::PublishedFrame::output;
    if (frame == VisFrame::dmx_input) which = engine::PublishedFrame::dmx_input;
    else if (frame == VisFrame::preview_output) which = engine::PublishedFrame::preview_output;
    return engine::read_published_frame(which, 1, dst, count);
}

// A focus from the visualiser: the values go into the programmer for the selected heads as one
// unnamed position palette that nothing refers to afterwards.
void apply_focus_entries(const FocusEntry* entries, uint32_t count) {
    std::vector<PaletteEntry> list;
    list.reserve(count);
    for (uint32_t i = 0; i < count; ++i) list.push_back({entries[i].channel, entries[i].value, 0, 0});
    std::stable_sort(list.begin(), list.end(), [](const PaletteEntry& a, const PaletteEntry& b) { return a.channel < b.channel; });
    Palette object{};
    object.id = palette_id(2, 0);
    object.flags = 1;
    object.entry_count = uint32_t(list.size());
    object.capacity = object.entry_count;
    object.entries = list.data();
    apply_palette_to_selected_heads(object.id, ~uint64_t(0), false, &object, nullptr);
}

}  // namespace

void connect_visualiser_to_console() {
    vis_hooks().apply_focus_entries = &apply_focus_entries;
    vis_hooks().read_dmx_frame = &read_engine_frame;
    engine::EngineHooks& e = engine::engine_hooks();
    e.vis_set_dmx_buffer = &vis_set_dmx_buffer;
    e.vis_live_dmx_buffer = &vis_set_preview_dmx_buffer;
    ShowHooks& s = show_hooks();
    s.vis_update_group = &vis_group_changed;
    s.vis_remove_group = &vis_group_removed;
    set_subsystem_hook(SubsystemHook::vis_reset_settings, [](const HookArgs&) { return vis_reset_settings(); });
    set_subsystem_hook(SubsystemHook::vis_reduce_gpu_queue, [](const HookArgs&) { return vis_reduce_gpu_queue(); });
    set_base_stage_function(BaseStage::vis, &vis_update_rooms);
    register_window_box(plot_window_id, &make_plot_box);
    WindowHooks& w = window_hooks();
    w.show_visualiser = &vis_show_window;
    w.toggle_visualiser = &vis_toggle_window;
    w.show_old_visualiser = &vis_show_old_window;
    w.reset_visualiser_position = &vis_reset_window_position;
    w.visualiser_shown = &vis_window_shown;
}
