// The HELP window and its index: keys from a manual's index file and from topics, the splash with
// its "Continue Show" button, and the pages a topic or a key opens in the browser.
#include "console/windows/tests/window_harness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "console/setup/help_index.h"
#include "console/setup/help_window.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"

namespace {

// Gives every test a fresh temporary folder as the process's current folder, since the manual
// paths used here are relative to it. Help state is shared through help_state(), so it is reset
// both before and after each test. The harness is set up first and torn down last.
class HelpWindowTest : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        // The manuals live below the working folder.
        ASSERT_TRUE(dir.isValid());
        // Read before the folder changes, because TearDown needs the original path to go back to.
        kept = QDir::currentPath();
        QDir::setCurrent(dir.path());
        QDir().mkpath("manual/corvane");
        reset_help_state();
        // Lets open_window(help_window_id) run the real help_window_init.
        register_window_type(help_window_id, [](int id) { help_window_init(id); });
    }
    void TearDown() override {
        reset_help_state();
        // The process leaves the temporary folder here, before dir is destroyed and removes it.
        QDir::setCurrent(kept);
        WindowHarness::TearDown();
    }
    // The file is flushed and closed when f goes out of scope, so the index is complete on disk
    // once this returns. Call it before the index is loaded or the HELP window opened. A failed
    // ASSERT leaves only this helper, not the calling test.
    void write_index(const QByteArray& text) {
        QFile f("manual/corvane/index.idx");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // An installed page of the manual.
    void write_page(const char* name) {
        QFile f(QString("manual/corvane/") + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body>page</body></html>");
    }
    QTemporaryDir dir;
    QString kept;
};

TEST_F(HelpWindowTest, IndexLinesOfTwoAndThreeFieldsMapKeysToPagesAndAnchors) {
    // With two fields the second is both key and anchor: "index.html, intro" gives
    // index.html#intro. With three, the last is the key and the middle one is dropped, so
    // cue_stack maps to plain cues.html. Lines with one or four fields add nothing, and the
    // _contents line does not displace index.html.
    write_index("index.html\tintro\n"
                "cues.html\tstack_anchor\tcue_stack\n"
                "old.html\tpatch\n"
                "patch.html\tx\tpatch\n"
                "broken line\n"
                "a\tb\tc\td\n"
                "nothing.html\t\t\n"
                "other.html\t_contents\n");
    load_help_index("corvane");
    EXPECT_EQ(help_page_of("corvane/intro"), "corvane/index.html#intro");
    EXPECT_EQ(help_page_of("corvane/cue_stack"), "corvane/cues.html");
    EXPECT_EQ(help_page_of("corvane/patch"), "corvane/patch.html") << "a later line wins";
    EXPECT_EQ(help_page_of("corvane/_contents"), "corvane/index.html");
    // "c" is the third field of the four-field line; a key that is not in the index yields an
    // empty string.
    EXPECT_EQ(help_page_of("corvane/c"), "");
    load_help_index("stelmar");   // no index file: only its contents
    EXPECT_EQ(help_page_of("stelmar/_contents"), "stelmar/index.html");
}

TEST(HelpTopics, TopicsBecomeKeysAndKeysHaveTheirTopics) {
    struct Case {
        const char* topic;
        const char* key;
    };
    // Keys are lower case with a leading underscore, and a run of spaces and punctuation becomes a
    // single one. In "Position (Pan/Tilt)" the space and bracket together give one underscore, the
    // slash another, and the closing bracket at the end none. A topic of punctuation alone still
    // leaves "_".
    for (const Case& c : {Case{"Cue Stack", "_cue_stack"}, Case{"Position (Pan/Tilt)", "_position_pan_tilt"},
                          Case{"A/B", "_a_b"}, Case{"A / B", "_a_b"}, Case{"/Lead", "_lead"}, Case{"+@,()", "_"}})
        EXPECT_EQ(help_topic_key(c.topic).toStdString(), c.key) << c.topic;
    // Long topics are cut: 400 letters come back as a key of 199 characters.
    EXPECT_EQ(help_topic_key(std::string(400, 'x').c_str()).size(), 199);
    EXPECT_STREQ(key_help_topic(13), "buttonenter");
    EXPECT_STREQ(key_help_topic(50), "buttonnumeric");
    EXPECT_STREQ(key_help_topic(399), "buttonnextpage");
    // A key number without a topic gives an empty string, not a null pointer, which EXPECT_STREQ
    // would tell apart.
    EXPECT_STREQ(key_help_topic(290), "");
}

TEST_F(HelpWindowTest, TheSplashShowsContinueShowAndEnterLeavesIt) {
    // Mode 0 keeps the splash up; the other tests set mode 1 to get past it.
    set_setup_value(opt_start_mode, 0);
    open_window(help_window_id);
    ASSERT_TRUE(help_state().splash);
    const QImage image = grab(help_window_id);
    ASSERT_FALSE(image.isNull());
    const ConsoleWindow* w = console_window(help_window_id);
    // The button sits centred two thirds of the way down.
    const QColor button = image.pixelColor(w->width / 2, 22 + 2 * w->height / 3 + 10);
    // The sample is taken 10 pixels into the button, above the band where the lettering is
    // counted, so it reads the plain face. For a window height of 600 that is y = 22 + 400 + 10 =
    // 432, while the lettering is sought from 437 to 456.
    EXPECT_EQ(button, scheme_colour(SchemeRole::accent_face));
    EXPECT_NE(image.pixelColor(10, 40), button);
    // "Continue Show" is written across the button's middle.
    int text_pixels = 0;
    // Counts the pixels that differ from the face in a 90 by 20 area. The low threshold proves
    // that something is written there without depending on how the font is drawn.
    for (int x = w->width / 2 - 45; x < w->width / 2 + 45; ++x)
        for (int y = 22 + 2 * w->height / 3 + 15; y < 22 + 2 * w->height / 3 + 35; ++y)
            text_pixels += image.pixelColor(x, y) != button;
    EXPECT_GT(text_pixels, 20);
    // The key number 13, the one key_help_topic names "buttonenter", shares its argument with the
    // flag 0x800000.
    dispatch_window_message(help_window_id, message_command, command_key, 0x800000 | 13);
    EXPECT_FALSE(help_state().splash);
    EXPECT_FALSE(window_is_shown(help_window_id)) << "the splash closes to the console's own screen";
}

TEST_F(HelpWindowTest, AnotherStartModeEndsTheSplashOnTheFirstMessage) {
    set_setup_value(opt_start_mode, 1);
    open_window(help_window_id);
    // Opening the window is not enough to leave the splash; a message has to arrive. The later
    // tests send this same focus message before they press buttons or ask for topics.
    dispatch_window_message(help_window_id, message_focus, 0, 0);
    EXPECT_FALSE(help_state().splash);
    EXPECT_EQ(title(help_window_id), "HELP");
}

TEST_F(HelpWindowTest, ATopicOpensItsPageAndAnUnknownOneSaysSo) {
    // The key must be spelt as help_topic_key makes it, so "Cue Stack" is found under _cue_stack.
    write_index("stacks.html\tx\t_cue_stack\n");
    write_page("stacks.html");
    set_setup_value(opt_start_mode, 1);
    open_window(help_window_id);
    dispatch_window_message(help_window_id, message_focus, 0, 0);
    // Returns 1 when a page was found and 0 otherwise. Only the end of the browser source is
    // compared, as the path before it is the temporary folder's.
    EXPECT_EQ(open_help_topic("Cue Stack", 0), 1);
    EXPECT_TRUE(help_browser_source().endsWith("/manual/corvane/stacks.html")) << help_browser_source().toStdString();
    // The search text holds the derived key, not the topic as it was typed; the failure message
    // below quotes the key too.
    EXPECT_STREQ(help_state().search_text, "_cue_stack");
    EXPECT_EQ(open_help_topic("No Such Window", 0), 0);
    EXPECT_EQ(message(), "Unable to find help for _no_such_window");
    EXPECT_EQ(open_help_topic("", 0), 0);
}

// A topic asked for from another window brings HELP back full size on the main screen, whatever
// tutorial mode or a move left it at, with every other window closed.
TEST_F(HelpWindowTest, ATopicOpenedFromAWindowShowsHelpFullSizeOnTheMainScreen) {
    write_index("stacks.html\tx\t_cue_stack\n");
    write_page("stacks.html");
    set_setup_value(opt_start_mode, 1);
    open_window(help_window_id);
    // A second open window, so that there is something for the topic request to close.
    open_window(5);
    dispatch_window_message(help_window_id, message_focus, 0, 0);
    press_button(help_window_id, 208);
    // Stops the test unless HELP really left full size; otherwise the final check for position 0
    // would prove nothing.
    ASSERT_EQ(console_window(help_window_id)->position, 1);
    console_window(help_window_id)->screen = 2;
    // The second argument is 1 here, where the test above passes 0. The window states are checked
    // only after deliver() has run.
    EXPECT_EQ(open_help_topic("Cue Stack", 1), 1);
    deliver();
    EXPECT_FALSE(window_is_shown(5));
    ASSERT_TRUE(window_is_shown(help_window_id));
    EXPECT_EQ(console_window(help_window_id)->position, 0);
    EXPECT_EQ(console_window(help_window_id)->screen, 0);
}

TEST_F(HelpWindowTest, ButtonHelpOpensTheKeysTopicOnceAndEndsWhateverTheKey) {
    // Button topics are looked up just as key_help_topic returns them, so this key has no leading
    // underscore.
    write_index("keys.html\tx\tbuttonenter\n");
    write_page("keys.html");
    set_setup_value(opt_start_mode, 1);
    open_window(help_window_id);
    dispatch_window_message(help_window_id, message_focus, 0, 0);
    // Button 209 only arms button_help; the next key passed to show_help_for_key uses it up.
    press_button(help_window_id, 209);
    EXPECT_EQ(message(), "Press a button to get help on");
    EXPECT_TRUE(help_state().button_help);
    show_help_for_key(help_window_id, 13);
    EXPECT_TRUE(help_browser_source().endsWith("/manual/corvane/keys.html"));
    EXPECT_FALSE(help_state().button_help);
    // Armed by hand this time, to show that a different key number clears the flag as well.
    help_state().button_help = true;
    show_help_for_key(help_window_id, 537);
    EXPECT_FALSE(help_state().button_help);
}

TEST_F(HelpWindowTest, SearchingWithoutTextAsksForIt) {
    set_setup_value(opt_start_mode, 1);
    open_window(help_window_id);
    dispatch_window_message(help_window_id, message_focus, 0, 0);
    // No topic has been opened in this test, so button 211 finds no search text to work with.
    press_button(help_window_id, 211);
    EXPECT_EQ(message(), "No search string");
}

TEST_F(HelpWindowTest, TutorialModePutsHelpAboveEveryOtherWindowAndBackToFullSize) {
    set_setup_value(opt_start_mode, 1);
    open_window(help_window_id);
    open_window(5);
    dispatch_window_message(help_window_id, message_focus, 0, 0);
    // Button 208 is a toggle: this press splits the windows into halves, and the second one below
    // puts them back to position 0.
    press_button(help_window_id, 208);
    EXPECT_EQ(message(), "Windows set to tutorial sizes");
    EXPECT_EQ(console_window(help_window_id)->position, 1);   // the top half
    EXPECT_EQ(console_window(5)->position, 2);                // the bottom half
    // Window 12 was never opened here, yet its record already carries the bottom half, so the mode
    // reaches beyond the windows on show.
    EXPECT_EQ(console_window(12)->position, 2) << "a window opened later takes its place too";
    dispatch_window_message(help_window_id, message_focus, 0, 0);
    press_button(help_window_id, 208);
    EXPECT_EQ(message(), "Windows set back to full size");
    EXPECT_EQ(console_window(help_window_id)->position, 0);
    EXPECT_EQ(console_window(5)->position, 0);
}

}  // namespace
