// The live layer pictures: taken on their schedule (whole periods from the last due time), one
// black picture while the layer is off, null pictures without a buffer, and a null picture as
// the last word.
#include "core/platform/clock.h"
#include "media/src/audio_sink.h"
#include "media/src/media_layer.h"
#include "media/src/tests/gl_fixture.h"
#include "media/src/tests/media_log_capture.h"
#include "media/src/tests/test_media.h"
#include "media/src/thumbnail.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A layer that fills what it is drawn into with one colour.
struct FlatLayer : Renderable, EnableableFlag {
    QColor colour = Qt::red;
    void render(const QMatrix4x4&, SequenceNumber) override {
        QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
        f->glClearColor(float(colour.redF()), float(colour.greenF()), float(colour.blueF()), 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
    }
};

struct ThumbnailTest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(gl_environment().render->makeCurrent());
        platform::set_clock(&clock);
        layer.setEnabled(true);
    }
    void TearDown() override { platform::set_clock(nullptr); }
    // Pictures sent while the step ran, as (width, colour at the centre or none).
    std::vector<QImage> pass(Thumbnail& t, int frames = 1) {
        std::vector<QImage> sent;
        auto c = QObject::connect(&t, &Thumbnail::thumb, [&](const QImage& p, LayerIndex i) {
            EXPECT_EQ(i, 3);
            sent.push_back(p);
        });
        for (int i = 0; i < frames; ++i) t.renderFrame(1, frame_timer);
        QObject::disconnect(c);
        return sent;
    }
    platform::ManualClock clock;
    QElapsedTimer frame_timer;
    FlatLayer layer;
};

TEST_F(ThumbnailTest, PicturesFollowTheScheduleByWholePeriods) {
    Thumbnail t(gl_environment().layer(3), 10, 8, &layer, &layer);
    t.requestResize(10, 8);
    t.setFrameRate(3);   // 333 ms apart
    EXPECT_TRUE(pass(t).empty()) << "the first is due after 200 ms";
    clock.advance_ms(201);
    std::vector<QImage> sent = pass(t, 2);
    ASSERT_EQ(sent.size(), 1u) << "one picture a frame at most, then not due again";
    EXPECT_EQ(sent[0].size(), QSize(10, 8));
    EXPECT_EQ(sent[0].pixelColor(5, 4), QColor(Qt::red));
    EXPECT_EQ(t.picture().pixelColor(5, 4), QColor(Qt::red));
    clock.advance_ms(333);   // 534: past 533
    EXPECT_EQ(pass(t).size(), 1u);
    // After a pause the pictures come on every frame until the schedule has caught up.
    clock.advance_ms(1000);
    EXPECT_EQ(pass(t, 5).size(), 3u);
    // 2000 a second is a period of 0: a picture on every frame once the last due time has passed.
    t.setFrameRate(2000);
    clock.advance_ms(400);
    EXPECT_EQ(pass(t, 4).size(), 4u);
    // Rate 0: none.
    t.setFrameRate(0);
    clock.advance_ms(1000);
    EXPECT_TRUE(pass(t, 3).empty());
}

// A pass that takes a picture is traced in category R under the thumbnail's name; one not due is not.
TEST_F(ThumbnailTest, APictureTakenIsTracedAsARenderPass) {
    MediaLogCapture log({LogCategory::R});
    Thumbnail t(gl_environment().layer(3), 4, 4, &layer, &layer);
    t.requestResize(4, 4);
    t.setFrameRate(5);
    pass(t);
    EXPECT_TRUE(log.matching("thumb render start").empty());
    clock.advance_ms(201);
    ASSERT_EQ(pass(t).size(), 1u);
    EXPECT_EQ(log.matching("thumb render start").size(), 1u);
    EXPECT_EQ(log.matching("thumb render end").size(), 1u);
}

TEST_F(ThumbnailTest, ALayerSwitchedOffGivesOneBlackPictureAndNoBufferGivesNullPictures) {
    Thumbnail t(gl_environment().layer(3), 6, 6, &layer, &layer);
    t.requestResize(6, 6);
    t.setFrameRate(2000);
    EXPECT_TRUE(t.picture().isNull()) << "nothing taken yet";
    EXPECT_FALSE(t.holdsPicture());
    clock.advance_ms(201);
    ASSERT_EQ(pass(t).size(), 1u);
    layer.setEnabled(false);
    std::vector<QImage> sent = pass(t, 3);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), QSize(6, 6));
    EXPECT_EQ(sent[0].pixelColor(3, 3), QColor(Qt::black));
    EXPECT_EQ(t.picture().pixelColor(3, 3), QColor(Qt::black)) << "the black picture is the last one";
    EXPECT_FALSE(t.holdsPicture()) << "the black picture stands for no picture of the layer";
    layer.setEnabled(true);
    layer.colour = Qt::green;
    sent = pass(t);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].pixelColor(3, 3), QColor(Qt::green));
    EXPECT_EQ(t.picture().pixelColor(3, 3), QColor(Qt::green));
    EXPECT_TRUE(t.holdsPicture());
    t.requestResize(0, 0);
    sent = pass(t);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].isNull());
}

// A size comes only with a request: until then the pictures are null, and so is the blank that
// follows them when the layer goes off.
TEST_F(ThumbnailTest, WithoutASizeRequestPicturesAndTheBlankAreNull) {
    Thumbnail t(gl_environment().layer(3), 6, 6, &layer, &layer);
    t.setFrameRate(2000);
    clock.advance_ms(201);
    std::vector<QImage> sent = pass(t);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].isNull()) << "no buffer before a resize";
    layer.setEnabled(false);
    sent = pass(t, 2);
    ASSERT_EQ(sent.size(), 1u) << "one blank, null before the first real picture";
    EXPECT_TRUE(sent[0].isNull());
}

TEST_F(ThumbnailTest, TheLastPictureIsNull) {
    std::vector<QImage> last;
    {
        Thumbnail t(gl_environment().layer(3), 8, 8, &layer, &layer);
        t.requestResize(8, 8);
        t.setFrameRate(2000);
        clock.advance_ms(201);
        pass(t);   // a real picture before the end
        QObject::connect(&t, &Thumbnail::thumb, [&](const QImage& p, LayerIndex) { last.push_back(p); });
    }
    ASSERT_EQ(last.size(), 1u);
    EXPECT_TRUE(last[0].isNull());
}

// A save request is served by the next picture taken, in the format of the file's extension,
// and logged with the thumbnail's layer; a save that fails is logged and not tried again.
TEST_F(ThumbnailTest, ASaveRequestIsServedByTheNextPictureInTheFormatOfItsName) {
    MediaLogCapture log({LogCategory::D});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Thumbnail t(gl_environment().layer(3), 8, 6, &layer, &layer);
    t.requestResize(8, 6);
    t.setFrameRate(2000);
    clock.advance_ms(201);
    pass(t);   // a picture before the request: not the one saved
    layer.colour = Qt::blue;
    const QString png = dir.filePath("snap.png");
    t.requestSave(png);
    EXPECT_FALSE(QFile::exists(png)) << "saved at the next pass, not at once";
    ASSERT_EQ(pass(t).size(), 1u);
    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(4), QByteArray("\x89PNG")) << "a .png name gives a PNG file";
    const QImage saved(png);
    ASSERT_EQ(saved.size(), QSize(8, 6));
    EXPECT_EQ(saved.pixelColor(4, 3), QColor(Qt::blue));
    ASSERT_EQ(log.matching("saved thumb to " + png.toStdString()).size(), 1u);
    EXPECT_EQ(MediaLogCapture::letter(log.matching("saved thumb to")[0]), 'D');

    const QString nowhere = dir.filePath("missing/folder/snap.jpg");
    t.requestSave(nowhere);
    pass(t);
    pass(t);
    const auto failed = log.matching("save thumb to " + nowhere.toStdString() + " failed");
    ASSERT_EQ(failed.size(), 1u) << "one attempt per request";
    EXPECT_EQ(MediaLogCapture::letter(failed[0]), 'E');
}

}  // namespace

namespace {

// A pixel sink that only remembers whether the layer is on.
struct SwitchSink : IPixelLayer {
    bool enabled = false;
    bool isEnabled() const override { return enabled; }
    void setEnabled(bool on) override { enabled = on; }
    void render(const QMatrix4x4&, SequenceNumber) override {}
    void setMask(const QString&) override {}
    void newFrame(const Frame&) override {}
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

struct SilentOutputs : AudioOutputs {
    QStringList available() override { return {"out"}; }
    QString defaultDevice() override { return "out"; }
    bool supports(int, int) override { return true; }
    QString supportedRates(int) override { return {}; }
    std::unique_ptr<AudioSink> open(int, const AudioSinkFormat&) override { return nullptr; }
};

}  // namespace

TEST_F(ThumbnailTest, ASoundOnlyLayerShowsTheSpeakerInTurnAndAPictureOfAnotherSizeIsRefused) {
    MediaLogCapture log;
    SilentOutputs outputs;
    set_audio_outputs(&outputs);
    const QString file = test_media().make("thumb_sound.wav", {"-f", "lavfi", "-i", "sine=f=500:r=8000:d=2", "-c:a", "pcm_s16le"});
    QImage speakers[3];
    for (int i = 0; i < 3; ++i) {
        speakers[i] = QImage(QString(":/img/speaker%1.png").arg(i + 1));
        ASSERT_EQ(speakers[i].size(), QSize(100, 100)) << "speaker" << i + 1;
    }
    {
        MediaLayer layer(gl_environment().layer(3));
        layer.setPixelSink(new SwitchSink);
        Thumbnail t(gl_environment().layer(3), 100, 100, &layer, &layer);
        t.requestResize(100, 100);
        t.setFrameRate(2000);
        layer.setThumbnailTarget(&t);
        layer.setLevel(1);
        layer.load(file, 0, 50, ONCE, 1.0f);
        ASSERT_EQ(layer.mediaMode(), AUDIO_ONLY);
        layer.render(QMatrix4x4(), 1);   // drawn into the output before the thumbnail's first pass
        // speaker3 has a third wave at radius 54 from (44, 50) where the others are black.
        const QPoint third_wave(44 + 54, 50);
        for (int step = 0; step < 4; ++step) {
            clock.advance_ms(201);
            std::vector<QImage> sent = pass(t);
            ASSERT_EQ(sent.size(), 1u) << step;
            const QImage& want = speakers[step % 3];
            EXPECT_EQ(sent[0].pixelColor(40, 50), want.pixelColor(40, 50)) << "the cone, step " << step;
            EXPECT_EQ(sent[0].pixelColor(third_wave), want.pixelColor(third_wave)) << "step " << step;
            layer.advanceSpeaker();
        }
        EXPECT_NE(speakers[0].pixelColor(third_wave), speakers[2].pixelColor(third_wave));
        EXPECT_TRUE(log.matching("Can't set fixed image: wrong size").empty());

        // A thumbnail resized away from the speaker's size draws the layer instead.
        t.requestResize(50, 40);
        clock.advance_ms(201);
        std::vector<QImage> sent = pass(t);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].size(), QSize(50, 40));
        EXPECT_EQ(sent[0].pixelColor(25, 20), QColor(Qt::black));
        EXPECT_EQ(log.matching("Can't set fixed image: wrong size (image=100x100, pixmap=50x40").size(), 1u);
        layer.setThumbnailTarget(nullptr);
        layer.waitThreads();
    }
    set_audio_outputs(nullptr);
}
