// Composing: a frame buffer of layers drawn again with the output-wide settings, and the output
// mask over it.
#include "media/src/frame_buffer_layer.h"
#include "media/src/output_mask.h"
#include "media/src/pixel_layer.h"
#include "media/src/tests/gl_fixture.h"
#include "media/src/tests/media_log_capture.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <cstring>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QSharedPointer>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

constexpr int w = 64, h = 48;

// A layer showing plain white, made without a decoder.
struct WhiteLayer {
    QSharedPointer<PixelLayer> layer;
    AVFrame* picture = av_frame_alloc();
    WhiteLayer() {
        layer = QSharedPointer<PixelLayer>::create(gl_environment().layer(0));
        layer->setEnabled(true);
        picture->format = AV_PIX_FMT_RGB24;
        picture->width = w;
        picture->height = h;
        av_frame_get_buffer(picture, 0);
        for (int y = 0; y < h; ++y) std::memset(picture->data[0] + y * picture->linesize[0], 255, w * 3);
        Frame f;
        f.setPicture(picture);
        layer->newFrame(f);
    }
};

// The white layer composed into a frame buffer layer that then draws with its settings.
struct Composed {
    WhiteLayer white;
    FrameBufferLayer fbo{gl_environment().layer(9), w, h};
    Composed() {
        // As the output window leaves it: steps blend over what is drawn before them.
        gl_environment().render->makeCurrent();
        QOpenGLContext::currentContext()->functions()->glEnable(GL_BLEND);
        fbo.setEnabled(true);
        fbo.add(white.layer);
    }
    QImage draw() {
        gl_environment().render->makeCurrent();
        fbo.begin();
        fbo.renderAll(QMatrix4x4(), 1);
        fbo.end();
        return render_to_image(fbo, {w, h});
    }
};

QString disc_picture(const QTemporaryDir& dir) {
    QImage disc(w, h, QImage::Format_RGB32);
    disc.fill(Qt::black);
    QPainter p(&disc);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(w / 2, h / 2), 20, 20);
    p.end();
    const QString path = dir.filePath("disc.png");
    disc.save(path);
    return path;
}

}  // namespace

TEST(FrameBufferLayer, OutputIntensityFollowsTheSquareRootCurve) {
    Composed c;
    EXPECT_EQ(c.draw().pixel(w / 2, h / 2), qRgb(255, 255, 255));
    // A factor of 0.5 on colour and alpha alike, which the blend multiplies: the light falls
    // linearly with the intensity.
    c.fbo.setIntensity(0.25f);
    EXPECT_NEAR(qRed(c.draw().pixel(w / 2, h / 2)), 64, 1);
}

TEST(FrameBufferLayer, TheLeftProjectorsEdgeBlendFadesOutOverTheOverlap) {
    Composed c;
    c.fbo.setProjection(-0.2f);
    const QImage image = c.draw();
    EXPECT_EQ(qRed(image.pixel(int(0.3 * w), h / 2)), 255);   // up to x = 0.4: full
    EXPECT_EQ(qRed(image.pixel(int(0.6 * w), h / 2)), 0);     // beyond 1 / 1.8: nothing
    const int middle = qRed(image.pixel(int(0.48 * w), h / 2));
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, 255);
}

TEST(FrameBufferLayer, ASaveWritesTheNextFrameAndAnUnknownSuffixFails) {
    MediaLogCapture log{LogCategory::D};
    QTemporaryDir dir;
    Composed c;
    c.fbo.requestSave(dir.filePath("frame.png"));
    c.draw();
    const QImage saved(dir.filePath("frame.png"));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(w, h));
    EXPECT_EQ(saved.pixel(3, 3), qRgb(255, 255, 255));
    c.fbo.requestSave(dir.filePath("frame.nothing"));
    c.draw();
    EXPECT_EQ(log.matching("FrameBufferLayer save(").size(), 2u);
    EXPECT_EQ(log.matching(") failed").size(), 1u);
}

TEST(OutputMask, ADiscShowsTheOutputInsideItAndInvertedOutside) {
    QTemporaryDir dir;
    Composed c;
    auto mask = QSharedPointer<Mask>::create(LayerContext().assignNamed(gl_environment().layer(9), "cutout"), texture_format_rgba, false);
    c.fbo.add(mask);
    mask->loadMask(disc_picture(dir));
    EXPECT_TRUE(mask->isEnabled());
    QImage image = c.draw();
    EXPECT_EQ(image.pixel(w / 2, h / 2), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 0));
    mask->setInvert(true);
    image = c.draw();
    EXPECT_EQ(image.pixel(w / 2, h / 2), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));
}

// The mask's own placement mirrors its picture: a picture black on its left half blacks out the
// right half once flipped horizontally.
TEST(OutputMask, ItsPlacementMirrorsThePicture) {
    QTemporaryDir dir;
    QImage half(w, h, QImage::Format_RGB32);
    half.fill(Qt::white);
    QPainter(&half).fillRect(0, 0, w / 2, h, Qt::black);
    half.save(dir.filePath("half.png"));
    Composed c;
    auto mask = QSharedPointer<Mask>::create(LayerContext().assignNamed(gl_environment().layer(9), "cutout"), texture_format_rgba, false);
    c.fbo.add(mask);
    mask->loadMask(dir.filePath("half.png"));
    QImage image = c.draw();
    EXPECT_EQ(image.pixel(2, h / 2), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(w - 3, h / 2), qRgb(255, 255, 255));
    uint8_t h_flip = 1;
    mask->placement().mirror().set(&h_flip);
    image = c.draw();
    EXPECT_EQ(image.pixel(2, h / 2), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(w - 3, h / 2), qRgb(0, 0, 0));
}

TEST(OutputMask, AnEmptyPathDisablesAndAMissingFileHidesNothing) {
    MediaLogCapture log;
    Composed c;
    auto mask = QSharedPointer<Mask>::create(LayerContext().assignNamed(gl_environment().layer(9), "cutout"), texture_format_rgba, false);
    c.fbo.add(mask);
    mask->loadMask("");
    EXPECT_FALSE(mask->isEnabled());
    EXPECT_EQ(log.matching("Requested mask filename is empty!").size(), 1u);
    mask->loadMask("/nonexistent/mask.png");
    EXPECT_TRUE(mask->isEnabled());
    EXPECT_EQ(log.matching("Mask was invalid, no mask loaded.").size(), 2u);
    EXPECT_EQ(c.draw().pixel(1, 1), qRgb(255, 255, 255));
}

namespace {

// Counts the mask's uniform steps, one before every draw of the mask.
class CountingMask : public Mask {
public:
    using Mask::Mask;
    int steps = 0;

protected:
    void setUniforms() override {
        ++steps;
        Mask::setUniforms();
    }
};

}  // namespace

TEST(OutputMask, TheUniformStepRunsBeforeEachDrawOfAnEnabledMask) {
    QTemporaryDir dir;
    Composed c;
    auto mask = QSharedPointer<CountingMask>::create(LayerContext().assignNamed(gl_environment().layer(9), "cutout"), texture_format_rgba, false);
    c.fbo.add(mask);
    c.draw();
    EXPECT_EQ(mask->steps, 0);   // no file: nothing drawn
    mask->loadMask(disc_picture(dir));
    c.draw();
    c.draw();
    EXPECT_EQ(mask->steps, 2);
    EXPECT_EQ(c.draw().pixel(w / 2, h / 2), qRgb(255, 255, 255));   // the step's own work still done
}
