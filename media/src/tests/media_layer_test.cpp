// A media layer driven by the frame clock on a fake time: which decoded frames it hands its pixel
// layer, and when; the master choice between layers of different rates; loads that overlap.
#include "media/src/engine.h"
#include "media/src/audio_sink.h"
#include "media/src/media_layer.h"
#include "media/src/layer_controllers.h"
#include "media/library/media_index.h"
#include "media/src/tests/engine_events.h"
#include "media/src/tests/media_log_capture.h"
#include "media/src/tests/thread_nice.h"
#include "media/src/tests/test_media.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <mutex>
#include <vector>

namespace {

struct FakeTime : TimeSource {
    TimeMs now = 0;
    TimeMs timeMs() override { return now; }
};

// Records every picture the layer uploads, with the fake time of the upload.
struct RecordingSink : IPixelLayer {
    FakeTime* time;
    std::vector<std::pair<FrameNumber, TimeSource::TimeMs>> uploads;
    bool enabled = false;
    explicit RecordingSink(FakeTime* t) : time(t) {}
    bool isEnabled() const override { return enabled; }
    void setEnabled(bool on) override { enabled = on; }
    void render(const QMatrix4x4&, SequenceNumber) override {}
    void setMask(const QString&) override {}
    void newFrame(const Frame& f) override { uploads.push_back({f.index, time->now}); }
    void updatePhysicalFx(TimeSource::TimeMs) override {}
    void setImageIntensity(float) override {}
    void setMaskIntensity(float) override {}
    void setInvertMask(bool) override {}
    void setMaskMatrix(const QMatrix4x4&) override {}
    void setColourFx(float, float, float, int, int, int, int) override {}
    void setBlend(int) override {}
    void setPhysicalFx(int, int, int, int) override {}
    void setTile(int) override {}
    QSize maskSize() const override { return {0, 0}; }
    float imageIntensity() const override { return 1; }
};

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "media_layer_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The frame clock and the output, as the window and the shell wire them, on one thread.
struct Stage : EngineEvents {
    FakeTime time;
    std::vector<MediaLayer*> layers;
    Engine clock{50.0f, &time, 0};
    SequenceNumber render_due = 0;
    bool swap_due = false;
    // How long the output takes to present a frame (0: at once).
    int present_delay_ms = 0;
    TimeSource::TimeMs present_at = 0;

    Stage() { relay_engine_events(clock, this); }

    void prepareFrame(SequenceNumber s, LayerIndex l) override {
        for (MediaLayer* m : layers) m->prepareFrame(s, l);
    }
    void skipFrame(SequenceNumber s, LayerIndex l) override {
        for (MediaLayer* m : layers) m->skipFrame(s, l);
    }
    void currentFrame(SequenceNumber s) override {
        for (MediaLayer* m : layers) m->currentFrame(s);
    }
    void render(SequenceNumber s) override { render_due = s; }
    void swapBuffer(SequenceNumber) override {
        swap_due = true;
        present_at = time.now + present_delay_ms;
    }

    void add(MediaLayer& layer) {
        layers.push_back(&layer);
        clock.registerLayer(&layer.context());
        QObject::connect(&layer, &MediaLayer::speedChange,
                         [this](const LayerContext& c, float period) { clock.speedChange(c, period); });
    }
    void settle() {
        for (MediaLayer* m : layers) m->flushDecoder();
        application().processEvents();
    }
    void run_ms(int ms) {
        for (int i = 0; i < ms; ++i) {
            ++time.now;
            clock.millisecond();
            settle();
            if (render_due) {
                for (MediaLayer* m : layers) m->render(QMatrix4x4(), render_due);
                render_due = 0;
            }
            if (swap_due && time.now >= present_at) {
                swap_due = false;
                clock.verticalSynch();
            }
        }
    }
    bool wait_opened(MediaLayer& layer) {
        for (int i = 0; i < 500 && layer.mediaMode() == NO_MEDIA; ++i) {
            settle();
            QThread::msleep(2);
        }
        return layer.mediaMode() != NO_MEDIA;
    }
};

QString clip(const char* name, int rate, int frames) {
    return test_media().make(name, {"-f", "lavfi", "-i", QString("testsrc=size=64x48:rate=%1").arg(rate), "-frames:v",
                                    QString::number(frames), "-c:v", "mjpeg"});
}

// The layer on the stage with a recording pixel layer, the clock rendering, intensity full.
RecordingSink* play_on(Stage& stage, MediaLayer& layer) {
    auto* sink = new RecordingSink(&stage.time);
    layer.setPixelSink(sink);
    stage.add(layer);
    stage.clock.reset();
    stage.clock.enableRendering(true);
    layer.setLevel(1);
    return sink;
}

}  // namespace

struct MediaLayerQueueProbe {
    static void queue(MediaLayer& layer, SequenceNumber sequence, FrameNumber index) {
        layer.newFrame(Frame(sequence, index, CONTINUE, 1.0f));
    }
    static void queue(MediaLayer& layer, const Frame& frame) { layer.newFrame(frame); }
};

namespace {

// The frame drawn for an output frame, from a queue of decoded frames (sequence numbers): which is
// drawn, how many stay, and what the log says.
struct QueueCase {
    std::vector<SequenceNumber> queued;
    SequenceNumber output;
    FrameNumber drawn;
    size_t left;
    const char* line;
};

void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.line; }

class MediaLayerQueue : public testing::TestWithParam<QueueCase> {};

TEST_P(MediaLayerQueue, TheFrameDueIsDrawnAndSupersededOnesGo) {
    application();
    MediaLogCapture log({LogCategory::V});
    const QueueCase& c = GetParam();
    FakeTime time;
    MediaLayer layer(media_layer_context(0));
    auto* sink = new RecordingSink(&time);
    layer.setPixelSink(sink);
    // Each frame's index is its sequence number, so the upload names the frame drawn.
    for (SequenceNumber s : c.queued) MediaLayerQueueProbe::queue(layer, s, FrameNumber(s));
    layer.render(QMatrix4x4(), c.output);
    ASSERT_EQ(sink->uploads.size(), 1u);
    EXPECT_EQ(sink->uploads[0].first, c.drawn);
    EXPECT_EQ(layer.queueLength(), c.left);
    EXPECT_FALSE(log.matching(c.line).empty()) << c.line;
    // Drawn again for the same output frame: not uploaded again.
    layer.render(QMatrix4x4(), c.output);
    EXPECT_EQ(sink->uploads.size(), 1u);
    layer.waitThreads();
}

INSTANTIATE_TEST_SUITE_P(
    Queue, MediaLayerQueue,
    testing::Values(QueueCase{{10, 11, 12}, 11, 11, 2, "CONTINUE with frame"},
                    QueueCase{{10, 12}, 11, 10, 2, "rendering old frame CONTINUE"},
                    QueueCase{{12}, 11, 12, 1, "rendering future frame CONTINUE"},
                    QueueCase{{11, 11}, 11, 11, 1, "MediaLayer::newFrame() dropping"}),
    [](const testing::TestParamInfo<QueueCase>& info) {
        std::string name = "queued";
        for (SequenceNumber s : info.param.queued) name += "_" + std::to_string(s);
        return name + "_output_" + std::to_string(info.param.output);
    });

}  // namespace

// Linux ignores QThread's priorities: the layer's threads must carry their weight as nice values.
TEST(MediaLayer, ItsVideoThreadRunsLowAndItsAudioThreadAboveNormal) {
    application();
    MediaLayer layer(media_layer_context(2));
    EXPECT_EQ(wait_for_nice("video_3", 5), 5);   // lowering is always allowed
    if (geteuid() == 0) {
        EXPECT_EQ(wait_for_nice("audio_3", -15), -15);
    }
    layer.quitThreads();
    layer.waitThreads();
}

TEST(MediaLayer, ATenFrameLoopUploadsEachFrameInTurnEveryFortyMilliseconds) {
    application();
    MediaLogCapture log;
    Stage stage;
    MediaLayer layer(media_layer_context(0));
    RecordingSink* sink = play_on(stage, layer);
    layer.load(clip("ten.avi", 25, 10), 0, 9, LOOP_MODE, 1.0f);
    ASSERT_TRUE(stage.wait_opened(layer));
    stage.run_ms(1000);

    ASSERT_GE(sink->uploads.size(), 20u);
    for (size_t k = 0; k < 20; ++k) EXPECT_EQ(sink->uploads[k].first, FrameNumber(k % 10)) << k;
    // The first picture stays up while the clock hands mastership from its own 50 ms slot to the
    // layer; from then on one picture every 40 ms.
    for (size_t k = 2; k < 20; ++k) EXPECT_EQ(sink->uploads[k].second - sink->uploads[k - 1].second, 40) << k;
    layer.waitThreads();
}

TEST(MediaLayer, AThirtyFramesASecondLayerIsMasterOverATwentyFiveOne) {
    application();
    MediaLogCapture log;
    Stage stage;
    MediaLayer slow(media_layer_context(0)), fast(media_layer_context(1));
    slow.setPixelSink(new RecordingSink(&stage.time));
    fast.setPixelSink(new RecordingSink(&stage.time));
    stage.add(slow);
    stage.add(fast);
    stage.clock.reset();
    stage.clock.enableRendering(true);
    slow.setLevel(1);
    fast.setLevel(1);
    slow.load(clip("slow.avi", 25, 10), 0, 9, LOOP_MODE, 1.0f);
    fast.load(clip("fast.avi", 30, 10), 0, 9, LOOP_MODE, 1.0f);
    ASSERT_TRUE(stage.wait_opened(slow));
    ASSERT_TRUE(stage.wait_opened(fast));
    stage.run_ms(200);
    EXPECT_EQ(stage.clock.masterIndex(), 1);
    slow.waitThreads();
    fast.waitThreads();
}

TEST(MediaLayer, ALoadDuringAnOpenIsRunWhenTheOpenEnds) {
    application();
    MediaLogCapture log;
    Stage stage;
    MediaLayer layer(media_layer_context(0));
    layer.setPixelSink(new RecordingSink(&stage.time));
    stage.add(layer);
    const QString first = clip("first.avi", 25, 10), second = clip("second.avi", 30, 10);
    layer.load(first, 0, 9, LOOP_MODE, 1.0f);
    layer.load(second, 0, 9, LOOP_MODE, 1.0f);   // the first open is still out
    EXPECT_EQ(log.matching("Can't open '").size(), 1u);
    for (int i = 0; i < 500 && (layer.opening() || layer.mediaMode() == NO_MEDIA); ++i) {
        stage.settle();
        QThread::msleep(2);
    }
    stage.settle();
    for (int i = 0; i < 500 && layer.opening(); ++i) {
        stage.settle();
        QThread::msleep(2);
    }
    // The layer ends on the medium asked for last.
    EXPECT_EQ(layer.mediaMode(), VIDEO_ONLY);
    EXPECT_FALSE(log.matching("second.avi' mjpeg").empty());
    layer.waitThreads();
}

namespace {

// A sound device that plays on the test's clock: what was written drains at the sample rate as
// the clock runs. Each write notes the clock and how much was still waiting, so every sample's
// time of sounding is known.
struct ClockedAudio : AudioOutputs {
    struct Write {
        int64_t at_ms;
        int waiting_frames;
        std::vector<int16_t> samples;
    };
    struct Sink : AudioSink {
        ClockedAudio& owner;
        int rate, buffer;
        int pending = 0;   // bytes
        int64_t last_ms = -1;
        QAudio::State st = QAudio::IdleState;
        Sink(ClockedAudio& o, const AudioSinkFormat& f) : owner(o), rate(f.rate), buffer(f.bufferBytes) {}
        void advance() const {
            auto* self = const_cast<Sink*>(this);
            const int64_t now = owner.now_ms.load();
            if (self->last_ms >= 0) self->pending = std::max<int64_t>(0, pending - (now - last_ms) * rate / 1000 * 4);
            self->last_ms = now;
        }
        qint64 write(const char* data, qint64 bytes) override {
            advance();
            const qint64 taken = std::min<qint64>(bytes, buffer - pending);
            std::lock_guard<std::mutex> lock(owner.mutex);
            Write w{owner.now_ms.load(), pending / 4, std::vector<int16_t>(size_t(taken / 2))};
            if (taken >= 2) std::memcpy(w.samples.data(), data, size_t(taken / 2) * 2);   // a full buffer takes nothing
            owner.writes.push_back(std::move(w));
            pending += int(taken);
            if (taken > 0 && st != QAudio::ActiveState) {
                st = QAudio::ActiveState;
                if (stateChanged) stateChanged(st);
            }
            return taken;
        }
        int bytesFree() const override {
            advance();
            return buffer - pending;
        }
        int bufferSize() const override { return buffer; }
        int periodSize() const override { return rate / 100 * 4; }   // 10 ms
        QAudio::State state() const override { return st; }
        QAudio::Error error() const override { return QAudio::NoError; }
        void stop() override { st = QAudio::StoppedState; }
        bool restart(const AudioSinkFormat& f) override {
            buffer = f.bufferBytes;
            owner.buffer_bytes = f.bufferBytes;
            pending = 0;
            last_ms = -1;
            st = QAudio::IdleState;
            return true;
        }
    };
    std::atomic<int64_t> now_ms{0};
    std::mutex mutex;
    std::vector<Write> writes;
    int rate = 0;
    std::vector<int> opened;   // the device of every sink opened
    QStringList available() override { return {"clocked", "second"}; }
    QString defaultDevice() override { return "clocked"; }
    std::atomic<int> refused_rate{0};   // a rate the device does not play
    std::atomic<int> buffer_bytes{0};   // the buffer of the last output opened or started again
    bool supports(int, int r) override { return r != refused_rate; }
    QString supportedRates(int) override { return {}; }
    std::atomic<int> opens{0};
    std::unique_ptr<AudioSink> open(int index, const AudioSinkFormat& f) override {
        ++opens;
        buffer_bytes = f.bufferBytes;
        {
            std::lock_guard<std::mutex> lock(mutex);
            opened.push_back(index);
        }
        rate = f.rate;
        return std::make_unique<Sink>(*this, f);
    }
    // When the first sample louder than the threshold sounds, in clock milliseconds; -1 if none.
    double firstLoudMs(int threshold) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const Write& w : writes)
            for (size_t i = 0; i < w.samples.size(); i += 2)
                if (std::abs(int(w.samples[i])) > threshold)
                    return double(w.at_ms) + double(w.waiting_frames + int(i / 2)) * 1000.0 / rate;
        return -1;
    }
};

}  // namespace

TEST(MediaLayer, TheBeepSoundsWithinOneFrameOfTheFlash) {
    application();
    MediaLogCapture log;
    ClockedAudio audio;
    set_audio_outputs(&audio);
    // Black pictures that turn white at 1 s, silence that turns to a 1 kHz beep at 1 s.
    const QString file = test_media().make(
        "beep_flash.mov",
        {"-f", "lavfi", "-i", "color=c=black:s=64x48:r=25:d=3,drawbox=c=white:t=fill:enable='gte(t,1)'", "-f", "lavfi",
         "-i", "aevalsrc='if(gte(t,1),0.8*sin(2*PI*1000*t),0)':s=48000:d=3", "-c:v", "mjpeg", "-c:a", "pcm_s16le",
         "-shortest"});
    {
        Stage stage;
        MediaLayer layer(media_layer_context(0));
        RecordingSink* sink = play_on(stage, layer);
        layer.setGainPan(1, 0.5f);
        layer.load(file, 0, 74, ONCE, 1.0f);
        ASSERT_TRUE(stage.wait_opened(layer));
        EXPECT_EQ(layer.mediaMode(), VIDEO_AND_AUDIO);
        for (int ms = 0; ms < 2000; ++ms) {
            stage.run_ms(1);
            audio.now_ms = stage.time.now;
            layer.flushAudio();
        }
        const auto flash = std::find_if(sink->uploads.begin(), sink->uploads.end(),
                                        [](const auto& u) { return u.first == 25; });
        ASSERT_NE(flash, sink->uploads.end()) << "the flash frame was shown";
        const double beep = audio.firstLoudMs(5000);
        ASSERT_GE(beep, 0) << "the beep was written";
        EXPECT_NEAR(beep, double(flash->second), 40.0) << "within one frame of the flash";
        layer.waitThreads();
    }
    set_audio_outputs(nullptr);
}

// A speed change that comes and goes between two frames silences the sound for a moment; it then
// plays on from the picture shown, following the pictures again.
TEST(MediaLayer, AfterASpeedChangeAndBackTheSoundPlaysOn) {
    application();
    MediaLogCapture log;
    ClockedAudio audio;
    set_audio_outputs(&audio);
    const QString file = test_media().make(
        "speed_back.mov", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=4", "-f", "lavfi", "-i",
                           "sine=f=440:r=48000:d=4", "-c:v", "mjpeg", "-c:a", "pcm_s16le", "-shortest"});
    {
        Stage stage;
        MediaLayer layer(media_layer_context(0));
        RecordingSink* sink = play_on(stage, layer);
        layer.setGainPan(1, 0.5f);
        layer.load(file, 0, 99, ONCE, 1.0f);
        ASSERT_TRUE(stage.wait_opened(layer));
        auto run = [&](int ms) {
            for (int i = 0; i < ms; ++i) {
                stage.run_ms(1);
                audio.now_ms = stage.time.now;
                layer.flushAudio();
            }
        };
        run(600);
        layer.setSpeed(2.0f);
        layer.setSpeed(1.0f);
        const TimeSource::TimeMs changed = stage.time.now;
        run(1200);
        layer.waitThreads();
        std::lock_guard<std::mutex> lock(audio.mutex);
        ASSERT_FALSE(audio.writes.empty());
        EXPECT_GT(audio.writes.back().at_ms, changed + 1000) << "the sound plays on";
        EXPECT_TRUE(std::any_of(sink->uploads.begin(), sink->uploads.end(),
                                [&](const auto& u) { return u.second > changed + 1000; }))
            << "and the pictures with it";
    }
    set_audio_outputs(nullptr);
}

TEST(MediaLayer, ASoundOnlyFilePlaysThroughItsPlayerAndReportsItsPositionInTwentyFifths) {
    application();
    MediaLogCapture log;
    ClockedAudio audio;
    set_audio_outputs(&audio);
    const QString file = test_media().make("layer_sound.wav", {"-f", "lavfi", "-i", "sine=f=500:r=8000:d=4", "-c:a", "pcm_s16le"});
    {
        MediaLayer layer(media_layer_context(2));
        std::vector<PlaybackStatus> statuses;
        QObject::connect(&layer, &MediaLayer::playbackStatus,
                         [&](LayerIndex, const PlaybackStatus& s, float) { statuses.push_back(s); });
        layer.setLevel(1);
        layer.setGainPan(1, 0.5f);
        emit layer.setAudioDevice(1);   // chosen before the file's player exists
        layer.load(file, 0, 100, ONCE, 1.0f);   // frames of 1/25 s: 0 to 4 s
        EXPECT_EQ(layer.mediaMode(), AUDIO_ONLY) << "no decoder open to wait for";
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000 && (statuses.empty() || statuses.back().current < 50)) {
            audio.now_ms += 25;   // the device plays five times faster than the loop sleeps
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        ASSERT_FALSE(statuses.empty());
        const PlaybackStatus& s = statuses.back();
        EXPECT_EQ(s.name, "layer_sound.wav");
        EXPECT_GE(s.current, 50u) << "two seconds in, counted at 25 a second";
        EXPECT_GE(layer.timeHundredths(), s.current * 4) << "its time in hundredths";
        EXPECT_LT(layer.timeHundredths(), s.current * 4 + 4);
        EXPECT_EQ(s.end, 100u);
        EXPECT_EQ(s.count, 100u);
        EXPECT_GT(audio.firstLoudMs(1000), -1) << "the tone reached the device";
        {
            std::lock_guard<std::mutex> lock(audio.mutex);
            ASSERT_FALSE(audio.opened.empty());
            for (int d : audio.opened) EXPECT_EQ(d, 1) << "on the output chosen";
        }
        layer.waitThreads();
    }
    set_audio_outputs(nullptr);
}

// File and Speed in one block: a sound-only file sounds only when loaded at speed 1, as a movie's
// sound does; at another speed it waits silent for the speed to come back to 1.
TEST(MediaLayer, ASoundOnlyFileLoadedAtAnotherSpeedThanOneStaysSilent) {
    application();
    MediaLogCapture log;
    ClockedAudio audio;
    set_audio_outputs(&audio);
    const QString file = test_media().make("speed_tone.wav", {"-f", "lavfi", "-i", "sine=f=500:r=8000:d=8", "-c:a", "pcm_s16le"});
    {
        MediaLayer layer(media_layer_context(0));
        layer.setLevel(1);
        layer.setGainPan(1, 0.5f);
        auto spin = [&](int ms) {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < ms) {
                audio.now_ms += 25;
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                QThread::msleep(5);
            }
        };
        // The loudest sample written in a while, once what the load before left has gone.
        auto loudest_after = [&](const std::function<void()>& act) {
            act();
            spin(150);
            size_t from;
            {
                std::lock_guard<std::mutex> lock(audio.mutex);
                from = audio.writes.size();
            }
            spin(400);
            std::lock_guard<std::mutex> lock(audio.mutex);
            int loudest = 0;
            for (size_t k = from; k < audio.writes.size(); ++k)
                for (int16_t v : audio.writes[k].samples) loudest = std::max(loudest, std::abs(int(v)));
            return loudest;
        };
        const struct {
            float speed;
            bool heard;
        } loads[] = {{1.0f, true}, {4.0f, false}, {1.0f, true}, {0.0f, false}, {0.5f, false}, {1.0f, true}};
        for (const auto& l : loads) {
            const int loudest = loudest_after([&] { layer.load(file, 0, 200, LOOP_MODE, l.speed); });
            if (l.heard)
                EXPECT_GT(loudest, 1000) << "loaded at speed " << l.speed;
            else
                EXPECT_EQ(loudest, 0) << "loaded at speed " << l.speed;
        }
        EXPECT_GT(loudest_after([&] { layer.setSpeed(1.0f); }), 1000) << "the speed back at 1 after a silent load";
        layer.waitThreads();
    }
    set_audio_outputs(nullptr);
}

// The layer's audio pan (Audio pan channel, sent only when it changes) holds for a sound-only
// file from its first sample, through an intensity change and into the next file.
TEST(MediaLayer, ASoundOnlyFileKeepsTheLayersPanThroughLevelChangesAndNewFiles) {
    application();
    MediaLogCapture log;
    ClockedAudio audio;
    set_audio_outputs(&audio);
    const QString a = test_media().make("pan_a.wav", {"-f", "lavfi", "-i", "sine=f=500:r=8000:d=4", "-c:a", "pcm_s16le"});
    const QString b = test_media().make("pan_b.wav", {"-f", "lavfi", "-i", "sine=f=700:r=8000:d=4", "-c:a", "pcm_s16le"});
    {
        MediaLayer layer(media_layer_context(0));
        layer.setLevel(1);
        layer.setGainPan(1, 0.0f);   // hard left
        size_t seen = 0;
        // Plays on for a while; the loudest left and right samples written meanwhile.
        auto play_on = [&] {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 400) {
                audio.now_ms += 25;
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                QThread::msleep(5);
            }
            std::lock_guard<std::mutex> lock(audio.mutex);
            int left = 0, right = 0;
            for (; seen < audio.writes.size(); ++seen)
                for (size_t i = 0; i + 1 < audio.writes[seen].samples.size(); i += 2) {
                    left = std::max(left, std::abs(int(audio.writes[seen].samples[i])));
                    right = std::max(right, std::abs(int(audio.writes[seen].samples[i + 1])));
                }
            return std::make_pair(left, right);
        };
        const struct Step {
            const char* what;
            std::function<void()> act;
        } steps[] = {
            {"first file", [&] { layer.load(a, 0, 100, ONCE, 1.0f); }},
            {"intensity lowered", [&] { layer.setLevel(0.6f); }},
            {"next file", [&] { layer.load(b, 0, 100, ONCE, 1.0f); }},
        };
        for (const Step& s : steps) {
            s.act();
            const auto [left, right] = play_on();
            EXPECT_GT(left, 2000) << s.what << ": the tone plays on the left";
            EXPECT_LE(right, 1) << s.what << ": nothing on the right";
        }
        layer.waitThreads();
    }
    set_audio_outputs(nullptr);
}

namespace {

struct SlowOutputCase {
    const char* name;
    const char* codec;
};
void PrintTo(const SlowOutputCase& c, std::ostream* out) { *out << c.codec; }

class MediaLayerSlowOutput : public ::testing::TestWithParam<SlowOutputCase> {};

}  // namespace

// The output presents a frame only every 200 ms, a fifth of the movie's rate: the pictures keep
// the movie's pace on the frame clock, the ones between dropped, and the sound follows the
// pictures: each one drawn reaches the audio stream with its times and without its picture.
TEST_P(MediaLayerSlowOutput, ThePicturesKeepTheMoviesPaceAndTheSoundFollowsThem) {
    application();
    MediaLogCapture log;
    ClockedAudio audio;
    set_audio_outputs(&audio);
    const SlowOutputCase c = GetParam();
    const QString file = test_media().make(
        QString("slow_output_%1").arg(c.name),
        {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=4", "-f", "lavfi", "-i", "sine=f=440:r=48000:d=4",
         "-c:v", "mjpeg", "-c:a", c.codec, "-shortest"});
    {
        Stage stage;
        stage.present_delay_ms = 200;
        MediaLayer layer(media_layer_context(0));
        RecordingSink* sink = play_on(stage, layer);
        struct Followed {
            int64_t start_us;
            bool picture;
        };
        std::vector<Followed> followed;
        QObject::connect(&layer, &MediaLayer::renderingVideoFrame,
                         [&](const Frame& f) { followed.push_back({f.startUs, f.picture != nullptr}); });
        layer.setGainPan(1, 0.5f);
        layer.load(file, 0, 99, ONCE, 1.0f);
        ASSERT_TRUE(stage.wait_opened(layer));
        ASSERT_EQ(layer.mediaMode(), VIDEO_AND_AUDIO);
        for (int ms = 0; ms < 3000; ++ms) {
            stage.run_ms(1);
            audio.now_ms = stage.time.now;
            layer.flushAudio();
        }
        layer.waitThreads();

        ASSERT_GE(sink->uploads.size(), 5u);
        const auto [first_frame, first_at] = sink->uploads.front();
        FrameNumber most_dropped = 0;
        for (size_t k = 1; k < sink->uploads.size(); ++k) {
            const auto [frame, at] = sink->uploads[k];
            // The movie's frame due at that clock time, give or take one slow output frame.
            const double due = double(first_frame) + double(at - first_at) / 40.0;
            EXPECT_NEAR(double(frame), due, 6.0) << "frame " << frame << " at " << at;
            most_dropped = std::max(most_dropped, frame - sink->uploads[k - 1].first);
        }
        EXPECT_GE(most_dropped, 3u) << "pictures between were dropped";
        // Every frame drawn went to the sound as its times alone, the frames' own, in order.
        ASSERT_GE(followed.size(), sink->uploads.size());
        for (size_t k = 0; k < followed.size(); ++k) {
            EXPECT_FALSE(followed[k].picture) << k;
            EXPECT_EQ(followed[k].start_us % 40000, 0) << k;
            if (k) {
                EXPECT_GE(followed[k].start_us, followed[k - 1].start_us) << k;
            }
        }
        EXPECT_EQ(followed.back().start_us, int64_t(sink->uploads.back().first) * 40000);
    }
    set_audio_outputs(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Codecs, MediaLayerSlowOutput,
                         ::testing::Values(SlowOutputCase{"s16.mov", "pcm_s16le"}, SlowOutputCase{"u8.mov", "pcm_u8"}),
                         [](const ::testing::TestParamInfo<SlowOutputCase>& i) {
                             return std::string(i.param.codec[4] == 's' ? "S16" : "U8");
                         });

namespace {

// File and Speed as the console sends them: in one DMX frame, or in two a few milliseconds apart
// (the second may come while the file is still opening, or after it opened); clips without sound,
// and clips with sound, which follows the pictures while it is heard.
struct LoadSpeedCase {
    const char* name;
    int gap_ms;   // -1: one frame
    bool sound;
};

void PrintTo(const LoadSpeedCase& c, std::ostream* os) { *os << c.name; }

class MediaLayerLoadSpeed : public testing::TestWithParam<LoadSpeedCase> {};

// The raw Speed channels of a speed (-5 to 5 over 0 to 65535).
uint16_t raw_speed(float s) { return uint16_t(std::lround((double(s) + 5.0) / 10.0 * 65535.0)); }

TEST_P(MediaLayerLoadSpeed, TheLoadTakesTheSpeedAndModeOfItsFrame) {
    application();
    MediaLogCapture log;
    ClockedAudio audio;
    const LoadSpeedCase& c = GetParam();
    if (c.sound) set_audio_outputs(&audio);
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("show/media/010_clips"));
    const char* names[] = {"001_one.avi", "002_two.avi"};
    const char* sound_names[] = {"001_one.mov", "002_two.mov"};
    for (int k = 0; k < 2; ++k) {
        const QString made =
            c.sound ? test_media().make(QString("load_speed_") + sound_names[k],
                                        {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=4", "-f", "lavfi",
                                         "-i", "sine=f=440:r=48000:d=4", "-c:v", "mjpeg", "-c:a", "pcm_s16le",
                                         "-shortest"})
                    : clip(names[k], 25, 10);
        const char* name = c.sound ? sound_names[k] : names[k];
        ASSERT_TRUE(QFile::copy(made, root.filePath(QString("show/media/010_clips/") + name)));
    }
    medialib::MediaLibrary library(root.filePath("show/media/media.idx"), 0);
    const int frames = c.sound ? 100 : 10;
    ASSERT_TRUE(library.add(10, 1, "thumb_010_001.jpg", "one", 64, 48, frames, 25, c.sound ? sound_names[0] : names[0]));
    ASSERT_TRUE(library.add(10, 2, "thumb_010_002.jpg", "two", 64, 48, frames, 25, c.sound ? sound_names[1] : names[1]));

    {
        Stage stage;
        MediaLayer layer(media_layer_context(0));
        RecordingSink* sink = play_on(stage, layer);
        float period = -1;
        QObject::connect(&layer, &MediaLayer::speedChange, [&](const LayerContext&, float p) { period = p; });
        MediaLayerController controller(&layer, &library);

        uint8_t block[dmx_block_size] = {};
        block[0] = 255;    // Intensity
        block[21] = 10;    // Folder
        if (c.sound) std::memset(block + 26, 255, 3);   // End frame past the clip's end: it plays whole
        block[40] = 255;   // Audio gain: the sound is heard whenever the speed is 1
        auto set_speed = [&](float s) {
            block[29] = uint8_t(raw_speed(s) >> 8);
            block[30] = uint8_t(raw_speed(s) & 0xff);
        };
        auto send = [&] {
            controller.receive(block, stage.time.now);
            QCoreApplication::processEvents();
        };
        auto run = [&](int ms) {
            for (int i = 0; i < ms; ++i) {
                stage.run_ms(1);
                audio.now_ms = stage.time.now;
                if (c.sound) layer.flushAudio();
            }
        };
        auto loud_since = [&](TimeSource::TimeMs from) {
            std::lock_guard<std::mutex> lock(audio.mutex);
            for (const ClockedAudio::Write& w : audio.writes)
                if (w.at_ms >= from)
                    for (int16_t v : w.samples)
                        if (std::abs(int(v)) > 2000) return true;
            return false;
        };
        set_speed(1);
        // Each speed gives a frame period of its own, but for 4 and 1 (4 steps four frames at a
        // time): those two differ in the sound, which is heard only at speed 1, and are the pair
        // that left it silent, or sounding at speed 4.
        const float speeds[] = {2.5f, 4.0f, 1.0f, 0.5f, 1.25f};
        for (int i = 0; i < 50; ++i) {
            const float speed = speeds[i % 5];
            const PlayMode mode = i % 2 ? ONCE : LOOP_MODE;
            block[22] = uint8_t(1 + i % 2);   // File
            block[31] = uint8_t(mode);
            if (c.gap_ms < 0) {
                set_speed(speed);
                send();
            } else {
                send();
                if (c.gap_ms) QThread::msleep(unsigned(c.gap_ms));
                set_speed(speed);
                send();
            }
            for (int k = 0; k < 1000 && (layer.opening() || layer.mediaMode() == NO_MEDIA); ++k) {
                stage.settle();
                QThread::msleep(1);
            }
            ASSERT_EQ(layer.mediaMode(), c.sound ? VIDEO_AND_AUDIO : VIDEO_ONLY) << "load " << i;
            stage.settle();
            layer.flushAudio();
            FrameStepper expected;
            expected.setSpeed(speed);
            EXPECT_NEAR(period, 1000.0f / (25.0f * expected.rateFactor()), 0.05f) << "load " << i << " at speed " << speed;
            EXPECT_EQ(layer.audioStream().audible(), speed == 1.0f) << "load " << i << " at speed " << speed;
            if (!c.sound) continue;
            // What the operator sees and hears: the pictures at the speed sent, the sound only at 1.
            run(200);
            const size_t before = sink->uploads.size();
            const TimeSource::TimeMs from = stage.time.now;
            run(400);
            ASSERT_GT(sink->uploads.size(), before + 1) << "load " << i;
            const double advanced = double(sink->uploads.back().first) - double(sink->uploads[before].first);
            const double seconds = double(sink->uploads.back().second - sink->uploads[before].second) / 1000.0;
            // The playback's own pace: its frame period, stepping step frames at a time.
            const double pace = 25.0 * double(expected.rateFactor()) * std::max(1u, expected.step);
            EXPECT_NEAR(advanced / seconds, pace, pace * 0.15 + 3.0) << "load " << i << " at speed " << speed;
            EXPECT_EQ(loud_since(from), speed == 1.0f) << "load " << i << " at speed " << speed;
        }
        layer.waitThreads();
    }
    set_audio_outputs(nullptr);
}

INSTANTIATE_TEST_SUITE_P(FileAndSpeed, MediaLayerLoadSpeed,
                         testing::Values(LoadSpeedCase{"one_frame", -1, false},
                                         LoadSpeedCase{"two_frames_at_once", 0, false},
                                         LoadSpeedCase{"two_frames_5ms_apart", 5, false},
                                         LoadSpeedCase{"one_frame_with_sound", -1, true},
                                         LoadSpeedCase{"two_frames_5ms_apart_with_sound", 5, true}),
                         [](const testing::TestParamInfo<LoadSpeedCase>& info) { return std::string(info.param.name); });

// Loads that come while a file opens, the last one back to that file at another speed: the
// pictures and the sound go at the speed of the last load.
struct BackToOpeningCase {
    const char* name;
    float first_speed, last_speed;
};

void PrintTo(const BackToOpeningCase& c, std::ostream* os) { *os << c.name; }

class MediaLayerBackToOpening : public testing::TestWithParam<BackToOpeningCase> {};

TEST_P(MediaLayerBackToOpening, TheSoundGoesAtTheSpeedOfTheLastLoad) {
    application();
    MediaLogCapture log;
    ClockedAudio audio;
    set_audio_outputs(&audio);
    const BackToOpeningCase& c = GetParam();
    const QString movie = test_media().make(
        "back_to_opening.mov", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=4", "-f", "lavfi", "-i",
                                "sine=f=440:r=48000:d=4", "-c:v", "mjpeg", "-c:a", "pcm_s16le", "-shortest"});
    const QString other = clip("back_to_opening_other.avi", 25, 10);
    {
        Stage stage;
        MediaLayer layer(media_layer_context(0));
        RecordingSink* sink = play_on(stage, layer);
        layer.setGainPan(1, 0.5f);
        layer.load(movie, 0, 99, LOOP_MODE, c.first_speed);
        layer.load(other, 0, 9, LOOP_MODE, 1.0f);                // refused: the movie is still opening
        layer.load(movie, 0, 99, LOOP_MODE, c.last_speed);       // and this one takes its place
        for (int i = 0; i < 500 && (layer.opening() || layer.mediaMode() == NO_MEDIA); ++i) {
            stage.settle();
            QThread::msleep(2);
        }
        ASSERT_EQ(layer.mediaMode(), VIDEO_AND_AUDIO);
        layer.flushAudio();
        EXPECT_EQ(layer.audioStream().audible(), c.last_speed == 1.0f);
        auto run = [&](int ms) {
            for (int i = 0; i < ms; ++i) {
                stage.run_ms(1);
                audio.now_ms = stage.time.now;
                layer.flushAudio();
            }
        };
        run(200);
        const size_t before = sink->uploads.size();
        const TimeSource::TimeMs from = stage.time.now;
        run(600);
        layer.waitThreads();
        ASSERT_GT(sink->uploads.size(), before + 1);
        FrameStepper expected;
        expected.setSpeed(c.last_speed);
        const double pace = 25.0 * double(expected.rateFactor()) * std::max(1u, expected.step);
        const double advanced = double(sink->uploads.back().first) - double(sink->uploads[before].first);
        const double seconds = double(sink->uploads.back().second - sink->uploads[before].second) / 1000.0;
        EXPECT_NEAR(advanced / seconds, pace, pace * 0.15 + 3.0) << "the pictures' pace";
        bool loud = false;
        std::lock_guard<std::mutex> lock(audio.mutex);
        for (const ClockedAudio::Write& w : audio.writes)
            if (w.at_ms >= from)
                for (int16_t v : w.samples) loud = loud || std::abs(int(v)) > 2000;
        EXPECT_EQ(loud, c.last_speed == 1.0f) << "the sound heard";
    }
    set_audio_outputs(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Speeds, MediaLayerBackToOpening,
                         testing::Values(BackToOpeningCase{"normal_then_four", 1.0f, 4.0f},
                                         BackToOpeningCase{"four_then_normal", 4.0f, 1.0f}),
                         [](const testing::TestParamInfo<BackToOpeningCase>& info) { return std::string(info.param.name); });

// Opening an output takes long on a real sound system: a movie of the rate of the one before
// plays on the output in place, one of another rate opens a new output; each is heard.
TEST(MediaLayer, AMovieOfTheSameRateKeepsTheOutputAndOneOfAnotherRateOpensANewOne) {
    application();
    MediaLogCapture log;
    ClockedAudio audio;
    set_audio_outputs(&audio);
    auto movie = [](const char* name, int rate) {
        return test_media().make(name, {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=2", "-f", "lavfi",
                                        "-i", QString("sine=f=440:r=%1:d=2").arg(rate), "-c:v", "mjpeg", "-c:a",
                                        "pcm_s16le", "-shortest"});
    };
    const struct {
        QString file;
        int rate;
        int opens;
    } loads[] = {{movie("rate_a.mov", 48000), 48000, 1},
                 {movie("rate_b.mov", 48000), 48000, 1},
                 {movie("rate_c.mov", 44100), 44100, 2},
                 {movie("rate_a.mov", 48000), 48000, 3}};
    {
        Stage stage;
        MediaLayer layer(media_layer_context(0));
        play_on(stage, layer);
        layer.setGainPan(1, 0.5f);
        for (size_t k = 0; k < std::size(loads); ++k) {
            layer.load(loads[k].file, 0, 49, LOOP_MODE, 1.0f);
            for (int i = 0; i < 500 && (layer.opening() || layer.mediaMode() == NO_MEDIA); ++i) {
                stage.settle();
                QThread::msleep(2);
            }
            ASSERT_EQ(layer.mediaMode(), VIDEO_AND_AUDIO) << "load " << k;
            const TimeSource::TimeMs from = stage.time.now;
            for (int ms = 0; ms < 300; ++ms) {
                stage.run_ms(1);
                audio.now_ms = stage.time.now;
                layer.flushAudio();
            }
            EXPECT_EQ(audio.opens.load(), loads[k].opens) << "load " << k;
            EXPECT_EQ(audio.rate, loads[k].rate) << "load " << k;
            std::lock_guard<std::mutex> lock(audio.mutex);
            const bool heard = std::any_of(audio.writes.begin(), audio.writes.end(), [&](const ClockedAudio::Write& w) {
                return w.at_ms >= from && std::any_of(w.samples.begin(), w.samples.end(),
                                                      [](int16_t v) { return std::abs(int(v)) > 2000; });
            });
            EXPECT_TRUE(heard) << "load " << k;
        }
        layer.waitThreads();
    }
    set_audio_outputs(nullptr);
}

// The output kept is the one of the movie's rate, started again with the buffer of the new
// movie's frame rate; a start the device refused leaves the older output, which the next movie
// of the refused rate does not keep.
TEST(MediaLayer, AKeptOutputTakesTheNewBufferAndARefusedRateIsOpenedAnewLater) {
    application();
    MediaLogCapture log;
    ClockedAudio audio;
    set_audio_outputs(&audio);
    auto movie = [](const char* name, int fps, int rate) {
        return test_media().make(name, {"-f", "lavfi", "-i", QString("testsrc=size=64x48:rate=%1:duration=2").arg(fps),
                                        "-f", "lavfi", "-i", QString("sine=f=440:r=%1:d=2").arg(rate), "-c:v", "mjpeg",
                                        "-c:a", "pcm_s16le", "-shortest"});
    };
    const struct {
        QString file;
        int refused;
        int opens, rate, buffer;   // the buffer: three frame periods of 16-bit stereo
        bool heard;
    } loads[] = {{movie("buf_25.mov", 25, 48000), 0, 1, 48000, 23040, true},
                 {movie("buf_30.mov", 30, 48000), 0, 1, 48000, 19200, true},
                 {movie("buf_44.mov", 25, 44100), 44100, 1, 48000, 19200, false},
                 {movie("buf_44.mov", 25, 44100), 0, 2, 44100, 21168, true}};
    {
        Stage stage;
        MediaLayer layer(media_layer_context(0));
        play_on(stage, layer);
        layer.setGainPan(1, 0.5f);
        for (size_t k = 0; k < std::size(loads); ++k) {
            audio.refused_rate = loads[k].refused;
            layer.load(loads[k].file, 0, 40, LOOP_MODE, 1.0f);
            for (int i = 0; i < 500 && (layer.opening() || layer.mediaMode() == NO_MEDIA); ++i) {
                stage.settle();
                QThread::msleep(2);
            }
            ASSERT_EQ(layer.mediaMode(), VIDEO_AND_AUDIO) << "load " << k;
            const TimeSource::TimeMs from = stage.time.now;
            for (int ms = 0; ms < 300; ++ms) {
                stage.run_ms(1);
                audio.now_ms = stage.time.now;
                layer.flushAudio();
            }
            EXPECT_EQ(audio.opens.load(), loads[k].opens) << "load " << k;
            EXPECT_EQ(audio.rate, loads[k].rate) << "load " << k;
            EXPECT_NEAR(audio.buffer_bytes.load(), loads[k].buffer, 4) << "load " << k;
            std::lock_guard<std::mutex> lock(audio.mutex);
            const bool heard = std::any_of(audio.writes.begin(), audio.writes.end(), [&](const ClockedAudio::Write& w) {
                return w.at_ms >= from && std::any_of(w.samples.begin(), w.samples.end(),
                                                      [](int16_t v) { return std::abs(int(v)) > 2000; });
            });
            EXPECT_EQ(heard, loads[k].heard) << "load " << k;
        }
        layer.waitThreads();
    }
    set_audio_outputs(nullptr);
}

}  // namespace

// A layer pointed at an item the library lacks goes blank with one log line and the item's
// numbers in its status (which the HUD shows); 0/0 selects nothing and says nothing.
TEST(MediaLayer, AMissingItemIsLoggedOnceAndNamedInTheLayersStatus) {
    application();
    MediaLogCapture log;
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("show/media/010_clips"));
    medialib::MediaLibrary library(root.filePath("show/media/index.csv"), 0);
    MediaLayer layer(media_layer_context(1));
    QString name = "unset";
    QObject::connect(&layer, &MediaLayer::playbackStatus,
                     [&](LayerIndex, const PlaybackStatus& s, float) { name = s.name; });
    MediaLayerController controller(&layer, &library);
    uint8_t block[dmx_block_size] = {};
    block[21] = 10;   // Folder
    block[22] = 7;    // File
    for (int i = 0; i < 3; ++i) {   // the same block again: nothing new
        controller.receive(block, 0);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(log.matching("No media 10/7 in the library").size(), 1u);
    EXPECT_EQ(name, "10/7 missing");
    EXPECT_EQ(layer.mediaMode(), NO_MEDIA);
    block[21] = block[22] = 0;
    controller.receive(block, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(name, "");
    EXPECT_EQ(log.matching("No media").size(), 1u);
    layer.waitThreads();
}

// The controller gives the layer its DMX time: the placements time each read by it, so a moving
// position is carried on between reads at its measured rate.
TEST(MediaLayer, ItsPlacementsMoveByTheControllersDmxTime) {
    application();
    QTemporaryDir root;
    medialib::MediaLibrary library(root.filePath("show/media/index.csv"), 0);
    MediaLayer layer(media_layer_context(0));
    MediaLayerController controller(&layer, &library);
    EXPECT_EQ(layer.screenPlacement().offsetX().timeSource, &controller);
    EXPECT_EQ(layer.maskPlacement().offsetX().timeSource, &controller);
    uint8_t block[dmx_block_size] = {};
    block[0] = 255;   // Intensity
    for (int k = 0; k < 3; ++k) {
        const int x = 0x8000 + 0x100 * k;   // Position X moving right by the same step each read
        block[1] = uint8_t(x >> 8);
        block[2] = uint8_t(x & 0xff);
        controller.receive(block, 40 * k);
        QCoreApplication::processEvents();
    }
    const MotionBinding& x = layer.screenPlacement().offsetX();
    EXPECT_EQ(x.time, 80) << "the value carries the time of its read";
    EXPECT_GT(x.averageRate, 0.0) << "with times the rate is measured";
    layer.waitThreads();
}

// The layer's time, which the console's GO waits read: the shown frame's time into the medium in
// hundredths of a second, whatever the clip's rate; 0 once the layer is blanked.
TEST(MediaLayer, ItsTimeIsTheShownFramesTimeInHundredths) {
    application();
    struct Case {
        int rate;
        uint32_t per_frame;   // hundredths
    };
    for (const Case c : {Case{25, 4}, Case{10, 10}}) {
        SCOPED_TRACE(c.rate);
        Stage stage;
        MediaLayer layer(media_layer_context(0));
        play_on(stage, layer);
        uint32_t current = 0;
        QObject::connect(&layer, &MediaLayer::playbackStatus,
                         [&](LayerIndex, const PlaybackStatus& s, float) { current = s.current; });
        layer.load(clip(c.rate == 25 ? "time25.avi" : "time10.avi", c.rate, 40), 0, 0xffffffu, ONCE, 1.0f);
        ASSERT_TRUE(stage.wait_opened(layer));
        stage.run_ms(1500);
        EXPECT_GT(current, 5u);
        EXPECT_EQ(layer.timeHundredths(), current * c.per_frame);
        layer.load(QString(), 0, 0, ONCE, 1.0f);
        QCoreApplication::processEvents();
        EXPECT_EQ(layer.timeHundredths(), 0u);
        layer.waitThreads();
    }
}

// A movie that claims more frames than it holds: once play meets its real end, Once stops on the
// last picture it holds and Loop starts again, with no request past that end.
TEST(MediaLayer, AMovieShorterThanItClaimsEndsAtItsLastPicture) {
    application();
    const QString whole = clip("claims50.avi", 25, 50);
    const QString cut = test_media().dir().filePath("holds_fewer.avi");
    {
        QFile in(whole);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        QFile out(cut);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(bytes.size() * 6 / 10));
    }
    for (PlayMode mode : {ONCE, LOOP_MODE}) {
        SCOPED_TRACE(play_mode_name(mode));
        MediaLogCapture log;
        Stage stage;
        MediaLayer layer(media_layer_context(0));
        RecordingSink* sink = play_on(stage, layer);
        layer.load(cut, 0, 0xffffffu, mode, 1.0f);
        ASSERT_TRUE(stage.wait_opened(layer));
        stage.run_ms(3000);
        ASSERT_FALSE(sink->uploads.empty());
        EXPECT_TRUE(log.matching("out of bounds").empty());
        EXPECT_TRUE(log.matching("giving up").empty());
        EXPECT_EQ(layer.mediaMode(), VIDEO_ONLY) << "the layer keeps its movie";
        FrameNumber highest = 0;
        for (const auto& u : sink->uploads) highest = std::max(highest, u.first);
        EXPECT_LT(highest, 40u) << "it holds fewer than it claims";
        EXPECT_GT(highest, 10u);
        if (mode == ONCE) {
            EXPECT_EQ(sink->uploads.back().first, highest) << "Once stops on the last picture";
        } else {
            const auto last = std::find_if(sink->uploads.begin(), sink->uploads.end(),
                                           [&](const auto& u) { return u.first == highest; });
            EXPECT_TRUE(std::any_of(last, sink->uploads.end(), [](const auto& u) { return u.first == 0; }))
                << "Loop starts again";
        }
        layer.waitThreads();
    }
}

namespace {

// A STOP_BLACK frame is the last of a run that ends dark: drawn once, then the layer is black and
// its status shows frame 0.
TEST(MediaLayer, AStopBlackFrameIsDrawnOnceAndTheLayerGoesBlack) {
    application();
    FakeTime time;
    MediaLayer layer(media_layer_context(0));
    auto* sink = new RecordingSink(&time);
    layer.setPixelSink(sink);
    layer.setLevel(1);
    uint32_t current = 99;
    QObject::connect(&layer, &MediaLayer::playbackStatus,
                     [&](LayerIndex, const PlaybackStatus& s, float) { current = s.current; });
    MediaLayerQueueProbe::queue(layer, Frame(20, 7, STOP_BLACK, 1.0f));
    layer.render(QMatrix4x4(), 20);
    ASSERT_EQ(sink->uploads.size(), 1u);
    EXPECT_EQ(sink->uploads[0].first, 7u);
    EXPECT_EQ(current, 7u);
    EXPECT_EQ(layer.queueLength(), 0u);
    layer.render(QMatrix4x4(), 21);
    EXPECT_EQ(sink->uploads.size(), 1u);
    EXPECT_EQ(current, 0u);
    layer.waitThreads();
}

// At level 0 a running frame is neither uploaded nor drawn; a paused one (STOP) is shown as soon
// as the layer is lit, at the next output frame.
TEST(MediaLayer, AtLevelZeroNothingIsUploadedUntilThePausedFrameIsLit) {
    application();
    MediaLogCapture log({LogCategory::V});
    FakeTime time;
    MediaLayer layer(media_layer_context(0));
    auto* sink = new RecordingSink(&time);
    layer.setPixelSink(sink);
    MediaLayerQueueProbe::queue(layer, Frame(30, 3, CONTINUE, 0.0f));
    layer.render(QMatrix4x4(), 30);
    EXPECT_TRUE(sink->uploads.empty());
    EXPECT_EQ(log.matching("MediaLayer::renderFromQueue() ~30 zero intensity").size(), 1u);
    MediaLayerQueueProbe::queue(layer, Frame(31, 4, STOP, 0.0f));
    layer.render(QMatrix4x4(), 31);
    EXPECT_TRUE(sink->uploads.empty()) << "paused, but the layer is dark";
    layer.setLevel(0.5f);
    layer.render(QMatrix4x4(), 32);
    ASSERT_EQ(sink->uploads.size(), 1u);
    EXPECT_EQ(sink->uploads[0].first, 4u);
    layer.waitThreads();
}

// An empty name and a text file (".txt", with its case) empty the layer without the decoder: no
// medium, the pixel layer off, the layer's clock stopped. Any other name, notes.TXT too, is opened.
TEST(MediaLayer, AnEmptyNameOrATextFileEmptiesTheLayerWithoutTheDecoder) {
    application();
    struct Case {
        const char* name;
        bool emptied;
    } cases[] = {{"", true}, {"/nowhere/notes.txt", true}, {"/nowhere/notes.TXT", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaLogCapture log;
        FakeTime time;
        MediaLayer layer(media_layer_context(2));
        auto* sink = new RecordingSink(&time);
        sink->enabled = true;
        layer.setPixelSink(sink);
        std::vector<float> periods;
        std::vector<MediaMode> modes;
        QObject::connect(&layer, &MediaLayer::speedChange, [&](const LayerContext&, float p) { periods.push_back(p); });
        QObject::connect(&layer, qOverload<LayerIndex, MediaMode>(&MediaLayer::mediaMode),
                         [&](LayerIndex, MediaMode m) { modes.push_back(m); });
        // What the layer asks of its decoder: close the last medium, open this one (not quietly).
        std::vector<std::string> asked;
        QObject::connect(&layer, &MediaLayer::closeStream, [&] { asked.push_back("close"); });
        QObject::connect(&layer, &MediaLayer::openStream,
                         [&](const QString& f, bool quiet) { asked.push_back("open " + f.toStdString() + (quiet ? " quiet" : "")); });
        layer.load(c.name, 0, 100, LOOP_MODE, 1.0f);
        EXPECT_EQ(asked, c.emptied ? std::vector<std::string>{"close"}
                                   : (std::vector<std::string>{"close", std::string("open ") + c.name}));
        EXPECT_EQ(layer.opening(), !c.emptied);
        if (c.emptied) {
            EXPECT_EQ(periods, std::vector<float>{0.0f});
            EXPECT_EQ(modes, std::vector<MediaMode>{NO_MEDIA});
            EXPECT_FALSE(sink->enabled);
        } else {
            // The decoder cannot open it: the layer says so and empties.
            for (int i = 0; i < 200 && layer.opening(); ++i) {
                QCoreApplication::processEvents();
                usleep(5000);
            }
            EXPECT_FALSE(layer.opening());
            EXPECT_EQ(log.matching("Couldn't open '/nowhere/notes.TXT'").size(), 1u);
        }
        EXPECT_EQ(layer.mediaMode(), NO_MEDIA);
        layer.waitThreads();
    }
}

TEST(MediaLayer, TheStatusNameIsTheFileNameCutToFortyNineBytesBetweenCharacters) {
    const QString accented = QString(30, QChar(0xe9));   // two bytes each
    struct Case {
        QString path;
        QString name;
    } cases[] = {
        {"/media/001_Bank/002_grey.nut", "002_grey.nut"},
        {"/m/" + QString(49, 'a'), QString(49, 'a')},
        {"/m/" + QString(60, 'a') + ".mov", QString(49, 'a')},
        {"/m/" + accented + ".wav", QString(24, QChar(0xe9))},
        {"/m/a" + accented, "a" + QString(24, QChar(0xe9))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QByteArray name = layer_short_name(c.path);
        EXPECT_LE(name.size(), 49);
        EXPECT_EQ(QString::fromUtf8(name), c.name);
    }
}

// An item whose file has gone from its folder since the library was read: the open fails, the log
// says so once and the status names the item as missing; a file that is there but damaged is not
// called missing.
TEST(MediaLayer, AnItemWhoseFileIsGoneIsNamedMissing) {
    application();
    QTemporaryDir root;
    const QString damaged = root.filePath("008_damaged.mov");
    {
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("not a movie at all");
    }
    struct Case {
        QString file;
        QString name;
    } cases[] = {{root.filePath("007_gone.mov"), "10/7 missing"}, {damaged, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        MediaLogCapture log;
        MediaLayer layer(media_layer_context(1));
        QString name = "unset";
        QObject::connect(&layer, &MediaLayer::playbackStatus,
                         [&](LayerIndex, const PlaybackStatus& s, float) { name = s.name; });
        layer.load(c.file, 0, 100, LOOP_MODE, 1.0f, c.name.isEmpty() ? "10/8" : "10/7");
        for (int i = 0; i < 400 && layer.opening(); ++i) {
            QCoreApplication::processEvents();
            usleep(5000);
        }
        QCoreApplication::processEvents();
        EXPECT_FALSE(layer.opening());
        EXPECT_EQ(log.matching("Couldn't open '" + c.file.toStdString() + "'").size(), 1u);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(layer.mediaMode(), NO_MEDIA);
        layer.waitThreads();
    }
}

}  // namespace
