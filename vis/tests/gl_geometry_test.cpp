// The geometry buffer on a real GL context (Mesa's software renderer on an X display of the
// test's own): a fixture's box body uploaded and drawn through its range with an orthographic
// camera lights the middle of the picture and leaves the corners to the background.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_2_0>
#include <QOpenGLShaderProgram>

#include "apps/corvane-console/tests/virtual_display.h"
#include "vis/beam_render_data.h"
#include "vis/element.h"
#include "vis/fixture_body.h"
#include "vis/gl_resources.h"
#include "vis/geometry_buffer.h"
#include "vis/rigging_meshes.h"

namespace {

using namespace Vis;

// Draws ranges of the geometry buffer on a live context and reads the pixels back, so that
// offsets, vertex layout and texture coordinates are proven by what appears. The fixture starts a
// display, a Qt application, a surface and a current context for each test and takes them down in
// reverse. A drawing test builds geometry, creates the buffers, uploads, binds a target and a
// program, draws one triangle range and samples the picture. Other tests check the render targets'
// life cycle and the matrix and clip plane a beam hands to the fixed-function pipeline.
const char* vertex_shader = R"(#version 120
attribute vec3 positions;
attribute vec2 texCoords;
attribute vec3 normals;
uniform mat4 mvpMatrix;
void main() { gl_Position = mvpMatrix * vec4(positions, 1.0); }
)";
const char* fragment_shader = R"(#version 120
void main() { gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0); }
)";

class GlGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a failed assertion here keeps the test body from running, but TearDown still
        // runs, so it has to cope with members that were not made.
        if (!tool_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh test)";
        ASSERT_TRUE(display.start());
        // The environment must be in place before the application object is built, because Qt
        // chooses its platform plugin and display at that point.
        setenv("DISPLAY", display.name.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // Static storage, since QGuiApplication keeps referring to argc and argv for as long as it
        // lives.
        static int argc = 1;
        static char name[] = "gl_geometry_test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
        surface = std::make_unique<QOffscreenSurface>();
        surface->create();
        context = std::make_unique<QOpenGLContext>();
        ASSERT_TRUE(context->create());
        ASSERT_TRUE(context->makeCurrent(surface.get()));
    }
    void TearDown() override {
        if (context) context->doneCurrent();
        // The context goes before the surface it was current on, and the application last, since
        // both need its platform connection.
        context.reset();
        surface.reset();
        app.reset();
        unsetenv("DISPLAY");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Declared first and so destroyed last, after the Qt objects that connect to it.
    VirtualDisplay display;
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
};

TEST_F(GlGeometry, ABoxBodyDrawnFromTheBufferLightsTheMiddle) {
    GeometryBuffer g;
    FixtureBody body;
    const float size[3] = {1, 1, 1};
    buildFixtureBody(body, g, 1, size, 0);
    ASSERT_FALSE(body.body.empty());
    // Must come before the upload. An upload without buffers also sets the uploaded flag, so it is
    // the pixels further down that prove the data arrived.
    g.createBuffers(false);
    g.upload();
    ASSERT_TRUE(g.uploaded);
    EXPECT_TRUE(g.uploaded);

    QOpenGLFramebufferObject target(64, 64, QOpenGLFramebufferObject::Depth);
    ASSERT_TRUE(target.bind());
    QOpenGLFunctions* gl = context->functions();
    gl->glViewport(0, 0, 64, 64);
    gl->glClearColor(0, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    QOpenGLShaderProgram program;
    ASSERT_TRUE(program.addShaderFromSourceCode(QOpenGLShader::Vertex, vertex_shader));
    ASSERT_TRUE(program.addShaderFromSourceCode(QOpenGLShader::Fragment, fragment_shader));
    // Attribute locations take effect only when the program is linked, so they are bound first.
    // The fixed numbers let the attribute calls below use 0 for positions.
    program.bindAttributeLocation("positions", 0);
    program.bindAttributeLocation("texCoords", 1);
    program.bindAttributeLocation("normals", 2);
    ASSERT_TRUE(program.link());
    ASSERT_TRUE(program.bind());
    QMatrix4x4 camera;
    camera.ortho(-1, 1, -1, 1, -10, 10);   // 2 m across: the 1 m box fills the middle half
    program.setUniformValue("mvpMatrix", camera);
    // Both buffers must be bound before the next calls: the attribute setup takes its data from
    // the bound vertex buffer and the draw its indices from the bound index buffer.
    ASSERT_TRUE(g.vertexBuffer->bind());
    ASSERT_TRUE(g.indexBuffer->bind());
    program.enableAttributeArray(0);
    program.setAttributeBuffer(0, GL_FLOAT, 0, 3, sizeof(Vertex));
    // With an index buffer bound, the pointer argument is a byte offset into it, which is the unit
    // a range already stores.
    gl->glDrawElements(GL_TRIANGLES, body.body.triCount, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(uintptr_t(body.body.triOffset)));
    gl->glFinish();
    const QImage picture = target.toImage();
    target.release();
    ASSERT_EQ(picture.width(), 64);
    EXPECT_EQ(picture.pixelColor(32, 32), QColor(255, 255, 255));
    // The box covers pixels 16 to 48 each way, so this point near its lower left corner shows that
    // the whole face is filled, not one triangle of it.
    EXPECT_EQ(picture.pixelColor(20, 44), QColor(255, 255, 255));
    for (const QPoint& corner : {QPoint(1, 1), QPoint(62, 1), QPoint(1, 62), QPoint(62, 62)})
        EXPECT_EQ(picture.pixelColor(corner), QColor(0, 0, 0)) << corner.x() << "," << corner.y();
    // The buffers are freed while the context is still current; TearDown would be too late.
    g.destroyBuffers();
    EXPECT_FALSE(g.uploaded);
}

}  // namespace

namespace {

TEST_F(GlGeometry, FramebufferEntryPointsAndRenderTargets) {
    Vis::FramebufferFunctions fb;
    EXPECT_TRUE(fb.resolve());
    EXPECT_NE(fb.blitFramebuffer, nullptr);
    QOpenGLFunctions* gl = context->functions();
    Vis::RenderTargetPair targets;
    targets.create(*gl);
    EXPECT_NE(targets.framebuffers[0], 0u);
    EXPECT_NE(targets.textures[1], 0u);
    // The result tells whether storage was allocated: true for a new size, false when the size is
    // unchanged.
    EXPECT_TRUE(targets.resize(*gl, QSize(32, 16)));
    EXPECT_FALSE(targets.resize(*gl, QSize(32, 16)));   // the same size allocates nothing
    gl->glBindFramebuffer(GL_FRAMEBUFFER, targets.framebuffers[0]);
    // A frame buffer is complete only with an attachment that has storage, so this is checked
    // after the resize.
    EXPECT_EQ(gl->glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    targets.destroy(*gl);
    // A width of -1 marks a pair without a size, so a later resize to a real size cannot be
    // mistaken for no change.
    EXPECT_EQ(targets.width, -1);
    EXPECT_EQ(targets.framebuffers[0], 0u);
}

}  // namespace

namespace {

const char* textured_vertex = R"(#version 120
attribute vec3 positions;
attribute vec2 texCoords;
uniform mat4 mvpMatrix;
varying vec2 uv;
void main() { uv = texCoords; gl_Position = mvpMatrix * vec4(positions, 1.0); }
)";
// The face's texture coordinates alone choose the colour, with no shading, so pixels can be
// compared exactly.
const char* textured_fragment = R"(#version 120
uniform sampler2D picture;
varying vec2 uv;
void main() { gl_FragColor = texture2D(picture, uv); }
)";

TEST_F(GlGeometry, AFourColourPictureOnABoxFormShowsEachColourInItsQuadrant) {
    // The picture as a layout would name it: a PNG file, red, green, blue and white quarters.
    QImage quarters(64, 64, QImage::Format_RGBA8888);
    const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, Qt::white};   // top left, top right, bottom left, bottom right
    // The row half counts 2 and the column half 1: pixel (40, 10) gives 0 x 2 + 1 = 1, green.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) quarters.setPixelColor(x, y, colours[(y >= 32) * 2 + (x >= 32)]);
    QTemporaryDir folder;
    const QString file = folder.path() + "/quarters.png";
    ASSERT_TRUE(quarters.save(file));
    const QImage picture = QImage(file).convertToFormat(QImage::Format_RGBA8888).mirrored();   // GL rows run upwards

    Vis::GeometryBuffer g;
    const Vis::FormGeometry box = Vis::appendFormBox(g, 2, 2, 0.5f);
    g.createBuffers(false);
    g.upload();
    ASSERT_TRUE(g.uploaded);
    QOpenGLFunctions* gl = context->functions();
    GLuint texture = 0;
    gl->glGenTextures(1, &texture);
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter needs mipmaps and only level 0 is supplied, so without this the
    // texture would be incomplete. Nearest also keeps the quarters from blending.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.constBits());

    QOpenGLFramebufferObject target(64, 64);
    ASSERT_TRUE(target.bind());
    gl->glViewport(0, 0, 64, 64);
    gl->glClearColor(0, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    QOpenGLShaderProgram program;
    ASSERT_TRUE(program.addShaderFromSourceCode(QOpenGLShader::Vertex, textured_vertex));
    ASSERT_TRUE(program.addShaderFromSourceCode(QOpenGLShader::Fragment, textured_fragment));
    program.bindAttributeLocation("positions", 0);
    program.bindAttributeLocation("texCoords", 1);
    ASSERT_TRUE(program.link());
    ASSERT_TRUE(program.bind());
    QMatrix4x4 camera;
    camera.ortho(-1, 1, 0, 2, -10, 10);   // the box's 2 x 2 m front face fills the picture
    program.setUniformValue("mvpMatrix", camera);
    // The sampler takes the number of a texture unit, not the texture's name.
    program.setUniformValue("picture", 0);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, texture);   // making the frame buffer bound its own texture
    ASSERT_TRUE(g.vertexBuffer->bind());
    ASSERT_TRUE(g.indexBuffer->bind());
    program.enableAttributeArray(0);
    program.enableAttributeArray(1);
    program.setAttributeBuffer(0, GL_FLOAT, 0, 3, sizeof(Vis::Vertex));
    // The texture coordinates follow the three position floats, 3 x 4 = 12 bytes into each vertex.
    program.setAttributeBuffer(1, GL_FLOAT, 12, 2, sizeof(Vis::Vertex));
    // Only the picture face is drawn; the form's solid has a range of its own.
    gl->glDrawElements(GL_TRIANGLES, box.face.triCount, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(uintptr_t(box.face.triOffset)));
    gl->glFinish();
    const QImage shown = target.toImage();
    target.release();
    // toImage returns rows top first, so (16, 16) is the middle of the top left quarter. A picture
    // upside down or mirrored would swap these colours.
    EXPECT_EQ(shown.pixelColor(16, 16), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(48, 16), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(16, 48), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(48, 48), QColor(Qt::white));
    gl->glDeleteTextures(1, &texture);
    g.destroyBuffers();
}

}  // namespace

namespace {

TEST_F(GlGeometry, TheFixedFunctionProjectionTakesTheBeamsMatrixAndPlanes) {
    // The lookup gives null when the context does not offer the 2.0 functions, and the test is
    // then skipped.
    auto* gl = context->versionFunctions<QOpenGLFunctions_2_0>();
    if (!gl || !gl->initializeOpenGLFunctions()) GTEST_SKIP() << "no fixed-function context";
    Vis::BeamArray beams;
    Vis::BeamRenderData beam(beams);
    Vis::LightElement e;
    e.intensity = 1, e.lampOn = 1, e.colour = QVector3D(1, 1, 1), e.enabled = 1;
    e.focusedBeamAngle = 30, e.iris = 1, e.pointSourceDistance = 0.1f, e.version = 2;
    Vis::RenderData rd;
    // Set before the beam is updated, so that the update prepares the fixed-function path's data.
    rd.glPath = 0;
    rd.setRoomDimensions({10, 4, 8});
    QMatrix4x4 hung;
    hung.translate(0, 5, 0);
    beam.update(e, hung, QMatrix4x4(), rd, 1, beams);
    ASSERT_TRUE(beam.visible);
    QMatrix4x4 model;
    model.translate(1, 0, 0);
    // OpenGL transforms a clip plane by the inverse of the modelview matrix in force when it is
    // set. The identity keeps the equation read back below free of a camera.
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadIdentity();
    beam.applyGL2Projection(model, *gl, beams);
    float texture[16];
    gl->glGetFloatv(GL_TEXTURE_MATRIX, texture);
    // The model matrix acts first, taking object coordinates into the room, and then the beam's
    // texture matrix. Qt and OpenGL both store columns first, so the 16 values compare one to one.
    const QMatrix4x4 expected = beam.textureMatrixGL2 * model;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(texture[i], expected.constData()[i], 1e-4) << i;
    // The lens plane, moved to the point source: it faces down the beam.
    GLdouble plane[4];
    gl->glGetClipPlane(GL_CLIP_PLANE4, plane);
    EXPECT_NEAR(plane[1], -1, 1e-6);
    // The plane keeps points where -y + 5 >= 0, that is at or below the height of 5 the beam hangs
    // at. The model's shift along x leaves this untouched.
    EXPECT_NEAR(plane[3], -0.1 + 5.1, 1e-4);
    // Puts the texture matrix back to the identity and leaves modelview as the current mode, as in
    // a fresh context.
    gl->glMatrixMode(GL_TEXTURE);
    gl->glLoadIdentity();
    gl->glMatrixMode(GL_MODELVIEW);
}

}  // namespace
