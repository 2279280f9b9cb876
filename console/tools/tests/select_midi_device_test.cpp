// The MIDI device dialog against a real peer: a python3-rtmidi port on a JACK server of the test's
// own. OK opens the chosen port and remembers its name; "Disable external device" closes it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "console/tools/select_midi_device_dialog.h"
#include "console/windows/tests/widget_test_application.h"
#include "core/input/setup_options.h"
#include "core/remote/midi_port.h"
#include "core/remote/tests/jack_midi_peer.h"

namespace {

struct MidiDeviceDialog : ::testing::Test {
    JackMidiPeer peer;
    // Handed to peer.start, so a derived fixture must set it in its constructor, which runs before
    // SetUp.
    int port_limit = 0;
    void SetUp() override {
        widget_test_application();
        std::string why;
        // A skip here leaves out the test body, but googletest still runs TearDown, so the
        // clean-up there must also work for a peer that did not start.
        if (!peer.start(why, port_limit)) GTEST_SKIP() << why;
        // Settings and port are process-wide, so both are reset before the dialog is built;
        // otherwise a device chosen by an earlier test would show up as already selected.
        reset_setup_values();
        reset_midi_port();
    }
    void TearDown() override {
        // The console's port is reset while the peer is still up, and only then is the peer
        // stopped.
        reset_midi_port();
        peer.stop();
    }
};

TEST_F(MidiDeviceDialog, OkOpensTheChosenPortAndDisableClosesIt) {
    SelectMidiDeviceDialog dialog(nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "MIDI Devices");
    auto* list = dialog.findChild<QListWidget*>("inputList");
    auto* disable = dialog.findChild<QCheckBox*>("in_disable");
    auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_TRUE(list && disable && buttons);
    EXPECT_TRUE(disable->isChecked()) << "no port chosen yet";
    EXPECT_FALSE(list->isEnabled());
    int row = -1;
    // The port is found by the start of its name, since more text may follow it; the row found
    // here is later compared with the index of the opened port.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().startsWith("cvpeer")) row = i;
    ASSERT_GE(row, 0) << "the peer's port is listed";

    disable->setChecked(false);
    EXPECT_TRUE(list->isEnabled());
    list->setCurrentRow(row);
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(midi_input_is_open());
    EXPECT_EQ(midi_input_index(), row);
    // rfind from position 0 can match only at the start, so a result of 0 means the name begins
    // with "cvpeer".
    EXPECT_EQ(midi_device_name().rfind("cvpeer", 0), 0u) << midi_device_name();
    EXPECT_FALSE(dialog.isVisible());

    // A second dialog is built so that its check box and selected row must come from the open
    // port, not from widgets the first dialog left behind.
    SelectMidiDeviceDialog again(nullptr);
    again.show();
    EXPECT_FALSE(again.findChild<QCheckBox*>("in_disable")->isChecked());
    EXPECT_EQ(again.findChild<QListWidget*>("inputList")->currentRow(), row) << "the open port is selected";
    again.findChild<QCheckBox*>("in_disable")->setChecked(true);
    again.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(midi_input_is_open());
    EXPECT_EQ(midi_device_name(), "") << "no device remembered";
}

// A server with no room for the console's port: the open fails, the box says so, and the dialog
// stays open with nothing opened.
struct MidiDeviceDialogOnAFullServer : MidiDeviceDialog {
    // Set in the constructor because the base SetUp passes the limit on when it starts the peer.
    MidiDeviceDialogOnAFullServer() { port_limit = 7; }   // the driver's four ports and the peer's two
};

TEST_F(MidiDeviceDialogOnAFullServer, APortThatDoesNotOpenIsSaidAndTheDialogStays) {
    peer.tell("hold");
    SelectMidiDeviceDialog dialog(nullptr);
    dialog.show();
    auto* list = dialog.findChild<QListWidget*>("inputList");
    int row = -1;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().startsWith("cvpeer")) row = i;
    ASSERT_GE(row, 0) << "the peer's port is listed";
    dialog.findChild<QCheckBox*>("in_disable")->setChecked(false);
    list->setCurrentRow(row);

    QString said;
    int looks = 0;
    // Looks for the message box every 10 ms and presses Cancel once it is up. After 500 looks,
    // about 5 s, it gives up, so said stays empty and the comparison below fails.
    std::function<void()> answer = [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            said = box->text();
            box->button(QMessageBox::Cancel)->click();
        } else if (++looks < 500) {
            QTimer::singleShot(10, answer);
        }
    };
    // Queued before the click, because the modal box runs its own event loop inside click() and
    // nothing after that line would run until the box is answered.
    QTimer::singleShot(0, answer);
    dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(said, "Could not open input port.\nMaybe in use by another program?") << "waited 5 s for the box";
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(midi_input_is_open());
}

}  // namespace
