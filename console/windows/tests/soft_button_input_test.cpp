// The show records first: the window headers bring Qt's keywords.
#include "core/input/shell_state.h"
#include "core/show/object_store.h"
#include "core/show/show_records.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <memory>
#include <vector>

#include "console/windows/panel_layout.h"
#include "console/windows/soft_button.h"
#include "console/windows/tests/soft_button_bank.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_messages.h"
#include "core/engine/control_surface.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_macros.h"
#include "core/input/key_sources.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/key_codes.h"
#include "core/input/status_line.h"

namespace {

constexpr int global_window = 109;   // its commands reach the recorder at once

struct Sent {
    uint16_t code;
    int parameter;
    bool operator==(const Sent&) const = default;
};
// The hook handlers below capture nothing, so what they record is kept at file scope and cleared
// in SetUp.
std::vector<Sent> sent;
// Calls into the console core below the buttons, by hook: name and arguments.
struct Call {
    SubsystemHook hook;
    int a, b, c;
    bool operator==(const Call&) const = default;
};
std::vector<Call> calls;
// This is what the remote_control_active hook returns, read at each call, so a test can switch it
// at any time. It is separate from the global flag of the same name as the hook.
int remote = 0;
// Stays -1 until a message reaches the global window, then holds 1 or 0 for SHIFT at that moment.
int shift_when_sent = -1;
template <SubsystemHook hook>
int record_call(const HookArgs& a) {
    calls.push_back({hook, a.a, a.b, a.c});
    return 0;
}
uint32_t tick = 1000;

void release_held_keys() {
    desk_locked = false;
    set_key_down(key_shift, 0);
    set_key_down(key_ctrl, 0);
}

class SoftButtonInput : public ::testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        reset_subsystem_hooks();
        reset_window_hooks();
        clear_window_messages();
        clear_recent_command_line_messages();
        sent.clear();
        tick = 1000;
        remote = 0;
        release_held_keys();
        shift_when_sent = -1;
        calls.clear();
        // Stands in for the recorder behind global_window. Only commands are kept in sent, but
        // SHIFT is noted for any message, and the 1 returned reports it as handled.
        window_hooks().handle_global_window_message = [](int message, uint16_t code, int parameter) {
            if (message == message_command) sent.push_back({code, parameter});
            shift_when_sent = shift_held() ? 1 : 0;
            return 1;
        };
        set_subsystem_hook(SubsystemHook::remote_control_active, [](const HookArgs&) { return remote; });
        set_subsystem_hook(SubsystemHook::forward_soft_button_to_linked_console,
                           record_call<SubsystemHook::forward_soft_button_to_linked_console>);
        // What the console's fader handling and the end of remote control pass on to the surface
        // and the link.
        set_subsystem_hook(SubsystemHook::set_fader_touch_state, record_call<SubsystemHook::set_fader_touch_state>);
        set_subsystem_hook(SubsystemHook::set_link_state_bits, record_call<SubsystemHook::set_link_state_bits>);
        // The first function reads the clock and the second sets it back to 0.
        set_engine_tick_source([] { return tick; }, [] { tick = 0; });
        bank = std::make_unique<SoftButtonBank>();
        for (int id : {204, 400}) {
            SoftButton* b = SoftButtonBank::at(id);
            // The sizes matter: the encoder is taller than wide, its halves split at about y = 57,
            // and a drag on it counts double. The face's param is the id, so each command tells
            // which button sent it.
            b->setFixedSize(id == 400 ? 66 : 80, id == 400 ? 115 : 40);
            b->faces[face_normal].window = global_window;
            b->faces[face_normal].param = uint32_t(id);
        }
    }
    void TearDown() override {
        bank.reset();
        set_engine_tick_source(nullptr, nullptr);
        // The fader test writes levels into the shared control surface, so they are dropped here.
        engine::reset_control_surface();
        reset_window_hooks();
        reset_subsystem_hooks();
        release_held_keys();
        remote_control_active = false;
        clear_window_messages();
    }

    static void mouse(int id, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        // Qt reports the buttons held after the event: none on a release. A move has no button of
        // its own and only carries the held one.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, at, type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        // sendEvent delivers at once, so the result can be checked right after the call.
        QApplication::sendEvent(SoftButtonBank::at(id), &event);
    }
    static void click(int id, QPoint at) {
        mouse(id, QEvent::MouseButtonPress, at);
        mouse(id, QEvent::MouseButtonRelease, at);
    }

    std::unique_ptr<SoftButtonBank> bank;
};

TEST_F(SoftButtonInput, AClickSendsTheFacesCommandOnce) {
    SoftButton* b = SoftButtonBank::at(204);
    // The press only marks the face as pressed; the command waits for the release.
    mouse(204, QEvent::MouseButtonPress, {10, 10});
    EXPECT_TRUE(b->faces[face_normal].state & button_state_pressed);
    EXPECT_TRUE(sent.empty());
    mouse(204, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(sent, (std::vector<Sent>{{command_soft_button, 204}}));
    EXPECT_FALSE(b->faces[face_normal].state & button_state_pressed);
    // A face without a window sends nothing.
    b->faces[face_normal].window = 0;
    click(204, {10, 10});
    EXPECT_EQ(sent.size(), 1u);
}

// A key macro recording takes the button's press and release, and the click still acts.
TEST_F(SoftButtonInput, AClickIsRecordedIntoAKeyMacroAsASoftButtonPressAndRelease) {
    reset_key_macro_state();
    ASSERT_EQ(start_key_macro_recording(70, 0, -1, 0), 1);
    click(204, {10, 10});
    // The click gives two steps alike but for param, which is 1 for the press and 0 for the
    // release.
    KeyMacro* m = key_macro_table[70];
    ASSERT_EQ(m->step_count, 2);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(m->steps[i].kind, macro_step_soft_button);
        EXPECT_EQ(m->steps[i].code, 204);
        EXPECT_EQ(m->steps[i].value, 204u);
        EXPECT_EQ(m->steps[i].param, i == 0 ? 1u : 0u);
    }
    EXPECT_EQ(sent, (std::vector<Sent>{{command_soft_button, 204}}));
    // The table entry is emptied before the macro is freed, so the reset that follows meets no
    // pointer to freed memory.
    key_macro_table[70] = nullptr;
    free_key_macro(m);
    reset_key_macro_state();
}

TEST_F(SoftButtonInput, AnEncoderHeldFor16TicksSendsHeldAndReleasedButNoClick) {
    // The press is at tick 1000. At 1015 the check finds 15 ticks and sends nothing; at 1016 it
    // sends the held command. The release then sends command_held_released in place of the click.
    mouse(400, QEvent::MouseButtonPress, {30, 100});
    tick += 15;
    check_held_encoders();
    QApplication::processEvents();
    EXPECT_TRUE(sent.empty());
    tick += 1;
    check_held_encoders();
    QApplication::processEvents();
    EXPECT_EQ(sent, (std::vector<Sent>{{command_button_held, 400}}));
    mouse(400, QEvent::MouseButtonRelease, {30, 100});
    EXPECT_EQ(sent, (std::vector<Sent>{{command_button_held, 400}, {command_held_released, 400}}));
    // A bank button held as long is only a click.
    sent.clear();
    mouse(204, QEvent::MouseButtonPress, {10, 10});
    tick += 16;
    check_held_encoders();
    QApplication::processEvents();
    mouse(204, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(sent, (std::vector<Sent>{{command_soft_button, 204}}));
}

TEST_F(SoftButtonInput, TheKeyboardLockRefusesReleasesButEncoderXAndYWithCtrl) {
    desk_locked = true;
    click(400, {30, 100});   // lower half of a tall encoder: a plain click when unlocked
    EXPECT_TRUE(sent.empty());
    const auto messages = recent_command_line_messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, "Keyboard is locked");
    // With CTRL held the CTRL face is the one sent.
    SoftButton* x = SoftButtonBank::at(400);
    x->faces[face_ctrl].window = global_window;
    x->faces[face_ctrl].param = 4000;
    // The desk is still locked. CTRL lets this encoder through, and the parameter 4000 proves that
    // the CTRL face was used and not the normal one, which would send 400.
    set_key_down(key_ctrl, 1);
    click(400, {30, 100});
    EXPECT_EQ(sent, (std::vector<Sent>{{command_soft_button, 4000}}));
}

TEST_F(SoftButtonInput, AWheelNotchTurnsTheEncoderBackOneStep) {
    SoftButton* e = SoftButtonBank::at(402);
    // Turning has its own set of faces; the window set on the click faces plays no part here.
    e->encoderFaces[face_normal].window = global_window;
    const struct {
        int delta, steps;
    } cases[] = {{120, -1}, {-240, 2}, {60, 0}};
    for (const auto& c : cases) {
        e->encoderSteps = 0;
        sent.clear();
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, c.delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(e, &wheel);
        EXPECT_EQ(e->encoderSteps, c.steps) << c.delta;
        // The turn is posted to the encoder itself, which hands it on with its id.
        drain_window_messages();
        // The command is sent once per wheel event however many steps it holds; the count itself
        // is read from encoderSteps.
        const std::vector<Sent> expected = c.steps ? std::vector<Sent>{{command_encoder, 402}} : std::vector<Sent>{};
        EXPECT_EQ(sent, expected) << c.delta;
    }
}

TEST_F(SoftButtonInput, KeysTypedOnAButtonReachTheKeyHandling) {
    command_line_text[0] = 0;
    // The same key goes through press and release: the press types the character and marks it down
    // in key_down, and the release only clears the mark.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QApplication::sendEvent(SoftButtonBank::at(204), &press);
    EXPECT_STREQ(command_line_text, "5");
    EXPECT_EQ(key_down[uint8_t('5')], 1);
    QApplication::sendEvent(SoftButtonBank::at(204), &release);
    EXPECT_EQ(key_down[uint8_t('5')], 0);
    command_line_text[0] = 0;
    EXPECT_TRUE(sent.empty());
}

// The drag tests need the panel_mode hook to return this value; without it a drag on an encoder
// does nothing.
int halvard_mode(const HookArgs&) { return 17; }

TEST_F(SoftButtonInput, AHalvardEncoderDragTurnsItsStepsAndTheReleaseSendsNothing) {
    set_subsystem_hook(SubsystemHook::panel_mode, halvard_mode);
    set_subsystem_hook(SubsystemHook::end_programmer_edit, record_call<SubsystemHook::end_programmer_edit>);
    SoftButton* e = SoftButtonBank::at(400);   // 66 by 115: tall, so steps are twice the y movement
    e->encoderFaces[face_normal].window = global_window;
    mouse(400, QEvent::MouseButtonPress, {30, 50});
    // 7 pixels down, doubled, make 14 steps. The next move goes 3 pixels back, so 14 - 6 = 8, and
    // its one pixel sideways does not count.
    mouse(400, QEvent::MouseMove, {30, 57});
    EXPECT_EQ(e->encoderSteps, 14);
    EXPECT_EQ(e->pressTick, 0u);   // a drag is no hold
    mouse(400, QEvent::MouseMove, {31, 54});
    EXPECT_EQ(e->encoderSteps, 8);
    drain_window_messages();
    // Each move posted its own command, so there are two.
    EXPECT_EQ(sent, (std::vector<Sent>{{command_encoder, 400}, {command_encoder, 400}}));
    sent.clear();
    EXPECT_TRUE(calls.empty());   // the turn goes on while the encoder is held
    mouse(400, QEvent::MouseButtonRelease, {31, 54});
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(e->faces[face_normal].state & button_state_pressed);
    // Let go, the encoder ends the programmer edit it made: its turn is one UNDO step.
    EXPECT_EQ(calls, (std::vector<Call>{{SubsystemHook::end_programmer_edit, 0, 0, 0}}));
    // Outside the Halvard layout a drag is nothing and the release is the click.
    set_subsystem_hook(SubsystemHook::panel_mode, nullptr);
    mouse(400, QEvent::MouseButtonPress, {30, 80});
    mouse(400, QEvent::MouseMove, {30, 100});
    mouse(400, QEvent::MouseButtonRelease, {30, 100});
    EXPECT_EQ(e->encoderSteps, 8);
    EXPECT_EQ(sent, (std::vector<Sent>{{command_soft_button, 400}}));
}

// A drag that leaves the encoder past its top keeps counting in the widget's own coordinates:
// y goes negative, and the steps stay the pixels moved (no wrap to a huge jump).
TEST_F(SoftButtonInput, AnEncoderDragPastTheTopStepsByThePixelsMoved) {
    set_subsystem_hook(SubsystemHook::panel_mode, halvard_mode);
    SoftButton* e = SoftButtonBank::at(400);   // tall: steps are twice the y movement
    e->encoderFaces[face_normal].window = global_window;
    // The steps follow the distance from the press at y = 2: at -3 it is -5 * 2 = -10, at -5 it is
    // -14, and back at 1 it is -2.
    mouse(400, QEvent::MouseButtonPress, {30, 2});
    mouse(400, QEvent::MouseMove, {30, -3});
    EXPECT_EQ(e->encoderSteps, -10);
    mouse(400, QEvent::MouseMove, {30, -5});
    EXPECT_EQ(e->encoderSteps, -14);
    mouse(400, QEvent::MouseMove, {30, 1});
    EXPECT_EQ(e->encoderSteps, -2);
    mouse(400, QEvent::MouseButtonRelease, {30, 1});
}

TEST_F(SoftButtonInput, FaderButtonsFollowTheWheelAndWingFaderButtonsTheDrag) {
    auto& faders = engine::control_surface().fader_table;
    // Ids 305 and 312 stand for faders 5 and 12. With no owner given, both widgets go under the
    // bank's own parent.
    SoftButton* main5 = bank->add(nullptr, 305, soft_button_kind_fader);
    SoftButton* wing2 = bank->add(nullptr, 312, soft_button_kind_fader);
    main5->setFixedSize(60, 60);
    wing2->setFixedSize(60, 60);
    const struct {
        int current, delta, level;
    } wheel_cases[] = {{100, 120, 101}, {255, 240, 255}, {1, -360, 0}};
    for (const auto& c : wheel_cases) {
        calls.clear();
        faders[5].current = uint32_t(c.current);
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, c.delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(main5, &wheel);
        EXPECT_EQ(calls, (std::vector<Call>{{SubsystemHook::set_fader_touch_state, 5, c.level, 0}})) << c.current;
    }
    set_subsystem_hook(SubsystemHook::panel_mode, halvard_mode);
    calls.clear();
    // The drag starts from the fader's current level, so it is set first: 100 and ten pixels up
    // make 110.
    faders[12].current = 100;
    wing2->faces[face_normal].window = global_window;
    mouse(312, QEvent::MouseButtonPress, {20, 30});
    mouse(312, QEvent::MouseMove, {20, 20});   // up 10 pixels: 10 levels more
    EXPECT_EQ(calls, (std::vector<Call>{{SubsystemHook::set_fader_touch_state, 10 + 2, 110, 0}}));   // wing 0, fader 2
    mouse(312, QEvent::MouseButtonRelease, {20, 20});
    EXPECT_TRUE(sent.empty());   // a drag is no click
    // A main-fader button keeps its level under a drag.
    calls.clear();
    // The panel mode is still the one that let the wing button be dragged, so the difference comes
    // from the button alone.
    mouse(305, QEvent::MouseButtonPress, {20, 30});
    mouse(305, QEvent::MouseMove, {20, 10});
    EXPECT_TRUE(calls.empty());
}

TEST_F(SoftButtonInput, UnderRemoteControlPressesAndReleasesGoToTheControlledConsole) {
    remote = 1;
    SoftButton* e = SoftButtonBank::at(400);
    e->faces[face_normal].window = global_window;
    mouse(400, QEvent::MouseButtonPress, {30, 100});   // lower half
    EXPECT_TRUE(e->faces[face_normal].state & button_state_pressed);
    mouse(400, QEvent::MouseButtonRelease, {30, 10});   // upper half
    EXPECT_FALSE(e->faces[face_normal].state & button_state_pressed);
    click(204, {10, 10});
    const SubsystemHook f = SubsystemHook::forward_soft_button_to_linked_console;
    // The arguments are the id, 1 for a press or 0 for a release, and 1 when the point is in the
    // lower half of an encoder. The encoder is pressed low and released high, which shows that the
    // half is taken anew for each event.
    EXPECT_EQ(calls, (std::vector<Call>{{f, 400, 1, 1}, {f, 400, 0, 0}, {f, 204, 1, 0}, {f, 204, 0, 0}}));
    EXPECT_TRUE(sent.empty());
}

TEST_F(SoftButtonInput, QuitOnButton211EndsTheRemoteControlInsteadOfForwarding) {
    remote = 1;
    remote_control_active = true;
    SoftButton* quit = SoftButtonBank::at(211);
    quit->setFixedSize(80, 40);
    // The first line of the face has to read QUIT for the release to end the remote control.
    std::snprintf(quit->faces[face_normal].text[0], soft_button_line_size, "QUIT");
    click(211, {10, 10});
    // The press is still forwarded; only the release is kept back, and it sets the link bits
    // instead.
    EXPECT_EQ(calls, (std::vector<Call>{{SubsystemHook::forward_soft_button_to_linked_console, 211, 1, 0},
                                        {SubsystemHook::set_link_state_bits, 0x20, 0, 0}}));
    EXPECT_FALSE(remote_control_active);
    EXPECT_EQ(recent_command_line_messages().back().text, "Stopped remote control");
    // With SHIFT held the release goes to the controlled console like any other.
    calls.clear();
    // The hook still returns 1, as remote was not changed, so this second click is again made
    // under remote control.
    set_key_down(key_shift, 1);
    click(211, {10, 10});
    EXPECT_EQ(calls.back(), (Call{SubsystemHook::forward_soft_button_to_linked_console, 211, 0, 0}));
    // The button ends the remote control only; no exit of the console was requested.
    EXPECT_EQ(requested_exit_code(), -1);
}

TEST_F(SoftButtonInput, InHelpModeAReleaseOpensTheButtonsHelpInstead) {
    // Static, because the handler below captures nothing and still has to reach it.
    static std::vector<int> help_keys;
    help_keys.clear();
    set_subsystem_hook(SubsystemHook::offer_button_help, [](const HookArgs& a) {
        help_keys.push_back(a.a);
        // The 1 tells the button that help took the release, and so no command is sent.
        return 1;
    });
    SoftButton* fader = bank->add(nullptr, 301, soft_button_kind_fader);
    fader->faces[face_normal].window = global_window;
    click(204, {10, 10});
    click(400, {30, 100});
    click(301, {5, 5});
    // Help uses its own key numbers: button 204 gives 305, encoder 400 gives 317 and fader button
    // 301 gives 295.
    EXPECT_EQ(help_keys, (std::vector<int>{305, 317, 295}));
    EXPECT_TRUE(sent.empty());
}

TEST_F(SoftButtonInput, TheUpperHalfOfAnEncoderSendsItsClickWithShiftHeld) {
    // y = 10 is in the upper half of the 115 high encoder. The command is the same as from the
    // lower half; only SHIFT, held while it is sent, tells them apart.
    click(400, {30, 10});
    EXPECT_EQ(sent, (std::vector<Sent>{{command_soft_button, 400}}));
    EXPECT_EQ(shift_when_sent, 1);
    EXPECT_FALSE(shift_held());   // restored afterwards
    sent.clear();
    click(400, {30, 100});
    EXPECT_EQ(sent, (std::vector<Sent>{{command_soft_button, 400}}));
    EXPECT_EQ(shift_when_sent, 0);
}

}  // namespace
