// The choice dialog on an offscreen widget: its sizes and place by the number of choices, the
// answers of single mode, the bitmap of multi-select mode with groups (and only the caller's word
// written), the cursor over long lists, cancel, clicks, the outside hide, the deferred opening,
// the shared choice list and a grab.
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

#include "console/windows/colour_schemes.h"
#include "console/windows/panel_layout.h"
#include "console/windows/select_dialog.h"
#include "console/windows/tests/dialog_test_state.h"
#include "console/windows/tests/panel_host.h"
#include "console/windows/tests/posted_messages.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_messages.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

namespace {

// The dialog gets this id as the window that waits for the answer, and the expected messages below
// are addressed to it.
constexpr int asking = 23;
// 0x80000D is what key(13) gives, 0x800000 with the Enter code 13 in the low bits, so the asking
// window sees an ordinary Enter and reads the answer from the command line.
const Posted enter_to_asking{asking, message_command, command_key, 0x80000D};
const Posted cancel_to_asking{asking, message_command, command_cancel, 0};

int key(int code) { return 0x800000 | code; }
// The clock moves only when a test changes it, so a wait can be checked to the exact tick.
uint32_t tick = 0;
uint32_t read_tick() { return tick; }

// Choices with values 100 + i, named "C<i>".
std::vector<SelectChoice> make_choices(int n) {
    std::vector<SelectChoice> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The value differs from the index on purpose: the answer "104" proves that the dialog
        // wrote the value of choice 4 and not its position.
        out[size_t(i)].value = 100 + i;
        std::snprintf(out[size_t(i)].text, sizeof out[size_t(i)].text, "C%d", i);
    }
    return out;
}

// The caller's one bitmap word and the word that happens to lie beside it.
struct WordAndGuard {
    // Only the address of word is handed to the dialog. A write of 64 bits through it would run
    // into guard, and the tests compare guard after each clearing.
    uint32_t word = 0;
    uint32_t guard = 0xA5A5A5A5;
};

// The dialog's state, the command line, the posted messages and the clock are global, so the
// fixture resets them around each test. Tests open the dialog, feed it keys or clicks, and then
// read that global state.
class SelectDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_dialog_test_state();
        reset_command_state();
        tick = 5000;
        set_engine_tick_source(&read_tick, nullptr);
        host = new PanelHost(800, 600);
        dialog = new SelectDialog(host);
    }
    void TearDown() override {
        // A test may end with the dialog open or an opening deferred. Both are undone while the
        // widget still exists, before the host is deleted.
        close_select_dialog();
        defer_select_dialog(0);
        delete host;
        set_engine_tick_source(nullptr, nullptr);
        reset_command_state();
        reset_subsystem_hooks();
        clear_window_messages();
        set_command_line_text("");
        set_colour_scheme(1);
    }
    void open(const std::vector<SelectChoice>& c, int cursor = 0, uint32_t* bitmap = nullptr,
              const int8_t* groups = nullptr) {
        open_select_dialog(asking, "Select option", c.data(), int(c.size()), cursor, bitmap, groups);
        // Posts made by the opening, or left from an earlier step, are dropped here, so a later
        // comparison with posted_messages() sees only what the test did after opening.
        clear_window_messages();
    }
    // The key goes straight to the dialog's command function and not through the message queue, so
    // its effect can be checked on the next line.
    void press(int code) { select_dialog_command(command_key, key(code)); }
    // A click at a design point below the title bar.
    void click(int x, int y) {
        // The 22 pixels are the title bar: design y 70 becomes widget y 92.
        QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(x, 22 + y));
    }
    PanelHost* host = nullptr;
    SelectDialog* dialog = nullptr;
};

// Ten choices make a row and each further row adds 40 to the height: 25 choices need three rows,
// 190 + 2 * 40 = 270, and 100 need ten, 190 + 9 * 40 = 550. Beyond 100 the height stays, since one
// page shows a hundred. In all cases row_y is the height less 90, and x centres the dialog in the
// 800 wide host.
TEST_F(SelectDialogTest, SizeRowAndPlaceFollowTheNumberOfChoices) {
    struct Case {
        int n;
        QSize size;
        int first_x, row_y;
        QPoint at;   // in the window area
    } cases[] = {
        {0, {400, 190}, 400, 100, {200, 205}},
        {1, {794, 190}, 360, 100, {3, 205}},
        {3, {794, 190}, 240, 100, {3, 205}},
        {25, {794, 270}, 0, 180, {3, 105}},
        {100, {794, 550}, 0, 460, {3, 0}},
        {150, {800, 550}, 0, 460, {0, 0}},
    };
    // The dialog's position is compared in screen coordinates, so the host's corner has to be
    // mapped before the offsets of the table are added.
    const QPoint corner = host->mapToGlobal(QPoint(0, 0));
    for (const Case& c : cases) {
        const auto choices = make_choices(c.n);
        open(choices);
        EXPECT_EQ(dialog->size(), c.size) << c.n;
        EXPECT_EQ(select_dialog_state.first_x, c.first_x) << c.n;
        EXPECT_EQ(select_dialog_state.row_y, c.row_y) << c.n;
        EXPECT_EQ(dialog->pos(), corner + c.at) << c.n;
        close_select_dialog();
    }
}

TEST_F(SelectDialogTest, SingleModeAnswersWithTheChoicesValue) {
    const auto choices = make_choices(12);
    // Key codes used here: 13 is Enter, 17 goes down ten, 18 left and 19 right. In the last case 5
    // + 10 = 15 lies past the twelve choices, so the cursor stops at position 12, CANCEL; one step
    // left is choice 11, which answers "111".
    struct Case {
        const char* what;
        int cursor;
        std::vector<int> keys;
        const char* answer;
    } cases[] = {
        {"Enter on the cursor", 4, {13}, "104"},
        {"digit 2 whatever the cursor", 7, {'2'}, "102"},
        {"right then Enter", 0, {19, 13}, "101"},
        {"down by ten", 0, {17, 13}, "110"},
        {"down near the end goes to CANCEL", 5, {17, 18, 13}, "111"},
    };
    for (const Case& c : cases) {
        open(choices, c.cursor);
        for (int k : c.keys) press(k);
        EXPECT_STREQ(command_line_text, c.answer) << c.what;
        EXPECT_EQ(posted_messages(), std::vector<Posted>{enter_to_asking}) << c.what;
        EXPECT_EQ(select_dialog_state.open, 0) << c.what;
        EXPECT_FALSE(dialog->isVisible()) << c.what;
        clear_window_messages();
    }
    open(choices);
    // A digit is the index of a choice and answers at once without Enter, so this needs at least
    // ten choices.
    press('9' + 0);   // choice 9 exists
    EXPECT_STREQ(command_line_text, "109");
    const auto three = make_choices(3);
    open(three);
    press('5');       // no sixth choice: nothing happens
    EXPECT_EQ(select_dialog_state.open, 1);
    EXPECT_TRUE(posted_messages().empty());
}

TEST_F(SelectDialogTest, CancelPostsTheCancelOnlyWhileTheCommandModeIsSet) {
    const auto choices = make_choices(3);
    open(choices);
    // The spy is attached after the opening and counts only the signals of the cancel below.
    QSignalSpy cancelled(dialog, &SelectDialog::cancelled);
    command_mode = mode_copy | mode_waiting;   // a mode without SET
    // The line starts with text so that the cancel can be seen to empty it. Without mode_set the
    // asking window gets an Enter on an empty line, and the command mode stays as it was.
    set_command_line_text("12");
    press(186);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_STREQ(command_line_text, "");
    EXPECT_EQ(posted_messages(), std::vector<Posted>{enter_to_asking});
    EXPECT_EQ(command_mode, mode_copy | mode_waiting);

    // With mode_set in the mode the same cancel posts command_cancel in place of Enter, and the
    // whole mode goes to 0, the waiting flag included.
    command_mode = mode_set | mode_waiting;
    open(choices);
    // From choice 0 three steps right pass choices 1 and 2 and reach position 3, which is CANCEL
    // in a single-mode dialog of three.
    press(19);
    press(19);
    press(19);   // CANCEL
    press(13);
    EXPECT_EQ(posted_messages(), std::vector<Posted>{cancel_to_asking});
    EXPECT_EQ(command_mode, 0);
    EXPECT_EQ(select_dialog_state.open, 0);
}

TEST_F(SelectDialogTest, NoneAndAClearingChoiceWriteOnlyTheCallersWord) {
    const auto choices = make_choices(20);
    WordAndGuard bits;
    // The bits set are 0-3, 8-11 and 16-19, all within the 20 choices, so a clearing that missed
    // part of the range would leave some behind.
    bits.word = 0x000F0F0F;
    open(choices, 0, &bits.word);
    press('N');
    EXPECT_EQ(bits.word, 0u);
    EXPECT_EQ(bits.guard, 0xA5A5A5A5u);
    EXPECT_EQ(posted_messages(), std::vector<Posted>{enter_to_asking});

    int8_t groups[20];
    for (int8_t& g : groups) g = 5;
    // Group -1 makes choice 3 the clearing one: choosing it drops the bits of all the others. From
    // 0xF01, bits 0 and 8 to 11 go and only bit 3 remains.
    groups[3] = -1;
    bits.word = 0x00000F01;
    open(choices, 3, &bits.word, groups);
    press(13);
    EXPECT_EQ(bits.word, 1u << 3);
    EXPECT_EQ(bits.guard, 0xA5A5A5A5u);
    press(13);   // chosen again it clears itself too
    EXPECT_EQ(bits.word, 0u);
    EXPECT_EQ(bits.guard, 0xA5A5A5A5u);

    open(choices, 0, &bits.word);
    // The bitmap is filled after the opening, which shows that the cancel writes through the
    // caller's pointer at that moment.
    bits.word = 0xFF;
    press(186);   // cancel empties the bitmap the same way
    EXPECT_EQ(bits.word, 0u);
    EXPECT_EQ(bits.guard, 0xA5A5A5A5u);
}

TEST_F(SelectDialogTest, ASeventyChoiceListClearsBothWordsOfItsBitmap) {
    const auto choices = make_choices(70);
    // 70 bits reach into a third word: choices 0 to 63 fill the first two and 64 to 69 lie in
    // bits[2]. All start set, so each cleared word shows.
    uint32_t bits[3] = {~0u, ~0u, ~0u};
    open(choices, 0, bits);
    // With a bitmap '0' means none, as 'N' does, and does not pick choice 0.
    press('0');
    EXPECT_EQ(bits[0], 0u);
    EXPECT_EQ(bits[1], 0u);
    EXPECT_EQ(bits[2], ~0u);   // beyond the first 64 bits the choices keep theirs
}

TEST_F(SelectDialogTest, GroupsActLikeRadioButtonsAndLabelsDoNotToggle) {
    const auto choices = make_choices(6);
    // Group 0 marks choice 0 as a label. Choices 1 to 3 share group 7, and 4 and 5 share group 9,
    // so at most one of each set stays on.
    const int8_t groups[6] = {0, 7, 7, 7, 9, 9};
    uint32_t bits = 0;
    open(choices, 1, &bits, groups);
    QSignalSpy changed(dialog, &SelectDialog::selectBitmapChanged);
    press(13);
    EXPECT_EQ(bits, 0b10u);
    press(19);
    press(13);
    EXPECT_EQ(bits, 0b100u);
    press(13);   // chosen again in a shared group it stays on
    EXPECT_EQ(bits, 0b100u);
    // Two changes for three Enters: choosing the choice that is already on changes no bit and
    // sends no signal.
    EXPECT_EQ(changed.count(), 2);
    press(22);   // the label
    press(13);
    EXPECT_EQ(bits, 0b100u);
    EXPECT_EQ(changed.count(), 2);
    // The bits are kept from before, 0b100. Choice 4 is set and then replaced by choice 5 of the
    // same group, while bit 2 of group 7 stays: 0b100000 + 0b100 = 0b100100.
    open(choices, 4, &bits, groups);
    press(13);
    press(19);
    press(13);
    EXPECT_EQ(bits, 0b100100u);
}

// In a multi-select dialog two positions follow the choices: with four choices DONE is 4 and
// CANCEL is 5. Enter on a choice toggles its bit and leaves the dialog open; only DONE or a yes
// key ends it.
TEST_F(SelectDialogTest, MultiSelectEndsWithDoneOrTheYesKeysAndKeepsTheBits) {
    const auto choices = make_choices(4);
    uint32_t bits = 0;
    open(choices, 0, &bits);
    press(13);
    press(23);   // End: CANCEL, the last position
    EXPECT_EQ(select_dialog_state.cursor, 5);
    press(18);   // DONE
    press(13);
    EXPECT_EQ(bits, 1u);
    EXPECT_STREQ(command_line_text, "Y");
    EXPECT_EQ(posted_messages(), std::vector<Posted>{enter_to_asking});
    // These keys end the dialog from any cursor, and '1' does not toggle choice 1. They post Enter
    // without writing the "Y" that DONE writes, so the line is emptied first to show it.
    for (int k : {'1', 'Y', 'y'}) {
        set_command_line_text("");
        open(choices, 2, &bits);
        press(k);
        EXPECT_EQ(bits, 1u);
        EXPECT_STREQ(command_line_text, "");
        EXPECT_EQ(posted_messages(), std::vector<Posted>{enter_to_asking});
    }
}

TEST_F(SelectDialogTest, TheShownHundredFollowsTheCursorThroughALongList) {
    const auto choices = make_choices(250);
    open(choices, 95);
    // 95 + 10 = 105 lies past the shown 0 to 99, so the page moves by one row of ten to 10 to 109.
    // Going back up to 95 stays inside that page and moves nothing.
    press(17);
    EXPECT_EQ(select_dialog_state.cursor, 105);
    EXPECT_EQ(select_dialog_state.first_shown, 10);
    press(16);
    EXPECT_EQ(select_dialog_state.cursor, 95);
    EXPECT_EQ(select_dialog_state.first_shown, 10);
    press(22);
    EXPECT_EQ(select_dialog_state.cursor, 0);
    EXPECT_EQ(select_dialog_state.first_shown, 10);   // Home leaves the page
    open(choices, 200);
    EXPECT_EQ(select_dialog_state.first_shown, 200);  // the first page holds the cursor
    // Code 25 goes forward a hundred and stops at CANCEL, position 250; code 24 goes back a
    // hundred: 250, 150, 50, then 0 and not below.
    press(25);
    EXPECT_EQ(select_dialog_state.cursor, 250);       // CANCEL
    press(25);
    EXPECT_EQ(select_dialog_state.cursor, 250);
    press(24);
    EXPECT_EQ(select_dialog_state.cursor, 150);
    EXPECT_EQ(select_dialog_state.first_shown, 100);
    press(24);
    press(24);
    EXPECT_EQ(select_dialog_state.cursor, 0);
    EXPECT_EQ(select_dialog_state.first_shown, 0);
}

TEST_F(SelectDialogTest, AClickOnAChoiceOrCancelActsThroughItsOwnEnter) {
    const auto choices = make_choices(3);   // first column at 240
    open(choices);
    // A choice is 79 wide, so x = 240 + 79 + 30 lies inside the second one. The click moves the
    // cursor and posts an Enter to the dialog itself; nothing is answered until that message is
    // delivered. Its word 0xC0000D has the bit 0x400000 beyond that of a typed Enter.
    click(240 + 79 + 30, 50 + 20);
    EXPECT_EQ(select_dialog_state.cursor, 1);
    EXPECT_EQ(posted_messages(),
              (std::vector<Posted>{{select_dialog_id, message_command, command_key, 0xC0000D}}));
    deliver_posted_to(select_dialog_id);
    EXPECT_STREQ(command_line_text, "101");

    open(choices);
    // Three choices end at 240 + 3 * 79 = 477, so x = 507 falls where a fourth would be.
    click(240 + 3 * 79 + 30, 50 + 20);   // an empty slot
    click(100, 50 + 20);                 // left of the first column
    EXPECT_TRUE(posted_messages().empty());
    click(400, 120 + 20);                // CANCEL
    EXPECT_EQ(select_dialog_state.cursor, 3);
    deliver_posted_to(select_dialog_id);
    EXPECT_EQ(select_dialog_state.open, 0);
}

TEST_F(SelectDialogTest, WithGroupsAClickHitsTheRowDrawnUnderIt) {
    const auto choices = make_choices(40);
    int8_t groups[40];
    for (int8_t& g : groups) g = 1;
    uint32_t bits[2] = {};
    open(choices, 0, bits, groups);
    // Rows are 42 apart with groups: row 3 is drawn from 176 to 215.
    click(5 * 79 + 30, 50 + 3 * 42 + 38);
    EXPECT_EQ(select_dialog_state.cursor, 35);
}

TEST_F(SelectDialogTest, AnOutsideHideAnswersNo) {
    const auto choices = make_choices(3);
    open(choices);
    QSignalSpy hidden(dialog, &SelectDialog::hidden);
    // A close message from outside must still answer the asking window, which would otherwise go
    // on waiting: it gets "N" and an Enter.
    dispatch_window_message(select_dialog_id, message_close, 0, 0);
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_STREQ(command_line_text, "N");
    EXPECT_EQ(posted_messages(), std::vector<Posted>{enter_to_asking});
    EXPECT_EQ(select_dialog_state.open, 0);

    open(choices);
    close_select_dialog();   // its own close answers nothing
    EXPECT_TRUE(posted_messages().empty());
    EXPECT_EQ(hidden.count(), 1);
}

TEST_F(SelectDialogTest, ADeferredOpeningWaitsForItsTick) {
    const auto choices = make_choices(3);
    // The deferral is set before the opening. The dialog then counts as open at once, but its
    // widget stays hidden until a layout call finds that 16 ticks have passed: still hidden at
    // 5015, shown at 5016.
    defer_select_dialog(16);
    open(choices);
    EXPECT_EQ(select_dialog_open(), 1);
    EXPECT_FALSE(dialog->isVisible());
    tick += 15;
    layout_select_dialog();
    EXPECT_FALSE(dialog->isVisible());
    tick += 1;
    layout_select_dialog();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(select_dialog_state.deferral_tick, 0u);
}

TEST_F(SelectDialogTest, TheSharedListGrowsAndItsMarkIsTheFirstCursor) {
    begin_select_choices();
    for (int i = 0; i < 120; ++i) {
        // The buffer is local to each pass, so the later check of "U0" also proves that the list
        // keeps its own copy of the text.
        char text[8];
        std::snprintf(text, sizeof text, "U%d", i);
        ASSERT_EQ(add_select_choice(text, uint32_t(i * 3), i == 57), 1);
    }
    EXPECT_EQ(select_choice_count(), 120);
    EXPECT_EQ(select_choices()[119].value, 357);
    EXPECT_STREQ(select_choices()[0].text, "U0");
    open_select_dialog_current(asking, "Choose Universe", nullptr);
    // The entry added with the mark, number 57, is where the cursor starts, and its value 57 * 3 =
    // 171 is the answer of the Enter below.
    EXPECT_EQ(select_dialog_state.cursor, 57);
    press(13);
    EXPECT_STREQ(command_line_text, "171");
    begin_select_choices();
    EXPECT_EQ(select_choice_count(), 0);
}

TEST_F(SelectDialogTest, GrabShowsTheCursorAndMarkedChoices) {
    set_colour_scheme(5);   // flat faces, so a pixel reads the colour itself
    // The alpha byte is masked off here and in the pixels read, so only red, green and blue are
    // compared.
    const uint32_t light = scheme_colour(SchemeRole::light_face).rgb() & 0xFFFFFF;
    const uint32_t accent = scheme_colour(SchemeRole::accent_face).rgb() & 0xFFFFFF;
    const uint32_t alert = scheme_colour(SchemeRole::alert_face).rgb() & 0xFFFFFF;
    const uint32_t background = scheme_colour(SchemeRole::background).rgb() & 0xFFFFFF;
    const auto choices = make_choices(3);
    open(choices, 1);
    QImage image = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Design points start 2 pixels in from the left and below the 22 pixel title bar. The points
    // used lie near the top left corner of each face, away from its text.
    auto at = [&](int x, int y) { return image.pixel(2 + x, 22 + y) & 0xFFFFFF; };
    EXPECT_EQ(at(240 + 79 + 6, 50 + 5), accent);   // the cursor choice
    EXPECT_EQ(at(240 + 6, 50 + 5), light);
    EXPECT_EQ(at(203, 8), light);                  // the prompt box
    EXPECT_EQ(at(100, 70), background);
    EXPECT_EQ(at(365, 120 + 6), light);            // CANCEL

    uint32_t bits = 0b100;
    // A bitmap changes the faces: choice 2 takes the alert colour because its bit is set, and the
    // row below gains DONE.
    open(choices, 0, &bits);
    image = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(at(240 + 2 * 79 + 6, 50 + 5), alert);   // a marked choice
    EXPECT_EQ(at(240 + 79 + 6, 50 + 5), light);
    EXPECT_EQ(at(305, 120 + 6), light);               // DONE
}

}  // namespace
