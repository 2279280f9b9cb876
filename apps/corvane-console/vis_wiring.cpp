#include "core/remote/wyg_link.h"
#include "apps/corvane-console/vis_wiring.h"

#include <algorithm>
#include <vector>

#include "core/engine/engine_hooks.h"
#include "core/engine/engine_tick.h"
#include "core/input/base_task.h"
#include "core/input/subsystem_hooks.h"
#include "console/windows/icon_cache.h"
#include "console/windows/icon_library.h"
#include "core/files/icon_files.h"
#include "console/windows/window_messages.h"
#include "core/net/vis_link.h"
#include "core/programmer/palette_table.h"
#include "core/show/show_hooks.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_types.h"
#include "vis/plot/plot_box.h"
#include "vis/preview_images.h"
#include "vis/console_levels.h"
#include "vis/dmx_image.h"
#include "vis/focus_line.h"
#include "vis/room_slots.h"
#include "vis/room_update.h"
#include "vis/settings.h"
#include "vis/vis_hooks.h"
#include "vis/window/vis_box.h"
#include "vis/window/vis_window_control.h"
#include "console/media/capture_link.h"
#include "console/media/media_servers.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>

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
    apply_selection_object(list.data(), uint32_t(list.size()));
}

// The focus line travels between the visualiser and the linked consoles.
void send_focus_line(const FocusLineRecord& r) {
    const float values[6] = {r.x, r.y, r.z, r.yRotation, r.zRotation, r.length};
    send_focus_line_to_links(r.active, values);
}

void set_focus_line(uint32_t active, const float (&v)[6]) {
    FocusLineRecord r;
    r.active = active;
    r.x = v[0];
    r.y = v[1];
    r.z = v[2];
    r.yRotation = v[3];
    r.zRotation = v[4];
    r.length = v[5];
    vis_set_focus_line_from_console(r);
}

// A snapshot the visualiser drew, here or on a linked one: the icon's cached pictures go, so it
// is drawn anew.
void reload_snapshot_icon(uint32_t icon) {
    touch_icon_cache_entry(icon);
    mark_all_windows_dirty();
}

// A new cue's snapshot: an icon id of the generated range, drawn by the open 3D views.
int request_snapshot_icon(const HookArgs& args) {
    if (!vis_has_views()) return 0;
    const uint32_t id = allocate_generated_icon_id();
    if (id) vis_request_snapshot(id, uint32_t(args.a));
    return int(id);
}

// The picture a view drew goes into the show's icon folder under the icon's own file name.
void write_snapshot_icon(uint32_t icon, const QImage& picture) {
    IconEntry entry;
    entry.id = icon;
    entry.icon.addPixmap(QPixmap::fromImage(picture), QIcon::Normal, QIcon::Off);
    const QString path = icon_file_path(icon);
    QDir().mkpath(QFileInfo(path).absolutePath());
    IconLibrary::writeIcon(entry, QString());
}

// A media server's live picture for the forms that show it: copied with its byte count, rows
// bottom first as GL reads them.
bool media_live_image(uint32_t server, Vis::PreviewPicture& out) {
    const QImage live = media_server_live_image(int(server), 0xffff, 3);
    if (live.isNull()) return false;
    const QImage rgba = live.convertToFormat(QImage::Format_RGBA8888).mirrored();
    out.width = uint32_t(rgba.width());
    out.height = uint32_t(rgba.height());
    out.bytes.assign(rgba.constBits(), rgba.constBits() + rgba.sizeInBytes());
    return true;
}

}  // namespace

void connect_visualiser_to_console() {
    vis_hooks().apply_focus_entries = &apply_focus_entries;
    vis_hooks().send_focus_line = &send_focus_line;
    vis_link_hooks().set_focus_line = &set_focus_line;
    vis_link_hooks().reload_icon = &reload_snapshot_icon;
    vis_hooks().reload_icon = &reload_snapshot_icon;
    vis_hooks().write_snapshot_icon = &write_snapshot_icon;
    vis_hooks().media_live_image = &media_live_image;
    set_subsystem_hook(SubsystemHook::request_snapshot_icon, &request_snapshot_icon);
    vis_hooks().read_dmx_frame = &read_engine_frame;
    engine::EngineHooks& e = engine::engine_hooks();
    e.vis_set_dmx_buffer = &vis_set_dmx_buffer;
    e.vis_live_dmx_buffer = &vis_set_preview_dmx_buffer;
    ShowHooks& s = show_hooks();
    s.vis_update_group = &vis_group_changed;
    s.vis_remove_group = &vis_group_removed;
    set_subsystem_hook(SubsystemHook::vis_reset_settings, [](const HookArgs&) { return vis_reset_settings(); });
    set_subsystem_hook(SubsystemHook::vis_reduce_gpu_queue, [](const HookArgs&) { return vis_reduce_gpu_queue(); });
    // One function a stage: the visualiser DMX link's pass, the Capture link's, then the rooms'.
    set_base_stage_function(BaseStage::vis, [] {
        wyg_link_tick();
        capture_link_tick();
        return vis_update_rooms();
    });
    register_window_box(plot_window_id, &make_plot_box);
    register_window_box(vis_box_window_id, &make_vis_box);
    WindowHooks& w = window_hooks();
    w.show_visualiser = &vis_show_window;
    w.toggle_visualiser = &vis_toggle_window;
    w.show_old_visualiser = &vis_show_old_window;
    w.reset_visualiser_position = &vis_reset_window_position;
    w.visualiser_shown = &vis_window_shown;
}
