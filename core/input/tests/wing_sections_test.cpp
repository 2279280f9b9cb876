// The wing section mode button, its choice row and the head and cue page buttons.
#include "shell_fixture.h"

#include "core/input/wing_sections.h"
#include "core/show/channel_slots.h"

namespace {

struct WingSectionPages : ShellFixture {
    uint32_t heads_before = 0;
    void SetUp() override {
        ShellFixture::SetUp();
        wing_sections = WingSections{};
        heads_before = patched_head_count;
        advance_ticks(100);
    }
    void TearDown() override {
        patched_head_count = heads_before;
        wing_sections = WingSections{};
        ShellFixture::TearDown();
    }
    static void press(uint32_t n) { wing_section_button(0, n, true); }
    static void release(uint32_t n) { wing_section_button(0, n, false); }
    void tap_mode_button(uint32_t held_ticks) {
        press(wing_section_mode_button);
        EXPECT_EQ(wing_sections.mode, wing_section_choosing);
        advance_ticks(held_ticks);
        release(wing_section_mode_button);
    }
};

}  // namespace

TEST_F(WingSectionPages, ATapOfTheModeButtonSwapsTheTwoLastModes) {
    wing_sections.mode = 3;
    wing_sections.previous_mode = 1;
    tap_mode_button(10);
    EXPECT_EQ(wing_sections.mode, 1);
    EXPECT_EQ(wing_sections.previous_mode, 3);
    tap_mode_button(33);
    EXPECT_EQ(wing_sections.mode, 3);
    EXPECT_EQ(wing_sections.previous_mode, 1);
    EXPECT_EQ(wing_sections.mode_button_tick, 0u);
}

TEST_F(WingSectionPages, HoldingWithoutAChoiceKeepsTheMode) {
    wing_sections.mode = 3;
    wing_sections.previous_mode = 1;
    tap_mode_button(67);   // two seconds
    EXPECT_EQ(wing_sections.mode, 3);
    EXPECT_EQ(wing_sections.previous_mode, 1);
}

TEST_F(WingSectionPages, TheChoiceRowsUpperButtonsChooseModesAndTheLowerOnesTheirVariants) {
    struct Case {
        uint32_t button;
        uint16_t mode;
    };
    const Case cases[] = {{24, 0}, {26, 2}, {35, 11}, {40, 16}, {47, 23}};
    for (const Case& c : cases) {
        wing_sections.mode = 5;
        press(wing_section_mode_button);
        press(c.button);
        release(c.button);
        advance_ticks(5);
        release(wing_section_mode_button);   // a quick release keeps the choice
        EXPECT_EQ(wing_sections.mode, c.mode) << c.button;
        EXPECT_EQ(wing_sections.previous_mode, 5) << c.button;
        EXPECT_FALSE(wing_sections.mode_chosen);
    }
    wing_sections.mode = 5;
    press(12);   // outside the choice row an item button chooses nothing
    EXPECT_EQ(wing_sections.mode, 5);
}

TEST_F(WingSectionPages, HeadPagesStepByAPairsItemsWhileHeadsRemain) {
    patched_head_count = 100;
    wing_sections.mode = 2;
    press(wing_section_next_page);
    EXPECT_EQ(wing_sections.page_offsets[2], 72);
    EXPECT_TRUE(called("update_all_playback_legends"));
    press(wing_section_next_page);
    EXPECT_EQ(wing_sections.page_offsets[2], 72);
    release(wing_section_previous_page);   // the release does nothing
    EXPECT_EQ(wing_sections.page_offsets[2], 72);
    press(wing_section_previous_page);
    press(wing_section_previous_page);
    EXPECT_EQ(wing_sections.page_offsets[2], 0);
    EXPECT_EQ(wing_sections.page_offsets[10], 0);   // each mode keeps its own page
}

TEST_F(WingSectionPages, CuePagesEndAtTheLastPageBelowCue5000AndTheResetClearsThem) {
    wing_sections.mode = 17;
    for (int i = 0; i < 80; ++i) press(wing_section_next_page);
    EXPECT_EQ(wing_sections.page_offsets[17], 4968);
    wing_sections.mode = 6;   // no page
    press(wing_section_next_page);
    EXPECT_EQ(wing_sections.page_offsets[6], 0);
    clear_wing_section_pages();
    EXPECT_EQ(wing_sections.page_offsets[17], 0);
    EXPECT_EQ(wing_sections.mode, 6);   // show data: the reset keeps it
}
