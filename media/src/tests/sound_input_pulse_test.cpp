// The sound input on a real sound server: a PulseAudio daemon of the test's own, with a null
// sink whose monitor is the only input; a 1 kHz tone played into the sink reaches the
// sound-to-light analyser's fourth band on both sides, and the device that delivers stays open.
#include <gtest/gtest.h>

#include <QAudioDeviceInfo>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include "core/engine/sound_to_light.h"
#include "core/input/setup_options.h"
#include "media/src/sound_input_reader.h"
#include "media/src/spectrum_analyser.h"
#include "media/src/tests/pulse_test_server.h"

namespace {

TEST(SoundInputOnPulseAudio, AOneKilohertzToneIntoTheServerLightsBandFour) {
    if (!PulseTestServer::tools_installed()) GTEST_SKIP() << "needs pulseaudio and pulseaudio-utils";
    static int argc = 1;
    static char name[] = "sound_input_pulse_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    PulseTestServer pulse;
    std::string why;
    ASSERT_TRUE(pulse.start(why)) << why;
    // Ten seconds of a loud 1 kHz tone, played while the input listens.
    ASSERT_TRUE(pulse.play_tone(1000, 10, why)) << why;

    // The program's own sound library talks to the test's server.
    qputenv("PULSE_SERVER", QByteArray::fromStdString(pulse.address()));
    engine::reset_sound_to_light();
    set_sound_input_lister(nullptr);
    start_sound_input();
    // Listen to the null sink's monitor by name: which device a machine lists first depends on
    // its sound setup (an ALSA default may come before every server source).
    QAudioDeviceInfo monitor;
    QStringList listed;
    for (const QAudioDeviceInfo& d : list_sound_input_devices()) {
        listed << d.deviceName();
        if (d.deviceName() == pulse_test_monitor_name()) monitor = d;
    }
    ASSERT_FALSE(monitor.isNull()) << "inputs listed: " << listed.join(", ").toStdString();
    set_sound_input_device(monitor);
    // A device slow to deliver its first data is not dropped: the watchdog first looks after 2 s.
    EXPECT_EQ(sound_input_watchdog_interval(), 2000);
    const uint8_t* frame = engine::last_audio_band_frame();
    // A generous limit for a loaded machine: the levels come within a block or two of the tone.
    QElapsedTimer waited;
    waited.start();
    while (!(frame[3] >= 95 && frame[10] >= 95) && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    std::string said;
    EXPECT_TRUE(pulse.tone_playing(&said)) << "pacat: " << said;
    EXPECT_EQ(current_sound_input_device().deviceName(), pulse_test_monitor_name()) << "the null sink's monitor was opened";
    EXPECT_GE(frame[3], 95) << "band 4 on the left";
    EXPECT_GE(frame[10], 95) << "band 4 on the right";
    EXPECT_LT(frame[0], 20) << "band 1 stays dark";
    waited.restart();
    while (sound_input_watchdog_interval() != 500 && waited.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(sound_input_watchdog_interval(), 500) << "after its first look, every half second";
    EXPECT_EQ(current_sound_input_device().deviceName(), pulse_test_monitor_name()) << "a delivering device stays open";

    // With a panel module as the audio input the sound card's frames are still the last
    // received ones.
    set_setup_value(opt_audio_input, 2);
    engine::reset_sound_to_light();
    waited.restart();
    while (frame[3] < 95 && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(frame[3], 95) << "band 4 while a panel module is the audio input (waited 10 s)";
    set_setup_value(opt_audio_input, 0);
    stop_sound_input();
    qunsetenv("PULSE_SERVER");
}

// With a panel module as the audio input the sound card is still analysed: its spectra are
// emitted. Stopping the input sends one silent spectrum, the
// one of its stopped state.
TEST(SoundInputOnPulseAudio, APanelModuleAsTheAudioInputStillLetsTheSoundCardBeAnalysed) {
    if (!PulseTestServer::tools_installed()) GTEST_SKIP() << "needs pulseaudio and pulseaudio-utils";
    static int argc = 1;
    static char name[] = "sound_input_pulse_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    PulseTestServer pulse;
    std::string why;
    ASSERT_TRUE(pulse.start(why)) << why;
    ASSERT_TRUE(pulse.play_tone(1000, 10, why)) << why;
    qputenv("PULSE_SERVER", QByteArray::fromStdString(pulse.address()));
    set_setup_value(opt_audio_input, 2);
    set_sound_input_lister(nullptr);
    QObject owner;   // no level slot of its own: the analyser is only found among its children
    start_sound_input(&owner);
    auto* analyser = owner.findChild<SpectrumAnalyser*>();
    ASSERT_NE(analyser, nullptr);
    int band_four = 0, silent = 0;
    QObject::connect(analyser, &SpectrumAnalyser::spectrumChanged, [&](FrequencySpectrum s) {
        band_four = std::max(band_four, int(s.levels[3]));
        silent += s.levels[3] == 0 && s.levels[10] == 0;
    });
    for (const QAudioDeviceInfo& d : list_sound_input_devices())
        if (d.deviceName() == pulse_test_monitor_name()) set_sound_input_device(d);
    QElapsedTimer waited;
    waited.start();
    while (band_four < 95 && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(band_four, 95) << "waited 10 s for a spectrum of the tone";
    silent = 0;
    QMetaObject::invokeMethod(analyser, "stopAudioIn");
    waited.restart();
    while (waited.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(silent, 1) << "silent spectra after the stop";
    set_setup_value(opt_audio_input, 0);
    stop_sound_input();
    qunsetenv("PULSE_SERVER");
}

}  // namespace
