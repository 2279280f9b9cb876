#include "apps/corvane-console/shell_wiring.h"

#include <cstdio>

#include "core/engine/control_surface.h"
#include "core/engine/engine_queues.h"
#include "core/files/show_save.h"
#include "core/input/base_task.h"
#include "core/input/command_keys.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/vis_link.h"
#include "core/show/cue_table.h"
#include "core/input/formatting_settings.h"
#include "core/programmer/level_format.h"
#include "core/programmer/page_loading.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_buttons.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/services/data_paths.h"
#include "core/input/shell_state.h"
#include "core/show/keypad_parse.h"
#include "core/programmer/level_commands.h"
#include "core/show/selection.h"
#include "core/show/users.h"
#include "core/show/show_link_seam.h"
#include "console/media/capture_link.h"

namespace {

using H = SubsystemHook;

void write_out(const HookArgs& args, const char* text) {
    if (args.out && args.out_size) std::snprintf(args.out, args.out_size, "%s", text);
}

bool valid_playback(int p) { return p >= 0 && p < playback_count; }
bool valid_page(int page) { return page >= 1 && page <= max_page_number; }

// Start-up and show load.
int clear_engine_log(const HookArgs&) {
    engine::clear_engine_event_log();
    return 0;
}
int reset_faders_model(const HookArgs&) {
    engine::reset_control_surface();
    return 0;
}
int reset_faders(const HookArgs&) {
    engine::reset_all_faders();
    return 0;
}
int sync_faders(const HookArgs&) {
    engine::sync_all_faders();
    return 0;
}
int reset_keypad_parse(const HookArgs&) {
    reset_command_line_state();
    return 0;
}
int copy_default_times(const HookArgs&) {
    copy_default_times_to_programmer();
    return 0;
}
int programmer_overrides_fx(const HookArgs&) {
    send_programmer_fx_override_to_engine();
    return 0;
}
int update_programmer(const HookArgs& args) {
    request_programmer_update(args.a);
    return 0;
}
int user_name(const HookArgs& args) {
    char name[sizeof user_table[0].name + 1] = "";
    if (current_user >= 1 && current_user <= max_users)
        std::snprintf(name, sizeof name, "%.*s", int(sizeof user_table[0].name), user_table[current_user].name);
    write_out(args, name);
    return name[0] ? 1 : 0;
}
int may_record(const HookArgs&) { return recording_allowed(); }

// The start-up action's playbacks, stacks and key macros.
int playback_active(const HookArgs& args) { return valid_playback(args.a) && playback_state.active[args.a] ? 1 : 0; }
int playback_loaded(const HookArgs& args) { return valid_playback(args.a) && playback_state.stack[args.a] ? 1 : 0; }
// (page, playback)
int page_has_stack(const HookArgs& args) {
    return valid_page(args.a) && valid_playback(args.b) && page_table[args.a].stacks[args.b] ? 1 : 0;
}
int unload_stack(const HookArgs& args) {
    if (valid_playback(args.a)) unload_playback_stack(uint16_t(args.a));
    return 0;
}
// (playback, page)
int load_page_stack(const HookArgs& args) {
    if (!valid_playback(args.a) || !valid_page(args.b)) return 0;
    load_page_stack_into_playback(uint16_t(args.a), uint16_t(args.b));
    return playback_state.stack[args.a] ? 1 : 0;
}
// (playback, button code, pressed)
int playback_button(const HookArgs& args) {
    if (!valid_playback(args.a) || args.b < 0 || args.b > 0xffff) return 0;
    handle_playback_button(uint16_t(args.a), uint16_t(args.b), args.c != 0);
    return 1;
}
// (playback, level 0-256)
int test_level(const HookArgs& args) {
    if (!valid_playback(args.a)) return 0;
    set_playback_test_level(uint16_t(args.a), uint16_t(args.b < 0 ? 0 : args.b > 256 ? 256 : args.b));
    return 1;
}
// (playback, hold, control)
int activate(const HookArgs& args) {
    if (!valid_playback(args.a)) return 0;
    activate_playback(uint16_t(args.a), args.b != 0, uint16_t(args.c));
    return playback_state.active[args.a] ? 1 : 0;
}
int stack_exists(const HookArgs& args) {
    return args.a >= 1 && args.a <= max_cue_stack_number && cue_stack_table[args.a] ? 1 : 0;
}

// Typed keypad shortcuts.
int zero_intensities(const HookArgs&) {
    zero_programmer_intensities();
    return 0;
}
int select_typed(const HookArgs& args) { return select_from_command_line(args.a != 0); }

// Status line sources.
int main_page(const HookArgs&) { return current_pages[0]; }
int name_of_page(const HookArgs& args) {
    char name[sizeof page_table[0].name + 1] = "";
    if (args.a >= 0 && args.a <= max_page_number)
        std::snprintf(name, sizeof name, "%.*s", int(sizeof page_table[0].name), page_table[args.a].name);
    write_out(args, name);
    return name[0] ? 1 : 0;
}
int add_mode(const HookArgs&) { return add_swap_mode ? 1 : 0; }
int blind(const HookArgs&) { return blind_mode ? 1 : 0; }
int remote_control(const HookArgs&) { return remote_control_active ? 1 : 0; }
// 2 while a sliced autosave is being written, 1 while the show has changes not yet autosaved.
int autosave(const HookArgs&) {
    if (show_save_state.autosave_running) return 2;
    return show_changed_mark || show_save_state.autosave_requested ? 1 : 0;
}
// (rate value 0-255, text out)
int rate_text(const HookArgs& args) {
    char text[format_text_capacity] = "";
    const int scale = format_rate_scale(text, uint16_t(args.a < 0 ? 0 : args.a > 255 ? 255 : args.a));
    write_out(args, text);
    return scale;
}
int show_file_name(const HookArgs& args) {
    const char* name = current_show_path_buffer();
    write_out(args, name ? name : "");
    return name && name[0] ? 1 : 0;
}

// Base-task stages. A changed selection: the programmer and the console sync see it changed, the
// wings that show the selected heads take them, the visualiser and Capture links are told.
int selection_stage() {
    selection_state.selection_changed = 1;
    engine::refresh_selection_wings();
    check_selection_for_vis();
    capture_check_selection();
    return 0;
}

}  // namespace

void connect_shell_hooks() {
    set_subsystem_hook(H::clear_engine_event_log, &clear_engine_log);
    set_subsystem_hook(H::reset_control_surface, &reset_faders_model);
    set_subsystem_hook(H::reset_all_faders, &reset_faders);
    set_subsystem_hook(H::sync_all_faders, &sync_faders);
    set_subsystem_hook(H::reset_command_line_state, &reset_keypad_parse);
    set_subsystem_hook(H::copy_default_times_to_programmer, &copy_default_times);
    set_subsystem_hook(H::set_programmer_overrides_fx, &programmer_overrides_fx);
    set_subsystem_hook(H::request_programmer_update, &update_programmer);
    set_subsystem_hook(H::current_user_name, &user_name);
    set_subsystem_hook(H::recording_allowed, &may_record);

    set_subsystem_hook(H::playback_is_active, &playback_active);
    set_subsystem_hook(H::page_assigns_stack, &page_has_stack);
    set_subsystem_hook(H::unload_playback_stack, &unload_stack);
    set_subsystem_hook(H::load_page_stack_into_playback, &load_page_stack);
    set_subsystem_hook(H::handle_playback_button, &playback_button);
    set_subsystem_hook(H::playback_has_stack, &playback_loaded);
    set_subsystem_hook(H::set_playback_test_level, &test_level);
    set_subsystem_hook(H::activate_playback, &activate);
    set_subsystem_hook(H::cue_stack_exists, &stack_exists);

    set_subsystem_hook(H::zero_programmer_intensities, &zero_intensities);
    set_subsystem_hook(H::select_from_command_line, &select_typed);

    set_subsystem_hook(H::current_page, &main_page);
    set_subsystem_hook(H::page_name, &name_of_page);
    set_subsystem_hook(H::add_swap_mode, &add_mode);
    set_subsystem_hook(H::blind_mode, &blind);
    set_subsystem_hook(H::remote_control_active, &remote_control);
    set_subsystem_hook(H::autosave_state, &autosave);
    set_subsystem_hook(H::format_rate, &rate_text);
    set_subsystem_hook(H::current_show_file_name, &show_file_name);

    set_base_stage_function(BaseStage::check_select, &selection_stage);
}
