/*
 * Drives a Qt-drawn console window from both sides: through the callbacks in its window record,
 * and through the actions bound to its soft buttons and encoders. The fixture puts one recording
 * box under a fixed window number next to a bank of button widgets. Tests then send window
 * messages or change an action, and check the signals that come out, the faces on the bank and the
 * fields of the record. Window records, key state and the command line are globals, so they are
 * reset around the tests, and a box must be current before its actions show on the bank.
 */
#include "console/windows/qt_box.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_selection.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QElapsedTimer>
#include <QPointer>
#include <memory>
#include <QThread>
#include <cstring>

#include "console/windows/cv_action.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/tests/panel_host.h"
#include "console/windows/tests/soft_button_bank.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

namespace {

constexpr int plot_window = 38;


// Sixteen slots of which three are filled; the remaining ones are zeroed, so the box can count
// three views by stopping at an empty name. The array is static so that the pointer stays valid
// after the lambda returns.
const char (*const test_view_names)[16] = [] {
    static const char names[16][16] = {"PLAN", "SIDE", "FRONT"};
    return names;
}();

// A Qt-drawn window as a subclass writes one: it records the hooks the box calls.
class TestBox : public QtBox {
public:
    using QtBox::QtBox;
    // Has to be set before the delayed set-up of the box runs, because the view count is taken
    // from modeNames then.
    bool with_names = false;
    bool deletable = true;
    // Handed back to the window procedure, which decides from it what to clear after an Enter.
    int command_result = 0;
    QString last_command;
    int last_mode = -1;
    QStringList calls;

    int commandEntered(const QString& text, int commandMode) override {
        last_command = text;
        last_mode = commandMode;
        return command_result;
    }
    bool canDelete() override { return deletable; }
    // Both values are logged as numbers, so view 2 with the flag off reads "mode 2 0".
    void modeChanged(uint8_t mode, bool flag) override { calls << QStringLiteral("mode %1 %2").arg(mode).arg(flag); }
    ViewNames modeNames() override { return with_names ? test_view_names : nullptr; }
    void focusRefresh() override { calls << QStringLiteral("focused"); }
};

const ButtonFace& face(int id, int slot = face_normal) { return SoftButtonBank::at(id)->faces[slot]; }

// Button ids start at 200 and encoder ids at 400, so the face of button 3 is read with id 203.
QString face_line(int id, int line, bool shifted = false) {
    return QString::fromLocal8Bit(face(id, shifted ? face_shift : face_normal).text[line]);
}

QString legend_line(int id, int line) {
    return QString::fromLocal8Bit(SoftButtonBank::at(id)->encoderFaces[face_normal].legend[line]);
}

// Runs the event loop for a span of real time, so that timers come due and queued paints arrive.
// The short sleep keeps the loop from spinning, since processEvents returns as soon as nothing is
// pending.
void process_events_for(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

class QtBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application must exist before the first widget is built, which is why the panel is
        // made here and not as a plain member.
        widget_test_application();
        panel_ = std::make_unique<PanelHost>();
        reset_subsystem_hooks();
        reset_command_state();
        set_key_down(key_shift, 0);
        clear_window_record(plot_window);
        bank_ = std::make_unique<SoftButtonBank>(panel_.get());
        clear_window_messages();
        clear_command_line();
        clear_recent_command_line_messages();
        init_qtbox_window(console_window_table[plot_window]);
    }
    void TearDown() override {
        // The pointer is null when a test has already deleted its box, and deleting null does
        // nothing. The box goes first, while the window manager and the record it belongs to are
        // still set up.
        delete box_.data();
        reset_window_manager();
        clear_window_record(plot_window);
        set_key_down(key_shift, 0);
        reset_command_state();
        reset_subsystem_hooks();
    }

    // A box registered under the plot window, made the current window, its delayed set-up done.
    TestBox& make_box(bool with_names = false) {
        auto* box = new TestBox(panel_.get(), plot_window);
        box->with_names = with_names;
        // Registering the box lets the window callbacks find it by number, and the push to the
        // front makes the window current, without which its actions would not reach the bank. The
        // processEvents call then runs the set-up that the constructor put off, so with_names must
        // be set by this point.
        set_window_widget(plot_window, box);
        box_ = box;
        window_list_push_front(plot_window);
        QCoreApplication::processEvents();
        return *box;
    }

    std::unique_ptr<PanelHost> panel_;   // made in SetUp, once the application exists
    // Declared after the panel it is built on, so it is destroyed before it.
    std::unique_ptr<SoftButtonBank> bank_;
    // Clears itself when the box is deleted, which is how the tests see that a delayed deletion
    // has happened.
    QPointer<TestBox> box_;
};

TEST_F(QtBoxTest, RecordSetUpNamesTheWindowUnavailable) {
    const ConsoleWindow& w = console_window_table[plot_window];
    EXPECT_STREQ(w.type_name, qtbox_unavailable_title);
    EXPECT_STREQ(w.title, "This window is not available on this console");
    EXPECT_EQ(w.kind, 2);
    EXPECT_EQ(w.title_height, 20);
    EXPECT_EQ(w.view_count, 16);
    EXPECT_EQ(w.paintTitle, &qtbox_draw_title);
    EXPECT_EQ(w.callbacks.windowProc, &qtbox_window_proc);
    EXPECT_EQ(w.callbacks.setView, &qtbox_set_view);
    EXPECT_EQ(w.callbacks.itemText, nullptr);
    // Without a live box the callbacks do nothing.
    EXPECT_EQ(qtbox_window_proc(plot_window, message_command, command_cancel, 0), 0);
    // The dirty flags are indexed from 0 while window numbers start at 1.
    EXPECT_EQ(window_dirty_flags[plot_window - 1], 0);
}

TEST_F(QtBoxTest, ARecordSetUpAgainStartsOnTheWholeWindowArea) {
    ConsoleWindow& w = console_window_table[plot_window];
    w.position = 3;
    init_qtbox_window(w);
    EXPECT_EQ(w.position, 0);
}

TEST_F(QtBoxTest, InactiveActionShowsABlankButtonUntilActivated) {
    TestBox& box = make_box();
    // Created without a parent; binding it makes the box its parent, so the box deletes it.
    auto* action = new CvAction(QStringLiteral("PAPER"), QStringLiteral("WORK"));
    action->setActive(false);
    box.setButtonAction(3, action);
    EXPECT_EQ(action->parent(), &box);
    EXPECT_EQ(face_line(203, 0), QString());
    // An inactive action still claims the button for the window, but with no text and style 0.
    EXPECT_EQ(face(203).window, plot_window);
    EXPECT_EQ(face(203).style, 0u);

    // The bank follows the action's own change signal; no new setButtonAction call is needed.
    action->setActive(true);
    EXPECT_EQ(face_line(203, 0), QStringLiteral("PAPER"));
    EXPECT_EQ(face_line(203, 1), QStringLiteral("WORK"));
    EXPECT_EQ(face_line(203, 0, true), QStringLiteral("PAPER"));   // no shift action: the same texts
    EXPECT_EQ(face(203).style, uint16_t(button_look_shown));

    action->setCheckable(true);
    action->setChecked(true);
    // The two marks add 0x100 and 0x200 to the style, next to the shown and lit bits.
    action->setStateBit(CvAction::StateMarkLeft | CvAction::StateMarkRight, true);
    EXPECT_EQ(face(203).style, uint16_t(button_look_shown | button_look_lit | 0x100 | 0x200));

    // Rebinding drops the old connection; the old action stays a child of the box.
    box.setButtonAction(3, nullptr);
    action->setButtonText(0, QStringLiteral("OTHER"));
    EXPECT_EQ(face_line(203, 0), QString());
    EXPECT_EQ(action->parent(), &box);
    box.setButtonAction(20, action);   // out of range: ignored
    EXPECT_EQ(box.buttonAction(20), nullptr);
}

TEST_F(QtBoxTest, ButtonsOfAWindowThatIsNotCurrentStayAsTheyAre) {
    TestBox& box = make_box();
    // Out of the window list, the box remembers the binding but must not draw over the buttons of
    // whichever window is current. Becoming current again is not enough by itself: the focus
    // message is what puts the faces on the bank.
    window_list_remove(plot_window);
    box.setButtonAction(0, new CvAction(QStringLiteral("A"), QString()));
    EXPECT_EQ(face(200).window, 0);
    window_list_push_front(plot_window);
    qtbox_window_proc(plot_window, message_focus, 0, 0);
    EXPECT_EQ(box.calls.last(), QStringLiteral("focused"));
    EXPECT_EQ(face_line(200, 0), QStringLiteral("A"));
}

TEST_F(QtBoxTest, ShiftedPressesGoToTheShiftActionWhenOneIsBound) {
    TestBox& box = make_box();
    auto* normal = new CvAction(QStringLiteral("NORMAL"), QString());
    auto* shifted = new CvAction(QStringLiteral("SHIFTED"), QString());
    auto* alone = new CvAction(QStringLiteral("ALONE"), QString());
    box.setButtonAction(0, normal);
    box.setShiftButtonAction(0, shifted);
    box.setButtonAction(1, alone);
    EXPECT_EQ(face_line(200, 0), QStringLiteral("NORMAL"));
    EXPECT_EQ(face_line(200, 0, true), QStringLiteral("SHIFTED"));
    EXPECT_EQ(face_line(201, 0, true), QStringLiteral("ALONE"));

    QStringList got;
    // Each press is logged as the action's first line followed by the shift flag, so "ALONE1"
    // means that a shifted press fell back to the normal action and still reported Shift.
    for (CvAction* a : {normal, shifted, alone})
        QObject::connect(a, &CvAction::buttonActivated, [&got, a](bool s) { got << a->buttonLine(0) + QString::number(s); });
    // Shift is read when the message is handled, so the key state has to be set before the calls.
    set_key_down(key_shift, 1);
    qtbox_window_proc(plot_window, message_command, command_soft_button, 200);
    qtbox_window_proc(plot_window, message_command, command_soft_button, 201);
    set_key_down(key_shift, 0);
    qtbox_window_proc(plot_window, message_command, command_soft_button, 200);
    EXPECT_EQ(got, (QStringList{QStringLiteral("SHIFTED1"), QStringLiteral("ALONE1"), QStringLiteral("NORMAL0")}));

    // An inactive shift action counts as none, and the shifted face returns to the normal text.
    shifted->setActive(false);
    EXPECT_EQ(face_line(200, 0, true), QStringLiteral("NORMAL"));
}

TEST_F(QtBoxTest, ClicksOnTheBankReachTheActionOfThatButtonOrEncoder) {
    TestBox& box = make_box();
    auto* button = new CvAction(QStringLiteral("FIRST"), QString());
    auto* other = new CvAction(QStringLiteral("FOURTH"), QString());
    auto* encoder = new CvAction(QStringLiteral("TURN"), QString());
    box.setButtonAction(0, button);
    box.setButtonAction(3, other);
    box.setEncoderAction(0, encoder);
    QStringList got;
    for (CvAction* a : {button, other, encoder})
        QObject::connect(a, &CvAction::buttonActivated, [&got, a] { got << a->buttonLine(0); });
    // Fixed sizes make the click points meaningful: y = 100 on an encoder 115 high lies in its
    // lower half.
    SoftButtonBank::at(203)->setFixedSize(80, 40);
    SoftButtonBank::at(400)->setFixedSize(66, 115);
    // A press on the encoder's lower half is its button.
    for (const auto& [id, at] : {std::pair{203, QPoint(10, 10)}, std::pair{400, QPoint(30, 100)}}) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, at, Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(SoftButtonBank::at(id), &event);
        }
        // The widgets post window messages instead of calling the box, so nothing reaches an
        // action until the queue is drained.
        drain_window_messages();
    }
    EXPECT_EQ(got, (QStringList{QStringLiteral("FOURTH"), QStringLiteral("TURN")}));
}

TEST_F(QtBoxTest, TypedValueInSetModeGoesToTheFloatReceiver) {
    TestBox& box = make_box();
    auto* with_receiver = new CvAction;
    auto* without = new CvAction;
    box.setButtonAction(0, with_receiver);
    box.setButtonAction(1, without);
    float value = -1;
    int presses = 0;
    QObject::connect(with_receiver, &CvAction::buttonSetFloat, [&](float v) { value = v; });
    QObject::connect(without, &CvAction::buttonActivated, [&](bool) { ++presses; });
    // A press takes the SET path when the mode is set; the typed "50" then arrives as 50.0 through
    // buttonSetFloat and not as an ordinary press.
    command_mode = mode_set;
    set_command_line_text("50");

    qtbox_window_proc(plot_window, message_command, command_soft_button, 200);
    EXPECT_EQ(value, 50.0f);
    EXPECT_EQ(command_mode, 0);   // the SET is done
    EXPECT_EQ(current_command_line_message().text, "Set value");

    // Emptied so that the check at the end sees just what the second press adds. The mode is set
    // again because the first press used it up.
    clear_recent_command_line_messages();
    command_mode = mode_set;
    qtbox_window_proc(plot_window, message_command, command_soft_button, 201);
    // A press in SET mode does not fall back to buttonActivated.
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(command_mode, mode_set);   // no value typed: the SET stays
    EXPECT_TRUE(recent_command_line_messages().empty());
}

TEST_F(QtBoxTest, FineEncoderStepsWithShift) {
    TestBox& box = make_box();
    auto* fine = new CvAction;
    auto* whole = new CvAction;
    // Fine steps under Shift are on by default; this action opts out and keeps whole steps.
    whole->setStateBit(CvAction::StateFineWithShift, false);
    box.setEncoderAction(0, fine);
    box.setEncoderAction(1, whole);
    QList<float> got;
    for (CvAction* a : {fine, whole}) QObject::connect(a, &CvAction::encoderTurned, [&got](float d) { got << d; });
    set_key_down(key_shift, 1);
    // Steps pile up per encoder, and a turn message takes them all. With Shift down three fine
    // steps give 3 * 0.05 = 0.15, while the other encoder sends its -2 unchanged.
    add_encoder_steps(400, 3);
    add_encoder_steps(401, -2);
    qtbox_window_proc(plot_window, message_command, command_encoder, 400);
    qtbox_window_proc(plot_window, message_command, command_encoder, 401);
    // The steps were taken: a second turn message without new steps sends 0.
    qtbox_window_proc(plot_window, message_command, command_encoder, 400);
    ASSERT_EQ(got.size(), 3);
    EXPECT_FLOAT_EQ(got[0], 0.15f);
    EXPECT_FLOAT_EQ(got[1], -2.0f);
    EXPECT_FLOAT_EQ(got[2], 0.0f);
    EXPECT_EQ(box.encoderTurned(412), 1);   // not an encoder of the box
}

TEST_F(QtBoxTest, EncoderLegendShowsTheValueLine) {
    TestBox& box = make_box();
    auto* action = new CvAction(QStringLiteral("ZOOM"), QString());
    action->setEncoderText(QStringLiteral("ZOOM"), QStringLiteral("x"), QString());
    box.setEncoderAction(2, action);
    // The fraction is shown as a percentage with two digits before the point, so 0.05 reads
    // "05.0%" on the third legend line.
    action->setEncoderPercent(0.05f);
    EXPECT_EQ(legend_line(402, 0), QStringLiteral("ZOOM"));
    EXPECT_EQ(legend_line(402, 2), QStringLiteral("05.0%"));
    EXPECT_EQ(SoftButtonBank::at(402)->encoderFaces[face_normal].window, plot_window);
    // Deactivating must blank the face and the legend alike, or the encoder would go on showing a
    // value it no longer controls.
    action->setActive(false);
    EXPECT_EQ(face_line(402, 0), QString());
    EXPECT_EQ(legend_line(402, 0), QString());
    EXPECT_EQ(legend_line(402, 2), QString());
}

TEST_F(QtBoxTest, AnEncoderThatKeepsTheIntensityLegendTakesNoneOfTheBoxsTexts) {
    // "Intensity always on X": encoder X stays the intensity wheel outside GROUP and INTENSITY.
    set_setup_value(opt_encoder_mode, 0x4);
    TestBox& box = make_box();
    // Encoder Y gets the same texts as a control: it shows that the empty lines on 407 come from
    // the setup option and not from a failed binding.
    for (int encoder : {6, 7}) {   // encoders Y and X
        auto* action = new CvAction(QStringLiteral("ZOOM"), QString());
        action->setEncoderText(QStringLiteral("ZOOM"), QStringLiteral("x"), QString());
        box.setEncoderAction(uint(encoder), action);
    }
    EXPECT_EQ(face_line(407, 0), QString());
    EXPECT_EQ(legend_line(407, 0), QString());
    EXPECT_EQ(face_line(406, 0), QStringLiteral("ZOOM"));
    EXPECT_EQ(legend_line(406, 0), QStringLiteral("ZOOM"));
    // Put back by hand, since TearDown does not reset the setup values.
    set_setup_value(opt_encoder_mode, 0);
}

TEST_F(QtBoxTest, ViewsComeFromTheModeNames) {
    TestBox& plain = make_box();
    // Without names there are no views, so view 0 is announced once during set-up and setMode(1)
    // is refused as not below 0.
    EXPECT_EQ(console_window_table[plot_window].view_count, 0);
    EXPECT_EQ(plain.calls, QStringList{QStringLiteral("mode 0 0")});
    plain.setMode(1);
    EXPECT_EQ(plain.calls.size(), 1);
    // The first box has to go before another one is registered under the same window.
    delete box_.data();

    TestBox& named = make_box(true);
    EXPECT_EQ(console_window_table[plot_window].view_count, 3);
    // Drops the "mode 0 0" left by the set-up, so that just the effect of setMode is compared.
    named.calls.clear();
    named.setMode(2);
    named.setMode(2);   // the current view: nothing
    named.setMode(3);   // not below the view count
    EXPECT_EQ(named.calls, QStringList{QStringLiteral("mode 2 0")});
    qtbox_set_view(plot_window, 1, 1);
    // The view number is held in the low byte of the field, hence the mask.
    EXPECT_EQ(console_window_table[plot_window].view & 0xFF, 1);
    EXPECT_EQ(named.calls.last(), QStringLiteral("mode 1 1"));
}

// A view change clears the window's item marks, unless an operation of the window is running.
TEST_F(QtBoxTest, AViewChangeClearsTheMarksUnlessAnOperationRuns) {
    make_box(true);
    ConsoleWindow& w = console_window_table[plot_window];
    for (const bool running : {false, true}) {
        ASSERT_EQ(new_selection_bits(plot_window), 1);
        w.state |= window_selection;
        if (running) w.state |= window_operation_running;
        // Asks for view 1 and then view 2, so that both rounds are real changes; the view already
        // showing would be ignored and would prove nothing.
        qtbox_set_view(plot_window, running ? 2 : 1, 0);
        EXPECT_EQ((w.state & window_selection) != 0, running) << running;
        // Both bits are cleared so that the second round starts from the same state as the first.
        w.state &= uint16_t(~(window_selection | window_operation_running));
    }
}

TEST_F(QtBoxTest, ParametersOutliveTheBox) {
    TestBox& box = make_box();
    // Floats are numbered 0 to 7 and words 0 to 3. Writing number 8 or 4 is ignored, and reading
    // it gives 0.
    box.setFloatParam(QtBox::FloatParam(7), 2.5f);
    box.setUInt16Param(QtBox::UInt16Param(3), 77);
    box.setFloatParam(QtBox::FloatParam(8), 9.0f);
    box.setUInt16Param(QtBox::UInt16Param(4), 9);
    EXPECT_EQ(box.floatParam(QtBox::FloatParam(8)), 0.0f);
    EXPECT_EQ(box.uint16Param(QtBox::UInt16Param(4)), 0);
    // The values are not held in the widget: a new box under the same window reads them back.
    delete box_.data();
    TestBox& again = make_box();
    EXPECT_EQ(again.floatParam(QtBox::FloatParam(7)), 2.5f);
    EXPECT_EQ(again.uint16Param(QtBox::UInt16Param(3)), 77);
    // Nothing was written past the eight floats and four words.
    const ConsoleWindow& w = console_window_table[plot_window];
    EXPECT_EQ(w.layout_params[0], 0);
    EXPECT_EQ(w.layout_floats[0], 0.0f);
}

TEST_F(QtBoxTest, LongTitlesAreCutInTheRecordOnly) {
    TestBox& box = make_box();
    // Zeroed so that the flag seen below can come just from setTitle.
    console_window_table[plot_window].flags = 0;
    const QString long_title(250, QLatin1Char('T'));
    box.setTitle(long_title);
    EXPECT_EQ(box.windowTitle(), long_title);
    // The widget keeps all 250 characters, while the record holds 199 bytes and the terminating
    // zero.
    EXPECT_EQ(std::strlen(console_window_table[plot_window].title), 199u);
    EXPECT_TRUE(console_window_table[plot_window].flags & window_flag_title);
    // The same long title again is no change.
    console_window_table[plot_window].flags = 0;
    console_window_table[plot_window].repaint_all = 0;
    // The comparison has to allow for the cut. Measured against the full 250 characters, the
    // record would differ at each call and the title would be repainted for nothing.
    box.syncTitle();
    EXPECT_EQ(console_window_table[plot_window].flags & window_flag_title, 0);
    EXPECT_EQ(console_window_table[plot_window].repaint_all, 0);

    // A character that would straddle the limit is left out whole.
    const QString accented = QString(198, QLatin1Char('a')) + QString::fromUtf8("\xC3\xA9");
    box.setTitle(accented);
    EXPECT_EQ(std::strlen(console_window_table[plot_window].title), 198u);
    EXPECT_TRUE(QString::fromUtf8(console_window_table[plot_window].title).endsWith(QLatin1Char('a')));
}

TEST_F(QtBoxTest, DelayedDeletionIsCancelledByShowingAgain) {
    // A child widget counts as visible only when its parent is shown, so the visibility checks
    // need this.
    panel_->show();
    TestBox& box = make_box();
    box.show();
    // The box is hidden at once and deleted later; showing it in between calls the deletion off.
    box.requestDelete(qtbox_delete_delay_ms);
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(box.deletePending());
    box.show();
    EXPECT_FALSE(box.deletePending());
    process_events_for(50);
    ASSERT_FALSE(box_.isNull());

    // When canDelete refuses, the box stays alive but hidden, even after the delay has run out.
    box.deletable = false;
    box.requestDelete(0);
    process_events_for(30);
    ASSERT_FALSE(box_.isNull());
    EXPECT_FALSE(box.isVisible());

    box.deletable = true;
    // Set by hand so that the test can see the deletion clear both bits, along with the widget
    // entry and the current window.
    console_window_table[plot_window].state |= window_shown | window_in_recalled_layout;
    box.requestDelete();
    process_events_for(30);
    EXPECT_TRUE(box_.isNull());
    EXPECT_EQ(window_widget(plot_window), nullptr);
    EXPECT_EQ(console_window_table[plot_window].state & (window_shown | window_in_recalled_layout), 0);
    EXPECT_NE(current_window_id(), plot_window);
}

TEST_F(QtBoxTest, DeletingABoxWithAGroupOfBoundActionsIsSafe) {
    TestBox& box = make_box();
    // The group and the actions are all children of the box, so they are destroyed while it is
    // being torn down, when its part of the object is already gone. A signal reaching the box then
    // would call into a half-destroyed object.
    auto* group = new CvActionGroup(true, &box);
    for (uint b = 0; b < 3; ++b) {
        auto* a = new CvAction(QStringLiteral("B%1").arg(b), QString());
        group->addAction(a);
        box.setButtonAction(b, a);
    }
    // The children go one by one, each handing the check to the next; the box must not hear it.
    delete box_.data();
    EXPECT_TRUE(box_.isNull());
}

TEST_F(QtBoxTest, WindowProcedureRoutesEnterHoldAndCancel) {
    TestBox& box = make_box();
    auto* action = new CvAction;
    box.setButtonAction(4, action);
    int holds = 0;
    QObject::connect(action, &CvAction::buttonHeld, [&] { ++holds; });

    set_command_line_text("12 THRU 20");
    // The box is handed the mode without the 0x0800 bit, so 0x0820 arrives as 0x20.
    command_mode = 0x0820;
    show_message("old", false);
    // With this result the procedure empties the message and zeroes the command mode after the box
    // has taken the text.
    box.command_result = 0x1000 | 0x01;
    qtbox_window_proc(plot_window, message_command, command_key, 0x800000 | 13);
    EXPECT_EQ(box.last_command, QStringLiteral("12 THRU 20"));
    EXPECT_EQ(box.last_mode, 0x20);
    EXPECT_EQ(current_command_line_message().text, "");
    EXPECT_EQ(command_mode, 0);

    box.last_command.clear();
    // Code 27 without the 0x800000 bit does not submit the line, so commandEntered is not called.
    qtbox_window_proc(plot_window, message_command, command_key, 27);   // not Enter
    EXPECT_TRUE(box.last_command.isEmpty());

    qtbox_window_proc(plot_window, message_command, command_button_held, 204);
    EXPECT_EQ(holds, 1);
    qtbox_window_proc(plot_window, message_command, command_cancel, 0);
    EXPECT_EQ(window_dirty_flags[plot_window - 1], 1);
}

TEST_F(QtBoxTest, PaintingTheTitleAsksForNoFurtherPaint) {
    panel_->show();
    TestBox& box = make_box();
    set_window_visible(plot_window, 1);
    ASSERT_TRUE(window_is_shown(plot_window));
    panel_->watch(&box);
    // Paints caused by showing the window are let through first and then cleared, so that one
    // repaint can be counted alone.
    process_events_for(30);
    panel_->clear_paints();
    box.repaint();
    // Were the title drawing to ask for an update during the paint, it would arrive in this span
    // as a second entry.
    process_events_for(60);
    EXPECT_EQ(panel_->paints.size(), 1);
    // Outside a paint the title callback asks for one.
    panel_->clear_paints();
    EXPECT_EQ(qtbox_draw_title(plot_window, nullptr), 1);
    process_events_for(60);
    EXPECT_EQ(panel_->paints.size(), 1);
}

TEST_F(QtBoxTest, APlainStandInLetsTheFrameworkFillItsHeader) {
    // SetUp registers no box, and the 0 returned leaves the header to the caller.
    EXPECT_EQ(qtbox_draw_title(plot_window, nullptr), 0);
}

// Choosing from a list opens the select dialog for the box's window on the whole list, at the last
// entry holding the current value (the first when none does).
TEST_F(QtBoxTest, ChoosingFromAListOpensTheSelectDialogAtTheCurrentValue) {
    TestBox& box = make_box();
    const SelectChoice list[] = {{10, "A"}, {20, "B"}, {30, "C"}, {20, "B again"}};
    const struct {
        int32_t current;
        uint16_t cursor;
    } cases[] = {{20, 3}, {30, 2}, {99, 0}};
    for (const auto& c : cases) {
        // Emptied for each case, so a cursor left by the case before cannot pass the check.
        select_dialog_state = SelectDialogState{};
        box.chooseFromList(list, 4, c.current, QStringLiteral("Pick a stage \u00e9l\u00e9ment"));
        EXPECT_EQ(select_dialog_state.target, plot_window);
        EXPECT_EQ(select_dialog_state.choices, list);
        EXPECT_EQ(select_dialog_state.count, 4);
        EXPECT_EQ(select_dialog_state.cursor, c.cursor) << c.current;
        // The prompt is stored as UTF-8, so each accented letter becomes two bytes.
        EXPECT_STREQ(select_dialog_state.prompt, "Pick a stage \xc3\xa9l\xc3\xa9ment");
    }
    // The state points at the local list, which ends with this test, so the pointer must not stay
    // behind.
    select_dialog_state = SelectDialogState{};
}

TEST_F(QtBoxTest, StepInListWrapsBothWays) {
    const SelectChoice list[] = {{10, "A"}, {20, "B"}, {30, "C"}, {20, "B again"}};
    struct Case {
        int32_t current;
        bool forward;
        int32_t expected;
    };
    // Stepping starts from the first match: back from 20 goes from index 1 to index 0 and gives
    // 10. From 10 it wraps to index 3, the second 20, and a value not in the list steps forward to
    // the first entry.
    const Case cases[] = {{10, true, 20}, {30, true, 20}, {20, false, 10}, {10, false, 20}, {99, true, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(QtBox::stepInList(list, 4, c.current, c.forward), c.expected) << c.current << c.forward;
    EXPECT_EQ(QtBox::stepInList(list, 0, 10, true), 0);
    // Unlike stepping, the lookup finds the last match, index 3, which is also where the select
    // dialog puts its cursor.
    EXPECT_EQ(QtBox::listIndexOf(list, 4, 20), 3);
    EXPECT_EQ(QtBox::listIndexOf(list, 4, 99), 0);
}

}  // namespace
