// The sound input with no audio device: nothing opens, nothing blocks, and the dialog's list stays
// empty.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <QApplication>
#include <cstdlib>

#include "console/tools/select_audio_device_dialog.h"
#include "media/src/tests/pulse_test_server.h"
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

// Opened as the main window opens it, on a sound server whose one input the analyser does not
// listen to yet: the dialog shows that input and the analyser is told of it.
TEST(AudioDeviceDialog, OpeningSwitchesTheAnalyserToTheDeviceShown) {
    widget_test_application();
    if (!PulseTestServer::tools_installed()) GTEST_SKIP() << "needs pulseaudio and pulseaudio-utils";
    PulseTestServer pulse;
    std::string why;
    ASSERT_TRUE(pulse.start(why)) << why;
    setenv("PULSE_SERVER", pulse.address().c_str(), 1);
    ASSERT_TRUE(current_sound_input_device().isNull()) << "no analyser yet";
    open_sound_input_dialog(nullptr);
    QComboBox* combo = nullptr;
    QWidget* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "SelectAudioDeviceDialog") dialog = w, combo = w->findChild<QComboBox*>("deviceCombo");
    ASSERT_NE(combo, nullptr);
    const QString shown = combo->currentText();
    const QString listened = current_sound_input_device().deviceName();
    delete dialog;
    stop_sound_input();
    unsetenv("PULSE_SERVER");
    EXPECT_FALSE(shown.isEmpty()) << "the server's input is listed";
    EXPECT_EQ(listened.toStdString(), shown.toStdString());
}

// Before anyone sets a device the dialog holds the system's default input: though not the first
// listed, it is the row the first list shows.
TEST(AudioDeviceDialog, TheDialogStartsAtTheSystemsDefaultInput) {
    widget_test_application();
    if (!PulseTestServer::tools_installed()) GTEST_SKIP() << "needs pulseaudio and pulseaudio-utils";
    PulseTestServer pulse;
    std::string why;
    ASSERT_TRUE(pulse.start(why)) << why;
    setenv("PULSE_SERVER", pulse.address().c_str(), 1);
    const QAudioDeviceInfo system_default = QAudioDeviceInfo::defaultInputDevice();
    const QList<QAudioDeviceInfo> inputs = list_sound_input_devices();
    if (system_default.isNull() || inputs.size() < 2 || inputs.first() == system_default) {
        unsetenv("PULSE_SERVER");
        GTEST_SKIP() << "needs a default input listed after another one";
    }
    ASSERT_TRUE(current_sound_input_device().isNull()) << "no analyser yet";
    QString shown;
    {
        SelectAudioDeviceDialog dialog(nullptr);
        auto* combo = dialog.findChild<QComboBox*>("deviceCombo");
        for (int i = 0; i < 100 && combo->count() == 0; ++i) QTest::qWait(20);   // the 200 ms list refresh
        shown = combo->currentText();
    }
    unsetenv("PULSE_SERVER");
    EXPECT_EQ(shown.toStdString(), system_default.deviceName().toStdString());
}

}  // namespace
