// A media layer driven by the frame clock on a fake time: which decoded frames it hands its pixel
// layer, and when; the master choice between layers of different rates; loads that overlap.
#include "media/src/frame_clock.h"
#include "media/src/media_layer.h"
#include "media/src/tests/media_log_capture.h"
#include "media/src/tests/test_media.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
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
struct Stage : FrameClockEvents {
    FakeTime time;
    std::vector<MediaLayer*> layers;
    FrameClock clock{50.0f, &time, 0, this};
    SequenceNumber render_due = 0;
    bool swap_due = false;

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
    void swapBuffer(SequenceNumber) override { swap_due = true; }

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
            if (swap_due) {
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

}  // namespace

TEST(MediaLayer, ATenFrameLoopUploadsEachFrameInTurnEveryFortyMilliseconds) {
    application();
    MediaLogCapture log;
    Stage stage;
    MediaLayer layer(media_layer_context(0));
    auto* sink = new RecordingSink(&stage.time);
    layer.setPixelSink(sink);
    stage.add(layer);
    stage.clock.reset();
    stage.clock.enableRendering(true);
    layer.setLevel(1);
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
