// The connected console's cue sounds: a step whose audio text names a file of the data folder's
// audio folder plays it when the step starts, on a recording output in place of the sound system.
#include "apps/corvane-console/console_wiring.h"
#include "core/show/cue_table.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/services/data_paths.h"
#include "media/src/cue_audio.h"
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

// Counts sound in bytes instead of playing it: CountingOutputs opens these sinks, each sink adds
// what is written to it to the outputs' one counter, and heard() polls that counter. The fixture
// puts a one-step cue stack on playback 0 and a real tone in the audio folder. The tests then
// change the step's audio text and start the step or call the play hook directly. The player in
// playback_state.audio_player[0] outlives a single call, so TearDown must drop it before the stack
// and the outputs go.
struct CountingSink : AudioSink {
    // Borrowed from CountingOutputs, which must outlive the sink; atomic so that a write from
    // another thread can be polled.
    std::atomic<qint64>* bytes;
    explicit CountingSink(std::atomic<qint64>* b) : bytes(b) {}
    // Takes the whole buffer each time, so the writer never sees a short write.
    qint64 write(const char*, qint64 n) override {
        *bytes += n;
        return n;
    }
    // Stays the same however much was written, so the sink never looks full.
    int bytesFree() const override { return 4096; }
    int bufferSize() const override { return 8192; }
    int periodSize() const override { return 1024; }
    QAudio::State state() const override { return QAudio::ActiveState; }
    QAudio::Error error() const override { return QAudio::NoError; }
    void stop() override {}
};

// Offers one device that accepts any format, so the tone is never turned down for its rate or
// channel count.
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
    // n is 4000 samples, which makes 8000 bytes of data.
    const int rate = 8000, n = rate / 2;
    QByteArray data;
    for (int i = 0; i < n; ++i) {
        // One period is 8 samples; at i = 2 the sine is 1 and v is 20000, inside the 16-bit range.
        const int16_t v = int16_t(20000 * std::sin(2 * M_PI * 1000 * i / rate));
        data.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
    }
    auto u32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, so 8036 here. The byte rate is 8000 * 2 = 16000.
    QByteArray wav = "RIFF" + u32(36 + uint32_t(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
                     u32(rate * 2) + u16(2) + u16(16) + "data" + u32(uint32_t(data.size())) + data;
    QFile f(path);
    // A failed assertion returns from this helper only; SetUp carries on after it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(wav);
}

class CueAudioWiring : public ::testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        start_connected_console();
        ASSERT_TRUE(dir.isValid());
        // The working folder belongs to the whole process, so it is kept for TearDown to restore
        // before the temporary folder is deleted.
        old_dir = QDir::currentPath();
        QDir::setCurrent(dir.path());   // the data folder is the working folder here
        // The show folder's audio folder, where the file manager copies sounds.
        QDir().mkpath(show_file_path("audio"));
        write_tone(show_file_path("audio/tone.wav"));
        // Hands over the address of a fixture member, which is why TearDown sets nullptr again.
        set_audio_outputs(&outputs);
        stack = new_cue_stack(3);
        stack->steps = new_cue_steps(1);
        stack->step_count = 1;
        playback_state.stack[0] = stack;
    }
    void TearDown() override {
        playback_hooks().stop_audio_player(0);
        // A remaining player is dropped by playing a step whose text is "close", so this must run
        // while the stack is still on the playback.
        if (playback_state.audio_player[0]) {
            free_show_text(stack->steps[0].audio_text);
            stack->steps[0].audio_text = dup_show_text("close");
            playback_hooks().play_step_audio(0, 0);
        }
        // Cleared before the frees, so the playback never points at a freed stack.
        playback_state.stack[0] = nullptr;
        free_cue_steps(stack->steps, stack->step_count);
        free_cue_stack(stack);
        set_audio_outputs(nullptr);
        QDir::setCurrent(old_dir);
    }
    // Returns at the first byte, so only a silent run waits the full time. The counter is never
    // reset within a test.
    bool heard(int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (outputs.bytes == 0 && t.elapsed() < ms) {
            // Lets work queued on this thread run while it waits.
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

TEST_F(CueAudioWiring, AStartedStepPlaysItsSoundFromTheShowsAudioFolder) {
    stack->steps[0].audio_text = dup_show_text("tone.wav");
    playback_step_started(0, 0, 1);
    ASSERT_NE(playback_state.audio_player[0], nullptr) << "the playback's player is made on demand";
    EXPECT_TRUE(heard());
    // The step's text is freed before each replacement, as overwriting the pointer would leak it.
    free_show_text(stack->steps[0].audio_text);
    stack->steps[0].audio_text = dup_show_text("STOP");
    playback_hooks().play_step_audio(0, 0);
    EXPECT_NE(playback_state.audio_player[0], nullptr) << "stop keeps the player";
    free_show_text(stack->steps[0].audio_text);
    stack->steps[0].audio_text = dup_show_text("close");
    playback_hooks().play_step_audio(0, 0);
    EXPECT_EQ(playback_state.audio_player[0], nullptr) << "close drops the player";
}

// "audio/tone.wav" is the tone's real path from the show folder, so a folder part alone is enough
// for refusal.
TEST_F(CueAudioWiring, ANameLeavingTheAudioFolderIsRefused) {
    for (const char* text : {"../tone.wav", "audio/tone.wav", "/etc/tone.wav"}) {
        stack->steps[0].audio_text = dup_show_text(text);
        playback_hooks().play_step_audio(0, 0);
        EXPECT_EQ(playback_state.audio_player[0], nullptr) << text;
        free_show_text(stack->steps[0].audio_text);
        // Cleared so that no later free meets the same pointer.
        stack->steps[0].audio_text = nullptr;
    }
    EXPECT_FALSE(heard(300));
}

// Checks the target search on a separate four-step stack first, then plays a jump on playback 0.
TEST_F(CueAudioWiring, JumpPicksUpTheSoundOfTheEarlierTimecodeStepWhereTheStepsTimecodeLies) {
    stack->steps[0].audio_text = dup_show_text("tone.wav");
    stack->steps[0].step_flags = step_timecode;
    stack->steps[0].trigger_time = 1000;
    CueStack* s = new_cue_stack(4);
    s->steps = new_cue_steps(4);
    s->step_count = 4;
    struct Case {
        const char* what;
        const char* texts[4];
        uint32_t flags[4];
        uint32_t times[4];
        bool external;
        uint32_t frame_type;
        bool found;
        const char* file;
        float seconds;
    };
    const uint32_t tc = step_timecode;
    // Internal times are hundredths: (1350 - 1000) / 100 = 3.5 s into two.wav, passing the empty
    // step. External times end in two frame digits: 112 is 1 s 12 frames, 1 + 12/24 = 1.5 s, and
    // 215 at 30 frames is 2 + 15/30 = 2.5 s.
    const Case cases[] = {
        {"the nearest file step, in hundredths", {"one.wav", "two.wav", "", "jump"}, {tc, tc, tc, tc},
         {100, 1000, 1200, 1350}, false, 0, true, "two.wav", 3.5f},
        {"external timecode at 24 frames: 1 s 12 frames", {"one.wav", "", "", "jump"}, {tc, tc, tc, tc},
         {0, 0, 0, 112}, true, 3, true, "one.wav", 1.5f},
        {"external timecode at 30 frames", {"one.wav", "", "", "jump"}, {tc, tc, tc, tc},
         {0, 0, 0, 215}, true, 1, true, "one.wav", 2.5f},
        {"a stop on the way back", {"one.wav", "stop", "", "jump"}, {tc, tc, tc, tc}, {0, 0, 0, 100}, false, 0, false, "", 0},
        {"the file step is not a timecode step", {"one.wav", "", "", "jump"}, {0, tc, tc, tc}, {0, 0, 0, 100}, false, 0, false, "", 0},
        {"the jump step is not a timecode step", {"one.wav", "", "", "jump"}, {tc, tc, tc, 0}, {0, 0, 0, 100}, false, 0, false, "", 0},
        {"no file before it", {"", "", "", "jump"}, {tc, tc, tc, tc}, {0, 0, 0, 100}, false, 0, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 4; ++i) {
            free_show_text(s->steps[i].audio_text);
            // An empty table text becomes a null pointer, a step without audio.
            s->steps[i].audio_text = c.texts[i][0] ? dup_show_text(c.texts[i]) : nullptr;
            s->steps[i].step_flags = c.flags[i];
            s->steps[i].trigger_time = c.times[i];
        }
        s->option_word_1 = c.external ? uint32_t(sa_external_timecode) : 0u;
        std::string file;
        float seconds = -1;
        // Without a target, only the false result is checked, not the file or seconds.
        ASSERT_EQ(cue_audio_jump_target(s, 3, c.frame_type, &file, &seconds), c.found);
        if (c.found) {
            EXPECT_EQ(file, c.file);
            EXPECT_FLOAT_EQ(seconds, c.seconds);
        }
    }
    for (int i = 0; i < 4; ++i) free_show_text(s->steps[i].audio_text), s->steps[i].audio_text = nullptr;
    free_cue_steps(s->steps, 4);
    free_cue_stack(s);

    // On the playback: a started step whose text is "jump" plays the tone of the step before it.
    CueStep* two = new_cue_steps(2);
    // Copies the text pointer too, so the old step gives it up below before its array is freed.
    two[0] = stack->steps[0];
    stack->steps[0].audio_text = nullptr;
    free_cue_steps(stack->steps, 1);
    stack->steps = two;
    // Must match the new array, as TearDown frees the steps by this count.
    stack->step_count = 2;
    two[1].audio_text = dup_show_text("jump");
    two[1].step_flags = step_timecode;
    // 1010 - 1000 is 0.1 s into the half-second tone, which leaves sound to be heard.
    two[1].trigger_time = 1010;
    playback_state.current_step[0] = 1;
    playback_step_started(0, 1, 1);
    ASSERT_NE(playback_state.audio_player[0], nullptr);
    EXPECT_TRUE(heard());
}

}  // namespace
