#include "core/show/tests/show_fixture.h"

#include "core/show/patch_window.h"

namespace {

class PatchWindow : public ShowTest {
protected:
    void SetUp() override {
        ShowTest::SetUp();
        reset(2);
        current_personality = nullptr;
    }
    void TearDown() override {
        current_personality = nullptr;
        ShowTest::TearDown();
    }
    static uint32_t run(const char* text) {
        type(text);
        return patch_heads_from_text(0, 1);
    }
};

TEST_F(PatchWindow, CountAtUniverseAndChannel) {
    ASSERT_EQ(run("5@2-1"), 5u);
    for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(at(513 + k).personality, generic_dimmer()) << k;
    EXPECT_EQ(at(513).head_number + 4, at(517).head_number);
    EXPECT_EQ(count_selected_heads(), 5u);
    EXPECT_STREQ(patch_window_message, "Patched 5 Generic_Dimmer.hed");
}

TEST_F(PatchWindow, RangesStepsAndFirstNumbers) {
    ASSERT_EQ(run("10>12@1/4"), 3u);
    EXPECT_EQ(at(1).head_number, 10u);
    EXPECT_EQ(at(5).head_number, 11u);
    EXPECT_EQ(at(9).head_number, 12u);
    ASSERT_EQ(run("2@100*40"), 2u);
    EXPECT_EQ(at(100).head_number, 40u);
    EXPECT_EQ(at(101).head_number, 41u);
}

TEST_F(PatchWindow, TheatreSyntaxReadsTheHeadNumber) {
    console_settings.theatre_patch_syntax = true;
    ASSERT_EQ(run("10@2-1"), 1u);
    EXPECT_EQ(at(513).head_number, 10u);
}

TEST_F(PatchWindow, RunningOutOfRoomStillFinishesTheSeries) {
    patch_window_options.auto_head_type_groups = true;
    ASSERT_EQ(run("5@2-510"), 3u);
    EXPECT_EQ(last_message(), "No room to patch heads");
    EXPECT_EQ(at(1024).personality, generic_dimmer());
    EXPECT_NE(head_number_index[at(1024).head_number], 0u);  // the indexes were rebuilt
    bool group = false;
    for (uint32_t n = 1; n <= 10; ++n) group |= group_at(n) && group_at(n)->member_count == 3;
    EXPECT_TRUE(group);
    patch_window_options.auto_head_type_groups = false;
}

TEST_F(PatchWindow, SearchSkipsPatchedChannels) {
    patch(1, 1, generic_dimmer());
    ASSERT_EQ(run("2"), 2u);  // no address: search from the default universe
    EXPECT_EQ(at(2).personality, generic_dimmer());
    EXPECT_EQ(at(3).personality, generic_dimmer());
}

TEST_F(PatchWindow, SubHeadsTakeConsecutiveNumbers) {
    Personality* cell = make_type("Cell", {0, 16}, person_repeat);
    cell->element_count = 3;
    current_personality = cell;
    ASSERT_EQ(patch_heads(2, 1, 0, 1, false, nullptr), 2u);
    EXPECT_EQ(at(1).head_number, 1u);
    EXPECT_EQ(at(3).head_number, 2u);
    EXPECT_EQ(at(5).head_number, 3u);
    EXPECT_TRUE(at(1).patch_flags & patch_first_part);
    EXPECT_FALSE(at(3).patch_flags & patch_first_part);
}

}  // namespace
