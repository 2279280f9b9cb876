/*
 * Exercises the 3D layout's item list through its public functions and reads the results back from
 * the items and from globals such as last_layout_item_id, layout_cursor and vis_update_flags.
 * Items live in one global linked list, so the fixtures empty it around each test and the tests
 * address items by id, by head channel or by pointer. A typical test patches heads, creates
 * objects and head items, applies a move, turn, mount or arrangement, and then compares positions
 * and angles. Creation order matters throughout: a head item copies data from the patch when it is
 * made, and it attaches to a truss that already exists.
 */
#include "core/show/tests/show_fixture.h"

#include "core/show/layout_items.h"
#include "core/show/show_hooks.h"

#include <cstdio>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Fixture for tests that start from an empty item list. It adds only the list handling to
// ShowTest, so patch, grids and messages come from the base.
class Layout : public ShowTest {
protected:
    // The base is set up first and the list is emptied on top of it; TearDown runs in the opposite
    // order, so the items go while the show state they refer to still stands.
    void SetUp() override {
        ShowTest::SetUp();
        clear_layout_items();
    }
    void TearDown() override {
        clear_layout_items();
        ShowTest::TearDown();
    }
    // Appends an item and overwrites its id without asking the allocator. Nothing here checks for
    // a duplicate, so the caller must pick an unused id if it wants find_layout_item to be
    // unambiguous.
    static LayoutItem* item_with_id(uint32_t id) {
        LayoutItem* i = append_new_layout_item();
        i->id = id;
        return i;
    }
};

// An id counts as taken only while an item in the list carries it. With 1, 2 and 4 in use and the
// last id at 2, the search gives 3; once 3 is in the list it steps over 3 and 4 to 5. Starting
// from the maximum it wraps to 1 and passes 1 to 4. It gives 5 again, because the earlier 5 was
// never attached to an item.
TEST_F(Layout, IdsSkipThoseInUseAndWrap) {
    for (uint32_t id : {1u, 2u, 4u}) item_with_id(id);
    last_layout_item_id = 2;
    EXPECT_EQ(allocate_layout_item_id(), 3u);
    item_with_id(3);
    EXPECT_EQ(allocate_layout_item_id(), 5u);
    last_layout_item_id = max_layout_item_id;
    EXPECT_EQ(allocate_layout_item_id(), 5u);
}

// Turns are brought back by whole circles: 190 - 360 = -170 and -200 + 360 = 160. Both ends of the
// range may be stored, since 180 stays 180 while 540 becomes 540 - 720 = -180, and the comparison
// tells the two signs apart.
TEST_F(Layout, RotationsAreKeptWithinAHalfTurn) {
    struct Case {
        float by, stored;
    } cases[] = {{190, -170}, {180, 180}, {540, -180}, {-200, 160}};
    for (const Case& c : cases) {
        // A new form for every case, so that one case's turn does not add to the next.
        const uint32_t id = create_layout_object(kind_form, 0, nullptr);
        LayoutItem* item = find_layout_item(id);
        ASSERT_EQ(rotate_layout_item(item, 0, c.by, 0, false), 1);
        EXPECT_FLOAT_EQ(item->ry, c.stored) << c.by;
    }
}

// The truss is the pivot at (0, 5, 0) and the head sits 2 along x from it. A quarter turn about y
// takes that offset from x = 2 to z = -2, leaves the height alone and adds the 90 degrees to the
// head's own ry. The tolerance absorbs the rounding of sine and cosine.
TEST_F(Layout, TurningATrussCarriesItsChildren) {
    LayoutItem* truss = find_layout_item(create_layout_object(kind_truss, 0, nullptr));
    set_layout_item_position(truss, 0, 5, 0, 0, 0, 0);
    LayoutItem* head = find_layout_item(create_head_layout_item(1));
    // The head took the truss as its parent on creation; no set_layout_item_parent call was
    // needed. The rest of the test depends on that link.
    ASSERT_EQ(head->parent_id, truss->id);
    set_layout_item_position(head, 2, 5, 0, 0, 0, 0);
    ASSERT_EQ(rotate_layout_item(truss, 0, 90, 0, true), 1);
    EXPECT_NEAR(head->x, 0, 1e-5);
    EXPECT_NEAR(head->y, 5, 1e-5);
    EXPECT_NEAR(head->z, -2, 1e-5);
    EXPECT_FLOAT_EQ(head->ry, 90);
    // Moving the truss by 1 shifts the head from x = 0 to 1, so a move adds the same offset to the
    // child instead of placing it anew.
    ASSERT_EQ(move_layout_item(truss, 1, 0, 0, true), 1);
    EXPECT_NEAR(head->x, 1, 1e-5);
    EXPECT_TRUE(vis_update_flags & layout_positions_changed);
}

// The link alone does not make an item follow: the child names the form as its parent and still
// stays at x = 0, because carrying depends on the parent's kind. The null name passed at creation
// yields the numbered default "Form 1".
TEST_F(Layout, FormsDoNotCarry) {
    LayoutItem* form = find_layout_item(create_layout_object(kind_form, 0, nullptr));
    LayoutItem* child = item_with_id(50);
    child->parent_id = form->id;
    move_layout_item(form, 3, 0, 0, true);
    EXPECT_EQ(child->x, 0);
    EXPECT_STREQ(form->name, "Form 1");
}

TEST_F(Layout, ParentLoopsAreRefusedAndNeverWalkedForever) {
    LayoutItem* a = find_layout_item(create_layout_object(kind_truss, 0, nullptr));
    LayoutItem* b = find_layout_item(create_layout_object(kind_pipe, 0, nullptr));
    // Pipe b may hang on truss a. After that, a under b would close a circle, and so would a under
    // itself; both return 0 and leave a's parent_id at 0.
    ASSERT_EQ(set_layout_item_parent(b, a->id), 1);
    EXPECT_EQ(set_layout_item_parent(a, b->id), 0);
    EXPECT_EQ(set_layout_item_parent(a, a->id), 0);
    EXPECT_EQ(a->parent_id, 0u);
    // A loop that arrived from a file: moving and turning end.
    a->parent_id = b->id;
    // Writing parent_id directly has bypassed the check, so a and b now name each other. The walk
    // over the children has to stop on its own, and b's 10 degrees show that it was turned once
    // and not again on a second round.
    ASSERT_EQ(move_layout_item(a, 1, 0, 0, true), 1);
    ASSERT_EQ(rotate_layout_item(a, 0, 10, 0, true), 1);
    EXPECT_FLOAT_EQ(b->ry, 10);
}

// A head item is tied to a channel. Here head 7 starts on channel 1, and rechannelling to 30 keeps
// the same item and id, so references by id survive a repatch.
TEST_F(Layout, HeadItemsFollowThePatch) {
    patch(1, 7, generic_dimmer());
    const uint32_t id = create_head_layout_item(1);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(find_layout_item(id)->head_number, 7u);
    rechannel_head_layout_items(1, 30);
    EXPECT_EQ(find_head_layout_item(30)->id, id);
    // While a head morph runs, removal returns 0 and leaves the item in place; the same call
    // succeeds once the flag is down. The flag is a global and must be lowered again here.
    head_morph_active = true;
    EXPECT_EQ(remove_head_layout_items(30), 0);
    head_morph_active = false;
    ASSERT_EQ(remove_head_layout_items(30), 1);
    EXPECT_EQ(find_layout_item(id), nullptr);
    patch(2, 8, generic_dimmer());
    create_head_layout_item(2);
    // Unpatching removes the head's item as well, with no separate call to
    // remove_head_layout_items.
    unpatch_head(2, true);
    EXPECT_EQ(find_head_layout_item(2), nullptr);
}

// Number, type id and weight are read from the patch when the item is created, so the weight has
// to be set on the type beforehand. A channel without a head still gets an item, with zeros in
// place of those values.
TEST_F(Layout, AHeadItemTakesItsHeadsNumberTypeAndWeight) {
    Personality* spot = make_type("Spot", {0, 4, 5});
    spot->weight = 18.5f;
    patch(1, 7, spot);
    const LayoutItem* head = find_layout_item(create_head_layout_item(1));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->head_number, 7u);
    EXPECT_EQ(head->head_type_id, spot->id);
    EXPECT_FLOAT_EQ(head->weight, 18.5f);
    const LayoutItem* empty = find_layout_item(create_head_layout_item(100));   // nothing patched there
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->head_number, 0u);
    EXPECT_FLOAT_EQ(empty->weight, 0);
}

TEST_F(Layout, PlacementWalksTheCursor) {
    // The row is centred by stepping back half the count: four heads start at x = -2 and follow
    // one apart, giving -2 and -1. The halving is in whole numbers, so a batch of three starts at
    // -1.
    prepare_layout_placement(4);
    EXPECT_EQ(layout_cursor.x, -2);
    EXPECT_EQ(layout_cursor.z, -4);
    const uint32_t a = create_head_layout_item(1), b = create_head_layout_item(2);
    EXPECT_EQ(find_layout_item(a)->x, -2);
    EXPECT_EQ(find_layout_item(b)->x, -1);
    const uint32_t truss = create_layout_object(kind_truss, 0, nullptr);
    // With a truss to hang on, the step comes from the object instead of the fixed metre: (12 - 1)
    // / 2 = 5.5 for two heads. The next head is also attached to that truss.
    prepare_layout_placement(2);
    EXPECT_FLOAT_EQ(layout_cursor.step, (12 - 1) / 2.0f);
    EXPECT_EQ(find_layout_item(create_head_layout_item(3))->parent_id, truss);
}

// Without an object to hang on, a full row starts the next a metre back at the same height; only
// after the back row does the cursor drop a metre and start at the front again.
TEST_F(Layout, PlacementRowsGoBackThenDown) {
    // The cursor's fields are x, y, z and step; before is the state ahead of creating one head and
    // after is the state that creation leaves.
    struct Case { LayoutCursor before; LayoutCursor after; };
    // The cursor moves after the head is placed. From x = 4.5 the step would lead to 5.5, so x
    // returns to -5 and z grows by 1, while 3.5 + 1 = 4.5 still fits. At z = 4 the next row would
    // be 5, so z returns to -5 and y drops by 1. From y = 1 that drop would give 0, and the height
    // goes back to 10.
    const Case cases[] = {
        {{4.5f, 10, 0, 1}, {-5, 10, 1, 1}},     // the row is full: one back, same height
        {{3.5f, 10, 0, 1}, {4.5f, 10, 0, 1}},   // still room in the row
        {{4.5f, 7, 4, 1}, {-5, 6, -5, 1}},      // the back row is full: front again, a metre lower
        {{4.5f, 1, 4, 1}, {-5, 10, -5, 1}},     // below 1 m back to 10 m
    };
    for (const Case& c : cases) {
        // The cursor is overwritten for every case, so the heads made by earlier cases do not
        // influence where this one lands.
        layout_cursor = c.before;
        ASSERT_NE(create_head_layout_item(1), 0u);
        EXPECT_FLOAT_EQ(layout_cursor.x, c.after.x) << c.before.x << "," << c.before.y << "," << c.before.z;
        EXPECT_FLOAT_EQ(layout_cursor.y, c.after.y) << c.before.x << "," << c.before.y << "," << c.before.z;
        EXPECT_FLOAT_EQ(layout_cursor.z, c.after.z) << c.before.x << "," << c.before.y << "," << c.before.z;
    }
    // A new batch after others starts one row back at the same height.
    layout_cursor = {2, 8, 6, 1};
    prepare_layout_placement(3);
    EXPECT_FLOAT_EQ(layout_cursor.x, -1);
    EXPECT_FLOAT_EQ(layout_cursor.y, 8);
    EXPECT_FLOAT_EQ(layout_cursor.z, 7);
}

// Fixture with one truss at height 5 and one head item of type Mover on channel 1, ready to be
// mounted.
class Mounting : public Layout {
protected:
    LayoutItem* truss = nullptr;
    LayoutItem* head = nullptr;
    Personality* mover = nullptr;
    void SetUp() override {
        Layout::SetUp();
        // Patch first, then truss, then head item: the item reads its type from the patch and
        // finds the truss when it is created.
        mover = make_type("Mover", {0, 4, 5});
        patch(1, 1, mover);
        truss = find_layout_item(create_layout_object(kind_truss, 0, nullptr));
        set_layout_item_position(truss, 0, 5, 0, 0, 0, 0);
        head = find_layout_item(create_head_layout_item(1));
    }
    static void expect_at(const LayoutItem* i, float x, float y, float z) {
        EXPECT_NEAR(i->x, x, 1e-4);
        EXPECT_NEAR(i->y, y, 1e-4);
        EXPECT_NEAR(i->z, z, 1e-4);
    }
};

TEST_F(Mounting, SidesAndQuarterTurns) {
    struct Case {
        uint32_t mount;
        float y, z, rx;
    } cases[] = {{1, 5, -0.26f, 0}, {2, 5, 0.26f, 0}, {4, 5.52f, 0.26f, 0}, {5, 5.52f, 0.51f, 0}, {0x102, 5, 0.26f, -90},
                 {0x202, 5, 0.26f, 180}};
    // One head is remounted for all cases, so each position is worked out from the truss and the
    // offset 2, not from where the head was. The low byte of the code picks the place and the next
    // byte the quarter turn: 0x102 and 0x202 sit where 2 does and differ only in orientation.
    for (const Case& c : cases) {
        ASSERT_EQ(mount_head_on_object(head, truss, 2, c.mount), 1);
        expect_at(head, 2, c.y, c.z);
        // The stored angles give the same orientation as the turn about the length axis.
        const LayoutMatrix got = layout_rotation(head->rx, head->ry, head->rz), want = layout_rotation(c.rx, 0, 0);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(got.m[i][j], want.m[i][j], 1e-4) << c.mount;
    }
    EXPECT_EQ(mount_head_on_object(truss, truss, 0, 1), 0);  // only heads are mounted
}

// On a ring a head hangs down when the ring lies flat and points out from the centre when the ring
// stands upright; on a full ring or an arc up to a half circle it faces the other way round.
TEST_F(Mounting, RingsTurnTheirHeadsByTheirPlaneAndArc) {
    struct Case { float ring_rx, arc; float down[3], front[3]; };
    const Case cases[] = {
        {0, 360, {0, -1, 0}, {-1, 0, 0}},
        {0, 270, {0, -1, 0}, {1, 0, 0}},
        {0, 180, {0, -1, 0}, {-1, 0, 0}},
        {90, 360, {1, 0, 0}, {0, 0, -1}},
        {90, 270, {1, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        // The fixture's truss becomes a ring by changing its model code and sizes in place. Offset
        // 0 on a ring of length 4 lies half that length from the centre, hence x = 2 at height 5
        // whatever the arc or the tilt.
        truss->model_code = 65539;
        truss->length = 4;
        truss->width = 0;
        truss->arc = c.arc;
        set_layout_item_position(truss, 0, 5, 0, c.ring_rx, 0, 0);
        ASSERT_EQ(mount_head_on_object(head, truss, 0, 0), 1);
        expect_at(head, 2, 5, 0);
        const LayoutMatrix r = layout_rotation(head->rx, head->ry, head->rz);
        // Column 1 of the matrix is the head's own y axis in the room, so its negative is where
        // the head hangs; column 0 is its x axis, used as the front. Between arcs 270 and 360 only
        // the front changes sign.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(-r.m[i][1], c.down[i], 1e-4) << c.ring_rx << " " << c.arc << " " << i;
            EXPECT_NEAR(r.m[i][0], c.front[i], 1e-4) << c.ring_rx << " " << c.arc << " " << i;
        }
    }
}

// With the truss turned half round, offset 2 still means x = 2 and not -2, but the side does turn
// with the object: mount code 2 gives z = -0.26 where it gave 0.26 before. The head's ry is
// checked without its sign, as 180 and -180 are the same turn.
TEST_F(Mounting, TurnedObjectKeepsTheDistanceFromItsStart) {
    set_layout_item_position(truss, 0, 5, 0, 0, 180, 0);
    ASSERT_EQ(mount_head_on_object(head, truss, 2, 2), 1);
    expect_at(head, 2, 5, -0.26f);
    EXPECT_NEAR(std::fabs(head->ry), 180, 1e-3);
}

// A type with just channel type 0 hangs 0.3 lower than the truss, at 4.7. Changing the model code
// then shifts the origin of the offset, so offset 1 lands at x = 7 and not 1, and takes a further
// 0.26 off the height.
TEST_F(Mounting, HeadsWithoutPanHangFurtherOutAndEndMeasuredModelsUseTheirEnd) {
    Personality* par = make_type("Par", {0});
    patch(10, 2, par);
    LayoutItem* can = find_layout_item(create_head_layout_item(10));
    ASSERT_EQ(mount_head_on_object(can, truss, 1, 0), 1);
    expect_at(can, 1, 4.7f, 0);
    truss->model_code = 65537;
    ASSERT_EQ(mount_head_on_object(can, truss, 1, 0), 1);
    expect_at(can, 7, 4.7f - 0.26f, 0);
}

TEST_F(Mounting, AStringHangsByHalfTheLengthItsDescriptionGives) {
    Personality* string = make_type("Festoon", {0});
    string->shape = 20;
    std::snprintf(string->description, sizeof string->description, "%s", "1.2m");
    // The length parser is a hook, replaced here by one that knows a single text. It gives 1.2, so
    // the string hangs 1.2 / 2 = 0.6 below the truss; an unknown text gives 0 and no drop.
    show_hooks().parse_length_metres = [](const char* text) { return std::strcmp(text, "1.2m") == 0 ? 1.2f : 0.0f; };
    patch(10, 2, string);
    LayoutItem* lamps = find_layout_item(create_head_layout_item(10));
    ASSERT_EQ(mount_head_on_object(lamps, truss, 1, 0), 1);
    expect_at(lamps, 1, 5 - 0.6f, 0);
    // It is turned a quarter about its own length axis, not hung further out like a head without pan.
    const LayoutMatrix got = layout_rotation(lamps->rx, lamps->ry, lamps->rz), want = layout_rotation(0, 0, 90);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(got.m[i][j], want.m[i][j], 1e-4);
    // Changing the description and mounting again is enough to move the item, since the length is
    // worked out at each mount.
    std::snprintf(string->description, sizeof string->description, "%s", "no length");
    ASSERT_EQ(mount_head_on_object(lamps, truss, 1, 0), 1);
    expect_at(lamps, 1, 5, 0);
}

TEST_F(Mounting, SlotsSpreadHeadsAlongTheObjectAndRemountKeepsTheirPlace) {
    // Slot 0 of 4 is the middle of the first quarter: on a length of 12 a slot is 3 wide, and -6 +
    // 1.5 = -4.5.
    ASSERT_EQ(mount_head_at_slot(head, truss->id, 0, 4, 2), 1);
    EXPECT_EQ(head->parent_id, truss->id);
    expect_at(head, -4.5f, 5, 0.26f);
    // The new code is given by channel and replaces side and turn while x stays at -4.5. A slot
    // count of 0 and an unknown object id are refused further down.
    ASSERT_EQ(set_head_mount(1, 0x101), 1);
    EXPECT_EQ(head_mount_code(1), 0x101u);
    expect_at(head, -4.5f, 5, -0.26f);
    EXPECT_NEAR(std::fabs(head->rx), 90, 1e-3);
    EXPECT_EQ(mount_head_at_slot(head, truss->id, 0, 0, 2), 0);
    EXPECT_EQ(mount_head_at_slot(head, 999, 0, 4, 2), 0);
}

// Numbers run against channels: channel 1 holds head 12 and channel 12 holds head 1. Channels 1 to
// 5 are type B and 6 to 12 type A, which lets the two orders be told apart.
TEST_F(Layout, ArrangeInRowsOfTenOrByType) {
    Personality* a = make_type("A", {0});
    Personality* b = make_type("B", {0});
    for (uint32_t k = 0; k < 12; ++k) {
        patch(1 + k, 12 - k, k < 5 ? b : a);
        create_head_layout_item(1 + k);
    }
    // Rows of ten run from x = -4.5 to 4.5 one apart. Head 10 on channel 3 closes the first row,
    // and head 11 on channel 2 begins the second at z = -1.
    ASSERT_EQ(arrange_head_layout_items(0), 1);  // by head number: head 1 is channel 12
    EXPECT_FLOAT_EQ(find_head_layout_item(12)->x, -4.5f);
    EXPECT_FLOAT_EQ(find_head_layout_item(12)->y, 5);
    EXPECT_FLOAT_EQ(find_head_layout_item(3)->x, 4.5f);
    EXPECT_FLOAT_EQ(find_head_layout_item(2)->z, -1);
    // Within type A channel 6 leads although its head number is 7, and the seventh, channel 12,
    // stands at -4.5 + 6 = 1.5.
    ASSERT_EQ(arrange_head_layout_items(2), 1);  // by type: A's seven heads, then B's five on a new row
    EXPECT_FLOAT_EQ(find_head_layout_item(6)->x, -4.5f);
    EXPECT_FLOAT_EQ(find_head_layout_item(12)->x, 1.5f);
    EXPECT_FLOAT_EQ(find_head_layout_item(1)->z, -1);
    EXPECT_FLOAT_EQ(find_head_layout_item(1)->x, -4.5f);
    clear_layout_items();
    EXPECT_EQ(arrange_head_layout_items(1), 0);
}

TEST_F(Layout, GridCellsBecomeAPlaneOfHeads) {
    patch(1, 1, generic_dimmer());
    patch(2, 2, generic_dimmer());
    ASSERT_EQ(resize_grid(1, 2, 1), 1);
    set_grid_cell(grid_table[1], 0, 1, 1, 0, 0, 0);
    set_grid_cell(grid_table[1], 1, 2, 2, 0, 0, 0);
    // Channel 2 has its item before the grid is placed, channel 1 has none. Placing must move the
    // first and create the second, which is why the test holds on to this id.
    const uint32_t existing = create_head_layout_item(2);
    // The two cells lie 10 apart, the first at x = -10 and the second at 0.
    ASSERT_EQ(place_heads_from_grid(1, 4, 0, 0), 1);
    const LayoutItem* first = find_head_layout_item(1);
    ASSERT_NE(first, nullptr);  // made for the cell
    EXPECT_FLOAT_EQ(first->x, -10);
    EXPECT_FLOAT_EQ(first->y, 0);
    EXPECT_FLOAT_EQ(first->z, -5);
    EXPECT_FLOAT_EQ(first->rz, 180);
    EXPECT_FLOAT_EQ(find_layout_item(existing)->x, 0);
    ASSERT_EQ(place_heads_from_grid(1, 1, 4, 2), 1);
    EXPECT_FLOAT_EQ(find_layout_item(existing)->x, 0);
    EXPECT_FLOAT_EQ(find_layout_item(existing)->y, 20);
    EXPECT_FLOAT_EQ(find_layout_item(existing)->z, -9);
    EXPECT_FLOAT_EQ(find_layout_item(existing)->rx, -90);  // 270 kept within a half turn
    // Grid 2 was not set up, so there is nothing to place and the result is 0.
    EXPECT_EQ(place_heads_from_grid(2, 1, 0, 0), 0);
}

TEST_F(Layout, ListUpkeepNamesClonesAndOrder) {
    EXPECT_STREQ(layout_item_name(0), "");
    EXPECT_STREQ(layout_item_name(77), "Invalid");
    LayoutItem* pipe = find_layout_item(create_layout_object(kind_pipe, 0, "Bar A"));
    // Six bytes hold the five letters and the terminator. The clone must get a block of its own,
    // because a shared pointer would tie both items to one allocation.
    pipe->text = static_cast<char*>(std::malloc(6));
    std::strcpy(pipe->text, "notes");
    EXPECT_STREQ(layout_item_name(pipe->id), "Bar A");
    patch(1, 4, generic_dimmer());
    patch(2, 9, generic_dimmer());
    const uint32_t head = create_head_layout_item(1);
    EXPECT_STREQ(layout_item_name(head), "Non Obj");
    LayoutItem* copy = clone_layout_item(pipe);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->id, pipe->id);
    EXPECT_STREQ(copy->text, "notes");
    EXPECT_NE(copy->text, pipe->text);
    EXPECT_EQ(last_layout_item(), copy);
    // The clone was appended at the end and now becomes the head of the list. Moving an item
    // before itself is refused, as it would have to be unlinked from its own neighbour.
    ASSERT_EQ(move_layout_item_before(copy, pipe), 1);
    EXPECT_EQ(layout_item_list, copy);
    EXPECT_EQ(move_layout_item_before(copy, copy), 0);
    const uint32_t twin = clone_head_layout_item(1, 2);
    ASSERT_NE(twin, 0u);
    EXPECT_EQ(find_layout_item(twin)->head_number, 9u);
    EXPECT_FLOAT_EQ(find_layout_item(twin)->x, find_layout_item(head)->x + 0.5f);
    // The clone counts as a pipe too, so with two of them the next number is 3.
    EXPECT_EQ(next_layout_object_number(layout_object, kind_pipe), 3u);
}

// Appends go to the end of the list whatever happened to its last item before them.
TEST_F(Layout, AppendsFollowTheListsLastItemThroughDeletesMovesAndClears) {
    // Collects the ids by following next from the head, so a wrong link shows up as a lost or
    // misplaced id.
    const auto ids = [] {
        std::vector<uint32_t> v;
        for (const LayoutItem* i = layout_item_list; i; i = i->next) v.push_back(i->id);
        return v;
    };
    item_with_id(1);
    LayoutItem* two = item_with_id(2);
    delete_layout_item(two);   // the item appended last is gone
    item_with_id(3);
    EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 3}));
    // Item 3 was last and moves to the front, which leaves 1 at the end. An append that still
    // trusted 3 as the last item would link 4 into the middle and drop 1.
    ASSERT_EQ(move_layout_item_before(find_layout_item(3), find_layout_item(1)), 1);
    item_with_id(4);
    EXPECT_EQ(ids(), (std::vector<uint32_t>{3, 1, 4}));
    delete_layout_item(find_layout_item(1));
    item_with_id(5);
    EXPECT_EQ(ids(), (std::vector<uint32_t>{3, 4, 5}));
    clear_layout_items();
    item_with_id(6);
    item_with_id(7);
    EXPECT_EQ(ids(), (std::vector<uint32_t>{6, 7}));
    EXPECT_EQ(last_layout_item(), find_layout_item(7));
}

TEST_F(Layout, RebuildFollowsThePatchAndRemovalsAreAnnounced) {
    patch(1, 1, generic_dimmer());
    patch(2, 2, generic_dimmer());
    ASSERT_NE(create_head_layout_item(3), 0u);  // nothing patched there
    rebuild_head_layout_items();
    EXPECT_EQ(find_head_layout_item(3), nullptr);
    ASSERT_NE(find_head_layout_item(1), nullptr);
    ASSERT_NE(find_head_layout_item(2), nullptr);
    // The id is noted before the removal, because the announcement carries the item id and the
    // item is gone by then. The call counters are cleared next so that only this removal is
    // counted.
    const uint32_t id = find_head_layout_item(2)->id;
    clear_show_link_calls();
    ASSERT_EQ(remove_head_layout_items(2), 1);
    EXPECT_EQ(show_link_calls.send_remove_layout_item, 1u);
    EXPECT_EQ(show_link_calls.last_removed_item, id);
    // Only channel 2 is selected, so index 0 returns its item and index 1 returns 0.
    select_head(2);
    add_selected_head_layout_items();
    ASSERT_NE(find_head_layout_item(2), nullptr);
    LayoutItem* out = nullptr;
    EXPECT_EQ(selected_head_layout_item(0, &out), 1);
    EXPECT_EQ(out, find_head_layout_item(2));
    EXPECT_EQ(selected_head_layout_item(1, &out), 0);
    LayoutItem* item = find_head_layout_item(1);
    // Swapping exchanges y with z and ry with rz: the height 1 gives way to 2 and the 30 degrees
    // move to rz.
    item->y = 1, item->z = 2, item->ry = 30;
    ASSERT_EQ(swap_layout_item_axes(item), 1);
    EXPECT_EQ(item->y, 2);
    EXPECT_EQ(item->rz, 30);
}

}  // namespace
