// The connected console's cue sounds: a step whose audio text names a file of the data folder's
// audio folder plays it when the step starts, on a recording output in place of the sound system.
#include "apps/corvane-console/console_wiring.h"
#include "core/show/cue_table.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_tables.h"
#include "media/src/audio_sink.h"
#include "apps/corvane-console/tests/connected_console.h"
#include "console/windows/tests/widget_test_application.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>

namespace {

struct CountingSink : AudioSink {
    std::atomic<qint64>* bytes;
    explicit CountingSink(std::atomic<qint64>* b) : bytes(b) {}
    qint64 write(const char*, qint64 n) override {
        *bytes += n;
        return n;
    }
    int bytesFree() const override { return 4096; }
    int bufferSize() const override { return 8192; }
    int periodSize() const override { return 1024; }
    QAudio::State state() const override { return QAudio::ActiveState; }
    QAudio::Error error() const override { return QAudio::NoError; }
    void stop() override {}
};

struct CountingOutputs : AudioOutputs {
    std::atomic<qint64> bytes{0};
    QStringList available() override { return {"counter"}; }
    QString defaultDevice() override { return "counter"; }
    bool supports(int, int) override { return true; }
    QString supportedRates(int) override { return {}; }
    std::unique_ptr<AudioSink> open(int, const AudioSinkFormat&) override { return std::make_unique<CountingSink>(&bytes); }
};

// Half a second of a 1 kHz tone as a 16-bit mono WAV file.
void write_tone(const QString& path) {
    const int rate = 8000, n = rate / 2;
    QByteArray data;
    for (int i = 0; i < n; ++i) {
        const int16_t v = int16_t(20000 * std::sin(2 * M_PI * 1000 * i / rate));
        data.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
    }
    auto u32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    QByteArray wav = "RIFF" + u32(36 + uint32_t(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
                     u32(rate * 2) + u16(2) + u16(16) + "data" + u32(uint32_t(data.size())) + data;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(wav);
}

class CueAudioWiring : public ::testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        start_connected_console();
        ASSERT_TRUE(dir.isValid());
        old_dir = QDir::currentPath();
        QDir::setCurrent(dir.path());   // the data folder is the working folder here
        QDir().mkdir("audio");
        write_tone("audio/tone.wav");
        set_audio_outputs(&outputs);
        stack = new_cue_stack(3);
        stack->steps = new_cue_steps(1);
        stack->step_count = 1;
        playback_state.stack[0] = stack;
    }
    void TearDown() override {
        playback_hooks().stop_audio_player(0);
        if (playback_state.audio_player[0]) {
            free_show_text(stack->steps[0].audio_text);
            stack->steps[0].audio_text = dup_show_text("close");
            playback_hooks().play_step_audio(0, 0);
        }
        playback_state.stack[0] = nullptr;
        free_cue_steps(stack->steps, 1);
        free_cue_stack(stack);
        set_audio_outputs(nullptr);
        QDir::setCurrent(old_dir);
    }
    bool heard(int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (outputs.bytes == 0 && t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        return outputs.bytes > 0;
    }
    QTemporaryDir dir;
    QString old_dir;
    CountingOutputs outputs;
    CueStack* stack = nullptr;
};

TEST_F(CueAudioWiring, AStartedStepPlaysItsSoundFromTheAudioFolder) {
    stack->steps[0].audio_text = dup_show_text("tone.wav");
    playback_step_started(0, 0, 1);
    ASSERT_NE(playback_state.audio_player[0], nullptr) << "the playback's player is made on demand";
    EXPECT_TRUE(heard());
    free_show_text(stack->steps[0].audio_text);
    stack->steps[0].audio_text = dup_show_text("STOP");
    playback_hooks().play_step_audio(0, 0);
    EXPECT_NE(playback_state.audio_player[0], nullptr) << "stop keeps the player";
    free_show_text(stack->steps[0].audio_text);
    stack->steps[0].audio_text = dup_show_text("close");
    playback_hooks().play_step_audio(0, 0);
    EXPECT_EQ(playback_state.audio_player[0], nullptr) << "close drops the player";
}

TEST_F(CueAudioWiring, ANameLeavingTheAudioFolderIsRefused) {
    for (const char* text : {"../tone.wav", "audio/tone.wav", "/etc/tone.wav"}) {
        stack->steps[0].audio_text = dup_show_text(text);
        playback_hooks().play_step_audio(0, 0);
        EXPECT_EQ(playback_state.audio_player[0], nullptr) << text;
        free_show_text(stack->steps[0].audio_text);
        stack->steps[0].audio_text = nullptr;
    }
    EXPECT_FALSE(heard(300));
}

}  // namespace
