// Selection shared with the console and focusing the selected moving heads.
#include <gtest/gtest.h>

#include <thread>

#include "core/heads/builtin_heads.h"
#include "core/input/command_line_messages.h"
#include "core/show/programmer_seam.h"
#include "core/show/patching.h"
#include "core/programmer/palette_table.h"
#include "core/show/selection.h"
#include "vis/console_levels.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/room_update.h"
#include "vis/tests/vis_test_support.h"
#include "vis/vis_hooks.h"

namespace {

using namespace Vis;

std::vector<FocusEntry> applied;
void record(const FocusEntry* e, uint32_t n) { applied.assign(e, e + n); }

class RoomFocus : public VisShowTest {
protected:
    std::shared_ptr<Room> live;
    uint32_t items[3] = {};
    void SetUp() override {
        VisShowTest::SetUp();
        Personality* spot = generic_spot_16ch();
        for (uint32_t k = 0; k < 3; ++k) {
            patch_personality_at(1 + 16 * k, 1 + k, spot, "Spot");
        }
        rebuild_patch_indexes();
        for (uint32_t k = 0; k < 3; ++k) items[k] = place_head(1 + 16 * k, float(k) - 1, 6, 0);
        live = vis_get_room(0);
        vis_update_rooms();
        vis_hooks().apply_focus_entries = &record;
        applied.clear();
    }
    void TearDown() override {
        deselect_all_and_update();
        live.reset();
        VisShowTest::TearDown();
    }
    MovingHeadFixture* head(int k) { return dynamic_cast<MovingHeadFixture*>(live->object(items[k])); }
    // The coarse pan the focus wrote for the head at ch.
    int coarse_pan(uint32_t ch) {
        const uint32_t c = vis_attribute_channels(ch, attribute_pan).coarse;
        for (const FocusEntry& e : applied)
            if (e.channel == c) return e.value;
        return -1;
    }
};

TEST_F(RoomFocus, HeadsAimAlongTheLineInSelectionOrder) {
    ASSERT_NE(head(0), nullptr);
    select_head_and_update(33, true);   // C first, then A, then B
    select_head_and_update(1, true);
    select_head_and_update(17, true);
    vis_update_rooms();
    EXPECT_EQ(head(2)->selectionNumber, 1u);
    EXPECT_EQ(head(0)->selectionNumber, 2u);
    EXPECT_EQ(head(1)->selectionNumber, 3u);
    const QVector3D p1(-3, 0, 2), p2(3, 0, 2);
    live->focusSelection(p1, p2);
    const QVector3D targets[3] = {(p1 + p2) / 2, p2, p1};   // A mid, B at the end, C at the start
    for (int k = 0; k < 3; ++k) {
        const auto [pan, tilt] = live->panTiltWithBase(*head(k), targets[k], 0, 0);
        ASSERT_TRUE(pan >= 0 && pan <= 1 && tilt >= 0 && tilt <= 1) << k;
        EXPECT_EQ(coarse_pan(1 + 16 * uint32_t(k)), int(uint32_t(pan * 65535) >> 8)) << k;
    }
    // Deselecting in the console clears the number at the next sync.
    deselect_head_and_update(1);
    vis_update_rooms();
    EXPECT_EQ(head(0)->selectionNumber, 0u);
    EXPECT_FALSE(head(0)->flags & 2);
}

// What each sync reads from one element: unchanged answers 1 while selected, a change carries 0x100.
TEST_F(RoomFocus, AnElementReportsItsSelectionStateEachSync) {
    Element* e = head(0);
    EXPECT_EQ(e->refreshSelection(), 0u);
    select_head_and_update(1, true);
    EXPECT_EQ(e->refreshSelection(), 0x101u);
    EXPECT_EQ(e->refreshSelection(), 1u);
    deselect_head_and_update(1);
    EXPECT_EQ(e->refreshSelection(), 0x100u);
    EXPECT_EQ(e->refreshSelection(), 0u);
}

TEST_F(RoomFocus, AClickTogglesTheHeadInTheConsole) {
    live->selectTarget(items[1], 0, true);
    vis_update_rooms();
    EXPECT_TRUE(head(1)->flags & 2);
    EXPECT_TRUE(live->hasCvSelection);
    live->selectTarget(items[1], 0, true);
    vis_update_rooms();
    EXPECT_FALSE(head(1)->flags & 2);
    EXPECT_FALSE(live->hasCvSelection);
}

// A cell head drawn as one main lens with its cells beside it (a par shape): its first cell
// selected in the console, the main lens shows selected with its number too, and a click on that
// lens (element 1 of the 3D view's pick) deselects it again.
TEST_F(RoomFocus, ACellHeadsMainLensFollowsTheConsoleSelection) {
    Personality* par = make_head_type("Pixel Par", {{16}, {17}, {18}}, {}, person_repeat | person_rgb_mixing);
    par->element_count = 4;
    par->shape = 21;
    patch(100, 4, par);
    const uint32_t item = place_head(100, 3, 6, 0);
    vis_update_rooms();
    auto* f = dynamic_cast<Fixture*>(live->object(item));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->elements.size(), 1u);
    ASSERT_EQ(f->subElements.size(), 4u);
    select_head_and_update(100, true);   // the first cell, whose channel the main lens shares
    vis_update_rooms();
    EXPECT_TRUE(f->elements[0].flags & 2);
    EXPECT_EQ(f->elements[0].selectionNumber, 1u);
    EXPECT_TRUE(f->subElements[0].flags & 2);
    EXPECT_FALSE(f->subElements[1].flags & 2);
    live->selectTarget(item, 1, false);
    vis_update_rooms();
    EXPECT_FALSE(f->elements[0].flags & 2);
    EXPECT_EQ(f->elements[0].selectionNumber, 0u);
    EXPECT_FALSE(f->subElements[0].flags & 2);
}

// The position tracker asks for one channel's aim: a head the room draws without a moving head
// (here a string of bulbs that has a pan channel) cannot be aimed, so its pan is not driven to 0.
TEST_F(RoomFocus, AHeadTheRoomCannotAimGivesNoFocusValue) {
    Personality* festoon = make_head_type("Festoon", {{0}, {4}});
    festoon->shape = 20;
    patch(100, 4, festoon);
    const uint32_t item = place_head(100, 3, 6, 0);
    vis_update_rooms();
    RoomObject* o = live->object(item);
    ASSERT_NE(o, nullptr);
    ASSERT_FALSE(o->elementById(0)->canFocus());
    uint16_t pan = 1234, tilt = 1234;
    EXPECT_FALSE(live->getFocusValue(101, 3, 0, 0, &pan, &tilt));
    EXPECT_EQ(pan, 1234);
    EXPECT_EQ(tilt, 1234);
    // A moving head still answers.
    EXPECT_TRUE(live->getFocusValue(1 + 4, -1, 0, 0, &pan, &tilt));
}

// In quillon-vis a click also goes to the console followed, as its channel actions.
std::vector<std::pair<uint32_t, uint32_t>> actions;

TEST_F(RoomFocus, AClickAlsoGoesOutAsAChannelActionWhenAProgramTakesThem) {
    actions.clear();
    vis_hooks().send_channel_action = [](uint32_t channel, uint32_t action) { actions.emplace_back(channel, action); };
    live->selectTarget(items[1], 0, true);
    ASSERT_FALSE(actions.empty());
    for (const auto& a : actions) EXPECT_EQ(a, std::make_pair(17u, 3u));   // head 2, added to the selection
    actions.clear();
    vis_update_rooms();
    live->selectTarget(items[1], 0, true);
    ASSERT_FALSE(actions.empty());
    for (const auto& a : actions) EXPECT_EQ(a, std::make_pair(17u, 4u));   // deselected
    actions.clear();
    live->deselectAll();
    EXPECT_EQ(actions, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 5}}));
    vis_hooks().send_channel_action = nullptr;
}

TEST_F(RoomFocus, APaletteBaseIsStoredAsThePalettesNumberLessOne) {
    Palette* p = new_palette(1);
    p->id = uint16_t(0x2000 | 5);
    p->entries[0] = {vis_attribute_channels(1, attribute_pan).coarse, 200, 0, 0};
    p->entry_count = 1;
    palette_tables[1][4] = p;   // position palette 5
    const QVector3D below = head(0)->pivot - QVector3D(0, 3, 0);
    const float level = vis_palette_attribute_level(5, 1, attribute_pan, 0.5f);
    EXPECT_NE(level, 0.5f);
    const auto stored = live->panTiltWithBase(*head(0), below, 3, 4);
    const auto expected = head(0)->panTiltForPoint(below, false, level);
    EXPECT_FLOAT_EQ(stored.first, expected.first);
    EXPECT_FLOAT_EQ(stored.second, expected.second);
    EXPECT_EQ(vis_palette_attribute_level(1025, 1, attribute_pan, 0.5f), 0.5f);
    palette_tables[1][4] = nullptr;
    // The last slot is no focus base, even when it holds a palette.
    palette_tables[1][1023] = p;
    EXPECT_EQ(vis_palette_attribute_level(1023, 1, attribute_pan, 0.5f), 0.5f);   // an empty slot
    EXPECT_EQ(vis_palette_attribute_level(1024, 1, attribute_pan, 0.5f), 0.5f);
    palette_tables[1][1023] = nullptr;
    free_palette(p);
}

TEST_F(RoomFocus, FocusValuesOfOneHeadOnlyTryTheLock) {
    uint16_t pan = 0, tilt = 0;
    const QVector3D below = head(0)->pivot - QVector3D(0, 3, 0);
    ASSERT_TRUE(live->getFocusValue(1 + 5, below.x(), below.y(), below.z(), &pan, &tilt));   // any channel of the head
    const auto [p, t] = live->panTiltWithBase(*head(0), below, 2, 0);
    EXPECT_EQ(pan, uint16_t(p * 65535));
    EXPECT_EQ(tilt, uint16_t(t * 65535));
    EXPECT_FALSE(live->getFocusValue(100000, 0, 0, 0, &pan, nullptr));
    EXPECT_EQ(live->getFocusValues(below).size(), 3u);
    std::atomic<bool> held{false}, release{false};
    std::thread other([&] {
        std::lock_guard hold(live->lock());
        held = true;
        while (!release) std::this_thread::yield();
    });
    while (!held) std::this_thread::yield();
    EXPECT_FALSE(live->getFocusValue(1, below.x(), below.y(), below.z(), &pan, &tilt));
    EXPECT_TRUE(live->getFocusValues(below).empty());
    release = true;
    other.join();
}

// Spreading by selected groups with no group selected aims nothing: the operator is told, and the
// programmer still gets its (empty) focus.
TEST_F(RoomFocus, SpreadingByGroupsWithNoSelectedGroupSaysNotAllHeadsWereFocused) {
    select_head_and_update(1, true);
    vis_update_rooms();
    const uint16_t mode = programmer_fan.fan_group_mode;
    programmer_fan.fan_group_mode = 2;
    clear_recent_command_line_messages();
    take_command_line_repaint_request();
    applied.assign(1, FocusEntry{});
    live->focusSelection(QVector3D(0, 0, 2));
    programmer_fan.fan_group_mode = mode;
    EXPECT_TRUE(applied.empty());
    bool told = false;
    for (const CommandLineMessage& m : recent_command_line_messages())
        told = told || (m.error && m.text == "Not all heads could be focused on that point");
    EXPECT_TRUE(told);
    // Set as the command line's message, which repaints at its next stage.
    EXPECT_TRUE(take_command_line_repaint_request());
}

// Excluding a selected head from the console selection keeps it selected but excluded (state 2);
// a second toggle takes it back (3). A program that follows a console hears each toggle.
TEST_F(RoomFocus, AnElementTogglesItsHeadsExclusionInTheConsole) {
    actions.clear();
    vis_hooks().send_channel_action = [](uint32_t channel, uint32_t action) { actions.emplace_back(channel, action); };
    select_head_and_update(17, false);
    vis_update_rooms();
    ASSERT_EQ(head(1)->flags, 3u);
    head(1)->toggleExclusionInConsole();
    vis_update_rooms();
    EXPECT_EQ(head(1)->flags, 2u);
    head(1)->toggleExclusionInConsole();
    vis_update_rooms();
    EXPECT_EQ(head(1)->flags, 3u);
    EXPECT_EQ(actions, (std::vector<std::pair<uint32_t, uint32_t>>{{17, 1}, {17, 1}}));
    vis_hooks().send_channel_action = nullptr;
}

}  // namespace
