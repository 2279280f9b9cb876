// The sound input with no audio device: nothing opens, nothing blocks, and the dialog's list stays
// empty.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>

#include "console/tools/select_audio_device_dialog.h"
#include "console/windows/tests/widget_test_application.h"
#include "media/src/sound_input_reader.h"

namespace {

QList<QAudioDeviceInfo> no_devices() { return {}; }

struct NoAudioDevice : ::testing::Test {
    void SetUp() override {
        widget_test_application();
        set_sound_input_lister(&no_devices);
    }
    void TearDown() override {
        stop_sound_input();
        set_sound_input_lister(nullptr);
    }
};

TEST_F(NoAudioDevice, TheInputStaysClosedAndAChosenDeviceThatIsMissingOpensNothing) {
    EXPECT_FALSE(start_sound_input());
    EXPECT_TRUE(current_sound_input_device().isNull());
    set_sound_input_device(QAudioDeviceInfo());
    EXPECT_TRUE(current_sound_input_device().isNull());
}

TEST_F(NoAudioDevice, TheDialogListsNoDeviceAndSendsNone) {
    SelectAudioDeviceDialog dialog(nullptr);
    QSignalSpy sent(&dialog, &SelectAudioDeviceDialog::deviceChanged);
    dialog.setDevice(QAudioDeviceInfo());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Select Audio Device");
    EXPECT_FALSE(dialog.windowIcon().availableSizes().isEmpty()) << "the console's icon";
    auto* combo = dialog.findChild<QComboBox*>("deviceCombo");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 0);
    // The form's one label names the list; there is no message of its own for an empty list.
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->objectName(), "comboLabel");
    EXPECT_EQ(labels[0]->text(), "Audio Device");
    dialog.selectDevice(0);
    EXPECT_EQ(sent.count(), 0);
}

}  // namespace
