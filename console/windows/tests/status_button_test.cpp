/*
 * Drives a real StatusButton on an offscreen application and checks the two text lines it shows,
 * where a click goes and when an update repaints it. The fixture installs hooks that stand for the
 * rest of the console: one reports `remote_mode`, which a test sets to choose local or remote
 * behaviour, and one stores forwarded input in `forwarded`. Hooks, colour scheme, lock flag, clock
 * and fast dialog state are global, so the fixture or the test itself puts each back before the
 * next test runs.
 */
#include "console/windows/status_button.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

#include "console/windows/colour_schemes.h"
#include "console/windows/fast_dialog.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_widgets.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_sources.h"
#include "core/input/subsystem_hooks.h"
#include "core/platform/clock.h"

namespace {

std::vector<HookArgs> forwarded;
int record_forward(const HookArgs& args) {
    forwarded.push_back(args);
    return 0;
}
int remote_mode = 0;
int remote(const HookArgs&) { return remote_mode; }
// The level that the local second line must show as 50%.
int crossfade_half(const HookArgs&) { return 128; }

class StatusButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resetting comes first, because a reset after the `set_subsystem_hook` calls below would
        // drop the hooks they install.
        reset_subsystem_hooks();
        set_colour_scheme(5);
        remote_mode = 0;
        forwarded.clear();
        set_subsystem_hook(SubsystemHook::remote_control_active, remote);
        set_subsystem_hook(SubsystemHook::forward_input_to_linked_console, record_forward);
        clear_recent_command_line_messages();
        button.resize(500, 40);
    }
    void TearDown() override {
        // A failed ASSERT leaves the click test while the desk is still locked, so the flag is
        // cleared here as well.
        desk_locked = false;
        reset_subsystem_hooks();
        set_colour_scheme(1);
    }
    void click() { QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(20, 10)); }

    // Members are constructed in declaration order, and Qt aborts when a widget is created without
    // a QApplication.
    QApplication& application = widget_test_application();   // before the widget
    StatusButton button{nullptr};
};

TEST_F(StatusButtonTest, RemoteControlShowsTheOtherConsolesLines) {
    EXPECT_EQ(remote_status_line(2, QStringLiteral("Stage\nleft")), QStringLiteral("NETW Stage left"));
    EXPECT_EQ(remote_status_line(1, QStringLiteral("Stage")), QStringLiteral("REM Stage"));

    remote_mode = 2;
    button.setRemoteLines(QStringLiteral("Theirs"), QString(200, QLatin1Char('y')));
    // `grab` renders the widget at once, so a paint has run before the lines are read, without
    // needing the event loop.
    button.grab();
    EXPECT_EQ(button.line1(), QStringLiteral("Theirs"));   // the local status is not drawn over it
    EXPECT_EQ(button.line2().size(), status_line_length);
}

TEST_F(StatusButtonTest, LocallyTheLinesAreTheStatusAndTheProgrammerWithTheLevel) {
    set_subsystem_hook(SubsystemHook::crossfade_level, crossfade_half);
    button.grab();
    EXPECT_FALSE(button.line1().isEmpty());
    EXPECT_TRUE(button.line2().startsWith(QStringLiteral("P1 "))) << button.line2().toStdString();
    EXPECT_TRUE(button.line2().endsWith(QStringLiteral("50%"))) << button.line2().toStdString();
}

TEST_F(StatusButtonTest, AClickIsRefusedWhenLockedForwardedWhenRemoteAndClosesTheFastMenu) {
    // The fixture never registers the button, so this holds only if its construction does so.
    EXPECT_EQ(window_widget(status_button_id), &button);
    QWidget fast;
    set_window_widget(105, &fast);
    open_fast_dialog(fast_menu_record, 1);
    fast.show();

    desk_locked = true;
    click();
    const auto messages = recent_command_line_messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Desk is locked");
    EXPECT_TRUE(messages[0].error);
    EXPECT_TRUE(fast.isVisible());
    EXPECT_EQ(fast_dialog_state.open, 1);
    desk_locked = false;

    remote_mode = 1;
    click();
    ASSERT_EQ(forwarded.size(), 1u);
    EXPECT_EQ(forwarded[0].a, status_button_id);
    EXPECT_EQ(forwarded[0].d, 6);
    // A click meant for the other console leaves the menu on this one open.
    EXPECT_TRUE(fast.isVisible());
    EXPECT_EQ(fast_dialog_state.open, 1);

    remote_mode = 0;
    click();
    EXPECT_FALSE(fast.isVisible());
    EXPECT_EQ(fast_dialog_state.open, 0);
    click();   // nothing open: the quick macro menu opens, nothing is forwarded
    EXPECT_EQ(forwarded.size(), 1u);
    EXPECT_EQ(fast_dialog_state.open, 1);
    EXPECT_EQ(fast_dialog_state.kind, fast_menu_quick_macro);
    EXPECT_EQ(fast_dialog_owner(), 1);
    close_fast_dialog();
    set_window_widget(105, nullptr);
}

}  // namespace

namespace {

// Counts the paints a widget gets.
struct PaintCounter : QObject {
    int paints = 0;
    // Returning false passes the event on, so the button still paints while it is counted.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST_F(StatusButtonTest, APassUpdateRepaintsOnlyWhenTheShownTextChanges) {
    platform::ManualClock clock;
    clock.wall_base_s = 1718452800;   // 15 Jun 2024 12:00:00
    platform::set_clock(&clock);
    button.show();
    // Handles the paints caused by showing the button before the counter is attached, so they are
    // not counted.
    QApplication::processEvents();
    PaintCounter counter;
    button.installEventFilter(&counter);
    button.repaint();
    ASSERT_EQ(counter.paints, 1);

    clock.advance_ms(400);   // the same second: nothing the line shows has changed
    dispatch_window_message(status_button_id, message_update, 0, 0);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);

    // 400 + 700 ms makes 1100 ms since the start, so the shown time goes from 12:00:00 to
    // 12:00:01.
    clock.advance_ms(700);   // the clock's seconds moved on
    dispatch_window_message(status_button_id, message_update, 0, 0);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 2);
    EXPECT_TRUE(button.line1().contains(QStringLiteral("12:00:01"))) << button.line1().toStdString();

    set_colour_scheme(3);   // a dark scheme repaints though the texts are the same
    dispatch_window_message(status_button_id, message_update, 0, 0);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 3);
    button.removeEventFilter(&counter);
    button.hide();
    // The clock is a local object, so the global pointer to it must be dropped before the test
    // returns.
    platform::set_clock(nullptr);
}

}  // namespace
