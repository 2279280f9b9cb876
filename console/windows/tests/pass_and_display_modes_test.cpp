// The base task's calls into the window framework: the windows it marks every fifth pass, the
// multi-window client display and the EXECUTE-only full screen, the command line and status
// area the core reads, and the start-up state.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <memory>
#include <thread>
#include <vector>

#include "console/windows/boxs.h"
#include "console/windows/display_modes.h"
#include "console/windows/pass_marks.h"
#include "console/windows/status_widget_layout.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"
#include "console/windows/window_startup.h"
#include "console/windows/window_widgets.h"
#include "core/input/subsystem_hooks.h"

namespace {

// What the stub hooks record and answer. These live outside the fixture because the hook lambdas
// capture nothing.
std::vector<int> requested_modes;
int relayouts = 0;
int shown_panel_mode = 12;
bool page_shows_playbacks = false;
bool setup_changing = false;

// Runs the framework against a real main window and panel, with stub hooks in place of the core.
// The widgets from give() belong to the panel, which main_ deletes after TearDown has emptied
// their table entries.
class WindowPassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        init_console_windows();
        requested_modes.clear();
        relayouts = 0;
        shown_panel_mode = 12;
        page_shows_playbacks = false;
        // Records the request and also applies it, so the panel_mode hook reports the new mode
        // afterwards, as a real panel would.
        window_hooks().set_panel_mode = [](int mode) {
            requested_modes.push_back(mode);
            shown_panel_mode = mode;
        };
        window_hooks().execute_page_shows_playbacks = [] { return page_shows_playbacks; };
        set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return shown_panel_mode; });
        // The comma counts the call and then returns 1, whatever the count is.
        set_subsystem_hook(SubsystemHook::relayout_screens, [](const HookArgs&) { return ++relayouts, 1; });
        main_.setGeometry(40, 50, 900, 700);
        panel_ = new QWidget(&main_);
        set_panel_widget(panel_);
        main_.show();
    }
    void TearDown() override {
        for (int id : made_) {
            set_window_widget(id, nullptr);
            clear_window_record(id);
        }
        set_panel_widget(nullptr);
        init_console_windows();
        window_hooks().set_panel_mode = nullptr;
        window_hooks().execute_page_shows_playbacks = nullptr;
        set_pass_refresh_check(4, nullptr);
        reset_subsystem_hooks();
    }
    // Ids up to last_console_window_id get a Boxs, higher ones a plain button. Each is shown at
    // once, so a later hidden state must come from the code under test.
    QWidget* give(int id) {
        QWidget* w = id <= last_console_window_id ? static_cast<QWidget*>(new Boxs(panel_, id)) : new QPushButton(panel_);
        set_window_widget(id, w);
        w->show();
        made_.push_back(id);
        return w;
    }
    static void open(int id) { console_window_table[id].state |= window_shown; }
    // Ids come out in ascending order, so expected lists must be sorted whatever order the windows
    // were opened in.
    static std::vector<int> marked() {
        std::vector<int> ids;
        for (int id = 1; id <= last_console_window_id; ++id)
            if (window_dirty_flags[id - 1]) ids.push_back(id);
        return ids;
    }
    // Walks the ring from read to write without consuming anything, wrapping at window_ring_slots;
    // read equal to write means empty. Messages other than commands are skipped.
    static std::vector<std::pair<int, int>> queued_commands() {
        std::vector<std::pair<int, int>> out;
        const WindowMessageQueue& q = window_message_queue;
        for (uint32_t r = q.read; r != q.write; r = (r + 1) % window_ring_slots)
            if (q.entries[r].message == message_command) out.emplace_back(q.entries[r].window, q.entries[r].code);
        return out;
    }

    // Members are built in declaration order, so the application exists before main_, as Qt
    // requires for widgets.
    QApplication& application_ = widget_test_application();
    QWidget main_;
    QWidget* panel_ = nullptr;
    std::vector<int> made_;
};

TEST_F(WindowPassesTest, APassMarksTheOpenCueStacksMacroWhileOneRunsAndWindowsThatChangedByThemselves) {
    // The check reads setup_changing when it is called, so each case can change the answer without
    // registering it again.
    set_pass_refresh_check(4, [] { return setup_changing; });
    const struct {
        std::vector<int> open;
        int macro_running;
        bool setup_changing;
        std::vector<int> marked;
    } cases[] = {
        {{}, 1, true, {}},                         // nothing open: nothing marked
        {{14, 26, 20, 4}, 0, false, {14, 26}},     // MACRO only while a macro runs, SETUP only when changing
        {{14, 20, 4}, 1, true, {4, 14, 20}},
        {{26, 5}, 1, true, {26}},                  // a window with no check is left to its own marks
    };
    for (const auto& c : cases) {
        // Each case starts with no open window. Otherwise windows 4, 14 and 20 from the third case
        // would still be open in the fourth, which expects only 26.
        for (int id = 1; id <= last_console_window_id; ++id) clear_window_record(id);
        clear_window_messages();
        for (int id : c.open) open(id);
        setup_changing = c.setup_changing;
        mark_windows_dirty_for_pass(c.macro_running);
        EXPECT_EQ(marked(), c.marked) << c.open.size() << " open, macro " << c.macro_running;
    }
}

TEST_F(WindowPassesTest, TheMultiWindowClientHidesThePanelOnceAndGivesBackTheStatusAndCommandLine) {
    QWidget* command_line = give(102);
    QWidget* status = give(103);
    QWidget* soft_button = give(200);
    check_window_layout(1);
    check_window_layout(1);   // the change counts, not the state
    EXPECT_EQ(requested_modes, std::vector<int>{6});
    EXPECT_FALSE(command_line->isVisible());
    EXPECT_FALSE(status->isVisible());
    EXPECT_FALSE(soft_button->isVisible());

    check_window_layout(0);
    // 12 is the mode that was showing before the client display asked for 6.
    EXPECT_EQ(requested_modes, (std::vector<int>{6, 12}));
    EXPECT_EQ(relayouts, 1);
    EXPECT_TRUE(command_line->isVisible());
    EXPECT_TRUE(status->isVisible());
    check_window_layout(0);
    EXPECT_EQ(relayouts, 1);
}

TEST_F(WindowPassesTest, ExecuteOnlyFillsTheScreenAndLeavingItGivesBackSizePlaceAndPanelMode) {
    for (bool playbacks : {true, false}) {
        SCOPED_TRACE(playbacks ? "page shows playbacks" : "page without playbacks");
        // Differs from the 12 that SetUp leaves, so getting 8 back at the end proves that the
        // earlier mode was remembered and not a fixed default.
        shown_panel_mode = 8;
        page_shows_playbacks = playbacks;
        requested_modes.clear();
        main_.showNormal();
        main_.setGeometry(40, 50, 900, 700);
        const QRect before = main_.geometry();
        QWidget* execute = give(27);
        QWidget* playback_button = give(300);
        QWidget* soft_button = give(200);
        QWidget* status = give(103);
        clear_window_messages();

        execute_only_mode = 1;
        // The argument stays 0 throughout, so entering and leaving are driven by execute_only_mode
        // alone.
        check_window_layout(0);
        EXPECT_TRUE(main_.isFullScreen());
        EXPECT_EQ(requested_modes, std::vector<int>{4});
        EXPECT_TRUE(execute->isVisible());
        // The lower row stays in view only if the page shows playbacks; the soft buttons and the
        // status go in both rounds.
        EXPECT_EQ(playback_button->isVisible(), playbacks);
        EXPECT_FALSE(soft_button->isVisible());
        EXPECT_FALSE(status->isVisible());
        EXPECT_EQ(console_window_table[27].band_height, 0);
        const std::vector<std::pair<int, int>> opening{{27, command_open}, {27, command_redraw}};
        EXPECT_EQ(queued_commands(), opening);

        clear_window_messages();
        execute_only_mode = 0;
        check_window_layout(0);
        EXPECT_FALSE(main_.isFullScreen());
        EXPECT_EQ(main_.geometry(), before);
        EXPECT_EQ(requested_modes, (std::vector<int>{4, 8}));
        EXPECT_EQ(relayouts, 1);
        EXPECT_TRUE(status->isVisible());
        EXPECT_EQ(console_window_table[27].band_height, 22);
        // The cancels of closing every window come first; the opening is last.
        const std::vector<std::pair<int, int>> queued = queued_commands();
        // Guards the iterator arithmetic below, since end() - 2 needs at least two entries.
        ASSERT_GE(queued.size(), 2u);
        const std::vector<std::pair<int, int>> last_two(queued.end() - 2, queued.end());
        EXPECT_EQ(last_two, opening);
        // The other recorders are reset at the top of the loop; without this the second round
        // would count 2.
        relayouts = 0;
    }
}

TEST_F(WindowPassesTest, TheCoreReadsTheCommandLineAndStatusAreaFromTheirWidgets) {
    // No widget is registered yet, so these calls also cover the case of a missing one.
    EXPECT_LE(command_line_area_height(), 1);   // not laid out: the core draws no command line
    EXPECT_EQ(status_area_width(), 0);
    EXPECT_EQ(repaint_command_line(), 0);
    give(102)->setGeometry(0, 0, 420, 36);
    give(103)->setGeometry(0, 0, 328, 36);
    EXPECT_EQ(command_line_area_height(), 36);
    EXPECT_EQ(status_area_width(), 328);
    EXPECT_EQ(repaint_command_line(), 1);
    // From another thread the repaint waits for the GUI thread.
    int off_thread = -1;
    // The GUI thread is blocked in join() here, so a repaint that waited for it to finish would
    // never return. The call has to hand the work over and report 1 straight away.
    std::thread([&] { off_thread = repaint_command_line(); }).join();
    EXPECT_EQ(off_thread, 1);
    // Lets the handed-over repaint run while the widgets still exist.
    QApplication::processEvents();
}

TEST_F(WindowPassesTest, TheCoreStartEmptiesTheRingAndMakesTheButtonsAPanelLacks) {
    // SetUp has already initialised once, so the ring, the marks and the mode are filled first to
    // give the second initialisation something to clear.
    post_window_message(5, message_command, command_redraw, 0);
    mark_window_dirty(7);
    execute_only_mode = 1;
    init_console_windows();
    EXPECT_EQ(queued_window_messages(), 0);
    EXPECT_TRUE(marked().empty());
    EXPECT_EQ(execute_only_mode, 0);

    // Makes sure that the button found below comes from build_console_windows() and not from an
    // earlier registration.
    ASSERT_EQ(window_widget(200), nullptr);
    build_console_windows();
    QWidget* first = window_widget(200);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parentWidget(), panel_);
    build_console_windows();   // a filled panel keeps its buttons
    EXPECT_EQ(window_widget(200), first);
    // These buttons did not come from give(), so TearDown does not know them. The entry is emptied
    // before the delete, which keeps the table from pointing at a destroyed button.
    for (int id = 0; id < window_widget_count; ++id)
        if (QWidget* w = window_widget(id); w && w->parentWidget() == panel_ && id >= 200) {
            set_window_widget(id, nullptr);
            delete w;
        }
}

}  // namespace
