// A grid's render target on a real GL context: one pixel per cell, read back top row first, and
// handed to the engine side through its double buffer, which never changes the picture in use.
#include "console/media/tests/pixmap_grid.h"

#include "console/media/pixmap_engine.h"
#include "media/src/tests/gl_fixture.h"

#include <QOpenGLFunctions>
#include <gtest/gtest.h>

#include <QSharedPointer>
#include <memory>

namespace {

// Fills one quarter of whatever it draws into (the top left one) or all of it with a colour.
class Fill : public Renderable {
public:
    float red = 0, green = 0, blue = 0;
    bool top_left_only = false;
    void render(const QMatrix4x4&, SequenceNumber) override {
        QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
        GLint v[4] = {};
        f->glGetIntegerv(GL_VIEWPORT, v);
        if (top_left_only) {
            f->glEnable(GL_SCISSOR_TEST);
            f->glScissor(0, v[3] / 2, v[2] / 2, v[3] - v[3] / 2);   // GL counts rows from the bottom
        }
        f->glClearColor(red, green, blue, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
        f->glDisable(GL_SCISSOR_TEST);
    }
};

struct PixmapRenderTargetTest : ::testing::Test {
    void SetUp() override { clear_pixmap_grids(); }
    void TearDown() override {
        clear_pixmap_grids();
        gl_environment().context->makeCurrent(gl_environment().surface.get());
    }
    static void pass(RenderTarget& target) {
        target.begin();
        target.renderAll(QMatrix4x4(), 1);
        target.end();
    }
};

QRgb at(const QImage* image, int x, int y) { return image->pixel(x, y) & 0xffffff; }

TEST_F(PixmapRenderTargetTest, OnePixelPerCellTopRowFirstAndThePictureInUseStays) {
    make_pixmap_grid(1, 4, 2);
    SmPixmapOptions& o = *SmPixmapOptions::forGrid(1);
    o.setWidth(1);
    o.setHeight(1);
    o.setEnabled(true);
    auto fill = QSharedPointer<Fill>::create();
    auto* target = new SmPixmapRenderTarget(&o);
    target->add(fill);
    EXPECT_EQ(target->takeImage(), nullptr);   // nothing drawn yet

    fill->red = 1;
    fill->top_left_only = true;
    pass(*target);
    QImage* first = target->takeImage();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->size(), QSize(4, 2));
    EXPECT_EQ(at(first, 0, 0), 0xff0000u);
    EXPECT_EQ(at(first, 1, 0), 0xff0000u);
    EXPECT_EQ(at(first, 2, 0), 0u);
    EXPECT_EQ(at(first, 0, 1), 0u);
    EXPECT_EQ(target->takeImage(), first);   // no new picture: the same one

    // A new picture goes into the other image; the one in use is untouched until it is taken.
    fill->red = 0;
    fill->blue = 1;
    fill->top_left_only = false;
    pass(*target);
    EXPECT_EQ(at(first, 0, 0), 0xff0000u);
    EXPECT_EQ(at(first, 3, 1), 0u);
    QImage* second = target->takeImage();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(at(second, 3, 1), 0x0000ffu);

    // A feed switched off hands out nothing; a resized grid gets pictures of its new size.
    o.setEnabled(false);
    EXPECT_EQ(target->takeImage(), nullptr);
    o.setEnabled(true);
    ASSERT_EQ(resize_grid(1, 2, 3), 1);
    pass(*target);
    QImage* resized = target->takeImage();
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized->size(), QSize(2, 3));

    // Once its grid was found deleted the target draws nothing more, also for a new grid 1.
    ASSERT_EQ(delete_grid(1), 1);
    pass(*target);
    EXPECT_EQ(target->takeImage(), nullptr);
    make_pixmap_grid(1, 2, 3);
    o.setEnabled(true);
    o.setRed(1);
    fill->blue = 0;
    fill->green = 1;
    pass(*target);
    QImage* after = target->takeImage();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(at(after, 0, 0), 0x0000ffu);   // still the last picture it drew
    delete target;
}

}  // namespace
