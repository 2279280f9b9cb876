// The soft-button row and the encoder bank carry the page of the window in front: the window
// writes it when it gets the focus, a click reaches that window's procedure, and an encoder's turn
// reaches the window the encoder is attached to, which takes the steps.
#include <QApplication>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <vector>

#include "console/windows/boxs.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/tests/panel_host.h"
#include "console/windows/tests/soft_button_bank.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "core/input/subsystem_hooks.h"

namespace {

// Drives a row of soft buttons and an encoder with synthetic Qt events and checks which console
// window receives the resulting messages. The fixture registers windows 12 and 14 on one host with
// a shared page_procedure, which labels the controls on message 7 and appends commands to the
// global received list. A test raises a window, clicks and turns, then compares the list, so the
// messages have to be drained before the comparison and the list cleared between rounds.
struct Received {
    int window, code, parameter, steps;
    bool operator==(const Received&) const = default;
};
// Outlives the fixture because a plain callback has to reach it, so SetUp empties it before each
// test.
std::vector<Received> received;

// A window's page: its bank button 200 and its encoder 400 carry its id.
int page_procedure(int id, int message, uint16_t code, int parameter) {
    if (message == 7) {
        set_soft_button(200, id == 12 ? "CUE" : "GROUP", "", "", id, 1000 + id, 0);
        set_encoder_legend(400, "Level", "", "", id, 400, 0, 0);
    } else if (message == message_command && (code == command_soft_button || code == command_encoder)) {
        uint32_t param = 0;
        // An encoder message doesn't carry the steps itself: they are taken here with the
        // message's parameter and the window's id, and param comes back holding the encoder, 400
        // in this test. A button click has no steps and records 0.
        const int steps = code == command_encoder ? take_encoder_steps(parameter, param, id) : 0;
        received.push_back({id, code, code == command_encoder ? int(param) : parameter, steps});
    }
    return 0;
}

class FrontWindowPage : public ::testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        reset_subsystem_hooks();
        clear_window_messages();
        reset_window_manager();
        received.clear();
        host = new PanelHost(800, 600);
        bank = new SoftButtonBank(host);
        for (int id : {12, 14}) {
            clear_window_record(id);
            set_window_widget(id, new Boxs(host, id));
            ConsoleWindow& w = console_window_table[id];
            w.id = uint16_t(id);
            w.state |= window_shown | window_placed;
            w.callbacks.windowProc = page_procedure;
        }
        // Gives the button a known area, so the click at (10, 10) lands inside it.
        SoftButtonBank::at(200)->setFixedSize(80, 40);
        host->show();
    }
    void TearDown() override {
        // The bank was built on the host, so it goes before the host does.
        delete bank;
        delete host;
        for (int id : {12, 14}) {
            set_window_widget(id, nullptr);
            clear_window_record(id);
        }
        clear_window_messages();
        reset_window_manager();
        reset_subsystem_hooks();
    }
    static void click_bank_button() {
        SoftButton* b = SoftButtonBank::at(200);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(b, &event);
        }
    }
    static void turn_encoder(int notches) {
        // Qt reports 120 units of angle for one wheel notch, so -2 notches become a vertical delta
        // of -240.
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(SoftButtonBank::at(400), &wheel);
        // The turn arrives as a queued message; without draining, page_procedure would not have
        // recorded it when the test compares.
        drain_window_messages();
    }

    PanelHost* host = nullptr;
    SoftButtonBank* bank = nullptr;
};

TEST_F(FrontWindowPage, TheBankAndTheEncodersServeTheWindowInFront) {
    raise_window(12);
    EXPECT_STREQ(soft_button_face_texts(200).lines[0], "CUE");
    click_bank_button();
    turn_encoder(-2);
    // The click brings 1000 + 12, the value window 12 stored with its button. The step sign is
    // opposite to the wheel's: -2 notches give 2 steps.
    EXPECT_EQ(received, (std::vector<Received>{{12, command_soft_button, 1012, 0}, {12, command_encoder, 400, 2}}));

    received.clear();
    raise_window(14);
    EXPECT_STREQ(soft_button_face_texts(200).lines[0], "GROUP");
    EXPECT_EQ(soft_button_owner(200, 14), 14);
    click_bank_button();
    turn_encoder(1);
    EXPECT_EQ(received, (std::vector<Received>{{14, command_soft_button, 1014, 0}, {14, command_encoder, 400, -1}}));
}

}  // namespace
