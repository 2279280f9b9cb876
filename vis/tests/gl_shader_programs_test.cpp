// The shader path's programs each drawn alone on a real OpenGL 3.3 core context (Mesa's software
// renderer on an X display of the test's own): known inputs in, the colour or select id read back
// at known pixels of a small target.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <QGuiApplication>
#include <QMatrix4x4>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QVector4D>
#include <QSurfaceFormat>

#include "apps/corvane-console/tests/virtual_display.h"
#include "vis/room_renderer.h"
#include "vis/shader_programs.h"
#include "vis/texture_array.h"

namespace {

using namespace Vis;

// Builds a windowless GL context for each test, draws with one shader program at a time into an 8
// x 8 framebuffer and compares single pixels with values worked out by hand. The fixture owns the
// context, the built programs and a framebuffer with an integer select-id attachment and a colour
// attachment. A test fills textures, uniform blocks or a vertex buffer through the helpers, binds
// a program with use(), sets its uniforms, draws, then reads back with pixel() or selectTexel().
// GL names made by the helpers go into lists that TearDown empties while the context is still
// current. The clear colour has alpha 0, so an untouched pixel differs from one drawn opaque
// black.
constexpr int side = 8;

struct Rgba {
    int r, g, b, a;
};

void expect_near(const Rgba& got, const Rgba& want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 2) << what;
    EXPECT_NEAR(got.g, want.g, 2) << what;
    EXPECT_NEAR(got.b, want.b, 2) << what;
    EXPECT_NEAR(got.a, want.a, 2) << what;
}

class GlShaderPrograms : public ::testing::Test {
protected:
    // The order matters: the display must run and the environment be set before QGuiApplication is
    // constructed, since that is when Qt picks its platform and connects. A skip or a failed
    // ASSERT leaves SetUp early and the test body is not run, but TearDown still is.
    void SetUp() override {
        if (!tool_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh test)";
        ASSERT_TRUE(display.start());
        setenv("DISPLAY", display.name.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // QGuiApplication keeps a reference to argc and the argv pointer for its whole life, so
        // these are static and not locals that end with SetUp.
        static int argc = 1;
        static char name[] = "gl_shader_programs_test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        surface = std::make_unique<QOffscreenSurface>();
        surface->setFormat(format);
        surface->create();
        context = std::make_unique<QOpenGLContext>();
        context->setFormat(format);
        ASSERT_TRUE(context->create());
        ASSERT_TRUE(context->makeCurrent(surface.get()));
        gl = context->versionFunctions<QOpenGLFunctions_3_3_Core>();
        ASSERT_NE(gl, nullptr);
        ASSERT_TRUE(gl->initializeOpenGLFunctions());
        ASSERT_TRUE(shared.buildPrograms()) << shared.error.toStdString();
        // A core profile has no default vertex array: without one bound, attribute setup and draws
        // are errors. This one stays bound for the whole test, so attribute state set by one draw
        // lasts until it is disabled.
        gl->glGenVertexArrays(1, &vertexArray);
        gl->glBindVertexArray(vertexArray);
        colour = texture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, side, side);
        select = texture(GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, nullptr, side, side);
        gl->glGenFramebuffers(1, &framebuffer);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // As in the renderer: select ids at location 0, colour at 1.
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, select, 0);
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, colour, 0);
        // Entry i of this list receives fragment output location i. A new framebuffer object draws
        // only to attachment 0, so without the call colour output would be lost.
        const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        gl->glDrawBuffers(2, both);
        ASSERT_EQ(gl->glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        gl->glViewport(0, 0, side, side);
        gl->glDisable(GL_DEPTH_TEST);
        gl->glDisable(GL_CULL_FACE);
        clear();
    }
    // Also runs after a skipped or half-finished SetUp, hence the null checks. GL objects and
    // programs go first, while the context is current; then the context, its surface, and the
    // application last, because the other Qt objects depend on it. The environment is then turned
    // away from the X display, so a later QGuiApplication in this process does not look for it.
    void TearDown() override {
        if (gl) {
            gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
            for (unsigned t : textures) gl->glDeleteTextures(1, &t);
            for (unsigned b : buffers) gl->glDeleteBuffers(1, &b);
            if (framebuffer) gl->glDeleteFramebuffers(1, &framebuffer);
            if (vertexArray) gl->glDeleteVertexArrays(1, &vertexArray);
            shared.deletePrograms();
        }
        if (context) context->doneCurrent();
        context.reset();
        surface.reset();
        app.reset();
        unsetenv("DISPLAY");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    // Makes a single-level texture and records it for deletion. The default minifying filter
    // expects mipmaps and would leave the texture incomplete, and integer formats can only be
    // sampled with nearest. Null data allocates storage with undefined contents. It works on the
    // active unit and leaves that unit's 2D binding at 0, so create textures before binding them
    // for a draw.
    unsigned texture(GLint internal, GLenum format, GLenum type, const void* data, int w, int h) {
        unsigned t = 0;
        gl->glGenTextures(1, &t);
        gl->glBindTexture(GL_TEXTURE_2D, t);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, type, data);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        textures.push_back(t);
        return t;
    }
    // A side x side texture of one value everywhere but one pixel.
    template <typename T>
    unsigned texture_with(GLint internal, GLenum format, GLenum type, int channels, std::vector<T> everywhere,
                          int x, int y, std::vector<T> there) {
        // Both value lists must hold at least `channels` elements, as that many are copied from
        // each. Row 0 is the bottom row, as in glReadPixels: the mark (2, 5) is texel 5 * 8 + 2 =
        // 42, which starts at byte 168 for four one-byte channels.
        std::vector<T> data(size_t(side) * side * channels);
        for (int i = 0; i < side * side; ++i) std::memcpy(&data[size_t(i) * channels], everywhere.data(), sizeof(T) * channels);
        std::memcpy(&data[(size_t(y) * side + x) * channels], there.data(), sizeof(T) * channels);
        return texture(internal, format, type, data.data(), side, side);
    }
    void bind_unit(int unit, unsigned t) {
        gl->glActiveTexture(GL_TEXTURE0 + unit);
        gl->glBindTexture(GL_TEXTURE_2D, t);
        // Unit 0 is made active again because the other helpers bind to whichever unit is active.
        gl->glActiveTexture(GL_TEXTURE0);
    }
    // Attaches the new buffer to an indexed binding point, replacing the one there. A replaced
    // buffer stays in the list until TearDown, so calling this in a loop is fine.
    unsigned uniform_buffer(const void* bytes, size_t size, unsigned binding) {
        unsigned b = 0;
        gl->glGenBuffers(1, &b);
        gl->glBindBuffer(GL_UNIFORM_BUFFER, b);
        gl->glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(size), bytes, GL_DYNAMIC_DRAW);
        gl->glBindBufferBase(GL_UNIFORM_BUFFER, binding, b);
        buffers.push_back(b);
        return b;
    }
    // The objectData block: identity matrices, a select id and a wire colour.
    void object_block(const uint32_t selectId[4], float wire) {
        // The byte offsets must match the layout of the shaders' block: three 64-byte matrices at
        // 0, 64 and 128, the select id at 208, the wire colour at 224. Its three floats end at 236
        // and the block is padded to 240; bytes 192 to 207 stay zero.
        std::vector<unsigned char> bytes(240, 0);
        const QMatrix4x4 identity;
        for (int m = 0; m < 3; ++m) std::memcpy(bytes.data() + 64 * m, identity.constData(), 64);
        std::memcpy(bytes.data() + 208, selectId, 16);
        const float w[3] = {wire, wire, wire};
        std::memcpy(bytes.data() + 224, w, 12);
        uniform_buffer(bytes.data(), bytes.size(), object_data_binding);
    }
    // A quad over the left half of the target at clip depth z, through attribute 0.
    void draw_left_half(float z) {
        // Clip x from -1 to 0 covers pixel columns 0 to 3 of 8, so tests read a column up to 3 for
        // drawn and from 4 on for untouched. The corners are in triangle-strip order.
        const float quad[4][3] = {{-1, -1, z}, {0, -1, z}, {-1, 1, z}, {0, 1, z}};
        unsigned b = 0;
        gl->glGenBuffers(1, &b);
        buffers.push_back(b);
        gl->glBindBuffer(GL_ARRAY_BUFFER, b);
        gl->glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
        gl->glEnableVertexAttribArray(0);
        gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // Attribute 0 is switched off again so that a later draw_over_target() runs without any
        // array enabled.
        gl->glDisableVertexAttribArray(0);
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    // Draws three vertices with no vertex data supplied, so the bound program has to place the
    // corners itself. Only for the full-screen programs.
    void draw_over_target() { gl->glDrawArrays(GL_TRIANGLES, 0, 3); }
    // Call this before setting uniforms: they go to the program that is bound. The program remains
    // owned by `shared`.
    QOpenGLShaderProgram& use(ShaderProgram p) {
        QOpenGLShaderProgram* program = shared.program(p);
        EXPECT_NE(program, nullptr);
        program->bind();
        return *program;
    }
    // An integer attachment cannot be cleared with glClear, so each attachment is cleared by its
    // draw-buffer index and type: 0 is select, 1 is colour. Both draw buffers must be enabled.
    void clear() {
        const GLuint none[4] = {0, 0, 0, 0};
        const GLfloat black[4] = {0, 0, 0, 0};
        gl->glClearBufferuiv(GL_COLOR, 0, none);
        gl->glClearBufferfv(GL_COLOR, 1, black);
    }
    // Reads from attachment 1, with (0, 0) at the bottom left. The read waits for earlier draws to
    // finish, so no explicit sync is needed.
    Rgba pixel(int x, int y) {
        unsigned char c[4] = {0, 0, 0, 0};
        gl->glReadBuffer(GL_COLOR_ATTACHMENT1);
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl->glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, c);
        return {c[0], c[1], c[2], c[3]};
    }
    // Integer attachments can only be read with an _INTEGER format, which also means the ids come
    // back exactly and can be compared with EXPECT_EQ.
    std::vector<uint16_t> selectTexel(int x, int y) {
        std::vector<uint16_t> c(4, 0);
        gl->glReadBuffer(GL_COLOR_ATTACHMENT0);
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl->glReadPixels(x, y, 1, 1, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, c.data());
        return c;
    }

    VirtualDisplay display;
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    // Owned by the context, not by the fixture. Null until the context is current, which tells
    // TearDown whether there is anything in GL to delete.
    QOpenGLFunctions_3_3_Core* gl = nullptr;
    SharedRenderDataGL3 shared;
    unsigned vertexArray = 0, framebuffer = 0, colour = 0, select = 0;
    // Everything the helpers or tests generate, including the two attachments `colour` and
    // `select`. Add a name here and TearDown deletes it.
    std::vector<unsigned> textures, buffers;
};

TEST_F(GlShaderPrograms, EveryProgramBuildsAndAFrameWithOneMissingDrawsNothing) {
    for (size_t i = 0; i < shader_program_count; ++i) EXPECT_NE(shared.programs[i], nullptr) << "program " << i;
    // Dropping the programs and building them again shows that the shared data can be set up a
    // second time in the same context.
    shared.deletePrograms();
    ASSERT_TRUE(shared.initialise() && shared.buildPrograms()) << shared.error.toStdString();
    RoomRenderer r;
    ASSERT_TRUE(r.initialiseGL3());
    r.renderData.viewportWidth = r.renderData.viewportHeight = side;
    EXPECT_TRUE(r.renderGL3(shared));
    // One program removed from a set that has just rendered is enough to make renderGL3 return
    // false. That return value is what is checked, not the pixels.
    shared.programs[size_t(ShaderProgram::ObjectSecondPass)].reset();
    EXPECT_FALSE(r.renderGL3(shared));
    r.shutdownGL3();
    shared.deleteAll();
}

TEST_F(GlShaderPrograms, TheDepthPassesDepthsShowInTheDepthMap) {
    const unsigned depth = texture(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr, side, side);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    const GLfloat far_depth = 1.0f;
    gl->glClearBufferfv(GL_DEPTH, 0, &far_depth);
    // With the depth test off, GL writes no depth either, so it must be on for the first draw.
    gl->glEnable(GL_DEPTH_TEST);
    const uint32_t id[4] = {0, 1, 0, 0};
    object_block(id, 0.5f);
    // Depth only, as in the renderer's depth-only target: without a fragment shader the colour
    // would be undefined.
    const GLenum none = GL_NONE, both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    gl->glDrawBuffers(1, &none);
    use(ShaderProgram::Depth);
    draw_left_half(0.5f);   // window depth 0.75
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDrawBuffers(2, both);
    // Detached before it is sampled: reading a texture that is still attached to the framebuffer
    // being drawn to gives undefined results.
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    bind_unit(0, depth);
    use(ShaderProgram::DepthMap);
    draw_over_target();
    // Each third of the colour scale is 0.33 wide. At 0.75 red and green are full and blue is
    // (0.75 - 0.66) / 0.33 = 0.27, which is 70 of 255.
    expect_near(pixel(1, 4), {255, 255, 70, 255}, "drawn at 0.75: past the first two thirds");
    expect_near(pixel(6, 4), {255, 255, 255, 255}, "nothing drawn: the far plane");
}

// Each input texture holds one value at the mark and another everywhere else, so a single draw
// tests two branches or two inputs of a program.
TEST_F(GlShaderPrograms, FullScreenPassesComputeFromTheirTextures) {
    const unsigned picture = texture_with<unsigned char>(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, {10, 20, 30, 40}, 2, 5,
                                                          {200, 100, 50, 255});
    // On the depth scale 0.165 is half of the first third, giving red 128; 0.5 is (0.5 - 0.33) /
    // 0.33 = 0.515 into the second, giving green 131.
    const unsigned depths = texture_with<float>(GL_R32F, GL_RED, GL_FLOAT, 1, {0.165f}, 2, 5, {0.5f});
    // Only x and y are stored. The normal map shows each component as n * 0.5 + 0.5: 0.6 becomes
    // 0.8 or 204, 0 becomes 128, and the derived z of 0.8 becomes 0.9 or 230.
    const unsigned normals = texture_with<float>(GL_RG16F, GL_RG, GL_FLOAT, 2, {0, 0}, 2, 5, {0.6f, 0});
    // Alpha decides the shading in the second pass: 255 at the mark keeps the colour as it is,
    // although the normal there is tilted, while 0 elsewhere is multiplied by the intensity, 200 *
    // 0.8 = 160.
    const unsigned objectColours = texture_with<unsigned char>(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, {200, 100, 50, 0},
                                                                2, 5, {200, 100, 50, 255});
    const unsigned lens = texture_with<unsigned char>(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, {0, 0, 0, 0}, 2, 5,
                                                       {51, 51, 51, 255});
    const unsigned blurredLens = texture_with<unsigned char>(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, {51, 0, 0, 255}, 2, 5,
                                                              {0, 0, 0, 0});
    const unsigned projected = texture_with<unsigned char>(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, {128, 128, 128, 255},
                                                            2, 5, {0, 0, 0, 0});
    // In the glow merge the blur's alpha of 51 at the mark comes back as 77, one and a half times
    // as much.
    const unsigned blurredGlow = texture_with<unsigned char>(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, {128, 0, 0, 26}, 2, 5,
                                                              {26, 0, 0, 51});
    // This one has its mark at (6, 1), the other pixel read. There the sharp glow is opaque and
    // takes the merged alpha to 0, though the blur has 26 there.
    const unsigned glow = texture_with<unsigned char>(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, {0, 0, 0, 0}, 6, 1,
                                                       {255, 0, 0, 255});
    // The fourth channel is the selection state: 2 at the mark gives the brown glow, 0 elsewhere
    // gives nothing, even though the id itself is the same.
    const unsigned selectIds = texture_with<uint16_t>(GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, 4, {0, 3, 0, 0}, 2, 5,
                                                       {0, 3, 0, 2});
    struct Case {
        const char* what;
        ShaderProgram program;
        // Texture unit and texture. The test sets no sampler uniforms, so the unit numbers must be
        // those the programs already sample from.
        std::vector<std::pair<int, unsigned>> units;
        Rgba atMark, elsewhere;   // at (2, 5) and at (6, 1)
    };
    const Case cases[] = {
        {"copy", ShaderProgram::OverlayCopy, {{0, picture}}, {200, 100, 50, 255}, {10, 20, 30, 40}},
        // Depth from red through green to blue, a third each.
        {"depth map", ShaderProgram::DepthMap, {{0, depths}}, {255, 131, 0, 255}, {128, 0, 0, 255}},
        // The normal's z made up from x and y: (0.6, 0, 0.8) and (0, 0, 1).
        {"normal map", ShaderProgram::NormalMap, {{6, normals}}, {204, 128, 230, 255}, {128, 128, 255, 255}},
        // Intensity 0.8: a surface facing the camera at 0.8, one with an attachment colour unshaded.
        {"second pass", ShaderProgram::ObjectSecondPass, {{3, objectColours}, {6, normals}}, {200, 100, 50, 255},
         {160, 80, 40, 255}},
        // The lens itself where it is opaque; elsewhere its glow (0.2 red x 1.5) over the projected
        // light dimmed by the glow (0.5 x 0.8).
        {"lens merge", ShaderProgram::LensBlurMerge, {{0, blurredLens}, {1, lens}, {2, projected}}, {51, 51, 51, 255},
         {179, 102, 102, 255}},
        // The glow's colour at the full strength its blur allows, and none over the selected item.
        // Brown where the selection (not its current part) was drawn, nothing where nothing selected.
        {"glow source", ShaderProgram::CreateSelectGlow, {{0, selectIds}}, {128, 51, 0, 255}, {0, 0, 0, 0}},
        {"glow merge", ShaderProgram::SelectBlurMerge, {{0, blurredGlow}, {1, glow}}, {255, 0, 0, 77}, {255, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Without this, a program that drew nothing would be judged on the previous case's pixels.
        clear();
        for (const auto& [unit, t] : c.units) bind_unit(unit, t);
        QOpenGLShaderProgram& p = use(c.program);
        // Set for every program, whether it has the uniform or not: Qt ignores a name the program
        // does not know. viewStep is one pixel of the target, 1/8.
        p.setUniformValue("intensity", 0.8f);
        p.setUniformValue("viewStep", QVector2D(1.0f / side, 1.0f / side));
        draw_over_target();
        expect_near(pixel(2, 5), c.atMark, c.what);
        expect_near(pixel(6, 1), c.elsewhere, c.what);
        // Unbinding keeps a program that samples the wrong unit from finding the previous case's
        // texture there.
        for (const auto& [unit, t] : c.units) bind_unit(unit, 0);
    }
}

TEST_F(GlShaderPrograms, SelectProgramsWriteTheSelectIdWhereTheyDraw) {
    // Four different values, so that swapped or dropped channels would show.
    const uint32_t id[4] = {0x12, 0x34, 3, 1};
    object_block(id, 0.4f);
    use(ShaderProgram::ObjectSelect);
    draw_left_half(0);
    EXPECT_EQ(selectTexel(1, 4), (std::vector<uint16_t>{0x12, 0x34, 3, 1}));
    EXPECT_EQ(selectTexel(6, 4), (std::vector<uint16_t>{0, 0, 0, 0}));
    clear();
    QOpenGLShaderProgram& lens = use(ShaderProgram::LensSelect);
    lens.setUniformValue("mvpMatrix", QMatrix4x4());
    // Set through GL directly because the uniform is an unsigned vector, and Qt's vector overloads
    // upload floats, which GL rejects for it.
    gl->glUniform4ui(lens.uniformLocation("selectId"), 0, 9, 2, 2);
    draw_left_half(0);
    EXPECT_EQ(selectTexel(2, 2), (std::vector<uint16_t>{0, 9, 2, 2}));
    EXPECT_EQ(selectTexel(5, 2), (std::vector<uint16_t>{0, 0, 0, 0}));
}

TEST_F(GlShaderPrograms, WireColoursFollowTheSelectionState) {
    struct Case {
        uint32_t state;
        Rgba object, lens;
    };
    // State 0 shows the plain wire: 0.4 from the object's block is 102, while the lens has its own
    // 204, independent of the block. States 1 and 2 override both with red or brown.
    const Case cases[] = {
        {0, {102, 102, 102, 255}, {204, 204, 204, 255}},
        {1, {255, 0, 0, 255}, {255, 0, 0, 255}},
        {2, {128, 51, 0, 255}, {128, 51, 0, 255}},
    };
    for (const Case& c : cases) {
        clear();
        const uint32_t id[4] = {0, 5, 0, c.state};
        object_block(id, 0.4f);
        use(ShaderProgram::ObjectWire);
        draw_left_half(0);
        expect_near(pixel(1, 1), c.object, "object wire");
        expect_near(pixel(6, 1), {0, 0, 0, 0}, "beside the object");
        clear();
        QOpenGLShaderProgram& lens = use(ShaderProgram::LensWire);
        lens.setUniformValue("mvpMatrix", QMatrix4x4());
        // Here selectId is a single unsigned number, the state alone, unlike the four-part id of
        // LensSelect.
        gl->glUniform1ui(lens.uniformLocation("selectId"), c.state);
        draw_left_half(0);
        expect_near(pixel(1, 1), c.lens, "lens wire");
    }
}

TEST_F(GlShaderPrograms, TheWireFocusLinesMarksRunFromItsStart) {
    QOpenGLShaderProgram& p = use(ShaderProgram::WireLine);
    p.setUniformValue("mvpMatrix", QMatrix4x4());
    // The window position of pixel (0, 0)'s centre, so that pixel is at distance 0 along the line
    // and pixels (3, 0) and (6, 0) at exactly 3 and 6.
    p.setUniformValue("initXY", QVector2D(0.5f, 0.5f));
    p.setUniformValue("offset", 0.0f);
    // Covers the whole target, since draw_left_half() ends at column 3 and the test reads column
    // 6.
    const float whole[4][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    unsigned b = 0;
    gl->glGenBuffers(1, &b);
    buffers.push_back(b);
    gl->glBindBuffer(GL_ARRAY_BUFFER, b);
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof(whole), whole, GL_STATIC_DRAW);
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    expect_near(pixel(0, 0), {255, 255, 0, 255}, "a mark's bright end at the start");
    expect_near(pixel(6, 0), {0, 0, 0, 255}, "half a mark (6 pixels) on: dark, still opaque");
    expect_near(pixel(3, 0), {128, 128, 0, 255}, "a quarter on");
    clear();
    // Half of the 12-pixel mark swaps bright and dark. The shift is the same in either direction,
    // so this does not pin down the sign of the offset.
    p.setUniformValue("offset", 6.0f);
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    expect_near(pixel(0, 0), {0, 0, 0, 255}, "moved on by half a mark");
    expect_near(pixel(6, 0), {255, 255, 0, 255}, "moved on by half a mark");
    gl->glDisableVertexAttribArray(0);
}

TEST_F(GlShaderPrograms, ALensTakesItsShapeFromItsLayerOfTheBeamArray) {
    TextureArray beams(11, 512, 512);
    beams.create(*gl, GL_RGBA8);
    loadBeamTextures(*gl, beams);
    // Called for its side effect of leaving unit 0 active, so the array bound next lands on that
    // unit.
    bind_unit(0, 0);
    gl->glBindTexture(GL_TEXTURE_2D_ARRAY, beams.texture);
    // The object's own select value in the block: the lens writes its element's instead.
    const uint32_t id[4] = {0, 7, 0, 1};
    object_block(id, 0.4f);
    // The whole target, the lens picture's corners at the target's.
    const float quad[4][5] = {{-1, -1, 0, 0, 0}, {1, -1, 0, 1, 0}, {-1, 1, 0, 0, 1}, {1, 1, 0, 1, 1}};
    unsigned b = 0;
    gl->glGenBuffers(1, &b);
    buffers.push_back(b);
    gl->glBindBuffer(GL_ARRAY_BUFFER, b);
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    gl->glEnableVertexAttribArray(0);
    gl->glEnableVertexAttribArray(1);
    // Five floats per vertex, 20 bytes: the position first, the picture coordinates from byte 12.
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(12));
    QOpenGLShaderProgram& lens = use(ShaderProgram::Lens);
    lens.setUniformValue("mvpMatrix", QMatrix4x4());
    lens.setUniformValue("colour", QVector4D(1, 0.5f, 0, 1));
    gl->glUniform4ui(lens.uniformLocation("selectId"), 0, 7, 1, 0);
    // Pixel (3, 3) has its centre at 0.4375 of the picture, about 0.18 of the radius from the
    // middle. Pixel (0, 0) is at 0.0625, about 1.24 radii out, so beyond the rim of any ring.
    struct Case {
        int layer;
        Rgba middle, corner;
    };
    // Dark glass (0.04) where the shape leaves the lens unlit.
    const Case cases[] = {
        {1, {255, 128, 10, 255}, {10, 10, 10, 255}},    // the innermost of four rings
        {2, {10, 10, 10, 255}, {10, 10, 10, 255}},      // the second ring leaves the middle dark
        {10, {255, 128, 10, 255}, {255, 128, 10, 255}}, // white: lit to its corners
    };
    for (const Case& c : cases) {
        clear();
        // The layer goes in as a float because array textures take it as a texture coordinate.
        lens.setUniformValue("goboTex", float(c.layer));
        gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        expect_near(pixel(3, 3), c.middle, "middle");
        expect_near(pixel(0, 0), c.corner, "corner");
        EXPECT_EQ(selectTexel(3, 3), (std::vector<uint16_t>{0, 7, 1, 0}));
    }
    gl->glDisableVertexAttribArray(0);
    gl->glDisableVertexAttribArray(1);
    gl->glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    // The array is not in the fixture's list, so it is destroyed here while the context is
    // current.
    beams.destroy(*gl);
}

TEST_F(GlShaderPrograms, ABeamsWireFadesWithDistanceFromItsLens) {
    // The beam mesh through an identity projection: its corners lie sqrt(2) from the point source,
    // the lens 0.2 from it, the cut-off 4 away.
    std::vector<unsigned char> beam(304, 0);
    // The offsets used below must match the beam block's layout: colour and parameters from 0, the
    // source at 32, a matrix at 128. The rest stays zero.
    const float colourAndParams[8] = {1, 0.5f, 0, 0.25f, 0.2f, 4, 0, 0};
    std::memcpy(beam.data(), colourAndParams, sizeof(colourAndParams));
    const float source[4] = {0, 0, 0, 0.2f};
    std::memcpy(beam.data() + 32, source, 16);
    const QMatrix4x4 identity;
    std::memcpy(beam.data() + 128, identity.constData(), 64);
    uniform_buffer(beam.data(), beam.size(), beam_data_binding);
    std::vector<unsigned char> frame(240, 0);
    std::memcpy(frame.data() + 16, identity.constData(), 64);
    uniform_buffer(frame.data(), frame.size(), static_beam_data_binding);
    use(ShaderProgram::BeamWire);
    // All four corners are equally far from the source, so a fade worked out at the vertices is
    // the same over the whole quad. That is why a pixel next to the middle, itself only about 0.18
    // from the source, shows the corners' value of 0.696.
    const float whole[4][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    unsigned b = 0;
    gl->glGenBuffers(1, &b);
    buffers.push_back(b);
    gl->glBindBuffer(GL_ARRAY_BUFFER, b);
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof(whole), whole, GL_STATIC_DRAW);
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl->glDisableVertexAttribArray(0);
    // 1 - (1.4142 - 0.2) / 4 = 0.696.
    expect_near(pixel(4, 4), {178, 89, 0, 178}, "beam wire");
}

}  // namespace
