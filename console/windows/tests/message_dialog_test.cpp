// The timed message on an offscreen widget: the "Message Window" choices, its place, the delay and
// duration on an injected engine tick, the send to the linked consoles when a delayed message
// comes up and none of one shown at once, closing by key, click and close box, and a grab.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <string>
#include <thread>
#include <vector>

#include "console/windows/colour_schemes.h"
#include "console/windows/message_dialog.h"
#include "console/windows/panel_layout.h"
#include "console/windows/screen_table.h"
#include "console/windows/tests/dialog_test_state.h"
#include "console/windows/tests/panel_host.h"
#include "console/windows/tests/posted_messages.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_messages.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

namespace {

// Number of the setup option that decides whether and where a message comes up; each test starts
// with it at window_main.
constexpr uint32_t option_message_window = 52;
// With window_none or window_net_only no dialog opens here. window_main_no_net opens it but holds
// back the send to the linked consoles, and window_ext_1 moves it to the external screen when
// there is one.
constexpr uint32_t window_none = 0, window_main = 1, window_ext_1 = 2, window_main_no_net = 5, window_net_only = 8;

// Time for the dialog stands still until a test changes this variable, so delays and durations are
// reached exactly and without waiting.
uint32_t tick = 0;
uint32_t read_tick() { return tick; }

// One call of the send hook. The text is copied into a std::string, so the record does not depend
// on the caller's pointer once the hook has returned.
struct Sent {
    std::string text;
    int duration, flags;
};
std::vector<Sent> sent;
// Takes the place of the network send: args.a carries the duration and args.b the flags. A null
// text is stored as an empty one, because a std::string must not be built from null.
int record_send(const HookArgs& args) {
    sent.push_back({args.text ? args.text : "", args.a, args.b});
    return 1;
}
// Answers the remote_control_active hook with yes, as if this console were controlling another
// one.
int remote_on(const HookArgs&) { return 1; }

// Each test starts at tick 1000 with messages allowed on the main window and a new dialog on an
// 800 by 600 host. The option, the hooks and the tick source are global, so TearDown has to undo
// them.
class MessageDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_dialog_test_state();
        set_setup_value(option_message_window, window_main);
        set_subsystem_hook(SubsystemHook::send_message_to_linked_consoles, &record_send);
        sent.clear();
        tick = 1000;
        set_engine_tick_source(&read_tick, nullptr);
        host = new PanelHost(800, 600);
        dialog = new MessageDialog(host);
    }
    void TearDown() override {
        // The poll below may open a message that is still waiting, so one close is not enough: the
        // first ends what the test left up, the second what the poll brought up. Both come before
        // the host is deleted.
        close_message_dialog();
        poll_message_dialog();   // nothing handed over stays behind for the next test
        close_message_dialog();
        delete host;
        set_engine_tick_source(nullptr, nullptr);
        reset_subsystem_hooks();
        reset_setup_values();
        clear_window_messages();
        set_colour_scheme(1);
    }
    PanelHost* host = nullptr;
    MessageDialog* dialog = nullptr;
};

TEST_F(MessageDialogTest, TheMessageWindowOptionChoosesWhetherItOpens) {
    // The return value, the open state and the widget's visibility must agree for every option
    // value, so one expected number serves all three checks.
    struct Case {
        uint32_t option;
        int opens;
    } cases[] = {{window_none, 0}, {window_net_only, 0}, {window_main, 1}, {window_main_no_net, 1}, {window_ext_1, 1}};
    for (const Case& c : cases) {
        set_setup_value(option_message_window, c.option);
        EXPECT_EQ(open_message_dialog("Doors open", 0, 5, 0), c.opens) << c.option;
        EXPECT_EQ(message_dialog_state.open, c.opens) << c.option;
        EXPECT_EQ(dialog->isVisible(), c.opens == 1) << c.option;
        // Closes between the cases so that an opening case starts from a closed dialog and cannot
        // pass on what the case before it left.
        close_message_dialog();
    }
}

TEST_F(MessageDialogTest, ComesUpAtItsSizeBelowTheMarginAsUserActivity) {
    // Cleared first, so that the 1000 read back can only have been written by the opening.
    input_state.last_activity_tick = 0;
    open_message_dialog("Doors open", 0, 0, 0);
    EXPECT_EQ(input_state.last_activity_tick, 1000u);
    EXPECT_EQ(dialog->size(), QSize(400, 135));
    // The place is in global coordinates, hence the host's mapped corner. The 200 centres the box
    // across the panel: (800 - 400) / 2.
    EXPECT_EQ(dialog->pos(), host->mapToGlobal(QPoint(0, 0)) + QPoint(200, 205));
    EXPECT_STREQ(message_dialog_state.text, "Doors open");
}

TEST_F(MessageDialogTest, HalvardExternalScreenMovesItRightOnlyWhenThatScreenExists) {
    set_subsystem_hook(SubsystemHook::panel_mode, &halvard_panel_mode_hook);
    set_setup_value(option_message_window, window_ext_1);
    // The screen table is shared by the whole test program, so the flags are kept here and put
    // back at the end of the test.
    const uint16_t kept = screen_table[0].flags;
    const QPoint corner = host->mapToGlobal(QPoint(0, 0));
    screen_table[0].flags = 0;
    open_message_dialog("Doors open", 0, 0, 0);
    EXPECT_EQ(dialog->size(), QSize(800, 243));
    EXPECT_EQ(dialog->pos().x(), corner.x());
    screen_table[0].flags = monitor_enabled;
    // Opened again with no close in between, so the place has to be worked out anew for a message
    // that is already up. It now lies one panel width, 800 pixels, further right.
    open_message_dialog("Doors open", 0, 0, 0);
    EXPECT_EQ(dialog->pos().x(), corner.x() + 800);
    screen_table[0].flags = kept;
}

TEST_F(MessageDialogTest, DelayTwoAndDurationFiveComeAndGoOnTheTicks) {
    open_message_dialog("Doors open", 2, 5, 0);
    // The open state covers the waiting time as well: it is 1 from the call on, while the widget
    // stays hidden until the delay has passed.
    EXPECT_EQ(message_dialog_state.open, 1);
    EXPECT_FALSE(dialog->isVisible());
    tick = 1066;   // 2 s = 66.67 ticks
    poll_message_dialog();
    EXPECT_FALSE(dialog->isVisible());
    tick = 1067;
    poll_message_dialog();
    EXPECT_TRUE(dialog->isVisible());
    tick = 1233;   // 7 s = 233.33 ticks
    poll_message_dialog();
    // The end lies at 1000 + 233.33 = 1233.33, delay and duration added together, so the poll at
    // 1233 is just before it and the one at 1234 is past it.
    EXPECT_EQ(message_dialog_state.open, 1);
    tick = 1234;
    poll_message_dialog();
    EXPECT_EQ(message_dialog_state.open, 0);
    EXPECT_FALSE(dialog->isVisible());
}

// Flag bit 0 flashes the panel lamps for the first half of the duration, from when the message
// comes up; without the flag the lamps are left alone.
TEST_F(MessageDialogTest, TheFlashFlagFlashesThePanelLampsForHalfTheDuration) {
    // The end tick drops its fraction: 1000 + 166.67 gives 1166, and 1067 + 166.67 gives 1233. In
    // the last row half of 4 s is 66.67 ticks, so 1066 and then 1133; its flags value 3 has bit 0
    // set as well.
    struct Case {
        int delay, duration;
        uint32_t flags;
        uint32_t at_open, at_show;
    } cases[] = {
        {0, 10, 1, 1166, 1166},   // 10 s x 33.3333 x 0.5 = 166.67 ticks
        {2, 10, 1, 1166, 1233},   // renewed when the delayed message comes up at tick 1067
        {0, 10, 0, 0, 0},
        {2, 4, 3, 1066, 1133},
    };
    for (const Case& c : cases) {
        tick = 1000;
        // Cleared for each case, so that the row without the flag proves the lamps were left
        // alone.
        lights_alarm_until = 0;
        open_message_dialog("Doors open", c.delay, c.duration, c.flags);
        EXPECT_EQ(lights_alarm_until, c.at_open) << c.delay << " " << c.duration << " " << c.flags;
        // Tick 1067 is just past the 2 s delay and well before the earliest end, 6 s or tick 1200
        // in the last row, so all four messages are up at this point.
        tick = 1067;
        poll_message_dialog();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(lights_alarm_until, c.at_show) << c.delay << " " << c.duration << " " << c.flags;
        close_message_dialog();
    }
    lights_alarm_until = 0;
}

TEST_F(MessageDialogTest, WithoutADurationItStaysUntilAnyKeyCommand) {
    open_message_dialog("Doors open", 0, 0, 0);
    // A duration of 0 means no end time: 100000 ticks are about 3000 s, and the message is still
    // there.
    tick += 100000;
    poll_message_dialog();
    EXPECT_TRUE(dialog->isVisible());
    message_dialog_command(command_key, 13);   // a release closes it too
    EXPECT_EQ(message_dialog_state.open, 0);
    EXPECT_FALSE(dialog->isVisible());
}

// Only a delayed message is sent on, once, as it comes up; one shown at once is not (its maker,
// the bang command, sends it itself; a received one comes without a delay).
TEST_F(MessageDialogTest, ADelayedMessageGoesToTheLinkedConsolesOnceWhenItComesUp) {
    struct Case {
        const char* what;
        uint32_t option;
        int delay;
        size_t sends;
    } cases[] = {
        {"at once", window_main, 0, 0},
        {"after its delay", window_main, 2, 1},
        {"No Net keeps it here", window_main_no_net, 2, 0},
        {"No Net keeps it here at once", window_main_no_net, 0, 0},
    };
    for (const Case& c : cases) {
        set_setup_value(option_message_window, c.option);
        sent.clear();
        tick = 1000;
        open_message_dialog("Doors open", c.delay, 10, 1);
        // While the message waits for its delay, nothing may have been sent yet.
        if (c.delay) {
            EXPECT_TRUE(sent.empty()) << c.what;
        }
        // The polls run from tick 1010 to 1200. A message delayed by 2 s comes up at the poll of
        // 1070, and the 13 polls after it would expose a repeated send. The earliest end, 10 s or
        // tick 1333, is not reached, so the dialog is still visible afterwards.
        for (int i = 0; i < 20; ++i) {
            tick += 10;
            poll_message_dialog();
        }
        EXPECT_TRUE(dialog->isVisible()) << c.what;
        // An assertion that stops the test, because sent[0] is read below.
        ASSERT_EQ(sent.size(), c.sends) << c.what;
        if (c.sends) {
            EXPECT_EQ(sent[0].text, "Doors open") << c.what;
            EXPECT_EQ(sent[0].duration, 10) << c.what;
            EXPECT_EQ(sent[0].flags, 1) << c.what;
        }
        close_message_dialog();
    }
}

TEST_F(MessageDialogTest, AReceivedMessageIsShownAndNeverSentOn) {
    for (int delay : {0}) {   // the network hands its messages over without a delay
        sent.clear();
        // Handing over only leaves the message for the poll, which makes this call usable from a
        // network thread.
        hand_over_network_message("From the other desk", delay, 10, 0);
        EXPECT_EQ(message_dialog_state.open, 0);   // only the GUI thread's poll opens it
        for (int i = 0; i < 20; ++i) {
            tick += 10;
            poll_message_dialog();
        }
        EXPECT_STREQ(message_dialog_state.text, "From the other desk");
        EXPECT_TRUE(dialog->isVisible()) << delay;
        EXPECT_TRUE(sent.empty()) << delay;
        close_message_dialog();
    }
}

TEST_F(MessageDialogTest, AMessageHandedOverFromAnotherThreadOpensOnTheNextPoll) {
    std::thread network([] { hand_over_network_message("Standby", 0, 0, 0); });
    // Joined before the poll, so the message is certain to be waiting when the poll looks for it.
    network.join();
    poll_message_dialog();
    EXPECT_STREQ(message_dialog_state.text, "Standby");
    EXPECT_TRUE(dialog->isVisible());
    poll_message_dialog();   // handed over once, opened once
    close_message_dialog();
    // Had the message stayed in the queue, this poll would open it again after the close.
    poll_message_dialog();
    EXPECT_EQ(message_dialog_state.open, 0);
}

TEST_F(MessageDialogTest, AClickBelowTheTitleClosesItAndOneInTheTitleDoesNot) {
    open_message_dialog("Doors open", 0, 0, 0);
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    EXPECT_EQ(message_dialog_state.open, 1);
    // Below the title but with the right button: only the left one closes the message.
    QTest::mouseClick(dialog, Qt::RightButton, Qt::NoModifier, QPoint(100, 80));
    EXPECT_EQ(message_dialog_state.open, 1);
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(100, 80));
    EXPECT_EQ(message_dialog_state.open, 0);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(MessageDialogTest, TheCloseBoxHidesItAndTheHideClosesIt) {
    open_message_dialog("Doors open", 0, 0, 0);
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(390, 10));
    // The click on the close box merely posts message_close; the dialog changes when the message
    // is delivered on the next line.
    EXPECT_EQ(posted_messages(), (std::vector<Posted>{{message_dialog_id, message_close, 0, 0}}));
    deliver_posted_to(message_dialog_id);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(message_dialog_state.open, 0);
    // The end time is cleared along with the open state, so no old hide tick is left for a later
    // message.
    EXPECT_EQ(message_dialog_state.hide_tick, 0u);
}

TEST_F(MessageDialogTest, WhileControllingAnotherConsoleAClickLeavesItUp) {
    set_subsystem_hook(SubsystemHook::remote_control_active, &remote_on);
    open_message_dialog("Doors open", 0, 0, 0);
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(100, 80));
    EXPECT_EQ(message_dialog_state.open, 1);
    // The click is not even turned into a posted message, so nothing can close the dialog
    // afterwards.
    EXPECT_TRUE(posted_messages().empty());
}

TEST_F(MessageDialogTest, GrabShowsTheTextBoxOverTheBackground) {
    set_colour_scheme(5);   // flat faces, so a pixel reads the colour itself
    open_message_dialog("Doors open", 0, 0, 0);
    const QImage image = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Counts from a point 2 pixels in and 22 down from the widget's corner, so at(12, 7) reads
    // pixel (14, 29). The mask drops the alpha byte that pixel() returns along with the colour.
    auto at = [&](int x, int y) { return image.pixel(2 + x, 22 + y) & 0xFFFFFF; };
    EXPECT_EQ(at(12, 7), 0xFFFFFFu);    // the text box
    EXPECT_EQ(at(370, 28), 0xFFFFFFu);
    EXPECT_EQ(at(5, 60), 0xD4D0C8u);    // background below it
    EXPECT_EQ(at(200, 90), 0xD4D0C8u);
}

}  // namespace
