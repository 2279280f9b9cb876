// The 3D view widget on a real display (Xvfb with Mesa's software renderer): it opens and closes
// cleanly again and again, a drag orbits its camera and changes the picture, a press in a select
// mode picks the object under it, and a GL below 3.3 leaves it alive, saying why it shows nothing, and turns
// the views made afterwards to the fixed-function path, which draws the room without picking.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <string>
#include <tuple>
#include <vector>
#include <cstdlib>
#include <memory>

#include <signal.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include "apps/corvane-console/tests/virtual_display.h"
#include "core/input/console_log.h"
#include "vis/fixture.h"
#include "vis/focus_line.h"
#include "vis/room.h"
#include "vis/room_object.h"
#include "vis/preview_images.h"
#include "vis/room_slots.h"
#include "vis/set_objects.h"
#include "vis/vis_hooks.h"
#include "vis/settings.h"
#include "vis/view/view.h"

namespace {

using namespace Vis;

// A view whose screen's pixel ratio the test sets, as a move to another screen changes it.
class RatioView : public View {
public:
    using View::View;
    qreal ratio = 1;

protected:
    int metric(PaintDeviceMetric m) const override {
        if (m == PdmDevicePixelRatio) return int(ratio);
        if (m == PdmDevicePixelRatioScaled) return int(ratio * devicePixelRatioFScale());
        return View::metric(m);
    }
};

class ViewTest : public ::testing::Test {
protected:
    void start(const char* glVersionOverride = nullptr) {
        if (!tool_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh test)";
        ASSERT_TRUE(display.start());
        setenv("DISPLAY", display.name.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        if (glVersionOverride) setenv("MESA_GL_VERSION_OVERRIDE", glVersionOverride, 1);
        static int argc = 1;
        static char name[] = "view_test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        room = std::make_shared<Room>();
        room->setDimensionsAndDatum({10, 4, 8}, {0, 0, 0});
        ObjectDescription d;
        d.type = 0x502;   // a form: a 3 x 2 m board standing in the middle
        d.size = QVector3D(3, 2, 0.5f);
        d.position = QVector3D(0, 0, 0);
        room->addLayoutObject(41, d);
        room->finishBuild(false);
        // The program's tick: a pass of the room every 30 ms, which starts frames as in the program.
        tick = std::make_unique<QTimer>();
        QObject::connect(tick.get(), &QTimer::timeout, [this] {
            if (room) { room->lookChanged = false; Q_EMIT room->roomHasBeenUpdated(); }
        });
        tick->start(30);
    }
    void TearDown() override {
        tick.reset();
        app.reset();
        unsetenv("DISPLAY");
        unsetenv("MESA_GL_VERSION_OVERRIDE");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // The frames are drawn on the render thread: waits until the one on screen shows every change.
    static bool settle(View& view) {
        return QTest::qWaitFor([&] { return view.frameUpToDate(); }, 10000);
    }
    // A view facing the board from the front, shown and drawn at least once.
    template <typename V = View>
    std::unique_ptr<V> openView(bool newRendering = true) {
        auto view = std::make_unique<V>(room, newRendering ? GL3 : GL2);
        view->resize(160, 120);
        view->setRoomBrightness(1.0f);   // the room fully lit, as the settings' default shows it
        // At the board's height (the view lifts its target by half the 4 m room), towards the rear wall.
        OrbitCamera front;
        front.targetY = 1;
        front.distance = -3.5f;   // inside the 8 m deep room
        front.zoom = 39;   // nearly the widest field of view the camera allows
        view->show();
        // The GL set-up fits the camera to the room: this one is set once it has run.
        if (QTest::qWaitForWindowExposed(view.get(), 5000) && QTest::qWaitFor([&] { return view->startFinished(); }, 10000) &&
            view->rendererStarted()) {
            view->setCamera(front);
            settle(*view);
        }
        return view;
    }
    // The same camera turned to look up at the board from 15 degrees below, so the top corners of
    // the picture look past the rear wall's top.
    static void lookUpFromBelow(View& view) {
        OrbitCamera c = view.camera;
        c.elevation = 15;
        view.setCamera(c);
        settle(view);
    }
    // The distance of the camera fitted to a room at a view size.
    static float fitDistance(const QVector3D& room, int w, int h) {
        RenderData rd;
        rd.setRoomDimensions(room);
        rd.viewportWidth = w, rd.viewportHeight = h;
        RenderCamera fit;
        fit.fitRoom(rd);
        OrbitCamera c;
        c.fromRenderCamera(fit);
        return c.distance;
    }
    static void send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    VirtualDisplay display;
    std::unique_ptr<QApplication> app;
    std::shared_ptr<Room> room;
    std::unique_ptr<QTimer> tick;
};

// Once the view has begun its tear-down, a frame still queued for its render worker draws nothing
// and announces nothing, not even the renderer's select texture; without shared GL data a frame
// announces only that texture.
TEST(RenderWorker, AFrameArrivingWhileTheViewShutsDownDrawsAndAnnouncesNothing) {
    RenderWorker worker;
    QSignalSpy begun(&worker, &RenderWorker::beginningRender), done(&worker, &RenderWorker::doneRendering),
        select(&worker, &RenderWorker::selectTextureChanged);
    RoomRenderer late;
    worker.doRenderGL3(&late, false);
    EXPECT_EQ(select.count(), 1);
    worker.shuttingDown = true;
    worker.doRenderGL3(&late, false);
    EXPECT_EQ(begun.count(), 0);
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(select.count(), 1);
}

TEST_F(ViewTest, OpensAndClosesTwentyTimes) {
    start();
    if (!app) return;
    for (int i = 0; i < 20; ++i) {
        std::unique_ptr<View> view = openView();
        ASSERT_TRUE(view->rendererStarted()) << i;
        ASSERT_GE(view->framesDrawn(), 1) << i;
        lookUpFromBelow(*view);
        const QImage picture = view->grabFramebuffer();
        EXPECT_NEAR(picture.pixelColor(80, 60).red(), 153, 8) << i;   // the board in the middle, in grey60
        EXPECT_LT(picture.pixelColor(2, 60).red(), 80) << i;     // the room's dim rear wall beyond it
        EXPECT_GT(picture.pixelColor(2, 60).red(), 0) << i;
        EXPECT_EQ(picture.pixelColor(2, 2), QColor(0, 0, 0)) << i;   // no ceiling to hide the rig
        // The view runs on the two shared worker threads (already running, so these only look).
        QThread* prepare = vis_start_prepare_thread();
        QThread* render = vis_start_render_thread();
        EXPECT_TRUE(render->isRunning()) << i;
        view->close();
        view.reset();
        // The last view gone, both threads have quit: their stop waits 1 s at most.
        EXPECT_TRUE(prepare->isFinished()) << i;
        EXPECT_TRUE(render->isFinished()) << i;
        QCoreApplication::processEvents();
    }
}

// A shown view draws frame after frame with nothing changed: each finished frame starts the next.
// A room pass while a frame waits to be drawn starts no second one; a hidden view prepares none.
TEST_F(ViewTest, AShownViewDrawsFrameAfterFrameAndAPassWhileOneWaitsStartsNoOther) {
    start();
    if (!app) return;
    std::unique_ptr<View> view = openView();
    ASSERT_TRUE(view->rendererStarted());
    int prepared = 0, nested = -1;
    bool passSent = false;
    QObject::connect(view.get(), &View::prepareRenderGL3, [&](RoomRenderer*, RenderData*, bool) {
        ++prepared;
        if (passSent) return;
        passSent = true;
        const int before = prepared;
        // Two passes of the room right behind the frame just handed on.
        { room->lookChanged = true; Q_EMIT room->roomHasBeenUpdated(); }
        { room->lookChanged = false; Q_EMIT room->roomHasBeenUpdated(); }
        nested = prepared - before;
    });
    const int drawn = view->framesDrawn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->framesDrawn() >= drawn + 4; }, 20000))
        << "waiting for frames to follow one another with nothing changed";
    EXPECT_EQ(nested, 0) << "a pass while a frame is pending starts none";
    view->hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->frameUpToDate(); }, 10000)) << "waiting for the last frame";
    const int hidden = prepared;
    for (int i = 0; i < 5; ++i) {
        { room->lookChanged = true; Q_EMIT room->roomHasBeenUpdated(); }
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(prepared, hidden) << "a hidden view prepares no frame";
    view->show();
    EXPECT_GT(prepared, hidden) << "showing the view starts a frame at once";
}

// The GL set-up asks the render worker for its logger, its shared data (waiting for them) and
// both renderers, then says it has finished; the tear-down frees the select context first, then
// both renderers, the shared data and last the render context.
TEST_F(ViewTest, TheSetUpAndTheTearDownAskTheWorkersInTurn) {
    start();
    if (!app) return;
    for (const bool gl3 : {true, false}) {
        auto view = std::make_unique<View>(room, gl3 ? GL3 : GL2);
        // What the queued requests carry is known by name from the first view on.
        for (const char* type : {"RenderData*", "RoomRenderer*", "SharedRenderDataGL2*", "SharedRenderDataGL3*",
                                 "std::shared_ptr<RoomRenderer>", "OpenGLVersion", "GLuint"})
            EXPECT_NE(QMetaType::type(type), int(QMetaType::UnknownType)) << type;
        std::vector<std::string> asked;
        const auto note = [&](const char* what) { return [&asked, what] { asked.emplace_back(what); }; };
        const auto noteRenderer = [&](const char* what) {
            return [&asked, what](RoomRenderer* r) { asked.push_back(std::string(what) + std::to_string(r->rendererId)); };
        };
        QObject::connect(view.get(), &View::requestInitialiseLogger, note("logger"));
        QObject::connect(view.get(), &View::requestInitialiseSharedDataGL3, note("shared"));
        QObject::connect(view.get(), &View::requestInitialiseSharedDataGL2, note("shared"));
        QObject::connect(view.get(), &View::requestInitialiseRendererGL3, noteRenderer("renderer"));
        QObject::connect(view.get(), &View::requestInitialiseRendererGL2, noteRenderer("renderer"));
        QObject::connect(view.get(), &View::requestInitialiseGLSelect, note("select"));
        QObject::connect(view.get(), &View::finishedInitialising, note("finished"));
        QObject::connect(view.get(), &View::requestDeleteSelectContext, note("delete select"));
        QObject::connect(view.get(), &View::requestShutdownRendererGL3, noteRenderer("shut down "));
        QObject::connect(view.get(), &View::requestShutdownRendererGL2, noteRenderer("shut down "));
        QObject::connect(view.get(), &View::requestDeleteSharedDataGL3, note("delete shared"));
        QObject::connect(view.get(), &View::requestDeleteSharedDataGL2, note("delete shared"));
        QObject::connect(view.get(), &View::requestDeleteRenderContext, note("delete context"));
        view->resize(160, 120);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), 5000)) << gl3;
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->startFinished(); }, 10000)) << "waiting for the GL set-up " << gl3;
        EXPECT_TRUE(view->rendererStarted()) << gl3;
        // Only the shader path gives its select worker a context; both paths have the worker.
        std::vector<std::string> setUp = {"logger", "shared", "renderer0", "renderer1", "finished"};
        if (gl3) setUp.insert(setUp.begin(), "select");
        EXPECT_EQ(asked, setUp) << gl3;
        asked.clear();
        view.reset();
        const std::vector<std::string> tearDown = {"delete select", "shut down 0", "shut down 1", "delete shared", "delete context"};
        EXPECT_EQ(asked, tearDown) << gl3;
    }
}

// The frame record takes the brightness at every frame start and the camera at the first frame
// start after it was set: a camera set while the view is hidden reaches no frame record.
TEST_F(ViewTest, EachFrameStartTakesTheBrightnessAndACameraSetSinceTheLast) {
    start();
    if (!app) return;
    std::unique_ptr<View> view = openView();
    ASSERT_TRUE(view->rendererStarted());
    RenderData* record = nullptr;
    std::vector<int32_t> counts;
    QObject::connect(view.get(), &View::prepareRenderGL3, [&](RoomRenderer*, RenderData* rd, bool) {
        record = rd;
        std::lock_guard<std::mutex> hold(*rd->mutex);
        counts.push_back(rd->version);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return counts.size() >= 3; }, 10000)) << "waiting for three frames";
    for (size_t i = 1; i < counts.size(); ++i) EXPECT_GE(counts[i] - counts[i - 1], 2) << i;
    const auto angles = [&] {
        std::lock_guard<std::mutex> hold(*record->mutex);
        return record->viewAngles;
    };
    view->hide();
    ASSERT_TRUE(settle(*view));
    const QVector3D before = angles();
    view->setAzimuth(view->camera.azimuth + 30);
    EXPECT_EQ(angles(), before) << "no frame started yet";
    const size_t seen = counts.size();
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return counts.size() > seen; }, 10000)) << "waiting for the next frame";
    EXPECT_NE(angles(), before);
}

TEST(ViewPickPoint, AClickReadsTheNearestDevicePixel) {
    struct Case {
        QPoint at;
        qreal ratio;
        QPoint pixel;
    };
    for (const Case& c : {Case{{101, 40}, 1.5, {152, 60}}, Case{{101, 41}, 1.5, {152, 62}}, Case{{80, 60}, 1.0, {80, 60}},
                          Case{{3, 5}, 1.25, {4, 6}}})
        EXPECT_EQ(pick_point(c.at, c.ratio), c.pixel) << c.at.x() << "," << c.at.y() << " x " << c.ratio;
}

TEST_F(ViewTest, EachPathAsksForItsOwnFormatAndAnOpaqueWidget) {
    start();
    if (!app) return;
    for (const bool gl3 : {true, false}) {
        View view(room, gl3 ? GL3 : GL2);
        const QSurfaceFormat f = view.format();
        EXPECT_EQ(f.majorVersion(), gl3 ? 3 : 2) << gl3;
        EXPECT_EQ(f.minorVersion(), gl3 ? 3 : 0) << gl3;
        EXPECT_EQ(f.profile(), gl3 ? QSurfaceFormat::CoreProfile : QSurfaceFormat::NoProfile) << gl3;
        EXPECT_EQ(f.testOption(QSurfaceFormat::DeprecatedFunctions), !gl3) << gl3;
        EXPECT_EQ(f.depthBufferSize(), 24);
        EXPECT_EQ(f.samples(), 0);
        EXPECT_EQ(view.updateBehavior(), QOpenGLWidget::NoPartialUpdate);
        EXPECT_FALSE(view.testAttribute(Qt::WA_TranslucentBackground));
        EXPECT_TRUE(view.testAttribute(Qt::WA_OpaquePaintEvent));
        EXPECT_TRUE(view.testAttribute(Qt::WA_NoSystemBackground));
    }
}

TEST_F(ViewTest, ADragOrbitsTheCameraAndAClickPicksTheBoard) {
    start();
    if (!app) return;
    std::unique_ptr<View> view = openView();
    ASSERT_TRUE(view->rendererStarted());
    QSignalSpy picked(view.get(), &View::targetSelected);
    QSignalSpy asked(view.get(), &View::requestSelectItemAtPos);
    // The camera mode never picks, neither on the press nor on the release.
    send(view.get(), QEvent::MouseButtonPress, {80, 60}, Qt::LeftButton, Qt::LeftButton);
    send(view.get(), QEvent::MouseButtonRelease, {80, 60}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(asked.count(), 0);
    // A select mode picks on the press itself; the select worker reads the texel on its own
    // thread and answers later.
    view->setSelectMode(SelectFixtures);
    send(view.get(), QEvent::MouseButtonPress, {80, 60}, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(asked.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picked.count() >= 1; }, 10000));
    EXPECT_EQ(picked.at(0).at(0).value<quint32>(), 41u);
    send(view.get(), QEvent::MouseButtonRelease, {80, 60}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(asked.count(), 1);   // the release adds nothing
    // Nothing there; the picks are answered in order, so the board's second answer comes next.
    send(view.get(), QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton, Qt::LeftButton);
    send(view.get(), QEvent::MouseButtonRelease, {2, 2}, Qt::LeftButton, Qt::NoButton);
    view->setSelectMode(SelectElements);
    send(view.get(), QEvent::MouseButtonPress, {80, 60}, Qt::LeftButton, Qt::LeftButton);
    send(view.get(), QEvent::MouseButtonRelease, {80, 60}, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picked.count() >= 2; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(asked.count(), 3);
    EXPECT_EQ(picked.count(), 2);
    EXPECT_EQ(picked.at(1).at(0).value<quint32>(), 41u);
    view->setSelectMode(MoveCamera);

    const QImage before = view->grabFramebuffer();
    send(view.get(), QEvent::MouseButtonPress, {80, 60}, Qt::LeftButton, Qt::LeftButton);
    send(view.get(), QEvent::MouseMove, {20, 60}, Qt::NoButton, Qt::LeftButton);
    send(view.get(), QEvent::MouseButtonRelease, {20, 60}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FLOAT_EQ(view->camera.azimuth, 6.0f);   // 60 pixels at 0.1 degree each
    ASSERT_TRUE(settle(*view));
    EXPECT_EQ(picked.count(), 2);                    // a drag in the camera mode picks nothing
    const QImage after = view->grabFramebuffer();
    int changed = 0;
    for (int y = 0; y < before.height(); y += 4)
        for (int x = 0; x < before.width(); x += 4) changed += before.pixel(x, y) != after.pixel(x, y);
    EXPECT_GT(changed, 10);
}

// A moved datum moves the eye with it: the room's objects, taken back by the datum, then show where
// they did, until the camera is next set, which puts the eye back where the camera says.
TEST_F(ViewTest, AMovedDatumShiftsTheEyeUntilTheCameraIsNextSet) {
    start();
    if (!app) return;
    std::unique_ptr<View> view = openView();
    ASSERT_TRUE(view->rendererStarted());
    const QPointF middle = view->roomPointToPixel({0, 1, 0});
    room->setDimensionsAndDatum(room->dimensions, {1, 0, 0});
    view->setBeamBrightness(0.5f);   // a frame: the camera is not copied again
    ASSERT_TRUE(settle(*view));
    EXPECT_NEAR(view->roomPointToPixel({0, 1, 0}).x(), middle.x(), 0.01);
    room->finishBuild(false);   // the rebuilt room's dimensions take the camera as it stands
    QCoreApplication::processEvents();
    ASSERT_TRUE(settle(*view));
    const QPointF shifted = view->roomPointToPixel({-1, 1, 0});
    EXPECT_NEAR(shifted.x(), middle.x(), 0.01);
    EXPECT_NEAR(shifted.y(), middle.y(), 0.01);
    EXPECT_GT(std::abs(view->roomPointToPixel({0, 1, 0}).x() - middle.x()), 5);
    view->setCamera(view->camera);
    ASSERT_TRUE(settle(*view));
    const QPointF back = view->roomPointToPixel({0, 1, 0});
    EXPECT_NEAR(back.x(), middle.x(), 0.01);
    EXPECT_NEAR(back.y(), middle.y(), 0.01);
}

TEST_F(ViewTest, ItStartsFittedToTheRoomAndANewShowFitsItToTheRebuiltRoom) {
    start();
    if (!app) return;
    View view(room, GL3);
    view.resize(160, 120);
    view.setRoomBrightness(1.0f);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.startFinished(); }, 10000));
    ASSERT_TRUE(settle(view));
    EXPECT_EQ(view.camera.target(), QVector3D(0, 0, 0));
    EXPECT_NEAR(view.camera.distance, fitDistance({10, 4, 8}, 160, 120), 1e-3);
    // The board in the middle of the room, the rear wall around it.
    const QImage fitted = view.grabFramebuffer();
    EXPECT_NEAR(fitted.pixelColor(view.roomPointToPixel({0, 1, 0.25f}).toPoint()).red(), 153, 8);
    EXPECT_GT(fitted.pixelColor(view.roomPointToPixel({4, 3, -4}).toPoint()).red(), 0);

    // The console sends a larger room: it bounds the camera at once, the camera stays where it is.
    room->setDimensionsAndDatum({20, 8, 16}, {0, 0, 0});
    room->finishBuild(false);
    QCoreApplication::processEvents();
    EXPECT_NEAR(view.camera.distance, fitDistance({10, 4, 8}, 160, 120), 1e-3);
    view.setTargetX(100);
    EXPECT_FLOAT_EQ(view.camera.targetX, 20 / 1.5f);
    // A new show fits it to the room as it is now.
    room->finishBuild(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.camera.target(), QVector3D(0, 0, 0));
    EXPECT_NEAR(view.camera.distance, fitDistance({20, 8, 16}, 160, 120), 1e-3);
}

// A room reset releases the render worker's textures once: in the first draw after it, a live
// frame or a palette snapshot, whichever begins first.
TEST_F(ViewTest, ASnapshotDrawnFirstAfterARoomResetTakesTheResetFromTheNextLiveFrame) {
    start();
    if (!app) return;
    std::unique_ptr<View> view = openView();
    ASSERT_TRUE(view->rendererStarted());
    std::vector<bool> liveResets, snapshotResets;
    QObject::connect(view.get(), &View::prepareRenderGL3, [&](RoomRenderer*, RenderData*, bool reset) { liveResets.push_back(reset); });
    QObject::connect(view.get(), &View::requestSnapshotGL3,
                     [&](std::shared_ptr<RoomRenderer>, RenderData*, bool reset, SnapshotData) { snapshotResets.push_back(reset); });
    // The room reports each finished snapshot to the console, which reloads the icon.
    static int completed;
    completed = 0;
    vis_hooks().reload_icon = [](uint32_t) { ++completed; };

    // Hidden, the view draws no frame: the rebuilt room waits for the snapshot.
    view->hide();
    room->finishBuild(false);
    QCoreApplication::processEvents();
    view->requestSnapshot(7, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return completed == 1; }, 10000)) << "waiting for the snapshot to be drawn";
    ASSERT_EQ(snapshotResets.size(), 1u);
    EXPECT_TRUE(snapshotResets[0]);
    EXPECT_TRUE(liveResets.empty());

    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !liveResets.empty(); }, 10000)) << "waiting for the next live frame";
    EXPECT_FALSE(liveResets[0]);
    vis_hooks().reload_icon = nullptr;
}

// The global focus line reaches the view's frame record: each announcement of its place counts a
// change, also one that repeats the place; only a new on/off state counts for the switch.
TEST_F(ViewTest, EveryFocusLineAnnouncementCountsAChangeAndOnlyANewStateOfTheSwitchDoes) {
    start();
    if (!app) return;
    std::unique_ptr<View> view = openView();
    ASSERT_TRUE(view->rendererStarted());
    RenderData* record = nullptr;
    QObject::connect(view.get(), &View::prepareRenderGL3, [&](RoomRenderer*, RenderData* rd, bool) { record = rd; });
    view->setCamera(view->camera);   // one more frame, to see the record
    view->setAzimuth(view->camera.azimuth + 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return record != nullptr; }, 10000)) << "waiting for a frame to be prepared";
    ASSERT_TRUE(settle(*view));
    const auto read = [&] {
        std::lock_guard<std::mutex> hold(*record->mutex);
        return std::make_tuple(record->version, record->focusLineActive, record->focusLinePosition, record->focusLineLength);
    };
    // Hidden, the view prepares no frame: only the view itself counts in the record.
    view->hide();
    FocusLineData* line = vis_get_focus_line_data();
    const int32_t before = std::get<0>(read());
    Q_EMIT line->allChanged(QVector3D(1, 2, 3), 10, 20, 4);
    EXPECT_EQ(std::get<0>(read()), before + 1);
    EXPECT_EQ(std::get<2>(read()), QVector3D(1, 2, 3));
    EXPECT_FLOAT_EQ(std::get<3>(read()), 4.0f);
    Q_EMIT line->allChanged(QVector3D(1, 2, 3), 10, 20, 4);
    EXPECT_EQ(std::get<0>(read()), before + 2) << "an unchanged place still counts";
    const uint8_t on = std::get<1>(read());
    Q_EMIT line->activeChanged(on != 0);
    EXPECT_EQ(std::get<0>(read()), before + 2) << "the same switch state counts nothing";
    Q_EMIT line->activeChanged(on == 0);
    EXPECT_EQ(std::get<0>(read()), before + 3);
    EXPECT_EQ(std::get<1>(read()), on == 0 ? 1 : 0);
    Q_EMIT line->activeChanged(on != 0);
    view->show();
    settle(*view);
}

// The eye's distance is bounded by 500 m, or by the room's diagonal / 53.130104 in a larger room;
// a smaller room afterwards keeps the larger bound.
TEST_F(ViewTest, AHugeRoomLetsTheEyeGoBackFurtherAndASmallerOneKeepsThatReach) {
    start();
    if (!app) return;
    std::unique_ptr<View> view = openView();
    ASSERT_TRUE(view->rendererStarted());
    view->setDistance(-900);
    EXPECT_FLOAT_EQ(view->camera.distance, -500);
    room->setDimensionsAndDatum({30000, 20000, 40000}, {0, 0, 0});   // 53 851.6 m corner to corner
    room->finishBuild(false);
    QCoreApplication::processEvents();
    EXPECT_NEAR(view->camera.maxDistance, 53851.648f / 53.130104f, 0.01f);
    view->setDistance(-900);
    EXPECT_FLOAT_EQ(view->camera.distance, -900);
    room->setDimensionsAndDatum({10, 4, 8}, {0, 0, 0});
    room->finishBuild(false);
    QCoreApplication::processEvents();
    view->setDistance(-950);
    EXPECT_FLOAT_EQ(view->camera.distance, -950);
}

// While the console's GUI thread is slow the next five finished frames run the reduced GPU queue;
// the settings hear once when it is over, and a new request in between starts the five again.
TEST_F(ViewTest, ASlowGuiThreadReducesTheGpuQueueForFiveFrames) {
    start();
    if (!app) return;
    std::unique_ptr<View> view = openView();
    ASSERT_TRUE(view->rendererStarted());
    std::shared_ptr<Settings> settings = vis_get_settings();
    view->connectSettings(settings.get(), false);
    ASSERT_TRUE(settle(*view));
    QSignalSpy over(settings.get(), &Settings::reduceGPUQueueChanged);
    // Frames follow one another: each finished one is counted as it arrives.
    const auto waitFrames = [&](int target) { return QTest::qWaitFor([&] { return view->framesDrawn() >= target; }, 10000); };
    settings->setReduceGPUQueue();
    EXPECT_EQ(view->slowFramesLeft, 5);
    int from = view->framesDrawn();
    ASSERT_TRUE(waitFrames(from + 2)) << "waiting for two frames";
    const int seen = view->framesDrawn() - from;
    ASSERT_LT(seen, 5);
    EXPECT_EQ(view->slowFramesLeft, 5 - seen);
    settings->setReduceGPUQueue();
    EXPECT_EQ(view->slowFramesLeft, 5);
    from = view->framesDrawn();
    ASSERT_TRUE(waitFrames(from + 4)) << "waiting for four more frames";
    if (view->framesDrawn() - from == 4) {
        EXPECT_EQ(view->slowFramesLeft, 1);
        EXPECT_EQ(settings->reduceGPUQueue, 1);
    }
    ASSERT_TRUE(waitFrames(from + 5)) << "waiting for the fifth frame";
    EXPECT_EQ(view->slowFramesLeft, 0);
    EXPECT_EQ(settings->reduceGPUQueue, 0);
    ASSERT_TRUE(waitFrames(view->framesDrawn() + 1)) << "waiting for a frame after the five";
    ASSERT_EQ(over.count(), 2);   // on at the first request, off once after the last frame
    EXPECT_TRUE(over.at(0).at(0).toBool());
    EXPECT_FALSE(over.at(1).at(0).toBool());
}

// What the console log of the program running the view was handed (the console's own log in
// corvane-console; quillon-vis copies these lines into its run log).
// Each line with whether it is an extended (tagged) one.
std::vector<std::string> console_lines;
std::vector<bool> console_lines_tagged;
void record_console_line(bool tagged, const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    console_lines.emplace_back(line);
    console_lines_tagged.push_back(tagged);
}
bool console_log_has(const std::string& start, bool tagged = false) {
    for (size_t i = 0; i < console_lines.size(); ++i)
        if (console_lines[i].rfind(start, 0) == 0 && console_lines_tagged[i] == tagged) return true;
    return false;
}

TEST_F(ViewTest, BelowGl33ItSaysSoAndStaysAlive) {
    start("3.0");
    if (!app) return;
    console_lines.clear();
    console_lines_tagged.clear();
    set_console_log_mirror(&record_console_line);
    std::shared_ptr<Settings> settings = vis_get_settings();
    settings->setRenderOption(0x400, true);
    auto* view = new View(room, GL3);
    QPointer<View> alive(view);
    QSignalSpy failed(view, &View::initialisationFailed);
    // The operator is told once, in a box of its own; its OK goes on.
    QStringList boxes;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&boxes] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        boxes << box->windowTitle() + "|" + box->text();
        box->button(QMessageBox::Ok)->click();
    });
    answer.start(10);
    view->resize(160, 120);
    view->show();
    ASSERT_TRUE(failed.wait(5000));
    answer.stop();
    EXPECT_EQ(boxes, QStringList{"Could not start renderer|You may need to update your graphics drivers."});
    ASSERT_FALSE(alive.isNull());   // never deleted from inside its GL set-up
    EXPECT_FALSE(view->rendererStarted());
    EXPECT_EQ(view->statusText(), "Could not start renderer");
    set_console_log_mirror(nullptr);
    // What the driver gave is an extended log line; the failure is a plain one.
    EXPECT_TRUE(console_log_has("Visualiser View created: ", true)) << console_lines.size();
    EXPECT_TRUE(console_log_has("Visualiser View init:", true)) << console_lines.size();
    EXPECT_TRUE(console_log_has("OpenGL version is not sufficient.")) << console_lines.size();
    // The owner deletes it afterwards, as a rebuild would.
    view->deleteLater();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    // Views made from now on take the fixed-function path, which this driver has.
    EXPECT_EQ(settings->renderOptions & 0x400, 0u);
    std::unique_ptr<View> old = openView(false);
    EXPECT_TRUE(old->rendererStarted()) << qPrintable(old->statusText());
    EXPECT_GT(old->grabFramebuffer().pixelColor(80, 60).red(), 150);
    settings->setRenderOption(0x400, true);
}

TEST_F(ViewTest, EachProjectionKeepsItsCameraAndADragInAFixedViewMakesItTheFreeView) {
    start();
    if (!app) return;
    std::unique_ptr<View> view = openView();
    ASSERT_TRUE(view->rendererStarted());
    const OrbitCamera perspective = view->camera;
    qRegisterMetaType<int32_t>("int32_t");
    QSignalSpy projections(view.get(), &View::projectionChanged);
    QSignalSpy azimuths(view.get(), &View::azimuthChanged);

    view->setProjection(TopView);
    EXPECT_FLOAT_EQ(view->camera.elevation, -90);   // straight down
    EXPECT_FLOAT_EQ(view->camera.azimuth, 0);
    EXPECT_FLOAT_EQ(view->camera.distance, 0);
    ASSERT_TRUE(settle(*view));
    const QImage top = view->grabFramebuffer();
    view->setProjection(Perspective);
    EXPECT_EQ(view->camera.target(), perspective.target());
    EXPECT_FLOAT_EQ(view->camera.azimuth, perspective.azimuth);
    EXPECT_FLOAT_EQ(view->camera.distance, perspective.distance);
    EXPECT_FLOAT_EQ(view->camera.zoom, perspective.zoom);
    ASSERT_TRUE(settle(*view));
    const QImage again = view->grabFramebuffer();
    EXPECT_NEAR(again.pixelColor(80, 60).red(), 153, 8);   // the board again, face on
    int changed = 0;
    for (int y = 0; y < top.height(); y += 4)
        for (int x = 0; x < top.width(); x += 4) changed += top.pixel(x, y) != again.pixel(x, y);
    EXPECT_GT(changed, 10);   // the room from above is another picture

    // The free view keeps a camera of its own, which starts 20 degrees round and up.
    view->setProjection(FreeView);
    EXPECT_FLOAT_EQ(view->camera.azimuth, -20);
    EXPECT_FLOAT_EQ(view->camera.elevation, -20);

    // A drag in the front view turns it into the free view at the camera it showed; the settings'
    // echo of that change is swallowed once.
    view->setProjection(FrontView);
    projections.clear();
    send(view.get(), QEvent::MouseButtonPress, {80, 60}, Qt::LeftButton, Qt::LeftButton);
    send(view.get(), QEvent::MouseMove, {70, 60}, Qt::NoButton, Qt::LeftButton);
    send(view.get(), QEvent::MouseButtonRelease, {70, 60}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view->projection, FreeView);
    ASSERT_GE(projections.count(), 1);
    EXPECT_EQ(projections.at(0).at(0).toInt(), int(FreeView));
    EXPECT_FLOAT_EQ(view->camera.azimuth, 1);   // 10 pixels at 0.1 degree from the front view's 0
    EXPECT_FLOAT_EQ(view->camera.elevation, 0);
    const OrbitCamera freed = view->camera;
    view->setProjection(FreeView);   // the echo
    view->setProjection(FreeView);
    EXPECT_FLOAT_EQ(view->camera.azimuth, freed.azimuth);

    // Steps too small to matter do nothing; a value is kept within its limits and announced once.
    azimuths.clear();
    view->adjustAzimuth(0.000001f);
    EXPECT_EQ(azimuths.count(), 0);
    view->adjustElevation(-500);
    EXPECT_FLOAT_EQ(view->camera.elevation, -90);
    view->setTargetY(-5);
    EXPECT_FLOAT_EQ(view->camera.targetY, -4 / 1.5f);
    view->setZoom(100);
    EXPECT_FLOAT_EQ(view->camera.zoom, 40);   // the widest field of view
    view->adjustZoom(-100);
    EXPECT_FLOAT_EQ(view->camera.zoom, 1);

    // All values at once: each announced once, then the projection.
    QSignalSpy zooms(view.get(), &View::zoomChanged), distances(view.get(), &View::distanceChanged);
    projections.clear();
    const OrbitCamera now = view->camera;
    view->setCameraParams(now.targetX, now.targetY, now.targetZ, now.azimuth, now.elevation, now.distance, now.zoom);
    EXPECT_EQ(zooms.count(), 1);
    EXPECT_EQ(distances.count(), 1);
    EXPECT_EQ(projections.count(), 1);

    // Outside the camera mode the mouse does not move the camera.
    view->setSelectMode(SelectFixtures);
    const float before = view->camera.azimuth;
    send(view.get(), QEvent::MouseButtonPress, {80, 60}, Qt::LeftButton, Qt::LeftButton);
    send(view.get(), QEvent::MouseMove, {40, 60}, Qt::NoButton, Qt::LeftButton);
    send(view.get(), QEvent::MouseButtonRelease, {40, 60}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FLOAT_EQ(view->camera.azimuth, before);
}

// While focusing, the focus line shows in the view in front of the board, and goes with it.
TEST_F(ViewTest, TheFocusLineShowsWhileItIsActive) {
    start();
    if (!app) return;
    std::unique_ptr<View> view = openView();
    ASSERT_TRUE(view->rendererStarted());
    FocusLineData* line = vis_get_focus_line_data();
    line->setAll({0, 1, 1}, 0, 0, 2, false);
    line->setActive(true, false);
    ASSERT_TRUE(settle(*view));
    const auto marks = [&](const QImage& picture) {
        const int y = int(view->roomPointToPixel({0, 1, 1}).y());
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y + dy);
                n += c.red() > 70 && std::abs(c.red() - c.green()) < 12 && c.blue() < 30;
            }
        return n;
    };
    EXPECT_GT(marks(view->grabFramebuffer()), 20);
    line->setActive(false, false);
    ASSERT_TRUE(settle(*view));
    EXPECT_EQ(marks(view->grabFramebuffer()), 0);
}

TEST_F(ViewTest, TheFixedFunctionPathDrawsTheRoomAndNeverPicks) {
    start();
    if (!app) return;
    std::unique_ptr<View> view = openView(false);
    ASSERT_TRUE(view->rendererStarted()) << qPrintable(view->statusText());
    EXPECT_FALSE(view->newRendering());
    ASSERT_GE(view->framesDrawn(), 1);
    lookUpFromBelow(*view);
    const QImage picture = view->grabFramebuffer();
    EXPECT_GT(picture.pixelColor(80, 60).red(), 150);   // the board in the middle, flat light grey
    const QColor wall = picture.pixelColor(2, 60);     // the rear wall beyond it, darker
    EXPECT_GT(wall.red(), 40);
    EXPECT_LT(wall.red(), 120);
    const QColor ceiling = picture.pixelColor(2, 2);     // the ceiling over it, darker still
    EXPECT_GT(ceiling.red(), 20);
    EXPECT_LT(ceiling.red(), wall.red() - 15);
    // No select target on this path: a click picks nothing and the select modes stay off.
    QSignalSpy picked(view.get(), &View::targetSelected);
    send(view.get(), QEvent::MouseButtonPress, {80, 60}, Qt::LeftButton, Qt::LeftButton);
    send(view.get(), QEvent::MouseButtonRelease, {80, 60}, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(picked.count(), 0);
    view->setSelectMode(SelectFixtures);
    EXPECT_EQ(view->selectMode, MoveCamera);
}

// The board shows a picture file, and a second board a media server's live output: both come
// to the render thread's texture store and preview map and onto the boards' faces.
TEST_F(ViewTest, AFormShowsItsPictureFileAndAnotherItsMediaServersPreview) {
    start();
    if (!app) return;
    QTemporaryDir dir;
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(dir.filePath("red.png")));
    static_cast<FormObject*>(room->object(41))->texturePath = dir.filePath("red.png");
    ObjectDescription d;
    d.type = 0x502;
    d.size = QVector3D(1, 0.6f, 0.5f);
    d.position = QVector3D(0, 0, 1);   // low, in front of the first board
    d.texture = "mp2";
    room->addLayoutObject(42, d);
    room->finishBuild(false);
    vis_hooks().media_live_image = [](uint32_t server, PreviewPicture& out) {
        if (server != 1) return false;   // media server 2
        out.width = out.height = 8;
        out.bytes.assign(8 * 8 * 4, 0);
        for (size_t i = 0; i < out.bytes.size(); i += 4) out.bytes[i + 1] = out.bytes[i + 3] = 255;
        return true;
    };
    std::unique_ptr<View> view = openView();
    ASSERT_TRUE(view->rendererStarted());
    // The preview is uploaded from the second picture on: a few room updates bring it.
    const QPoint picture = view->roomPointToPixel({0, 1, 0.25f}).toPoint();
    const QPoint preview = view->roomPointToPixel({0, 0.3f, 1.25f}).toPoint();
    QImage shot;
    const bool shown = QTest::qWaitFor(
        [&] {
            { room->lookChanged = true; Q_EMIT room->roomHasBeenUpdated(); }
            if (!settle(*view)) return false;
            shot = view->grabFramebuffer();
            return shot.pixelColor(preview).green() > 150;
        },
        10000);
    vis_hooks().media_live_image = nullptr;
    ASSERT_TRUE(shown);
    EXPECT_GT(shot.pixelColor(picture).red(), 150);
    EXPECT_LT(shot.pixelColor(picture).green(), 60);
    EXPECT_LT(shot.pixelColor(preview).red(), 60);
}

// A rebuilt room asks for its picture files again and its first frame releases every texture:
// the board's picture is back after each rebuild, on either path.
TEST_F(ViewTest, AFormsPictureFileSurvivesRoomRebuilds) {
    start();
    if (!app) return;
    QTemporaryDir dir;
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(dir.filePath("red.png")));
    static_cast<FormObject*>(room->object(41))->texturePath = dir.filePath("red.png");
    room->finishBuild(false);
    for (const bool newRendering : {true, false}) {
        std::unique_ptr<View> view = openView(newRendering);
        ASSERT_TRUE(view->rendererStarted()) << newRendering;
        const QPoint picture = view->roomPointToPixel({0, 1, 0.25f}).toPoint();
        for (int rebuild = 0; rebuild < 3; ++rebuild) {
            if (rebuild) room->finishBuild(false);
            QImage shot;
            // A few frames after the rebuild, so both of the view's renderers have drawn it.
            for (int frame = 0; frame < 4; ++frame) {
                room->lookChanged = true;
                Q_EMIT room->roomHasBeenUpdated();
                ASSERT_TRUE(settle(*view)) << "waiting for a frame after rebuild " << rebuild;
            }
            shot = view->grabFramebuffer();
            EXPECT_GT(shot.pixelColor(picture).red(), 150) << newRendering << " rebuild " << rebuild;
            EXPECT_LT(shot.pixelColor(picture).green(), 60) << newRendering << " rebuild " << rebuild;
        }
    }
}

// A slow GUI tick throttles the next five finished frames at every point; a further slow tick
// starts the five again, and the end of them is handed back to the settings once.
TEST_F(ViewTest, ASlowGuiTickThrottlesTheNextFiveFramesThenHandsBack) {
    start();
    if (!app) return;
    Settings settings;
    View view(room, GL3);
    view.connectSettings(&settings, false);
    QSignalSpy resets(&view, &View::resetReduceGPUQueue);
    EXPECT_EQ(view.drawsPerWait(), 10);
    settings.setReduceGPUQueue();
    EXPECT_EQ(view.drawsPerWait(), 0);
    for (int i = 0; i < 4; ++i) view.checkSlowGUIThread();
    settings.setReduceGPUQueue();
    for (int i = 0; i < 4; ++i) view.checkSlowGUIThread();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(view.drawsPerWait(), 0);
    view.checkSlowGUIThread();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(view.drawsPerWait(), 10);
    EXPECT_EQ(settings.reduceGPUQueue, 0);
    view.checkSlowGUIThread();
    EXPECT_EQ(resets.count(), 1);
}

// A window moved to a screen of another pixel ratio gets no resize: the next frame is drawn at
// the new ratio all the same, so a click picks what the picture shows under it.
TEST_F(ViewTest, AMoveToAScreenOfAnotherPixelRatioDrawsAndPicksAtTheNewRatio) {
    start();
    if (!app) return;
    std::unique_ptr<RatioView> view = openView<RatioView>();
    ASSERT_TRUE(view->rendererStarted());
    view->setSelectMode(SelectFixtures);
    QSignalSpy picked(view.get(), &View::targetSelected);
    view->ratio = 2;
    QEvent moved(QEvent::ScreenChangeInternal);
    QApplication::sendEvent(view.get(), &moved);
    ASSERT_TRUE(settle(*view));
    // The board in the middle is device pixel (160, 120), outside a frame still drawn at 160 x 120.
    send(view.get(), QEvent::MouseButtonPress, {80, 60}, Qt::LeftButton, Qt::LeftButton);
    send(view.get(), QEvent::MouseButtonRelease, {80, 60}, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picked.count() >= 1; }, 10000));
    EXPECT_EQ(picked.at(0).at(0).value<quint32>(), 41u);
}

// The frames are drawn at the widget's size times its pixel ratio, cut towards zero; a new size of
// the room makes a new frame at once.
TEST_F(ViewTest, TheFrameSizeIsCutTowardsZeroAndANewRoomSizeMakesAFrame) {
    start();
    if (!app) return;
    std::unique_ptr<RatioView> view = openView<RatioView>();
    ASSERT_TRUE(view->rendererStarted());
    RenderData* record = nullptr;
    int prepared = 0;
    QObject::connect(view.get(), &View::prepareRenderGL3, [&](RoomRenderer*, RenderData* rd, bool) {
        record = rd;
        ++prepared;
    });
    view->ratio = 1.5;
    view->resize(161, 121);
    ASSERT_TRUE(QTest::qWaitFor([&] { return record != nullptr; }, 10000)) << "waiting for a frame at the new size";
    ASSERT_TRUE(settle(*view));
    {
        std::lock_guard<std::mutex> hold(*record->mutex);
        EXPECT_EQ(record->viewportWidth, 241);    // 241.5
        EXPECT_EQ(record->viewportHeight, 181);   // 181.5
    }
    const int before = prepared;
    Q_EMIT room->dimensionsChanged(room->dimensions);
    EXPECT_TRUE(QTest::qWaitFor([&] { return prepared > before; }, 10000)) << "waiting for the frame of the new room size";
    settle(*view);
}

// All views draw on the one render thread, and a view's tear-down waits for that thread. Closing
// one view while another draws frame after frame, with the GUI thread busy for a moment just
// before (as in a long tick), leaves the program running and the other view drawing.
TEST_F(ViewTest, ClosingOneViewWhileAnotherDrawsNeverHangs) {
    start();
    if (!app) return;
    std::unique_ptr<View> kept = openView();
    ASSERT_TRUE(kept->rendererStarted());
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] { kept->adjustAzimuth(0.5f); });
    turn.start(0);
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 600 && !finished.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (finished.load()) return;
        std::fprintf(stderr, "ClosingOneViewWhileAnotherDrawsNeverHangs: the GUI and render threads wait on each other\n");
        if (display.pid > 0) kill(display.pid, SIGTERM);
        std::_Exit(1);
    });
    for (int i = 0; i < 8; ++i) {
        std::unique_ptr<View> other = openView();
        EXPECT_TRUE(other->rendererStarted()) << i;
        QTest::qWait(100);
        // Meanwhile the render thread finishes the kept view's frame and takes up its next one.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.reset();
    }
    finished = true;
    watchdog.join();
    turn.stop();
    const int drawn = kept->framesDrawn();
    kept->adjustAzimuth(0.5f);
    EXPECT_TRUE(QTest::qWaitFor([&] { return kept->framesDrawn() > drawn && kept->frameUpToDate(); }, 10000));
}

}  // namespace

namespace {

// A string of two bulbs hanging in front of the board: the first lit red, the second blue.
// Where each bulb's middle lies in the room.
std::vector<QVector3D> hang_bulb_string(Room& room) {
    FixtureSpec spec;
    spec.type = 0x200;
    spec.kind = 5;
    spec.personalityId = 21;
    spec.headWidth = 0.1f, spec.headHeight = 0.1f, spec.headDepth = 1.2f;
    std::unique_ptr<Fixture> proto = createFixture(spec);
    proto->setElement(0, {1, 0.3f}, AttributeState{});
    proto->setElement(1, {1, 0.3f}, AttributeState{});
    room.setFixtureTemplate(21, std::move(proto), {});
    ObjectLayout layout;
    layout.itemId = 50;
    layout.position = QVector3D(0, 1, 1);
    room.addFixture(21, layout);
    room.finishBuild(false);
    auto* f = static_cast<Fixture*>(room.object(50));
    const QVector3D colours[2] = {{1, 0, 0}, {0, 0, 1}};
    std::vector<QVector3D> bulbs;
    f->size = QVector3D(0.1f, 0.1f, 1.2f);
    f->updateMatrices();
    for (int i = 0; i < 2; ++i) {
        LightElement& e = f->elements[size_t(i)];
        e.cellPositions = {QVector3D(i == 0 ? -0.4f : 0.4f, 0, 0)};
        e.intensity = 1;
        e.colour = colours[i];
        bulbs.push_back(f->modelMatrix.map(f->lensOffset + e.cellPositions[0]));
    }
    return bulbs;
}

}  // namespace

// Each bulb of a string glows in its element's light on both paths; on the shader path a click on
// a bulb in the element mode picks that element, in the fixture mode the fixture.
TEST_F(ViewTest, BulbsGlowInTheirElementsLightAndAClickOnOnePicksIt) {
    start();
    if (!app) return;
    const std::vector<QVector3D> bulbs = hang_bulb_string(*room);
    for (const bool newRendering : {true, false}) {
        SCOPED_TRACE(newRendering ? "shader path" : "fixed-function path");
        std::unique_ptr<View> view = openView(newRendering);
        ASSERT_TRUE(view->rendererStarted()) << qPrintable(view->statusText());
        const QPoint red = view->roomPointToPixel(bulbs[0]).toPoint(), blue = view->roomPointToPixel(bulbs[1]).toPoint();
        const QImage shot = view->grabFramebuffer();
        EXPECT_GT(shot.pixelColor(red).red(), 150);
        EXPECT_LT(shot.pixelColor(red).blue(), 60);
        EXPECT_GT(shot.pixelColor(blue).blue(), 150);
        EXPECT_LT(shot.pixelColor(blue).red(), 60);
        if (!newRendering) continue;
        QSignalSpy picked(view.get(), &View::targetSelected);
        const struct {
            SelectMode mode;
            QPoint at;
            quint32 element;
        } clicks[] = {{SelectElements, blue, 2}, {SelectElements, red, 1}, {SelectFixtures, blue, 0}};
        for (const auto& c : clicks) {
            view->setSelectMode(c.mode);
            send(view.get(), QEvent::MouseButtonPress, c.at, Qt::LeftButton, Qt::LeftButton);
            send(view.get(), QEvent::MouseButtonRelease, c.at, Qt::LeftButton, Qt::NoButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !picked.isEmpty(); }, 10000));
            const QList<QVariant> answer = picked.takeFirst();
            EXPECT_EQ(answer.at(0).value<quint32>(), 50u);
            EXPECT_EQ(answer.at(1).value<quint32>(), c.element);
        }
    }
}

// The wheel and the right button move the eye: forwards (or a drag upwards) nearer the target;
// with Shift they narrow or widen the field of view instead.
TEST_F(ViewTest, TheWheelAndTheRightButtonMoveTheEyeNearerGoingForwards) {
    start();
    if (!app) return;
    std::unique_ptr<View> view = openView();
    ASSERT_TRUE(view->rendererStarted());
    const struct {
        bool wheel;
        Qt::KeyboardModifiers modifiers;
        float distance, zoom;   // the changes expected
    } moves[] = {{true, Qt::NoModifier, 2.6666667f, 0},   // the distance is negative: nearer is up
                 {true, Qt::ShiftModifier, 0, -0.26666668f},
                 {false, Qt::NoModifier, 0.3f, 0},
                 {false, Qt::ShiftModifier, 0, 0.3f}};
    for (const auto& m : moves) {
        SCOPED_TRACE(std::string(m.wheel ? "wheel" : "drag") + (m.modifiers == Qt::ShiftModifier ? " with Shift" : ""));
        const OrbitCamera before = view->camera;
        if (m.wheel) {
            // One notch forwards.
            QWheelEvent e(QPointF(80, 60), view->mapToGlobal(QPoint(80, 60)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          m.modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view.get(), &e);
        } else {
            // Ten pixels upwards with the right button held.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(80, 60), view->mapToGlobal(QPoint(80, 60)), Qt::RightButton,
                              Qt::RightButton, m.modifiers);
            QApplication::sendEvent(view.get(), &press);
            QMouseEvent move(QEvent::MouseMove, QPointF(80, 50), view->mapToGlobal(QPoint(80, 50)), Qt::NoButton,
                             Qt::RightButton, m.modifiers);
            QApplication::sendEvent(view.get(), &move);
        }
        EXPECT_NEAR(view->camera.distance - before.distance, m.distance, 1e-4);
        EXPECT_NEAR(view->camera.zoom - before.zoom, m.zoom, 1e-4);
    }
}

// Each adjust announces the field it moved, once, with the value it now holds, even when the
// limit kept the value; it bounds that field only, so a fixed view's distance 0 stays.
TEST_F(ViewTest, AnAdjustAnnouncesItsFieldOnceAndBoundsOnlyThatField) {
    start();
    if (!app) return;
    View view(room, GL3);
    const struct {
        const char* name;
        float from;   // set first (target fields: within the 10 x 4 x 8 room)
        void (View::*adjust)(float);
        float step, expected;
        float OrbitCamera::*field;
        void (View::*signal)(float);
    } cases[] = {
        {"azimuth", 20, &View::adjustAzimuth, 170, 180, &OrbitCamera::azimuth, &View::azimuthChanged},
        {"azimuth at its limit", 180, &View::adjustAzimuth, 10, 180, &OrbitCamera::azimuth, &View::azimuthChanged},
        {"elevation", 0, &View::adjustElevation, -100, -90, &OrbitCamera::elevation, &View::elevationChanged},
        {"distance", -5, &View::adjustDistance, 10, -0.001f, &OrbitCamera::distance, &View::distanceChanged},
        {"zoom", 7.8823524f, &View::adjustZoom, -10, 1, &OrbitCamera::zoom, &View::zoomChanged},
        {"target x", 0, &View::adjustTargetX, 100, 10 / 1.5f, &OrbitCamera::targetX, &View::targetXChanged},
        {"target y", 0, &View::adjustTargetY, -5, -4 / 1.5f, &OrbitCamera::targetY, &View::targetYChanged},
        {"target z at its limit", 8 / 1.5f, &View::adjustTargetZ, 1, 8 / 1.5f, &OrbitCamera::targetZ, &View::targetZChanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrbitCamera start = view.camera;
        start.*c.field = c.from;
        view.setCamera(start);
        QSignalSpy mine(&view, c.signal), azimuths(&view, &View::azimuthChanged), zooms(&view, &View::zoomChanged);
        (view.*c.adjust)(c.step);
        EXPECT_FLOAT_EQ(view.camera.*c.field, c.expected);
        ASSERT_EQ(mine.count(), 1);
        EXPECT_FLOAT_EQ(mine.at(0).at(0).toFloat(), c.expected);
        EXPECT_EQ(azimuths.count(), c.signal == &View::azimuthChanged ? 1 : 0);
        EXPECT_EQ(zooms.count(), c.signal == &View::zoomChanged ? 1 : 0);
    }
    view.setProjection(TopView);
    view.adjustAzimuth(30);
    EXPECT_FLOAT_EQ(view.camera.distance, 0);
    EXPECT_FLOAT_EQ(view.camera.azimuth, 30);
}

// A wheel turned with another modifier moves nothing, yet the camera is recomputed: an eye the
// moved datum shifted goes back to the working camera's.
TEST_F(ViewTest, AWheelWithAnotherModifierTakesTheWorkingCameraAgain) {
    start();
    if (!app) return;
    View view(room, GL3);
    const RenderCamera fitted = view.renderCamera;
    view.setRoomDatum({1, 0, 0});
    ASSERT_FLOAT_EQ(view.renderCamera.eyeX, fitted.eyeX + 1);
    QSignalSpy distances(&view, &View::distanceChanged);
    QWheelEvent e(QPointF(80, 60), QPointF(80, 60), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &e);
    EXPECT_FALSE(e.isAccepted());
    EXPECT_EQ(distances.count(), 0);
    EXPECT_FLOAT_EQ(view.renderCamera.eyeX, fitted.eyeX);
}

// A DMX camera coming on announces itself only through DMXCameraEnabled; the settings choose
// the projection. Attaching to the settings takes none of their projection.
TEST_F(ViewTest, ADmxCameraAnnouncesOnlyItselfAndTheSettingsProjectionWaitsForItsSignal) {
    start();
    if (!app) return;
    qRegisterMetaType<int32_t>("int32_t");
    {
        View following(room, GL3);
        Settings settings;
        settings.projection = TopView;
        following.connectSettings(&settings, true);
        EXPECT_EQ(following.projection, Perspective);
    }
    // A view of its own, so no settings answer the camera's signal.
    View view(room, GL3);
    room->setCamera(7, 2);
    CameraState* c = room->camera(7);
    ASSERT_NE(c, nullptr);
    c->position = QVector3D(1, 2, -9);
    c->fieldOfView = 20;
    c->active = 1;
    QSignalSpy enabled(&view, &View::DMXCameraEnabled), projections(&view, &View::projectionChanged);
    view.followDMXCamera();
    EXPECT_EQ(enabled.count(), 1);
    EXPECT_EQ(projections.count(), 0);
    EXPECT_EQ(view.projection, DMXPerspective);
    EXPECT_FLOAT_EQ(view.renderCamera.eyeZ, -9);
}

// A set object a head's colour is linked to wears that colour on both paths.
TEST_F(ViewTest, ABoardLinkedToAHeadsColourWearsItOnBothPaths) {
    start();
    if (!app) return;
    room->object(41)->attachColour = QVector3D(0, 1, 0);
    for (const bool newRendering : {true, false}) {
        SCOPED_TRACE(newRendering ? "shader path" : "fixed-function path");
        std::unique_ptr<View> view = openView(newRendering);
        ASSERT_TRUE(view->rendererStarted()) << qPrintable(view->statusText());
        const QColor board = view->grabFramebuffer().pixelColor(80, 60);
        EXPECT_GT(board.green(), 100);
        EXPECT_LT(board.red(), board.green() / 3);
        EXPECT_LT(board.blue(), board.green() / 3);
    }
}
