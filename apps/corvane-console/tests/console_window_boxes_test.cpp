// The started console's window boxes: every console window 1-42 opened in turn, as an open
// command does, read back (the class of the widget the box factory gave it, whether it is shown
// on the panel, its title); and the PATCH box answering the main window's test-show request.
// Before any Qt header: the patch state includes core records with members named like Qt keywords.
#include "console/patch/patch_state.h"
#include "core/input/key_layouts.h"
#include "core/input/key_sources.h"
#include "core/input/power_on_keys.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <string>

#include "apps/corvane-console/tests/console_desk_child.h"
#include "console/windows/soft_button.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"

using namespace std::chrono_literals;

namespace {

// "walk <id> <class> shown <0|1> inside <0|1> title <title>": whether the window manager counts
// it shown and its widget is visible, whether it lies inside the panel (or is a window of its
// own), then the window is closed again.
void print_and_close(int id) {
    QWidget* w = window_widget(id);
    if (!w) {
        std::printf("walk %d none\n", id);
    } else {
        const QWidget* parent = w->parentWidget();
        const bool inside = w->isWindow() || (parent && parent->rect().intersects(w->geometry()) && !w->size().isEmpty());
        std::printf("walk %d %s shown %d inside %d title %s\n", id, w->metaObject()->className(),
                    window_is_shown(id) && w->isVisible() ? 1 : 0, inside ? 1 : 0, w->windowTitle().toUtf8().constData());
    }
    close_window_by_key(id);
}

// The line the walk printed for the id, without its "walk <id> " head; empty when none.
std::string walk_line(const std::string& said, int id) {
    const std::string head = "\nwalk " + std::to_string(id) + " ";
    const size_t at = said.find(head);
    if (at == std::string::npos) return {};
    const size_t from = at + head.size();
    return said.substr(from, said.find('\n', from) - from);
}

constexpr const char* unavailable = "This window is not available on this console";

// Each console window: the class of its box and how its title begins. A window whose own class
// is not in this program yet has a plain box standing in (stand_in names the class to come); a
// stand-in that has become its real box must show a title of its own.
struct WindowCase {
    int id;
    const char* box;
    const char* title;
    const char* stand_in = nullptr;
};
const WindowCase windows[] = {
    {1, "Boxs", "OUTPUTS"},           {2, "Boxs", "PROG"},
    {3, "PatchBoxs", "PATCH"},        {4, "Boxs", "SETUP"},
    {5, "Boxs", "GROUP"},             {6, "Boxs", "Head Macro"}, 
    {7, "Boxs", "INTENSITY"},         {8, "Boxs", "BEAM"},
    {9, "Boxs", "COLOUR"},            {10, "Boxs", "POSITION"},
    {11, "Boxs", "HEAD EDITOR"},      {12, "Boxs", "CUE"},
    {13, "Boxs", "CUE STACK STORE"},  {14, "Boxs", "CUE STACK"},
    {15, "Boxs", "PAGE"},             {16, "Boxs", "CUE STORE"},
    {17, "Boxs", "PLAYBACKS"},        {18, "Boxs", "FILE MANAGER"},
    {19, "Boxs", "HELP"},             {20, "Boxs", "MACRO"},
    {21, "Boxs", "BOARD TEST"},       {22, "Boxs", "RECORD OPTIONS"},
    {23, "Boxs", "PALETTE VIEW"},     {24, "Boxs", "FX"},
    {25, "Boxs", "OUTPUTS INFO"},     {26, "Boxs", "CUE STACK"},
    {27, "Boxs", "EXECUTE"},          {28, "Boxs", "MEDIA"},
    {29, "Boxs", "FX EDITOR"},        {30, "Boxs", "PROG INFO"},
    {31, "Boxs", "TIMELINE"},         {32, "Boxs", "MEDIA INFO"},   // no stack to show: the type name
    {33, "Boxs", "OUTPUTS 3"},        {34, "Boxs", "OUTPUTS 4"},
    {35, "Boxs", "NET MANAGER"},
    {36, "VisBox", "VISUALISER"},
    {37, "MediaPlayerBox", "MEDIA PLAYER"},
    {38, "PlotBox", "STAGE PLOT"},
    {39, "Boxs", "EXECUTE"},          {40, "Boxs", "EXECUTE"},
    {41, "CurveBox", "CURVE EDITOR"},
    {42, "SmPreviewBox", "MEDIA PLAYER PREVIEW"},
};

// The started console past its splash (HELP's "Continue Show"), then the steps, 150 ms apart;
// what it printed.
std::string run_console(std::vector<DeskStep> steps) {
    QTemporaryDir root;
    const QString home = root.path() + "/home";
    if (!QDir().mkpath(home + "/Documents")) return "no home folder";
    std::vector<DeskStep> all = {[] {}, [] {}, [] { click_desk_widget(19); }, [] {}};
    all.insert(all.end(), steps.begin(), steps.end());
    return run_console_desk(home.toStdString(), std::move(all), 150ms, 40s);
}

TEST(ConsoleWindowBoxes, EveryConsoleWindowOpensItsOwnBoxWithItsTitle) {
    // One window a step: the one opened in the step before is read and closed, the next one opened.
    std::vector<DeskStep> steps;
    for (int id = 1; id <= last_console_window_id + 1; ++id)
        steps.push_back([id] {
            if (id > 1) print_and_close(id - 1);
            if (id <= last_console_window_id) send_window_message(id, message_command, command_open, 0);
        });
    const std::string said = run_console(std::move(steps));
    ASSERT_EQ(std::size(windows), size_t(last_console_window_id));
    for (const WindowCase& c : windows) {
        const std::string line = walk_line(said, c.id);
        ASSERT_FALSE(line.empty()) << c.id << "\n" << said;
        EXPECT_EQ(line.find(" shown 1 inside 1 title "), line.find(' ')) << c.id << ": " << line;
        const std::string title = line.substr(line.find(" title ") + 7), box = line.substr(0, line.find(' '));
        if (c.stand_in && box != c.box) {
            // The real box has arrived: it names its window.
            EXPECT_EQ(box, c.stand_in) << c.id << ": " << line;
            EXPECT_FALSE(title.empty()) << c.id << ": " << line;
            EXPECT_NE(title, unavailable) << c.id << ": " << line;
            continue;
        }
        EXPECT_EQ(box, c.box) << c.id << ": " << line;
        EXPECT_EQ(title.rfind(c.title, 0), 0u) << c.id << ": " << line;
        if (!c.stand_in) {
            EXPECT_EQ(title.find(unavailable), std::string::npos) << c.id << ": " << line;
        }
    }
}

// "<tag> patch <shown> view <view> pending <pending> test <0|1> chooser <shown>": the PATCH window
// and its pending dialog, and whether the FILE MANAGER is open as the head type's chooser.
void print_test_show_request(const char* tag) {
    const ConsoleWindow* patch = console_window(3);
    std::printf("%s patch %d view %d pending %u test %d chooser %d\n", tag, window_is_shown(3), patch ? patch->view & 0xFF : -1,
                patch_state.pending, patch_state.test_show_pending ? 1 : 0, window_is_shown(18));
}

TEST(ConsoleWindowBoxes, TheTestShowRequestOpensPatchInItsHeadsViewAndAsksForTheHeadType) {
    // PATCH never opened (its box is made at the start); Tools, Create Test Show, then, with PATCH
    // closed again, the simple panel's TEST SHOW key.
    const std::vector<DeskStep> steps = {
        [] { trigger_desk_menu("Create Test Show"); }, [] {}, [] { print_test_show_request("menu"); },
        [] {
            close_all_windows();
            patch_state.pending = 0;
            patch_state.test_show_pending = false;
            window_set_view(3, 0, 0);
        },
        [] { handle_panel_extra_key(303, 1); }, [] {}, [] { print_test_show_request("key"); }};
    const std::string said = run_console(steps);
    // Empty show: nothing to erase; PATCH is in its Heads view, the head type's chooser is open in
    // its place and PATCH waits for the chosen file (pending 4) to build the test show.
    for (const char* tag : {"menu", "key"})
        EXPECT_NE(said.find(std::string(tag) + " patch 0 view 1 pending 4 test 1 chooser 1"), std::string::npos)
            << tag << "\n" << said;
}

}  // namespace

namespace {

// "<tag> patch view <view> button <pressed 0|1>": the PATCH window's view and whether its soft
// button 202 shows pressed.
void print_patch_view(const char* tag) {
    const ConsoleWindow* patch = console_window(3);
    const SoftButton* b = soft_button_widget(202);
    std::printf("%s patch view %d button %d\n", tag, patch ? patch->view & 0xFF : -1,
                b && (b->faces[face_normal].state & button_state_pressed) ? 1 : 0);
}

TEST(ConsoleWindowBoxes, ASoftKeyOfTheFrontPanelClicksTheScreenButtonItStandsFor) {
    // PATCH opened in its Heads view; SOFT T3 on the front panel is a press and a release of
    // screen button 202, VIEW DMX.
    constexpr uint32_t soft_t3 = 307;
    const std::vector<DeskStep> steps = {
        [] { send_window_message(3, message_command, command_open, 0); }, [] {},
        [] { print_patch_view("before"); },
        [] { handle_board_key(board_key_for_code(soft_t3), 1, 0); }, [] { print_patch_view("held"); },
        [] { handle_board_key(board_key_for_code(soft_t3), 0, 0); }, [] {}, [] { print_patch_view("after"); }};
    const std::string said = run_console(steps);
    EXPECT_NE(said.find("before patch view 1 button 0"), std::string::npos) << said;
    EXPECT_NE(said.find("held patch view 1 button 1"), std::string::npos) << said;
    EXPECT_NE(said.find("after patch view 2 button 0"), std::string::npos) << said;
}

}  // namespace
