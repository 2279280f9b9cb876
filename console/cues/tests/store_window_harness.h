#pragma once
// The store windows' tests: the window harness with the cells read by item number and a show
// folder of the test's own, emptied for each test, and an empty programmer.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/windows/tests/window_harness.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/window_records.h"
#include "core/input/command_keys.h"
#include "core/show/cue_table.h"
#include "core/programmer/programmer.h"
#include "core/services/data_paths.h"

class StoreWindowTest : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        folder_ = std::filesystem::temp_directory_path() /
                  ("corvane-store-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        set_show_folder_setting(QString::fromStdString(folder_.string()));
        allocate_programmer();
    }
    void TearDown() override {
        free_programmer();
        clear_cue_tables();
        set_show_folder_setting(QString());
        std::filesystem::remove_all(folder_);
        WindowHarness::TearDown();
    }
    uint32_t columns(int id) {
        title(id);
        const ConsoleWindow* w = console_window(id);
        return w && w->columns ? w->columns : 1;
    }
    // The drawn cell of item n: its lines that hold text, joined by "|".
    std::string item(int id, uint32_t n) { return cell(id, n / columns(id), n % columns(id)); }
    int32_t item_state(int id, uint32_t n) { return cell_state(id, n / columns(id), n % columns(id)); }
    // COPY or MOVE of item source onto item destination, as the operator chooses the two.
    void copy_or_move(int id, uint16_t mode, uint32_t source, uint32_t destination) {
        title(id);
        ConsoleWindow* w = console_window(id);
        w->cursor = source;
        command_mode = mode;
        press_enter(id);
        w->cursor = destination;
        press_enter(id);
        command_mode = 0;
    }
    // The info line under the title with the cursor on item n.
    std::string info(int id, uint32_t n) {
        title(id);
        console_window(id)->cursor = n;
        title(id);
        return console_window(id)->message;
    }
    // SHIFT + SET of item n with the icon file the chooser handed back.
    void set_icon(int id, uint32_t n, const char* file) {
        type_text(file);
        command_state.set_icon = 1;
        apply_mode(id, mode_set, n);
        command_state.set_icon = 0;
    }
    // The icon id item n's cell shows, 0 for none.
    uint32_t item_icon(int id, uint32_t n) {
        item(id, n);
        const WindowCell* c = cell_record(id, n / columns(id), n % columns(id));
        return c && (c->cell_flags & cell_picture) ? c->media : 0;
    }
    // REM of item n, answered "Y".
    void remove_item(int id, uint32_t n) {
        title(id);
        console_window(id)->cursor = n;
        command_mode = mode_remove;
        press_enter(id);
        answer(id, "Y");
        command_mode = 0;
    }
    static std::string file_text(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path folder_;
};
