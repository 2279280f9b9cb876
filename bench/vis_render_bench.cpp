// The 3D view's shader path drawing one frame of N lit beams over N head bodies at 1280 x 720, on
// Mesa's software renderer: the renderer's draw and the wait for its fence. Needs an X display;
// without one the benchmark starts an Xvfb of its own.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QSurfaceFormat>

#include "apps/corvane-console/tests/virtual_display.h"
#include "vis/element.h"
#include "vis/fixture_body.h"
#include "vis/room_renderer.h"
#include "vis/shader_programs.h"

namespace {

using namespace Vis;

struct GlSetup {
    VirtualDisplay display;
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    SharedRenderDataGL3 shared;
    bool ready = false;

    GlSetup() {
        if (!std::getenv("DISPLAY")) {
            if (!tool_on_path("Xvfb") || !display.start()) return;
            setenv("DISPLAY", display.name.c_str(), 1);
        }
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "bench_vis_render";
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
        ready = context->create() && context->makeCurrent(surface.get()) && shared.create();
    }
};

GlSetup& gl_setup() {
    static GlSetup s;
    return s;
}

// A room of 20 x 8 m seen from the audience, with N heads in rows 3 m up, each beam lit.
void fill_room(RoomRenderer& r, int heads) {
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
    rd.glPath = 1;
    r.dimensions = rd.roomDimensions;
    r.rebuildRoomBox();
    FixtureBody body;
    const float size[3] = {0.3f, 0.4f, 0.3f};
    buildFixtureBody(body, r.geometry, 1, size, 0.1f);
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
    GlSetup& s = gl_setup();
    if (!s.ready) {
        state.SkipWithError("no OpenGL 3.3 context (needs an X display or Xvfb)");
        return;
    }
    RoomRenderer r;
    fill_room(r, int(state.range(0)));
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

BENCHMARK(BM_VisGl3FrameOfBeams)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
