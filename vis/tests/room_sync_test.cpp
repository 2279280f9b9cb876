// The live room rebuilt from the console's head types, patch and layout, and kept up with moves.
#include <gtest/gtest.h>

#include "core/heads/gel_table.h"
#include "core/show/channel_slots.h"
#include "core/show/layout_items.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/room_update.h"
#include "vis/set_objects.h"
#include "vis/tests/vis_test_support.h"

namespace {

using namespace Vis;

class RoomSync : public VisShowTest {
protected:
    std::shared_ptr<Room> live;
    void SetUp() override {
        VisShowTest::SetUp();
        live = vis_get_room(0);
    }
    void TearDown() override {
        live.reset();
        VisShowTest::TearDown();
    }
    static uint32_t object_item(uint16_t kind, uint32_t code, float a, float b, float c) {
        const uint32_t id = create_layout_object(kind, code, "Obj");
        LayoutItem* item = find_layout_item(id);
        item->length = a, item->width = b, item->height = c;
        return id;
    }
};

TEST_F(RoomSync, WithoutViewsOrUpdatesTheUpdateDoesNothingForNoLiveRoom) {
    live.reset();
    EXPECT_EQ(vis_update_rooms(), 0);
    EXPECT_FALSE(vis_room_exists(0));
}

TEST_F(RoomSync, ANewRoomIsBuiltOnItsFirstPassEvenWithNothingMarked) {
    layout_change_flags = 0;
    ASSERT_EQ(vis_update_rooms(), 1);
    EXPECT_EQ(live->buildCount, 2u);
    EXPECT_TRUE(live->built);
    vis_update_rooms();
    EXPECT_EQ(live->buildCount, 2u);   // nothing marked since
    layout_change_flags |= layout_items_changed;
    vis_update_rooms();
    EXPECT_EQ(live->buildCount, 3u);
    EXPECT_EQ(layout_change_flags, 0);
}

TEST_F(RoomSync, HeadsShowTheirUniverseAndAddress) {
    Personality* dimmer = make_type("Dim", {0});
    patch(512, 5, dimmer);
    patch(513, 6, dimmer);
    const uint32_t a = place_head(512), b = place_head(513);
    vis_update_rooms();
    auto* fa = dynamic_cast<Fixture*>(live->object(a));
    auto* fb = dynamic_cast<Fixture*>(live->object(b));
    ASSERT_TRUE(fa && fb);
    EXPECT_EQ(fa->label(1, 0).toStdString(), "1-512");
    EXPECT_EQ(fb->label(1, 0).toStdString(), "2-1");
    EXPECT_EQ(fb->headNumber, 6u);
    EXPECT_EQ(fb->firstChannel(), 513u);
}

TEST_F(RoomSync, AHeadsGelTintsItsBeam) {
    Personality* dimmer = make_type("Dim", {0});
    patch(1, 1, dimmer);
    patch(2, 2, dimmer);
    define_gel(106, "Primary Red", 0xFF0000);
    channel_slot_table[1].gel = 106;
    channel_slot_table[2].gel = 2;   // no colour
    const uint32_t a = place_head(1), b = place_head(2);
    vis_update_rooms();
    auto* fa = dynamic_cast<Fixture*>(live->object(a));
    auto* fb = dynamic_cast<Fixture*>(live->object(b));
    ASSERT_TRUE(fa && fb);
    EXPECT_EQ(fa->filterColour, QVector3D(1, 0, 0));
    EXPECT_EQ(fa->filterName.toStdString(), "Primary Red");
    EXPECT_EQ(fb->filterColour, QVector3D(1, 1, 1));
    reset_gel_table();
}

TEST_F(RoomSync, HeadItemsWithoutAUsableChannelPlaceNothing) {
    LogCapture log;
    place_head(0);
    place_head(patch_channel_count() + 1);
    const uint32_t unpatched = place_head(40);
    find_layout_item(unpatched)->head_type_id = 77;
    vis_update_rooms();
    EXPECT_TRUE(live->objects.empty());
    EXPECT_TRUE(log.has("Could not find template for personality 0. Item:" + std::to_string(unpatched) + "."));
}

TEST_F(RoomSync, AGenericCameraHeadBecomesACameraNotAFixture) {
    Personality* cam = make_head_type("Camera", {{0}}, {}, 0, "Generic");
    std::snprintf(cam->mode, sizeof cam->mode, "%s", "Target");
    patch(10, 1, cam);
    const uint32_t item = place_head(10);
    vis_update_rooms();
    EXPECT_EQ(live->object(item), nullptr);
    ASSERT_NE(live->camera(item), nullptr);
    EXPECT_EQ(live->camera(item)->kind, 3u);
    EXPECT_EQ(live->activeCamera(), nullptr);
}

TEST_F(RoomSync, SetObjectsAndTheRoomItem) {
    const uint32_t arc = object_item(kind_truss, 0x10003, 4, 0.3f, 0.3f);
    find_layout_item(arc)->arc = 90;
    const uint32_t pipe = object_item(kind_pipe, 0x20001, 6, 1, 1);
    const uint32_t room_item = object_item(kind_room, 0, 0, 12, 5);
    vis_update_rooms();
    auto* truss = dynamic_cast<CurvedTruss*>(live->object(arc));
    ASSERT_NE(truss, nullptr);
    EXPECT_EQ(truss->arcAngle, 90);
    auto* p = dynamic_cast<PipeObject*>(live->object(pipe));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->size, QVector3D(6, 0.05f, 0.05f));
    EXPECT_EQ(live->object(room_item), nullptr);
    EXPECT_EQ(live->dimensions, QVector3D(12, 5, 20));
    EXPECT_EQ(live->datumItemId, room_item);
}

TEST_F(RoomSync, MovedItemsMoveTheirObjectsAndSaySo) {
    Personality* dimmer = make_type("Dim", {0});
    patch(1, 1, dimmer);
    const uint32_t item = place_head(1, 0, 5, 0);
    vis_update_rooms();
    std::vector<uint> moved;
    QObject::connect(live.get(), &Room::objectMoved, [&](uint id) { moved.push_back(id); });
    vis_move_layout_item(item, {1, 1, 2}, false);
    vis_rotate_layout_item(item, {0, 45, 0}, false);
    const uint32_t builds = live->buildCount;
    vis_update_rooms();
    EXPECT_EQ(live->buildCount, builds);
    EXPECT_EQ(live->object(item)->position, QVector3D(1, 6, 2));
    EXPECT_EQ(live->object(item)->rotationDeg, QVector3D(0, 45, 0));
    EXPECT_EQ(moved, (std::vector<uint>{item}));
    EXPECT_TRUE(live->objectsMoved);
}

}  // namespace
