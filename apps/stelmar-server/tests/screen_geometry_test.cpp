// The capture area's geometry editor: fitting the screen shot into the view, the handles around
// the area, what a drag of each item asks for, and the feed's whole-area change that answers it.
#include "apps/stelmar-server/capture/controller.h"
#include "apps/stelmar-server/capture/feed.h"
#include "apps/stelmar-server/capture/screen_geometry.h"

#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using ScreenCapture::ScreenGeometryScene;

// Tests the editor scene alone, then under a view, then tied to a feed. A drag or adjustArea only
// emits areaChanged with the rectangle asked for; the scene's own area changes through setArea,
// which in the last test the feed's captureAreaChanged calls. Areas are QRects with inclusive
// corners, so 100 to 299 is 200 wide. setViewport scales by the screen shot, so shot() comes
// before it.
class ScreenGeometry : public ::testing::Test {
protected:
    // Qt allows one application object per process, so the first test makes it and later ones
    // reuse it. It keeps references to argc and argv, hence the statics, and picks its platform
    // when constructed, so the variable is set first.
    void SetUp() override {
        static int argc = 1;
        static char name[] = "screen_geometry_test";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    void TearDown() override { delete ScreenCapture::Controller::instance(); }
    // A screen shot of a known size in place of the desktop's.
    static void shot(ScreenGeometryScene& scene, int w, int h) { scene.screenShotItem->setPixmap(QPixmap(w, h)); }
    // With no signal yet this gives a null QRect, which equals none of the wanted areas, so a
    // missing request fails the comparison.
    QRect last(const QSignalSpy& spy) { return spy.isEmpty() ? QRect() : spy.last().at(0).toRect(); }
};

TEST_F(ScreenGeometry, TheScreenShotFitsTheViewAndTheHandlesKeepSixViewPixels) {
    ScreenGeometryScene scene;
    shot(scene, 1920, 1080);
    // The scale is the smaller of the two ratios and a handle is 6 divided by it: 640/1920 = 1/3
    // is below 480/1080 = 0.44, giving 18 scene units.
    struct Case {
        QSizeF view;
        float scale, handle;
    } cases[] = {{{640, 480}, 1.0f / 3, 18}, {{160, 120}, 1.0f / 12, 72}, {{1920, 2160}, 1, 6}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(scene.setViewport(c.view), c.scale) << c.view.width();
        EXPECT_NEAR(scene.handleSize, c.handle, 1e-3) << c.view.width();
    }
    shot(scene, 0, 0);   // the screen has gone: the previous scale stays
    // 1.0 is left over from the last case; fitting this view to 1920 by 1080 afresh would give
    // 1/3.
    EXPECT_FLOAT_EQ(scene.setViewport({640, 480}), 1.0f);
}

TEST_F(ScreenGeometry, TheHandlesSitOnTheCornersAndNearTheMiddlesOfTheEdges) {
    ScreenGeometryScene scene;
    shot(scene, 1920, 1080);
    scene.setViewport({640, 480});   // handle size 18
    scene.setArea(QRect(QPoint(100, 50), QPoint(299, 149)));
    // Positions are relative to the area item, clockwise from the top left. Corners are centred on
    // the area's corners: 200 - 9 = 191, 100 - 9 = 91. The middles are 191 / 2 - 9 = 86.5 and 91 /
    // 2 - 9 = 36.5.
    const QPointF expected[] = {{-9, -9}, {86.5, -9}, {191, -9}, {191, 36.5}, {191, 91}, {86.5, 91}, {-9, 91}, {-9, 36.5}};
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(scene.handleItems.at(size_t(i))->pos(), expected[i - 1]) << i;
    EXPECT_EQ(scene.handleItems.at(size_t(0))->pos(), QPointF(100, 50));
    EXPECT_EQ(scene.handleItems.at(size_t(0))->rect(), QRectF(0, 0, 200, 100));
    EXPECT_EQ(scene.sceneRect(), QRectF(0, 0, 1920, 1080));
    scene.setArea(QRect(QPoint(1900, 50), QPoint(1999, 149)));   // past the shot: the scene grows
    EXPECT_EQ(scene.sceneRect(), QRectF(0, 0, 2000, 1080));
}

TEST_F(ScreenGeometry, EachItemsDragAsksForItsEdgesAndFractionsAreDropped) {
    ScreenGeometryScene scene;
    shot(scene, 1920, 1080);
    scene.setArea(QRect(QPoint(100, 50), QPoint(299, 149)));
    QSignalSpy asked(&scene, &ScreenGeometryScene::areaChanged);
    struct Case {
        int item;
        QRect want;
    } cases[] = {
        {0, QRect(QPoint(102, 51), QPoint(301, 150))}, {1, QRect(QPoint(102, 51), QPoint(299, 149))},
        {2, QRect(QPoint(100, 51), QPoint(299, 149))}, {3, QRect(QPoint(100, 51), QPoint(301, 149))},
        {4, QRect(QPoint(100, 50), QPoint(301, 149))}, {5, QRect(QPoint(100, 50), QPoint(301, 150))},
        {6, QRect(QPoint(100, 50), QPoint(299, 150))}, {7, QRect(QPoint(102, 50), QPoint(299, 150))},
        {8, QRect(QPoint(102, 50), QPoint(299, 149))},
    };
    // Every case starts from the same area, since no feed is connected to accept the request.
    for (const Case& c : cases) {
        QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
        move.setButtons(Qt::LeftButton);
        move.setLastPos(QPointF(10, 10));
        move.setPos(QPointF(12.9, 11.6));   // +2.9, +1.6: asks for +2, +1
        scene.sendEvent(scene.handleItems.at(size_t(c.item)), &move);
        EXPECT_EQ(last(asked), c.want) << c.item;
    }
    EXPECT_EQ(scene.area, QRect(QPoint(100, 50), QPoint(299, 149)));   // only the feed changes it
    const int count = asked.size();
    // A zero change must emit nothing. The arguments shift left, top, right and bottom, so the
    // next call takes the bottom edge from 149 to 150.
    scene.adjustArea(0, 0, 0, 0);
    EXPECT_EQ(asked.size(), count);
    scene.adjustArea(0, 0, 0, 1);
    EXPECT_EQ(last(asked), QRect(QPoint(100, 50), QPoint(299, 150)));
}

TEST_F(ScreenGeometry, ADragInTheViewMovesTheGrabbedItemOnly) {
    ScreenGeometryScene scene;
    shot(scene, 400, 300);
    ScreenCapture::ScreenGeometryView view(&scene);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(400, 300);   // one view pixel a scene unit
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    scene.setArea(QRect(QPoint(100, 50), QPoint(299, 149)));
    QSignalSpy asked(&scene, &ScreenGeometryScene::areaChanged);
    auto mouse = [&view](QEvent::Type type, QPointF scenePoint, Qt::MouseButtons held) {
        const QPoint at = view.mapFromScene(scenePoint);
        // For a move Qt names no causing button, only those held. The event goes to the viewport
        // because a scroll area takes its mouse input there.
        QMouseEvent e(type, at, view.viewport()->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &e);
    };
    // Inside the area, away from the handles: the whole area moves.
    mouse(QEvent::MouseButtonPress, {150, 100}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {160, 95}, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {160, 95}, Qt::NoButton);
    // All edges moved by +10, -5. The request is not fed back, so the area stays put and the next
    // press still finds its corner at (300, 150).
    EXPECT_EQ(last(asked), QRect(QPoint(110, 45), QPoint(309, 144)));
    // On the bottom-right handle: only that corner.
    mouse(QEvent::MouseButtonPress, {300, 150}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {320, 160}, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {320, 160}, Qt::NoButton);
    EXPECT_EQ(last(asked), QRect(QPoint(100, 50), QPoint(319, 159)));
}

TEST_F(ScreenGeometry, TheFeedAcceptsAnAreaOnItsScreenAndTheEditorFollows) {
    ScreenCapture::Feed* feed = ScreenCapture::Controller::instance()->ensureFeed(0);
    feed->setScreen(0);
    const QSize screen = feed->screenPixelSize();
    ASSERT_GT(screen.width(), 300);
    feed->setCaptureAreaUnchecked(10, 10, 100, 50);
    ScreenGeometryScene scene;
    scene.setArea(feed->captureArea());
    QObject::connect(feed, &ScreenCapture::Feed::captureAreaChanged, &scene, &ScreenGeometryScene::setArea);
    QObject::connect(&scene, &ScreenGeometryScene::areaChanged, feed, &ScreenCapture::Feed::setCaptureArea);
    // All edges shift by 5, so the size stays 100 by 50. Both connections are direct within one
    // thread, so the feed's answer has reached setArea when this returns.
    scene.adjustArea(5, 5, 5, 5);
    EXPECT_EQ(scene.area, QRect(15, 15, 100, 50));
    EXPECT_EQ(scene.handleItems.at(size_t(0))->pos(), QPointF(15, 15));
    struct Refused {
        QRect area;
    } refused[] = {{QRect(QPoint(-1, 15), QPoint(114, 64))},
                   {QRect(QPoint(50, 15), QPoint(40, 64))},   // an edge dragged past the opposite one
                   {QRect(QPoint(15, 15), QPoint(screen.width() + 1, 64))}};
    for (const Refused& r : refused) {
        feed->setCaptureArea(r.area);
        EXPECT_EQ(scene.area, QRect(15, 15, 100, 50));
    }
    feed->setCaptureArea(QRect(QPoint(15, 15), QPoint(screen.width(), 64)));   // one past the last column is taken
    EXPECT_EQ(scene.area.right(), screen.width());
}

}  // namespace
