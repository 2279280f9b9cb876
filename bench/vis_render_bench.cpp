// The 3D view drawing one frame of N lit beams over N head bodies at 1280 x 720, on Mesa's
// software renderer, on the shader path (the renderer's draw and the wait for its fence) and on
// the fixed-function path (which finishes its frame itself). Needs an X display; without one the
// benchmark starts an Xvfb of its own.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/resource.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_0>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include "vis/gl_resources.h"
#include <QSurfaceFormat>

#include "apps/corvane-console/tests/virtual_display.h"
#include "vis/element.h"
#include "vis/fixture_body.h"
#include "vis/room_renderer.h"
#include "vis/shader_programs.h"
#include "vis/texture_store.h"

namespace {

using namespace Vis;

struct Display {
    VirtualDisplay display;
    std::unique_ptr<QGuiApplication> app;
    bool ready = false;

    Display() {
        if (!std::getenv("DISPLAY")) {
            if (!tool_on_path("Xvfb") || !display.start()) return;
            setenv("DISPLAY", display.name.c_str(), 1);
        }
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "bench_vis_render";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
        ready = true;
    }
};

// The process's CPU time in ms, every thread's: the software renderer's threads do the drawing,
// so on a busy machine this says more of a frame's work than the wall clock.
double process_cpu_ms() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec) + double(u.ru_stime.tv_sec)) * 1e3 + (double(u.ru_utime.tv_usec) + double(u.ru_stime.tv_usec)) / 1e3;
}

// Frames a second, and the CPU time every thread spent on a frame.
void count_frames(benchmark::State& state, double cpu_before) {
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    if (state.iterations() > 0) state.counters["cpu_ms_a_frame"] = (process_cpu_ms() - cpu_before) / double(state.iterations());
}

// A context of the path's kind on an offscreen surface: 3.3 core, or 2.0 compatibility.
struct GlSetup {
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    SharedRenderDataGL3 shared;
    FramebufferFunctions framebuffers;
    TextureStore pictures;
    bool ready = false;

    explicit GlSetup(bool gl3) {
        static Display display;
        if (!display.ready) return;
        QSurfaceFormat format;
        format.setVersion(gl3 ? 3 : 2, gl3 ? 3 : 0);
        format.setProfile(gl3 ? QSurfaceFormat::CoreProfile : QSurfaceFormat::CompatibilityProfile);
        format.setDepthBufferSize(24);
        surface = std::make_unique<QOffscreenSurface>();
        surface->setFormat(format);
        surface->create();
        context = std::make_unique<QOpenGLContext>();
        context->setFormat(format);
        if (!context->create() || !context->makeCurrent(surface.get())) return;
        // The built-in pictures the beams throw and the beam array in the format the render worker
        // picks for the context (the fixed-function path keeps the store's plain one).
        if (gl3) pictures.textureFormat = choose_texture_format(texture_format_context(*context), texture_format_rgba);
        ready = gl3 ? shared.initialise(pictures.textureFormat) && shared.buildPrograms() : framebuffers.resolve();
        if (!ready) return;
        if (gl3) {
            auto& gl = *context->versionFunctions<QOpenGLFunctions_3_3_Core>();
            pictures.releaseAllGL3(gl);
            pictures.loadPendingGL3(gl);
        } else {
            auto& gl = *context->versionFunctions<QOpenGLFunctions_2_0>();
            pictures.releaseAllGL2(gl);
            pictures.loadPendingGL2(gl);
        }
    }
    bool makeCurrent() { return ready && context->makeCurrent(surface.get()); }
};

GlSetup& gl_setup(bool gl3) {
    static GlSetup shader(true), fixed(false);
    GlSetup& s = gl3 ? shader : fixed;
    s.makeCurrent();
    return s;
}

// A room of 20 x 8 m seen from the audience, with N heads in rows 3 m up, each beam lit, and a
// bar hung over them.
// A mesh of that range at `at`, its record written as the prepare pass writes it.
void place_mesh(RoomRenderer& r, uint32_t id, std::unique_ptr<ObjectMesh> m, const DrawRange& range, const QMatrix4x4& at) {
    m->range = range;
    m->modelMatrix = at;
    m->writeMatrices(r.objectData, true, r.renderData.view, r.renderData.vpMatrix);
    m->storeRanges(r.objectData, {});
    if (r.meshes.size() <= id) r.meshes.resize(size_t(id) + 1);
    r.meshes[id] = std::move(m);
}

void fill_room(RoomRenderer& r, int heads, bool gl3) {
    r.clearObjects();
    r.textureStore = &gl_setup(gl3).pictures;
    RenderData& rd = r.renderData;
    rd.viewportWidth = 1280, rd.viewportHeight = 720;
    rd.cameraPos = QVector3D(0, 4, 30);
    rd.view.setToIdentity();
    rd.view.lookAt(rd.cameraPos, {0, 2, 0}, {0, 1, 0});
    rd.projection.setToIdentity();
    rd.projection.perspective(30, 1280.0f / 720.0f, 1, 100);
    rd.vpMatrix = rd.projection * rd.view;
    // As the views make it: the beams' camera reaches far past the room's near and far planes.
    rd.beamProjection.setToIdentity();
    rd.beamProjection.perspective(30, 1280.0f / 720.0f, 0.1f, 100 + 120);
    rd.beamVpMatrix = rd.beamProjection * rd.view;
    rd.setRoomDimensions({20, 6, 8});
    rd.glPath = gl3 ? 1 : 0;
    r.dimensions = rd.roomDimensions;
    r.buildRoomBox();
    FixtureBody body;
    const float size[3] = {0.3f, 0.4f, 0.3f};
    buildFixtureBody(body, r.geometry, 1, size, 0.1f);
    // A bar over the rig that every beam's shadow map holds (fixtures cast none by default).
    {
        FixtureBody bar;
        const float bar_size[3] = {19.5f, 0.3f, 0.3f};
        buildFixtureBody(bar, r.geometry, 1, bar_size, 0.1f);
        QMatrix4x4 at;
        at.translate(0, 3.6f, 0);
        place_mesh(r, uint32_t(heads + 1), std::make_unique<ObjectMesh>(r.objectData, uint32_t(heads + 1), false), bar.body, at);
    }
    const int per_row = 40;
    for (int i = 0; i < heads; ++i) {
        const float x = -9.5f + 19.0f * float(i % per_row) / float(per_row - 1), z = -3.5f + 0.5f * float(i / per_row);
        QMatrix4x4 at;
        at.translate(x, 3, z);
        place_mesh(r, uint32_t(i + 1), std::make_unique<FixtureMesh>(r.objectData, uint32_t(i + 1), true), body.body, at);
        std::vector<BeamRenderData>& beams = r.beamRecords[uint32_t(i + 1)];
        beams.emplace_back(r.beams);
        LightElement e;
        e.intensity = 1;
        e.lampOn = 1;
        e.colour = QVector3D(1, 0.6f + 0.4f * std::sin(float(i)), 0.5f);
        e.focusedBeamAngle = 15;
        e.iris = 1;
        e.pointSourceDistance = 0.1f;
        e.enabled = 1;
        e.version = 1;
        QMatrix4x4 tilt;
        tilt.rotate(float(i % 7) * 5 - 15, 0, 0, 1);
        beams[0].update(e, at * tilt, tilt, rd, 1, r.beams);
    }
}

void BM_VisGl3FrameOfBeams(benchmark::State& state) {
    GlSetup& s = gl_setup(true);
    if (!s.ready) {
        state.SkipWithError("no OpenGL 3.3 context (needs an X display or Xvfb)");
        return;
    }
    RoomRenderer r;
    fill_room(r, int(state.range(0)), true);
    // The second argument: 1 draws the shadows of the projected light (the bar casts them), 2 the
    // heads' shadows too (a depth map per beam over every head), 0 leaves them out.
    const int64_t shadows = state.range(1);
    r.renderData.renderOptions = shadows == 0   ? 0x400 | render_option_no_shadows
                                 : shadows == 2 ? 0x400 | render_option_fixtures_cast_shadows
                                                : 0x400;
    if (!r.initialiseGL3() || !r.renderGL3(s.shared)) {
        state.SkipWithError("the renderer did not draw");
        return;
    }
    auto* gl = s.context->versionFunctions<QOpenGLFunctions_3_3_Core>();
    const double cpu_before = process_cpu_ms();
    for (auto _ : state) {
        r.renderGL3(s.shared);
        gl->glFinish();
    }
    count_frames(state, cpu_before);
    r.shutdownGL3();
}

// The floor the shader path is measured against: the same room, bodies and beams, each drawn
// once with one flat-colour program (the bodies depth-tested, the beams' volumes added on top)
// into a target of the same size, and nothing else.
void BM_VisFloorFrameOfBeams(benchmark::State& state) {
    GlSetup& s = gl_setup(true);
    if (!s.ready) {
        state.SkipWithError("no OpenGL 3.3 context (needs an X display or Xvfb)");
        return;
    }
    RoomRenderer r;
    fill_room(r, int(state.range(0)), true);
    r.renderData.renderOptions = 0x400 | render_option_no_shadows;
    // The renderer's own frame uploads the geometry this draws from.
    if (!r.initialiseGL3() || !r.renderGL3(s.shared)) {
        state.SkipWithError("the renderer did not draw");
        return;
    }
    auto* gl = s.context->versionFunctions<QOpenGLFunctions_3_3_Core>();
    QOpenGLShaderProgram flat;
    flat.addShaderFromSourceCode(QOpenGLShader::Vertex, "#version 330 core\n"
                                                        "layout(location = 0) in vec3 positions;\n"
                                                        "uniform mat4 matrix;\n"
                                                        "void main() { gl_Position = matrix * vec4(positions, 1.0); }\n");
    flat.addShaderFromSourceCode(QOpenGLShader::Fragment, "#version 330 core\n"
                                                          "uniform vec4 colour;\n"
                                                          "out vec4 result;\n"
                                                          "void main() { result = colour; }\n");
    if (!flat.link()) {
        state.SkipWithError("the flat program did not link");
        return;
    }
    const int width = r.renderData.viewportWidth, height = r.renderData.viewportHeight;
    GLuint target = 0, colour = 0, depth = 0, vertices = 0;
    gl->glGenFramebuffers(1, &target);
    gl->glGenRenderbuffers(1, &colour);
    gl->glGenRenderbuffers(1, &depth);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, colour);
    gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, depth);
    gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, target);
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    gl->glGenVertexArrays(1, &vertices);
    gl->glBindVertexArray(vertices);
    r.geometry.bindBuffers();
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    const auto at = [](uint32_t offset) { return reinterpret_cast<const void*>(uintptr_t(offset)); };
    const QMatrix4x4 vp = r.renderData.vpMatrix;
    const int matrix = flat.uniformLocation("matrix"), tint = flat.uniformLocation("colour");
    const double cpu_before = process_cpu_ms();
    for (auto _ : state) {
        gl->glBindFramebuffer(GL_FRAMEBUFFER, target);
        gl->glViewport(0, 0, width, height);
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        flat.bind();
        gl->glEnable(GL_DEPTH_TEST);
        gl->glDepthMask(GL_TRUE);
        gl->glDisable(GL_BLEND);
        flat.setUniformValue(tint, QVector4D(0.25f, 0.25f, 0.25f, 1));
        flat.setUniformValue(matrix, vp);
        gl->glDrawElements(GL_TRIANGLES, GLsizei(r.roomBox.triCount), GL_UNSIGNED_INT, at(r.roomBox.triOffset));
        flat.setUniformValue(tint, QVector4D(0.6f, 0.6f, 0.6f, 1));
        for (uint32_t i = 0; i < r.objectData.size(); ++i) {
            const ObjectData& d = *r.objectData.at(i);
            if (d.bodyTriCount == 0) continue;
            gl->glUniformMatrix4fv(matrix, 1, GL_FALSE, d.mvpMatrix);
            gl->glDrawElements(GL_TRIANGLES, GLsizei(d.bodyTriCount), GL_UNSIGNED_INT, at(d.bodyTriOffset));
        }
        gl->glDepthMask(GL_FALSE);
        gl->glEnable(GL_BLEND);
        gl->glBlendFunc(GL_ONE, GL_ONE);
        flat.setUniformValue(tint, QVector4D(0.05f, 0.04f, 0.03f, 0));
        for (uint32_t i = 0; i < r.beams.size(); ++i) {
            QMatrix4x4 inverse;
            std::memcpy(inverse.data(), r.beams.at(i)->invBeamMat, sizeof r.beams.at(i)->invBeamMat);
            flat.setUniformValue(matrix, vp * inverse);
            gl->glDrawElements(GL_TRIANGLES, GLsizei(r.geometry.unitCube.triCount), GL_UNSIGNED_INT,
                               at(r.geometry.unitCube.triOffset));
        }
        gl->glFinish();
    }
    count_frames(state, cpu_before);
    gl->glBindVertexArray(0);
    gl->glDeleteVertexArrays(1, &vertices);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDeleteFramebuffers(1, &target);
    gl->glDeleteRenderbuffers(1, &colour);
    gl->glDeleteRenderbuffers(1, &depth);
    r.shutdownGL3();
}

}  // namespace

void BM_VisGl2FrameOfBeams(benchmark::State& state) {
    GlSetup& s = gl_setup(false);
    if (!s.ready) {
        state.SkipWithError("no OpenGL 2.0 context with framebuffer objects (needs an X display or Xvfb)");
        return;
    }
    RoomRenderer r;
    fill_room(r, int(state.range(0)), false);
    if (!r.initialiseGL2(s.framebuffers) || !r.renderGL2(s.framebuffers)) {
        state.SkipWithError("the renderer did not draw");
        return;
    }
    const double cpu_before = process_cpu_ms();
    for (auto _ : state) r.renderGL2(s.framebuffers);
    count_frames(state, cpu_before);
    r.shutdownGL2(s.framebuffers);
}

BENCHMARK(BM_VisFloorFrameOfBeams)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VisGl2FrameOfBeams)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VisGl3FrameOfBeams)
    ->Args({20, 0})
    ->Args({20, 1})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Args({200, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
