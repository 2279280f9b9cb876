// A sound player on a real sound server: a PulseAudio daemon of the test's own with a null sink;
// what the sink's monitor records of a 1 kHz file is a 1 kHz tone.
#include <gtest/gtest.h>

#include "media/src/audio_playback.h"
#include "media/src/audio_sink.h"
#include "media/src/tests/pulse_test_server.h"
#include "media/src/tests/test_media.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Frequency of a recorded tone from its rising zero crossings, interpolated between samples.
double tone_frequency(const std::vector<int16_t>& s, int rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0 && int(s[i]) - int(s[i - 1]) > 100) {
            const double t = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings > 1 ? double(crossings - 1) * rate / (last - first) : 0;
}

TEST(SoundPlayerOnPulseAudio, TheNullSinkHearsTheFilesTone) {
    if (!PulseTestServer::tools_installed() || QStandardPaths::findExecutable("parec").isEmpty())
        GTEST_SKIP() << "needs pulseaudio and pulseaudio-utils";
    static int argc = 1;
    static char name[] = "audio_pulse_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    PulseTestServer pulse;
    std::string why;
    ASSERT_TRUE(pulse.start(why)) << why;
    // The program's own sound library and the recorder talk to the test's server.
    qputenv("PULSE_SERVER", QByteArray::fromStdString(pulse.address()));
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString clip =
        test_media().make("tone1k.wav", {"-f", "lavfi", "-i", "sine=f=1000:r=48000:d=4", "-c:a", "pcm_s16le"});

    // The sink by name: which output a machine lists first depends on its sound setup.
    set_audio_outputs(nullptr);
    const QStringList devices = audio_outputs().available();
    const int tone = int(devices.indexOf("tone"));
    ASSERT_GE(tone, 0) << "outputs listed: " << devices.join(", ").toStdString();

    const QString recorded = scratch.filePath("heard.raw");
    QProcess recorder;
    recorder.start("parec", {"-d", pulse_test_monitor_name(), "--raw", "--format=s16le", "--rate=48000", "--channels=1",
                             "--file-format=raw", recorded});
    ASSERT_TRUE(recorder.waitForStarted());
    {
        AudioPlayback player;
        player.setDevice(uint(tone));
        player.play(clip, 1.0f);
        QElapsedTimer t;
        t.start();
        // Enough of the tone for a steady measure; the file plays four seconds.
        while (t.elapsed() < 2500) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
    }
    recorder.terminate();
    recorder.waitForFinished(3000);
    QFile f(recorded);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    std::vector<int16_t> s(size_t(raw.size()) / 2);
    std::memcpy(s.data(), raw.constData(), s.size() * 2);
    ASSERT_GT(s.size(), 48000u / 4) << "a quarter of a second recorded at least";
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 2000) << "the tone reached the sink";
    EXPECT_NEAR(tone_frequency(s, 48000), 1000.0, 5.0);
    qunsetenv("PULSE_SERVER");
}

}  // namespace
