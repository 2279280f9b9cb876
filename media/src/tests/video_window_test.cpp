// The output window: its OpenGL version check, and compositions that collapse when the GUI
// thread lags behind the frame clock.
#include "media/src/tests/gl_fixture.h"
#include "media/src/tests/media_log_capture.h"
#include "media/src/video_window.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

struct RecordingLayer : Renderable {
    std::vector<SequenceNumber> renders;
    void render(const QMatrix4x4&, SequenceNumber s) override { renders.push_back(s); }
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
    auto layer = std::make_shared<RecordingLayer>();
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
    window.saveOutput("never.png");
    EXPECT_EQ(log.matching("No output layer to save!").size(), 1u);
}
