// The plot view's zoom model: limits, steps, continuous zoom and damped pinches.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "console/windows/tests/widget_test_application.h"
#include "vis/plot/plot_view.h"
#include "vis/plot/scene.h"
#include "vis/room.h"

namespace {

using namespace Plot;

class PlotViewZoom : public testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        room->built = true;
        scene.setSceneRect(0, 0, 16, 12);   // a diagonal of 20
        view.resize(300, 200);
        view.readBaseScaleFactor();
    }
    std::shared_ptr<Vis::Room> room = std::make_shared<Vis::Room>();
    Scene scene{room};
    View view{&scene};
};

TEST_F(PlotViewZoom, RequestsAreLimitedToTheViewsRange) {
    struct Case {
        float request, effective;
    };
    for (const Case& c : {Case{0, 1}, Case{0.1f, 0.5f}, Case{100, 10}, Case{3, 3}}) {
        view.setScaleFactor(c.request, true);
        EXPECT_FLOAT_EQ(view.scaleFactor, c.effective) << c.request;
        EXPECT_FLOAT_EQ(float(view.transform().m11()), c.effective * view.baseScale);
        EXPECT_FLOAT_EQ(float(view.transform().m22()), c.effective * view.baseScale);
    }
    scene.setSceneRect(0, 0, 1.2, 1.6);   // a diagonal of 2: the limit is 1.5
    view.readBaseScaleFactor();
    view.setScaleFactor(100, true);
    EXPECT_FLOAT_EQ(view.scaleFactor, 1.5f);
}

TEST_F(PlotViewZoom, TheSameRequestTwiceChangesNothingUnlessForced) {
    QSignalSpy spy(&view, &View::scaleFactorChanged);
    view.setScaleFactor(2, false);
    view.setScaleFactor(2, false);
    EXPECT_EQ(spy.count(), 1);
    view.setScaleFactor(2, true);
    EXPECT_EQ(spy.count(), 2);
    view.adjustScaleFactor(0);
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(PlotViewZoom, StepsContinuousZoomAndPinches) {
    struct Case {
        float from;
        int action;   // 1 bump up, -1 bump down, 2 adjust +500, -2 adjust -500, 3 pinch 1.3
        float to;
    };
    for (const Case& c : {Case{1, 1, 2}, Case{0.75f, 1, 1}, Case{1.5f, 1, 2}, Case{2, 1, 4}, Case{1, -1, 0.5f},
                          Case{1.5f, -1, 1}, Case{3, -1, 2}, Case{0.5f, -1, 0.5f}, Case{1, 2, 2}, Case{2, -2, 1},
                          Case{1, 3, 1.1f}}) {
        view.setScaleFactor(c.from, true);
        switch (c.action) {
            case 1: view.bumpScaleFactor(true); break;
            case -1: view.bumpScaleFactor(false); break;
            case 2: view.adjustScaleFactor(500); break;
            case -2: view.adjustScaleFactor(-500); break;
            default: view.applyPinch(1.3); break;
        }
        EXPECT_NEAR(view.scaleFactor, c.to, 1e-5) << "from " << c.from << " action " << c.action;
    }
}

}  // namespace
