#include "core/show/tests/show_fixture.h"

#include "core/show/layout_items.h"

namespace {

class Layout : public ShowTest {
protected:
    void SetUp() override {
        ShowTest::SetUp();
        clear_layout_items();
    }
    void TearDown() override {
        clear_layout_items();
        ShowTest::TearDown();
    }
    static LayoutItem* item_with_id(uint32_t id) {
        LayoutItem* i = append_new_layout_item();
        i->id = id;
        return i;
    }
};

TEST_F(Layout, IdsSkipThoseInUseAndWrap) {
    for (uint32_t id : {1u, 2u, 4u}) item_with_id(id);
    last_layout_item_id = 2;
    EXPECT_EQ(allocate_layout_item_id(), 3u);
    item_with_id(3);
    EXPECT_EQ(allocate_layout_item_id(), 5u);
    last_layout_item_id = max_layout_item_id;
    EXPECT_EQ(allocate_layout_item_id(), 5u);
}

TEST_F(Layout, RotationsAreKeptWithinAHalfTurn) {
    struct Case {
        float by, stored;
    } cases[] = {{190, -170}, {180, 180}, {540, -180}, {-200, 160}};
    for (const Case& c : cases) {
        const uint32_t id = create_layout_object(kind_form, 0, nullptr);
        LayoutItem* item = find_layout_item(id);
        ASSERT_EQ(rotate_layout_item(item, 0, c.by, 0, false), 1);
        EXPECT_FLOAT_EQ(item->ry, c.stored) << c.by;
    }
}

TEST_F(Layout, TurningATrussCarriesItsChildren) {
    LayoutItem* truss = find_layout_item(create_layout_object(kind_truss, 0, nullptr));
    set_layout_item_position(truss, 0, 5, 0, 0, 0, 0);
    LayoutItem* head = find_layout_item(create_head_layout_item(1));
    ASSERT_EQ(head->parent_id, truss->id);
    set_layout_item_position(head, 2, 5, 0, 0, 0, 0);
    ASSERT_EQ(rotate_layout_item(truss, 0, 90, 0, true), 1);
    EXPECT_NEAR(head->x, 0, 1e-5);
    EXPECT_NEAR(head->y, 5, 1e-5);
    EXPECT_NEAR(head->z, -2, 1e-5);
    EXPECT_FLOAT_EQ(head->ry, 90);
    ASSERT_EQ(move_layout_item(truss, 1, 0, 0, true), 1);
    EXPECT_NEAR(head->x, 1, 1e-5);
    EXPECT_TRUE(layout_change_flags & layout_positions_changed);
}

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
    ASSERT_EQ(set_layout_item_parent(b, a->id), 1);
    EXPECT_EQ(set_layout_item_parent(a, b->id), 0);
    EXPECT_EQ(set_layout_item_parent(a, a->id), 0);
    EXPECT_EQ(a->parent_id, 0u);
    // A loop that arrived from a file: moving and turning end.
    a->parent_id = b->id;
    ASSERT_EQ(move_layout_item(a, 1, 0, 0, true), 1);
    ASSERT_EQ(rotate_layout_item(a, 0, 10, 0, true), 1);
    EXPECT_FLOAT_EQ(b->ry, 10);
}

TEST_F(Layout, HeadItemsFollowThePatch) {
    patch(1, 7, generic_dimmer());
    const uint32_t id = create_head_layout_item(1);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(find_layout_item(id)->head_number, 7u);
    rechannel_head_layout_items(1, 30);
    EXPECT_EQ(find_head_layout_item(30)->id, id);
    head_morph_active = true;
    EXPECT_EQ(remove_head_layout_items(30), 0);
    head_morph_active = false;
    ASSERT_EQ(remove_head_layout_items(30), 1);
    EXPECT_EQ(find_layout_item(id), nullptr);
    patch(2, 8, generic_dimmer());
    create_head_layout_item(2);
    unpatch_head(2, true);
    EXPECT_EQ(find_head_layout_item(2), nullptr);
}

TEST_F(Layout, PlacementWalksTheCursor) {
    prepare_layout_placement(4);
    EXPECT_EQ(layout_cursor.x, -2);
    EXPECT_EQ(layout_cursor.z, -4);
    const uint32_t a = create_head_layout_item(1), b = create_head_layout_item(2);
    EXPECT_EQ(find_layout_item(a)->x, -2);
    EXPECT_EQ(find_layout_item(b)->x, -1);
    const uint32_t truss = create_layout_object(kind_truss, 0, nullptr);
    prepare_layout_placement(2);
    EXPECT_FLOAT_EQ(layout_cursor.step, (12 - 1) / 2.0f);
    EXPECT_EQ(find_layout_item(create_head_layout_item(3))->parent_id, truss);
}

}  // namespace
