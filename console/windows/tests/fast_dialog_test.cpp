// The fast menu on an offscreen widget: its place above the lower buttons, the fan, odd/even,
// record, select-order and quick-macro menus built from and applied to the settings, the cursor
// keys, clicks that apply at once, the outside hide and a grab.
#include <gtest/gtest.h>

// The show model's headers name a member slots, which Qt's keyword macro would take: they come
// before any Qt header.
#include "core/programmer/attribute_filter.h"
#include "core/programmer/record_cues.h"
#include "core/input/shell_state.h"
#include "core/show/group_seam.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/show_records.h"

#include <QImage>
#include <QTest>
#include <cstring>
#include <vector>

#include "console/windows/colour_schemes.h"
#include "console/windows/fast_dialog.h"
#include "console/windows/panel_layout.h"
#include "console/windows/tests/dialog_test_state.h"
#include "console/windows/tests/panel_host.h"
#include "console/windows/tests/posted_messages.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_messages.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_macros.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

namespace {

// Drives one fast menu through key commands, mouse clicks and window messages, then checks the
// shared menu state and the settings its options write. The fixture builds the dialog on an 800 by
// 600 host; a test opens a menu, picks options by number and reads fast_dialog_state. Settings
// that a menu should show must be in place before it is opened or rebuilt. Much of this state is
// global and outlasts a test, so both set-up and teardown reset parts of it.
int key(int code) { return 0x800000 | code; }

// The choose helper goes through fast_dialog_command while click sends a real mouse event, so
// together they cover two ways into the same options.
class FastDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_dialog_test_state();
        // Has to follow reset_dialog_test_state, which resets the subsystem hooks and would undo
        // this.
        install_command_line_message_hooks();   // a cleared message empties the typed text
        reset_command_state();
        reset_key_macro_state();
        programmer_fan = ProgrammerFan{};
        selection_state.odd_even_index = selection_state.odd_even_modulus = 0;
        selection_state.odd_even_block = selection_state.odd_even_by_group = 0;
        host = new PanelHost(800, 600);
        dialog = new FastDialog(host);
    }
    void TearDown() override {
        close_fast_dialog();
        delete host;
        programmer_fan = ProgrammerFan{};
        reset_programmer_command_state();
        record_options = RecordOptions{};
        std::memset(selection_state.element_subselection, 0, sizeof selection_state.element_subselection);
        selection_state.element_subselection_active = 0;
        // The quick-macro test puts addresses of its own local macros here. They are gone once its
        // body returns, so the entries are cleared without being followed.
        for (auto& m : key_macro_table) m = nullptr;
        reset_command_state();
        reset_subsystem_hooks();
        clear_window_messages();
        set_command_line_text("");
        set_show_message_hooks(nullptr, nullptr);
        set_colour_scheme(1);
    }
    void press(int code) { fast_dialog_command(command_key, key(code)); }
    // Moves the cursor to an option (the menu knows only Left and Right) and presses Enter on it.
    void choose(int option) {
        // Left stops at option 0, so these presses bring the cursor there from wherever it stood.
        // choose(2) then sends two Rights and Enter.
        for (int i = 0; i < fast_option_count; ++i) press(18);
        for (int i = 0; i < option; ++i) press(19);
        press(13);
    }
    void click(int option, int y = 25) {
        // Buttons are 79 pixels apart from x 1, and y counts from below the 22-pixel title bar.
        // click(2) therefore presses at (199, 47) in the dialog.
        QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(1 + 79 * option + 40, 22 + y));
    }
    PanelHost* host = nullptr;
    FastDialog* dialog = nullptr;
};

TEST_F(FastDialogTest, TheMenuSitsOnTheLineWhereTheLowerButtonsBegin) {
    open_fast_dialog(fast_menu_fan, 1);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->size(), QSize(795, 77));
    EXPECT_EQ(dialog->pos(), host->mapToGlobal(QPoint(0, 0)) + QPoint(2, 393));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("FAN type"));
    EXPECT_EQ(fast_dialog_owner(), 1);
    close_fast_dialog();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(fast_dialog_owner(), 0);
}

TEST_F(FastDialogTest, FanNPiecesTakesTheTypedNumber) {
    // A non-zero fan_repeat gives option 6 its segment label; at 0 the same option reads "N
    // Parts".
    programmer_fan.fan_repeat = 1;   // the segment form
    open_fast_dialog(fast_menu_fan, 1);
    EXPECT_STREQ(fast_dialog_state.texts[6], "N Segs");
    set_command_line_text("6");
    choose(6);
    // fan_repeat holds one less than the number of pieces, so a typed 6 is stored as 5.
    EXPECT_EQ(programmer_fan.fan_repeat, 5);   // six pieces
    // Applying the option must use up the typed number: a leftover 6 would make the second
    // choose(6) give 5 again, not 3.
    EXPECT_STREQ(command_line_text, "");
    EXPECT_NE(fast_dialog_state.states[6], 0);
    EXPECT_TRUE(programmer_fan.fan_mode_on);
    choose(6);
    EXPECT_EQ(programmer_fan.fan_repeat, 3);   // four pieces with nothing typed
    EXPECT_EQ(fast_dialog_state.open, 1);  // the menu stays up, rebuilt

    choose(7);                             // to the parts form
    EXPECT_EQ(programmer_fan.fan_repeat, 0);
    EXPECT_STREQ(fast_dialog_state.texts[6], "N Parts");
    EXPECT_NE(fast_dialog_state.states[3], 0);   // "All"
    choose(5);
    EXPECT_EQ(programmer_fan.fan_block_size, 2);
    choose(8);                             // group mode leaves only its own option on
    EXPECT_EQ(programmer_fan.fan_group_mode, 1);
    EXPECT_EQ(programmer_fan.fan_block_size, 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(fast_dialog_state.states[i], 0) << i;
    EXPECT_NE(fast_dialog_state.states[8], 0);
}

TEST_F(FastDialogTest, FanModeStaysOffWithNoToggle) {
    // With setup value 20 at 1, a fan option still stores its mode and lights up, but fan_mode_on
    // stays false, unlike in the previous test.
    set_setup_value(20, 1);
    open_fast_dialog(fast_menu_fan, 1);
    choose(1);
    EXPECT_EQ(programmer_fan.fan_centre_mode, 1);
    EXPECT_FALSE(programmer_fan.fan_mode_on);
    EXPECT_NE(fast_dialog_state.states[1], 0);
}

TEST_F(FastDialogTest, OddEvenNsWithNothingTypedSetsStepEight) {
    open_fast_dialog(fast_menu_odd_even, 1);
    EXPECT_STREQ(fast_dialog_state.title, "Odd/Even type");
    EXPECT_NE(fast_dialog_state.states[0], 0);
    choose(6);
    EXPECT_EQ(selection_state.odd_even_modulus, 8);
    EXPECT_NE(fast_dialog_state.states[6], 0);
    EXPECT_STREQ(fast_dialog_state.title, "Odd/Even 8's");
    choose(2);
    EXPECT_EQ(selection_state.odd_even_modulus, 2);
    EXPECT_EQ(selection_state.odd_even_index, 2);
    EXPECT_NE(fast_dialog_state.states[2], 0);
    // The new form is stored as odd_even_block going to 2, and the labels and title are rebuilt to
    // match.
    choose(7);   // to the segment form
    EXPECT_EQ(selection_state.odd_even_block, 2);
    EXPECT_STREQ(fast_dialog_state.texts[1], "2 Segs");
    EXPECT_STREQ(fast_dialog_state.title, "Odd/Even 2 Segs");
    choose(0);
    EXPECT_EQ(selection_state.odd_even_block, 0);
    EXPECT_EQ(selection_state.odd_even_index, 0);
}

TEST_F(FastDialogTest, RecordOptionsReadByTheCommandMode) {
    struct Case {
        int mode;
        const char* title;
        const char* first;
        const char* second;
        const char* third;
    } cases[] = {
        {0, "Rec Options", "Rec Merge", "Rec Remove", "Cue Only"},
        {0x2, "Copy Options", "Copy Heads", "Unlinked", "FX Only"},
        {0x80, "Inc Options", "", "", "FX Only"},
    };
    for (const Case& c : cases) {
        // Set before opening, because the title and labels are chosen then. Each pass opens over
        // the previous menu, whose texts must be replaced.
        command_mode = uint16_t(c.mode);
        open_fast_dialog(fast_menu_record, 1);
        EXPECT_STREQ(fast_dialog_state.title, c.title) << c.mode;
        EXPECT_STREQ(fast_dialog_state.texts[0], c.first) << c.mode;
        EXPECT_STREQ(fast_dialog_state.texts[1], c.second) << c.mode;
        EXPECT_STREQ(fast_dialog_state.texts[2], c.third) << c.mode;
    }
}

TEST_F(FastDialogTest, RecordOptionsToggleTheirSettings) {
    open_fast_dialog(fast_menu_record, 1);
    choose(0);
    // Options 0 and 1 share record_mode, as 1 and 2, so choosing one puts the other out.
    EXPECT_EQ(record_mode, 1);
    choose(1);
    EXPECT_EQ(record_mode, 2);
    EXPECT_EQ(fast_dialog_state.states[0], 0);
    EXPECT_NE(fast_dialog_state.states[1], 0);
    choose(3);
    EXPECT_EQ(record_channel_option, 3);
    // Keeping the old flags lets the check start from whatever filter is in force: one choice
    // flips only the bit of value 2.
    const uint16_t filter = programmer_attribute_filter.type_flags;
    choose(6);
    EXPECT_EQ(programmer_attribute_filter.type_flags, filter ^ 2);
    command_mode = 0x2;
    // The mode changed under an open menu, so the menu is rebuilt by hand. Option 1 now sets
    // copy_unlinked instead of record_mode.
    build_fast_menu();
    choose(1);
    EXPECT_TRUE(command_state.copy_unlinked);
    EXPECT_NE(fast_dialog_state.states[1], 0);
    command_mode = 0x80;
    build_fast_menu();
    // Include mode shows the first two buttons empty; they still set merging, as outside copy mode.
    record_mode = 0;
    choose(0);
    EXPECT_EQ(record_mode, 1);
    choose(1);
    EXPECT_EQ(record_mode, 2);
    choose(1);
    EXPECT_EQ(record_mode, 0);
    EXPECT_TRUE(command_state.copy_unlinked) << "as copy mode left it";
    choose(9);
    EXPECT_EQ(fast_dialog_state.open, 0);
}

TEST_F(FastDialogTest, AllElementsTwiceSetsThenClearsEveryElement) {
    open_fast_dialog(fast_menu_select_order, 1);
    EXPECT_STREQ(fast_dialog_state.texts[8], "All Elements");
    choose(8);
    // Counting starts at 1, so entry 0 takes no part in the check.
    for (uint32_t e = 1; e < element_flag_count; ++e) ASSERT_NE(selection_state.element_subselection[e], 0u) << e;
    EXPECT_NE(fast_dialog_state.states[8], 0);
    choose(8);
    for (uint32_t e = 1; e < element_flag_count; ++e) ASSERT_EQ(selection_state.element_subselection[e], 0u) << e;
    EXPECT_EQ(fast_dialog_state.states[8], 0);
}

TEST_F(FastDialogTest, QuickMacrosListTheMacroNamesAndCloseAfterStartingOne) {
    KeyMacro first{}, third{};
    std::strcpy(first.name, "House up");
    std::strcpy(third.name, "Blackout");
    // With two steps, next_step at 1 shows that one was taken and one is left. The array must
    // outlive the choice, since third.steps points to it.
    KeyMacroStep steps[2] = {{0, macro_step_key_word, 0, 0x800000 | 'a', 0}, {1, macro_step_key_word, 0, 'a', 0}};
    third.steps = steps;
    third.step_count = 2;
    // The table is indexed by macro number and the menu starts at macro 1, so option n shows entry
    // n + 1: entry 3 appears as texts[2], and the empty entry 2 as a blank.
    key_macro_table[1] = &first;
    key_macro_table[3] = &third;
    open_fast_dialog(fast_menu_quick_macro, 1);
    EXPECT_STREQ(fast_dialog_state.title, "Quick Macro");
    EXPECT_STREQ(fast_dialog_state.texts[0], "House up");
    EXPECT_STREQ(fast_dialog_state.texts[1], "");
    EXPECT_STREQ(fast_dialog_state.texts[2], "Blackout");
    choose(2);
    // Macro 3 runs as started by its key, for no playback, its first step taken.
    EXPECT_EQ(third.run_flags, macro_running | macro_started_by_key);
    EXPECT_EQ(third.playback_row, -1);
    EXPECT_EQ(third.next_step, 1u);
    EXPECT_EQ(first.run_flags, 0);
    EXPECT_EQ(fast_dialog_state.open, 0);
    open_fast_dialog(fast_menu_quick_macro, 1);
    choose(1);   // no macro 2: nothing starts, the menu still closes
    EXPECT_EQ(first.run_flags, 0);
    EXPECT_EQ(third.next_step, 1u);
    EXPECT_EQ(fast_dialog_state.open, 0);
}

TEST_F(FastDialogTest, TheCursorMayPassTheLastOptionAndCancelCloses) {
    open_fast_dialog(fast_menu_fan, 1);
    press(18);
    EXPECT_EQ(fast_dialog_state.cursor, 0);
    // Twelve Rights from 0 stop at 10, one place past the last option, which is 9.
    for (int i = 0; i < 12; ++i) press(19);
    EXPECT_EQ(fast_dialog_state.cursor, 10);
    press(13);   // nothing under the cursor
    EXPECT_EQ(fast_dialog_state.open, 1);
    EXPECT_FALSE(programmer_fan.fan_mode_on);
    press(186);
    EXPECT_EQ(fast_dialog_state.cursor, 0);
    EXPECT_EQ(fast_dialog_state.open, 0);
    EXPECT_EQ(fast_dialog_owner(), 0);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(FastDialogTest, AClickAppliesItsOptionAtOnce) {
    open_fast_dialog(fast_menu_fan, 1);
    click(1);
    EXPECT_EQ(programmer_fan.fan_centre_mode, 1);
    EXPECT_NE(fast_dialog_state.states[1], 0);
    // The setting has changed by the time the click returns and no message is waiting, so nothing
    // was put off to a posted message.
    EXPECT_TRUE(posted_messages().empty());
    click(2, 39);
    EXPECT_EQ(programmer_fan.fan_centre_mode, 2);
    // From y 40 a click counts in the second row, which ten options never reach.
    for (const int y : {40, 47}) {
        // Taken for the first row, this click would set mode 1, so an unchanged 2 shows that it
        // was ignored.
        click(1, y);
        EXPECT_EQ(programmer_fan.fan_centre_mode, 2) << "y " << y;
    }
    // The -22 cancels the title offset that click adds, putting the press at y 10.
    click(0, 10 - 22);   // the title bar
    EXPECT_EQ(programmer_fan.fan_centre_mode, 2);
    EXPECT_EQ(fast_dialog_state.open, 1);
}

TEST_F(FastDialogTest, AnOutsideHideClosesAndForgetsTheCaller) {
    open_fast_dialog(fast_menu_fan, 1);
    // Moves the cursor off 0, so that finding 0 afterwards proves a reset.
    press(19);
    dispatch_window_message(fast_dialog_id, message_close, 0, 0);
    EXPECT_EQ(fast_dialog_state.open, 0);
    EXPECT_EQ(fast_dialog_state.cursor, 0);
    EXPECT_EQ(fast_dialog_owner(), 0);
}

TEST_F(FastDialogTest, GrabShowsOptionsThatAreOnInTheAccentFace) {
    set_colour_scheme(5);   // flat faces, so a pixel reads the colour itself
    // Read after the scheme is set, so the colours belong to it. The mask drops the alpha byte, as
    // it does for the pixels below.
    const uint32_t light = scheme_colour(SchemeRole::light_face).rgb() & 0xFFFFFF;
    const uint32_t accent = scheme_colour(SchemeRole::accent_face).rgb() & 0xFFFFFF;
    programmer_fan.fan_centre_mode = 2;   // "End" is on
    open_fast_dialog(fast_menu_fan, 1);
    const QImage image = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Takes coordinates inside the menu body, which starts at (2, 22) in the grab. Option 2 is
    // sampled at x 1 + 158 + 6 = 165, y 6, so at image pixel (167, 28).
    auto at = [&](int x, int y) { return image.pixel(2 + x, 22 + y) & 0xFFFFFF; };
    EXPECT_EQ(at(1 + 2 * 79 + 6, 6), accent);
    EXPECT_EQ(at(1 + 79 + 6, 6), light);
    EXPECT_EQ(at(1 + 9 * 79 + 6, 44), light);   // "Close"
}

}  // namespace
