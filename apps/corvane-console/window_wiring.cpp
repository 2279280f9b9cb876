#include "apps/corvane-console/window_wiring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/patch/media_window.h"
#include "console/windows/colour_schemes.h"
#include "console/windows/command_button.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/crossfade_status_button.h"
#include "console/windows/display_modes.h"
#include "console/windows/fast_dialog.h"
#include "console/windows/icon_cache.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/language_file.h"
#include "console/windows/master_status_button.h"
#include "console/windows/message_dialog.h"
#include "console/windows/panel_layout.h"
#include "console/windows/panel_widgets.h"
#include "console/windows/pass_marks.h"
#include "console/windows/screen_table.h"
#include "console/windows/selection_status_button.h"
#include "console/windows/select_dialog.h"
#include "core/input/key_state.h"
#include "console/windows/soft_button.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/status_button.h"
#include "console/windows/status_widget_layout.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_pointer.h"
#include "console/windows/window_prompts.h"
#include "console/windows/window_records.h"
#include "console/windows/window_redraw.h"
#include "console/windows/window_startup.h"
#include "console/windows/wing_page_status_button.h"
#include "core/input/base_task.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/comms_stage.h"
#include "core/output/interface_choices.h"
#include "core/output/output_seams.h"
#include "console/cues/exec_targets.h"
#include "console/windows/item_operations.h"
#include "console/windows/window_selection.h"
#include "core/programmer/playback_seam.h"
#include "core/show/show_hooks.h"

namespace {

using H = SubsystemHook;

void connect(H hook, HookFunction function) { set_subsystem_hook(hook, function); }

// What panel keys, encoders and remote clients do to the windows and their screen buttons.
constexpr int second_command_line_id = 108;

void connect_window_input() {
    connect(H::press_screen_button, [](const HookArgs& a) { return press_screen_button(a.a, a.b != 0, a.c); });
    connect(H::add_soft_button_turn, [](const HookArgs& a) { return add_encoder_steps(a.a, a.b) ? 1 : 0; });
    connect(H::set_soft_button_value, [](const HookArgs& a) { return set_encoder_steps(a.a, a.b) ? 1 : 0; });
    connect(H::select_window_item, [](const HookArgs& a) { return select_window_item(a.a, uint32_t(a.b)); });
    connect(H::window_item_recently_touched, [](const HookArgs&) { return recent_selection(); });
    connect(H::forget_window_item_touch, [](const HookArgs& a) { return clear_selection(a.a); });
    // The cursor cell's face shows cursor-key movement; once it settles the cell paints plainly.
    connect(H::window_cursor_settled, [](const HookArgs&) { return repaint_cursor_cell(); });
    // A window key held long shows its window at once, in front and full size; the hold's end puts
    // its size and the windows in front of it back.
    connect(H::hold_window_open, [](const HookArgs& a) {
        open_window_temporarily(a.a);
        enlarge_window_temporarily(a.a);
        return 1;
    });
    connect(H::refresh_encoder_soft_buttons, [](const HookArgs&) {
        for (int id = 400; id < 412; ++id)
            if (SoftButton* b = soft_button_widget(id); b && b->isVisible() && b->passRefreshNeeded()) b->update();
        return 1;
    });
    connect(H::end_window_hold, [](const HookArgs& a) {
        restore_window_size(a.a);
        close_temporary_window(a.a);
        return 1;
    });
    // A tapped tempo shows on the command line's first line, on both command-line widgets.
    playback_hooks().set_tap_flag = [] {
        post_window_message(command_button_id, message_update, 0, 0);
        post_window_message(second_command_line_id, message_update, 0, 0);
    };
}

}  // namespace

void connect_windows_to_console() {
    connect_window_input();
    connect(H::post_window_message, [](const HookArgs& a) { return post_window_message(a.a, a.b, uint16_t(a.c), a.d); });
    connect(H::deliver_window_messages, [](const HookArgs&) { return drain_window_messages(); });
    connect(H::send_window_message, [](const HookArgs& a) { return send_window_message(a.a, a.b, uint16_t(a.c), a.d); });
    connect(H::mark_window_dirty, [](const HookArgs& a) { return mark_window_dirty(a.a); });
    connect(H::mark_all_windows_dirty, [](const HookArgs&) { return mark_all_windows_dirty(), 0; });
    connect(H::current_window_id, [](const HookArgs&) { return current_window_id(); });
    connect(H::init_console_windows, [](const HookArgs&) { return init_console_windows(); });
    connect(H::build_console_windows, [](const HookArgs&) { return build_console_windows(); });
    connect(H::command_line_area_height, [](const HookArgs&) { return command_line_area_height(); });
    connect(H::status_area_width, [](const HookArgs&) { return status_area_width(); });
    connect(H::mark_windows_dirty_for_pass, [](const HookArgs& a) { return mark_windows_dirty_for_pass(a.a); });
    connect(H::check_window_layout, [](const HookArgs& a) { return check_window_layout(a.a); });
    connect(H::window_housekeeping_tick, [](const HookArgs&) { return window_housekeeping_tick(); });
    // The records are cleared after the windows are built at the core start; the boxes are made
    // once they are clear, so each starts from its type's initial record.
    connect(H::init_window_records, [](const HookArgs&) {
        init_window_records();
        reset_window_table();
        return 0;
    });
    connect(H::close_all_windows, [](const HookArgs&) { return close_all_windows(); });
    connect(H::relink_shown_windows, [](const HookArgs&) { return relink_shown_windows(), 0; });
    connect(H::refresh_windows_after_command_line, [](const HookArgs&) { return refresh_windows_after_command_line(), 0; });
    connect(H::set_colour_scheme, [](const HookArgs& a) { return set_colour_scheme(a.a), 0; });
    connect(H::load_language_file, [](const HookArgs&) { return load_language_file(); });
    connect(H::clear_icon_cache, [](const HookArgs&) { return clear_icon_cache(), 0; });
    connect(H::refresh_show_icons, [](const HookArgs&) { return refresh_show_icons(), 0; });
    connect(H::scan_icon_files, [](const HookArgs& a) { return scan_icon_files(a.text), 0; });
    connect(H::selected_window_item, [](const HookArgs& a) {
        uint32_t item = 0;
        return window_has_selection(a.a) && window_item_range(a.a, &item, uint32_t(a.b)) ? int(item) + 1 : 0;
    });
    // The generated icon ids the show's objects use, after every show load and settings reload.
    connect(H::rebuild_icon_usage, [](const HookArgs&) { return rebuild_generated_icon_table(), 0; });
    connect(H::update_screen_geometry, [](const HookArgs& a) { return update_screen_geometry(a.a); });
    connect(H::cycle_window_screen, [](const HookArgs& a) { return cycle_window_screen(a.a); });
    connect(H::window_screen_index, [](const HookArgs& a) { return window_screen_if_shown(a.a); });
    connect(H::window_item_check, [](const HookArgs& a) { return window_item_check(a.a); });
    connect(H::set_full_screen_layout, [](const HookArgs& a) { return update_layout_button_row(a.a), 0; });
    connect(H::layout_soft_buttons, [](const HookArgs&) { return layout_soft_buttons(), 0; });
    connect(H::close_keyboard_dialog, [](const HookArgs&) { return close_keyboard_dialog(); });
    connect(H::close_confirm_dialog, [](const HookArgs&) { return close_confirm_dialog(); });
    connect(H::close_select_dialog, [](const HookArgs&) { return close_select_dialog(); });
    connect(H::close_message_dialog, [](const HookArgs&) { return close_message_dialog(); });
    connect(H::close_fast_dialog, [](const HookArgs&) { return close_fast_dialog(); });
    connect(H::select_dialog_open, [](const HookArgs&) { return select_dialog_open(); });
    connect(H::select_dialog_layout_deadline, [](const HookArgs&) {
        return select_dialog_state.open ? int(select_dialog_state.deferral_tick) : 0;
    });
    connect(H::layout_select_dialog, [](const HookArgs&) { return layout_select_dialog(); });
    connect(H::fast_dialog_open, [](const HookArgs&) { return int(fast_dialog_state.open); });
    connect(H::open_fast_dialog, [](const HookArgs& a) { return open_fast_dialog(uint16_t(a.a), a.b); });
    connect(H::fast_dialog_latched, [](const HookArgs&) { return fast_dialog_state.open && fast_dialog_owner() ? 1 : 0; });
    connect(H::confirm_dialog_open, [](const HookArgs&) { return int(confirm_dialog_state.open); });
    connect(H::keyboard_dialog_open, [](const HookArgs&) { return int(keyboard_dialog_state.open); });
    // The network input runs on the engine thread: a received message waits for the GUI's poll.
    output_hooks.open_message_dialog = [](const char* text, int delay, int duration, uint32_t flags) {
        return hand_over_network_message(text, delay, duration, flags);
    };
    output_hooks.begin_select_choices = [] { begin_select_choices(); };
    output_hooks.add_select_choice = [](const char* text, uint32_t value, bool marked) {
        add_select_choice(text, value, marked);
    };
    // SETUP's "IP address" is chosen from this computer's addresses.
    set_local_address_lister([](uint32_t* addresses, int max) {
        if (!list_interface_addresses()) return 0;
        const SelectChoice* listed = select_choices();
        const int n = std::min(select_choice_count(), max);
        for (int i = 0; i < n; ++i) addresses[i] = uint32_t(listed[i].value);
        return n;
    });
    connect(H::window_help_topic, [](const HookArgs&) { return window_help_topic(); });

    show_hooks().mark_data_windows_dirty = &mark_data_windows_dirty;
    show_hooks().confirm_window_action = [](uint32_t window, const char* question) {
        return confirm_window_action(int(window), question);
    };
    playback_hooks().window_open = [](int window) { return window_item_check(window) != 0; };
    playback_hooks().command_source_window = [] { return operation_source_window(); };
    playback_hooks().renumber_exec_grid_items = [](uint16_t kind, uint32_t from, uint32_t to) {
        renumber_exec_targets(kind, from, to);
    };
    playback_hooks().source_window_items = [](int window, uint32_t* items, int room) {
        return chosen_window_items(window, items, room);
    };
    // A playback's legend: its five lines come as one text, a line each.
    // While this console works another one, its lower row shows the worked console's legends.
    connect(H::set_playback_soft_button, [](const HookArgs& a) {
        if (!a.text || call_hook(H::remote_display_active)) return 0;
        char text[200];
        std::snprintf(text, sizeof text, "%s", a.text);
        const char* lines[5] = {"", "", "", "", ""};
        char* at = text;
        for (int i = 0; i < 5 && at; ++i) {
            lines[i] = at;
            at = std::strchr(at, '\n');
            if (at) *at++ = 0;
        }
        set_soft_button_full(a.a, lines[0], lines[1], lines[2], lines[3], lines[4], a.b, a.c, a.d);
        return 1;
    });

    set_base_stage_function(BaseStage::post, &drain_window_messages);
    // A multi-window client runs only this stage of the usual pass: its link to the console it
    // shows, then the window messages.
    set_base_stage_function(BaseStage::remote_multiwin, [] {
        comms_link_tick();
        return drain_window_messages();
    });
    set_base_stage_function(BaseStage::reload_windows, [] {
        // MEDIA's server overview, and MEDIA while thumbnails arrive, are redrawn every pass.
        media_windows_tick();
        return redraw_dirty_windows();
    });
    set_base_stage_function(BaseStage::check_message, &poll_message_dialog);
    set_base_stage_function(BaseStage::delayed_dialogs, &run_select_dialog_layout_timer);
    // Encoder buttons pressed long enough become holds in the "key repeat" stage, beside the
    // input timers (input_wiring.cpp).
}

void create_console_dialogs(QWidget* panel) {
    // The constructors enter each dialog in the widget table under its id; the table holds them
    // weakly, so they live as the panel's children (or as windows of their own without one).
    new KeyboardDialog(panel);
    new ConfirmDialog(panel);
    new SelectDialog(panel);
    new FastDialog(panel);
    new MessageDialog(panel);
}

void create_status_widgets(QWidget* panel) {
    // Like the dialogs, each constructor enters its widget in the table under its id.
    QWidget* always[] = {new CommandButton(panel), new StatusButton(panel)};
    QWidget* halvard_only[] = {new StatusButton2(panel), new StatusButton3(panel),
                               new StatusButton4(panel), new StatusButton5(panel)};
    if (!panel) return;
    for (QWidget* w : always) w->show();
    for (QWidget* w : halvard_only) w->setVisible(halvard_layout_active());
}
