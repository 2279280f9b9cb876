#pragma once
// The base task: the console core's cooperative scheduler on the GUI thread. Each 40 ms tick runs
// one pass of named, timed stages; a slow stage is logged by name. The pass also drives the rest of
// the start-up and, once asked, the shut-down steps.
#include <cstdint>

#define CORVANE_BASE_TASK_STAGES(X)                                                                 \
    X(check_em_board, "check em board") X(check_board, "check board") X(key_repeat, "key repeat")   \
    X(usb_touch, "usb touch") X(bk_event, "bk event") X(post, "post")                               \
    X(check_ms_state, "check ms state") X(check_modified_playbacks, "check modified playbacks")     \
    X(vis, "vis") X(citp, "citp") X(media_servers, "media servers") X(macros, "macros")             \
    X(log_play, "log play") X(delayed_dialogs, "delayed dialogs") X(autom, "autom")                 \
    X(hot_takeover, "hot takeover") X(serial_ports, "serial ports")                                 \
    X(carrier_board_serial_comms, "carrier board serial comms") X(scheduled, "scheduled")           \
    X(product_test, "product test") X(rdm, "rdm") X(rdmnet, "rdmnet") X(osc, "osc")                 \
    X(init_threads, "init threads") X(display, "display") X(exec_osc_preview, "exec osc preview")   \
    X(reload_windows, "reload windows") X(head_macro, "head macro") X(comms_check, "comms check")   \
    X(write_events, "write events") X(remote_ethernet, "remote ethernet") X(wand, "wand")           \
    X(remote_ss, "remote ss") X(audio_sync, "audio sync") X(tcnet, "tcnet")                         \
    X(check_external_midi, "check external midi") X(keldnet, "keldnet") X(check_backup, "check backup") \
    X(remote_control, "remote control") X(reload_wins, "reload wins")                               \
    X(change_layout_buttons, "change layout buttons") X(request_playback_update, "request playback update") \
    X(check_comment, "check comment") X(check_message, "check message") X(check_select, "check select") \
    X(check_show_sync, "check show sync") X(check_remote_send, "check remote send")                 \
    X(check_consoles, "check consoles") X(event_track, "event track") X(check_multi_prog, "check multi prog") \
    X(get_sys_info, "get sys info") X(display_status, "display status")                            \
    X(command_line_error, "command line error")                                                     \
    X(playback_display_flash, "playback display flash") X(remote_multiwin, "remote multiwin")

enum class BaseStage : int {
#define CORVANE_STAGE_ENUM(id, name) id,
    CORVANE_BASE_TASK_STAGES(CORVANE_STAGE_ENUM)
#undef CORVANE_STAGE_ENUM
    count
};

// What a subsystem runs in a stage; a stage without one is only timed. The result matters only
// for "macros" (non-zero while a macro runs) and "check external midi" (non-zero: call again).
using StageFunction = int (*)();
void set_base_stage_function(BaseStage stage, StageFunction function);
// Runs one stage's function outside a pass (0 when it has none).
int run_base_stage(BaseStage stage);
void reset_base_stage_functions();

extern bool base_task_enabled;
extern uint32_t pass_count;
extern uint32_t pass_divisor;
extern uint32_t startup_phase;
extern uint32_t pass_start_tick;
extern uint32_t shutdown_request;
extern uint32_t delayed_shutdown_tick;
extern uint32_t auto_playback_tick;
extern bool flash_phase;
extern bool flash_due;
extern uint32_t next_flash_tick;
extern bool palette_list_sent;
extern uint32_t playback_overlay_colour;
extern bool ostrel_v1_marker;
// Raised by the operations that change the selection; the "check select" stage of the next fifth
// pass tells the wings and the links and lowers it.
extern bool select_check_pending;
extern bool remote_control_active;
extern uint32_t engine_holdoff_deadline;
extern bool window_title_refresh_requested;

void base_task_tick();
void run_base_task();
void begin_base_task(const char* name);
void end_base_task();
const char* current_base_stage_name();
// Keeps the USB keep-alive from timing out for seconds (5 s for 0) from now; long work calls it
// with 300 before and 0 after.
void set_activity_holdoff(uint32_t seconds);
void set_engine_holdoff(uint16_t ticks);
void check_engine_holdoff();
void periodic_status_trace();
void check_panel_layout();
void check_fixed_external_window();
// Back to the state before start-up (tests and core initialisation).
void reset_base_task_state();
