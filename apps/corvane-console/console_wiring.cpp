#include "apps/corvane-console/console_wiring.h"

#include "apps/corvane-console/cues_wiring.h"
#include "apps/corvane-console/engine_wiring.h"
#include "apps/corvane-console/execute_wiring.h"
#include "apps/corvane-console/hardware_wiring.h"
#include "apps/corvane-console/input_wiring.h"
#include "apps/corvane-console/key_macro_wiring.h"
#include "apps/corvane-console/main_window_wiring.h"
#include "apps/corvane-console/media_wiring.h"
#include "apps/corvane-console/player_wiring.h"
#include "apps/corvane-console/net_wiring.h"
#include "apps/corvane-console/outputs_wiring.h"
#include "apps/corvane-console/patch_wiring.h"
#include "apps/corvane-console/programmer_wiring.h"
#include "apps/corvane-console/remote_wiring.h"
#include "apps/corvane-console/colour_picker_wiring.h"
#include "apps/corvane-console/reports_wiring.h"
#include "apps/corvane-console/setup_wiring.h"
#include "apps/corvane-console/shell_wiring.h"
#include "apps/corvane-console/show_file_wiring.h"
#include "apps/corvane-console/show_wiring.h"
#include "apps/corvane-console/status_line_wiring.h"
#include "apps/corvane-console/status_wiring.h"
#include "apps/corvane-console/tools_wiring.h"
#include "apps/corvane-console/vis_wiring.h"
#include "apps/corvane-console/window_wiring.h"
#include "apps/corvane-console/wing_section_wiring.h"
#include "console/setup/production_test.h"
#include "core/input/base_task.h"
#include "core/input/status_line.h"
#include "core/net/file_transfer.h"
#include "core/remote/web_server.h"

void connect_console_program() {
    install_command_line_message_hooks();
    connect_engine_to_console();
    connect_programmer_to_console();
    connect_status_files_to_console();
    connect_status_line_sources();
    connect_show_files_to_console();
    connect_show_to_console();
    connect_shell_hooks();
    connect_windows_to_console();
    connect_patch_window();
    connect_tool_windows();
    connect_cue_stack_windows();
    connect_execute_windows();
    connect_setup_window();
    connect_outputs_windows();
    // The production test's DMX loopback reads the engine's input copy beside the OUTPUTS window.
    connect_production_dmx_input();
    connect_input_capture_answers();
    connect_visualiser_to_console();
    connect_input_to_console();
    connect_key_macros_to_console();
    connect_wing_sections_to_console();
    connect_main_window_hooks();
    connect_reports_to_console();
    connect_colour_picker_to_console();
    connect_hardware_to_console();
    connect_remote_to_console();
    connect_net_to_console();
    // "init threads", every pass: the Polvane interface's worker, the file-transfer server (once
    // remote access or show sync is on) and the web server (once its option is on).
    set_base_stage_function(BaseStage::init_threads, [] {
        run_polvane_stage();
        kftp_thread_tick();
        start_web_task();
        return 0;
    });
    connect_media_servers_to_console();
    connect_embedded_player_to_console();
}
