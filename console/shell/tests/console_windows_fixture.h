/*
 * Gives each test a freshly reset console: the core state, window records and show tables are
 * cleared before the main window is built on them. A test then opens console windows by id and
 * reads the resulting stack from the linked window records, or looks through the recent command
 * line messages. Teardown deletes the console widgets first, then the main window, and resets the
 * global records last.
 */
#pragma once
// A shown main window with real console windows to open, an empty show and a clean command
// line: the start of the layout tests.
#include "core/show/show_records.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "console/shell/main_window.h"
#include "console/shell/tests/shell_test_application.h"
#include "console/windows/box_factory.h"
#include "console/windows/boxs.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "core/files/show_load.h"
#include "core/files/structure_wiring.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/status_line.h"

struct ConsoleWindowsFixture : ::testing::Test {
    void SetUp() override {
        shell_test_application();
        reset_core_startup_state();
        init_window_records();
        clear_show_file_tables();
        register_show_structure_records();
        command_mode = 0;
        set_command_line_text("");
        clear_recent_command_line_messages();
        // Static storage keeps the argument strings valid after SetUp returns, and the null entry
        // ends the list as in main.
        static char name[] = "corvane-console";
        static char* argv[] = {name, nullptr};
        window = std::make_unique<CvMainWindow>(1, argv, nullptr, nullptr);
        window->show();
    }
    void TearDown() override {
        // Deleting a null pointer does nothing, so ids without a widget need no check. The slot is
        // cleared at once, so that it holds no freed pointer.
        for (int id = 1; id <= last_console_window_id; ++id) {
            delete window_widget(id);
            set_window_widget(id, nullptr);
        }
        window.reset();
        init_window_records();
        clear_show_file_tables();
        command_mode = 0;
        set_command_line_text("");
    }
    static void open(int id) {
        create_box_for_window(id);
        set_window_visible(id, 1);
    }
    // The open windows, front first.
    static std::vector<int> shown() {
        // Hidden windows stay in the chain and are skipped by their state bit; with no current
        // record the list is empty.
        std::vector<int> ids;
        for (const ConsoleWindow* w = console_window(current_window_id()); w; w = w->next)
            if (w->state & window_shown) ids.push_back(w->id);
        return ids;
    }
    static bool said(const char* text) {
        for (const auto& m : recent_command_line_messages())
            if (m.text == text) return true;
        return false;
    }
    std::unique_ptr<CvMainWindow> window;
};
