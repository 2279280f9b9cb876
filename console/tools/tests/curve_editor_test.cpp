// The curve editor's scene: where new handles go, how drags are held to the range and to the
// neighbours, removal keeping two handles, stored curves shown stretched, the value cycle, and the
// record it builds (the table the engine gets).
#include "console/tools/curve_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <cstring>

#include "console/tools/tests/curve_record_hook.h"
#include "console/windows/tests/widget_test_application.h"
#include "core/show/show_records.h"

namespace {

struct SceneTest : ::testing::Test {
    // The application comes before the scene.
    struct App {
        App() {
            widget_test_application();
            connect_curve_record();
        }
    } application;
    CurveEditor::Scene scene;

    QPointF at(int i) const { return {scene.handles()[i]->x(), scene.handles()[i]->value()}; }
    void select_only(int i) {
        scene.clearSelection();
        scene.handles()[i]->setSelected(true);
    }
};

}  // namespace

TEST_F(SceneTest, NewHandlesGoToTheEndsThenTheMiddleThenBeforeTheSelectedOne) {
    scene.addHandle();
    scene.addHandle();
    scene.addHandle();
    ASSERT_EQ(scene.handles().size(), 3);
    EXPECT_EQ(at(0), QPointF(0, 0));
    EXPECT_EQ(at(1), QPointF(127.5, 32767.5));
    EXPECT_EQ(at(2), QPointF(255, 65535));
    EXPECT_TRUE(scene.handles()[1]->isSelected()) << "a new handle is selected";
    select_only(1);
    scene.addHandle();
    ASSERT_EQ(scene.handles().size(), 4);
    EXPECT_EQ(at(1), QPointF(63.75, 16383.75)) << "halfway to its predecessor";
}

TEST_F(SceneTest, DragsStayInRangeAndBetweenTheNeighbours) {
    scene.addHandle(QPointF(0, 0), 0);
    scene.addHandle(QPointF(100, 30000), 0);
    scene.addHandle(QPointF(200, 30000), 0);
    scene.addHandle(QPointF(255, 65535), 0);
    struct Case {
        int handle;
        QPointF to;   // scene coordinates: y = 65535 - value
        QPointF expected;
    } cases[] = {
        {0, {80, 65535 - 1000}, {0, 1000}},
        {3, {120, -500}, {255, 65535}},
        {1, {230, 70000}, {200, 0}},
        {1, {-20, 65535 - 40000}, {0, 40000}},
        {2, {150, 65535 - 20000}, {150, 20000}},
    };
    for (const Case& c : cases) {
        scene.requestHandleMove(scene.handles()[c.handle], c.to);
        EXPECT_EQ(at(c.handle), c.expected) << c.handle;
    }
}

TEST_F(SceneTest, RemovingKeepsTwoHandlesAndRespreadsTheRest) {
    scene.addHandle();
    scene.addHandle();
    scene.addHandle();
    for (Handle* h : scene.handles()) h->setSelected(true);
    scene.removeSelectedHandles();
    EXPECT_EQ(scene.handles().size(), 2);
    EXPECT_EQ(at(0).x(), 0);
    EXPECT_EQ(at(1).x(), 255);
}

TEST_F(SceneTest, StoredCurvesAreShownStretchedAndWithoutHandlesAsTheLine) {
    Curve c{};
    c.handle_count = 3;
    const uint16_t xs[3] = {10, 105, 200}, values[3] = {0, 20000, 65535};
    std::memcpy(c.handle_x, xs, sizeof xs);
    std::memcpy(c.handle_value, values, sizeof values);
    c.handle_bytes[1] = 1;
    std::strcpy(c.name, "Warm");
    scene.setCurve(c);
    ASSERT_EQ(scene.handles().size(), 3);
    EXPECT_EQ(at(0), QPointF(0, 0));
    EXPECT_EQ(at(1), QPointF(127.5, 20000));
    EXPECT_EQ(at(2), QPointF(255, 65535));
    EXPECT_EQ(scene.handles()[1]->cpt(), 1);
    EXPECT_EQ(scene.name(), "Warm");

    scene.setCurve(Curve{});
    ASSERT_EQ(scene.handles().size(), 2);
    EXPECT_EQ(at(0), QPointF(0, 0));
    EXPECT_EQ(at(1), QPointF(255, 65535));
    EXPECT_EQ(scene.name(), "");
}

// A curve that overshoots the top covers more than the grid; when it is replaced, the area it
// covered is repainted too, or its old line would stay on the screen.
TEST_F(SceneTest, ARebuiltCurveRepaintsWhereTheOldOneWas) {
    Curve spike{};
    spike.handle_count = 4;
    const uint16_t xs[4] = {0, 100, 110, 255}, values[4] = {0, 65535, 0, 0};
    std::memcpy(spike.handle_x, xs, sizeof xs);
    std::memcpy(spike.handle_value, values, sizeof values);
    spike.handle_bytes[1] = spike.handle_bytes[2] = 1;   // smooth through the spike
    scene.setCurve(spike);
    QCoreApplication::processEvents();
    CurveItem* curve = nullptr;
    for (QGraphicsItem* item : scene.items())
        if (auto* c = dynamic_cast<CurveItem*>(item)) curve = c;
    ASSERT_NE(curve, nullptr);
    const QRectF old = curve->boundingRect();
    ASSERT_LT(old.top(), -1000) << "the spike overshoots the top";

    select_only(1);
    QCoreApplication::processEvents();
    QSignalSpy changed(&scene, &QGraphicsScene::changed);
    scene.setSelectedY(0);   // the spike's top handle dragged to the bottom
    ASSERT_GT(curve->boundingRect().top(), old.top() + 1000) << "the flattened curve stays near the grid";
    ASSERT_TRUE(changed.wait(5000)) << "waited for the scene to report what it repaints";
    QRectF repainted;
    for (const QList<QVariant>& call : changed)
        for (const QRectF& r : call.at(0).value<QList<QRectF>>()) repainted |= r;
    EXPECT_LE(repainted.top(), old.top() + 1) << "the overshoot of the old curve is repainted";
}

TEST_F(SceneTest, TheValueCyclesThroughTheLineTheTopAndTheBottom) {
    scene.addHandle(QPointF(0, 0), 0);
    scene.addHandle(QPointF(127.5, 0), 0);
    scene.addHandle(QPointF(255, 60000), 0);
    select_only(1);
    QSignalSpy x(&scene, &CurveEditor::Scene::selectedXChanged), y(&scene, &CurveEditor::Scene::selectedYChanged);
    scene.emitSelectionValues();
    ASSERT_EQ(x.size(), 1);
    EXPECT_FLOAT_EQ(x.at(0).at(0).toFloat(), 0.5f);
    for (double expected : {30000.0, 65535.0, 0.0}) {
        scene.cycleSelectedY(false);
        EXPECT_EQ(at(1).y(), expected);
    }
    scene.cycleSelectedY(true);
    EXPECT_EQ(at(1).y(), 65535) << "with shift the other way round";
    EXPECT_FLOAT_EQ(y.last().at(0).toFloat(), 1.0f);
}

TEST_F(SceneTest, TheRecordHoldsTheSampledTableTheHandlesAndACutName) {
    scene.addHandle();
    scene.addHandle();
    scene.setName("Twenty characters!!!");
    const Curve c = scene.curve();
    EXPECT_EQ(c.point_count, 255);
    for (int i = 0; i <= 254; ++i) ASSERT_EQ(c.points[i], 257 * i) << i;
    EXPECT_EQ(c.points[255], 0) << "the engine reads 65535 beyond the count";
    EXPECT_EQ(c.handle_count, 2);
    EXPECT_EQ(c.handle_x[1], 255);
    EXPECT_EQ(c.handle_value[1], 65535);
    EXPECT_STREQ(c.name, "Twenty characte");

    for (int i = 0; i < 300; ++i) scene.addHandle(QPointF(100, 100), 1);
    EXPECT_EQ(scene.curve().handle_count, 256) << "more handles than the record holds are capped";
}

// The scene is the grid with its overhangs: 6% of the area beyond the outer lines on every side.
TEST_F(SceneTest, TheSceneIsTheGridWithItsOverhangs) {
    const QRectF r = scene.sceneRect();
    EXPECT_DOUBLE_EQ(r.left(), -0.06 * 255);
    EXPECT_DOUBLE_EQ(r.right(), 255 + 0.06 * 255);
    EXPECT_DOUBLE_EQ(r.top(), -0.06 * 65535);
    EXPECT_DOUBLE_EQ(r.bottom(), 65535 + 0.06 * 65535);
}

// Toggling the type with nothing selected changes no handle, yet still tells the window there is
// no selection, so its encoders follow.
TEST_F(SceneTest, TogglingTheTypeWithoutASelectionOnlyReportsTheEmptySelection) {
    scene.addHandle();
    scene.addHandle();
    scene.clearSelection();
    QSignalSpy has(&scene, &CurveEditor::Scene::hasSelectionChanged);
    scene.adjustSelectedType(0);
    ASSERT_EQ(has.size(), 1);
    EXPECT_FALSE(has.at(0).at(0).toBool());
    EXPECT_EQ(scene.handles()[0]->cpt(), scene.handles()[1]->cpt());
    select_only(0);
    const uint8_t before = scene.handles()[0]->cpt();
    scene.adjustSelectedType(0);
    EXPECT_NE(scene.handles()[0]->cpt(), before);
}
