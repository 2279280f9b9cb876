// The 3D view drawing one frame of N lit beams over N head bodies at 1280 x 720, on Mesa's
// software renderer, on the shader path (the renderer's draw and the wait for its fence) and on
// the fixed-function path (which finishes its frame itself). Needs an X display; without one the
// benchmark starts an Xvfb of its own.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include "vis/gl_resources.h"
#include <QSurfaceFormat>

#include "apps/corvane-console/tests/virtual_display.h"
#include "vis/element.h"
#include "vis/fixture_body.h"
#include "vis/room_renderer.h"
#include "vis/shader_programs.h"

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

// A context of the path's kind on an offscreen surface: 3.3 core, or 2.0 compatibility.
struct GlSetup {
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    SharedRenderDataGL3 shared;
    FramebufferFunctions framebuffers;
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
        ready = context->create() && context->makeCurrent(surface.get()) && (gl3 ? shared.create() : framebuffers.resolve());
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
void fill_room(RoomRenderer& r, int heads, bool gl3) {
    r.clearObjects();
    RenderData& rd = r.renderData;
    rd.viewportWidth = 1280, rd.viewportHeight = 720;
    rd.cameraPos = QVector3D(0, 4, 30);
    rd.view.setToIdentity();
    rd.view.lookAt(rd.cameraPos, {0, 2, 0}, {0, 1, 0});
    rd.projection.setToIdentity();
    rd.projection.perspective(30, 1280.0f / 720.0f, 1, 100);
    rd.vpMatrix = rd.projection * rd.view;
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
        const uint32_t index = append_object_record(r.objectData, uint32_t(heads + 1), false);
        QMatrix4x4 at;
        at.translate(0, 3.6f, 0);
        write_record_matrices(*r.objectData.at(index), at, rd.view, rd.vpMatrix);
        write_record_range(*r.objectData.at(index), bar.body);
    }
    const int per_row = 40;
    for (int i = 0; i < heads; ++i) {
        const float x = -9.5f + 19.0f * float(i % per_row) / float(per_row - 1), z = -3.5f + 0.5f * float(i / per_row);
        const uint32_t index = append_object_record(r.objectData, uint32_t(i + 1), true);
        QMatrix4x4 at;
        at.translate(x, 3, z);
        write_record_matrices(*r.objectData.at(index), at, rd.view, rd.vpMatrix);
        write_record_range(*r.objectData.at(index), body.body);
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
    for (auto _ : state) {
        r.renderGL3(s.shared);
        gl->glFinish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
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
    for (auto _ : state) r.renderGL2(s.framebuffers);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    r.shutdownGL2(s.framebuffers);
}

BENCHMARK(BM_VisGl2FrameOfBeams)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VisGl3FrameOfBeams)
    ->Args({20, 0})
    ->Args({20, 1})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Args({200, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
