// The stage plot of the live room: what each filter and elevation draws, clicks and rubber bands
// selecting console heads, design-mode drags moving layout items with undo, and the painted plot.
#include <gtest/gtest.h>

#include <algorithm>

#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "console/windows/tests/widget_test_application.h"
#include "core/show/channel_slots.h"
#include "core/show/layout_items.h"
#include "core/show/patch_window.h"
#include "core/show/selection.h"
#include "vis/fixture.h"
#include "vis/plot/items.h"
#include "vis/plot/outlines.h"
#include "vis/plot/plot_view.h"
#include "vis/plot/scene.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/room_update.h"
#include "vis/tests/vis_test_support.h"

namespace {

using namespace Plot;

// The text's own rectangle (a label's bounding rectangle is its place in its parent's units).
QRectF text_rect(const LabelItem& label) { return label.QGraphicsSimpleTextItem::boundingRect(); }

class PlotScene : public VisShowTest {
protected:
    std::shared_ptr<Vis::Room> live;
    std::unique_ptr<Scene> scene;
    uint32_t truss = 0;
    uint32_t heads[5] = {};
    void SetUp() override {
        widget_test_application();
        VisShowTest::SetUp();
        Personality* dimmer = make_type("Dim", {0});
        // Four flown heads at x 0..3 on a truss, one on the floor.
        truss = create_layout_object(kind_truss, 0x10002, "Truss");
        LayoutItem* t = find_layout_item(truss);
        t->length = 4, t->width = 0.3f, t->height = 0.3f;
        set_layout_item_position(t, 1.5f, 5.3f, 0, 0, 0, 0);
        for (uint32_t k = 0; k < 5; ++k) {
            patch(1 + k, 1 + k, dimmer);
            heads[k] = place_head(1 + k, k < 4 ? float(k) : 1.5f, k < 4 ? 5.f : 0.2f, k < 4 ? 0.f : 2.f);
            set_layout_item_parent(find_layout_item(heads[k]), k < 4 ? truss : 0);
        }
        live = vis_get_room(0);
        vis_update_rooms();
        scene = std::make_unique<Scene>(live);
        scene->setTheme(ThemeScreen);
        scene->setSelectMode(SelectWholeFixtures);
        scene->roomHasBeenCreated();
    }
    void TearDown() override {
        scene.reset();
        deselect_all_and_update();
        live.reset();
        VisShowTest::TearDown();
    }
    static void send(Scene& s, QEvent::Type type, QPointF at, QPointF down, Qt::MouseButtons buttons = Qt::LeftButton) {
        QGraphicsSceneMouseEvent e(type);
        e.setScenePos(at);
        e.setButtonDownScenePos(Qt::LeftButton, down);
        e.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
        e.setButtons(buttons);
        QApplication::sendEvent(&s, &e);
    }
    static std::vector<uint32_t> selected_channels() {
        std::vector<uint32_t> out;
        for (uint32_t n = 0; ChannelSlot* s = nth_selected_head(n); ++n) out.push_back(s->channel);
        return out;
    }
};

TEST_F(PlotScene, TheFilterAndElevationChooseTheItems) {
    struct Case {
        uint16_t filterAndElevation;
        int fixtures;
        int objects;
    };
    for (const Case& c : {Case{0x0000, 5, 6}, Case{0x0001, 4, 5}, Case{0x0002, 1, 1}, Case{0x0104, 4, 5}, Case{0x0907, 5, 6}}) {
        scene->setFilterAndElevation(c.filterAndElevation);
        int objects = 0;
        for (QGraphicsItem* i : scene->items()) objects += i->type() == PlotObjectItemType;
        EXPECT_EQ(scene->fixtureItemCount(), c.fixtures) << std::hex << c.filterAndElevation;
        EXPECT_EQ(objects, c.objects) << std::hex << c.filterAndElevation;
    }
    EXPECT_EQ(scene->filter, FilterAll);
    EXPECT_EQ(scene->elevation, ElevationPlan);
    scene->setFilterAndElevation(0x0304);
    EXPECT_EQ(scene->elevation, ElevationCustom);
    EXPECT_EQ(scene->title, QStringLiteral("Attach Object: Truss"));
}

TEST_F(PlotScene, ElevationsPlaceTheHeadsAndTitlesFollow) {
    EXPECT_EQ(scene->title, QStringLiteral("All Plan"));
    ObjectItem* third = scene->itemForObject(heads[2]);
    ASSERT_NE(third, nullptr);
    EXPECT_NEAR(third->pos().x(), 2, 1e-4);
    scene->setElevation(ElevationFront);
    third = scene->itemForObject(heads[2]);
    EXPECT_NEAR(third->pos().x(), 2, 1e-4);
    EXPECT_LT(third->pos().y(), -4);   // height goes up the page
    EXPECT_EQ(scene->title, QStringLiteral("All Front"));
    scene->setView(ViewRiggingSide);
    EXPECT_EQ(scene->title, QStringLiteral("Rigging Side Elevation"));
    EXPECT_TRUE(scene->showDatum);
    scene->setView(ViewPosition);
    scene->setView(ViewFront);
    EXPECT_EQ(scene->filter, FilterAll);
    EXPECT_EQ(scene->elevation, ElevationFront);
    scene->setFilter(FilterAttachObject);
    scene->setFilter(FilterAll);
    EXPECT_EQ(scene->elevation, ElevationFront);
    // Custom is only for an attach object: elsewhere it is the plan.
    scene->setElevation(ElevationCustom);
    EXPECT_EQ(scene->elevation, ElevationPlan);
}

// A truss is labelled with its name, and in the rigging views with its trim height too.
TEST_F(PlotScene, ATrussCarriesItsNameAndInTheRiggingViewsItsTrim) {
    const auto truss_label = [&] {
        ObjectItem* item = scene->itemForObject(truss);
        return item ? item->label->text().toStdString() : std::string("(no item)");
    };
    scene->setView(ViewFront);
    EXPECT_EQ(truss_label(), "Truss");
    scene->setView(ViewRiggingSide);
    const std::string rigging = truss_label();
    EXPECT_EQ(rigging.rfind("Truss Trim : ", 0), 0u) << rigging;
    EXPECT_EQ(rigging.substr(rigging.size() - 1), "m") << rigging;
    scene->setView(ViewFront);
    EXPECT_EQ(truss_label(), "Truss");
}

// Printed with the drawing, the selection numbers on a multi-element fixture that the page shows
// upside down are turned half round with it, so they read upright as its own label does.
TEST(PlotHeadLabels, TurnWithAFixtureThePageShowsUpsideDown) {
    widget_test_application();
    auto room = std::make_shared<Vis::Room>();
    Vis::FixtureSpec spec;
    spec.type = 0x1200, spec.style = 7;
    spec.headWidth = 0.9f, spec.headHeight = 0.2f, spec.headDepth = 0.3f;
    spec.columns = 3, spec.rows = 1;
    std::unique_ptr<Vis::Fixture> made = Vis::createFixture(spec);
    ASSERT_TRUE(made);
    // Three cells in a row, as the room gives a three-cell head.
    for (uint32_t i = 0; i < 3; ++i) {
        made->setElement(i, Vis::LensSpec{}, Vis::AttributeState{});
        made->elements[i].cellPositions = {QVector3D(0.3f * (float(i) - 1), 0, 0)};
        made->elements[i].lensRadius = 0.1f;
    }
    made->itemId = 5;
    Vis::Fixture* fixture = made.get();
    room->objects[5] = std::move(made);
    for (uint32_t i = 1; i <= 3; ++i) {
        ASSERT_NE(fixture->elementByNumber(i), nullptr);
        fixture->elementByNumber(i)->flags = 3;
        fixture->elementByNumber(i)->selectionNumber = i;
    }
    Scene scene(room);
    scene.setDisplayMode(DisplaySelectionOrder);
    ASSERT_TRUE(scene.transformText);
    for (const bool upsideDown : {false, true}) {
        fixture->worldRotation.setToIdentity();
        if (upsideDown) fixture->worldRotation.rotate(135, 0, 1, 0);   // facing back up the page
        std::unique_ptr<ObjectItem> item(createObjectItem(*fixture, scene.projection));
        ASSERT_EQ(fixture->labelFlipped != 0, upsideDown);
        scene.addItem(item.get());
        item->updateLabelFont();
        int heads = 0;
        for (QGraphicsItem* child : item->childItems()) {
            if (child->type() != PlotHeadItemType) continue;
            auto* head = static_cast<HeadItem*>(child);
            head->updateLabelFont();
            head->refreshLook();
            ++heads;
            EXPECT_TRUE(head->label->isVisible()) << upsideDown;
            EXPECT_EQ(head->label->rotation(), upsideDown ? 180 : 0) << upsideDown;
        }
        EXPECT_EQ(heads, 3) << upsideDown;
        scene.removeItem(item.get());
    }
}

// A head that is no longer selected shows no order number, also after the labels are placed again
// (as every zoom of the view does).
TEST(PlotHeadLabels, ADeselectedHeadShowsNoOrderNumberAfterTheLabelsArePlaced) {
    widget_test_application();
    auto room = std::make_shared<Vis::Room>();
    Vis::FixtureSpec spec;
    spec.type = 0x1200, spec.style = 7;
    spec.headWidth = 0.9f, spec.headHeight = 0.2f, spec.headDepth = 0.3f;
    spec.columns = 3, spec.rows = 1;
    std::unique_ptr<Vis::Fixture> made = Vis::createFixture(spec);
    ASSERT_TRUE(made);
    for (uint32_t i = 0; i < 3; ++i) {
        made->setElement(i, Vis::LensSpec{}, Vis::AttributeState{});
        made->elements[i].cellPositions = {QVector3D(0.3f * (float(i) - 1), 0, 0)};
        made->elements[i].lensRadius = 0.1f;
    }
    made->itemId = 5;
    Vis::Fixture* fixture = made.get();
    room->objects[5] = std::move(made);
    Scene scene(room);
    scene.setDisplayMode(DisplaySelectionOrder);
    std::unique_ptr<ObjectItem> item(createObjectItem(*fixture, scene.projection));
    scene.addItem(item.get());
    std::vector<HeadItem*> heads;
    for (QGraphicsItem* child : item->childItems())
        if (child->type() == PlotHeadItemType) heads.push_back(static_cast<HeadItem*>(child));
    ASSERT_EQ(heads.size(), 3u);
    for (uint32_t i = 1; i <= 3; ++i) fixture->elementByNumber(i)->flags = 3, fixture->elementByNumber(i)->selectionNumber = i;
    for (HeadItem* h : heads) h->refreshLook();
    ASSERT_TRUE(heads[0]->label->isVisible());
    ASSERT_FALSE(heads[0]->label->text().isEmpty());
    for (uint32_t i = 1; i <= 3; ++i) fixture->elementByNumber(i)->flags = 1;
    for (HeadItem* h : heads) h->refreshLook();
    scene.centreTextLabels();
    for (HeadItem* h : heads)
        EXPECT_TRUE(!h->label->isVisible() || h->label->text().isEmpty()) << h->label->text().toStdString();
    scene.removeItem(item.get());
}

// The scene finds a label where its text is drawn, scaled with the drawing or at screen size, so
// a repaint of any part of the text draws it again.
TEST(PlotHeadLabels, TheSceneFindsALabelWhereItsTextIsDrawn) {
    widget_test_application();
    auto room = std::make_shared<Vis::Room>();
    Vis::FixtureSpec spec;
    spec.type = 0x200, spec.style = 7;
    spec.headWidth = 2, spec.headHeight = 0.5f, spec.headDepth = 0.5f;
    std::unique_ptr<Vis::Fixture> made = Vis::createFixture(spec);
    ASSERT_TRUE(made);
    made->itemId = 5;
    made->headNumber = 12345;
    Vis::Fixture* fixture = made.get();
    room->objects[5] = std::move(made);
    Scene scene(room);
    View view(&scene);
    view.resize(400, 200);
    view.setTransform(QTransform::fromScale(100, 100));
    std::unique_ptr<ObjectItem> item(createObjectItem(*fixture, scene.projection));
    scene.addItem(item.get());
    for (const bool scaled : {true, false}) {
        scene.setTransformText(scaled);
        item->updateLabelFont();
        item->refreshLook();
        scene.centreTextLabels();
        ASSERT_TRUE(item->label->isVisible()) << scaled;
        // A pixel of the text towards its right end, in the view and in the scene.
        const QRectF text = item->label->deviceTransform(view.viewportTransform()).mapRect(text_rect(*item->label));
        const QPoint pixel(int(text.left() + text.width() * 0.8), int(text.center().y()));
        const QList<QGraphicsItem*> found = view.items(QRect(pixel, QSize(2, 2)));
        EXPECT_TRUE(found.contains(item->label)) << scaled;
    }
    scene.removeItem(item.get());
}

// Screen-sized text on a long, thin fixture (a batten seen from above) hides while the fixture is
// thinner on screen than 0.6 of the text's height, however long it is.
TEST(PlotHeadLabels, ScreenSizedTextHidesOnAFixtureTooThinForIt) {
    widget_test_application();
    auto room = std::make_shared<Vis::Room>();
    Vis::FixtureSpec spec;
    spec.type = 0x200, spec.style = 7;
    spec.headWidth = 2, spec.headHeight = 0.1f, spec.headDepth = 0.1f;
    std::unique_ptr<Vis::Fixture> made = Vis::createFixture(spec);
    ASSERT_TRUE(made);
    made->itemId = 5;
    made->headNumber = 12;
    Vis::Fixture* fixture = made.get();
    room->objects[5] = std::move(made);
    Scene scene(room);
    View view(&scene);
    view.resize(400, 200);
    // Placed first before the view is zoomed, as a plot is built before its view is fitted.
    scene.setTransformText(false);
    std::unique_ptr<ObjectItem> item(createObjectItem(*fixture, scene.projection));
    scene.addItem(item.get());
    item->updateLabelFont();
    item->refreshLook();
    ASSERT_EQ(item->label->text(), QStringLiteral("12"));
    const QRectF symbol = item->outline->path().boundingRect();
    ASSERT_GT(symbol.width(), 8 * symbol.height());
    const double text_height = text_rect(*item->label).height();
    struct Zoom {
        double symbol_heights_of_text;   // the symbol's height on screen, in text heights
        bool shown;
    };
    for (const Zoom z : {Zoom{0.3, false}, Zoom{3, true}}) {
        const double pixels_per_metre = z.symbol_heights_of_text * text_height / symbol.height();
        view.setTransform(QTransform::fromScale(pixels_per_metre, pixels_per_metre));
        scene.centreTextLabels();
        EXPECT_EQ(item->label->isVisible(), z.shown) << z.symbol_heights_of_text;
    }
    scene.removeItem(item.get());
}

// A label moved off the fixture's centre: scaled with the drawing its text is centred on the
// point opposite the offset, kept at screen size it is centred on the offset point itself.
TEST(PlotHeadLabels, AnOffsetLabelIsCentredByItsTextMode) {
    widget_test_application();
    auto room = std::make_shared<Vis::Room>();
    Vis::FixtureSpec spec;
    spec.type = 0x200, spec.style = 7;
    spec.headWidth = 2, spec.headHeight = 0.5f, spec.headDepth = 0.5f;
    std::unique_ptr<Vis::Fixture> made = Vis::createFixture(spec);
    ASSERT_TRUE(made);
    made->itemId = 5;
    made->headNumber = 12;
    Vis::Fixture* fixture = made.get();
    room->objects[5] = std::move(made);
    Scene scene(room);
    View view(&scene);
    view.resize(400, 200);
    view.setTransform(QTransform::fromScale(100, 100));
    std::unique_ptr<ObjectItem> item(createObjectItem(*fixture, scene.projection));
    scene.addItem(item.get());
    const QPointF offset(0.5, -0.2);
    item->setLabelOffset(offset);
    for (const bool scaled : {true, false}) {
        scene.setTransformText(scaled);
        item->updateLabelFont();
        item->refreshLook();
        scene.centreTextLabels();
        ASSERT_EQ(item->label->text(), QStringLiteral("12"));
        ASSERT_TRUE(item->label->isVisible()) << scaled;
        // Where the text shows in the view's pixels, and where it should be centred.
        const QRectF shown = item->label->deviceTransform(view.viewportTransform()).mapRect(text_rect(*item->label));
        const QPointF anchor = view.viewportTransform().map(item->mapToScene(scaled ? -offset : offset));
        EXPECT_NEAR(shown.center().x(), anchor.x(), 1.0) << scaled;
        EXPECT_NEAR(shown.center().y(), anchor.y(), 1.0) << scaled;
    }
    scene.removeItem(item.get());
}

TEST(PlotScenePoints, ClicksMapBackThroughTheWholeProjection) {
    widget_test_application();
    struct Case {
        bool landscape;
        bool attached;
        QVector3D room;
    };
    for (const Case& c : {Case{false, false, {1, 0, 3}}, Case{true, false, {1, 0, 3}}, Case{false, true, {2, 5, -1}},
                          Case{true, true, {-4, 5, 2}}}) {
        Scene s(nullptr);
        s.setLandscape(c.landscape);
        if (c.attached) {
            // A truss at (1, 5, 0) turned 90 degrees about the vertical: its own frame.
            QMatrix4x4 turn;
            turn.rotate(90, 0, 1, 0);
            QMatrix4x4 shift;
            shift.translate(-1, -5, 0);
            s.projection.setAttachRotation(turn.inverted());
            s.projection.setAttachTranslation(shift);
        }
        const QVector3D plotted = s.projection.fullMatrix.map(c.room);
        const QVector3D back = s.planeToRoomPoint(QPointF(plotted.x(), plotted.y()));
        // The plot's own depth axis is lost; the two plot axes come back exactly.
        const QVector3D again = s.projection.fullMatrix.map(back);
        EXPECT_NEAR(again.x(), plotted.x(), 1e-5) << c.landscape << c.attached;
        EXPECT_NEAR(again.y(), plotted.y(), 1e-5) << c.landscape << c.attached;
        const QVector3D moved = s.planeToRoomDirection(QVector3D(1, 0, 0));
        const QVector3D seen = s.projection.viewAttachMatrix.mapVector(moved);
        EXPECT_NEAR(seen.x(), 1, 1e-5);
        EXPECT_NEAR(seen.y(), 0, 1e-5);
    }
}

TEST_F(PlotScene, TheSceneRectangleKeepsItsMargins) {
    Scene empty(nullptr);
    empty.resetSceneRect();
    EXPECT_EQ(empty.sceneRect(), QRectF(-0.35, -0.35, 0.7, 0.7));
    empty.setIncludeDatumInRect(false);
    EXPECT_EQ(empty.sceneRect(), QRectF(-0.3, -0.3, 0.6, 0.6));
    auto* wide = new QGraphicsRectItem(0, 0, 10, 2);
    wide->setPen(Qt::NoPen);
    empty.addItem(wide);
    empty.resetSceneRect();
    EXPECT_EQ(empty.sceneRect(), QRectF(-0.5, -0.3, 11, 2.6));
}

TEST_F(PlotScene, ARubberBandSelectsHeadsLeftToRight) {
    scene->setFilter(FilterFlown);
    // Drawn from the right, so the band meets the heads in the order 3, 2, 1.
    send(*scene, QEvent::GraphicsSceneMousePress, {3.4, -0.5}, {3.4, -0.5});
    send(*scene, QEvent::GraphicsSceneMouseMove, {2.6, 0.4}, {3.4, -0.5});
    vis_update_rooms();
    send(*scene, QEvent::GraphicsSceneMouseMove, {0.6, 0.4}, {3.4, -0.5});
    EXPECT_TRUE(scene->rubberBandActive);
    send(*scene, QEvent::GraphicsSceneMouseRelease, {0.6, 0.4}, {3.4, -0.5}, Qt::NoButton);
    EXPECT_FALSE(scene->rubberBandActive);
    EXPECT_EQ(selected_channels(), (std::vector<uint32_t>{2, 3, 4}));
    // A click on the first head toggles it in.
    send(*scene, QEvent::GraphicsSceneMousePress, {0, 0}, {0, 0});
    send(*scene, QEvent::GraphicsSceneMouseRelease, {0, 0}, {0, 0}, Qt::NoButton);
    EXPECT_EQ(count_selected_heads(), 1u);
    EXPECT_EQ(selected_channels().front(), 1u);
}

TEST_F(PlotScene, ADragMovesTheLayoutItemAndUndoPutsItBack) {
    scene->setSelectMode(SelectItems);
    ObjectItem* floor_head = scene->itemForObject(heads[4]);
    ASSERT_NE(floor_head, nullptr);
    floor_head->setSelected(true);
    const QPointF at = floor_head->pos();
    send(*scene, QEvent::GraphicsSceneMousePress, at, at);
    send(*scene, QEvent::GraphicsSceneMouseMove, at + QPointF(1, 0.5), at);
    send(*scene, QEvent::GraphicsSceneMouseRelease, at + QPointF(1, 0.5), at, Qt::NoButton);
    LayoutItem* item = find_layout_item(heads[4]);
    EXPECT_NEAR(item->x, 2.5, 1e-4);
    EXPECT_NEAR(item->z, 2.5, 1e-4);
    EXPECT_NEAR(item->y, 0.2, 1e-4);
    EXPECT_TRUE(scene->undoAvailable());
    scene->undo();
    EXPECT_NEAR(item->x, 1.5, 1e-4);
    EXPECT_NEAR(item->z, 2, 1e-4);
    EXPECT_TRUE(scene->redoAvailable());
    scene->redo();
    EXPECT_NEAR(item->x, 2.5, 1e-4);
    // A new show empties the stack: its moves belong to another show's items.
    Q_EMIT live->newShowFile();
    EXPECT_FALSE(scene->undoAvailable());
    EXPECT_FALSE(scene->redoAvailable());
}

// A truss and a pipe measured from their end, standing at the origin without rotation: the room
// puts their centre half a length along and half a height down, and the plot draws them there
// (a placement equal to the defaults once left them centred on the origin).
TEST_F(PlotScene, EndMeasuredRiggingAtTheOriginStandsWhereItIsMeasured) {
    const struct {
        uint16_t kind;
        uint32_t model;
        float length;
    } rigging[] = {{kind_truss, 0x10001, 4}, {kind_pipe, 0x20001, 3}};
    for (const auto& r : rigging) {
        SCOPED_TRACE(r.model);
        const uint32_t id = create_layout_object(r.kind, r.model, "At the origin");
        LayoutItem* item = find_layout_item(id);
        ASSERT_NE(item, nullptr);
        item->length = r.length;
        set_layout_item_position(item, 0, 0, 0, 0, 0, 0);
        vis_update_rooms();
        scene->roomHasBeenCreated();
        const Vis::RoomObject* o = live->object(id);
        ASSERT_NE(o, nullptr);
        const float height = o->size.y();
        EXPECT_NEAR(o->worldCentre.x(), r.length / 2, 1e-5);
        EXPECT_NEAR(o->worldCentre.y(), -height / 2, 1e-5);
        EXPECT_NEAR(o->worldCentre.z(), 0, 1e-5);
        ObjectItem* drawn = scene->itemForObject(id);
        ASSERT_NE(drawn, nullptr);
        const QVector3D at = scene->projection.fullMatrix.map(o->worldCentre);
        const QPointF centre = drawn->outline->sceneBoundingRect().center();
        EXPECT_NEAR(centre.x(), at.x(), 0.05) << "plotted at " << centre.x() << "," << centre.y();
        EXPECT_NEAR(centre.y(), at.y(), 0.05) << "plotted at " << centre.x() << "," << centre.y();
    }
}

TEST_F(PlotScene, DraggingATrussWithItsHeadsRecordsOnlyTheTruss) {
    scene->setSelectMode(SelectItems);
    ObjectItem* t = scene->itemForObject(truss);
    ASSERT_NE(t, nullptr);
    t->setSelected(true);
    scene->itemForObject(heads[1])->setSelected(true);
    const QPointF at = t->pos() + QPointF(-1, 0);   // between the first two heads
    send(*scene, QEvent::GraphicsSceneMousePress, at, at);
    send(*scene, QEvent::GraphicsSceneMouseMove, at + QPointF(1, 0), at);
    send(*scene, QEvent::GraphicsSceneMouseRelease, at + QPointF(1, 0), at, Qt::NoButton);
    ASSERT_EQ(scene->undoStack.size(), 1u);
    EXPECT_EQ(scene->undoStack[0]->ids, std::vector<int>{int(truss)});
    EXPECT_NEAR(find_layout_item(heads[1])->x, 2, 1e-4);   // carried by the truss, once
}

TEST_F(PlotScene, HeadPositionsGiveOneEntryPerChannel) {
    scene->setFilter(FilterFlown);
    const std::vector<HeadPlotPosition> p = scene->headPositions();
    ASSERT_EQ(p.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(p[size_t(k)].channel, k + 1);
        EXPECT_NEAR(p[size_t(k)].x, k, 1e-4);
        EXPECT_NEAR(p[size_t(k)].y, 0, 1e-4);
    }
}

TEST_F(PlotScene, DisplayModesSetTheLabels) {
    ObjectItem* first = scene->itemForObject(heads[0]);
    EXPECT_EQ(first->label->text(), QStringLiteral("1"));
    scene->setDisplayMode(DisplayDmxAddresses);
    EXPECT_EQ(first->label->text(), QStringLiteral("1-1"));
    scene->setDisplayMode(7);
    EXPECT_EQ(scene->displayMode, DisplayDmxAddresses);
}

// Head numbers scaled with the drawing are centred on their symbol at a hundredth of their font
// size, however long; screen-sized labels hide while the symbol is too small on screen to carry them.
TEST_F(PlotScene, LabelsAreCentredOnTheirSymbol) {
    Personality* dimmer = make_type("Dim", {0});
    patch(20, 101, dimmer);
    patch(21, 12345, dimmer);
    place_head(20, 6, 5, 0);
    place_head(21, 7, 5, 0);
    vis_update_rooms();
    scene->roomHasBeenCreated();
    ObjectItem* head = nullptr;
    for (const char* number : {"101", "12345"}) {
        for (QGraphicsItem* i : scene->items())
            if (auto* o = dynamic_cast<ObjectItem*>(i); o && o->label->text() == QLatin1String(number)) head = o;
        ASSERT_NE(head, nullptr) << number;
        const QRectF symbol = head->outline->sceneBoundingRect();
        const QRectF text = head->label->sceneTransform().mapRect(text_rect(*head->label));
        ASSERT_GT(symbol.width(), 0);
        EXPECT_TRUE(head->label->isVisible());
        EXPECT_DOUBLE_EQ(head->label->scale(), 0.01) << number;
        EXPECT_NEAR(text.width(), text_rect(*head->label).width() / 100, 1e-6) << number;
        const QPointF anchor = head->mapToScene(-head->label->labelOffset);
        EXPECT_NEAR(text.center().x(), anchor.x(), 1e-3) << number;
        EXPECT_NEAR(text.center().y(), anchor.y(), 1e-3) << number;
        // The item's bounds take in the label's place.
        EXPECT_TRUE(head->boundingRect().contains(head->label->labelBounds)) << number;
    }

    const QRectF symbol = head->outline->sceneBoundingRect();
    View view(scene.get());
    view.resize(400, 200);
    scene->setTransformText(false);
    struct Zoom {
        double pixels_per_metre;
        bool shown;
    };
    const double text_height = text_rect(*head->label).height();
    for (const Zoom z : {Zoom{0.3 * text_height / symbol.height(), false}, Zoom{3 * text_height / symbol.height(), true}}) {
        view.setTransform(QTransform::fromScale(z.pixels_per_metre, z.pixels_per_metre));
        scene->centreTextLabels();
        EXPECT_EQ(head->label->isVisible(), z.shown) << z.pixels_per_metre;
    }
}

TEST_F(PlotScene, TheViewPaintsTheThemeAndTheSelection) {
    select_head_and_update(3, false);
    vis_update_rooms();
    scene->setFilter(FilterFlown);
    View view(scene.get());
    view.resize(400, 200);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scene->setTransformText(false);
    view.readBaseScaleFactor();
    const QImage image = view.grab().toImage();
    const QPoint selected = view.mapFromScene(QPointF(2, 0));
    const QPoint corner(3, 3);
    EXPECT_EQ(QColor(image.pixel(corner)), QColor(0, 0, 0));
    // The outline of the selected head (red) crosses its row near the centre, read a few pixels
    // below the datum line that runs through the heads' centres.
    bool red = false, grey = false;
    const QPoint other = view.mapFromScene(QPointF(1, 0));
    for (int dx = -20; dx <= 20; ++dx) {
        const QColor s(image.pixel(selected + QPoint(dx, 3)));
        red |= s.red() > 200 && s.green() < 60 && s.blue() < 60;
        const QColor c(image.pixel(other + QPoint(dx, 3)));
        grey |= c.red() > 100 && c.red() == c.green() && c.green() == c.blue();
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(grey);
}

// The test show's flown plan as the reports print it, against its golden image: at most 1% of
// the pixels may differ by more than 64 in a channel (anti-aliasing and text rasterising).
TEST_F(PlotScene, TheTestShowsPlanMatchesItsGoldenImage) {
    scene->setTheme(ThemePrint);
    scene->setView(ViewFlownPlan);
    QImage image(480, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene->render(&painter, QRectF(0, 0, 480, 160), scene->sceneRect(), Qt::KeepAspectRatio);
    }
    const QString golden = QStringLiteral(CORVANE_VIS_GOLDEN "/plot_flown_plan.png");
    if (qEnvironmentVariableIsSet("CORVANE_UPDATE_GOLDEN")) {
        ASSERT_TRUE(image.save(golden));
    }
    const QImage expected(golden);
    ASSERT_FALSE(expected.isNull()) << golden.toStdString();
    ASSERT_EQ(expected.size(), image.size());
    int differing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor a(image.pixel(x, y)), b(expected.pixel(x, y));
            differing += std::abs(a.red() - b.red()) > 64 || std::abs(a.green() - b.green()) > 64 || std::abs(a.blue() - b.blue()) > 64;
        }
    EXPECT_LE(differing, image.width() * image.height() / 100);
    // And it is a drawing: the truss and the heads are there in dark grey.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 160;
    EXPECT_GT(dark, 200);
}

}  // namespace

namespace {

// Columns of the frame's top band that hold the frame colour at a row, left to right.
std::vector<int> tick_columns(const QImage& image, int row, int from, int to) {
    std::vector<int> columns;
    for (int x = from; x < to; ++x)
        if (image.pixelColor(x, row) == QColor(140, 140, 140)) columns.push_back(x);
    return columns;
}

}  // namespace

// The printed ruler: major ticks every metre at 40 units a metre with half-metre minor ticks, a
// label beside each major tick, a datum square where the axes cross, and the plot clipped inside.
TEST(PlotSceneFrame, TheRulerTicksLabelsAndClipsInsideTheFrame) {
    widget_test_application();
    Scene s(nullptr);
    s.setTheme(ThemePrint);
    s.setFrameWidth(20);
    s.setLocusSize(8);
    QImage image(440, 340, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QFont font("Liberation Sans");
    font.setPixelSize(8);
    painter.setFont(font);
    const QRectF target(0, 0, 440, 340);
    const QRectF area(-5.5, -4.25, 11, 8.5);   // 40 units a metre both ways
    s.drawFrame(&painter, target, area, QPointF(40, 40));
    EXPECT_TRUE(painter.hasClipping());
    EXPECT_EQ(painter.clipBoundingRect().toRect(), QRect(20, 20, 400, 300));
    s.drawDatum(&painter, target, area, QPointF(40, 40));
    painter.end();

    // Minor ticks (rows 10-20 only) every 20 units, majors (from row 0) every 40, at the metres.
    const std::vector<int> all = tick_columns(image, 15, 21, 419);
    const std::vector<int> majors = tick_columns(image, 3, 21, 419);
    ASSERT_FALSE(majors.empty());
    for (size_t i = 1; i < majors.size(); ++i) {
        EXPECT_EQ(majors[i] - majors[i - 1], 40);
        EXPECT_NE(std::find(all.begin(), all.end(), majors[i] - 20), all.end()) << "a minor tick half way";
    }
    EXPECT_EQ(std::find(majors.begin(), majors.end(), 200), majors.end()) << "a minor tick reaches only half the band";
    // The metre 0 lies 5.5 m from the left edge: column 220, with "0" drawn just right of it.
    EXPECT_NE(std::find(majors.begin(), majors.end(), 220), majors.end());
    int label_ink = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 224; x < 236; ++x) label_ink += qGray(image.pixel(x, y)) < 250;
    EXPECT_GT(label_ink, 3);
    // The datum crosses at (220, 170) with its locus square of 8.
    EXPECT_EQ(image.pixelColor(216, 166), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(224, 174), QColor(0, 0, 0));

    // No frame width: nothing drawn, no clip.
    s.setFrameWidth(0);
    QImage blank(100, 100, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    QPainter quiet(&blank);
    s.drawFrame(&quiet, QRectF(0, 0, 100, 100), area, QPointF(40, 40));
    EXPECT_FALSE(quiet.hasClipping());
    quiet.end();
    EXPECT_EQ(blank.pixelColor(0, 0), QColor(Qt::white));
}

// The four flown heads make a wide plan; a square page counts as upright, so the plan is turned
// to lie along its height.
TEST_F(PlotScene, ASquarePageTurnsAWidePlotUpright) {
    const QRectF plan = scene->sceneRect();
    ASSERT_GT(plan.width(), plan.height());
    const QRectF fit = scene->fitToPage(QRectF(0, 0, 100, 100));
    EXPECT_LT(fit.width(), fit.height());
    EXPECT_DOUBLE_EQ(fit.height(), 100);
    // A wide page takes it as it is.
    const QRectF wide = scene->fitToPage(QRectF(0, 0, 200, 100));
    EXPECT_GT(wide.width(), wide.height());
}

// A band that took in a whole cell head, all its channels, lets go of all of them when it leaves.
TEST_F(PlotScene, ABandLeavingAWholeFixtureDeselectsAllItsChannels) {
    Personality* par = make_head_type("Pixel Par", {{16}, {17}, {18}}, {}, person_repeat | person_rgb_mixing);
    par->element_count = 4;
    ASSERT_EQ(patch_head(100, 9, par), 1);   // four parts, one head
    rebuild_patch_indexes();
    place_head(100, 6, 5, 0);
    vis_update_rooms();
    scene->roomHasBeenCreated();
    scene->setFilter(FilterFlown);
    send(*scene, QEvent::GraphicsSceneMousePress, {6.6, -0.6}, {6.6, -0.6});
    send(*scene, QEvent::GraphicsSceneMouseMove, {5.4, 0.6}, {6.6, -0.6});
    vis_update_rooms();
    const std::vector<uint32_t> taken = selected_channels();
    ASSERT_GT(taken.size(), 1u) << "the band took in the whole head";
    send(*scene, QEvent::GraphicsSceneMouseMove, {6.5, -0.5}, {6.6, -0.6});
    send(*scene, QEvent::GraphicsSceneMouseRelease, {6.5, -0.5}, {6.6, -0.6}, Qt::NoButton);
    vis_update_rooms();
    EXPECT_TRUE(selected_channels().empty()) << selected_channels().size() << " channels stay selected";
}

// Two cell heads of four parts side by side on the plot, clicked through a view of it as the
// mouse gives it, in the whole-fixture mode the plot starts in.
class PlotSceneCellHeads : public PlotScene {
protected:
    uint32_t upper = 0, lower = 0;
    std::unique_ptr<View> view;
    void SetUp() override {
        PlotScene::SetUp();
        Personality* par = make_head_type("Pixel Par", {{16}, {17}, {18}}, {}, person_repeat | person_rgb_mixing);
        par->element_count = 4;
        ASSERT_EQ(patch_head(100, 9, par), 1);
        ASSERT_EQ(patch_head(200, 29, par), 1);
        rebuild_patch_indexes();
        upper = place_head(100, 6, 5, 0);
        // Up and to the left, so that its last cell lies under the top left corner of the other's body.
        lower = place_head(200, 5.475f, 5, -0.1f);
        vis_update_rooms();
        scene->roomHasBeenCreated();
        scene->setFilter(FilterFlown);
        view = std::make_unique<View>(scene.get());
        view->resize(600, 600);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->fitInView(QRectF(5.1, -0.3, 1.3, 0.6), Qt::KeepAspectRatio);
    }
    void TearDown() override {
        view.reset();
        PlotScene::TearDown();
    }
    void click(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* port = view->viewport();
        const QPoint p = view->mapFromScene(at);
        QMouseEvent press(QEvent::MouseButtonPress, p, port->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(port, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, port->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, modifiers);
        QApplication::sendEvent(port, &release);
        vis_update_rooms();
    }
    std::vector<uint32_t> channels_of(uint32_t id) const {
        std::vector<uint32_t> out;
        dynamic_cast<Vis::Fixture&>(*live->object(id)).collectChannels(out);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
    static std::vector<uint32_t> sorted(std::vector<uint32_t> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
};

// A click on a fixture takes in the whole of it, every part; Shift adds another, a click on a
// selected one lets go of all of it.
TEST_F(PlotSceneCellHeads, AClickSelectsTheWholeFixture) {
    ASSERT_GT(channels_of(upper).size(), 1u);
    click({6.075, 0});
    EXPECT_EQ(sorted(selected_channels()), channels_of(upper));
    std::vector<uint32_t> both = channels_of(upper);
    for (const uint32_t c : channels_of(lower)) both.push_back(c);
    click({5.4, -0.1}, Qt::ShiftModifier);
    EXPECT_EQ(sorted(selected_channels()), sorted(both));
    click({5.925, 0});
    EXPECT_EQ(sorted(selected_channels()), channels_of(lower));
}

// Where one fixture's body covers a cell of the other, the click goes to the cell's fixture.
TEST_F(PlotSceneCellHeads, AClickOnACellUnderAnotherBodyTakesTheCellsFixture) {
    const QPointF at(5.72, -0.066);
    std::vector<Item*> under;
    for (QGraphicsItem* g : scene->items(at, Qt::IntersectsItemShape, Qt::DescendingOrder))
        if (is_plot_item(g)) under.push_back(static_cast<Item*>(g));
    ASSERT_GE(under.size(), 2u);
    ASSERT_EQ(under[0]->type(), PlotObjectItemType);
    ASSERT_EQ(under[0]->objectId, upper) << "the upper body lies on top";
    ASSERT_EQ(under[1]->type(), PlotHeadItemType);
    ASSERT_EQ(under[1]->objectId, lower);
    click(at);
    EXPECT_EQ(sorted(selected_channels()), channels_of(lower));
}
