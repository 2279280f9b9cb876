// The preview window's target on a real GL context: it draws the player's layer into its own
// frame buffer and paints that texture over the widget; a preview whose shaders cannot be made
// ends the program.
#include "console/media/sm_pixmap_window.h"
#include "media/src/tests/gl_fixture.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <gtest/gtest.h>
#include <memory>

namespace {

class Fill : public Renderable {
public:
    void render(const QMatrix4x4&, SequenceNumber) override {
        QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
        f->glClearColor(1, 0.5f, 0, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
    }
};

// One render pass of the player and the widget's paint that follows, into a frame buffer of ours.
QImage pass_and_paint(SmPixmapPreviewTarget& target) {
    target.begin();
    target.renderAll(QMatrix4x4(), 1);
    target.end();
    QOpenGLFramebufferObject widget(8, 6);
    target.paint(widget.handle());
    return widget.toImage();
}

TEST(PreviewTarget, PaintsThePlayersLayerOverTheWholeWidget) {
    SmPixmapPreviewTarget target;
    target.add(std::make_shared<Fill>());
    target.initialiseFunctions();
    target.setSize(8, 6);
    target.setEnabled(true);
    const QImage painted = pass_and_paint(target);
    EXPECT_FALSE(target.resizePending());
    for (const QPoint at : {QPoint(0, 0), QPoint(4, 3), QPoint(7, 5)})
        EXPECT_EQ(painted.pixel(at) & 0xffffffu, 0xff8000u & 0xffffffu) << at.x() << "," << at.y();
}

// The paint finds no context in which to make its shaders: the program ends with the text.
TEST(PreviewTargetDeathTest, AShaderProgramThatCannotBeMadeEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SmPixmapPreviewTarget target;
            target.add(std::make_shared<Fill>());
            target.initialiseFunctions();
            target.setSize(8, 6);
            target.setEnabled(true);
            target.begin();
            target.renderAll(QMatrix4x4(), 1);
            target.end();
            gl_environment().context->doneCurrent();
            target.paint(0);
        },
        "SHADER FAIL");
}

}  // namespace
