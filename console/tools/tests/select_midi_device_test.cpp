// The MIDI device dialog against a real peer: a python3-rtmidi port on a JACK server of the test's
// own. OK opens the chosen port and remembers its name; "Disable external device" closes it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>

#include "console/tools/select_midi_device_dialog.h"
#include "console/windows/tests/widget_test_application.h"
#include "core/input/setup_options.h"
#include "core/remote/midi_port.h"
#include "core/remote/tests/jack_midi_peer.h"

namespace {

struct MidiDeviceDialog : ::testing::Test {
    JackMidiPeer peer;
    void SetUp() override {
        widget_test_application();
        std::string why;
        if (!peer.start(why)) GTEST_SKIP() << why;
        reset_setup_values();
        reset_midi_port();
    }
    void TearDown() override {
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
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().startsWith("cvpeer")) row = i;
    ASSERT_GE(row, 0) << "the peer's port is listed";

    disable->setChecked(false);
    EXPECT_TRUE(list->isEnabled());
    list->setCurrentRow(row);
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(midi_input_is_open());
    EXPECT_EQ(midi_input_index(), row);
    EXPECT_EQ(midi_device_name().rfind("cvpeer", 0), 0u) << midi_device_name();
    EXPECT_FALSE(dialog.isVisible());

    SelectMidiDeviceDialog again(nullptr);
    again.show();
    EXPECT_FALSE(again.findChild<QCheckBox*>("in_disable")->isChecked());
    EXPECT_EQ(again.findChild<QListWidget*>("inputList")->currentRow(), row) << "the open port is selected";
    again.findChild<QCheckBox*>("in_disable")->setChecked(true);
    again.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(midi_input_is_open());
    EXPECT_EQ(midi_device_name(), "") << "no device remembered";
}

}  // namespace
