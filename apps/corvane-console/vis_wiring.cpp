#include "core/remote/wyg_link.h"
#include "apps/corvane-console/vis_wiring.h"
#include "console/shell/main_window.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_tick.h"
#include "core/input/base_task.h"
#include "core/input/subsystem_hooks.h"
#include "console/shell/panel_modes.h"
#include "console/windows/icon_cache.h"
#include "console/windows/icon_library.h"
#include "console/windows/soft_button_faces.h"
#include "core/files/icon_files.h"
#include "console/windows/window_messages.h"
#include "core/net/comms_links.h"
#include "core/net/vis_link.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/playback_legend_text.h"
#include "core/show/show_hooks.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_types.h"
#include "hosted/plot_box.h"
#include "vis/media_live_pictures.h"
#include "vis/preview_images.h"
#include "vis/console_levels.h"
#include "vis/dmx_image.h"
#include "vis/focus_line.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/room_update.h"
#include "vis/settings.h"
#include "vis/vis_hooks.h"
#include "hosted/vis_box.h"
#include "vis/window/vis_window_control.h"
#include "console/media/capture_link.h"
#include "core/input/setup_options.h"
#include "core/remote/position_tracker.h"
#include "console/media/media_servers.h"

#include <QCoreApplication>
#include <QImage>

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
    Palette object = selection_object(list.data(), uint32_t(list.size()));
    apply_palette_object(&object);
}

// The focus line travels between the visualiser and the linked consoles.
void send_focus_line(const FocusLineRecord& r) {
    const float values[6] = {r.x, r.y, r.z, r.yRotation, r.zRotation, r.length};
    send_focus_line_to_links(r.active, values);
}

// A snapshot the visualiser drew, here or on a linked one: the icon's cached pictures go, so it
// is drawn anew.
void reload_icon(uint32_t icon) {
    touch_icon_cache_entry(icon);
    // The fader buttons show their cues' icons: written anew from the legends, they paint it again.
    clear_fader_button_images();
    update_all_playback_legends();
    mark_all_windows_dirty();
}

// A new cue's snapshot: an icon id of the generated range, drawn by the open 3D views, or else by
// a linked stand-alone visualiser, or else by Capture when its link is up (its live view arrives
// later under that id).
int request_snapshot_icon(const HookArgs& args) {
    const bool here = vis_has_views();
    const bool linked = !here && any_link_is_visualiser();
    if (!here && !linked && !capture_connected()) return 0;
    const uint32_t id = allocate_generated_icon_id();
    if (!id) return 0;
    if (here) vis_request_snapshot(id, uint32_t(args.a));
    else if (linked) request_vis_snapshot(id, uint16_t(args.a));
    else capture_request_snapshot(id);
    return int(id);
}

// The position tracker aims heads through the live room from the engine thread. While a tracker
// source is chosen the console keeps that room, built from the layout every pass, also with no 3D
// view open; the engine thread reaches it under a lock it only tries.
std::mutex tracker_room_mutex;
Vis::Room* tracker_room = nullptr;

std::shared_ptr<Vis::Room>& held_tracker_room() {
    static auto* held = new std::shared_ptr<Vis::Room>;   // released before the program's end, never after
    return *held;
}

void hold_room_for_tracker() {
    const bool wanted = setup_value(opt_remote_tracker_protocol) != 0;
    std::shared_ptr<Vis::Room>& held = held_tracker_room();
    if (wanted == bool(held)) return;
    std::shared_ptr<Vis::Room> room = wanted ? vis_get_room(vis_live_room) : nullptr;
    {
        std::lock_guard<std::mutex> lock(tracker_room_mutex);
        tracker_room = room.get();
    }
    held.swap(room);   // a room let go is released here, after the engine thread lost it
}

std::vector<TrackerAim> aim_heads_at(float x, float y, float z) {
    std::vector<TrackerAim> out;
    std::unique_lock<std::mutex> lock(tracker_room_mutex, std::try_to_lock);
    if (!lock.owns_lock() || !tracker_room) return out;
    for (const Vis::HeadPanTilt& h : tracker_room->getFocusValues(QVector3D(x, y, z))) out.push_back({h.channel, h.pan, h.tilt});
    return out;
}

bool aim_channel_at(uint32_t channel, float x, float y, float z, uint16_t* pan, uint16_t* tilt) {
    std::unique_lock<std::mutex> lock(tracker_room_mutex, std::try_to_lock);
    return lock.owns_lock() && tracker_room && tracker_room->getFocusValue(channel, x, y, z, pan, tilt);
}

// The room's tracker marks read the tracker table as it stands.
bool tracker_record(int i, float* xyz, char* name, uint32_t* age) {
    const TrackerPosition t = tracker_position(i);
    if (!t.tick) return false;
    xyz[0] = t.x;
    xyz[1] = t.y;
    xyz[2] = t.z;
    std::memcpy(name, t.name, sizeof t.name);
    *age = engine::engine_tick.load() - t.tick;
    return true;
}

}  // namespace

void connect_visualiser_to_console() {
    vis_hooks().apply_focus_entries = &apply_focus_entries;
    vis_hooks().send_focus_line = &send_focus_line;
    vis_link_hooks().set_focus_line = &vis_set_focus_line_from_values;
    vis_link_hooks().reload_icon = &reload_icon;
    // The engine owns the protocol sockets: it takes the new table and opens them again itself.
    vis_link_hooks().reopen_universe_sockets = [] { call_hook(SubsystemHook::engine_post_settings); };
    vis_hooks().reload_icon = &reload_icon;
    vis_hooks().write_snapshot_icon = &write_picture_icon;
    vis_hooks().icon_image = &icon_texture_picture;
    vis_hooks().media_live_image = &vis_media_live_picture;
    set_subsystem_hook(SubsystemHook::request_snapshot_icon, &request_snapshot_icon);
    vis_hooks().read_dmx_frame = &read_engine_frame;
    vis_hooks().tracker_record = &tracker_record;
    tracker_room_hooks().aim_heads = &aim_heads_at;
    tracker_room_hooks().aim_channel = &aim_channel_at;
    engine::EngineHooks& e = engine::engine_hooks();
    e.vis_set_dmx_buffer = &vis_set_dmx_buffer;
    e.vis_live_dmx_buffer = &vis_set_preview_dmx_buffer;
    ShowHooks& s = show_hooks();
    s.vis_update_group = &vis_group_changed;
    s.vis_remove_group = &vis_group_removed;
    set_subsystem_hook(SubsystemHook::vis_reset_settings, [](const HookArgs&) { return vis_reset_settings(); });
    set_subsystem_hook(SubsystemHook::vis_reduce_gpu_queue, [](const HookArgs&) { return vis_reduce_gpu_queue(); });
    set_subsystem_hook(SubsystemHook::vis_clear_focus_line, [](const HookArgs&) { return vis_clear_focus_line(); });
    // One function a stage: the visualiser DMX link's pass and the Capture link's; the rooms follow
    // after the base task, in the main window's tick.
    set_base_stage_function(BaseStage::vis, [] {
        wyg_link_tick();
        capture_link_tick();
        return 1;
    });
    set_subsystem_hook(SubsystemHook::vis_update_rooms, [](const HookArgs&) {
        hold_room_for_tracker();
        return vis_update_rooms();
    });
    register_window_box(plot_window_id, &make_plot_box);
    register_window_box(vis_box_window_id, &make_vis_box);
    WindowHooks& w = window_hooks();
    w.show_visualiser = &vis_show_window;
    w.visualiser_closed = &vis_window_closed;
    w.show_old_visualiser = &vis_show_old_window;
    w.reset_visualiser_position = &vis_reset_window_position;
    w.visualiser_shown = &vis_window_shown;
    w.close_visualiser = &vis_close_window;
    w.open_visualiser = [] {
        if (main_window) main_window->ShowVis();
    };
    // The wing panel modes leave no room for the window: the VISUALISER box shows the room instead.
    vis_window_hooks().in_wing_mode = [] { return panel_state.wing_mode != 0; };
    vis_window_hooks().open_box = [] { send_window_message(vis_box_window_id, message_command, command_open); };
}
