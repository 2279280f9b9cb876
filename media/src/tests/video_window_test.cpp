// The output window: its OpenGL version check, compositions that collapse when the GUI thread
// lags behind the frame clock, the pixel-map view and the output's thumbnails.
#include "core/platform/clock.h"
#include "core/services/data_paths.h"
#include "media/src/buffered_thumbnail.h"
#include "media/src/composed_frame_source.h"
#include "media/src/framebuffer_pixmap.h"
#include "media/src/tests/gl_fixture.h"
#include "media/src/tests/media_log_capture.h"
#include "media/src/thumbnail.h"
#include "media/src/video_window.h"

#include <QCoreApplication>
#include <QExposeEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QSharedPointer>
#include <thread>
#include <vector>

namespace {

struct RecordingLayer : Renderable {
    std::vector<SequenceNumber> renders;
    void render(const QMatrix4x4&, SequenceNumber s) override { renders.push_back(s); }
};

// Eight vertical stripes of different colours, 8 pixels each, into whatever is bound.
struct StripesLayer : Renderable {
    void render(const QMatrix4x4&, SequenceNumber) override {
        QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
        f->glEnable(GL_SCISSOR_TEST);
        for (int i = 0; i < 8; ++i) {
            f->glScissor(i * 8, 0, 8, 48);
            f->glClearColor(float(i) / 7, float(7 - i) / 7, i % 2 ? 1.0f : 0.0f, 1);
            f->glClear(GL_COLOR_BUFFER_BIT);
        }
        f->glDisable(GL_SCISSOR_TEST);
    }
};

}  // namespace

TEST(OpenGlVersion, BelowThreePointTwoIsRefusedWithWhatWasFound) {
    QString log;
    EXPECT_EQ(gl_version_problem("2.1 Mesa 22.3.6", &log),
              "Stelmar needs OpenGL 3.2 or above.\nThe version detected is 2.1 Mesa 22.3.6.");
    EXPECT_EQ(log, "Stelmar needs OpenGL 3.2. Detected 2.1 Mesa 22.3.6");
    EXPECT_EQ(gl_version_problem("", &log), "Stelmar needs OpenGL 3.2 or above.\nNo version detected.");
    EXPECT_EQ(log, "Stelmar needs OpenGL 3.2. No version detected.");
    EXPECT_FALSE(gl_version_problem("3.1 (Core Profile) Mesa", &log).isEmpty());
    EXPECT_TRUE(gl_version_problem("3.2 (Core Profile) Mesa", &log).isEmpty());
    EXPECT_TRUE(gl_version_problem("4.6.0 NVIDIA", &log).isEmpty());
}

TEST(VideoWindow, TwoRendersBeforeTheGuiThreadRunsComposeOnceWithTheLater) {
    // The window's context replaces the tests' own while it lives.
    struct Restore {
        ~Restore() { gl_environment().render->makeCurrent(); }
    } restore;
    VideoWindow window(QRect(0, 0, 64, 48), nullptr);
    QString error;
    ASSERT_TRUE(window.initialiseGLContext(&error)) << error.toStdString();
    auto layer = QSharedPointer<RecordingLayer>::create();
    window.addLayer(layer);
    window.connectOutput();
    std::thread clock([&window] {   // as the frame clock's thread calls it
        window.renderLayers(5);
        window.renderLayers(6);
    });
    clock.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(layer->renders, std::vector<SequenceNumber>{6});
}

TEST(VideoWindow, ASnapshotBeforeTheContextExistsIsRefused) {
    MediaLogCapture log;
    VideoWindow window(QRect(0, 0, 64, 48), nullptr);
    window.saveOutput("never.png", "never.jpg");
    EXPECT_EQ(log.matching("No output layer to save!").size(), 1u);
}

TEST(VideoWindow, ThePixelMapViewShowsEachAreaAtItsFixturesResolution) {
    struct Restore {
        ~Restore() { gl_environment().render->makeCurrent(); }
    } restore;
    VideoWindow window(QRect(0, 0, 64, 48), nullptr);
    QString error;
    ASSERT_TRUE(window.initialiseGLContext(&error)) << error.toStdString();
    window.addLayer(QSharedPointer<StripesLayer>::create());
    window.connectOutput();
    // The left half of the output as a fixture of 2 x 1 pixels.
    window.setPixmaps({Pixmap("left", 0.0f, 0.0f, 0.5f, 1.0f, 2, 1, 0, 0)});
    auto compose = [&window](SequenceNumber s) {
        window.renderLayers(s);
        QCoreApplication::processEvents();
        return composed_output_picture(&window);
    };
    const QImage plain = compose(1);
    ASSERT_FALSE(plain.isNull());
    ASSERT_NE(plain.pixel(4, 20), plain.pixel(12, 20));   // the stripes differ

    window.pixmapViewSwitch().setEnabled(true);
    const QImage view = compose(2);
    ASSERT_EQ(view.size(), plain.size());
    // Each half of the area is one fixture pixel: one colour, taken from inside that half.
    for (int x = 0; x < 16; ++x) EXPECT_EQ(view.pixel(x, 20), view.pixel(0, 40)) << x;
    for (int x = 16; x < 32; ++x) EXPECT_EQ(view.pixel(x, 20), view.pixel(16, 5)) << x;
    EXPECT_NE(view.pixel(0, 20), view.pixel(16, 20));
    bool fromLeftHalf = false, fromRightHalf = false;
    for (int x = 0; x < 16; ++x) fromLeftHalf |= plain.pixel(x, 20) == view.pixel(0, 20);
    for (int x = 16; x < 32; ++x) fromRightHalf |= plain.pixel(x, 20) == view.pixel(16, 20);
    EXPECT_TRUE(fromLeftHalf);
    EXPECT_TRUE(fromRightHalf);
    for (int x = 32; x < 64; ++x) EXPECT_EQ(view.pixel(x, 20), plain.pixel(x, 20)) << x;   // outside: untouched

    window.pixmapViewSwitch().setEnabled(false);
    EXPECT_EQ(compose(3), plain);
}

// Hidden, the player still composes its output frame, which its thumbnails and pixel maps read.
TEST(VideoWindow, AHiddenPlayerStillComposesItsOutputFrame) {
    struct Restore {
        ~Restore() { gl_environment().render->makeCurrent(); }
    } restore;
    VideoWindow window(QRect(0, 0, 64, 48), nullptr);
    QString error;
    ASSERT_TRUE(window.initialiseGLContext(&error)) << error.toStdString();
    window.addLayer(QSharedPointer<StripesLayer>::create());
    window.connectOutput();
    window.setEnabled(true);
    window.setPlayerVisible(false);
    window.renderLayers(1);
    QCoreApplication::processEvents();
    const QImage hidden = composed_output_picture(&window);
    ASSERT_FALSE(hidden.isNull());
    EXPECT_NE(hidden.pixel(4, 20), hidden.pixel(12, 20)) << "the stripes were composed";
    window.setPlayerVisible(true);
    window.renderLayers(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(composed_output_picture(&window), hidden);
}

// A picture asked for on another thread (the console's media thread) must not take the window's
// context there: making it current off its thread ends the process.
TEST(VideoWindow, TheComposedPictureIsGivenOnlyOnTheWindowsThread) {
    struct Restore {
        ~Restore() { gl_environment().render->makeCurrent(); }
    } restore;
    VideoWindow window(QRect(0, 0, 64, 48), nullptr);
    QString error;
    ASSERT_TRUE(window.initialiseGLContext(&error)) << error.toStdString();
    window.addLayer(QSharedPointer<StripesLayer>::create());
    window.connectOutput();
    window.setEnabled(true);
    window.renderLayers(1);
    QCoreApplication::processEvents();
    QImage elsewhere(1, 1, QImage::Format_ARGB32);
    std::thread media([&] { elsewhere = composed_output_picture(&window); });
    media.join();
    EXPECT_TRUE(elsewhere.isNull());
    const QImage here = composed_output_picture(&window);
    ASSERT_FALSE(here.isNull());
    EXPECT_NE(here.pixel(4, 20), here.pixel(12, 20)) << "the stripes were composed";
}

TEST(VideoWindow, AThumbnailOfTheOutputReachesABufferedReaderOnAnotherThread) {
    constexpr uint32_t rgb_mask = 0xffffff;
    struct Restore {
        ~Restore() {
            gl_environment().render->makeCurrent();
            platform::set_clock(nullptr);
        }
    } restore;
    platform::ManualClock clock;
    platform::set_clock(&clock);
    VideoWindow window(QRect(0, 0, 64, 48), nullptr);
    QString error;
    ASSERT_TRUE(window.initialiseGLContext(&error)) << error.toStdString();
    window.addLayer(QSharedPointer<StripesLayer>::create());
    window.connectOutput();
    window.setEnabled(true);
    ComposedFrameCopy output(&window);
    BufferedThumbnail copy(8, 6, 33);   // before the thumbnail: its last (null) picture comes as it goes
    LayerContext whole = gl_environment().layer(9);
    whole.render = window.context().render;
    Thumbnail thumbnail(whole, 8, 6, &window, &output);
    thumbnail.requestResize(8, 6);
    thumbnail.setFrameRate(33);
    window.addThumbnailer(&thumbnail);
    QObject::connect(&thumbnail, &Thumbnail::thumb, [&copy](const QImage& p, LayerIndex) { copy.setImage(p); });
    clock.advance_ms(500);
    window.renderLayers(1);
    QCoreApplication::processEvents();
    const QImage plain = composed_output_picture(&window);
    window.removeThumbnailer(&thumbnail);
    ASSERT_FALSE(plain.isNull());

    std::vector<uint32_t> read;
    std::thread engine([&] {
        const uint32_t* p = copy.pixels();
        read.assign(p, p + 8 * 6);
        copy.release();
    });
    engine.join();
    // One output pixel for each stripe, every row alike.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(read[size_t(y * 8 + x)] & rgb_mask, plain.pixel(x * 8 + 4, 24) & rgb_mask) << x << "," << y;
    EXPECT_NE(read[0] & rgb_mask, read[7] & rgb_mask);
}

TEST(VideoWindow, ThumbnailsRenderInLayerOrderAndOneOfNoLayerIsNotTaken) {
    struct Restore {
        ~Restore() {
            gl_environment().render->makeCurrent();
            platform::set_clock(nullptr);
        }
    } restore;
    platform::ManualClock clock;
    platform::set_clock(&clock);
    VideoWindow window(QRect(0, 0, 64, 48), nullptr);
    QString error;
    ASSERT_TRUE(window.initialiseGLContext(&error)) << error.toStdString();
    window.addLayer(QSharedPointer<StripesLayer>::create());
    window.connectOutput();
    window.setEnabled(true);
    ComposedFrameCopy output(&window);
    std::vector<LayerIndex> taken;
    std::vector<std::unique_ptr<Thumbnail>> thumbnails;
    // Added out of layer order; 10 and -1 name no layer of the output.
    for (const int index : {9, 10, 2, -1, 8, 2}) {
        LayerContext context = gl_environment().layer(9);
        context.index = index;
        context.render = window.context().render;
        thumbnails.push_back(std::make_unique<Thumbnail>(context, 8, 6, &window, &output));
        thumbnails.back()->setFrameRate(33);
        thumbnails.back()->requestResize(8, 6);
        QObject::connect(thumbnails.back().get(), &Thumbnail::thumb, [&taken](const QImage& p, LayerIndex layer) {
            if (!p.isNull()) taken.push_back(layer);
        });
        window.addThumbnailer(thumbnails.back().get());
    }
    clock.advance_ms(500);
    window.renderLayers(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(taken, (std::vector<LayerIndex>{2, 2, 8, 9}));
    for (const auto& t : thumbnails) window.removeThumbnailer(t.get());
    taken.clear();
    clock.advance_ms(500);
    window.markChanged();
    window.renderLayers(2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(taken.empty());
}

// A snapshot names its two files in the data folder: the next composed frame goes to the first,
// the next picture of the whole output's first thumbnail to the second.
TEST(VideoWindow, ASnapshotSavesTheNextFrameAndTheOutputThumbnailInTheDataFolder) {
    QTemporaryDir data;
    struct Restore {
        ~Restore() {
            gl_environment().render->makeCurrent();
            platform::set_clock(nullptr);
            set_data_folder(QString());
        }
    } restore;
    set_data_folder(data.path());
    platform::ManualClock clock;
    platform::set_clock(&clock);
    VideoWindow window(QRect(0, 0, 64, 48), nullptr);
    QString error;
    ASSERT_TRUE(window.initialiseGLContext(&error)) << error.toStdString();
    window.addLayer(QSharedPointer<StripesLayer>::create());
    window.connectOutput();
    window.setEnabled(true);
    ComposedFrameCopy output(&window);
    std::vector<std::unique_ptr<Thumbnail>> thumbnails;
    for (const QSize size : {QSize(8, 6), QSize(10, 10)}) {   // only the first is saved
        LayerContext context = gl_environment().layer(9);
        context.render = window.context().render;
        thumbnails.push_back(std::make_unique<Thumbnail>(context, size.width(), size.height(), &window, &output));
        thumbnails.back()->setFrameRate(33);
        thumbnails.back()->requestResize(size.width(), size.height());
        window.addThumbnailer(thumbnails.back().get());
    }
    window.saveOutput("output.png", "thumb.tmp.jpg");
    clock.advance_ms(500);
    window.renderLayers(1);
    QCoreApplication::processEvents();
    const QImage frame(data.filePath("output.png")), thumb(data.filePath("thumb.tmp.jpg"));
    EXPECT_EQ(frame.size(), window.size() * window.devicePixelRatio());
    EXPECT_EQ(thumb.size(), QSize(8, 6));
    for (const auto& t : thumbnails) window.removeThumbnailer(t.get());
}

// The frame clock waits for each swap it asks for: every request reports one, with the clock's
// time, whether or not anything could be shown.
TEST(VideoWindow, EverySwapRequestReportsOneSwap) {
    struct Restore {
        ~Restore() { gl_environment().render->makeCurrent(); }
    } restore;
    struct FixedTime : TimeSource {
        TimeMs timeMs() override { return 1234; }
    } time;
    enum Setup { NO_CONTEXT, HIDDEN_PLAYER, VISIBLE_PLAYER_UNEXPOSED_WINDOW };
    for (const Setup setup : {NO_CONTEXT, HIDDEN_PLAYER, VISIBLE_PLAYER_UNEXPOSED_WINDOW}) {
        VideoWindow window(QRect(0, 0, 64, 48), &time);
        if (setup != NO_CONTEXT) {
            QString error;
            ASSERT_TRUE(window.initialiseGLContext(&error)) << error.toStdString();
            window.addLayer(QSharedPointer<StripesLayer>::create());
            window.connectOutput();
            window.setEnabled(true);
        }
        window.setPlayerVisible(setup == VISIBLE_PLAYER_UNEXPOSED_WINDOW);
        std::vector<TimeSource::TimeMs> swaps;
        QObject::connect(&window, &VideoWindow::buffersSwapped, [&swaps](TimeSource::TimeMs t) { swaps.push_back(t); });
        window.renderLayers(1);
        QCoreApplication::processEvents();
        window.renderRequest(1);
        EXPECT_EQ(swaps, std::vector<TimeSource::TimeMs>{1234}) << setup;
        EXPECT_EQ(window.takeFrameCount(), 1) << setup;
    }
}

TEST(VideoWindow, AnExposeWhileTheLastIsSignalledIsIgnored) {
    MediaLogCapture log({LogCategory::M});
    VideoWindow window(QRect(0, 0, 64, 48), nullptr);
    int signalled = 0;
    QObject::connect(&window, &VideoWindow::windowExposed, [&](bool) {
        ++signalled;
        QExposeEvent again(QRegion(0, 0, 64, 48));
        QCoreApplication::sendEvent(&window, &again);
    });
    QExposeEvent first(QRegion(0, 0, 64, 48));
    QCoreApplication::sendEvent(&window, &first);
    EXPECT_EQ(signalled, 1);
    EXPECT_EQ(log.matching("VideoWindow::exposeEvent() ignoring - one pending").size(), 1u);
}

// Only the first forced show of a window hides and shows it; later ones are only logged.
TEST(VideoWindow, ForceShowHidesAndShowsOnceAndThenOnlyLogs) {
    MediaLogCapture log({LogCategory::M});
    VideoWindow window(QRect(0, 0, 64, 48), nullptr);
    int changes = 0;
    QObject::connect(&window, &QWindow::visibleChanged, [&changes](bool) { ++changes; });
    window.forceShow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(log.matching("VideoWindow::forceShow - dontSignalExposeCount = 1, hide()").size(), 1u);
    EXPECT_EQ(log.matching("VideoWindow::forceShow - show()").size(), 1u);
    EXPECT_EQ(log.matching("VideoWindow::forceShow - done").size(), 1u);
    const int after_first = changes;
    window.hide();
    window.forceShow();
    EXPECT_FALSE(window.isVisible()) << "a second forced show neither hides nor shows";
    EXPECT_EQ(log.matching("VideoWindow::forceShow - count set - already pending").size(), 1u);
    EXPECT_EQ(log.matching("VideoWindow::forceShow - show()").size(), 1u);
    EXPECT_GE(after_first, 1);
}

// The projector blend value: 1 to 255 give a band of 0 to 1, 0 switches it off and puts the
// output layer's edge blend back.
TEST(VideoWindow, ProjectorBlendValuesGiveTheBandAndZeroResetsTheEdgeBlend) {
    struct Restore {
        ~Restore() { gl_environment().render->makeCurrent(); }
    } restore;
    VideoWindow window(QRect(0, 0, 64, 48), nullptr, true);
    QString error;
    ASSERT_TRUE(window.initialiseGLContext(&error)) << error.toStdString();
    window.setProjectorBlend(1);
    EXPECT_TRUE(window.projectorBlendOn());
    EXPECT_FLOAT_EQ(window.projectorBlendAmount(), 0.0f);
    window.setProjectorBlend(255);
    EXPECT_FLOAT_EQ(window.projectorBlendAmount(), 1.0f);
    window.setProjectorBlend(128);
    EXPECT_FLOAT_EQ(window.projectorBlendAmount(), 127.0f / 254.0f);
    window.outputLayer()->setProjection(0.5f);
    window.setProjectorBlend(0);
    EXPECT_FALSE(window.projectorBlendOn());
    EXPECT_FLOAT_EQ(window.projectorBlendAmount(), 0.0f);
    EXPECT_FLOAT_EQ(window.outputLayer()->projection(), 0.0f);
}

// A split output with the blend on draws each half of the window from its own, overlapping, part
// of the picture: with a band of half the picture, the left half shows its first two thirds and
// the right half its last two thirds.
TEST(VideoWindow, ASplitOutputDrawsEachHalfFromItsOwnPartOfThePicture) {
    struct Restore {
        ~Restore() { gl_environment().render->makeCurrent(); }
    } restore;
    VideoWindow window(QRect(0, 0, 64, 48), nullptr, true);
    QString error;
    ASSERT_TRUE(window.initialiseGLContext(&error)) << error.toStdString();
    window.addLayer(QSharedPointer<StripesLayer>::create());
    window.connectOutput();
    window.setEnabled(true);
    window.setProjectorBlend(128);
    window.renderLayers(1);
    QCoreApplication::processEvents();
    window.makeCurrent();
    QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, QOpenGLContext::currentContext()->defaultFramebufferObject());
    uint8_t left[4] = {}, right[4] = {};
    // Window pixel 14 shows picture x 0.30 (stripe 2, no blue), not 0.22 (stripe 1, blue);
    // pixel 50 shows x 0.72 (stripe 5, blue), not 0.78 (stripe 6, no blue).
    f->glReadPixels(14, 24, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
    f->glReadPixels(50, 24, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
    EXPECT_LT(left[2], 40);
    EXPECT_GT(left[1], 100) << "stripe 2 is lit on the left half";
    EXPECT_GT(right[2], 150);
}

// The pixel-map output's pictures come from the window's framebuffer pixmaps: the right half of
// the output as a fixture of 4 x 1 pixels gives the right four stripes, one each.
TEST(VideoWindow, APixmapsPictureIsItsAreaAtTheFixturesResolution) {
    struct Restore {
        ~Restore() { gl_environment().render->makeCurrent(); }
    } restore;
    VideoWindow window(QRect(0, 0, 64, 48), nullptr);
    QString error;
    ASSERT_TRUE(window.initialiseGLContext(&error)) << error.toStdString();
    window.addLayer(QSharedPointer<StripesLayer>::create());
    window.connectOutput();
    const Pixmap right("right", 0.5f, 0.0f, 0.5f, 1.0f, 4, 1, 0, 0);
    window.setPixmaps({right});
    ASSERT_EQ(window.framebufferPixmaps().size(), 1u);
    EXPECT_STREQ(window.framebufferPixmaps()[0]->context().name, "0.50,0.00:0.50x1.00");
    window.renderLayers(1);
    QCoreApplication::processEvents();
    const QImage picture = window.pixmapImage(right);
    const QImage whole = composed_output_picture(&window);
    ASSERT_EQ(picture.size(), QSize(4, 1));
    constexpr QRgb rgb = 0xffffff;
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(picture.pixel(x, 0) & rgb, whole.pixel(32 + x * 8 + 4, 24) & rgb) << x;
    // Another fixture size or area has no picture.
    EXPECT_TRUE(window.pixmapImage(Pixmap("other", 0.5f, 0.0f, 0.5f, 1.0f, 2, 1, 0, 0)).isNull());
    EXPECT_TRUE(window.pixmapImage(Pixmap("other", 0.25f, 0.0f, 0.5f, 1.0f, 4, 1, 0, 0)).isNull());
}

// A fixed picture of the pixel size stands in until the next begin; one of another size is refused.
TEST(FramebufferPixmap, AFixedPictureStandsInForOneFrameOnly) {
    MediaLogCapture log;
    FramebufferPixmap pixmap(gl_environment().layer(9), 0, 0, 1, 1, 16, 8);
    pixmap.createFramebuffer();
    QPixmap wrong(8, 8), right(16, 8);
    right.fill(Qt::red);
    pixmap.setFixedPixmap(&wrong);
    EXPECT_EQ(log.matching("Can't set fixed image: wrong size (image=8x8, pixmap=16x8").size(), 1u);
    pixmap.setFixedPixmap(&right);
    EXPECT_EQ(pixmap.image().pixel(3, 3), QColor(Qt::red).rgb());
    pixmap.begin();
    pixmap.end();
    EXPECT_NE(pixmap.image().pixel(3, 3), QColor(Qt::red).rgb());
    EXPECT_EQ(pixmap.image().size(), QSize(16, 8));
}
