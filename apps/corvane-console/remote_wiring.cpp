#include "apps/corvane-console/remote_wiring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/cues/exec_item_cells.h"
#include "console/cues/execute_window.h"
#include "console/windows/dialog_answers.h"
#include "console/setup/setup_file_steps.h"
#include "console/setup/setup_window.h"
#include "console/shell/main_window.h"
#include "console/tools/select_midi_device_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_hooks.h"
#include "console/windows/message_dialog.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_redraw.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_hooks.h"
#include "core/files/show_record_table.h"
#include "core/files/small_show_records.h"
#include "core/input/setup_options.h"
#include "core/input/base_task.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/timed_triggers.h"
#include "core/programmer/stack_tests.h"
#include "core/remote/bang_command.h"
#include "core/remote/automations.h"
#include "core/remote/external_control.h"
#include "core/remote/midi_input.h"
#include "core/remote/midi_port.h"
#include "core/remote/osc_heads.h"
#include "core/remote/playback_mirror.h"
#include "core/remote/osc_input.h"
#include "core/remote/osc_output.h"
#include "core/remote/position_tracker.h"
#include "core/net/sync_roles.h"
#include "core/net/window_mirror_messages.h"
#include "core/remote/remote_ports.h"
#include "core/remote/remote_sync.h"
#include "core/remote/remote_text.h"
#include "core/remote/scheduled_automations.h"
#include "core/remote/serial_touch.h"
#include "core/remote/winamp_control.h"
#include "core/remote/tcnet.h"
#include "core/remote/wand_remote.h"
#include "core/remote/wand_windows.h"
#include "core/remote/web_pages.h"
#include "core/remote/web_server.h"
#include "core/show/show_hooks.h"
#include "core/show/show_records.h"

namespace {


void (*outputs_input_read)(uint32_t, uint32_t, const uint8_t*, uint32_t) = nullptr;


void chained_dmx_input_read(uint32_t request, uint32_t first, const uint8_t* bytes, uint32_t count) {
    if (request == automation_dmx_request) store_automation_dmx_input(first + 1, bytes, count);
    else if (request == winamp_dmx_request) store_winamp_dmx_input(first + 1, bytes, count);
    else if (outputs_input_read) outputs_input_read(request, first, bytes, count);
}


// The exec page shows the EXECUTE window's current page.
const ExecGrid* shown_exec_grid() { return exec_grid(get_exec_page()); }

int exec_cell_for_web(uint32_t item, char* out, size_t size) {
    const ExecGrid* g = shown_exec_grid();
    if (!g || item == 0 || item > exec_grid_cells(g)) return 0;
    WindowCell cell{};
    exec_item_cell(execute_window_id, get_exec_page(), item - 1, &cell);
    const char* label = cell.text2[0] ? cell.text2 : cell.text1;
    if (!label[0]) return 0;
    std::snprintf(out, size, "%.39s", label);
    const ExecGridItem* i = g->cells[item - 1];
    return i && (i->run_state & exec_run_on) ? 2 : 1;
}

const ExecGridItem* grid_item(uint16_t grid, uint32_t cell) {
    const ExecGrid* g = exec_grid(grid);
    return g && cell < exec_grid_cells(g) ? g->cells[cell] : nullptr;
}

// The wand's cell word, from the EXECUTE window's cell of the item: 0x100 + level for a fader,
// 0x200 + value for a dial, else the cell's state byte (1 on); 0x400 for flash items.
uint16_t wand_cell_word(uint16_t grid, uint32_t cell) {
    const ExecGridItem* i = grid_item(grid, cell);
    if (!i) return 0;
    WindowCell shown{};
    exec_item_cell(execute_window_id, grid, cell, &shown);
    uint16_t word = uint8_t(shown.colour);
    if (word == 0 && (i->run_state & exec_run_on)) word = 1;
    if (shown.cell_flags & cell_fader) word = uint16_t(0x100 + std::min<uint16_t>(shown.value, 255));
    else if (shown.cell_flags & cell_dial) word = uint16_t(0x200 + std::min<uint16_t>(shown.value, 255));
    if (i->flags & exec_style_flash) word |= 0x400;
    return word;
}

bool wand_window_state(int id, WandWindowState* out) {
    const ConsoleWindow* w = console_window(id);
    if (!w) return false;
    redraw_window_if_marked(id);
    const bool titled = (w->flags & window_flag_column_headings) != 0;
    out->title_word = titled ? 1 : 0;
    // The wand reads two state bits: open, and shown to it (it is shown every window it asks for).
    out->state = window_is_open(id) ? uint16_t(mirrored_open | mirrored_shown_to_remote) : 0;
    const uint16_t words[22] = {w->kind, w->position, w->flags, w->view, w->screen, uint16_t(w->x), uint16_t(w->y),
                                uint16_t(w->width), uint16_t(w->height), w->client_width, w->client_height,
                                w->scroll_bar_width, w->top_inset, w->title_height, w->columns_width,
                                uint16_t(w->first_item), uint16_t(w->cursor), w->visible_columns, w->visible_rows,
                                w->first_column, w->frozen_columns, w->row_height};
    std::copy(std::begin(words), std::end(words), out->record_words);
    for (int c = 0; c < 128; ++c) out->column_widths[c] = w->column_widths[c];
    out->tail_words[0] = uint16_t(w->item_count);
    out->tail_words[1] = uint16_t(w->rows);
    out->tail_words[2] = w->nominal_columns;
    out->tail_words[3] = w->box_columns;
    out->columns = w->columns;
    out->extra_word = w->row_height_nominal;
    out->redraw = w->repaint_all;
    out->item_count = w->item_count;
    // One title per column, an untitled one too, so the wand's titles stay over their columns.
    if (titled)
        for (uint32_t c = 0; c < w->columns && c < uint32_t(window_titled_columns); ++c) {
            out->column_titles.emplace_back(w->column_titles[c]);
            out->title_widths.push_back(w->column_widths[c]);
        }
    out->view_count = w->view_count;
    if (w->view_names)
        for (uint16_t v = 0; v < w->view_count && v < window_max_views; ++v) {
            char name[20];
            std::snprintf(name, sizeof name, "%.15s", w->view_names[v]);
            out->view_names.emplace_back(name);
        }
    return true;
}

bool wand_window_item(int id, uint32_t item, WandWindowItem* out) {
    WindowCell cell{};
    if (!window_cell_text(id, item, &cell)) return false;
    out->value = cell.value;
    out->flags = cell.cell_flags;
    out->media = cell.media;
    out->colour = uint32_t(cell.colour);
    out->text[0] = cell.text1;
    out->text[1] = cell.text2;
    out->text[2] = cell.text3;
    return true;
}

// OSC's view of an exec item: on when its store window marks it active; a fader cue stack or cue
// gives its test level.
bool osc_exec_state(uint16_t grid, uint32_t item, int32_t* value, float* fraction) {
    const ExecGridItem* i = item ? grid_item(grid, item - 1) : nullptr;
    if (!i || !((i->kind >= exec_macro && i->kind <= exec_position_palette) || i->kind == exec_intensity_palette))
        return false;
    if ((i->kind == exec_cue_stack || i->kind == exec_cue) && (i->flags & exec_style_fader)) {
        const uint16_t level =
            i->kind == exec_cue_stack ? get_stack_test_level(i->reference + 1) : get_cue_test_level(i->reference + 1);
        *value = level;
        *fraction = level > 1 ? float(level) / 256.0f : 0.0f;
        return true;
    }
    WindowCell cell{};
    exec_item_cell_state(execute_window_id, grid, item - 1, &cell, false);
    *value = cell.colour == 1 ? 1 : 0;
    *fraction = float(*value);
    return true;
}

void connect_wand_remote() {
    set_wand_cell_word_source(&wand_cell_word);
    WandWindowSource windows;
    windows.state = &wand_window_state;
    windows.item = &wand_window_item;
    windows.scroll_to = &window_scroll_to;
    windows.enter = [](int id) { return send_window_message(id, message_command, command_key, dialog_enter_pressed); };
    windows.open = [](int id) { return send_window_message(id, message_command, command_open, 0); };
    windows.set_view = [](int id, int view) { return window_set_view(id, uint16_t(view), 0); };
    windows.current_window = [] {
        const int id = call_hook(SubsystemHook::current_window_id);
        return console_window(id) ? id : 0;
    };
    set_wand_window_source(windows);
    set_subsystem_hook(SubsystemHook::wand_remote_recently_seen, [](const HookArgs&) { return wand_remote_recently_seen(); });
    set_subsystem_hook(SubsystemHook::soft_button_legend, [](const HookArgs& a) {
        const EncoderLegendTexts t = encoder_legend_texts(a.a);
        if (a.out && a.out_size) std::snprintf(a.out, a.out_size, "%s", t.lines[0] ? t.lines[0] : "");
        return 1;
    });
    set_base_stage_function(BaseStage::wand, &wand_tick);
}

bool web_window_snapshot(int id, WebWindowSnapshot* out) {
    const ConsoleWindow* w = console_window(id);
    if (!w) return false;
    redraw_window_if_marked(id);
    out->name = w->type_name[0] ? w->type_name : w->title;
    for (uint16_t v = 0; v < w->view_count && v < window_max_views; ++v) {
        char name[20];
        if (w->view_names) std::snprintf(name, sizeof name, "%.15s", w->view_names[v]);
        else std::snprintf(name, sizeof name, "View %i", v + 1);
        out->views.emplace_back(name);
    }
    out->current_view = w->view & 0xff;
    for (int c = 0; c < window_titled_columns && w->column_titles[c][0]; ++c) out->column_titles.emplace_back(w->column_titles[c]);
    if (w->columns == 0) return true;
    for (uint32_t item = 0; item < w->item_count; ++item) {
        WindowCell cell{};
        if (!window_cell_text(id, item, &cell)) break;
        if (item % w->columns == 0) out->rows.emplace_back();
        out->rows.back().push_back({cell.text1, cell.text2, cell.text3});
    }
    return true;
}

void connect_web_remote() {
    WebWindowSource windows;
    windows.snapshot = &web_window_snapshot;
    windows.set_view = [](int id, int view) { return window_set_view(id, uint16_t(view), 0); };
    set_web_window_source(windows);
    WebExecSource source;
    source.columns = [] { const ExecGrid* g = shown_exec_grid(); return g ? int(g->columns) : 0; };
    source.rows = [] { const ExecGrid* g = shown_exec_grid(); return g ? int(g->rows) : 0; };
    source.cell = &exec_cell_for_web;
    set_web_exec_source(source);
    set_subsystem_hook(SubsystemHook::stop_web_thread, [](const HookArgs&) {
        stop_web_task();
        return 1;
    });
}

}  // namespace

void connect_remote_to_console() {
    using H = SubsystemHook;
    set_subsystem_hook(H::send_osc_text, [](const HookArgs& a) { return send_osc_text(a.text); });
    set_osc_exec_state_source(&osc_exec_state);
    set_subsystem_hook(H::run_remote_command_text, [](const HookArgs& a) {
        run_remote_command_text(a.text);
        return 1;
    });
    set_subsystem_hook(H::handle_midi_test_text, [](const HookArgs& a) {
        return handle_midi_test_text(a.text, a.a > 0 ? size_t(a.a) : 0);
    });
    set_subsystem_hook(H::handle_msc_test_text, [](const HookArgs& a) {
        return handle_msc_test_text(a.text, a.a > 0 ? size_t(a.a) : 0);
    });
    set_subsystem_hook(H::send_sync_dbo_state, [](const HookArgs& a) { return send_remote_dbo(a.a != 0); });
    set_subsystem_hook(H::send_sync_swap_state, [](const HookArgs& a) { return send_remote_swap(a.a != 0); });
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
    connect_web_remote();
    connect_wand_remote();
    // The engine thread's position tracker works from the settings as this pass leaves them.
    engine::engine_hooks().poll_position_tracker = &tracker_tick;
    engine::engine_hooks().tracked_channel_value = &tracked_channel_value;
    // The web server's requests run here (it starts in "init threads").
    set_base_stage_function(BaseStage::remote_ethernet, [] {
        publish_tracker_settings(setup_value(opt_remote_tracker_protocol), setup_value(opt_ip_address), is_remote_client());
        run_web_requests();
        return receive_remote_commands();
    });
    set_base_stage_function(BaseStage::usb_touch, &usb_touch_hook);
    set_base_stage_function(BaseStage::audio_sync, [] {
        winamp_tick();
        return 0;
    });
    set_base_stage_function(BaseStage::serial_ports, &external_control_tick);
    set_base_stage_function(BaseStage::display_status, [] {
        update_lamp_head();
        return 0;
    });
    set_subsystem_hook(H::lamp_feedback_levels, [](const HookArgs& a) {
        if (!a.out || a.out_size < 5) return 0;
        return lamp_head_levels(reinterpret_cast<uint8_t*>(a.out)) ? 1 : 0;
    });
    set_subsystem_hook(H::reset_touch_monitors, [](const HookArgs&) { return reset_usb_touch_monitors(); });
    set_base_stage_function(BaseStage::osc, &run_osc_stage);
    set_base_stage_function(BaseStage::tcnet, &tcnet_tick);
    set_subsystem_hook(H::automation_has_events, [](const HookArgs& a) { return automation_type_exists(uint32_t(a.a)) ? 1 : 0; });
    // A show load, an import or a synchronised automation starts the triggers' latches afresh.
    add_show_table_clearer(&reset_automation_runtime);
    set_automation_loaded_sink(&reset_automation_runtime_of);
    window_hooks().open_midi_device_dialog = [] { open_midi_device_dialog(main_window); };
    set_bang_message_sink(&open_message_dialog);
    set_subsystem_hook(H::run_bang_command, [](const HookArgs& a) { return run_bang_command(a.text); });
    playback_hooks().run_step_bang_text = [](uint16_t p, uint16_t step) { run_step_bang_text(p, step); };
    set_subsystem_hook(H::reset_playback_mirror, [](const HookArgs&) { return reset_playback_mirror(), 1; });
    set_subsystem_hook(H::apply_playback_mirror, [](const HookArgs&) { return apply_playback_mirror(), 1; });
    set_subsystem_hook(H::load_show_from_remote, [](const HookArgs& a) { return a.text ? load_show_via_setup(a.text) : 0; });
    set_subsystem_hook(H::remote_input_automations, [](const HookArgs& a) { return remote_input_automations(uint32_t(a.a)); });
    set_subsystem_hook(H::scene_setter_automations,
                       [](const HookArgs& a) { return scene_setter_automations(uint32_t(a.a), a.b != 0); });
    set_subsystem_hook(H::run_automation_events,
                       [](const HookArgs& a) { return run_automations_of_type(uint32_t(a.a), uint32_t(a.b)); });
    set_base_stage_function(BaseStage::autom, [] { return check_automation_triggers(); });
    // The real-time automations run in the trigger pass of the cue steps, over the same seconds.
    playback_hooks().run_real_time_automations = [](const TimedTriggerWindow& w) { run_real_time_automations(w); };
    // The DMX input copy of the automations shares the engine's answer with the OUTPUTS window.
    engine::EngineEventHandlers& events = engine::engine_event_handlers();
    if (events.dmx_input_read != &chained_dmx_input_read) {
        outputs_input_read = events.dmx_input_read;
        events.dmx_input_read = &chained_dmx_input_read;
    }
    show_hooks().rebuild_osc_heads = [] { rebuild_osc_head_list(); };
    set_base_stage_function(BaseStage::check_external_midi, [] { return poll_midi_input() ? 1 : 0; });
}
