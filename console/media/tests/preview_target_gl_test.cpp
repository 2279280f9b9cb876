// The preview window's target on a real GL context: it draws the player's layer into its own
// frame buffer and paints that texture over the widget; a preview whose shaders cannot be made
// stays dark.
#include "console/media/sm_pixmap_window.h"
#include "media/src/tests/gl_fixture.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <gtest/gtest.h>

#include <QSharedPointer>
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
    target.add(QSharedPointer<Fill>::create());
    target.initialiseFunctions();
    target.setSize(8, 6);
    target.setEnabled(true);
    const QImage painted = pass_and_paint(target);
    EXPECT_FALSE(target.resizePending());
    for (const QPoint at : {QPoint(0, 0), QPoint(4, 3), QPoint(7, 5)})
        EXPECT_EQ(painted.pixel(at) & 0xffffffu, 0xff8000u & 0xffffffu) << at.x() << "," << at.y();
}

// The paint finds no context in which to make its shaders: the preview stays dark, says so once
// and the console goes on (a later paint with a context draws nothing either).
TEST(PreviewTarget, AShaderProgramThatCannotBeMadeLeavesThePreviewDarkAndTheConsoleRunning) {
    SmPixmapPreviewTarget target;
    target.add(QSharedPointer<Fill>::create());
    target.initialiseFunctions();
    target.setSize(8, 6);
    target.setEnabled(true);
    target.begin();
    target.renderAll(QMatrix4x4(), 1);
    target.end();
    gl_environment().context->doneCurrent();
    target.paint(0);
    gl_environment().context->makeCurrent(gl_environment().surface.get());
    QOpenGLFramebufferObject widget(8, 6);
    widget.bind();
    QOpenGLContext::currentContext()->functions()->glClearColor(0, 0, 1, 1);
    QOpenGLContext::currentContext()->functions()->glClear(GL_COLOR_BUFFER_BIT);
    target.paint(widget.handle());
    EXPECT_EQ(widget.toImage().pixel(4, 3) & 0xffffffu, 0x0000ffu) << "nothing drawn over the widget";
}

}  // namespace
