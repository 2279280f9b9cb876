// The live layer pictures: taken on their schedule (whole periods from the last due time), one
// black picture while the layer is off, null pictures without a buffer, a save served by the
// next picture, and a null picture as the last word.
#include "core/platform/clock.h"
#include "media/src/tests/gl_fixture.h"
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
        for (int i = 0; i < frames; ++i) t.renderFrame(1);
        QObject::disconnect(c);
        return sent;
    }
    platform::ManualClock clock;
    FlatLayer layer;
};

TEST_F(ThumbnailTest, PicturesFollowTheScheduleByWholePeriods) {
    Thumbnail t(gl_environment().layer(3), 10, 8, &layer, &layer);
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

TEST_F(ThumbnailTest, ALayerSwitchedOffGivesOneBlackPictureAndNoBufferGivesNullPictures) {
    Thumbnail t(gl_environment().layer(3), 6, 6, &layer, &layer);
    t.setFrameRate(2000);
    clock.advance_ms(201);
    ASSERT_EQ(pass(t).size(), 1u);
    layer.setEnabled(false);
    std::vector<QImage> sent = pass(t, 3);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), QSize(6, 6));
    EXPECT_EQ(sent[0].pixelColor(3, 3), QColor(Qt::black));
    layer.setEnabled(true);
    layer.colour = Qt::green;
    sent = pass(t);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].pixelColor(3, 3), QColor(Qt::green));
    t.requestResize(0, 0);
    sent = pass(t);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].isNull());
}

TEST_F(ThumbnailTest, ASaveIsServedByTheNextPictureAndTheLastPictureIsNull) {
    QTemporaryDir dir;
    const QString path = dir.filePath("010/003_snapshot.png");
    QDir().mkpath(dir.filePath("010"));
    std::vector<QImage> last;
    {
        Thumbnail t(gl_environment().layer(3), 8, 8, &layer, &layer);
        t.setFrameRate(2000);
        clock.advance_ms(201);
        pass(t);   // a red picture before the request
        layer.colour = Qt::blue;
        t.requestSave(path);
        EXPECT_FALSE(QFile::exists(path));
        pass(t);
        QObject::connect(&t, &Thumbnail::thumb, [&](const QImage& p, LayerIndex) { last.push_back(p); });
    }
    const QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.pixelColor(4, 4), QColor(Qt::blue));
    ASSERT_EQ(last.size(), 1u);
    EXPECT_TRUE(last[0].isNull());
}

}  // namespace
