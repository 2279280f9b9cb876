// The mix and conversion of decoded audio, and sound players on a recording output: what a file
// becomes as bytes on the device, its ranges, loops and cue texts.
#include <gtest/gtest.h>

#include "media/src/audio_mix.h"
#include "core/input/console_log.h"
#include "core/programmer/playback_tables.h"
#include "media/src/audio_playback.h"
#include "media/src/audio_sink.h"
#include "media/src/cue_audio.h"
#include "media/src/tests/test_media.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <cstdio>
#include <cstdarg>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace {

// The application is made once and never deleted, and one that already exists is used as it is. Qt
// keeps references to argc and argv for the application's whole life, so both are static rather
// than locals of this call.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "audio_playback_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return *QCoreApplication::instance();
    (void)a;
}

// Owns one FFmpeg frame with room for the given samples. Format, sample count and channel layout
// must be set before av_frame_get_buffer, which sizes the planes from them. The samples start out
// undefined, so a test writes the ones it converts.
struct Block {
    AVFrame* f = av_frame_alloc();
    Block(int format, int channels, int samples) {
        f->format = format;
        f->nb_samples = samples;
        f->sample_rate = 48000;
        av_channel_layout_default(&f->ch_layout, channels);
        av_frame_get_buffer(f, 0);
    }
    ~Block() { av_frame_free(&f); }
};

const AudioMatrix identity{1, 0, 0, 1};

TEST(AudioMix, EightBitSamplesCentreOnZero) {
    Block b(AV_SAMPLE_FMT_U8, 1, 3);
    b.f->data[0][0] = 0;
    b.f->data[0][1] = 128;
    b.f->data[0][2] = 255;
    int16_t out[6] = {};
    const ConvertedAudio c = convert_audio(*b.f, 0, identity, out, 3);
    ASSERT_EQ(c.frames, 3);
    // The centre lies between 127 and 128, so each value is 256 * in - 32640: 0 gives -32640, 255
    // gives 32640, and 128 gives 128 rather than 0.
    const int16_t expected[6] = {-32640, -32640, 128, 128, 32640, 32640};   // mono feeds both sides
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

// 3277 x 10 = 32770 lies just past the 16-bit limit and must stop at 32767, where plain wrapping
// would turn it negative; 3000 x 10 still fits. -7 x 0.5 = -3.5 becomes -3, so fractions are cut
// towards zero, not rounded down.
TEST(AudioMix, LoudSumsSaturateInsteadOfWrapping) {
    struct Case {
        int16_t in;
        float gain;
        int16_t out;
    } cases[] = {{20000, 10, 32767}, {-20000, 10, -32768}, {3277, 10, 32767}, {3000, 10, 30000}, {-7, 0.5f, -3}};
    for (const Case& k : cases) {
        Block b(AV_SAMPLE_FMT_S16, 2, 1);
        reinterpret_cast<int16_t*>(b.f->data[0])[0] = k.in;
        reinterpret_cast<int16_t*>(b.f->data[0])[1] = k.in;
        int16_t out[2] = {};
        convert_audio(*b.f, 0, AudioMatrix{k.gain, 0, 0, k.gain}, out, 1);
        EXPECT_EQ(out[0], k.out) << k.in << " x " << k.gain;
        EXPECT_EQ(out[1], k.out) << k.in << " x " << k.gain;
    }
}

TEST(AudioMix, PlanarSourcesGiveTheirFirstTwoChannels) {
    Block s16p(AV_SAMPLE_FMT_S16P, 3, 2);
    Block fltp(AV_SAMPLE_FMT_FLTP, 2, 2);
    // Each value names its origin: 1000 x (channel + 1) + sample. Starting at sample 1 must
    // therefore give 1001 and 2001, and the third channel's 3001 must show up nowhere.
    for (int ch = 0; ch < 3; ++ch)
        for (int n = 0; n < 2; ++n) reinterpret_cast<int16_t*>(s16p.f->extended_data[ch])[n] = int16_t(1000 * (ch + 1) + n);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 2; ++n) reinterpret_cast<float*>(fltp.f->extended_data[ch])[n] = ch ? -1.0f : 0.5f;
    int16_t out[4] = {};
    ASSERT_EQ(convert_audio(*s16p.f, 1, identity, out, 8).frames, 1) << "from sample 1, one left";
    EXPECT_EQ(out[0], 1001);
    EXPECT_EQ(out[1], 2001);
    convert_audio(*fltp.f, 0, identity, out, 2);
    // Floats are scaled by 32767 and cut: 0.5 gives 16383.5 and so 16383, while -1.0 gives -32767,
    // one short of the lowest 16-bit value.
    EXPECT_EQ(out[0], 16383);
    EXPECT_EQ(out[1], -32767);
    // An unsupported format is reported through the result's flag; the samples need no values, as
    // only that flag is checked.
    Block s32(AV_SAMPLE_FMT_S32, 2, 2);
    EXPECT_FALSE(convert_audio(*s32.f, 0, identity, out, 2).supported);
}

TEST(AudioMix, PanFoldsTheFarChannelIn) {
    struct Case {
        float pan;
        AudioMatrix m;
    } cases[] = {{0, {0.7071f, 0, 0.7071f, 0}}, {0.5f, {0.7071f, 0, 0, 0.7071f}}, {1, {0, 0.7071f, 0, 0.7071f}}};
    // The table holds the matrices for volume 1, so the expected values are doubled for the volume
    // of 2: 2 x 0.7071 = 1.4142. Two gains are set at each position: one per side at the centre
    // (0.5), and both towards the same side at 0 or 1.
    for (const Case& k : cases) {
        const AudioMatrix m = audio_matrix(2.0f, k.pan);
        EXPECT_NEAR(m.ll, 2 * k.m.ll, 1e-3) << k.pan;
        EXPECT_NEAR(m.lr, 2 * k.m.lr, 1e-3) << k.pan;
        EXPECT_NEAR(m.rl, 2 * k.m.rl, 1e-3) << k.pan;
        EXPECT_NEAR(m.rr, 2 * k.m.rr, 1e-3) << k.pan;
    }
}

// A device that plays whatever it is given at once and then runs dry, recording the bytes.
struct Recording {
    // Guards the samples and the rate, because sinks write from a stream's thread while the test
    // reads from its own.
    std::mutex mutex;
    std::vector<int16_t> samples;
    int rate = 0;
    // Hands out a copy and keeps the recording, so sizes from successive calls only grow and can
    // be compared to see whether anything was written in between.
    std::vector<int16_t> take() {
        std::lock_guard<std::mutex> lock(mutex);
        return samples;
    }
};

// Each write fills a pretended buffer and turns the sink active; a zero timer then empties the
// buffer and turns it idle, which is the moment a real device would ask for more. The timers need
// a running event loop in the writing thread. Playback is therefore much faster than real time.
class RecordingSink : public AudioSink {
public:
    // fail_after: the write after which the output fails fatally, as when the sound server goes
    // away (-1: never).
    RecordingSink(Recording& r, const AudioSinkFormat& f, int fail_after = -1)
        : rec_(r), buffer_(f.bufferBytes), period_(f.rate / 50 * 4), fail_after_(fail_after) {
        std::lock_guard<std::mutex> lock(rec_.mutex);
        rec_.rate = f.rate;
    }
    qint64 write(const char* data, qint64 bytes) override {
        // A stopped sink takes nothing, and such a call does not count towards the write that is
        // to fail.
        if (state_ == QAudio::StoppedState || bytes <= 0) return 0;
        const bool fails = fail_after_ >= 0 && ++writes_ == fail_after_;
        {
            // The lock ends with this inner block, before setState calls the listener: a listener
            // that wrote again from there would lock the same mutex a second time and hang.
            std::lock_guard<std::mutex> lock(rec_.mutex);
            const size_t at = rec_.samples.size();
            rec_.samples.resize(at + size_t(bytes) / 2);
            // The size is rounded down to whole 16-bit samples, matching the resize above, so an
            // odd last byte cannot run past the vector.
            std::memcpy(rec_.samples.data() + at, data, size_t(bytes / 2) * 2);
        }
        const qint64 taken = std::min<qint64>(bytes, buffer_ - pending_);
        pending_ += int(taken);
        setState(QAudio::ActiveState);
        if (fails) {
            // The failure comes afterwards, from the output's own notification.
            QTimer::singleShot(0, [this, alive = alive_] {
                // The timer has no context object and can fire after the sink is destroyed. The
                // shared flag is captured by value and outlives the sink, so it has to be tested
                // before any member is touched.
                if (!*alive) return;
                // Set before the state changes, so that a listener called by setState already
                // finds the fatal error when it asks for the reason.
                error_ = QAudio::FatalError;
                setState(QAudio::StoppedState);
            });
            return taken;
        }
        // Played out as soon as the stream's thread is idle again.
        QTimer::singleShot(0, [this, alive = alive_] {
            // Several writes can be waiting with a timer each. The first to fire empties the whole
            // buffer, and the later ones find nothing pending and report no second idle.
            if (!*alive || !pending_) return;
            pending_ = 0;
            setState(QAudio::IdleState);
        });
        return taken;
    }
    ~RecordingSink() override { *alive_ = false; }
    int bytesFree() const override { return buffer_ - pending_; }
    int bufferSize() const override { return buffer_; }
    int periodSize() const override { return period_; }
    QAudio::State state() const override { return state_; }
    QAudio::Error error() const override { return error_; }
    // Sets the state directly and so calls no listener: only a change that comes from the device
    // itself is announced.
    void stop() override { state_ = QAudio::StoppedState; }

private:
    // Announces real changes only, and stores the new state first, so a listener that asks for
    // state() sees the one it is being told about.
    void setState(QAudio::State s) {
        if (s == state_) return;
        state_ = s;
        if (stateChanged) stateChanged(s);
    }
    // Belongs to the outputs that opened the sink, which must outlive it.
    Recording& rec_;
    // The period is 20 ms of 16-bit stereo in bytes: at 8000 Hz, 8000 / 50 * 4 = 640.
    int buffer_, period_;
    int pending_ = 0;
    int fail_after_, writes_ = 0;
    QAudio::Error error_ = QAudio::NoError;
    QAudio::State state_ = QAudio::IdleState;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A sound system with one device that accepts any rate. All the sinks it opens append to the same
// recording, so a replaced output continues where the failed one left off.
class RecordingOutputs : public AudioOutputs {
public:
    Recording recording;
    QStringList available() override { return {"recorder"}; }
    QString defaultDevice() override { return "recorder"; }
    bool supports(int, int) override { return true; }
    QString supportedRates(int) override { return " 48000"; }
    std::atomic<int> opens{0};
    // The first output opened fails fatally after that many writes (-1: none fails).
    int first_fails_after = -1;
    std::unique_ptr<AudioSink> open(int index, const AudioSinkFormat& f) override {
        if (index != 0) return nullptr;
        // The count is read before it goes up, so the first sink alone gets the failure limit and
        // its replacement plays on undisturbed.
        return std::make_unique<RecordingSink>(recording, f, opens++ == 0 ? first_fails_after : -1);
    }
};

class SoundPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        // Installed before a test makes its player, and taken out again in TearDown while the
        // outputs still exist. Players are locals of the test body, so they are gone by then.
        set_audio_outputs(&outputs);
    }
    void TearDown() override { set_audio_outputs(nullptr); }
    // Counts the player's stops from now on.
    static std::shared_ptr<std::atomic<int>> watch(AudioPlayback& player) {
        auto stops = std::make_shared<std::atomic<int>>(0);
        // The lambda holds its own share of the counter, so neither the test nor the connection
        // can leave the other with a dead one. With no receiver object it runs in whichever thread
        // emits the signal, hence the atomic.
        QObject::connect(&player, &AudioPlayback::stopped, [stops] { ++*stops; });
        return stops;
    }
    // Runs the event loop until the player has reported a stop, at most a generous limit.
    static bool waitStopped(const std::shared_ptr<std::atomic<int>>& stops, int limit_ms = 10000) {
        QElapsedTimer t;
        t.start();
        // The count is not reset, so a stop that came before this call ends the wait at once.
        while (!*stops && t.elapsed() < limit_ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        return *stops > 0;
    }
    RecordingOutputs outputs;
};

// A ramp whose value is its own time: sample = t/10 of full scale, so a recorded sample says
// where in the file it came from.
QString ramp_clip() {
    return test_media().make("ramp.wav", {"-f", "lavfi", "-i", "aevalsrc=t/10:s=8000:d=8", "-c:a", "pcm_s16le", "-ac", "1"});
}
// Undoes the centre pan's gain of 0.7071, the 16-bit scale and the ramp's tenth. At 2 s the file
// holds about 0.2 x 32767 = 6553, mixed to about 4634, and 4634 gives 2.0 again. This holds only
// for sounds played at volume 1.
double seconds_of(int16_t mixed) { return double(mixed) / 0.70710677 / 32767.0 * 10.0; }

TEST_F(SoundPlayer, AFloatRangePlaysFromItsWholeSeconds) {
    AudioPlayback player;
    const auto stops = watch(player);
    EXPECT_EQ(player.threadName(), QString("pb_%1").arg(player.id()));
    player.play(ramp_clip(), 2.9f, 5.5f, 1.0f);
    ASSERT_TRUE(waitStopped(stops)) << "the range plays out and the player stops";
    const std::vector<int16_t> s = outputs.recording.take();
    ASSERT_GT(s.size(), 2u);
    EXPECT_EQ(outputs.recording.rate, 8000);
    EXPECT_NEAR(seconds_of(s.front()), 2.0, 0.01) << "the first sample is the one at 2 s";
    EXPECT_EQ(s[0], s[1]) << "mono on both sides";
    // Samples are interleaved in pairs, so size - 2 is the left side of the last frame. The
    // tolerance is wider than at the start because the block holding the end point is played
    // whole.
    EXPECT_NEAR(seconds_of(s[s.size() - 2]), 5.0, 0.15) << "the last block is the one holding 5 s";
    // Both fit 25 frames a second on the whole seconds: 2 x 25 = 50 and 5 x 25 = 125.
    EXPECT_EQ(player.startFrame(), 50);
    EXPECT_EQ(player.endFrame(), 125);
}

TEST_F(SoundPlayer, SoundOnlyAtNormalSpeed) {
    AudioPlayback player;
    // The recorder drains at once, so the eight-second clip could run out long before the checks
    // are done; looping keeps sound coming.
    player.setLoop(true);
    player.play(ramp_clip(), 1.0f);
    auto recorded_after = [this](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return outputs.recording.take().size();
    };
    ASSERT_GT(recorded_after(300), 0u) << "playing at speed 1";
    for (float speed : {0.5f, -1.0f, 0.0f}) {
        player.setSpeed(speed);
        // The first 200 ms let writes already under way arrive. Only then must the size stay
        // unchanged for another 300 ms.
        const size_t before = recorded_after(200);
        EXPECT_EQ(recorded_after(300), before) << "silent at speed " << speed;
        player.setSpeed(1.0f);
        EXPECT_GT(recorded_after(300), before) << "back at speed 1 after " << speed;
    }
}

TEST_F(SoundPlayer, ALoopWithoutAudioEndsInsteadOfSeekingForEver) {
    // A file that opens as audio but holds not one block.
    const QString empty = test_media().make("silent_none.wav", {"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-frames:a", "0", "-c:a", "pcm_s16le"});
    AudioPlayback player;
    const auto stops = watch(player);
    player.setLoop(true);
    player.play(empty, 1.0f);
    EXPECT_TRUE(waitStopped(stops, 3000));
    EXPECT_TRUE(outputs.recording.take().empty());
}

TEST_F(SoundPlayer, ALoopedRangeComesBackToItsStart) {
    AudioPlayback player;
    const auto stops = watch(player);
    player.setLoop(true);
    player.play(ramp_clip(), 1, 2, 1.0f);
    QElapsedTimer t;
    t.start();
    size_t starts = 0;
    while (t.elapsed() < 5000 && starts < 3) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const std::vector<int16_t> s = outputs.recording.take();
        // Counted afresh on every pass, since take() returns the whole recording. A restart is a
        // left sample more than half a second earlier than the one before it, as in the fall from
        // about 2 s to 1 s.
        starts = 0;
        for (size_t i = 2; i < s.size(); i += 2)
            if (seconds_of(s[i]) < seconds_of(s[i - 2]) - 0.5) ++starts;
    }
    EXPECT_GE(starts, 2u) << "the ramp restarted at 1 s at least twice";
    player.setLoop(false);
    player.stop();
    EXPECT_TRUE(waitStopped(stops));
}

// The sound server drops the output while a file plays: the stream opens a new output and the
// file plays on to its end, rather than hanging silent until another file is chosen.
TEST_F(SoundPlayer, AnOutputThatFailsFatallyIsReplacedAndTheFilePlaysOn) {
    // The third write is still accepted and the output fails just after it, so the failure lands
    // in the middle of the range.
    outputs.first_fails_after = 3;
    AudioPlayback player;
    const auto stops = watch(player);
    player.play(ramp_clip(), 0, 3, 1.0f);
    ASSERT_TRUE(waitStopped(stops)) << "the range plays out and the player stops";
    EXPECT_EQ(outputs.opens.load(), 2) << "one new output after the failure";
    const std::vector<int16_t> s = outputs.recording.take();
    ASSERT_GT(s.size(), 2u);
    EXPECT_NEAR(seconds_of(s[s.size() - 2]), 3.0, 0.15) << "the last block is the one holding the end point";
}

// Runs the event loop for a while.
void spin_ms(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

TEST_F(SoundPlayer, AStopPlaysOutWhatIsQueuedAndAStopWhenStoppedDoesNothing) {
    AudioPlayback player;
    const auto stops = watch(player);
    player.play(ramp_clip(), 1.0f);
    spin_ms(200);
    ASSERT_GT(outputs.recording.take().size(), 0u) << "playing";
    player.stop();
    ASSERT_TRUE(waitStopped(stops)) << "the queued audio plays out, then the player reports the end";
    const size_t played = outputs.recording.take().size();
    // The clip lasts 8 s, so a last sample below 7 s shows that the stop cut it short.
    EXPECT_LT(seconds_of(outputs.recording.take().back()), 7.0) << "it did not play the file to its end";
    player.stop();
    spin_ms(300);
    EXPECT_EQ(stops->load(), 1) << "stopping a stopped player reports nothing";
    EXPECT_EQ(outputs.recording.take().size(), played);
}

// A paused file stopped and another played at once (a layer's next file): the first file's end
// is not reported, since it would end the second file's layer.
TEST_F(SoundPlayer, TheEndOfAFileReplacedByANewerPlayIsNotReported) {
    AudioPlayback player;
    const auto stops = watch(player);
    // Set before play, so the first file never sounds and is still paused when it is stopped.
    player.setSpeed(0.0f);
    player.play(ramp_clip(), 1.0f);
    spin_ms(200);
    player.stop();
    player.play(ramp_clip(), 1.0f);
    spin_ms(400);
    EXPECT_EQ(stops->load(), 0);
    player.stop();
    EXPECT_TRUE(waitStopped(stops)) << "the newer file's own stop is reported";
}

TEST_F(SoundPlayer, FilesOfTwoRatesEachKeepTheirOutput) {
    const QString at44 = test_media().make("rate44.wav", {"-f", "lavfi", "-i", "sine=f=440:r=44100:d=1", "-c:a", "pcm_s16le"});
    const QString at48 = test_media().make("rate48.wav", {"-f", "lavfi", "-i", "sine=f=440:r=48000:d=1", "-c:a", "pcm_s16le"});
    AudioPlayback player;
    const struct {
        const QString& file;
        int opens;
    } plays[] = {{at44, 1}, {at48, 2}, {at44, 2}, {at48, 2}};
    // The expected numbers are running totals: each rate adds one output at its first use, and
    // going back to 44100 or 48000 leaves the total at 2.
    for (const auto& p : plays) {
        player.play(p.file, 1.0f);
        spin_ms(150);
        EXPECT_EQ(outputs.opens.load(), p.opens) << "an output for each rate, made once";
    }
}

TEST_F(SoundPlayer, MetersAreOffAtGainZeroAndWhileDisabled) {
    // Before the player, which reports its meters off as it goes.
    std::mutex m;
    std::vector<std::pair<float, float>> levels;
    AudioPlayback player;
    QObject::connect(&player, &AudioPlayback::audioLevel, [&](int, float l, float r) {
        std::lock_guard<std::mutex> lock(m);
        levels.push_back({l, r});
    });
    auto take = [&] {
        std::lock_guard<std::mutex> lock(m);
        // Unlike the recording's take(), this one empties the list, so each check sees only the
        // levels reported since the last.
        return std::exchange(levels, {});
    };
    player.setLoop(true);
    player.play(ramp_clip(), 0.0f);
    spin_ms(300);
    ASSERT_GT(outputs.recording.take().size(), 0u) << "written, silent";
    std::vector<std::pair<float, float>> seen = take();
    ASSERT_FALSE(seen.empty());
    for (const auto& l : seen) EXPECT_EQ(l, std::make_pair(-1.0f, -1.0f)) << "gain 0: meters off";
    player.setVolume(1.0f);
    spin_ms(300);
    seen = take();
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const auto& l) { return l.first > 0; })) << "meters on";
    player.setSpeed(0.5f);   // not audible: the stream is disabled
    spin_ms(100);
    // Throws away levels reported before the speed change took effect; one left over would fail
    // the check for -1 below.
    take();
    const size_t written = outputs.recording.take().size();
    spin_ms(300);
    seen = take();
    // An empty list passes as well: a disabled stream may report its meters off or report nothing.
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const auto& l) { return l.first == -1.0f; }))
        << "disabled: meters off";
    EXPECT_EQ(outputs.recording.take().size(), written) << "and nothing written";
}

// The number carries the device's position or the volume and is 0 for the other kinds. Only param1
// sets the volume; param2 and a text that is neither a command nor an audio file ask for nothing.
TEST(CueAudioText, ReadsWhatAStepAsksFor) {
    struct Case {
        const char* text;
        CueAudioCommand::Kind kind;
        int number;
    } cases[] = {{"", CueAudioCommand::none, 0},      {"bell.wav", CueAudioCommand::play, 0},
                 {"STOP", CueAudioCommand::stop, 0},  {"close", CueAudioCommand::close, 0},
                 {"dev2", CueAudioCommand::device, 2}, {"param1,40", CueAudioCommand::volume, 40},
                 {"param2,40", CueAudioCommand::none, 0}, {"nothing", CueAudioCommand::none, 0}};
    for (const Case& k : cases) {
        const CueAudioCommand c = parse_cue_audio_text(k.text);
        EXPECT_EQ(c.kind, k.kind) << k.text;
        EXPECT_EQ(c.number, k.number) << k.text;
    }
}

// Global because the mirror is a plain function and can carry no state of its own.
std::vector<std::string> logged_lines;
void keep_log_line(bool, const char* format, va_list args) {
    char line[256];
    // Longer lines are cut to 255 characters and still end in a null.
    std::vsnprintf(line, sizeof line, format, args);
    logged_lines.push_back(line);
}

// A step's audio texts on one playback's player, each logged as it is read: volume and stop need
// a player there already, close drops it.
TEST_F(SoundPlayer, StepAudioTextsStopCloseAndSetTheVolumeOfThePlayerThere) {
    constexpr uint16_t p = 3;
    close_cue_audio_players();
    set_console_log_mirror(&keep_log_line);
    logged_lines.clear();
    // The rows run in order on one playback and build on each other: "param1,40" gives 0 while
    // there is no player and 1 once "dev0" has made one, and the second "close" finds nothing left
    // to delete.
    struct Case {
        const char* text;
        int result;
        bool player_after;
        const char* logged;   // a further line logged, "" none
    } cases[] = {
        {"stop", 0, false, ""},   {"param1,40", 0, false, ""},
        {"dev0", 0, true, ""},    {"param1,40", 1, true, ""},
        {"STOP", 1, true, ""},    {"close", 0, false, "deleting pb_audio_playback"},
        {"close", 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        logged_lines.clear();
        EXPECT_EQ(parse_audio_data(p, c.text), c.result);
        EXPECT_EQ(playback_state.audio_player[p] != nullptr, c.player_after);
        std::vector<std::string> wanted = {std::string("parse_audio_data(") + c.text + ")"};
        if (c.logged[0]) wanted.push_back(c.logged);
        EXPECT_EQ(logged_lines, wanted);
    }
    set_console_log_mirror(nullptr);
    close_cue_audio_players();
}

}  // namespace
