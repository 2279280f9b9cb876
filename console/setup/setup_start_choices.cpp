// The welcome choice of a console in demo start mode, and the demo shows it loads.
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "console/setup/setup_file_steps.h"
#include "console/setup/setup_window.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_placement.h"
#include "core/services/file_access.h"
#include "core/files/head_library_jobs.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/services/file_lookup.h"
#include "core/services/data_paths.h"
#include "core/show/users.h"

namespace {

constexpr int media_window = 28;

const SelectChoice welcome_choices[] = {
    {0, "Simple generic console"}, {1, "Technician test fixture"}, {2, "Lighting demo"},
    {3, "Pixel Mapping demo"},     {4, "Stelmar demo"},            {5, ""},
    {6, "Continue last show"},     {7, ""},                        {8, "Hide options next time"},
};

// "<show folder>/demos/<name>", or "<show folder>/<name>" when the demos folder lacks it.
void demo_path(char* path, const char* name, bool fall_back) {
    std::snprintf(path, path_buffer_size, "%s/demos/%s", show_dir_path(), name);
    if (fall_back && !file_or_resource_exists(QString::fromUtf8(path))) std::snprintf(path, path_buffer_size, "%s/%s", show_dir_path(), name);
}

// Through SETUP's load step, as every show load from outside SETUP: the linked consoles then
// check their copy against it.
void load_demo(const char* name, bool fall_back) {
    char path[path_buffer_size];
    demo_path(path, name, fall_back);
    load_show_via_setup(path);
}

const SelectChoice show_outcome_choices[] = {
    {0, "World Peace"}, {1, "Thermo Nuclear Destruction"}, {2, "Suck"}, {3, "Phone a friend"}, {4, "I feel lucky"},
};

}  // namespace

int open_show_outcome_choice() {
    open_select_dialog(setup_window_id, "Select show outcome", show_outcome_choices,
                       int(std::size(show_outcome_choices)), 0, nullptr, nullptr);
    setup_state.step = setup_step_show_outcome;
    return 1;
}

int show_outcome_chosen(int choice) {
    show_message("", false);
    if (choice > 5) post_command_line_message("Done action", false);
    return 0;
}

int show_outcome_answered() {
    close_select_dialog();
    show_outcome_chosen(std::atoi(command_line_text));
    setup_state.step = 0;
    return 1;
}

namespace {

// Back to the operator's screen: the window layout recalled and the current window in focus.
void back_to_layout(int layout) {
    call_hook(SubsystemHook::recall_window_layout, layout);
    if (const int current = current_window_id()) send_window_message(current, message_focus);
}

}  // namespace

int open_welcome_choice() {
    // The choice stands alone at start: the console's screen comes back with the answer.
    show_main_window(0);
    open_select_dialog(setup_window_id, "Welcome to Corvane - select type of show", welcome_choices,
                       int(std::size(welcome_choices)), 6, nullptr, nullptr);
    setup_state.step = 55;
    return 1;
}

int wait_for_head_expansion(int id) {
    if (!head_library_job_busy()) return 0;
    open_select_dialog(id, "Please wait for the heads to expand.", nullptr, 0, 0, nullptr, nullptr);
    return 1;
}

namespace {
void (*demo_loaded_hook)() = nullptr;
}

void set_demo_loaded_hook(void (*hook)()) { demo_loaded_hook = hook; }

int load_media_demo_show() {
    load_demo("stelmardemo.shw", true);
    if (demo_loaded_hook) demo_loaded_hook();
    post_window_message(media_window, message_command, command_open, 0);
    return 1;
}

int welcome_choice_answered() {
    close_select_dialog();
    setup_state.step = 0;
    const int value = command_line_text[0] && user_may_program() ? std::atoi(command_line_text) : 6;
    show_message("", false);
    switch (value) {
    case 0:
    case 1:
        if (auto set_mode = window_hooks().set_panel_mode) set_mode(8);
        load_demo("48chandesk.shw", true);
        break;
    case 2:
        load_demo("robedemo.shw", false);
        call_hook(SubsystemHook::recall_window_layout, 1);
        break;
    case 3:
        load_demo("pixelmapdemo.shw", true);
        post_window_message(media_window, message_command, command_open, 0);
        break;
    case 4: load_media_demo_show(); break;
    case 8:
        set_setup_value(opt_start_mode, 0);
        back_to_layout(0);
        open_select_dialog(setup_window_id, "Setup, View Settings, Windows to re-show the start up options", nullptr, 0,
                           0, nullptr, nullptr);
        setup_state.step = 56;
        break;
    default: back_to_layout(0); break;
    }
    show_main_window(5);
    return 1;
}
