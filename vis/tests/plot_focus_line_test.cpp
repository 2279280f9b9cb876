// The focus line on the plot: its handles follow the shared line and a drag writes the line back.
#include <gtest/gtest.h>

#include "console/windows/tests/widget_test_application.h"
#include "vis/focus_line.h"
#include "vis/plot/focus_line.h"
#include "vis/plot/scene.h"
#include "vis/room.h"

namespace {

using namespace Plot;

class PlotFocusLine : public testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        data()->resetData();
        room = std::make_shared<Vis::Room>();
        room->hasCvSelection = true;
        scene = std::make_unique<Scene>(room);
        scene->setSelectMode(SelectWholeFixtures);
        scene->setSelectMode(FocusSelectionOnLineHold);
    }
    void TearDown() override {
        scene.reset();
        data()->resetData();
    }
    static Vis::FocusLineData* data() { return vis_get_focus_line_data(); }
    std::shared_ptr<Vis::Room> room;
    std::unique_ptr<Scene> scene;
};

TEST_F(PlotFocusLine, TheLineLivesOnlyInItsModeAndKeepsTheDataActive) {
    ASSERT_NE(scene->focusLine, nullptr);
    EXPECT_EQ(data()->editors, 1);
    EXPECT_TRUE(data()->active);
    EXPECT_EQ(scene->focusLine->handle(0)->pos(), QPointF(-2.5, 0));
    EXPECT_EQ(scene->focusLine->handle(1)->pos(), QPointF(2.5, 0));
    scene->rebuild();
    ASSERT_NE(scene->focusLine, nullptr);
    EXPECT_EQ(data()->editors, 1);
    scene->setSelectMode(SelectWholeFixtures);
    EXPECT_EQ(scene->focusLine, nullptr);
    EXPECT_EQ(data()->editors, 0);
}

TEST_F(PlotFocusLine, DraggingHandlesWritesTheLine) {
    FocusLine* line = scene->focusLine;
    ASSERT_NE(line, nullptr);
    line->handleMoved(2, QPointF(10, 0));
    EXPECT_EQ(data()->position, QVector3D(10, 0, 0));
    EXPECT_FLOAT_EQ(data()->length, 5);
    EXPECT_EQ(line->handle(2)->pos(), QPointF(10, 0));   // placed again from the data
    data()->resetData();
    line->handleMoved(1, QPointF(0, 0));
    EXPECT_FLOAT_EQ(data()->yRotation, 180);
    EXPECT_FLOAT_EQ(data()->zRotation, 180);
    EXPECT_FLOAT_EQ(data()->length, 5);
    // The start dragged onto the end: no length, and both angles of the zero direction are 90.
    line->handleMoved(0, QPointF(5, 0));
    EXPECT_FLOAT_EQ(data()->length, 0);
    EXPECT_FLOAT_EQ(data()->yRotation, 90);
    EXPECT_FLOAT_EQ(data()->zRotation, 90);
}

// Seen in the frame of an attach object (turned and moved away from the room's origin), the line
// lies where the plot draws the room, and a drag along the plot moves it along the plot.
TEST_F(PlotFocusLine, InAnAttachObjectsFrameTheLineLiesAndMovesWithTheDrawing) {
    FocusLine* line = scene->focusLine;
    ASSERT_NE(line, nullptr);
    QMatrix4x4 turn, move;
    turn.rotate(90, 0, 1, 0);
    move.translate(-3, 0, 2);
    scene->projection.setAttachRotation(turn);
    scene->projection.setAttachTranslation(move);
    line->updatePos();
    const QMatrix4x4& full = scene->projection.fullMatrix;
    auto plotted = [&](const QVector3D& p) { return full.map(p).toPointF(); };
    auto near = [](QPointF a, QPointF b) { return QLineF(a, b).length() < 1e-4; };
    EXPECT_TRUE(near(line->handle(2)->pos(), plotted(data()->position)));
    EXPECT_TRUE(near(line->handle(0)->pos(), plotted(data()->lineStart)));
    EXPECT_TRUE(near(line->handle(1)->pos(), plotted(data()->lineEnd)));
    const QPointF before = line->handle(2)->pos();
    line->handleMoved(2, QPointF(1, 0.5));
    EXPECT_TRUE(near(plotted(data()->position), before + QPointF(1, 0.5)));
    EXPECT_TRUE(near(line->handle(2)->pos(), before + QPointF(1, 0.5)));
}

TEST_F(PlotFocusLine, AHandleNeverMovesByItself) {
    FocusLine* line = scene->focusLine;
    ASSERT_NE(line, nullptr);
    FocusLineHandle* centre = line->handle(2);
    const QPointF before = centre->pos();
    centre->setPos(before + QPointF(1, 0));   // what a drag asks
    EXPECT_EQ(data()->position, QVector3D(1, 0, 0));
    EXPECT_EQ(centre->pos(), QPointF(1, 0));  // where the data put it, not where the drag wanted
}

}  // namespace
