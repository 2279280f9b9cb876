// The live room rebuilt from the console's head types, patch and layout, and kept up with moves.
#include <gtest/gtest.h>

#include "core/heads/gel_table.h"
#include "core/show/channel_slots.h"
#include "core/show/layout_items.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/room_update.h"
#include "vis/settings.h"
#include "vis/focus_line.h"
#include "core/show/programmer_seam.h"
#include "vis/layout_move.h"
#include "vis/vis_hooks.h"
#include "core/show/vis_settings_seam.h"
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
    vis_update_flags = 0;
    ASSERT_EQ(vis_update_rooms(), 1);
    EXPECT_EQ(live->buildCount, 2u);
    EXPECT_TRUE(live->built);
    vis_update_rooms();
    EXPECT_EQ(live->buildCount, 2u);   // nothing marked since
    vis_update_flags |= layout_items_changed;
    vis_update_rooms();
    EXPECT_EQ(live->buildCount, 3u);
    EXPECT_EQ(vis_update_flags, 0);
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
    // The same through the object interface the plot reads; a set object has no filter.
    const RoomObject::ColourFilter red = live->object(a)->colourFilter(), none = live->object(b)->colourFilter();
    EXPECT_EQ(red.name.toStdString(), "Primary Red");
    EXPECT_EQ(QVector3D(red.red, red.green, red.blue), QVector3D(1, 0, 0));
    EXPECT_EQ(QVector3D(none.red, none.green, none.blue), QVector3D(1, 1, 1));
    ObjectDescription d;
    d.type = type_plain_object;
    const RoomObject::ColourFilter plain = PlainObject(9, d).colourFilter();
    EXPECT_TRUE(plain.name.isEmpty());
    EXPECT_EQ(QVector3D(plain.red, plain.green, plain.blue), QVector3D(1, 1, 1));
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

// Bit 0 of a layout item's flags marks its room object on every pass, set and cleared, without a
// rebuild.
TEST_F(RoomSync, ALayoutItemsFirstFlagMarksItsObjectOnEveryPass) {
    const uint32_t pipe = object_item(kind_pipe, 0x20001, 6, 1, 1);
    vis_update_rooms();
    ASSERT_NE(live->object(pipe), nullptr);
    EXPECT_EQ(live->object(pipe)->plotFlag, 0);
    const uint32_t builds = live->buildCount;
    find_layout_item(pipe)->flags |= 1;
    vis_update_rooms();
    EXPECT_EQ(live->buildCount, builds);
    EXPECT_EQ(live->object(pipe)->plotFlag, 1);
    find_layout_item(pipe)->flags &= ~1u;
    vis_update_rooms();
    EXPECT_EQ(live->object(pipe)->plotFlag, 0);
}

// In a program that follows a console (quillon-vis installs the hook) a move or turn made here, or
// a drag in the plot, also goes to the console, as the change made; without the hook nothing goes.
std::vector<std::string>& sent_moves() {
    static std::vector<std::string> moves;
    return moves;
}

TEST_F(RoomSync, MovesMadeHereGoToTheConsoleFollowed) {
    Personality* dimmer = make_type("Dim", {0});
    patch(1, 1, dimmer);
    const uint32_t item = place_head(1, 0, 5, 0);
    sent_moves().clear();
    vis_move_layout_item(item, {1, 0, 0}, false);
    vis_hooks().send_layout_item_move = [](uint32_t id, const QVector3D& v, bool turn, bool children) {
        sent_moves().push_back(std::to_string(id) + (turn ? " turn " : " move ") + std::to_string(int(v.x())) + "," +
                               std::to_string(int(v.y())) + "," + std::to_string(int(v.z())) +
                               (children ? " with children" : ""));
    };
    vis_move_layout_item(item, {1, 1, 2}, false);
    vis_rotate_layout_item(item, {0, 45, 0}, true);
    ASSERT_TRUE(vis_set_head_position(item, {4, 6, 2}, false, false));
    vis_move_layout_item(item + 1000, {1, 1, 1}, false);
    vis_hooks().send_layout_item_move = nullptr;
    const std::string id = std::to_string(item);
    EXPECT_EQ(sent_moves(), (std::vector<std::string>{id + " move 1,1,2", id + " turn 0,45,0 with children",
                                                      id + " move 2,0,0 with children"}));
}

// The patch window's Angle and Shape columns and the pan and tilt offsets: a fraction of the head
// type's range, 0x8000 half of it, from 0x8001 on the negative side.
TEST_F(RoomSync, ThePatchOverridesAndOffsetsReachTheFixtures) {
    Personality* spot = make_type("Spot", {4, 5, 0});
    spot->tilt_range = 270;
    Personality* dimmer = make_type("Dim", {0});
    patch(1, 1, spot);
    patch(10, 2, dimmer);
    patch(11, 3, dimmer);
    channel_slot_table[1].curve = patch_offset_curve;
    channel_slot_table[1].low_level = 0x8000;
    channel_slot_table[2].curve = patch_offset_curve;
    channel_slot_table[2].low_level = 0xC000;
    head_beam_angle(channel_slot_table[10]) = 45;
    head_plot_shape(channel_slot_table[10]) = 24;   // 4 Lite DWE Square
    const uint32_t a = place_head(1), b = place_head(10), c = place_head(11);
    vis_update_rooms();
    auto* moving = dynamic_cast<MovingHeadFixture*>(live->object(a));
    auto* par = dynamic_cast<Fixture*>(live->object(b));
    auto* plain = dynamic_cast<Fixture*>(live->object(c));
    ASSERT_TRUE(moving && par && plain);
    EXPECT_FLOAT_EQ(moving->layoutPanOffset, 270);    // half of the default 540
    EXPECT_FLOAT_EQ(moving->layoutTiltOffset, -67.5f);
    EXPECT_EQ(par->style, 15u);
    EXPECT_EQ(plain->style, 11u);   // the head type's own
    ASSERT_FALSE(par->elements.empty());
    EXPECT_FLOAT_EQ(par->elements[0].state.beamAngle, 45);
    EXPECT_NE(plain->elements[0].state.beamAngle, 45);
}

// A new show takes the visualiser settings stored with it; the stand-alone visualiser learns on
// every rebuild whether the console shown is a Pellix.
TEST_F(RoomSync, ANewShowResetsTheSettingsAndEveryRebuildTellsThePellixState) {
    std::shared_ptr<Settings> settings = vis_get_settings();
    vis_update_rooms();
    vis_settings.beam_brightness = 0.25f;
    vis_settings.focus_base_type = 3;
    vis_update_flags |= layout_items_changed;
    vis_update_rooms();
    EXPECT_FLOAT_EQ(settings->beamBrightness, 0.5f);   // a plain rebuild keeps them
    vis_update_flags |= layout_new_show;
    vis_update_rooms();
    EXPECT_FLOAT_EQ(settings->beamBrightness, 0.25f);
    EXPECT_EQ(settings->focusBaseType, 3);
    EXPECT_FALSE(settings->isPellix);
    bool pellix = true;
    static bool* answer = nullptr;
    answer = &pellix;
    vis_hooks().show_is_pellix = [] { return *answer; };
    vis_update_flags |= layout_items_changed;
    vis_update_rooms();
    EXPECT_TRUE(settings->isPellix);
    EXPECT_EQ(settings->showSourceMenu, 0);
    pellix = false;
    vis_update_flags |= layout_items_changed;
    vis_update_rooms();
    EXPECT_FALSE(settings->isPellix);
    EXPECT_EQ(settings->showSourceMenu, 1);
    vis_settings = VisSettings{};
}

// The console's camera view and source reach the shared settings every tick without echoing
// back; the console's split-preview bit asks once per change.
TEST_F(RoomSync, TheConsolesViewSourceAndSplitPreviewReachTheSettings) {
    std::shared_ptr<Settings> settings = vis_get_settings();
    std::vector<bool> splits;
    QObject::connect(settings.get(), &Settings::splitPreviewRequested, [&](bool on) { splits.push_back(on); });
    vis_settings.camera_view = vis_view_side;
    vis_settings.source_state = 3;
    vis_settings.display_options = vis_display_split_preview;
    vis_update_rooms();
    vis_update_rooms();
    EXPECT_EQ(settings->projection, int32_t(vis_view_side));
    EXPECT_EQ(settings->source, 3);
    vis_settings.display_options = 0;
    vis_update_rooms();
    EXPECT_EQ(splits, (std::vector<bool>{true, false}));
    // The operator's own choice goes back into the console's copy.
    settings->setProjection(vis_view_front, true);
    EXPECT_EQ(vis_settings.camera_view, vis_view_front);
    settings->setSource(1, false);
    EXPECT_EQ(vis_settings.source_state, 3);
    vis_settings = VisSettings{};
}

// The room's groups come from the console's: member k - 1 is the room object of the group's k-th
// channel, 0 where the room has no object for it; a changed group is looked up afresh.
TEST_F(RoomSync, GroupMembersFollowTheConsolesOrderWithGapsForHeadsTheRoomLacks) {
    Personality* dimmer = make_type("Dim", {0});
    for (uint32_t c = 1; c <= 3; ++c) patch(c, c, dimmer);
    make_group(4, {3, 1, 2});
    const uint32_t h1 = place_head(1), h3 = place_head(3);
    vis_update_rooms();
    EXPECT_EQ(live->groupIds(), (std::vector<uint32_t>{4}));
    EXPECT_EQ(live->groupMembers(4), (std::vector<uint32_t>{h3, h1}));
    EXPECT_TRUE(live->groupMembers(5).empty());
    // Head 1 leaves the layout and head 2 comes in: H3, nothing, H2.
    delete_layout_item(find_layout_item(h1));
    const uint32_t h2 = place_head(2);
    vis_update_flags |= layout_items_changed;
    vis_update_rooms();
    EXPECT_EQ(live->groupMembers(4), (std::vector<uint32_t>{h3, 0, h2}));
    std::vector<uint> changed;
    QObject::connect(live.get(), &Room::groupChanged, [&](uint g) { changed.push_back(g); });
    group_table[4]->members[0] = 2;   // the console's group is now heads 2, 1, 2
    live->updateGroup(4, QStringLiteral("Front"));
    EXPECT_EQ(live->groupName(4).toStdString(), "Front");
    // Head 2 is listed twice: its last place counts; head 3 is no longer in the group.
    EXPECT_EQ(live->groupMembers(4), (std::vector<uint32_t>{0, 0, h2}));
    live->removeGroup(9);   // unknown to the room: still announced
    EXPECT_EQ(changed, (std::vector<uint>{4, 9}));
}

// An active focus line aims its heads again after a rebuild, when the spread rules change and when
// heads moved; a quiet tick leaves it alone.
TEST_F(RoomSync, TheFocusLineAimsAgainAfterARebuildNewSpreadRulesAndMovedHeads) {
    Personality* dimmer = make_type("Dim", {0});
    patch(1, 1, dimmer);
    const uint32_t item = place_head(1);
    FocusLineData* line = vis_get_focus_line_data();
    line->setActive(true, false);
    int aims = 0;
    const QMetaObject::Connection counted = QObject::connect(line, &FocusLineData::recalcLine, [&] { ++aims; });
    vis_update_rooms();   // the first build
    const int built = aims;
    EXPECT_GE(built, 1);
    vis_update_rooms();
    EXPECT_EQ(aims, built);   // nothing changed
    programmer_fan.fan_block_size = 2;
    vis_update_rooms();
    EXPECT_EQ(aims, built + 1);
    vis_update_rooms();
    EXPECT_EQ(aims, built + 1);
    vis_move_layout_item(item, {1, 0, 0}, false);
    vis_update_rooms();
    EXPECT_EQ(aims, built + 1);   // the pass that moved the head: the next one aims
    vis_update_rooms();
    EXPECT_EQ(aims, built + 2);
    vis_update_rooms();
    EXPECT_EQ(aims, built + 2);
    QObject::disconnect(counted);
    line->setActive(false, false);
    programmer_fan = ProgrammerFan{};
    vis_update_rooms();
}

}  // namespace
