#include "apps/quillon-vis/quillon_wiring.h"

#include "apps/quillon-vis/console_pictures.h"
#include "apps/quillon-vis/quillon_connection.h"
#include "apps/quillon-vis/quillon_console_choice.h"
#include "apps/quillon-vis/quillon_install_check.h"
#include "apps/quillon-vis/quillon_status.h"

#include "core/files/held_show_load.h"
#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/settings_record.h"
#include "core/files/show_load.h"
#include "core/files/record_writer.h"
#include "core/files/show_save.h"
#include "core/files/show_file_hooks.h"
#include "core/files/starting_state.h"
#include "core/files/head_library_jobs.h"
#include "core/files/icon_pack.h"
#include "core/heads/head_index.h"
#include "core/files/library_files.h"
#include "core/input/console_log.h"
#include "core/show/channel_slots.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/comms_dispatch.h"
#include "core/net/comms_links.h"
#include "core/net/console_follow.h"
#include "core/net/console_list.h"
#include "core/net/file_transfer.h"
#include "core/net/peer_trust.h"
#include "core/net/show_grab.h"
#include "core/net/vis_link.h"
#include "core/net/zovr_packet.h"
#include "core/output/artnet.h"
#include "core/output/pathport.h"
#include "core/output/sacn.h"
#include "core/output/shownet.h"
#include "core/output/output_seams.h"
#include "core/output/universe_settings.h"
#include "core/platform/network_interfaces.h"
#include "media/src/network_interface_combo.h"
#include "core/platform/socket.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/programmer_show_hooks.h"
#include "core/show/show_hooks.h"
#include "core/services/data_paths.h"
#include "core/show/layout_items.h"
#include "core/engine/palette_layout.h"
#include "reports/report_dialog.h"
#include "vis/media_live_pictures.h"
#include "vis/console_levels.h"
#include "vis/focus_line.h"
#include "vis/network_inputs.h"
#include "vis/room_slots.h"
#include "vis/room_update.h"
#include "vis/settings.h"
#include "vis/vis_log.h"
#include "vis/vis_hooks.h"
#include "vis/zovr_receiver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QVector3D>

// Last: their Qt headers define the keywords the core's headers use as names.
#include "console/media/citp_discovery.h"
#include "console/media/media_thread.h"
#include "console/media/media_servers.h"
#include "console/windows/icon_cache.h"
#include "console/windows/icon_library.h"

namespace {

// 200 universes of 512 channels and one byte more, as every frame of the console.
constexpr uint32_t frame_bytes = zovr_frame_universes * zovr_levels + 1;
// The direct-input frame and the frame of previews and multi-console blocks.
std::vector<uint8_t> vis_dmx_input_frame(frame_bytes), vis_mc_frame(frame_bytes);
uint32_t vis_pass_count = 0;

uint32_t read_received_frame(VisFrame frame, uint8_t* dst, uint32_t count) {
    const std::vector<uint8_t>& source = frame == VisFrame::preview_output ? vis_mc_frame : vis_dmx_input_frame;
    const uint32_t n = std::min(count, frame_bytes);
    std::memcpy(dst, source.data(), n);
    return n;
}

// The show the followed console sent, or one the operator opened. A show that fails part way
// leaves the show held before, read back from its records written aside just before the load
// (the file loaded may be the very file that held it, as a fetched show is); with no show held,
// an empty one.
bool holds_a_show() { return current_show_name[0] != 0 || patched_head_list != nullptr || layout_item_list != nullptr; }

QByteArray held_show() {
    if (!holds_a_show()) return {};
    const std::string text = held_show_records();
    return QByteArray(text.data(), int(text.size()));
}

int load_show(const HookArgs& args) {
    const std::string path = data_path_utf8(args.text ? args.text : "");
    const QByteArray held = held_show();
    clear_show_file_tables();
    if (load_show_file(path.c_str(), args.a)) return 1;
    clear_show_file_tables();
    if (!held.isEmpty()) {
        if (load_show_text(held.constData(), size_t(held.size()), 0)) log_printf_plain("Kept the show held before");
        else clear_show_file_tables();
    }
    return 0;
}

// Without an engine the receivers take the console's universe table straight from the settings
// (the visualiser's input routing and the followed console's universe setup edit it).
void take_settings_universes() {
    const UniverseTable& t = settings_record_state.universes;
    take_universe_table(max_universes, t.flags, t.second, t.third);
}

// The sACN, Pathport and ShowNet sockets listen from the start, whatever the universes ask for
// (a console may send before its universe setup reaches here), and are opened again on the
// address of a newly chosen interface.
uint32_t inputs_address = 0;
void open_input_sockets() {
    inputs_address = output_engine.ip_address;
    close_socket(pathport_state.socket);
    close_socket(shownet_state.socket);
    pathport_state.open_pending = true;
    open_pathport_socket(true);
    shownet_state.open_pending = true;
    open_shownet_socket(true);
    open_sacn_socket(true);
}

void keep_input_sockets() {
    if (inputs_address != output_engine.ip_address) open_input_sockets();
}

uint32_t pass_ticks() { return vis_pass_count; }
void reset_pass_ticks() { vis_pass_count = 0; }

}  // namespace

bool use_quillon_interface(uint32_t address, uint32_t mask) {
    if (address == setup_value(opt_ip_address) && mask == setup_value(opt_subnet_mask)) return false;
    set_setup_value(opt_ip_address, address);
    set_setup_value(opt_subnet_mask, mask);
    // The Art-Net socket carries the console requests and hellos on the same interface; the other
    // protocols' sockets and their groups move with it at once.
    output_engine.ip_address = address;
    output_engine.subnet_mask = mask;
    open_artnet_socket();
    open_input_sockets();
    return true;
}

void quillon_vis_network_init() {
    std::fill(vis_dmx_input_frame.begin(), vis_dmx_input_frame.end(), 0);
    std::fill(vis_mc_frame.begin(), vis_mc_frame.end(), 0);
    // Universes 1 to 16 listen to Art-Net until a show routes its inputs. The universe setup is
    // kept, not emptied: the routing for a show turns the inputs of its universes off again, and
    // only the setup's Art-Net output keeps them listening where the console sends.
    vis_enable_network_inputs(16, true);
    take_settings_universes();
    // No address yet: the choice below always opens the sockets on the interface it takes.
    set_setup_value(opt_ip_address, 0);
    choose_default_interface();
}

void connect_quillon_program() {
    reset_vis_hooks();
    vis_hooks().read_dmx_frame = &read_received_frame;
    vis_hooks().named_multi_views = true;
    // A head picked here is picked on the console followed, which sends its selection back.
    vis_hooks().send_channel_action = [](uint32_t channel, uint32_t action) { send_channel_action(channel, action); };
    // A focus made here goes into the followed console's programmer, as a selection object.
    vis_hooks().apply_focus_entries = [](const FocusEntry* entries, uint32_t count) {
        std::vector<PaletteEntry> list;
        list.reserve(count);
        for (uint32_t i = 0; i < count; ++i) list.push_back({entries[i].channel, entries[i].value, 0, 0});
        send_selection_object(list.data(), uint32_t(list.size()));
    };
    // A layout item dragged in the plot here moves on the console followed, whose layout it is.
    vis_hooks().send_layout_item_move = [](uint32_t item, const QVector3D& v, bool turn, bool children) {
        const float values[3] = {v.x(), v.y(), v.z()};
        // A drag in the plot has no third move option.
        send_layout_item_move(item, values, turn, children, false);
    };
    // The focus line the console followed shows here too, and one moved here moves there.
    vis_link_hooks().set_focus_line = &vis_set_focus_line_from_values;
    // A console's universe setup: the sockets open again on the universes it routes here, sACN
    // with the multicast groups they ask for.
    vis_link_hooks().reopen_universe_sockets = [] {
        take_settings_universes();
        open_artnet_socket();
        open_input_sockets();
    };
    vis_hooks().send_focus_line = [](const FocusLineRecord& r) {
        const float values[6] = {r.x, r.y, r.z, r.yRotation, r.zRotation, r.length};
        send_focus_line_to_links(r.active, values);
    };
    // The operator picks the console to follow in the settings' console list.
    vis_hooks().choose_console = &quillon_choose_console;
    // The multi-console views end: the rooms show the direct input again.
    vis_hooks().sync_reset = [] { set_vis_mc(0, 0, quillon_pass_count()); };
    network_identity_hooks().active_address = [] { return output_engine.ip_address; };
    network_identity_hooks().take = [](uint32_t address, uint32_t mask) { use_quillon_interface(address, mask); };
    // A palette snapshot the followed console asks for is drawn by the live room's views and
    // reported done to the console; with no view open there is nothing to draw it with, and the
    // console hears so at once rather than waiting.
    vis_link_hooks().draw_snapshot = [](uint32_t icon, uint32_t argument) {
        if (vis_has_views()) vis_request_snapshot(icon, argument);
        else send_snapshot_done(icon);
    };
    // The snapshot's picture becomes the icon file of the show's icons, where the console that
    // asked for it reads it when it hears the snapshot is done.
    vis_hooks().write_snapshot_icon = &write_picture_icon;
    // Gobos and forms showing console icons take their pictures from the show's icon files.
    vis_hooks().icon_image = &icon_texture_picture;
    // Forms showing a media server's output take its live picture from the media-server table.
    vis_hooks().media_live_image = &vis_media_live_picture;
    vis_hooks().reload_icon = [](uint32_t icon) { send_snapshot_done(icon); };
    vis_hooks().console_linked = &vis_console_link_open;
    // The console's groups, made, changed or removed there and synchronised here, reach the
    // live room.
    show_hooks().vis_update_group = &vis_group_changed;
    show_hooks().vis_remove_group = &vis_group_removed;
    // The window's File, Paperwork: the report dialog on the live room.
    vis_hooks().open_report_dialog = &exec_report_dialog;
    // The settings' connection check is the program's heartbeat: one pass, then the state.
    vis_hooks().check_connection_state = [](Vis::Settings& settings) {
        quillon_vis_base_task();
        quillon_check_connection_state(settings, quillon_link_view());
    };
    // A picture the console's layout names comes from the console followed, as its show did, on
    // a worker of its own: the room is built meanwhile with what is on disk.
    vis_hooks().fetch_console_file = [](const char* path) {
        const uint32_t console = any_link_is_console() ? uint32_t(setup_value(opt_show_data_sync_ip)) : 0;
        if (console != 0) request_console_file(path, console);
    };
    // Console types 14 to 16 are the Pellix desks, which have no visualiser source to choose.
    vis_hooks().show_is_pellix = [] {
        const uint16_t type = playback_options.console_type;
        return type >= 14 && type <= 16;
    };
    // Every time-out of the shared core counts heartbeat passes.
    set_engine_tick_source(&pass_ticks, &reset_pass_ticks);
    // 200 universes, fixed for the run, as the console's are.
    channel_count = universe_count * zovr_levels;
    alloc_comms_buffers();
    comms_router_role = CommsRouterRole::visualiser;
    // The consoles' hellos fill the console list here, on the heartbeat; the visualiser answers no
    // console requests (it is no console).
    output_hooks.record_console_reply = [](uint32_t source, const uint8_t* record, int length) {
        if (length > 0) store_console_hello(source, record, size_t(length));
    };
    // The list is aged on the heartbeat as the console ages its own: a console that went away is
    // forgotten, and no longer tried, whether or not the settings' console table is open.
    console_list_kept_always = true;
    output_hooks.is_linked_console = [](uint32_t address) { return peer_is_trusted(address) ? 1 : 0; };
    output_hooks.is_session_console = &console_in_session;
    // The head library is expanded on its worker as the console does: a fetch waits for it, and
    // the shut-down stops it at its next step.
    show_file_hooks.heads_library_expanding = &head_library_job_busy;
    install_quillon_status_file();
    library_file_hooks.heads_expansion_stop = &head_library_stop_requested;
    // The head types, the patch and the layout are the records the rooms are built from.
    register_personality_records();
    register_patch_records();
    // The patch and selection edits of the shared show model reach its programmer.
    install_programmer_show_hooks();
    set_subsystem_hook(SubsystemHook::load_show_file, &load_show);
    // The icons the library job expands are listed again once it is done, as on the console.
    set_subsystem_hook(SubsystemHook::clear_icon_cache, [](const HookArgs&) { return clear_icon_cache(), 0; });
    set_subsystem_hook(SubsystemHook::refresh_show_icons, [](const HookArgs&) { return refresh_show_icons(), 0; });
    set_subsystem_hook(SubsystemHook::scan_icon_files, [](const HookArgs& a) { return scan_icon_files(a.text), 0; });
    set_subsystem_hook(SubsystemHook::vis_reset_settings, [](const HookArgs&) { return vis_reset_settings(); });
    set_subsystem_hook(SubsystemHook::vis_clear_focus_line, [](const HookArgs&) { return vis_clear_focus_line(); });
    // The media servers give the visualiser their live pictures only.
    media_thread_init();
    media_thread_streams_only();
}

uint32_t quillon_pass_count() { return vis_pass_count; }

void quillon_read_logging_marker() {
    if (!QFile::exists(QString::fromUtf8(data_path_utf8("extendedlogging")))) return;
    set_setup_value(opt_extended_logging, 1);
    log_printf_plain("Extended logging on");
}

void quillon_close_links() {
    stop_head_library_job(10000);
    finish_console_files();
    finish_show_grab();
    stop_kftp_thread();
    media_thread_stop();
    close_comms_links();
}

void quillon_start_discovery() { send_comms_udp_request(0x20); }

void quillon_reset_options() { reset_options_to_defaults(); }

void quillon_start_icons_and_media_servers() {
    expand_icon_library((std::string(show_dir_path()) + "/icons/").c_str());
    clear_icon_cache();
    scan_icon_files(nullptr);   // the show folder's icons
    reset_media_server_table();
}

void quillon_start_head_library() {
    // The expansion's colour table, read here on the GUI thread where its readers run.
    quillon_load_gel_table();
    build_head_index(false);
    start_head_library_job(&expand_head_library);
}

void quillon_vis_tick() {
    take_settings_universes();
    keep_input_sockets();
    poll_artnet_input(vis_dmx_input_frame.data());
    poll_pathport_input(vis_dmx_input_frame.data());
    poll_shownet_input(vis_dmx_input_frame.data());
    poll_sacn_input(vis_dmx_input_frame.data());
    // The keep-alive goes to the broadcast address of the chosen interface.
    mc_keep_alive(vis_pass_count, setup_value(opt_ip_address) | ~setup_value(opt_subnet_mask));
    vis_link_receive_dmx(vis_dmx_input_frame.data(), vis_mc_frame.data(), vis_pass_count);
}

int quillon_vis_base_task() {
    quillon_vis_tick();
    // A picture the console sent anew has the room built again, which now finds it.
    if (console_files_arrived()) vis_update_flags |= layout_items_changed;
    vis_update_rooms();
    check_consoles_tick();
    follow_console_tick();
    visualiser_show_sync_tick();
    // The media servers' previews, their discovery and the file-transfer server, as on the console.
    media_thread_watchdog();
    citp_receive_ploc();
    kftp_thread_tick();
    // Counted at the end: the first pass is pass 0, as every time-out that counts passes expects.
    ++vis_pass_count;
    return 1;
}
