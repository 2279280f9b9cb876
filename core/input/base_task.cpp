#include "core/input/base_task.h"

#include "core/input/console_log.h"
#include "core/input/console_services.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/panel_devices.h"
#include "core/input/setup_options.h"
#include "core/input/shell_state.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/platform/clock.h"
#include "core/input/console_hardware_hooks.h"

#include <atomic>
#include <cstdio>
#include <cstring>

using H = SubsystemHook;

bool base_task_enabled = false;
uint32_t pass_count = 0;
uint32_t pass_divisor = 1;
uint32_t startup_phase = 0;
uint32_t pass_start_tick = 0;
uint32_t shutdown_request = 0;
uint32_t delayed_shutdown_tick = 0;
uint32_t auto_playback_tick = 0;
bool flash_phase = false;
bool flash_due = false;
uint32_t next_flash_tick = 0;
bool palette_list_sent = false;
uint32_t playback_overlay_colour = 0;
bool ostrel_v1_marker = false;
bool select_check_pending = false;
bool remote_control_active = false;
uint32_t engine_holdoff_deadline = 0;
bool window_title_refresh_requested = true;

namespace {

constexpr int stage_count = int(BaseStage::count);
const char* const stage_names[stage_count] = {
#define CORVANE_STAGE_NAME(id, name) name,
    CORVANE_BASE_TASK_STAGES(CORVANE_STAGE_NAME)
#undef CORVANE_STAGE_NAME
};
std::atomic<StageFunction> stage_functions[stage_count];

char stage_name[40] = "";
uint32_t stage_start = 0;   // 0: no stage open

uint32_t last_overlay_toggle = 0;
uint32_t holdoff_busy_until = 0;
bool status_trace_done = false;
bool saved_panel_layout_checked = false;
uint32_t last_status_trace = 0;
bool fixed_window_moved = false;

constexpr double ticks_per_second = 33.3333;

uint32_t now_tick() { return current_engine_tick(); }

int call_stage_function(BaseStage stage) {
    StageFunction f = stage_functions[int(stage)];
    return f ? f() : 0;
}

// Opens the stage and runs its subsystem function.
int stage(BaseStage s) {
    begin_base_task(stage_names[int(s)]);
    return call_stage_function(s);
}

// Every pass; returns the "macros" stage's report for group C.
int run_group_a() {
    for (BaseStage s : {BaseStage::check_em_board, BaseStage::check_board, BaseStage::key_repeat, BaseStage::usb_touch,
                        BaseStage::bk_event, BaseStage::post})
        stage(s);
    begin_base_task("check panel");
    check_panel_layout();
    for (BaseStage s : {BaseStage::check_ms_state, BaseStage::check_modified_playbacks, BaseStage::vis,
                        BaseStage::citp, BaseStage::media_servers})
        stage(s);
    int macro_running = stage(BaseStage::macros);
    for (BaseStage s : {BaseStage::log_play, BaseStage::delayed_dialogs, BaseStage::autom}) stage(s);
    begin_base_task("auto playback");
    if (auto_playback_tick && auto_playback_tick < now_tick()) run_startup_action();
    begin_base_task("inhibit");
    check_engine_holdoff();
    for (BaseStage s : {BaseStage::hot_takeover, BaseStage::serial_ports, BaseStage::carrier_board_serial_comms,
                        BaseStage::scheduled, BaseStage::product_test, BaseStage::rdm, BaseStage::rdmnet,
                        BaseStage::osc, BaseStage::init_threads, BaseStage::display, BaseStage::exec_osc_preview})
        stage(s);
    end_base_task();
    return macro_running;
}

void run_group_b() {
    for (BaseStage s : {BaseStage::reload_windows, BaseStage::head_macro, BaseStage::comms_check,
                        BaseStage::write_events, BaseStage::remote_ethernet, BaseStage::wand, BaseStage::remote_ss,
                        BaseStage::audio_sync, BaseStage::tcnet})
        stage(s);
    if (stage(BaseStage::check_external_midi)) call_stage_function(BaseStage::check_external_midi);
    stage(BaseStage::keldnet);
    stage(BaseStage::check_backup);
    end_base_task();
}

void run_group_c(int macro_running) {
    if (console_role != 0 && !start_flags.wand) {
        stage(BaseStage::remote_control);
        if (!remote_control_active) call_hook(H::prompt_remote_role);
    }
    if (next_flash_tick < now_tick()) {
        flash_phase = !flash_phase;
        flash_due = true;
    }
    begin_base_task("reload wins");
    call_hook(H::mark_windows_dirty_for_pass, macro_running);
    begin_base_task("change layout buttons");
    call_hook(H::set_full_screen_layout, 0);
    begin_base_task("request playback update");
    call_hook(H::mark_playbacks_dirty);
    stage(BaseStage::check_comment);
    stage(BaseStage::check_message);
    begin_base_task("check fixed external");
    check_fixed_external_window();
    if (select_check_pending) {
        stage(BaseStage::check_select);
        select_check_pending = false;
    }
    stage(BaseStage::check_show_sync);
    stage(BaseStage::check_remote_send);
    stage(BaseStage::check_consoles);
    if (!palette_list_sent) {
        palette_list_sent = true;
        begin_base_task("event track");
        call_hook(H::engine_post_palette_list);
    }
    stage(BaseStage::check_multi_prog);
    stage(BaseStage::get_sys_info);
    platform_sys_info_hook();
    end_base_task();
    periodic_status_trace();
}

void run_startup_sequence() {
    uint32_t tick = now_tick();
    switch (startup_phase) {
        case 0:
            // Without engine ticks the start mode still comes, after about a second of passes.
            if (tick > 3 ? pass_count > 1 : pass_count > 25) {
                apply_start_mode();
                startup_phase = 1;
            }
            break;
        case 1:
            if (tick > 66.6666 && pass_count > 25 && !call_hook(H::select_dialog_open)) {
                call_hook(H::start_expand_heads_job);
                show_startup_messages();
                startup_phase = 2;
            }
            break;
        case 2: startup_phase = 3; break;
        default: break;
    }
}

void update_overlay_colour() {
    uint32_t tick = now_tick();
    if (!ostrel_v1_marker) {
        playback_overlay_colour = 48;
        return;
    }
    if (tick < 999.999 && tick > last_overlay_toggle + 33.3333) {
        last_overlay_toggle = tick;
        playback_overlay_colour = playback_overlay_colour == 2 ? 3 : 2;
    }
}

}  // namespace

int run_base_stage(BaseStage stage) { return call_stage_function(stage); }

void set_base_stage_function(BaseStage s, StageFunction function) { stage_functions[int(s)] = function; }

void reset_base_stage_functions() {
    for (auto& f : stage_functions) f = nullptr;
}

void base_task_tick() {
    if (base_task_enabled) run_base_task();
}

void run_base_task() {
    begin_base_task("start tick");
    pass_divisor = 1;
    pass_start_tick = now_tick();
    set_activity_holdoff(0);
    ++pass_count;
    run_startup_sequence();

    if (shutdown_request) {
        run_shutdown_step();
        return;
    }
    if (delayed_shutdown_tick && delayed_shutdown_tick < now_tick()) shutdown_console(1, 2);

    if (console_role == 3) {
        stage(BaseStage::remote_multiwin);
        begin_base_task("reload windows");
        call_stage_function(BaseStage::reload_windows);
        check_panel_layout();
        if (pass_count % 5 == 0 && !remote_control_active) call_hook(H::prompt_remote_role);
        stage(BaseStage::check_consoles);
        end_base_task();
        return;
    }

    int macro_running = run_group_a();
    if (pass_count % pass_divisor == 0) run_group_b();
    if (pass_count % (5 * pass_divisor) == 0) run_group_c(macro_running);

    begin_base_task("display status");
    update_status_line();
    call_stage_function(BaseStage::display_status);
    // An error's highlight ends, and flashes, on every pass.
    call_stage_function(BaseStage::command_line_error);
    if (flash_due) {
        begin_base_task("playback display flash");
        flash_due = false;
        next_flash_tick = uint32_t(now_tick() + 16.66665);
        call_hook(H::flash_playback_displays);
    }
    begin_base_task("check lights alarm");
    check_lights_alarm();
    update_overlay_colour();
    // Left open on purpose: the next pass's "start tick" closes it, so the gap between passes is timed too.
    begin_base_task("end tick");
}

void begin_base_task(const char* name) {
    if (stage_start) end_base_task();
    // A plain bounded copy: some sixty stages a pass name themselves.
    const char* from = name ? name : "";
    const size_t length = strnlen(from, sizeof stage_name - 1);
    std::memcpy(stage_name, from, length);
    stage_name[length] = 0;
    stage_start = now_tick();
}

void end_base_task() {
    if (stage_start && extended_logging_on()) {
        uint32_t elapsed = now_tick() - stage_start;
        if (elapsed > 3 && (elapsed > ticks_per_second || setup_value(opt_debug_mode) == 32))
            log_printf("Long base task fn %s len %i", stage_name, int(elapsed));
    }
    stage_name[0] = 0;
    stage_start = 0;
}

const char* current_base_stage_name() { return stage_name; }

void set_activity_holdoff(uint32_t seconds) {
    // The panel code suspends its keep-alive time-out until tick + seconds x 33.3333 (5 s for 0).
    set_keepalive_holdoff(seconds);
}

void set_engine_holdoff(uint16_t ticks) {
    engine_holdoff_deadline = ticks ? now_tick() + ticks : 0;
    call_hook(H::engine_post_settings);
}

void check_engine_holdoff() {
    if (!engine_holdoff_deadline) return;
    uint32_t tick = now_tick();
    bool early = false;
    if (tick < 166.6665) {
        const bool wings_off = setup_value(opt_wings_and_interfaces) == 0;
        early = wings_off || call_hook(H::panel_module_detected);
        // A USB wing set up but not fitted yet may still come; with the wings switched off none can.
        for (int module = 0; module < 8 && !wings_off; ++module) {
            const uint32_t state = wing_setup_word[module];   // bit 8 a USB wing, bit 2 fitted
            if ((state & 8) && !(state & 2)) {
                early = false;
                holdoff_busy_until = tick + 10;
            }
        }
        if (holdoff_busy_until > tick) early = false;
    }
    if (engine_holdoff_deadline < tick || early) {
        engine_holdoff_deadline = 0;
        call_hook(H::engine_post_settings);
    }
}

void periodic_status_trace() {
    uint32_t tick = now_tick();
    if (status_trace_done && tick - last_status_trace < 29999.97) return;
    status_trace_done = true;
    if (standard_logging_on()) write_trace_line(25, 0, uint32_t(platform::wall_time_s()), 0);
    if (hardware_monitor_has_readings()) {
        int system_temperature = 0, processor_temperature = 0, fan_rpm = 0;
        hardware_monitor_readings(&system_temperature, &processor_temperature, &fan_rpm);
        write_trace_line(29, uint32_t(system_temperature), uint32_t(processor_temperature), uint32_t(fan_rpm));
    }
    last_status_trace = tick;
}

void check_panel_layout() {
    call_hook(H::check_window_layout, console_role == 3);
    call_hook(H::panel_animation_tick);
    if (window_title_refresh_requested) {
        call_hook(H::update_window_title, 0);
        window_title_refresh_requested = false;
    }
    // A console with its hardware panel, or started for playback only or as a wand, keeps the
    // panel layout it starts with.
    if (!saved_panel_layout_checked) {
        saved_panel_layout_checked = true;
        const bool hardware_panel = (panel_hardware.front.flags & 1) != 0;
        if (console_settings.remembered_panel_mode != 0 && !hardware_panel && !start_flags.playback_start_mode &&
            !start_flags.wand)
            call_hook(H::apply_saved_panel_mode, console_settings.remembered_panel_mode);
    }
    call_hook(H::window_housekeeping_tick);
}

void check_fixed_external_window() {
    uint32_t window = setup_value(opt_force_external_window);
    if (window < 1 || window > 42 || fixed_window_moved) return;
    int target = call_hook(H::console_type_word) ? 2 : 1;
    int screen = call_hook(H::window_screen_index, int(window));
    if (screen != 0 && screen != target) {
        call_hook(H::cycle_window_screen, int(window));
        fixed_window_moved = true;
    }
}

void reset_base_task_state() {
    base_task_enabled = false;
    pass_count = 0;
    pass_divisor = 1;
    startup_phase = 0;
    pass_start_tick = 0;
    shutdown_request = 0;
    delayed_shutdown_tick = 0;
    auto_playback_tick = 0;
    flash_phase = flash_due = false;
    next_flash_tick = 0;
    palette_list_sent = false;
    playback_overlay_colour = 0;
    ostrel_v1_marker = false;
    select_check_pending = false;
    remote_control_active = false;
    engine_holdoff_deadline = 0;
    window_title_refresh_requested = true;
    stage_name[0] = 0;
    stage_start = 0;
    last_overlay_toggle = 0;
    holdoff_busy_until = 0;
    status_trace_done = false;
    last_status_trace = 0;
    saved_panel_layout_checked = false;
    fixed_window_moved = false;
}
