#include "core/input/core_startup.h"

#include "core/platform/start_hooks.h"

#include <arpa/inet.h>

#include "core/services/file_access.h"
#include "core/input/log_maintenance.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/console_services.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_macros.h"
#include "core/input/key_state.h"
#include "core/input/panel_lamps.h"
#include "core/input/sunrise_sunset.h"
#include "core/input/panel_devices.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/system_status.h"
#include "core/platform/clock.h"
#include "core/services/data_paths.h"
#include "core/input/console_hardware_hooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

using H = SubsystemHook;

StartFlags start_flags;
uint16_t console_role = 0;
uint32_t last_show_loaded = 0;
bool last_show_wanted = false;
char current_show_name[160] = "";
char last_show_set_aside[160] = "";
char offered_good_copy[160] = "";
bool shutdown_reset = false;
uint32_t shutdown_step = 0;
std::time_t start_time = 0;
char code_name_text[160] = "";
uint32_t channel_count = 0;
int console_universe_count = int(universe_count);
char offered_show_name[160] = "";

namespace {

void (*exit_hook)(int) = nullptr;
void (*restart_hook)() = nullptr;
int last_exit_code = -1;

// The shut-down's save wrote nothing (the save hook answered below 0): the exit code says so.
bool shutdown_save_failed = false;

bool working_file_exists(const char* name) { return QFile::exists(QDir::current().absoluteFilePath(name)); }

void make_folder(const char* rel) { mkdir(data_path_utf8(rel), 0777); }

void purge_old_logs(std::time_t now) {
    prune_old_logs(now);
    remove_empty_temp_saves();
}

void restart_program_detached() {
    // The program path is handed over as the program itself, never as a command text, so a path
    // with blanks needs no quoting. The new console gets no descriptor of this one but the
    // standard three (this run's log, sockets and devices stay behind), in a session of its own.
    const QByteArray program = QCoreApplication::applicationFilePath().toLocal8Bit();
    if (program.isEmpty()) return;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char* const arguments[] = {const_cast<char*>(program.constData()), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.constData(), &actions, &attributes, arguments, environ) != 0)
        log_printf("Restart failed: %s could not be started", program.constData());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

// The shut-down runs while the event loop waits: each step shows before the next begins.
void say(const char* text) { show_command_line_message_now(text, true); }

bool same_name(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

}  // namespace

void set_start_flags_from_argument(const char* argument) {
    start_flags = StartFlags{};
    if (!argument) return;
    if (same_name(argument, "wand")) start_flags.remote = start_flags.wand = 1;
    if (same_name(argument, "remote")) start_flags.remote = 1;
    if (same_name(argument, "multiwin")) start_flags.remote = start_flags.multi_window = 1;
    if (same_name(argument, "playback")) start_flags.playback_start_mode = 1;
}

uint32_t multiwin_console_address = 0;
uint32_t wand_console_address = 0;

void set_multiwin_console_from_argument(const char* argument) {
    multiwin_console_address = wand_console_address = 0;
    in_addr a{};
    if (!argument || inet_pton(AF_INET, argument, &a) != 1) return;
    if (start_flags.multi_window) multiwin_console_address = a.s_addr;
    if (start_flags.wand) wand_console_address = a.s_addr;
}

int start_console_core() {
    platform_start_hook();
    if (start_flags.multi_window)
        console_role = 3;
    else if (start_flags.remote)
        console_role = 1;
    call_hook(H::init_console_windows);
    const bool status_read = call_hook(H::read_console_status) != 0;
    channel_count = universe_count * 512;
    call_hook(H::post_universe_count, int(universe_count));
    // The scheme the status file kept (the operator's last choice); 5 on a console without one.
    const uint32_t stored_scheme = setup_value(opt_colour_scheme);
    const uint32_t scheme = status_read && stored_scheme >= 1 && stored_scheme <= 5 ? stored_scheme : 5;
    set_setup_value(opt_colour_scheme, scheme);
    call_hook(H::set_colour_scheme, int(scheme));
    call_hook(H::start_engine_thread);
    call_hook(H::reset_main_window_layout);
    call_hook(H::build_console_windows);
    open_log_and_folders();
    call_hook(H::update_window_title, 1);
    call_hook(H::init_window_records);
    post_command_line_message("Initialisation in progress", false);
    call_hook(H::update_layout_buttons);
    update_panel_lamps();
    call_hook(H::reset_console_link_state);
    base_task_enabled = true;
    return 1;
}

int take_offered_good_copy() {
    if (!offered_good_copy[0] || !offered_show_name[0]) return 0;
    offered_good_copy[0] = 0;
    // The show the copy stands behind, also when the operator has begun a show of their own.
    char name[160];
    std::snprintf(name, sizeof name, "%s", offered_show_name);
    char copy[160] = "";
    HookArgs recover;
    recover.text = name;
    recover.out = copy;
    recover.out_size = sizeof copy;
    if (call_hook(H::load_good_copy_of_show, recover) != 1) return 0;
    last_show_loaded = 1;
    last_show_set_aside[0] = 0;
    std::snprintf(current_show_name, sizeof current_show_name, "%s", name);
    reinit_after_show_load(true);
    return 1;
}

void open_log_and_folders() {
    call_hook(H::clear_engine_event_log);
    call_hook(H::reset_engine_queues);

    start_time = std::time_t(platform::wall_time_s());
    // Its calendar text is kept by the log (log_start_date_text), which the status report shows.
    // The last-saved, auto backup and archived texts belong to the show saves; a run starts
    // without them (a restart is a new process).

    // The log resets the tick, so every tick in the file counts from this run's start.
    reset_engine_tick();
    set_log_tick_source(&current_engine_tick);
    open_console_log(start_time, &purge_old_logs);
    core_start_hook(console_log_file());
    set_setup_text_value(opt_show_file_path, "show");

    call_hook(H::open_emergency_file);
    make_folder("backuparchive");
    make_folder("thumbs");
    make_folder("web");
    QDir().mkpath(QString::fromUtf8(show_dir_path()) + "/audio");
    call_hook(H::allocate_programmer);
    if (working_file_exists("ostrelisv1")) ostrel_v1_marker = true;

    delayed_shutdown_tick = 0;
    set_setup_value(opt_reduced_rate_output, 0);
    engine_holdoff_deadline = 166;
    std::snprintf(code_name_text, sizeof code_name_text, "vosk");
    call_hook(H::schedule_backup_check, 5);

    call_hook(H::alloc_comms_buffers);
    reset_input_state();
    call_hook(H::init_panel_hardware);
    call_hook(H::load_language_file);
    copy_demo_movies();
    call_hook(H::reset_programmer_masters);
    reset_status_texts();
    call_hook(H::clear_icon_cache);
    call_hook(H::reset_control_surface);
    call_hook(H::reset_all_faders);
    call_hook(H::reset_options_to_defaults);
    call_hook(H::start_media_thread);

    if (!working_file_exists("selectprofile.txt")) {
        char name[160] = "";
        HookArgs load;
        load.out = name;
        load.out_size = sizeof name;
        call_hook(H::load_status_file, load);
        apply_setup_side_effects();   // the loaded logging options reach the writers
        if (!start_flags.multi_window && !start_flags.remote) {
            uint32_t mode = setup_value(opt_start_mode);
            if (mode == 3) console_role = 1;
            if (mode == 8) console_role = 2;
            if (mode == 16) console_role = 3;
        }
        // A first start (no status file, or one naming no show) has no last show to miss.
        last_show_wanted = console_role == 0 && name[0] != 0;
        if (console_role == 0) {
            const bool valid = call_hook_text(H::show_file_is_valid, name) != 0;
            if (valid) {
                last_show_loaded = uint32_t(call_hook_text(H::load_show_file, name, 0));
                if (last_show_loaded) {
                    std::snprintf(current_show_name, sizeof current_show_name, "%s", name);
                    if (same_name(name, "show\\lastshow.shw") || same_name(name, "show\\lastshow.sbk") ||
                        same_name(name, "show/lastshow.shw") || same_name(name, "show/lastshow.sbk"))
                        call_hook(H::make_backup_file_name);
                    // The previous run's copies go only once the show they stand behind is in.
                    for (const char* last : {"show/lastshow.shw", "show/lastshow.sbk"})
                        if (QFile::exists(QString::fromUtf8(data_path_utf8(last)))) remove_utf8(data_path_utf8(last));
                }
            }
            // A damaged last show: the newest of its good copies that loads whole stands in, and
            // the show keeps its name, so that its next autosave goes beside it again. An operator
            // at the console is asked first; a start that runs by itself takes it.
            if (!last_show_loaded && name[0]) {
                char copy[160] = "";
                HookArgs recover;
                recover.text = name;
                recover.out = copy;
                recover.out_size = sizeof copy;
                recover.a = 1;   // an operator may be asked first
                const int found = call_hook(H::load_good_copy_of_show, recover);
                if (found == 1) {
                    last_show_loaded = 1;
                    std::snprintf(current_show_name, sizeof current_show_name, "%s", name);
                } else if (found == 2) {
                    std::snprintf(offered_good_copy, sizeof offered_good_copy, "%s", copy);
                    std::snprintf(offered_show_name, sizeof offered_show_name, "%s", name);
                }
            }
            if (!last_show_loaded && !offered_good_copy[0] && !valid && name[0]) {
                last_show_loaded = uint32_t(call_hook_text(H::load_show_file, "show/lastshow.shw", 0));
                if (last_show_loaded) call_hook(H::make_backup_file_name);
            }
            if (!last_show_loaded && name[0]) std::snprintf(last_show_set_aside, sizeof last_show_set_aside, "%s", name);
        }
    }

    call_hook(H::open_serial_port, int(setup_value(opt_serial_com_port)), 0);
    call_hook(H::open_remote_udp_port);
    call_hook(H::open_keldnet_socket);
    call_hook(H::update_screen_geometry, 0);
    call_hook(H::platform_display_hook);
    reinit_after_show_load(true);
    flash_phase = false;
    begin_base_task("");
    end_base_task();
}

void apply_start_mode() {
    bool select_profile = working_file_exists("selectprofile.txt");
    call_hook(H::close_all_windows);
    if (console_role != 0) return;
    if (working_file_exists("stdostrel.txt")) call_hook(H::set_panel_ostrel_panel);
    uint32_t mode = setup_value(opt_start_mode);
    bool in_execute = setup_value(opt_run_in_execute) != 0;
    if (mode == 2 && !in_execute && !start_flags.playback_start_mode) {
        log_printf("Entering demo mode");
        call_hook(H::open_show_type_chooser);
    } else if ((mode == 0 || mode == 4) && !start_flags.playback_start_mode) {
        call_hook(H::post_window_message, 19, 273, 302);
    }
    if (offered_good_copy[0]) call_hook_text(H::offer_good_copy_of_show, offered_good_copy);
    if (select_profile) {
        call_hook_text(H::prompt_select_profile, "Select new profile?");
        return;
    }
    if (in_execute) call_hook(H::set_exec_window_grid_size_mode, 1);
}

void show_startup_messages() {
    // The start-up's words come while the operator may already type or answer a question (the
    // answer waits as typed text for its window): they never clear the typed text.
    char user[64] = "";
    HookArgs args;
    args.out = user;
    args.out_size = sizeof user;
    call_hook(H::current_user_name, args);
    if (user[0]) {
        char text[80];
        std::snprintf(text, sizeof text, "User %s", user);
        post_command_line_message(text, false);
    } else {
        post_command_line_message("Initialisation complete", false);
    }
    if (last_show_wanted && last_show_loaded == 0) post_command_line_message("Could not load last show file", true);
    if (platform::wall_time_s() <= 1292975999) post_command_line_message("Clock date and time is incorrect", true);
}

void run_startup_action() {
    call_hook(H::run_automation_events, 8, 0);
    switch (setup_value(opt_activate_playbacks)) {
        case 1:
            if (!call_hook(H::playback_is_active, 0) && call_hook(H::page_assigns_stack, 1, 0)) {
                call_hook(H::unload_playback_stack, 0);
                call_hook(H::load_page_stack_into_playback, 0, 1);
                call_hook(H::handle_playback_button, 0, 8, 1);
                call_hook(H::handle_playback_button, 0, 8, 0);
            }
            break;
        case 2: {
            // Entries older than an hour stay off; the time is wider than a hook's numbers.
            HookArgs cut_off;
            cut_off.time = int64_t(platform::wall_time_s()) - 3600;
            call_hook(H::restore_playback_status, cut_off);
            break;
        }
        case 3:
            if (!call_hook(H::playback_is_active, 10) && call_hook(H::playback_has_stack, 10)) {
                call_hook(H::set_playback_test_level, 10, 256);
                call_hook(H::activate_playback, 10, 0, 0);
            }
            break;
        case 4:
            if (call_hook(H::cue_stack_exists, 1)) call_hook(H::test_cue_stack, 1, 255, 0);
            break;
        case 5:
            if (key_macro(1)) trigger_key_macro(1, false, -1);
            break;
        case 6: call_hook(H::lamp_on_off, 1); break;
        default: break;
    }
    auto_playback_tick = 0;
}

void reinit_after_show_load(bool full) {
    call_hook(H::engine_post_settings);
    reset_status_texts();
    call_hook(H::reset_command_line_state);
    call_hook(H::clear_icon_cache);
    // The standard folders: the show folder's icons, then the data folders'.
    if (setup_value(opt_icon_size) != 0) call_hook_text(H::scan_icon_files, nullptr);
    call_hook(H::rebuild_icon_usage);
    todays_sunrise_sunset(setup_float_value(opt_latitude), setup_float_value(opt_longitude),
                          setup_float_value(opt_time_zone), &sunrise_time, &sunset_time);
    if (full) call_hook(H::reload_all_playback_pages);
    call_hook(H::mark_playbacks_dirty);
    call_hook(H::mark_all_windows_dirty);
    call_hook(H::reset_playback_runtime);
    call_hook(H::sync_all_faders);
    call_hook(H::copy_default_times_to_programmer);
    call_hook(H::set_programmer_overrides_fx, int(setup_value(opt_programmer_overrides_fx) & 1));
    call_hook(H::schedule_backup_check, 5);
    call_hook(H::update_layout_buttons);
    update_panel_lamps();
    if (call_hook(H::automation_has_events, 8))
        auto_playback_tick = 166;
    else if (setup_value(opt_activate_playbacks) != 0 && full)
        auto_playback_tick = 33;
    call_hook(H::send_parked_channels_to_engine);
    call_hook(H::send_parked_intensities_to_engine);
    call_hook(H::request_programmer_update, 0);
    call_hook(H::vis_reset_settings);
    call_hook(H::reset_media_players);
    call_hook(H::update_player_server_id);
}

int copy_demo_movies() {
    set_activity_holdoff(300);
    QString show = QString::fromUtf8(show_dir_path());
    QDir demos(show + "/movies/vzfdemo");
    for (const QString& name : demos.entryList(QDir::Files)) {
        QString target = show + "/movies/" + name;
        if (!QFile::exists(target)) QFile::copy(demos.absoluteFilePath(name), target);
    }
    set_activity_holdoff(0);
    return 1;
}

void shutdown_console(uint32_t reason, uint32_t detail) {
    std::time_t began = std::time_t(platform::wall_time_s());
    say("Waiting for heads to finish unpacking...");
    call_hook(H::heads_library_lock_wait, 5000);
    call_hook(H::run_automation_events, 9, 0);
    if ((call_hook(H::recording_allowed) || setup_value(opt_auto_backup) != 0) && !start_flags.playback_start_mode) {
        say("Autosaving to .sbk");
        // A show never saved nor loaded gets its backup name now: the autosave, and the status
        // file it writes with the setup, are what a Quit or a SIGTERM keeps of this run.
        if (!current_show_name[0] && console_role == 0) call_hook(H::make_backup_file_name);
        char path[160];
        std::snprintf(path, sizeof path, "%s", current_show_name);
        if (set_file_extension_if_named(path, "sbk", true) > 0 && call_hook_text(H::save_show_file, path, 1) < 0)
            shutdown_save_failed = true;
        if (setup_value(opt_activate_playbacks) == 2)
            call_hook_text(H::write_playback_status, "show/playbackstatus.dat");
        else if (QFile::exists(QString::fromUtf8(data_path_utf8("show/playbackstatus.dat"))))
            remove_utf8(data_path_utf8("show/playbackstatus.dat"));
    }
    call_hook(H::close_keyboard_dialog);
    call_hook(H::close_select_dialog);
    call_hook(H::close_message_dialog);
    call_hook(H::close_polvane_interface);
    say("Close comms");
    // 1 for a quit, 0 for a restart; the links also hear whether it is for a software change.
    call_hook(H::send_link_closing, shutdown_reset ? 0 : 1, int(detail));
    call_hook(H::close_comms_links);
    say("Shutdown wings");
    set_panel_display_level(0, 0);
    set_panel_display_level(1, 0);
    send_panel_reset();
    for (int module = 0; module < 8; ++module) {
        const uint32_t state = wing_setup_word[module];   // bit 2 fitted, bit 4 a DMX-input wing
        if (!(state & 2) || (state & 4)) continue;
        send_wing_clear(uint32_t(module));
        send_wing_init(uint32_t(module));
        for (uint32_t ch : {0u, 1u, 3u, 2u}) set_wing_display_level(uint32_t(module), ch, 0);
    }
    say(shutdown_reset ? "Resetting...please wait" : "Shutting down system...please wait");
    call_hook(H::close_emergency_file);
    if (standard_logging_on())
        write_trace_line(13, ((detail & 0xff) << 8) | (shutdown_reset ? 1u : 0u), uint32_t(began), software_version_word);
    flush_console_log();
    shutdown_request = reason;
}

void run_shutdown_step() {
    switch (shutdown_step) {
        case 1:
            stop_panel_thread();
            break;
        case 3:
            call_hook(H::stop_kftp_thread);
            call_hook(H::stop_web_thread);
            break;
        case 5:
            say("Shutting down engine");
            call_hook(H::stop_engine_thread);
            break;
        case 6:
            say("Shutting down media");
            call_hook(H::media_thread_stop);
            break;
        case 10:
            call_hook(H::close_emergency_file);
            if (shutdown_reset) {
                say("Resetting");
                (restart_hook ? restart_hook : &restart_program_detached)();
                exit_application(12);
            } else {
                say("Shutting down");
                if (shutdown_request == 2) power_off_computer();
                if (shutdown_request == 3) restart_computer();
                exit_application(shutdown_save_failed ? shutdown_save_failed_exit_code : 0);
            }
            break;
        default: break;
    }
    ++shutdown_step;
}

void exit_application(int code) {
    flush_console_log();
    last_exit_code = code;
    if (exit_hook) exit_hook(code);
}

void set_application_exit(void (*exit_with)(int)) { exit_hook = exit_with; }
int requested_exit_code() { return last_exit_code; }
void set_program_restarter(void (*restart)()) { restart_hook = restart; }

// The machine's own commands, fixed: power off or restart ten seconds after the command
// returns, which leaves the program time to end.
void power_off_computer() {
    log_printf_plain("Powering the computer off");
    run_process("/usr/bin/systemd-run", {"--on-active=10", "/usr/bin/systemctl", "poweroff"});
}

void restart_computer() {
    log_printf_plain("Restarting the computer");
    run_process("/usr/bin/systemd-run", {"--on-active=10", "/usr/bin/systemctl", "reboot"});
}

bool remote_power_allowed() {
    if (!setup_value(opt_allow_remote_power_off)) {
        post_command_line_message("Power off is not allowed in Setup", true);
        return false;
    }
    if (!call_hook(H::console_hardware_present)) {
        post_command_line_message("Power off needs the console hardware", true);
        return false;
    }
    return true;
}

void reset_core_startup_state() {
    start_flags = StartFlags{};
    console_role = 0;
    last_show_loaded = 0;
    last_show_wanted = false;
    current_show_name[0] = 0;
    last_show_set_aside[0] = 0;
    offered_good_copy[0] = 0;
    offered_show_name[0] = 0;
    shutdown_reset = false;
    shutdown_step = 0;
    shutdown_save_failed = false;
    start_time = 0;
    code_name_text[0] = 0;
    channel_count = 0;
    last_exit_code = -1;
}
