// The shader base's shared services: one program per pair of sources, the blend modes and the GL
// error checks.
#include "media/src/blend.h"
#include "media/src/gl_checks.h"
#include "media/src/pixel_layer.h"
#include "media/src/tests/gl_fixture.h"
#include "media/src/tests/media_log_capture.h"

#include <QOpenGLFunctions>
#include <gtest/gtest.h>

namespace {

void raise_gl_errors(int n) {
    QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
    for (int i = 0; i < n; ++i) f->glEnable(0xFFFF);   // GL_INVALID_ENUM each time
}

}  // namespace

// The count is compared with the one at the start, so programs cached before the test don't
// matter. The shared program must survive a.reset(), since b still uses it, and go with b.
TEST(ShaderPrograms, LayersShareOneProgramUntilTheLastGoes) {
    gl_environment().render->makeCurrent();
    const int before = shader_program_cache_size();
    const int programs = 1;
    auto a = std::make_unique<PixelLayer>(gl_environment().layer(0));
    auto b = std::make_unique<PixelLayer>(gl_environment().layer(1));
    EXPECT_EQ(a->program(), b->program());
    EXPECT_EQ(shader_program_cache_size(), before + programs);
    a.reset();
    EXPECT_EQ(shader_program_cache_size(), before + programs);
    b.reset();
    EXPECT_EQ(shader_program_cache_size(), before);
}

TEST(ShaderPrograms, ADisabledStepLogsSkippingAndDrawsNothing) {
    MediaLogCapture log({LogCategory::R});
    // The layer is not enabled here, so the black pixel below is the clear colour of
    // render_to_image().
    PixelLayer layer(gl_environment().layer(2));
    const QImage image = render_to_image(layer, {8, 8});
    EXPECT_EQ(image.pixel(4, 4), qRgb(0, 0, 0));
    EXPECT_EQ(log.matching("layer (skipping)").size(), 1u);
}

TEST(BlendModes, OutOfRangeModesDrawNormally) {
    gl_environment().render->makeCurrent();
    blend_table_acquire();
    // Mode 4 is the first past the end and falls back to adding with one minus source alpha, while
    // 3 and 2 still have equations of their own.
    EXPECT_EQ(blend_for_mode(4).equation(), GLenum(GL_FUNC_ADD));
    EXPECT_EQ(blend_for_mode(4).destination(), GLenum(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(blend_for_mode(3).equation(), GLenum(GL_MAX));
    EXPECT_EQ(blend_for_mode(2).equation(), GLenum(GL_FUNC_SUBTRACT));
    blend_table_release();
}

// Mesa keeps one pending error per kind, so a long queue of errors cannot be made here.
TEST(GlErrorCheck, APendingErrorIsLoggedWithItsCheckNumber) {
    MediaLogCapture log;
    gl_environment().render->makeCurrent();
    raise_gl_errors(1);
    // The result is 0 although an error was pending, so it doesn't tell a caller that something
    // was logged. The log line does, and carries the number passed in. One error also leaves
    // gl_context_broken() false.
    EXPECT_EQ(check_gl_error(__FILE__, __LINE__, 77), 0u);
    EXPECT_EQ(log.matching("GL_INVALID_ENUM [77]").size(), 1u);
    EXPECT_EQ(check_gl_error(__FILE__, __LINE__, 78), 0u);
    EXPECT_FALSE(gl_context_broken());
}

TEST(GlErrorCheck, ErrorNames) {
    EXPECT_STREQ(gl_error_name(0x502), "GL_INVALID_OPERATION");
    EXPECT_STREQ(gl_error_name(0x506), "GL_INVALID_FRAMEBUFFER_OPERATION");
    EXPECT_STREQ(gl_error_name(0x507), "<unknown>");
}

TEST(GlInitialisation, AStepThatCannotResolveItsFunctionsSaysSoAndNeverDraws) {
    MediaLogCapture log;
    // With no context current, the layer's constructor can't resolve its OpenGL functions. The
    // context is current again before the checks, so they see the failure remembered from
    // construction.
    gl_environment().context->doneCurrent();
    PixelLayer layer(gl_environment().layer(0));
    gl_environment().render->makeCurrent();
    EXPECT_FALSE(layer.usable());
    EXPECT_TRUE(gl_initialisation_has_failed());
    EXPECT_EQ(log.matching("OpenGL initialisation failed [4]").size(), 1u);
    // Enabling doesn't revive the layer: the picture keeps the clear colour.
    layer.setEnabled(true);
    EXPECT_EQ(render_to_image(layer, {8, 8}).pixel(4, 4), qRgb(0, 0, 0));
    // The failure flag is global and outlives the layer, so it is cleared for whatever test runs
    // next.
    reset_gl_initialisation_failure();
}
