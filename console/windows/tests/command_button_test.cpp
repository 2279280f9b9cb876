/*
 * Drives a 400 by 40 command button and reads the result from its state and from pixels of a
 * grabbed image. The tests set the engine tick and the flash phase by hand, so blinking and expiry
 * do not depend on real time. Errors, comments and progress compete for one message line, and an
 * error holds off progress until its expiry tick has passed. Clicks end either as keys sent here
 * or as a call to the forwarding hook, and messages posted from another thread arrive through the
 * event loop.
 */
#include "console/windows/command_button.h"

#include <QImage>
#include <array>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "console/windows/colour_schemes.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/tests/sent_keys.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_widgets.h"
#include "core/engine/engine_clock.h"
#include "core/input/base_task.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/tap_tempo.h"

namespace {

// Kept at file level because the hook is a plain function and has no object to store its calls in.
// SetUp empties it for each test.
std::vector<HookArgs> clicks;
int record_click(const HookArgs& args) {
    clicks.push_back(args);
    return 0;
}

class CommandButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_subsystem_hooks();
        reset_setup_values();
        set_colour_scheme(5);   // plain faces, no gradient
        engine::engine_tick = 1000;
        flash_phase = false;
        last_tap_period_ms = 0;
        set_command_line_text("");
        clicks.clear();
        button.resize(400, 40);
    }
    void TearDown() override {
        reset_command_state();
        reset_subsystem_hooks();
        // The button is destroyed with the fixture, right after TearDown, so the command line must
        // let go of it first.
        connect_command_line_widget(nullptr);
        set_colour_scheme(1);
    }
    // Grabbing renders the widget at once, so the image shows the tick, phase and texts as they
    // are at the call.
    QImage grab() { return button.grab().toImage(); }
    static QRgb rgb(SchemeRole role) { return scheme_colour(role).rgb(); }

    QApplication& application = widget_test_application();   // before the widget
    // Members are built in the order they are declared, and a QWidget needs an existing
    // QApplication.
    CommandButton button{nullptr};
};

TEST_F(CommandButtonTest, AnErrorBlinksForThreeSecondsAndHoldsOffProgress) {
    EXPECT_EQ(window_widget(command_button_id), &button);
    button.showError(QStringLiteral("Can't copy"));
    // The error starts at tick 1000, and 1099 is the last tick on which it still blinks.
    EXPECT_EQ(button.errorExpiry(), 1099u);
    button.showProgress(QStringLiteral("Saving"), 0.5f);
    EXPECT_EQ(button.messageText(), QStringLiteral("Can't copy"));
    EXPECT_EQ(button.progress(), 0.0f);

    flash_phase = true;
    EXPECT_EQ(grab().pixel(390, 12), rgb(SchemeRole::accent_face));
    flash_phase = false;
    EXPECT_EQ(grab().pixel(390, 12), rgb(SchemeRole::light_face));

    flash_phase = true;
    engine::engine_tick = 1099;
    EXPECT_EQ(grab().pixel(390, 12), rgb(SchemeRole::accent_face));
    // The flash phase is still true here, so the light face comes from the expiry and not from the
    // dark half of a blink. The text stays, but progress is accepted again.
    engine::engine_tick = 1100;
    EXPECT_EQ(grab().pixel(390, 12), rgb(SchemeRole::light_face));   // plain from here on
    EXPECT_EQ(button.errorExpiry(), 0u);
    EXPECT_EQ(button.messageText(), QStringLiteral("Can't copy"));
    button.showProgress(QStringLiteral("Saving"), 0.5f);
    EXPECT_EQ(button.progress(), 0.5f);

    button.showError(QStringLiteral("again"));
    // A comment, unlike progress, replaces a running error at once and clears its expiry.
    button.showComment(QStringLiteral("ok"));
    EXPECT_EQ(button.errorExpiry(), 0u);
    EXPECT_EQ(button.messageText(), QStringLiteral("ok"));
}

TEST_F(CommandButtonTest, ProgressFillsItsShareOrRunsABusyBlock) {
    // A quarter of 400 pixels is 100, so x 95 is inside the bar and x 105 outside.
    button.showProgress(QString(), 0.25f);
    QImage image = grab();
    EXPECT_EQ(image.pixel(95, 12), rgb(SchemeRole::accent_face));
    EXPECT_EQ(image.pixel(105, 12), rgb(SchemeRole::light_face));
    // Values this far above a full share are stored as 2, which stands for busy. A later share
    // such as 0.5 ends the busy state.
    button.showProgress(QString(), 5);
    EXPECT_EQ(button.progress(), 2.0f);
    button.showProgress(QString(), 3);   // busy stays busy: the larger of 2 and the stored 2
    EXPECT_EQ(button.progress(), 2.0f);
    button.showProgress(QString(), 0.5f);
    EXPECT_EQ(button.progress(), 0.5f);

    struct Case {
        int elapsed, left;
    };
    // The block moves from 0 to 370 in the first 2500 steps and back in the next 2500, then
    // repeats: 5000 + 1249 gives 185 just as 1249 does. Its furthest place is 30 short of the
    // width of 400.
    const Case cases[] = {{0, 0}, {1249, 185}, {2499, 370}, {2500, 369}, {4999, 0}, {5000 + 1249, 185}};
    for (const Case& c : cases) EXPECT_EQ(busy_block_left(c.elapsed, 400), c.left) << c.elapsed;
}

TEST_F(CommandButtonTest, TheTempoFollowsTheCrossfadeFunctions) {
    struct Case {
        uint32_t period, button_function, master_function;
        const char* text;
    };
    // The number is 60000 divided by the period, so 500 gives 120 and 400 gives 150. Master
    // function 2 gives GT beside button function 0 but nothing beside 1, so the master function
    // does not decide alone. A period of 0 means no tempo and must not be divided by.
    const Case cases[] = {
        {500, 0, 2, "GT 120"}, {500, 0, 5, "GT 120"}, {500, 3, 0, "GT 120"}, {500, 2, 6, "T 120"},
        {500, 0, 1, "T 120"},  {400, 0, 4, "T 150"},  {500, 0, 0, ""},       {500, 1, 2, ""}, {0, 3, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tempo_text(c.period, c.button_function, c.master_function), QString::fromUtf8(c.text))
            << c.period << " " << c.button_function << " " << c.master_function;
}

TEST_F(CommandButtonTest, TheTempoEndsTheMessageLine) {
    // Counts the pixels in the right-hand strip of the message line that differ from the strip's
    // top left pixel, which serves as the background.
    const auto inked = [this] {
        const QImage image = grab();
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 349; x < 400; ++x) n += image.pixel(x, y) != image.pixel(349, 0);
        return n;
    };
    set_setup_value(opt_crossfade_master_function, 2);
    EXPECT_EQ(inked(), 0);
    // Text needs both a tapped period and a crossfade function. The last step clears the function
    // while the period stays at 500, and the strip must be empty again.
    last_tap_period_ms = 500;
    EXPECT_GT(inked(), 0);
    set_setup_value(opt_crossfade_master_function, 0);
    EXPECT_EQ(inked(), 0);
}

TEST_F(CommandButtonTest, AMessageIsWrittenAtItsSizeFromXTwoHoweverLong) {
    // The ink's rows and first column of the message line, for a short and a too long message.
    const auto ink = [this](const QString& text) {
        button.showComment(text);
        const QImage image = grab();
        // Row 1 at x 200 is taken as bare face, so the text must stay clear of that pixel. The
        // search stops at x 350 to keep out of the strip where the tempo is written.
        const QRgb face = image.pixel(200, 1);
        int top = -1, bottom = -1, left = -1;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 350; ++x)
                if (image.pixel(x, y) != face) {
                    if (top < 0) top = y;
                    bottom = y;
                    if (left < 0 || x < left) left = x;
                }
        return std::array<int, 3>{top, bottom, left};
    };
    const std::array<int, 3> short_one = ink(QStringLiteral("HH"));
    const std::array<int, 3> long_one = ink(QString(120, QLatin1Char('H')));
    ASSERT_GE(short_one[0], 0);
    // Equal top, bottom and left show that 120 letters are neither scaled down nor shifted to fit.
    // The right end is not compared, since it has to differ.
    EXPECT_EQ(long_one, short_one);
    EXPECT_LE(short_one[2], 4);
}

TEST_F(CommandButtonTest, OnABlackSchemeTheEmptyLineIsDarkGrey) {
    set_colour_scheme(3);
    ASSERT_EQ(scheme_colour(SchemeRole::background), QColor(Qt::black));
    // The bar ends at x 100, so x 300 shows the empty part and x 50 the filled part, which keeps
    // its usual colour.
    button.showProgress(QString(), 0.25f);
    const QImage image = grab();
    EXPECT_EQ(image.pixel(300, 12), qRgb(0x20, 0x20, 0x20));
    EXPECT_EQ(image.pixel(50, 12), rgb(SchemeRole::accent_face));
}

TEST_F(CommandButtonTest, EveryRepaintTellsTheTypedText) {
    QSignalSpy spy(&button, &CommandButton::nameEntryChanged);
    set_command_line_text("Stage");
    // The grab forces the repaint that emits the signal. The number of repaints is not fixed, so
    // at least one is required and the last one is compared.
    grab();
    ASSERT_GE(spy.count(), 1);
    EXPECT_EQ(spy.last().at(0).toString(), QStringLiteral("Stage"));
}

TEST_F(CommandButtonTest, AClickEditsTheCurrentItemOrGoesToTheLinkedConsole) {
    constexpr int current = 12;
    record_sent_keys(current);
    // Installed before the first click, so an empty list later proves that a local click was not
    // forwarded.
    set_subsystem_hook(SubsystemHook::forward_input_to_linked_console, record_click);
    QTest::mouseClick(&button, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_TRUE(sent_keys().empty());
    EXPECT_EQ(command_mode, 0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    // The quick SET: SET pressed, then Enter on the current window's item.
    EXPECT_EQ(sent_keys(), (std::vector<SentKey>{{current, int(key_press | key_enter)}}));
    EXPECT_TRUE(command_mode & mode_set);
    EXPECT_TRUE(clicks.empty());
    // Clears the SET mode and the recorded keys of the local click, so what follows belongs to the
    // forwarded click alone.
    reset_command_state();
    sent_keys().clear();
    set_subsystem_hook(SubsystemHook::remote_control_active, [](const HookArgs&) { return 1; });
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_TRUE(sent_keys().empty());
    EXPECT_EQ(clicks[0].a, command_button_id);
    EXPECT_EQ(clicks[0].b, 1);
    EXPECT_EQ(clicks[0].d, 6);
}

TEST_F(CommandButtonTest, MessagesFromAnyThreadReachTheWidget) {
    connect_command_line_widget(&button);
    std::thread poster([] {
        post_command_line_message("Disk full", true);
        post_command_line_progress("Saving", 0.5f);   // held off by the error
    });
    // Both posts are finished before the events are processed, so the error reaches the button
    // first and the progress after it is dropped.
    poster.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(button.messageText(), QStringLiteral("Disk full"));
    EXPECT_EQ(button.errorExpiry(), 1099u);
    EXPECT_EQ(button.progress(), 0.0f);
    // The string is a temporary that is gone before the events run, so the text must be copied
    // when it is posted. Of 250 characters 199 arrive, and as this is no error it clears the
    // expiry.
    post_command_line_message(std::string(250, 'x').c_str(), false);
    QCoreApplication::processEvents();
    EXPECT_EQ(button.messageText().size(), 199);
    EXPECT_EQ(button.errorExpiry(), 0u);
}

}  // namespace
