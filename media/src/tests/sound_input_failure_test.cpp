// The sound input when its device fails: the sound server of the test dies while the console
// listens, so the input stops with an error. The log says the analyser stopped and why, the
// sound-to-light analyser falls back to silence, and the watchdog keeps looking for a device.
#include <gtest/gtest.h>

#include <QAudioDeviceInfo>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "core/engine/sound_to_light.h"
#include "core/input/console_log.h"
#include "core/input/command_line_messages.h"
#include "media/src/sound_input_reader.h"
#include "media/src/spectrum_analyser.h"
#include "media/src/tests/pulse_test_server.h"

namespace {

std::mutex lines_lock;
std::vector<std::string> log_lines;
void keep_line(bool, const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    std::lock_guard<std::mutex> hold(lines_lock);
    log_lines.emplace_back(line);
}
int lines_starting(const std::string& start) {
    std::lock_guard<std::mutex> hold(lines_lock);
    int n = 0;
    for (const std::string& l : log_lines) n += l.rfind(start, 0) == 0;
    return n;
}

template <typename Done>
bool wait_until(Done done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QAudioDeviceInfo failing_device;
QList<QAudioDeviceInfo> only_the_failing_device() { return {failing_device}; }

TEST(SoundInputFailure, ADeviceThatDiesIsReportedStoppedAndItsErrorIsLogged) {
    if (!PulseTestServer::tools_installed()) GTEST_SKIP() << "needs pulseaudio and pulseaudio-utils";
    static int argc = 1;
    static char name[] = "sound_input_failure_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    PulseTestServer pulse;
    std::string why;
    ASSERT_TRUE(pulse.start(why)) << why;
    ASSERT_TRUE(pulse.play_tone(1000, 20, why)) << why;
    qputenv("PULSE_SERVER", QByteArray::fromStdString(pulse.address()));
    engine::reset_sound_to_light();
    set_sound_input_lister(nullptr);
    for (const QAudioDeviceInfo& d : list_sound_input_devices())
        if (d.deviceName() == pulse_test_monitor_name()) failing_device = d;
    ASSERT_FALSE(failing_device.isNull()) << "the test server's monitor is listed";
    // From here the layer sees only this device, also once its server is gone.
    set_sound_input_lister(&only_the_failing_device);
    log_lines.clear();
    set_console_log_mirror(&keep_line);
    set_sound_input_device(failing_device);
    const uint8_t* frame = engine::last_audio_band_frame();
    EXPECT_TRUE(wait_until([&] { return frame[3] >= 95; }, 15000)) << "the tone lights band 4 first";

    pulse.stop_server();
    EXPECT_TRUE(wait_until([] { return lines_starting("Spectrum Analyser has stopped") > 0; }, 15000));
    // A server that goes away is a fatal error of the input.
    EXPECT_TRUE(wait_until([] { return lines_starting("Audio device: Fatal Error") > 0; }, 15000));
    EXPECT_TRUE(wait_until([&] { return frame[3] == 0 && frame[10] == 0; }, 15000)) << "silence once the device stopped";
    {
        std::lock_guard<std::mutex> hold(lines_lock);
        for (const std::string& l : log_lines) {
            if (l.rfind("Audio device: ", 0) != 0) continue;
            EXPECT_TRUE(l == "Audio device: Open Error" || l == "Audio device: IO Error" || l == "Audio device: Fatal Error") << l;
        }
    }
    // The watchdog goes on trying the device every second tick without the sound server: more errors
    // follow, and nothing hangs.
    const int errors = lines_starting("Audio device: ");
    EXPECT_TRUE(wait_until([&] { return lines_starting("Audio device: ") > errors; }, 15000));
    set_console_log_mirror(nullptr);
    stop_sound_input();
    set_sound_input_lister(nullptr);
    qunsetenv("PULSE_SERVER");
}

// A device that cannot start (its sound server is gone before it is opened): the watchdog's own
// pick is given up on after its one error, while a device the operator chose is tried again and
// again, as it may come back.
TEST(SoundInputFailure, AFallbackThatCannotStartIsLeftAloneAndAChosenOneIsTriedAgain) {
    if (!PulseTestServer::tools_installed()) GTEST_SKIP() << "needs pulseaudio and pulseaudio-utils";
    static int argc = 1;
    static char name[] = "sound_input_failure_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    const struct Case {
        bool chosen;
        const char* what;
    } cases[] = {{false, "the first device listed, opened by the watchdog"}, {true, "the device chosen in the dialog"}};
    for (const Case& c : cases) {
        PulseTestServer pulse;
        std::string why;
        ASSERT_TRUE(pulse.start(why)) << why;
        qputenv("PULSE_SERVER", QByteArray::fromStdString(pulse.address()));
        set_sound_input_lister(nullptr);
        failing_device = QAudioDeviceInfo();
        for (const QAudioDeviceInfo& d : list_sound_input_devices())
            if (d.deviceName() == pulse_test_monitor_name()) failing_device = d;
        ASSERT_FALSE(failing_device.isNull()) << "the test server's monitor is listed";
        set_sound_input_lister(&only_the_failing_device);
        pulse.stop_server();
        {
            std::lock_guard<std::mutex> hold(lines_lock);
            log_lines.clear();
        }
        set_console_log_mirror(&keep_line);
        start_sound_input();
        if (c.chosen) set_sound_input_device(failing_device);
        const auto errors = [] { return lines_starting("Audio device: "); };
        EXPECT_TRUE(wait_until([&] { return errors() >= 1; }, 15000)) << c.what << ": its failure is logged";
        const int after_first = errors();
        // Three seconds are six watchdog ticks: a retried device fails twice more at least.
        wait_until([] { return false; }, 3000);
        if (c.chosen) EXPECT_TRUE(wait_until([&] { return errors() >= after_first + 2; }, 15000)) << c.what;
        else EXPECT_EQ(errors(), after_first) << c.what << " is not tried again";
        if (!c.chosen) {
            // The operator choosing that same device still gets it tried.
            set_sound_input_device(failing_device);
            EXPECT_TRUE(wait_until([&] { return errors() >= after_first + 2; }, 15000)) << c.what << ", then chosen";
        }
        set_console_log_mirror(nullptr);
        stop_sound_input();
        set_sound_input_lister(nullptr);
        qunsetenv("PULSE_SERVER");
    }
}

}  // namespace

// The sound-support commands run only once their first step is started, and nothing in the
// program starts them: at step 0 nothing runs and nothing is said.
TEST(SoundSupportCommands, AtStepZeroNothingRunsAndNothingIsSaid) {
    static int argc = 1;
    static char name[] = "sound_input_failure_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    set_sound_input_lister([] { return QList<QAudioDeviceInfo>{}; });
    clear_recent_command_line_messages();
    {
        SpectrumAnalyser analyser;
        EXPECT_EQ(analyser.installStep(), 0);
        EXPECT_EQ(analyser.mixerStep(), 0);
        analyser.startInstallStep(0);
        analyser.alsaInstalled(0, QProcess::NormalExit);
        analyser.alsaCtlFinished(0, QProcess::NormalExit);
        EXPECT_EQ(analyser.installStep(), 0);
        EXPECT_EQ(analyser.mixerStep(), 0);
    }
    for (const CommandLineMessage& m : recent_command_line_messages())
        EXPECT_EQ(m.text.find("Sound support"), std::string::npos) << m.text;
    set_sound_input_lister(nullptr);
}

// The analyser keeps the last levels the worker gave.
TEST(SoundInputAnalyser, TheLastSpectrumReceivedIsKept) {
    static int argc = 1;
    static char name[] = "sound_input_failure_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    set_sound_input_lister([] { return QList<QAudioDeviceInfo>{}; });
    {
        SpectrumAnalyser analyser;
        for (const uint8_t level : {uint8_t(90), uint8_t(17)}) {
            FrequencySpectrum s;
            s.levels[0] = level;
            s.levels[13] = uint8_t(level + 1);
            analyser.calculationComplete(s);
            EXPECT_EQ(analyser.lastSpectrum().levels[0], level);
            EXPECT_EQ(analyser.lastSpectrum().levels[13], level + 1);
            EXPECT_EQ(analyser.lastSpectrum().levels[6], 0);
        }
    }
    set_sound_input_lister(nullptr);
}
