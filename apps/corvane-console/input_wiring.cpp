#include "apps/corvane-console/input_wiring.h"

#include "core/engine/control_surface.h"
#include "core/engine/engine_hooks.h"
#include "core/input/command_keys.h"
#include "core/input/base_task.h"
#include "core/input/key_state.h"
#include "core/input/panel_lamps.h"
#include "core/input/panel_messages.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/wing_sections.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_tables.h"
#include "core/show/channel_slots.h"
#include "core/show/control_heads.h"
#include "core/show/display_times.h"
#include "core/show/keypad_parse.h"
#include "core/show/selection.h"
// After the core headers: the window headers bring Qt's keywords.
#include "console/windows/confirm_dialog.h"
#include "console/windows/item_operations.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_prompts.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"

#include <QApplication>
#include <QCursor>
#include <QThread>
// Last: Qt's keyword macros clash with the core records' field names.
#include "console/windows/soft_button.h"


namespace {

using H = SubsystemHook;

bool valid_playback(int p) { return p >= 0 && p < int(playback_count); }

// The panel poll drains the input ring before and after it reads the devices, so what they post
// is handled in the same pass.
int check_board_stage() {
    check_board();
    // MIDI-output heads play their levels out of the panel's MIDI modules.
    send_midi_out_heads(uint16_t(setup_value(opt_midi_out_type)), [](const uint8_t* bytes, int length) {
        send_midi_to_modules(bytes, length);
        return length;
    });
    return 0;
}

// The "key repeat" stage: the input timers, then encoder buttons held long enough become holds.
int input_timers_stage() {
    run_input_timers();
    check_held_encoders();
    return 0;
}

}  // namespace

void connect_input_to_console() {
    set_subsystem_hook(H::set_channel_level_from_panel, [](const HookArgs& a) {
        return a.a >= 0 && a.b >= 0 ? int(engine::set_channel_level_from_panel(uint32_t(a.a), uint32_t(a.b))) : 0;
    });
    set_subsystem_hook(H::press_fader_button, [](const HookArgs& a) {
        return int(engine::press_fader_button(uint32_t(a.a), uint32_t(a.b), uint32_t(a.c)));
    });
    set_subsystem_hook(H::current_playback, [](const HookArgs&) {
        uint16_t p = 0;
        return get_current_playback(&p) ? int(p) : 0;
    });
    set_subsystem_hook(H::playback_test_level, [](const HookArgs& a) {
        return valid_playback(a.a) ? int(playback_state.test_level[a.a]) : 0;
    });
    set_subsystem_hook(H::playback_selection_active, [](const HookArgs&) { return get_current_playback(nullptr) ? 1 : 0; });
    set_subsystem_hook(H::suspend_playback_selection, [](const HookArgs& a) {
        static uint16_t set_aside = no_select_held;
        if (a.a) {
            set_aside = select_held_playback;
            select_held_playback = no_select_held;
        } else if (set_aside != no_select_held) {
            select_held_playback = set_aside;
            set_aside = no_select_held;
        }
        return 1;
    });
    set_subsystem_hook(H::playback_selected, [](const HookArgs& a) {
        return valid_playback(a.a) && (select_held_playback == a.a || playback_state.select_down[a.a]) ? 1 : 0;
    });
    set_subsystem_hook(H::apply_all_fader_levels, [](const HookArgs&) { return engine::apply_all_fader_levels(), 0; });
    set_subsystem_hook(H::release_playback, [](const HookArgs& a) {
        if (!valid_playback(a.a)) return 0;
        release_playback(uint16_t(a.a), a.b != 0, a.c != 0);
        return 1;
    });
    set_subsystem_hook(H::select_group, [](const HookArgs& a) { return a.a > 0 ? select_group(uint32_t(a.a)) : 0; });
    set_subsystem_hook(H::focus_window, [](const HookArgs& a) { return focus_window(a.a); });
    set_subsystem_hook(H::on_gui_thread, [](const HookArgs&) {
        return qApp && QThread::currentThread() == qApp->thread() ? 1 : 0;
    });
    set_subsystem_hook(H::window_detached, [](const HookArgs& a) {
        return a.a >= 1 && a.a <= last_console_window_id && (console_window_table[a.a].state & window_off_main_screen) ? 1 : 0;
    });
    set_subsystem_hook(H::activate_main_window, [](const HookArgs&) {
        if (auto activate = window_hooks().activate_main_window) activate();
        return 1;
    });
    set_subsystem_hook(H::active_window_id, [](const HookArgs&) { return active_window_id(); });
    set_subsystem_hook(H::popup_window_exists, [](const HookArgs& a) {
        const QWidget* popup = window_widget(a.a);
        return popup && (!a.b || popup->isVisible()) ? 1 : 0;
    });
    set_subsystem_hook(H::open_keyboard_dialog, [](const HookArgs& a) { return open_keyboard_dialog(a.a, a.text, ""); });
    set_subsystem_hook(H::window_edit_prompt, [](const HookArgs& a) { return window_edit_prompt(a.a); });
    set_subsystem_hook(H::open_icon_chooser, [](const HookArgs& a) { return open_icon_chooser(a.a), 1; });

    set_subsystem_hook(H::set_fader_touch_state, [](const HookArgs& a) {
        return engine::set_fader_touch_state(uint32_t(a.a), uint32_t(a.b), a.c != 0), 1;
    });
    set_subsystem_hook(H::open_confirm_dialog, [](const HookArgs& a) { return open_confirm_dialog(a.a, a.text); });
    set_subsystem_hook(H::invalidate_all_windows, [](const HookArgs&) { return invalidate_all_windows(), 0; });
    set_subsystem_hook(H::parse_byte_list, [](const HookArgs& a) {
        return int(parse_byte_list(a.text, reinterpret_cast<uint8_t*>(a.out), a.out_size));
    });
    set_subsystem_hook(H::heads_selected, [](const HookArgs&) { return selected_head_list.first ? 1 : 0; });

    // Mouse pan/tilt reads and puts back the cursor and turns the selected heads.
    set_subsystem_hook(H::cursor_position, [](const HookArgs&) {
        const QPoint at = QCursor::pos();
        return int(uint32_t(at.x() & 0xffff) | uint32_t(at.y() & 0xffff) << 16);
    });
    set_subsystem_hook(H::set_cursor_position, [](const HookArgs& a) {
        QCursor::setPos(a.a, a.b);
        return 1;
    });
    set_subsystem_hook(H::adjust_selected_heads_attribute, [](const HookArgs& a) {
        adjust_selected_heads_attribute(uint32_t(a.a), a.b, nullptr, a.c != 0);
        return 1;
    });
    set_subsystem_hook(H::mark_data_windows_dirty, [](const HookArgs&) {
        mark_data_windows_dirty();
        return 1;
    });

    // Start-up and show load: the status texts' level-to-percent table.
    set_subsystem_hook(H::reset_channel_level_table, [](const HookArgs&) { return build_dmx_percent_table(), 0; });

    // ENTER on a typed selection.
    set_subsystem_hook(H::deselect_all_heads, [](const HookArgs&) { return deselect_all_heads(); });
    set_subsystem_hook(H::select_heads_at_level_command, [](const HookArgs&) { return select_heads_at_level_command(); });
    set_subsystem_hook(H::press_playback_button_command, [](const HookArgs&) {
        engine::press_playback_button_command(command_line_text, 1);
        return 1;
    });

    // The fader surface sits below the key handling: it clears the command mode through its hook.
    engine::engine_hooks().clear_command_mode = [] { clear_command_mode(0); };
    engine::engine_hooks().clear_wing_section_pages = [] { clear_wing_section_pages(); };

    set_base_stage_function(BaseStage::check_board, &check_board_stage);
    set_base_stage_function(BaseStage::key_repeat, &input_timers_stage);
}
