// The sound input on a real sound server: a PulseAudio daemon of the test's own, with a null
// sink whose monitor is the only input; a 1 kHz tone played into the sink reaches the
// sound-to-light analyser's fourth band on both sides.
#include <gtest/gtest.h>

#include <QAudioDeviceInfo>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/engine/sound_to_light.h"
#include "media/src/sound_input_reader.h"
#include "media/src/tests/pulse_server.h"

namespace {

TEST(SoundInputOnPulseAudio, AOneKilohertzToneIntoTheServerLightsBandFour) {
    if (!PulseServer::available()) GTEST_SKIP() << "needs pulseaudio and pulseaudio-utils";
    PulseServer pulse;
    QString why;
    ASSERT_TRUE(pulse.start(&why)) << why.toStdString();
    const QProcessEnvironment& env = pulse.environment();

    // Ten seconds of a loud 1 kHz tone, played while the input listens.
    const QString tone_file = pulse.path("tone.raw");
    {
        std::vector<int16_t> tone(44100 * 10 * 2);
        for (size_t n = 0; n < tone.size() / 2; ++n)
            tone[2 * n] = tone[2 * n + 1] = int16_t(std::lround(30000 * std::sin(2 * M_PI * 1000 * double(n) / 44100)));
        QFile f(tone_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(tone.data()), qint64(tone.size() * sizeof(int16_t)));
    }
    QProcess player;
    player.setProcessEnvironment(env);
    player.setProcessChannelMode(QProcess::MergedChannels);
    player.start("pacat", {"--playback", "-d", "tone", "--format=s16le", "--rate=44100", "--channels=2", tone_file});
    ASSERT_TRUE(player.waitForStarted());

    engine::reset_sound_to_light();
    set_sound_input_lister(nullptr);
    start_sound_input();
    // Listen to the null sink's monitor by name: which device a machine lists first depends on
    // its sound setup (an ALSA default may come before every server source).
    QAudioDeviceInfo monitor;
    QStringList listed;
    for (const QAudioDeviceInfo& d : list_sound_input_devices()) {
        listed << d.deviceName();
        if (d.deviceName() == "tone.monitor") monitor = d;
    }
    ASSERT_FALSE(monitor.isNull()) << "inputs listed: " << listed.join(", ").toStdString();
    set_sound_input_device(monitor);
    const uint8_t* frame = engine::last_audio_band_frame();
    // A generous limit for a loaded machine: the levels come within a block or two of the tone.
    QElapsedTimer waited;
    waited.start();
    while (!(frame[3] >= 95 && frame[10] >= 95) && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    EXPECT_EQ(player.state(), QProcess::Running) << "pacat: " << player.readAll().toStdString();
    EXPECT_EQ(current_sound_input_device().deviceName(), "tone.monitor") << "the null sink's monitor was opened";
    EXPECT_GE(frame[3], 95) << "band 4 on the left";
    EXPECT_GE(frame[10], 95) << "band 4 on the right";
    EXPECT_LT(frame[0], 20) << "band 1 stays dark";
    stop_sound_input();
    player.kill();
    player.waitForFinished();
}

}  // namespace
