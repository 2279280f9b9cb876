// The plot view's zoom model: limits, steps, continuous zoom and damped pinches; pans scroll.
#include <gtest/gtest.h>

#include <QGestureEvent>
#include <QScrollBar>
#include <QSignalSpy>

#include "console/windows/tests/widget_test_application.h"
#include "vis/plot/plot_view.h"
#include "vis/plot/scene.h"
#include "vis/room.h"

namespace {

using namespace Plot;

// Each test gets a fresh 300 x 200 view on a 16 x 12 scene. The application has to exist before
// any widget, and the base scale is read last, once scene rectangle and widget size are set.
class PlotViewZoom : public testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        room = std::make_shared<Vis::Room>();
        room->built = true;
        plot = std::make_unique<Scene>(room);
        plot->setSceneRect(0, 0, 16, 12);   // a diagonal of 20
        widget = std::make_unique<View>(plot.get());
        widget->resize(300, 200);
        widget->readBaseScaleFactor();
    }
    void TearDown() override {
        // The view was built on a raw pointer to the scene, so it goes first.
        widget.reset();
        plot.reset();
    }
    std::shared_ptr<Vis::Room> room;
    std::unique_ptr<Scene> plot;
    std::unique_ptr<View> widget;
};

TEST_F(PlotViewZoom, RequestsAreLimitedToTheViewsRange) {
    struct Case {
        float request, effective;
    };
    // A request of 0 gives zoom 1, not the lower limit, while 0.1 is raised to 0.5 and 100 is cut
    // to 10.
    for (const Case& c : {Case{0, 1}, Case{0.1f, 0.5f}, Case{100, 10}, Case{3, 3}}) {
        widget->setScaleFactor(c.request, true);
        EXPECT_FLOAT_EQ(widget->scaleFactor, c.effective) << c.request;
        // Zoom is relative to the base scale, so the transform holds their product, equal on both
        // axes to keep the plot undistorted.
        EXPECT_FLOAT_EQ(float(widget->transform().m11()), c.effective * widget->baseScale);
        EXPECT_FLOAT_EQ(float(widget->transform().m22()), c.effective * widget->baseScale);
    }
    plot->setSceneRect(0, 0, 1.2, 1.6);   // a diagonal of 2: the limit is 1.5
    widget->readBaseScaleFactor();
    widget->setScaleFactor(100, true);
    EXPECT_FLOAT_EQ(widget->scaleFactor, 1.5f);
}

TEST_F(PlotViewZoom, TheSameRequestTwiceChangesNothingUnlessForced) {
    QSignalSpy spy(widget.get(), &View::scaleFactorChanged);
    widget->setScaleFactor(2, false);
    widget->setScaleFactor(2, false);
    EXPECT_EQ(spy.count(), 1);
    widget->setScaleFactor(2, true);
    EXPECT_EQ(spy.count(), 2);
    // An adjustment by 0 leaves the factor at 2, so it stays silent like an unforced repeat.
    widget->adjustScaleFactor(0);
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(PlotViewZoom, StepsContinuousZoomAndPinches) {
    struct Case {
        float from;
        int action;   // 1 bump up, -1 bump down, 2 adjust +500, -2 adjust -500, 3 pinch 1.3
        float to;
    };
    // Bumps land on powers of two rather than multiplying: 0.75 goes up to 1, 3 goes down to 2,
    // and 0.5 stays at the lower limit. A pinch of 1.3 keeps only a third of its excess over 1,
    // giving 1.1.
    for (const Case& c : {Case{1, 1, 2}, Case{0.75f, 1, 1}, Case{1.5f, 1, 2}, Case{2, 1, 4}, Case{1, -1, 0.5f},
                          Case{1.5f, -1, 1}, Case{3, -1, 2}, Case{0.5f, -1, 0.5f}, Case{1, 2, 2}, Case{2, -2, 1},
                          Case{1, 3, 1.1f}}) {
        widget->setScaleFactor(c.from, true);
        switch (c.action) {
            case 1: widget->bumpScaleFactor(true); break;
            case -1: widget->bumpScaleFactor(false); break;
            case 2: widget->adjustScaleFactor(500); break;
            case -2: widget->adjustScaleFactor(-500); break;
            default: {
                QPinchGesture pinch;
                pinch.setScaleFactor(1.3);
                QGestureEvent event({&pinch});
                QApplication::sendEvent(widget->viewport(), &event);
                break;
            }
        }
        EXPECT_NEAR(widget->scaleFactor, c.to, 1e-5) << "from " << c.from << " action " << c.action;
    }
}

// A pan gesture scrolls by its step, the new value truncated toward zero: a finger moving under a
// pixel per event still scrolls.
TEST_F(PlotViewZoom, PanGesturesScrollByTheirStep) {
    // Zoomed in far enough that both scroll bars can hold the starting values 50 and 40, which the
    // loop asserts.
    widget->setScaleFactor(8, true);
    struct Case {
        QPointF step;
        int h, v;
    };
    // The step is subtracted: 50 - 0.5 = 49.5 becomes 49 and 40 + 2.5 = 42.5 becomes 42. Rounding
    // to nearest would leave 39.75 at 40.
    for (const Case& c : {Case{{0.5, 0.25}, 49, 39}, Case{{3.7, -2.5}, 46, 42}, Case{{-1, 0}, 51, 40}}) {
        widget->setHScroll(50);
        widget->setVScroll(40);
        ASSERT_EQ(widget->horizontalScrollBar()->value(), 50);
        ASSERT_EQ(widget->verticalScrollBar()->value(), 40);
        auto* pan = new QPanGesture(widget.get());
        // A nonzero last offset separates the step from the total offset; scrolling by the total
        // would miss the expected values.
        pan->setLastOffset(QPointF(10, 10));
        pan->setOffset(QPointF(10, 10) + c.step);
        QGestureEvent event({pan});
        QApplication::sendEvent(widget->viewport(), &event);
        EXPECT_EQ(widget->horizontalScrollBar()->value(), c.h) << c.step.x();
        EXPECT_EQ(widget->verticalScrollBar()->value(), c.v) << c.step.y();
        EXPECT_EQ(widget->hScroll, c.h);
        delete pan;
    }
}

}  // namespace
