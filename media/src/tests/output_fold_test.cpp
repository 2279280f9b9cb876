// Every frame the layers render into the layers' buffer, that buffer is drawn into the output
// buffer and the output buffer onto the window: the output buffer (which the thumbnails and pixel
// maps read) and the window show the same colours whatever the steps that follow the layers.
#include "media/src/composed_frame_source.h"
#include "media/src/grid_mesh.h"
#include "media/src/output_mask.h"
#include "media/src/pixel_layer.h"
#include "media/src/tests/gl_fixture.h"
#include "media/src/tests/media_log_capture.h"
#include "media/src/video_window.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QSharedPointer>
#include <memory>
#include <set>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

constexpr int w = 64, h = 48;

// A picture of eight coloured bands, 8 pixels each, across or down.
QSharedPointer<PixelLayer> banded_layer(LayerIndex index, bool across, const LayerContext& window) {
    LayerContext context = gl_environment().layer(index);
    context.render = window.render;
    auto layer = QSharedPointer<PixelLayer>::create(context);
    layer->setEnabled(true);
    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_RGB24;
    picture->width = w;
    picture->height = h;
    av_frame_get_buffer(picture, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int band = (across ? x : y) / 8;
            uint8_t* p = picture->data[0] + y * picture->linesize[0] + x * 3;
            p[0] = uint8_t(band * 36);
            p[1] = uint8_t(255 - band * 30);
            p[2] = uint8_t(band % 2 ? 200 : 40 + x);
        }
    Frame f;
    f.setPicture(picture);
    layer->newFrame(f);
    return layer;
}

// A step that draws nothing.
struct UnknownStep : Renderable {
    void render(const QMatrix4x4&, SequenceNumber) override {}
};

struct Case {
    const char* name;
    int second_blend;          // -1: one layer only
    float second_intensity;
    bool disc_mask;
    float output_intensity;
    float shift;               // of the screen matrix
};

std::ostream& operator<<(std::ostream& o, const Case& c) { return o << c.name; }

class OutputFold : public ::testing::TestWithParam<Case> {};

// The colours at known pixels of the output buffer and of the window's back buffer.
struct Seen {
    bool composed = false;
    std::vector<QRgb> output, screen;
};

const QPoint probes[] = {{0, 0}, {4, 20}, {7, 20}, {8, 20}, {12, 3}, {31, 24}, {33, 40}, {60, 9}, {63, 47}};

Seen compose(VideoWindow& window, QOpenGLContext& gl, SequenceNumber s) {
    window.renderLayers(s);
    QCoreApplication::processEvents();
    Seen f;
    const QImage output = composed_output_picture(&window);
    f.composed = !output.isNull();
    window.makeCurrent();
    QOpenGLExtraFunctions* x = gl.extraFunctions();
    x->glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.defaultFramebufferObject());
    x->glReadBuffer(GL_BACK);
    for (const QPoint& p : probes) {
        if (f.composed) f.output.push_back(output.pixel(p));
        uint8_t rgba[4] = {};
        x->glReadPixels(p.x(), h - 1 - p.y(), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        f.screen.push_back(qRgb(rgba[0], rgba[1], rgba[2]));
    }
    return f;
}

}  // namespace

TEST_P(OutputFold, TheOutputAndTheWindowShowWhatTheCopyingPathShows) {
    const Case& c = GetParam();
    struct Restore {
        ~Restore() { gl_environment().render->makeCurrent(); }
    } restore;
    QTemporaryDir dir;
    MediaLogCapture log({LogCategory::R});
    VideoWindow window(QRect(0, 0, w, h), nullptr);
    QString error;
    const std::shared_ptr<QOpenGLContext> gl = window.initialiseGLContext(&error);
    ASSERT_TRUE(gl) << error.toStdString();
    window.addLayer(banded_layer(0, true, window.context()));
    if (c.second_blend >= 0) {
        auto second = banded_layer(1, false, window.context());
        second->setBlend(c.second_blend);
        second->setImageIntensity(c.second_intensity);
        window.addLayer(second);
    }
    window.connectOutput();
    window.setEnabled(true);
    window.setOutputIntensity(c.output_intensity);
    QMatrix4x4 screen;
    screen.translate(c.shift, 0.0f);
    window.setScreenMatrix(screen);
    if (c.disc_mask) {
        QImage disc(w, h, QImage::Format_RGB32);
        disc.fill(Qt::black);
        QPainter p(&disc);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(w / 2, h / 2), 20, 20);
        p.end();
        disc.save(dir.filePath("disc.png"));
        window.cutoutMask()->loadMask(dir.filePath("disc.png"));
    }

    const Seen folded = compose(window, *gl, 1);
    // The layers' buffer and the output's, each frame.
    EXPECT_EQ(log.matching("fbo render start").size(), 2u);
    window.addLayer(QSharedPointer<UnknownStep>::create());
    const Seen copied = compose(window, *gl, 2);
    EXPECT_EQ(log.matching("fbo render start").size(), 4u);
    ASSERT_TRUE(folded.composed && copied.composed);
    for (size_t i = 0; i < std::size(probes); ++i) {
        const QPoint p = probes[i];
        EXPECT_EQ(folded.output[i], copied.output[i]) << "output at " << p.x() << "," << p.y();
        EXPECT_EQ(folded.screen[i], copied.screen[i]) << "window at " << p.x() << "," << p.y();
    }
    // The bands were drawn (a subtracting layer leaves the output transparent, so black, either way).
    if (c.second_blend != 2) {
        EXPECT_GT(std::set<QRgb>(copied.output.begin(), copied.output.end()).size(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFold,
    ::testing::Values(Case{"OneOpaqueLayer", -1, 1.0f, false, 1.0f, 0.0f},
                      Case{"AHalfLevelLayerAddingColours", 1, 0.5f, false, 1.0f, 0.0f},
                      Case{"ALayerTakingTheLarger", 3, 1.0f, false, 1.0f, 0.0f},
                      Case{"ACutOutMaskAfterALayerTakingTheLarger", 3, 0.7f, true, 1.0f, 0.0f},
                      Case{"AHalfOutputIntensity", 0, 0.6f, false, 0.5f, 0.0f},
                      Case{"ASubtractingLayer", 2, 0.8f, false, 1.0f, 0.0f},
                      Case{"AMovedScreen", 0, 0.5f, false, 1.0f, 0.25f}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Through the regular keystone mesh and through one a hair off it (far below a pixel) the layers'
// buffer and the output buffer are both drawn, and show the same colours.
TEST(OutputFold, AnOutputThroughTheKeystoneMeshIsDrawnOntoTheWindow) {
    struct Restore {
        ~Restore() { gl_environment().render->makeCurrent(); }
    } restore;
    MediaLogCapture log({LogCategory::R});
    VideoWindow window(QRect(0, 0, w, h), nullptr);
    QString error;
    const std::shared_ptr<QOpenGLContext> gl = window.initialiseGLContext(&error);
    ASSERT_TRUE(gl) << error.toStdString();
    window.addLayer(banded_layer(0, true, window.context()));
    auto second = banded_layer(1, false, window.context());
    second->setImageIntensity(0.5f);
    window.addLayer(second);
    window.connectOutput();
    window.setEnabled(true);
    auto mesh = std::make_shared<Mesh>(32, 32);
    mesh->resize(32, 32);
    mesh->setRect(-1, -1, 2, 2);
    window.outputLayer()->setVertexMesh(mesh);

    const Seen copied = compose(window, *gl, 1);
    EXPECT_EQ(log.matching("    fbo rendering").size(), 2u);
    mesh->point(0, 0).x += 1e-5;
    mesh->update();
    window.outputLayer()->updateMesh();
    const Seen drawn = compose(window, *gl, 2);
    EXPECT_EQ(log.matching("    fbo rendering").size(), 4u);
    ASSERT_TRUE(copied.composed && drawn.composed);
    for (size_t i = 0; i < std::size(probes); ++i)
        EXPECT_EQ(copied.screen[i], drawn.screen[i]) << "window at " << probes[i].x() << "," << probes[i].y();
    EXPECT_GT(std::set<QRgb>(drawn.screen.begin(), drawn.screen.end()).size(), 2u);
}
