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
#include "core/input/command_line_messages.h"
#include "core/input/engine_tick_source.h"
#include "core/input/subsystem_hooks.h"

namespace {

constexpr int global_window = 109;   // its commands reach the recorder at once

struct Sent {
    uint16_t code;
    int parameter;
    bool operator==(const Sent&) const = default;
};
std::vector<Sent> sent;
uint32_t tick = 1000;
int locked = 0;
int ctrl = 0;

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
        locked = ctrl = 0;
        window_hooks().handle_global_window_message = [](int message, uint16_t code, int parameter) {
            if (message == message_command) sent.push_back({code, parameter});
            return 1;
        };
        set_subsystem_hook(SubsystemHook::keyboard_locked, [](const HookArgs&) { return locked; });
        set_subsystem_hook(SubsystemHook::ctrl_held, [](const HookArgs&) { return ctrl; });
        set_engine_tick_source([] { return tick; }, [] { tick = 0; });
        bank = std::make_unique<SoftButtonBank>();
        for (int id : {204, 400}) {
            SoftButton* b = SoftButtonBank::at(id);
            b->setFixedSize(id == 400 ? 66 : 80, id == 400 ? 115 : 40);
            b->faces[face_normal].window = global_window;
            b->faces[face_normal].param = uint32_t(id);
        }
    }
    void TearDown() override {
        bank.reset();
        set_engine_tick_source(nullptr, nullptr);
        reset_window_hooks();
        reset_subsystem_hooks();
        clear_window_messages();
    }

    static void mouse(int id, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent event(type, at, at, button, button, Qt::NoModifier);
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

TEST_F(SoftButtonInput, AnEncoderHeldFor16TicksSendsHeldAndReleasedButNoClick) {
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
    locked = 1;
    click(400, {30, 100});   // lower half of a tall encoder: a plain click when unlocked
    EXPECT_TRUE(sent.empty());
    const auto messages = recent_command_line_messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, "Keyboard is locked");
    // With CTRL held the CTRL face is the one sent.
    SoftButton* x = SoftButtonBank::at(400);
    x->faces[face_ctrl].window = global_window;
    x->faces[face_ctrl].param = 4000;
    ctrl = 1;
    click(400, {30, 100});
    EXPECT_EQ(sent, (std::vector<Sent>{{command_soft_button, 4000}}));
}

TEST_F(SoftButtonInput, AWheelNotchTurnsTheEncoderBackOneStep) {
    SoftButton* e = SoftButtonBank::at(402);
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
        const std::vector<Sent> expected = c.steps ? std::vector<Sent>{{command_encoder, 402}} : std::vector<Sent>{};
        EXPECT_EQ(sent, expected) << c.delta;
    }
}

TEST_F(SoftButtonInput, KeysTypedOnAButtonReachTheKeyHandling) {
    static std::vector<std::pair<int, int>> keys;
    keys.clear();
    set_subsystem_hook(SubsystemHook::handle_keyboard_event, [](const HookArgs& a) {
        keys.push_back({a.a, a.c});
        return 1;
    });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QApplication::sendEvent(SoftButtonBank::at(204), &press);
    QApplication::sendEvent(SoftButtonBank::at(204), &release);
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{Qt::Key_5, 1}, {Qt::Key_5, 2}}));
    EXPECT_TRUE(sent.empty());
}

}  // namespace
