#include <gtest/gtest.h>

#include <QAudioDeviceInfo>
#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include "media/src/sound_input_reader.h"
#include "media/src/tests/pulse_test_server.h"

namespace {

// The device chooser reads the list of inputs afresh at every look (every 200 ms while open): an
// input that appears on the sound server is listed at the very next look, though no device node or
// sound configuration file changed. A program of its own: the sound library keeps
// one connection per process, to the first server it met, and follows only that server's changes.
TEST(SoundInputList, AnInputAddedToTheServerIsListedAtTheNextLook) {
    if (!PulseTestServer::tools_installed()) GTEST_SKIP() << "needs pulseaudio and pulseaudio-utils";
    static int argc = 1;
    static char name[] = "sound_input_pulse_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    PulseTestServer pulse;
    std::string why;
    ASSERT_TRUE(pulse.start(why)) << why;
    qputenv("PULSE_SERVER", QByteArray::fromStdString(pulse.address()));
    set_sound_input_lister(nullptr);
    auto names = [] {
        QStringList listed;
        for (const QAudioDeviceInfo& d : list_sound_input_devices()) listed << d.deviceName();
        return listed;
    };
    const QStringList before = names();
    EXPECT_TRUE(before.contains(pulse_test_monitor_name())) << before.join(", ").toStdString();
    EXPECT_FALSE(before.contains("plugged.monitor"));
    ASSERT_TRUE(pulse.add_sink("plugged", why)) << why;
    // The sound library hears of the new source from the server a moment later: a few looks, a
    // tenth of a second apart, as the device chooser's.
    QStringList after = names();
    for (int look = 0; look < 10 && !after.contains("plugged.monitor"); ++look) {
        QThread::msleep(100);
        QCoreApplication::processEvents();
        after = names();
    }
    EXPECT_TRUE(after.contains("plugged.monitor")) << "inputs listed: " << after.join(", ").toStdString();
    qunsetenv("PULSE_SERVER");
}

}  // namespace
