// The shader path's room renderer on a real OpenGL 3.3 core context (Mesa's software renderer on
// an X display of the test's own): two boxes and a beam drawn off-screen, the beam's light going
// when it is turned off, and the select id of each object read back from the pixel it covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include <memory>

#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_0>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShader>
#include <QOpenGLShaderProgram>
#include <QSurfaceFormat>

#include "apps/corvane-console/tests/virtual_display.h"
#include "core/input/console_log.h"
#include "vis/beam_render_data.h"
#include "vis/element.h"
#include "vis/fixture_body.h"
#include "vis/preview_images.h"
#include "vis/render_config.h"
#include "vis/gl_resources.h"
#include "vis/mesh_primitives.h"
#include "vis/moving_meshes.h"
#include "vis/render_worker.h"
#include "vis/rigging_meshes.h"
#include "vis/room_renderer.h"
#include "vis/select_id.h"
#include "vis/shader_programs.h"
#include "vis/texture_store.h"
#include "vis/vis_hooks.h"

namespace {

using namespace Vis;

// The current context's function tables, as the render thread hands them to the stores.
QOpenGLFunctions_3_3_Core& gl33() { return *QOpenGLContext::currentContext()->versionFunctions<QOpenGLFunctions_3_3_Core>(); }
QOpenGLFunctions_2_0& gl20() { return *QOpenGLContext::currentContext()->versionFunctions<QOpenGLFunctions_2_0>(); }

class GlRoomRender : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tool_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh test)";
        ASSERT_TRUE(display.start());
        setenv("DISPLAY", display.name.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        static int argc = 1;
        static char name[] = "gl_room_render_test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        format.setDepthBufferSize(24);
        surface = std::make_unique<QOffscreenSurface>();
        surface->setFormat(format);
        surface->create();
        context = std::make_unique<QOpenGLContext>();
        context->setFormat(format);
        ASSERT_TRUE(context->create());
        ASSERT_TRUE(context->makeCurrent(surface.get()));
        ASSERT_GE(context->format().version(), qMakePair(3, 3));
    }
    void TearDown() override {
        if (context) context->doneCurrent();
        context.reset();
        surface.reset();
        app.reset();
        unsetenv("DISPLAY");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    // Puts a mesh at `model` as the prepare pass leaves it: its model matrix, the world corners of
    // a cube of that side about its origin, and its record's matrices and ranges.
    static void placeMesh(RoomRenderer& r, ObjectMesh& m, const QMatrix4x4& model, float side = 1) {
        m.modelMatrix = model;
        const float h = side / 2;
        const QVector3D local[8] = {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h},
                                    {-h, h, -h},  {h, h, -h},  {h, h, h},  {-h, h, h}};
        for (int i = 0; i < 8; ++i) m.corners[i] = local[i], m.corners[8 + i] = model.map(local[i]);
        m.writeMatrices(r.objectData, true, r.renderData.view, r.renderData.vpMatrix);
        m.storeRanges(r.objectData, {});
    }

    // A set object's mesh of that range at `model`, stored under its item id.
    static ObjectMesh& addMesh(RoomRenderer& r, uint32_t itemId, const DrawRange& range, const QMatrix4x4& model,
                               float side = 1) {
        auto m = std::make_unique<ObjectMesh>(r.objectData, itemId, false);
        m->range = range;
        placeMesh(r, *m, model, side);
        if (r.meshes.size() <= itemId) r.meshes.resize(size_t(itemId) + 1);
        r.meshes[itemId] = std::move(m);
        return *r.meshes[itemId];
    }

    // A 1 m box at (x, 0.5, 0) with that item id.
    void addBox(RoomRenderer& r, uint32_t itemId, float x) {
        FixtureBody body;
        const float size[3] = {1, 1, 1};
        buildFixtureBody(body, r.geometry, 1, size, 0);
        body.body.texture = 0;   // no picture: white under its shading
        QMatrix4x4 model;
        model.translate(x, 0.5f, 0);
        addMesh(r, itemId, body.body, model);
    }

    // A 20 degree beam hanging at (0, 3, 0), pointing down; dark when `lit` is false.
    void setBeam(RoomRenderer& r, bool lit) {
        if (r.beamRecords[7].empty()) r.beamRecords[7].emplace_back(r.beams);
        LightElement e;
        e.intensity = lit ? 1 : 0;
        e.lampOn = 1;
        e.colour = QVector3D(1, 0.5f, 0.25f);
        e.focusedBeamAngle = 20;
        e.iris = 1;
        e.pointSourceDistance = 0.1f;
        e.enabled = 1;
        e.version = lit ? 3 : 4;
        QMatrix4x4 at;
        at.translate(0, 3, 0);
        r.beamRecords[7][0].update(e, at, QMatrix4x4(), r.renderData, 1, r.beams);
    }

    // An orthographic camera looking along -z at the middle of a 8 x 6 m wall.
    static void frontCamera(RenderData& rd) {
        rd.viewportWidth = 80, rd.viewportHeight = 60;
        rd.view.setToIdentity();
        rd.view.lookAt({0, 2, 10}, {0, 2, 0}, {0, 1, 0});
        rd.projection.setToIdentity();
        rd.projection.ortho(-4, 4, -3, 3, 0.1f, 50);
        rd.vpMatrix = rd.projection * rd.view;
        // As the views make it: the beams' camera reaches far beyond the room either way.
        rd.beamProjection.setToIdentity();
        rd.beamProjection.ortho(-4, 4, -3, 3, 0.1f - 120, 50 + 120);
        rd.beamVpMatrix = rd.beamProjection * rd.view;
        rd.cameraPos = QVector3D(0, 2, 10);
        rd.setRoomDimensions({10, 4, 8});
        rd.glPath = 1;
    }

    // Pixels the beam's warm light lifts: red well above blue, which grey boxes never are.
    static int warmPixels(const QImage& picture) {
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (c.red() > 40 && c.red() > c.blue() + 20) ++n;
            }
        return n;
    }

    VirtualDisplay display;
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
};

TEST_F(GlRoomRender, ABeamLightsTheRoomAndTurnedOffItGoesDark) {
    SharedRenderDataGL3 shared;
    ASSERT_TRUE(shared.initialise() && shared.buildPrograms()) << shared.error.toStdString();
    RoomRenderer r;
    r.clearObjects();
    frontCamera(r.renderData);
    addBox(r, 102901, -2.5f);
    addBox(r, 5, 2.5f);
    setBeam(r, true);
    ASSERT_TRUE(r.initialiseGL3());
    ASSERT_TRUE(r.renderGL3(shared));
    const QImage lit = r.outputImageGL3();
    ASSERT_EQ(lit.size(), QSize(80, 60));
    // The boxes' middles are grey, the beam's axis below the lens warm, the top corner black.
    const QColor box = lit.pixelColor(15, 45);
    EXPECT_GT(box.red(), 60);
    EXPECT_EQ(box.red(), box.blue());
    EXPECT_GT(lit.pixelColor(40, 35).red(), lit.pixelColor(40, 35).blue() + 20);
    EXPECT_EQ(lit.pixelColor(1, 1), QColor(0, 0, 0));
    // Half a metre under the floor the light has ended: only the blur's last trace of it is left.
    EXPECT_LT(lit.pixelColor(40, 55).red(), 8);
    EXPECT_LT(lit.pixelColor(40, 55).red(), lit.pixelColor(40, 35).red() / 10);
    const int on = warmPixels(lit);
    EXPECT_GT(on, 100);

    setBeam(r, false);
    EXPECT_TRUE(shared.frameRate.intervals.empty());   // one frame: no interval yet
    ASSERT_TRUE(r.renderGL3(shared));
    EXPECT_EQ(shared.frameRate.intervals.size(), 1u) << "each frame drawn keeps the shared frame rate";
    const QImage dark = r.outputImageGL3();
    EXPECT_EQ(warmPixels(dark), 0);
    EXPECT_EQ(dark.pixelColor(15, 45), box);   // the boxes stay as they were

    // The beam class filter hides it as well.
    setBeam(r, true);
    r.beamRecords[7][0].enabled = false;
    ASSERT_TRUE(r.renderGL3(shared));
    EXPECT_EQ(warmPixels(r.outputImageGL3()), 0);
    r.shutdownGL3();
    EXPECT_EQ(r.framebuffer, 0u);
    shared.deleteAll();
}

// The beams' light is blurred and tone-mapped onto the picture: the haze spreads a little past a
// beam's side, and three beams on one another shine brighter than one, but far from three times
// as bright, and keep their warm colour.
TEST_F(GlRoomRender, TheHazeIsSoftenedAndOverlappingBeamsBrightenWithoutAddingUp) {
    SharedRenderDataGL3 shared;
    ASSERT_TRUE(shared.initialise() && shared.buildPrograms()) << shared.error.toStdString();
    RoomRenderer r;
    r.clearObjects();
    frontCamera(r.renderData);
    setBeam(r, true);
    ASSERT_TRUE(r.initialiseGL3());
    ASSERT_TRUE(r.renderGL3(shared));
    const QImage single = r.outputImageGL3();
    const QColor one = single.pixelColor(40, 35);
    // 1.5 m under the lens the cone is 0.3 m wide; the blur spreads its haze a few pixels past
    // its side, not across the room.
    int edge = 40;
    while (edge < 79 && single.pixelColor(edge + 1, 45).red() > 100) ++edge;
    EXPECT_GT(edge, 40);
    EXPECT_GT(single.pixelColor(edge + 3, 45).red(), 0) << edge;
    EXPECT_EQ(single.pixelColor(edge + 12, 45), QColor(0, 0, 0)) << edge;
    for (int k = 0; k < 2; ++k) r.beamRecords[7].emplace_back(r.beams);
    LightElement e;
    e.intensity = 1, e.lampOn = 1, e.colour = QVector3D(1, 0.5f, 0.25f), e.focusedBeamAngle = 20, e.iris = 1;
    e.pointSourceDistance = 0.1f, e.enabled = 1, e.version = 3;
    QMatrix4x4 at;
    at.translate(0, 3, 0);
    for (BeamRenderData& b : r.beamRecords[7]) b.update(e, at, QMatrix4x4(), r.renderData, 1, r.beams);
    ASSERT_TRUE(r.renderGL3(shared));
    const QColor three = r.outputImageGL3().pixelColor(40, 35);
    EXPECT_GT(one.green(), 40);
    EXPECT_GT(three.green(), one.green() + 30);
    EXPECT_LT(three.green() * 2, one.green() * 5);
    EXPECT_GT(three.red(), three.green());
    EXPECT_GT(three.green(), three.blue());
    r.shutdownGL3();
    shared.deleteAll();
}

// The haze is softened and merged only over the part of the picture the lit beams can reach: a
// beam's soft edge comes out the same whether that part ends just past it or another beam far
// off stretches it across the picture, and with no beam lit nothing is added at all.
TEST_F(GlRoomRender, AHazesSoftEdgeIsTheSameWhereverThePartSoftenedEnds) {
    SharedRenderDataGL3 shared;
    ASSERT_TRUE(shared.initialise() && shared.buildPrograms()) << shared.error.toStdString();
    RoomRenderer r;
    r.clearObjects();
    frontCamera(r.renderData);
    r.renderData.viewportWidth = 320, r.renderData.viewportHeight = 240;   // 40 pixels a metre
    setBeam(r, true);
    ASSERT_TRUE(r.initialiseGL3());
    ASSERT_TRUE(r.renderGL3(shared));
    const QImage alone = r.outputImageGL3();
    // A second beam 3 m to the right, its own haze and softening far from the first's edge.
    r.beamRecords[8].emplace_back(r.beams);
    LightElement e;
    e.intensity = 1, e.lampOn = 1, e.colour = QVector3D(0.25f, 0.5f, 1), e.focusedBeamAngle = 20, e.iris = 1;
    e.pointSourceDistance = 0.1f, e.enabled = 1, e.version = 3;
    QMatrix4x4 at;
    at.translate(3, 3, 0);
    r.beamRecords[8][0].update(e, at, QMatrix4x4(), r.renderData, 1, r.beams);
    ASSERT_TRUE(r.renderGL3(shared));
    const QImage both = r.outputImageGL3();
    EXPECT_GT(both.pixelColor(280, 140).blue(), 40);   // the second beam is there
    // The first beam's right edge from 1 m under its lens down to the floor (row 200), where its
    // cone is as wide as the volume it is drawn in: lit inside, softened past its side.
    int softened = 0;
    for (const int y : {120, 160, 185, 192, 196, 199})
        for (int x = 160; x <= 215; ++x) {
            EXPECT_EQ(both.pixelColor(x, y), alone.pixelColor(x, y)) << x << "," << y;
            if (alone.pixelColor(x, y).red() > 0 && alone.pixelColor(x, y).red() < 60) ++softened;
        }
    EXPECT_GT(softened, 8);
    // Both lamps off: no haze, and the picture is the room's alone.
    r.beamRecords[8][0].visible = false;
    setBeam(r, false);
    ASSERT_TRUE(r.renderGL3(shared));
    EXPECT_TRUE(r.hazeAreaGL3(r.beamWidth, r.beamHeight, r.lensDraws()).isEmpty());
    EXPECT_EQ(r.outputImageGL3().pixelColor(170, 140), QColor(0, 0, 0));
    r.shutdownGL3();
    shared.deleteAll();
}

// A block hung in a beam over the half of it at x > 0 leaves that half of the haze under it dark
// while shadows are drawn; the other half and the haze above the block shine either way.
TEST_F(GlRoomRender, ABlockInTheBeamShadowsItsHaze) {
    SharedRenderDataGL3 shared;
    ASSERT_TRUE(shared.initialise() && shared.buildPrograms()) << shared.error.toStdString();
    RoomRenderer r;
    r.clearObjects();
    RenderData& rd = r.renderData;
    frontCamera(rd);
    rd.viewportWidth = rd.viewportHeight = 90;
    rd.projection.setToIdentity();
    rd.projection.ortho(-1.5f, 1.5f, -1.5f, 1.5f, 0.1f, 50);   // 30 pixels a metre around (0, 2)
    rd.vpMatrix = rd.projection * rd.view;
    rd.beamProjection.setToIdentity();
    rd.beamProjection.ortho(-1.5f, 1.5f, -1.5f, 1.5f, 0.1f, 170);
    rd.beamVpMatrix = rd.beamProjection * rd.view;
    FixtureBody body;
    const float size[3] = {0.6f, 0.05f, 0.6f};
    buildFixtureBody(body, r.geometry, 1, size, 0);
    QMatrix4x4 model;
    model.translate(0.3f, 2.4f, 0);
    addMesh(r, 5, body.body, model, 0.6f);
    setBeam(r, true);
    ASSERT_TRUE(r.initialiseGL3());
    const auto shot = [&](uint32_t options) {
        rd.renderOptions = options;
        EXPECT_TRUE(r.renderGL3(shared));
        return r.outputImageGL3();
    };
    const QImage shadowed = shot(0), plain = shot(render_option_no_shadows);
    // Pixel rows: y = 2 m is row 45, 30 pixels a metre; the block at 2.4 m, the beam 0.26 m
    // either side of its axis at 1.6 m.
    const auto red = [](const QImage& p, float x, float y) { return p.pixelColor(45 + int(x * 30), 45 - int((y - 2) * 30)).red(); };
    EXPECT_GT(red(plain, 0.15f, 1.6f), 40);
    EXPECT_LT(red(shadowed, 0.15f, 1.6f), red(plain, 0.15f, 1.6f) / 4);   // under the block
    EXPECT_GT(red(shadowed, -0.15f, 1.6f), 40);                           // beside it
    EXPECT_GT(red(shadowed, 0, 2.7f), 40);                                // between the lens and the block
    // Drawn in parts, waiting for the GPU at every point (as while the GUI thread is slow): the
    // same frame.
    r.splitBeamDraws = true;
    r.drawsPerWait = 0;
    const QImage split = shot(0);
    for (const QPointF at : {QPointF(0.15, 1.6), QPointF(-0.15, 1.6), QPointF(0, 2.7), QPointF(-0.15, 0.3)})
        EXPECT_NEAR(red(split, float(at.x()), float(at.y())), red(shadowed, float(at.x()), float(at.y())), 2) << at.x() << "," << at.y();
    r.shutdownGL3();
    shared.deleteAll();
}

TEST_F(GlRoomRender, SelectIdsComeBackPerObjectWithIdsPast65535) {
    SharedRenderDataGL3 shared;
    ASSERT_TRUE(shared.initialise() && shared.buildPrograms()) << shared.error.toStdString();
    RoomRenderer r;
    r.clearObjects();
    frontCamera(r.renderData);
    addBox(r, 102901, -2.5f);
    addBox(r, 5, 2.5f);
    addBox(r, 102901 - 65536, 0);   // would share a 16-bit id with the first box
    setBeam(r, true);
    ASSERT_TRUE(r.initialiseGL3());
    ASSERT_TRUE(r.renderGL3(shared));
    // Select texel rows run upwards: the boxes' middles are at y = 15 of 60.
    EXPECT_EQ(r.readSelectIdGL3(15, 15).itemId, 102901u);
    EXPECT_EQ(r.readSelectIdGL3(65, 15).itemId, 5u);
    EXPECT_EQ(r.readSelectIdGL3(40, 15).itemId, 102901u - 65536u);
    EXPECT_EQ(r.readSelectIdGL3(40, 40).itemId, 0u);   // the beam alone is not pickable
    EXPECT_EQ(r.readSelectIdGL3(1, 58).itemId, 0u);
    EXPECT_EQ(r.readSelectIdGL3(-1, 5).itemId, 0u);    // outside the picture
    EXPECT_EQ(r.readSelectIdGL3(80, 5).itemId, 0u);

    // A larger view reallocates the targets and still picks.
    r.renderData.viewportWidth = 160, r.renderData.viewportHeight = 120;
    ASSERT_TRUE(r.renderGL3(shared));
    EXPECT_EQ(r.readSelectIdGL3(30, 30).itemId, 102901u);
    EXPECT_EQ(r.outputImageGL3().size(), QSize(160, 120));
    r.shutdownGL3();
    shared.deleteAll();
}

TEST_F(GlRoomRender, TheRoomBrightnessLightsObjectsByHowSquarelyTheyFaceTheCamera) {
    SharedRenderDataGL3 shared;
    ASSERT_TRUE(shared.initialise() && shared.buildPrograms()) << shared.error.toStdString();
    RoomRenderer r;
    r.clearObjects();
    frontCamera(r.renderData);
    // Turned 60 degrees about the vertical: one face shows 30 degrees off square, the other 60.
    addBox(r, 1, -2.5f);
    addBox(r, 2, 2.5f);
    QMatrix4x4 turned;
    turned.translate(2.5f, 0.5f, 0);
    turned.rotate(60, 0, 1, 0);
    placeMesh(r, *r.meshes[2], turned);
    ASSERT_TRUE(r.initialiseGL3());
    struct Case {
        float brightness;
        int facing, off30, off60;   // grey of the square face and of the turned ones
    };
    // Square on: the brightness itself; turned: (0.5 x cos + 0.5) of it.
    for (const Case c : {Case{1.0f, 255, 238, 191}, Case{0.5f, 128, 119, 96}}) {
        r.renderData.roomBrightness = c.brightness;
        ASSERT_TRUE(r.renderGL3(shared));
        const QImage picture = r.outputImageGL3();
        EXPECT_NEAR(picture.pixelColor(15, 45).green(), c.facing, 3) << c.brightness;
        EXPECT_NEAR(picture.pixelColor(62, 45).green(), c.off30, 3) << c.brightness;
        EXPECT_NEAR(picture.pixelColor(69, 45).green(), c.off60, 3) << c.brightness;
        EXPECT_EQ(picture.pixelColor(40, 5), QColor(0, 0, 0)) << "nothing drawn there";
    }
    r.shutdownGL3();
    shared.deleteAll();
}

// A set object's mesh wears the picture its range names, the rigging's grey60; one whose range
// names no picture stays white.
TEST_F(GlRoomRender, ASetObjectWearsThePictureOfItsRange) {
    SharedRenderDataGL3 shared;
    ASSERT_TRUE(shared.initialise() && shared.buildPrograms()) << shared.error.toStdString();
    TextureStore store;
    store.releaseAllGL3(gl33());
    store.loadPendingGL3(gl33());
    RoomRenderer r;
    r.clearObjects();
    r.textureStore = &store;
    frontCamera(r.renderData);
    r.renderData.roomBrightness = 1;
    addBox(r, 1, -2.5f);
    auto pipe = std::make_unique<ObjectMesh>(r.objectData, 2, false);
    FixtureBody body;
    const float size[3] = {1, 1, 1};
    buildFixtureBody(body, r.geometry, 1, size, 0);
    pipe->range = body.body;
    pipe->range.texture = rigging_texture;
    QMatrix4x4 model;
    model.translate(2.5f, 0.5f, 0);
    placeMesh(r, *pipe, model);
    r.meshes.resize(3);
    r.meshes[2] = std::move(pipe);
    ASSERT_TRUE(r.initialiseGL3());
    ASSERT_TRUE(r.renderGL3(shared));
    const QImage picture = r.outputImageGL3();
    EXPECT_NEAR(picture.pixelColor(15, 45).green(), 255, 3);
    EXPECT_NEAR(picture.pixelColor(65, 45).green(), 153, 4);
    r.shutdownGL3();
    shared.deleteAll();
}

// On the shader path a face whose picture number has no texture in the store is still drawn,
// plain white under its shading, over the form's grey solid.
TEST_F(GlRoomRender, OnTheShaderPathAFormsFaceWithoutAPictureIsDrawnPlain) {
    SharedRenderDataGL3 shared;
    ASSERT_TRUE(shared.initialise() && shared.buildPrograms()) << shared.error.toStdString();
    TextureStore store;
    store.releaseAllGL3(gl33());
    store.loadPendingGL3(gl33());
    RoomRenderer r;
    r.clearObjects();
    r.textureStore = &store;
    frontCamera(r.renderData);
    r.renderData.roomBrightness = 1;
    auto form = std::make_unique<FormMesh>(r.objectData, 5);
    const FormGeometry box = buildFormGeometry(r.geometry, 0x506, 2, 2, 2);
    form->range = box.solid;
    form->range.texture = rigging_texture;
    form->faceRange = box.face;
    form->faceRange.texture = 9999;   // no such picture
    QMatrix4x4 model;
    model.translate(0, 1, 0);
    model.rotate(-45, 0, 1, 0);
    placeMesh(r, *form, model, 2);
    r.meshes.resize(6);
    r.meshes[5] = std::move(form);
    ASSERT_TRUE(r.initialiseGL3());
    ASSERT_TRUE(r.renderGL3(shared));
    const QImage picture = r.outputImageGL3();
    const int face = picture.pixelColor(33, 30).green(), side = picture.pixelColor(47, 30).green();
    EXPECT_GT(side, 40) << "the grey solid";
    EXPECT_GT(face, side + 40) << "the face drawn white over it";
    r.shutdownGL3();
    store.releaseAllGL3(gl33());
    shared.deleteAll();
}

// On the shader path a mover's base and its head's body wear their 15 % grey picture and its
// yoke, part by part, the 15 % grey outside and the 20 % grey on the faces towards the head.
TEST_F(GlRoomRender, AMoversBaseYokeAndHeadWearTheirGreys) {
    SharedRenderDataGL3 shared;
    ASSERT_TRUE(shared.initialise() && shared.buildPrograms()) << shared.error.toStdString();
    TextureStore store;
    store.releaseAllGL3(gl33());
    store.loadPendingGL3(gl33());
    RoomRenderer r;
    r.clearObjects();
    r.textureStore = &store;
    frontCamera(r.renderData);
    r.renderData.roomBrightness = 1;
    const QVector3D base_size(1.6f, 0.6f, 1);
    auto mover = std::make_unique<MovingFixtureMesh>(r.objectData, 2, nullptr);
    const float base[3] = {base_size.x(), base_size.y(), base_size.z()};
    QMatrix4x4 hang;
    hang.translate(0, -0.3f, 0);
    appendBox(mover->range, r.geometry, base, hang);
    mover->range.texture = fixture_body_texture;
    std::vector<DrawRange> parts = buildYoke(r.geometry, base_size, 0.4f, 0.8f, 0.6f, QVector3D(0.8f, 0.3f, 0.3f));
    const DrawRange yoke = r.geometry.mergeRanges(parts);
    mover->mountParts = parts;
    // Its head's body: a 1 m box at (2.5, 0.5, 0), of the body picture.
    auto head = std::make_unique<FixtureMesh>(r.objectData, 3, true);
    const float head_size[3] = {1, 1, 1};
    appendBox(head->range, r.geometry, head_size, QMatrix4x4());
    head->range.texture = fixture_body_texture;
    head->colour = QVector3D(0.05f, 0.05f, 0.05f);
    QMatrix4x4 beside;
    beside.translate(2.5f, 0.5f, 0);
    placeMesh(r, *head, beside);
    mover->head = std::move(head);
    const uint32_t yoke_record = mover->yokeDataIndex;
    const auto place = [&](const QMatrix4x4& model) {
        placeMesh(r, *r.meshes[2], model);
        write_record_range(*r.objectData.at(yoke_record), yoke);
    };
    r.meshes.resize(3);
    r.meshes[2] = std::move(mover);
    ASSERT_TRUE(r.initialiseGL3());
    QMatrix4x4 front;
    front.translate(0, 4, 0);
    place(front);
    ASSERT_TRUE(r.renderGL3(shared));
    const QImage seen = r.outputImageGL3();
    EXPECT_NEAR(seen.pixelColor(40, 13).green(), 38, 3) << "the base";
    EXPECT_NEAR(seen.pixelColor(40, 18).green(), 38, 3) << "the yoke's outside";
    EXPECT_NEAR(seen.pixelColor(65, 45).green(), 38, 3) << "the head's body";
    // Turned to show the yoke's underside between its arms.
    QMatrix4x4 turned;
    turned.translate(0, 2, 0);
    turned.rotate(-90, 1, 0, 0);
    place(turned);
    ASSERT_TRUE(r.renderGL3(shared));
    EXPECT_NEAR(r.outputImageGL3().pixelColor(40, 30).green(), 51, 3) << "the yoke's inside";
    r.shutdownGL3();
    shared.deleteAll();
}

// On the fixed-function path a set object's mesh is drawn in the room's brightness of its own
// colour (0.6 grey unless set), in flat colour.
TEST_F(GlRoomRender, OnTheFixedFunctionPathASetObjectShowsItsOwnColour) {
    context->doneCurrent();
    QSurfaceFormat old;
    old.setVersion(2, 1);
    old.setProfile(QSurfaceFormat::CompatibilityProfile);
    old.setDepthBufferSize(24);
    QOffscreenSurface compat_surface;
    compat_surface.setFormat(old);
    compat_surface.create();
    QOpenGLContext compat;
    compat.setFormat(old);
    ASSERT_TRUE(compat.create());
    ASSERT_TRUE(compat.makeCurrent(&compat_surface));
    FramebufferFunctions fb;
    ASSERT_TRUE(fb.resolve());
    RoomRenderer r;
    r.clearObjects();
    frontCamera(r.renderData);
    r.dimensions = QVector3D(10, 4, 8);
    auto pipe = std::make_unique<ObjectMesh>(r.objectData, 2, false);
    FixtureBody body;
    const float size[3] = {1, 1, 1};
    buildFixtureBody(body, r.geometry, 1, size, 0);
    pipe->range = body.body;
    QMatrix4x4 model;
    model.translate(2.5f, 0.5f, 0);
    placeMesh(r, *pipe, model);
    r.meshes.resize(3);
    r.meshes[2] = std::move(pipe);
    ASSERT_TRUE(r.initialiseGL2(fb));
    for (const float brightness : {1.0f, 0.5f}) {
        r.renderData.roomBrightness = brightness;
        ASSERT_TRUE(r.renderGL2(fb));
        const QImage picture = r.outputImageGL2(fb);
        EXPECT_NEAR(picture.pixelColor(65, 45).green(), 153 * brightness, 3) << brightness;
    }
    r.shutdownGL2(fb);
    compat.doneCurrent();
    context->makeCurrent(surface.get());
}

// On the fixed-function path a palette snapshot is drawn into a frame buffer of its own at the
// view's size: the picture shows the room, while the renderer's output texture keeps its size.
TEST_F(GlRoomRender, OnTheFixedFunctionPathASnapshotIsDrawnIntoAFrameBufferOfItsOwn) {
    context->doneCurrent();
    QSurfaceFormat old;
    old.setVersion(2, 1);
    old.setProfile(QSurfaceFormat::CompatibilityProfile);
    old.setDepthBufferSize(24);
    QOffscreenSurface compat_surface;
    compat_surface.setFormat(old);
    compat_surface.create();
    QOpenGLContext compat;
    compat.setFormat(old);
    ASSERT_TRUE(compat.create());
    {
        RenderWorker worker;
        worker.context = &compat;
        worker.surface = &compat_surface;
        worker.initialiseSharedDataGL2();
        ASSERT_TRUE(worker.sharedGL2.initialised) << worker.error.toStdString();
        auto r = std::make_shared<RoomRenderer>();
        r->clearObjects();
        frontCamera(r->renderData);
        r->dimensions = QVector3D(10, 4, 8);
        auto pipe = std::make_unique<ObjectMesh>(r->objectData, 2, false);
        FixtureBody body;
        const float size[3] = {1, 1, 1};
        buildFixtureBody(body, r->geometry, 1, size, 0);
        pipe->range = body.body;
        QMatrix4x4 model;
        model.translate(2.5f, 0.5f, 0);
        placeMesh(*r, *pipe, model);
        r->meshes.resize(3);
        r->meshes[2] = std::move(pipe);
        worker.initialiseRendererGL2(r.get());
        ASSERT_TRUE(r->rendererReady);
        r->renderData.roomBrightness = 1;
        QImage icon;
        QSize outputAtComplete;
        QObject::connect(&worker, &RenderWorker::snapshotPicture, [&](uint, QImage picture) { icon = picture; });
        QObject::connect(&worker, &RenderWorker::snapshotComplete,
                         [&](uint) { outputAtComplete = QSize(r->outputWidth, r->outputHeight); });
        SnapshotData snapshot;
        snapshot.iconId = 9;
        worker.doSnapshotGL2(r, false, snapshot);
        ASSERT_EQ(icon.size(), QSize(64, 64));
        // (65, 45) of the 80 x 60 frame: the grey box.
        EXPECT_NEAR(icon.pixelColor(52, 48).green(), 153, 6);
        EXPECT_NEAR(icon.pixelColor(52, 48).red(), 153, 6);
        EXPECT_EQ(outputAtComplete, QSize(8, 8)) << "the output texture is not the snapshot's target";
        worker.context = nullptr;
        worker.surface = nullptr;
    }
    context->makeCurrent(surface.get());
}

// On the fixed-function path a moving head's base is black, its yoke is drawn part by part (the
// outside at 0.1, the faces towards the head at 0.15 of the room's brightness) and a head's body
// takes the room's brightness of its dark paint, all in front of a grey wall.
TEST_F(GlRoomRender, OnTheFixedFunctionPathAMoverShowsABlackBaseAndAYokeInTwoGreys) {
    context->doneCurrent();
    QSurfaceFormat old;
    old.setVersion(2, 1);
    old.setProfile(QSurfaceFormat::CompatibilityProfile);
    old.setDepthBufferSize(24);
    QOffscreenSurface compat_surface;
    compat_surface.setFormat(old);
    compat_surface.create();
    QOpenGLContext compat;
    compat.setFormat(old);
    ASSERT_TRUE(compat.create());
    ASSERT_TRUE(compat.makeCurrent(&compat_surface));
    FramebufferFunctions fb;
    ASSERT_TRUE(fb.resolve());
    RoomRenderer r;
    r.clearObjects();
    frontCamera(r.renderData);
    r.dimensions = QVector3D(10, 4, 8);
    const auto place = [&](ObjectMesh& m, const QMatrix4x4& model) { placeMesh(r, m, model); };
    const auto translated = [](float x, float y, float z) {
        QMatrix4x4 m;
        m.translate(x, y, z);
        return m;
    };
    // A 6 m grey wall 2 m behind everything.
    auto wall = std::make_unique<ObjectMesh>(r.objectData, 1, false);
    const float wall_size[3] = {6, 6, 0.2f};
    appendBox(wall->range, r.geometry, wall_size, QMatrix4x4());
    place(*wall, translated(0, 2, -2));
    // The mover: a 1.6 x 0.6 x 1 base hanging from (0, 4, 0), its yoke 0.4 thick below it.
    const QVector3D base_size(1.6f, 0.6f, 1);
    auto mover = std::make_unique<MovingFixtureMesh>(r.objectData, 2, nullptr);
    const float base[3] = {base_size.x(), base_size.y(), base_size.z()};
    appendBox(mover->range, r.geometry, base, translated(0, -0.3f, 0));
    std::vector<DrawRange> parts = buildYoke(r.geometry, base_size, 0.4f, 0.8f, 0.6f, QVector3D(0.8f, 0.3f, 0.3f));
    const DrawRange yoke = r.geometry.mergeRanges(parts);
    mover->mountParts = parts;
    write_record_range(*r.objectData.at(mover->yokeDataIndex), yoke);
    // A head's body: a 1 m box at (2.5, 0.5, 0).
    auto head = std::make_unique<FixtureMesh>(r.objectData, 3, true);
    const float head_size[3] = {1, 1, 1};
    appendBox(head->range, r.geometry, head_size, QMatrix4x4());
    head->colour = QVector3D(0.05f, 0.05f, 0.05f);
    place(*head, translated(2.5f, 0.5f, 0));
    r.meshes.resize(4);
    r.meshes[1] = std::move(wall);
    r.meshes[2] = std::move(mover);
    r.meshes[3] = std::move(head);
    ASSERT_TRUE(r.initialiseGL2(fb));
    // The frame rate the render worker reads: each frame after the first adds its interval.
    FrameRate frames;
    r.frameRateGL2 = &frames;
    for (const float b : {1.0f, 0.5f}) {
        r.renderData.roomBrightness = b;
        // Seen from the front: the base, the yoke's cross bar under it, and the head.
        place(*r.meshes[2], translated(0, 4, 0));
        ASSERT_TRUE(r.renderGL2(fb));
        const QImage front = r.outputImageGL2(fb);
        EXPECT_NEAR(front.pixelColor(20, 13).green(), 153 * b, 3) << "the wall beside the base, " << b;
        EXPECT_EQ(front.pixelColor(40, 13).green(), 0) << "the base, " << b;
        EXPECT_NEAR(front.pixelColor(40, 18).green(), 0.1 * 255 * b, 2) << "the yoke's outside, " << b;
        EXPECT_NEAR(front.pixelColor(65, 45).green(), 0.05 * 255 * b, 2) << "the head's body, " << b;
        // Turned to show the yoke's underside between its arms.
        QMatrix4x4 turned = translated(0, 2, 0);
        turned.rotate(-90, 1, 0, 0);
        place(*r.meshes[2], turned);
        ASSERT_TRUE(r.renderGL2(fb));
        EXPECT_NEAR(r.outputImageGL2(fb).pixelColor(40, 30).green(), 0.15 * 255 * b, 2) << "the yoke's inside, " << b;
    }
    EXPECT_EQ(frames.intervals.size(), 3u);
    r.shutdownGL2(fb);
    compat.doneCurrent();
    context->makeCurrent(surface.get());
}

// On the fixed-function path a lens shows the spot picture in its element's light, and a head of
// the style that shows its gobos shows each lens through its gobo's picture: a ring picture leaves
// the middle of the lens dark.
TEST_F(GlRoomRender, OnTheFixedFunctionPathLensesShowTheSpotOrTheirGobo) {
    context->doneCurrent();
    QSurfaceFormat old;
    old.setVersion(2, 1);
    old.setProfile(QSurfaceFormat::CompatibilityProfile);
    old.setDepthBufferSize(24);
    QOffscreenSurface compat_surface;
    compat_surface.setFormat(old);
    compat_surface.create();
    QOpenGLContext compat;
    compat.setFormat(old);
    ASSERT_TRUE(compat.create());
    ASSERT_TRUE(compat.makeCurrent(&compat_surface));
    FramebufferFunctions fb;
    ASSERT_TRUE(fb.resolve());
    TextureStore store;
    store.releaseAllGL2(gl20());
    store.loadPendingGL2(gl20());
    RoomRenderer r;
    r.clearObjects();
    r.textureStore = &store;
    frontCamera(r.renderData);
    r.dimensions = QVector3D(10, 4, 8);
    r.meshes.resize(3);
    // Two heads at (-2, 2, 0) and (2, 2, 0), each a lens of 1 m facing the camera, lit white.
    for (const uint32_t id : {1u, 2u}) {
        auto head = std::make_unique<FixtureMesh>(r.objectData, id, true);
        ElementDraw lens;
        lens.range = appendLensDisc(r.geometry, 1, QMatrix4x4(), false);
        lens.colour[0] = lens.colour[1] = lens.colour[2] = 1;
        lens.gobo = 12;   // the outer of three rings
        lens.elementNumber = 1;
        head->elementDraws.push_back(lens);
        head->perElementTexture = id == 2;
        QMatrix4x4 model;
        model.translate(id == 1 ? -2.0f : 2.0f, 2, 0);
        placeMesh(r, *head, model);
        r.meshes[id] = std::move(head);
    }
    ASSERT_TRUE(r.initialiseGL2(fb));
    ASSERT_TRUE(r.renderGL2(fb));
    const QImage picture = r.outputImageGL2(fb);
    EXPECT_GT(picture.pixelColor(20, 30).green(), 200) << "the spot's middle";
    EXPECT_GT(picture.pixelColor(27, 30).green(), 200) << "the spot further out";
    EXPECT_LT(picture.pixelColor(60, 30).green(), 30) << "the ring picture's middle";
    EXPECT_GT(picture.pixelColor(68, 30).green(), 200) << "on the ring";
    r.shutdownGL2(fb);
    store.releaseAllGL2(gl20());
    compat.doneCurrent();
    context->makeCurrent(surface.get());
}

// On the fixed-function path a form's solid takes 0.2 of the room's brightness b and its picture
// face its picture (60 % grey until one is loaded) lit by b x min(1.5b, 1). Turned 45 degrees the
// face is seen on the left, the plain side on the right.
TEST_F(GlRoomRender, OnTheFixedFunctionPathAFormShowsItsSolidDarkAndItsFaceLit) {
    context->doneCurrent();
    QSurfaceFormat old;
    old.setVersion(2, 1);
    old.setProfile(QSurfaceFormat::CompatibilityProfile);
    old.setDepthBufferSize(24);
    QOffscreenSurface compat_surface;
    compat_surface.setFormat(old);
    compat_surface.create();
    QOpenGLContext compat;
    compat.setFormat(old);
    ASSERT_TRUE(compat.create());
    ASSERT_TRUE(compat.makeCurrent(&compat_surface));
    FramebufferFunctions fb;
    ASSERT_TRUE(fb.resolve());
    TextureStore store;
    store.releaseAllGL2(gl20());
    store.loadPendingGL2(gl20());
    RoomRenderer r;
    r.clearObjects();
    r.textureStore = &store;
    frontCamera(r.renderData);
    r.dimensions = QVector3D(10, 4, 8);
    auto form = std::make_unique<FormMesh>(r.objectData, 5);
    const FormGeometry box = buildFormGeometry(r.geometry, 0x506, 2, 2, 2);
    form->range = box.solid;
    form->faceRange = box.face;
    ASSERT_EQ(form->faceRange.texture, 24);
    QMatrix4x4 model;
    model.translate(0, 1, 0);
    model.rotate(-45, 0, 1, 0);
    placeMesh(r, *form, model, 2);
    r.meshes.resize(6);
    r.meshes[5] = std::move(form);
    ASSERT_TRUE(r.initialiseGL2(fb));
    for (const float b : {1.0f, 0.5f}) {
        r.renderData.roomBrightness = b;
        ASSERT_TRUE(r.renderGL2(fb));
        const QImage picture = r.outputImageGL2(fb);
        EXPECT_NEAR(picture.pixelColor(33, 30).green(), 153 * b * std::min(1.5f * b, 1.0f), 3) << "the face, " << b;
        EXPECT_NEAR(picture.pixelColor(47, 30).green(), 0.2 * 255 * b, 3) << "the side, " << b;
    }
    r.shutdownGL2(fb);
    store.releaseAllGL2(gl20());
    compat.doneCurrent();
    context->makeCurrent(surface.get());
}

// The live picture of media server 3: its bottom half green, its top half red, rows bottom first.
static bool halves_picture(uint32_t server, PreviewPicture& out) {
    if (server != 2) return false;
    out.width = out.height = 4;
    out.bytes.assign(4 * 4 * 4, 255);
    for (size_t row = 0; row < 4; ++row)
        for (size_t col = 0; col < 4; ++col) {
            uint8_t* p = &out.bytes[(row * 4 + col) * 4];
            p[0] = row < 2 ? 0 : 255;
            p[1] = row < 2 ? 255 : 0;
            p[2] = 0;
        }
    return true;
}

// The preview comes bottom row first as every texture here and stands on the face as it is, the
// right way up as on the shader path: its top half at the top of the face.
TEST_F(GlRoomRender, OnTheFixedFunctionPathAFormsPreviewStandsTheRightWayUp) {
    context->doneCurrent();
    QSurfaceFormat old;
    old.setVersion(2, 1);
    old.setProfile(QSurfaceFormat::CompatibilityProfile);
    old.setDepthBufferSize(24);
    QOffscreenSurface compat_surface;
    compat_surface.setFormat(old);
    compat_surface.create();
    QOpenGLContext compat;
    compat.setFormat(old);
    ASSERT_TRUE(compat.create());
    ASSERT_TRUE(compat.makeCurrent(&compat_surface));
    FramebufferFunctions fb;
    ASSERT_TRUE(fb.resolve());
    TextureStore store;
    store.releaseAllGL2(gl20());
    store.loadPendingGL2(gl20());
    vis_hooks().media_live_image = &halves_picture;
    PreviewImageMap previews;
    previews.request(3);
    previews.updateTextures(16, false);   // the first picture marks the server live
    previews.updateTextures(16, false);
    ASSERT_NE(previews.displayedTexture(3), 0u);
    RoomRenderer r;
    r.clearObjects();
    r.textureStore = &store;
    r.previewImages = &previews;
    frontCamera(r.renderData);
    r.dimensions = QVector3D(10, 4, 8);
    auto form = std::make_unique<FormMesh>(r.objectData, 5);
    const FormGeometry box = buildFormGeometry(r.geometry, 0x506, 2, 2, 2);
    form->range = box.solid;
    form->faceRange = box.face;
    form->setMediaServer(3);
    QMatrix4x4 model;
    model.translate(0, 1, 0);
    model.rotate(-45, 0, 1, 0);
    placeMesh(r, *form, model, 2);
    r.meshes.resize(6);
    r.meshes[5] = std::move(form);
    ASSERT_TRUE(r.initialiseGL2(fb));
    r.renderData.roomBrightness = 1;
    ASSERT_TRUE(r.renderGL2(fb));
    const QImage picture = r.outputImageGL2(fb);
    const QColor top = picture.pixelColor(33, 24), bottom = picture.pixelColor(33, 36);
    EXPECT_GT(top.red(), 150) << "the picture's top half at the top of the face";
    EXPECT_LT(top.green(), 60);
    EXPECT_GT(bottom.green(), 150) << "its bottom half at the bottom";
    EXPECT_LT(bottom.red(), 60);
    vis_hooks().media_live_image = nullptr;
    r.shutdownGL2(fb);
    previews.updateTextures(16, false);
    store.releaseAllGL2(gl20());
    compat.doneCurrent();
    context->makeCurrent(surface.get());
}

// On the fixed-function path a beam's light is projected onto a set object under it, but not
// onto a mover's base there: movers take no projected light.
TEST_F(GlRoomRender, OnTheFixedFunctionPathAMoverTakesNoProjectedLight) {
    context->doneCurrent();
    QSurfaceFormat old;
    old.setVersion(2, 1);
    old.setProfile(QSurfaceFormat::CompatibilityProfile);
    old.setDepthBufferSize(24);
    QOffscreenSurface compat_surface;
    compat_surface.setFormat(old);
    compat_surface.create();
    QOpenGLContext compat;
    compat.setFormat(old);
    ASSERT_TRUE(compat.create());
    ASSERT_TRUE(compat.makeCurrent(&compat_surface));
    FramebufferFunctions fb;
    ASSERT_TRUE(fb.resolve());
    TextureStore store;
    store.releaseAllGL2(gl20());
    store.loadPendingGL2(gl20());
    // Seen from straight above, 40 pixels a metre; a 20 degree beam from (0, 3, 0) down onto a
    // 0.6 m block standing at the middle.
    const auto shot = [&](bool mover, float intensity, bool noGobo = false) {
        RoomRenderer r;
        r.clearObjects();
        r.textureStore = &store;
        RenderData& rd = r.renderData;
        rd.viewportWidth = rd.viewportHeight = 80;
        rd.view.lookAt({0, 10, 0}, {0, 0, 0}, {0, 0, -1});
        rd.projection.ortho(-1, 1, -1, 1, 5, 11);
        rd.vpMatrix = rd.projection * rd.view;
        rd.cameraPos = QVector3D(0, 10, 0);
        rd.setRoomDimensions({10, 4, 8});
        rd.glPath = 0;
        rd.roomBrightness = 1;
        r.dimensions = QVector3D(10, 4, 8);
        std::unique_ptr<ObjectMesh> block =
            mover ? std::unique_ptr<ObjectMesh>(std::make_unique<MovingFixtureMesh>(r.objectData, 2, nullptr))
                  : std::make_unique<ObjectMesh>(r.objectData, 2, false);
        const float size[3] = {0.6f, 0.6f, 0.6f};
        appendBox(block->range, r.geometry, size, QMatrix4x4());
        if (!mover) block->colour = QVector3D(0, 0, 0);   // as dark as a mover's base
        QMatrix4x4 model;
        model.translate(0, 0.3f, 0);
        placeMesh(r, *block, model, 0.6f);
        r.meshes.resize(3);
        r.meshes[2] = std::move(block);
        r.beamRecords[7].emplace_back(r.beams);
        LightElement e;
        e.intensity = intensity;
        e.lampOn = 1;
        e.colour = QVector3D(1, 1, 1);
        e.focusedBeamAngle = 20;
        e.iris = 1;
        e.pointSourceDistance = 0.1f;
        e.enabled = 1;
        e.version = 1;
        QMatrix4x4 at;
        at.translate(0, 3, 0);
        r.beamRecords[7][0].update(e, at, QMatrix4x4(), rd, 1, r.beams);
        r.beamRecords[7][0].enabled = false;   // the light on the block alone, without the beam's haze
        if (noGobo) r.beamRecords[7][0].texture = 0;
        EXPECT_TRUE(r.initialiseGL2(fb));
        EXPECT_TRUE(r.renderGL2(fb));
        const int grey = qGray(r.outputImageGL2(fb).pixel(40, 40));
        r.shutdownGL2(fb);
        return grey;
    };
    EXPECT_GT(shot(false, 1), shot(false, 0) + 40) << "a set object takes the light";
    EXPECT_GT(shot(false, 1, true), shot(false, 0) + 40) << "also from a beam without a gobo picture";
    EXPECT_EQ(shot(true, 1), 0) << "a mover's base does not";
    store.releaseAllGL2(gl20());
    compat.doneCurrent();
    context->makeCurrent(surface.get());
}

// A set object that counts the passes it is asked to draw itself in, and draws as one.
class CountingMesh : public ObjectMesh {
public:
    using ObjectMesh::ObjectMesh;
    void drawGL2Coloured(QOpenGLFunctions_2_0& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                         const SharedRenderDataGL2& shared, float b) const override {
        ++coloured;
        ObjectMesh::drawGL2Coloured(gl, data, g, shared, b);
    }
    void drawGL2(const GeometryBuffer& g, QOpenGLFunctions_2_0& gl) const override {
        ++plain;
        ObjectMesh::drawGL2(g, gl);
    }
    void drawGL3(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                 SharedRenderDataGL3& shared) const override {
        ++body;
        ObjectMesh::drawGL3(gl, data, g, shared);
    }
    void drawElementIds(QOpenGLFunctions_3_3_Core&, const ObjectDataArray&, const GeometryBuffer&, SharedRenderDataGL3&,
                        const QMatrix4x4&) const override {
        ++elementIds;
    }
    void drawElementOutlines(QOpenGLFunctions_3_3_Core&, const ObjectDataArray&, const GeometryBuffer&,
                             SharedRenderDataGL3&, const QMatrix4x4&) const override {
        ++elementOutlines;
    }
    void drawLenses(QOpenGLFunctions_3_3_Core&, const ObjectDataArray&, const GeometryBuffer&, SharedRenderDataGL3&,
                    const QMatrix4x4&) const override {
        ++lenses;
    }
    mutable int coloured = 0, plain = 0, body = 0, elementIds = 0, elementOutlines = 0, lenses = 0;
};

// Each mesh draws itself: on the shader path its body pass and its lens pass once a frame; an
// empty mesh draws nothing there, even over a range.
TEST_F(GlRoomRender, OnTheShaderPathEachMeshDrawsItselfAndAnEmptyOneNothing) {
    SharedRenderDataGL3 shared;
    ASSERT_TRUE(shared.initialise() && shared.buildPrograms()) << shared.error.toStdString();
    RoomRenderer r;
    r.clearObjects();
    frontCamera(r.renderData);
    r.renderData.roomBrightness = 1;
    FixtureBody body;
    const float size[3] = {1, 1, 1};
    buildFixtureBody(body, r.geometry, 1, size, 0);
    body.body.texture = 0;
    r.meshes.resize(3);
    auto counted = std::make_unique<CountingMesh>(r.objectData, 1, false);
    counted->range = body.body;
    auto empty = std::make_unique<EmptyObjectMesh>(r.objectData, 2, false);
    empty->range = body.body;
    placeMesh(r, *counted, QMatrix4x4(1, 0, 0, -2.5f, 0, 1, 0, 0.5f, 0, 0, 1, 0, 0, 0, 0, 1));
    placeMesh(r, *empty, QMatrix4x4(1, 0, 0, 2.5f, 0, 1, 0, 0.5f, 0, 0, 1, 0, 0, 0, 0, 1));
    const CountingMesh& seen = *counted;
    r.meshes[1] = std::move(counted);
    r.meshes[2] = std::move(empty);
    ASSERT_TRUE(r.initialiseGL3());
    EXPECT_TRUE(r.geometry.uploaded) << "the geometry goes up as the path starts";
    ASSERT_TRUE(r.renderGL3(shared));
    const QImage picture = r.outputImageGL3();
    EXPECT_EQ(seen.body, 1);
    EXPECT_EQ(seen.elementIds, 1) << "the element select-id pass";
    EXPECT_EQ(seen.elementOutlines, 0) << "no element outlines while the selection is hidden";
    EXPECT_GE(seen.lenses, 1);
    EXPECT_NEAR(picture.pixelColor(15, 45).green(), 255, 3) << "the counted box";
    EXPECT_EQ(picture.pixelColor(65, 45), QColor(0, 0, 0)) << "the empty mesh's box";
    r.shutdownGL3();
    shared.deleteAll();
}

// On the shader path a lens is picked as its element, with the element's selection, and while the
// selection is shown its rim is outlined in the selection's colour: red while selected, light grey
// while not.
TEST_F(GlRoomRender, OnTheShaderPathALensIsPickedAsItsElementAndOutlinedByItsSelection) {
    SharedRenderDataGL3 shared;
    ASSERT_TRUE(shared.initialise() && shared.buildPrograms()) << shared.error.toStdString();
    RoomRenderer r;
    r.clearObjects();
    frontCamera(r.renderData);
    r.showSelection = true;
    r.meshes.resize(3);
    // Two dark lenses of 1 m facing the camera, at (-2, 2, 0) selected and at (2, 2, 0) not.
    for (const uint32_t id : {1u, 2u}) {
        auto head = std::make_unique<FixtureMesh>(r.objectData, id, true);
        ElementDraw lens;
        lens.range = appendLensDisc(r.geometry, 1, QMatrix4x4(), false);
        lens.elementNumber = 3;
        lens.flags = id == 1 ? 1 : 0;
        head->elementDraws.push_back(lens);
        QMatrix4x4 model;
        model.translate(id == 1 ? -2.0f : 2.0f, 2, 0);
        placeMesh(r, *head, model);
        r.meshes[id] = std::move(head);
    }
    ASSERT_TRUE(r.initialiseGL3());
    ASSERT_TRUE(r.renderGL3(shared));
    const SelectId picked = r.readSelectIdGL3(20, 30);
    EXPECT_EQ(picked.itemId, 1u);
    EXPECT_EQ(picked.element, 3u) << "the lens's element";
    EXPECT_EQ(picked.state, 1u) << "the element's selection";
    EXPECT_EQ(r.readSelectIdGL3(70, 30).state, 0u);
    // The upper rims, about 1 m (10 pixels) above each middle.
    const QImage picture = r.outputImageGL3();
    auto rimShows = [&](int middle, const std::function<bool(const QColor&)>& wanted) {
        for (int x = middle - 8; x <= middle + 8; ++x)
            for (int y = 17; y <= 24; ++y)
                if (wanted(picture.pixelColor(x, y))) return true;
        return false;
    };
    EXPECT_TRUE(rimShows(20, [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }))
        << "the selected lens's rim is red";
    EXPECT_TRUE(rimShows(60, [](const QColor& c) { return c.red() > 150 && std::abs(c.red() - c.green()) < 20; }))
        << "the other lens's rim is light grey";
    r.showSelection = false;
    ASSERT_TRUE(r.renderGL3(shared));
    const QImage hidden = r.outputImageGL3();
    bool grey = false;
    for (int x = 52; x <= 68; ++x)
        for (int y = 17; y <= 24; ++y) grey |= hidden.pixelColor(x, y).red() > 150;
    EXPECT_FALSE(grey) << "no outlines while the selection is hidden";
    r.shutdownGL3();
    shared.deleteAll();
}

// On the fixed-function path too: each mesh draws itself in its colour pass, and in the plain
// pass for every beam whose pyramid reaches it; an empty mesh draws nothing, even over a range.
TEST_F(GlRoomRender, OnTheFixedFunctionPathEachMeshDrawsItselfAndAnEmptyOneNothing) {
    context->doneCurrent();
    QSurfaceFormat old;
    old.setVersion(2, 1);
    old.setProfile(QSurfaceFormat::CompatibilityProfile);
    old.setDepthBufferSize(24);
    QOffscreenSurface compat_surface;
    compat_surface.setFormat(old);
    compat_surface.create();
    QOpenGLContext compat;
    compat.setFormat(old);
    ASSERT_TRUE(compat.create());
    ASSERT_TRUE(compat.makeCurrent(&compat_surface));
    FramebufferFunctions fb;
    ASSERT_TRUE(fb.resolve());
    TextureStore store;
    store.releaseAllGL2(gl20());
    store.loadPendingGL2(gl20());
    RoomRenderer r;
    r.clearObjects();
    r.textureStore = &store;
    frontCamera(r.renderData);
    r.renderData.roomBrightness = 1;
    r.dimensions = QVector3D(10, 4, 8);
    FixtureBody body;
    const float size[3] = {1, 1, 1};
    buildFixtureBody(body, r.geometry, 1, size, 0);
    r.meshes.resize(4);
    // One box under the beam at (0, 3, 0), one far outside it, and an empty mesh.
    const auto at = [](float x) { return QMatrix4x4(1, 0, 0, x, 0, 1, 0, 0.5f, 0, 0, 1, 0, 0, 0, 0, 1); };
    auto under = std::make_unique<CountingMesh>(r.objectData, 1, false);
    auto aside = std::make_unique<CountingMesh>(r.objectData, 2, false);
    auto empty = std::make_unique<EmptyObjectMesh>(r.objectData, 3, false);
    for (ObjectMesh* m : {static_cast<ObjectMesh*>(under.get()), static_cast<ObjectMesh*>(aside.get()),
                          static_cast<ObjectMesh*>(empty.get())})
        m->range = body.body;
    placeMesh(r, *under, at(0));
    placeMesh(r, *aside, at(-3));
    placeMesh(r, *empty, at(3));
    const CountingMesh &lit = *under, &dark = *aside;
    r.meshes[1] = std::move(under);
    r.meshes[2] = std::move(aside);
    r.meshes[3] = std::move(empty);
    r.renderData.glPath = 0;   // the beam's side planes are the fixed-function path's
    setBeam(r, true);
    ASSERT_TRUE(r.initialiseGL2(fb));
    ASSERT_TRUE(r.renderGL2(fb));
    const QImage picture = r.outputImageGL2(fb);
    EXPECT_EQ(lit.coloured, 1);
    EXPECT_EQ(dark.coloured, 1);
    EXPECT_EQ(lit.plain, 1) << "the beam reaches it";
    EXPECT_EQ(dark.plain, 0) << "the beam misses it";
    EXPECT_NEAR(picture.pixelColor(10, 45).green(), 153, 3) << "the box aside, 0.6 grey";
    EXPECT_EQ(picture.pixelColor(70, 45), QColor(0, 0, 0, 0)) << "the empty mesh's box: the clear, transparent black";
    r.shutdownGL2(fb);
    store.releaseAllGL2(gl20());
    compat.doneCurrent();
    context->makeCurrent(surface.get());
}

// Pixels of the focus line's marks: yellow, red and green alike, no blue.
int yellow_in_row(const QImage& picture, int y, int from, int to) {
    int n = 0;
    for (int x = from; x <= to; ++x) {
        const QColor c = picture.pixelColor(x, y);
        n += c.red() > 70 && std::abs(c.red() - c.green()) < 12 && c.blue() < 30;
    }
    return n;
}

// Over the room the datum's axes in their colours (none for a datum at the room's origin) and,
// while focusing, the focus line's marks, hidden where a box stands in front of the line.
TEST_F(GlRoomRender, TheDatumAxesAndTheFocusLineAreDrawnOverTheRoom) {
    SharedRenderDataGL3 shared;
    ASSERT_TRUE(shared.initialise() && shared.buildPrograms()) << shared.error.toStdString();
    TextureStore store;
    store.releaseAllGL3(gl33());
    store.loadPendingGL3(gl33());
    RoomRenderer r;
    r.clearObjects();
    r.textureStore = &store;
    frontCamera(r.renderData);
    addBox(r, 3, -2.5f);
    addBox(r, 4, 2.5f);
    ASSERT_TRUE(r.initialiseGL3());
    ASSERT_TRUE(r.renderGL3(shared));
    // The world's origin is the datum: at (40, 50) of the picture; its x axis runs 3 px either side.
    const QImage plain = r.outputImageGL3();
    EXPECT_EQ(plain.pixelColor(38, 50), QColor(0, 0, 0));
    EXPECT_EQ(plain.pixelColor(39, 48), QColor(0, 0, 0));
    EXPECT_EQ(plain.pixelColor(40, 48), QColor(0, 0, 0));
    EXPECT_EQ(yellow_in_row(plain, 45, 0, 79), 0);

    r.datum = QVector3D(1, 0.5f, 0);
    r.renderData.focusLineActive = 1;
    r.renderData.focusLinePosition = QVector3D(0, 0.5f, -1);   // behind the boxes, 0.5 m up
    r.renderData.focusLineLength = 6;
    ASSERT_TRUE(r.renderGL3(shared));
    const QImage lined = r.outputImageGL3();
    EXPECT_EQ(lined.pixelColor(38, 50), QColor(255, 0, 0));
    EXPECT_EQ(lined.pixelColor(42, 50), QColor(255, 0, 0));
    // The y axis lies on the boundary of columns 39 and 40: the rasteriser takes one of them.
    const auto green = [&](int y) { return lined.pixelColor(39, y) == QColor(0, 255, 0) || lined.pixelColor(40, y) == QColor(0, 255, 0); };
    EXPECT_TRUE(green(48));
    EXPECT_TRUE(green(52));
    // The line from x = -3 to 3 m: pixels 10 to 70 of row 45, the boxes over 10 to 20 and 60 to 70.
    EXPECT_GT(yellow_in_row(lined, 45, 22, 57), 18);
    EXPECT_EQ(yellow_in_row(lined, 45, 11, 19), 0);
    EXPECT_EQ(yellow_in_row(lined, 45, 61, 69), 0);
    EXPECT_EQ(yellow_in_row(lined, 30, 0, 79), 0);

    // Turned a quarter about z it stands upright at x = 0.
    r.renderData.focusLineZRotation = 90;
    r.renderData.focusLineLength = 2;
    ASSERT_TRUE(r.renderGL3(shared));
    const QImage upright = r.outputImageGL3();
    EXPECT_EQ(yellow_in_row(upright, 45, 22, 38) + yellow_in_row(upright, 45, 42, 57), 0);
    int marks = 0;
    for (int y = 37; y <= 53; ++y) marks += yellow_in_row(upright, y, 39, 40) > 0;
    EXPECT_GT(marks, 6);
    r.shutdownGL3();
    store.releaseAllGL3(gl33());
    shared.deleteAll();
}

// A position tracker's mark stands where the tracker is, its cross green while it reports and red
// once it has gone stale; without trackers nothing is drawn there.
TEST_F(GlRoomRender, ATrackersMarkIsGreenWhileItReportsAndRedOnceStale) {
    SharedRenderDataGL3 shared;
    ASSERT_TRUE(shared.initialise() && shared.buildPrograms()) << shared.error.toStdString();
    TextureStore store;
    store.releaseAllGL3(gl33());
    store.loadPendingGL3(gl33());
    RoomRenderer r;
    r.clearObjects();
    r.textureStore = &store;
    frontCamera(r.renderData);
    ASSERT_TRUE(r.initialiseGL3());
    // At (2, 3.05, 0): column 60, row 19 of the picture, its arms 3 pixels long.
    QMatrix4x4 at;
    at.translate(2, 3.05f, 0);
    const auto count = [](const QImage& picture, const QColor& colour) {
        int n = 0;
        for (int y = 14; y <= 24; ++y)
            for (int x = 55; x <= 65; ++x) n += picture.pixelColor(x, y) == colour;
        return n;
    };
    const QColor green(0, 255, 0), red(255, 0, 0);
    struct Case {
        bool tracked;
        uint8_t stale;
        int greens, reds;   // at least (1) or none (0)
    };
    for (const Case c : {Case{false, 0, 0, 0}, Case{true, 0, 1, 0}, Case{true, 1, 0, 1}}) {
        r.trackerLabels.clear();
        if (c.tracked) r.trackerLabels.push_back({r.renderData.vpMatrix * at, QStringLiteral("1"), c.stale});
        ASSERT_TRUE(r.renderGL3(shared));
        const QImage picture = r.outputImageGL3();
        EXPECT_EQ(count(picture, green) >= 3, c.greens == 1) << c.tracked << int(c.stale);
        EXPECT_EQ(count(picture, red) >= 3, c.reds == 1) << c.tracked << int(c.stale);
        EXPECT_EQ(picture.pixelColor(20, 19), QColor(0, 0, 0));   // the room elsewhere
    }
    r.shutdownGL3();
    store.releaseAllGL3(gl33());
    shared.deleteAll();
}

// A beam's picture is what it throws onto the floor: seen from straight above, the spot lights
// the middle of its pool, the second of four rings a ring around a dark middle; turned off, the
// floor is dark again. A tile in an attachment colour (a colour link) keeps that colour in the
// light.
TEST_F(GlRoomRender, TheBeamsPictureIsProjectedOntoTheFloor) {
    SharedRenderDataGL3 shared;
    ASSERT_TRUE(shared.initialise() && shared.buildPrograms()) << shared.error.toStdString();
    TextureStore store;
    store.releaseAllGL3(gl33());
    store.loadPendingGL3(gl33());
    RoomRenderer r;
    r.clearObjects();
    r.textureStore = &store;
    RenderData& rd = r.renderData;
    rd.viewportWidth = rd.viewportHeight = 80;
    rd.view.setToIdentity();
    rd.view.lookAt({0, 10, 0}, {0, 0, 0}, {0, 0, -1});
    rd.projection.setToIdentity();
    rd.projection.ortho(-1, 1, -1, 1, 5, 11);   // 40 pixels a metre, the floor at the far end
    rd.vpMatrix = rd.projection * rd.view;
    // As the views make it: the beams' camera reaches 120 m beyond the room either way.
    rd.beamProjection.setToIdentity();
    rd.beamProjection.ortho(-1, 1, -1, 1, 5 - 120, 11 + 120);
    rd.beamVpMatrix = rd.beamProjection * rd.view;
    rd.cameraPos = QVector3D(0, 10, 0);
    rd.setRoomDimensions({10, 4, 8});
    rd.renderOptions = render_option_no_shadows;
    r.dimensions = QVector3D(10, 4, 8);
    r.buildRoomBox();   // the floor, a dark grey
    // The tile: 0.2 m square, 0.3 m from the pool's middle towards the picture's bottom.
    FixtureBody body;
    const float size[3] = {0.2f, 0.02f, 0.2f};
    buildFixtureBody(body, r.geometry, 1, size, 0);
    body.body.texture = 0;
    QMatrix4x4 model;
    model.translate(0, 0.01f, 0.3f);
    const uint32_t index = addMesh(r, 9, body.body, model, 0.2f).dataIndex;
    float* tile = r.objectData.at(index)->attachColour;
    tile[0] = tile[1] = tile[2] = 0.2f, tile[3] = 1;
    r.beamRecords[7].emplace_back(r.beams);
    ASSERT_TRUE(r.initialiseGL3());
    const auto shot = [&](uint32_t gobo, float intensity) {
        LightElement e;
        e.intensity = intensity;
        e.lampOn = 1;
        e.colour = QVector3D(1, 1, 1);
        e.focusedBeamAngle = 20;
        e.iris = 1;
        e.pointSourceDistance = 0.1f;
        e.enabled = 1;
        e.gobo = gobo;
        e.version = int32_t(gobo * 10 + intensity * 2 + 1);
        QMatrix4x4 at;
        at.translate(0, 3, 0);
        r.beamRecords[7][0].update(e, at, QMatrix4x4(), rd, 1, r.beams);
        r.beamRecords[7][0].enabled = false;   // the light on the floor alone, without the beam's haze
        EXPECT_TRUE(r.renderGL3(shared));
        return r.outputImageGL3();
    };
    // The pool's radius: 3 m down a 20 degree beam, 0.53 m or 21 pixels.
    const auto grey = [](const QImage& p, int dx) { return qGray(p.pixel(40 + dx, 40)); };
    const QImage spot = shot(1, 1), ring = shot(7, 1), dark = shot(7, 0);
    const int floor = grey(dark, 0);
    EXPECT_EQ(grey(dark, 8), floor);
    EXPECT_GT(grey(spot, 0), floor + 40);
    EXPECT_GT(grey(spot, 8), floor + 40);
    EXPECT_GT(grey(spot, 15), floor + 40);
    EXPECT_LT(grey(spot, 26), floor + 5);   // outside the pool
    EXPECT_LT(grey(ring, 0), floor + 5);    // the ring's dark middle
    EXPECT_GT(grey(ring, 8), floor + 40);   // the ring, a quarter to half of the radius out
    EXPECT_GT(grey(ring, -8), floor + 40);
    EXPECT_LT(grey(ring, 15), floor + 5);
    const QPoint onTile(40, 52);
    EXPECT_EQ(spot.pixelColor(onTile), QColor(51, 51, 51));
    EXPECT_EQ(dark.pixelColor(onTile), QColor(51, 51, 51));
    r.shutdownGL3();
    store.releaseAllGL3(gl33());
    shared.deleteAll();
}

// Seen from straight above, a beam hanging over the room's floor lights a round pool with its
// haze over the middle of it; around the pool the floor keeps its grey picture, also in the
// corners of the square the beam's volume covers, with and without shadows.
TEST_F(GlRoomRender, FromAboveABeamsHazeIsRoundAsItsPoolWithNoSquareAroundIt) {
    SharedRenderDataGL3 shared;
    ASSERT_TRUE(shared.initialise() && shared.buildPrograms()) << shared.error.toStdString();
    TextureStore store;
    store.releaseAllGL3(gl33());
    store.loadPendingGL3(gl33());
    RoomRenderer r;
    r.clearObjects();
    r.textureStore = &store;
    RenderData& rd = r.renderData;
    rd.viewportWidth = rd.viewportHeight = 80;
    rd.view.setToIdentity();
    rd.view.lookAt({0, 10, 0}, {0, 0, 0}, {0, 0, -1});
    rd.projection.setToIdentity();
    rd.projection.ortho(-2, 2, -2, 2, 5, 11);   // 20 pixels a metre, x to the right, z downwards
    rd.vpMatrix = rd.projection * rd.view;
    rd.beamProjection.setToIdentity();
    rd.beamProjection.ortho(-2, 2, -2, 2, 5 - 120, 11 + 120);
    rd.beamVpMatrix = rd.beamProjection * rd.view;
    rd.cameraPos = QVector3D(0, 10, 0);
    rd.setRoomDimensions({10, 4, 8});
    rd.glPath = 1;
    r.dimensions = QVector3D(10, 4, 8);
    r.buildRoomBox();
    // Far from the beam, so that shadows are drawn but nothing falls into this one's light.
    addBox(r, 4, -3.5f);
    r.beamRecords[7].emplace_back(r.beams);
    ASSERT_TRUE(r.initialiseGL3());
    // A 40 degree beam 3 m over the floor: a pool 1.09 m across its middle, in a square of the
    // same half side; its corners, 1.41 m from the middle, lie outside the pool.
    const auto shot = [&](float intensity, uint32_t options) {
        LightElement e;
        e.intensity = intensity;
        e.lampOn = 1;
        e.colour = QVector3D(1, 1, 1);
        e.focusedBeamAngle = 40;
        e.iris = 1;
        e.pointSourceDistance = 0.1f;
        e.enabled = 1;
        e.version = int32_t(intensity * 2 + 1);
        QMatrix4x4 at;
        at.translate(0, 3, 0);
        rd.renderOptions = options;
        r.beamRecords[7][0].update(e, at, QMatrix4x4(), rd, 1, r.beams);
        EXPECT_TRUE(r.renderGL3(shared));
        return r.outputImageGL3();
    };
    const auto at = [](float x, float z) { return QPoint(40 + int(std::lround(x * 20)), 40 + int(std::lround(z * 20))); };
    const QPoint corners[4] = {at(1, 1), at(-1, 1), at(1, -1), at(-1, -1)};
    for (const uint32_t options : {uint32_t(0), render_option_no_shadows}) {
        SCOPED_TRACE(options);
        const QImage dark = shot(0, options), lit = shot(1, options);
        // The floor faces the camera squarely: its picture's grey unshaded.
        const QColor grey = dark.pixelColor(at(0, 0));
        EXPECT_NEAR(grey.red(), 74, 1);
        EXPECT_NEAR(grey.green(), 74, 1);
        EXPECT_NEAR(grey.blue(), 79, 1);
        const int floor = qGray(grey.rgb());
        for (const QPoint& p : corners) EXPECT_NEAR(qGray(dark.pixel(p)), floor, 2) << p.x() << "," << p.y();
        EXPECT_GT(qGray(lit.pixel(at(0, 0))), floor + 60);
        EXPECT_GT(qGray(lit.pixel(at(0.6f, 0))), floor + 40);
        EXPECT_GT(qGray(lit.pixel(at(0, -0.6f))), floor + 40);
        for (const QPoint& p : corners) EXPECT_NEAR(qGray(lit.pixel(p)), floor, 2) << p.x() << "," << p.y();
        EXPECT_NEAR(qGray(lit.pixel(at(1.7f, 0))), floor, 2);
    }
    r.shutdownGL3();
    store.releaseAllGL3(gl33());
    shared.deleteAll();
}

// The beam target, the glow's and the shadow map follow the view: three quarters, 1 / 2.2 and a
// square of half the larger side, each rounded as the picture asks.
// The edge smoothing reads its copy of the picture from the shared post-pass targets, which follow
// the size of the view drawn and go with the shared data: a hard edge is blended unless the view
// asks for no smoothing.
TEST_F(GlRoomRender, EdgesAreSmoothedThroughTheSharedTargetsAtTheViewsSize) {
    SharedRenderDataGL3 shared;
    ASSERT_TRUE(shared.initialise() && shared.buildPrograms()) << shared.error.toStdString();
    RoomRenderer r;
    r.clearObjects();
    frontCamera(r.renderData);
    addBox(r, 5, -2.5f);   // its right edge at x = -2: column 20, rows 40 to 50
    ASSERT_TRUE(r.initialiseGL3());
    auto blended = [](const QImage& picture) {
        for (int x = 17; x <= 23; ++x)
            if (const int g = picture.pixelColor(x, 45).green(); g > 10 && g < 245) return true;
        return false;
    };
    r.renderData.renderOptions = render_option_no_smoothing;
    ASSERT_TRUE(r.renderGL3(shared));
    EXPECT_FALSE(blended(r.outputImageGL3())) << "unsmoothed, the edge is hard";
    r.renderData.renderOptions = 0;
    ASSERT_TRUE(r.renderGL3(shared));
    EXPECT_TRUE(blended(r.outputImageGL3())) << "smoothed, the edge is blended";
    for (const RenderTargetPair& t : shared.renderTargets) EXPECT_EQ(QSize(t.width, t.height), QSize(80, 60));
    r.renderData.viewportWidth = 120, r.renderData.viewportHeight = 90;
    ASSERT_TRUE(r.renderGL3(shared));
    auto* gl = context->versionFunctions<QOpenGLFunctions_3_3_Core>();
    for (const RenderTargetPair& t : shared.renderTargets) {
        EXPECT_EQ(QSize(t.width, t.height), QSize(120, 90));
        GLint width = 0;
        gl->glBindTexture(GL_TEXTURE_2D, t.textures[1]);
        gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(width, 120);
    }
    r.shutdownGL3();
    shared.deleteAll();
    for (const RenderTargetPair& t : shared.renderTargets) {
        EXPECT_EQ(t.width, -1);
        EXPECT_EQ(t.textures[0], 0u);
        EXPECT_EQ(t.framebuffers[0], 0u);
    }
}

TEST_F(GlRoomRender, TheBeamGlowAndShadowTargetsFollowTheViewsSize) {
    SharedRenderDataGL3 shared;
    ASSERT_TRUE(shared.initialise() && shared.buildPrograms()) << shared.error.toStdString();
    RoomRenderer r;
    r.clearObjects();
    frontCamera(r.renderData);
    addBox(r, 5, 2.5f);   // something to cast shadows, so the map is drawn
    setBeam(r, true);
    r.showSelection = true;
    ASSERT_TRUE(r.initialiseGL3());
    auto* gl = context->versionFunctions<QOpenGLFunctions_3_3_Core>();
    struct Case {
        int width, height;
        QSize beam, glow;
        int shadow;
    };
    for (const Case c : {Case{100, 50, {75, 38}, {45, 23}, 50}, Case{90, 161, {68, 121}, {41, 73}, 80}}) {
        r.renderData.viewportWidth = c.width, r.renderData.viewportHeight = c.height;
        ASSERT_TRUE(r.renderGL3(shared));
        EXPECT_EQ(QSize(r.beamWidth, r.beamHeight), c.beam) << c.width;
        EXPECT_EQ(QSize(r.glowWidth, r.glowHeight), c.glow) << c.width;
        GLint side = 0;
        gl->glBindTexture(GL_TEXTURE_2D, shared.shadowMap);
        gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &side);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(side, c.shadow) << c.width;
    }
    r.shutdownGL3();
    shared.deleteAll();
}

TEST_F(GlRoomRender, TheNoiseVolumeIsRgba8) {
    SharedRenderDataGL3 shared;
    ASSERT_TRUE(shared.initialise() && shared.buildPrograms()) << shared.error.toStdString();
    ASSERT_NE(shared.noiseTexture, 0u);
    auto* gl = context->versionFunctions<QOpenGLFunctions_3_3_Core>();
    gl->glBindTexture(GL_TEXTURE_3D, shared.noiseTexture);
    GLint format = 0, depth = 0;
    gl->glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    gl->glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &depth);
    gl->glBindTexture(GL_TEXTURE_3D, 0);
    EXPECT_EQ(format, GL_RGBA8);
    EXPECT_EQ(depth, SharedRenderDataGL3::noise_size);
    shared.deleteAll();
    EXPECT_EQ(shared.noiseTexture, 0u);
}

std::vector<std::string>& logged_lines() {
    static std::vector<std::string> lines;
    return lines;
}

void keep_log_line(bool, const char* format, va_list args) {
    char line[256];
    std::vsnprintf(line, sizeof line, format, args);
    logged_lines().push_back(line);
}

// A renderer destroyed with its buffers still standing (its shut-down never ran on the render
// thread) says so in the log; one shut down says nothing.
TEST_F(GlRoomRender, ARendererNotShutDownSaysSoWhenDestroyed) {
    SharedRenderDataGL3 shared;
    ASSERT_TRUE(shared.initialise() && shared.buildPrograms()) << shared.error.toStdString();
    set_console_log_mirror(keep_log_line);
    const std::string warning = "Room Renderer was not shut down properly";
    for (const bool shut_down : {true, false}) {
        logged_lines().clear();
        {
            RoomRenderer r;
            r.clearObjects();
            frontCamera(r.renderData);
            addBox(r, 5, 0);
            ASSERT_TRUE(r.initialiseGL3());
            ASSERT_TRUE(r.renderGL3(shared));
            if (shut_down) r.shutdownGL3();
        }
        EXPECT_EQ(std::count(logged_lines().begin(), logged_lines().end(), warning), shut_down ? 0 : 1) << shut_down;
    }
    set_console_log_mirror(nullptr);
    shared.deleteAll();
}

QByteArray fragment_source(const QOpenGLShaderProgram* p) {
    if (!p) return {};
    for (QOpenGLShader* s : p->shaders())
        if (s->shaderType() == QOpenGLShader::Fragment) return s->sourceCode();
    return {};
}

// With a configuration in force, a changed tuning value a shader spells out rebuilds the worker's
// programs with it, and the beam targets take its scale from the next frame on.
TEST_F(GlRoomRender, ChangedTuningValuesReachTheShadersAndTheBeamTargets) {
    auto config = std::make_shared<RenderConfig>();
    vis_render_config() = config;
    {
        RenderWorker worker;
        worker.context = context.get();
        worker.surface = surface.get();
        worker.initialiseSharedDataGL3();
        ASSERT_TRUE(worker.sharedGL3.ready) << worker.error.toStdString();
        ASSERT_TRUE(context->makeCurrent(surface.get()));
        EXPECT_TRUE(fragment_source(worker.sharedGL3.program(ShaderProgram::WireLine)).contains("float(12)"));
        config->setFloatValue(FocusLineMarkSize, 30);
        QCoreApplication::processEvents();
        ASSERT_TRUE(context->makeCurrent(surface.get()));
        ASSERT_TRUE(worker.sharedGL3.allProgramsBuilt());
        EXPECT_TRUE(fragment_source(worker.sharedGL3.program(ShaderProgram::WireLine)).contains("float(30)"));

        RoomRenderer r;
        r.clearObjects();
        frontCamera(r.renderData);
        setBeam(r, true);
        ASSERT_TRUE(r.initialiseGL3());
        ASSERT_TRUE(r.renderGL3(worker.sharedGL3));
        EXPECT_EQ(QSize(r.beamWidth, r.beamHeight), QSize(60, 45));   // 0.75 of 80 x 60
        config->setFloatValue(BeamTextureSizeScale, 0.5f);
        ASSERT_TRUE(r.renderGL3(worker.sharedGL3));
        EXPECT_EQ(QSize(r.beamWidth, r.beamHeight), QSize(40, 30));
        r.shutdownGL3();
        worker.sharedGL3.deleteAll();
        worker.context = nullptr;
        worker.surface = nullptr;
    }
    vis_render_config().reset();
}

// The select worker hears of a frame's select texture only once the frame is reported done.
TEST_F(GlRoomRender, AFramesSelectTextureIsAnnouncedAfterTheFrameIsReportedDone) {
    RenderWorker worker;
    worker.context = context.get();
    worker.surface = surface.get();
    worker.initialiseSharedDataGL3();
    ASSERT_TRUE(worker.sharedGL3.ready) << worker.error.toStdString();
    std::vector<std::string> heard;
    QObject::connect(&worker, &RenderWorker::beginningRender, [&](uint) { heard.push_back("begin"); });
    QObject::connect(&worker, &RenderWorker::doneRendering, [&](uint) { heard.push_back("done"); });
    QObject::connect(&worker, &RenderWorker::fpsChanged, [&](int) { heard.push_back("fps"); });
    QObject::connect(&worker, &RenderWorker::selectTextureChanged, [&](GLuint, QSize) { heard.push_back("select"); });
    RoomRenderer r;
    r.clearObjects();
    frontCamera(r.renderData);
    ASSERT_TRUE(context->makeCurrent(surface.get()));
    ASSERT_TRUE(r.initialiseGL3());
    worker.doRenderGL3(&r, false);
    // A frame rate report, when the rate changed, comes between the two.
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard[0], "begin");
    EXPECT_EQ(heard[1], "done");
    EXPECT_EQ(heard.back(), "select");
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "select"), 1);
    ASSERT_TRUE(context->makeCurrent(surface.get()));
    r.shutdownGL3();
    worker.sharedGL3.deleteAll();
    worker.context = nullptr;
    worker.surface = nullptr;
}

// A snapshot is reported complete while its renderer still holds what it drew; the renderer's GL
// objects are freed on the render thread only afterwards.
TEST_F(GlRoomRender, ASnapshotIsReportedCompleteBeforeItsRendererIsShutDown) {
    RenderWorker worker;
    worker.context = context.get();
    worker.surface = surface.get();
    worker.initialiseSharedDataGL3();
    ASSERT_TRUE(worker.sharedGL3.ready) << worker.error.toStdString();
    auto r = std::make_shared<RoomRenderer>();
    r->clearObjects();
    frontCamera(r->renderData);
    ASSERT_TRUE(context->makeCurrent(surface.get()));
    ASSERT_TRUE(r->initialiseGL3());
    std::vector<unsigned> outputAtComplete;
    QObject::connect(&worker, &RenderWorker::snapshotComplete, [&](uint) { outputAtComplete.push_back(r->outputTexture); });
    SnapshotData snapshot;
    snapshot.iconId = 7;
    worker.doSnapshotGL3(r, false, snapshot);
    ASSERT_EQ(outputAtComplete.size(), 1u);
    EXPECT_NE(outputAtComplete[0], 0u);
    EXPECT_EQ(r->outputTexture, 0u);
    ASSERT_TRUE(context->makeCurrent(surface.get()));
    worker.sharedGL3.deleteAll();
    worker.context = nullptr;
    worker.surface = nullptr;
}

TEST_F(GlRoomRender, ExtensionsAreLookedUpWithTheirPrefix) {
    // Every core 3.3 context on Mesa offers framebuffer objects under their "GL_" name.
    EXPECT_TRUE(has_gl_extension(*context, "ARB_framebuffer_object"));
    EXPECT_FALSE(has_gl_extension(*context, "NO_such_extension"));
}

}  // namespace
