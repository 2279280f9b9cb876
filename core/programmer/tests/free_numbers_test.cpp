/*
 * Fills the global show tables by hand and checks which number the free-number searches return and
 * when cues, stacks and page assignments may be removed. The searches return 0 when nothing is
 * free. The removals return 1 when done and 0 when refused, and the tests read the reason from the
 * last message. Cue reference counts come from the stacks in the table, so add_stack recounts them
 * after each stack it adds.
 */
#include "core/programmer/playback_tables.h"
#include "core/show/fx_table.h"
#include "core/show/cue_table.h"
#include "core/show/tests/show_fixture.h"

#include "core/programmer/free_numbers.h"
#include "core/show/grid_store.h"

namespace {

class FreeNumbers : public ShowTest {
protected:
    void SetUp() override {
        ShowTest::SetUp();
        // The searches keep their place in these globals, so each test starts them at 1.
        last_cue_number = last_stack_number = 1;
        sync_slave_state = false;
        clear_page_table();
    }
    void TearDown() override {
        sync_slave_state = false;
        for (auto& s : cue_stack_table) {
            // The steps are freed first because their count is read from the stack.
            if (s) free_cue_steps(s->steps, s->step_count);
            free_cue_stack(s);
            s = nullptr;
        }
        for (auto& g : exec_grid_table) free_exec_grid(g), g = nullptr;
        for (auto& f : fx_table) free_fx(f), f = nullptr;
        for (auto& g : grid_table) free_grid(g), g = nullptr;
        clear_page_table();
        ShowTest::TearDown();
    }
    static void add_cues(std::initializer_list<uint16_t> numbers) {
        for (uint16_t n : numbers) cue_table[n] = new_cue(n, 0, 0);
    }
    static CueStack* add_stack(uint16_t n, std::initializer_list<uint16_t> cues) {
        CueStack* s = new_cue_stack(n);
        s->steps = new_cue_steps(static_cast<uint16_t>(cues.size()));
        // step_count serves as the write index and ends as the number of cues. The stack must be
        // in the table before the recount so that its steps are included.
        for (uint16_t c : cues) s->steps[s->step_count++].cue_number = c;
        cue_stack_table[n] = s;
        recount_cue_references();
        return s;
    }
};

TEST_F(FreeNumbers, CueNumbersFirstFreeAndOnASlave) {
    add_cues({1, 2, 3, 5});
    EXPECT_EQ(find_free_cue_number(1), 4u);
    sync_slave_state = true;
    EXPECT_EQ(find_free_cue_number(1), 4u);  // 5 is taken, so the slave takes 4
    free_cue(cue_table[5]);
    cue_table[5] = nullptr;
    // 4 is still the first free number, but with 5 free as well the slave is given 5.
    EXPECT_EQ(find_free_cue_number(1), 5u);
    sync_slave_state = false;
    EXPECT_EQ(find_free_cue_number(1), 4u);
    EXPECT_EQ(last_cue_number, 4);
}

TEST_F(FreeNumbers, WithoutFirstFreeTheSearchResumesFromTheLastNumber) {
    show_settings.use_first_free = false;
    add_cues({1, 2});
    // First free would give 3. The search starts at 7 instead and returns 7 itself, since that
    // number is unused.
    last_cue_number = 7;
    EXPECT_EQ(find_free_cue_number(1), 7u);
    EXPECT_EQ(find_free_cue_number(1), 7u);  // nothing recorded in between
}

TEST_F(FreeNumbers, FullTablesReportAndReturnZero) {
    for (uint32_t n = 1; n <= max_cue_stack_number; ++n) cue_stack_table[n] = new_cue_stack(static_cast<uint16_t>(n));
    EXPECT_EQ(find_free_cue_stack_number(5), 0u);
    EXPECT_EQ(last_message(), "No free Cue Stacks");
    EXPECT_TRUE(last_message_is_error());
}

TEST_F(FreeNumbers, GridsScanDownWhenTheTopIsFull) {
    // From 40 upwards nothing is free, so the search turns round and gives the nearest grid below,
    // 39.
    for (uint32_t g = 40; g <= 100; ++g) grid_table[g] = new_grid(static_cast<uint16_t>(g), 1, 1, 1);
    EXPECT_EQ(find_free_grid_number(40), 39u);
    for (uint32_t g = 1; g < 40; ++g) grid_table[g] = new_grid(static_cast<uint16_t>(g), 1, 1, 1);
    EXPECT_EQ(find_free_grid_number(40), 0u);
    EXPECT_EQ(last_message(), "No free Grids");
}

TEST_F(FreeNumbers, ChannelRunWrapsToTheStart) {
    Personality* d = generic_dimmer();
    // Channels 1 to 4 stay free: a run of four fits there, one of five fits nowhere.
    for (uint32_t ch = 5; ch <= 512; ++ch) patch_personality_at(ch, ch, d, "Dimmer");
    EXPECT_EQ(find_free_channel_run(500, 4), 1u);
    EXPECT_EQ(find_free_channel_run(500, 5), 0u);
}

TEST_F(FreeNumbers, PagesAndGroups) {
    // Pages hold the stacks themselves, so the stacks exist first.
    add_stack(1, {});
    add_stack(3, {});
    set_page_stack(1, 0, 3);
    EXPECT_EQ(find_free_page(1), 2u);
    // A single stack, even on playback index 201 alone, makes a page count as used.
    for (uint32_t p = 2; p <= max_page_number; ++p) set_page_stack(p, 201, 1);
    EXPECT_EQ(find_free_page(3), 0u);
    make_group(1, {});
    EXPECT_EQ(find_free_group_number(0), 2u);
    EXPECT_EQ(find_free_group_number(5001), 0u);
}

TEST_F(FreeNumbers, CueRemovalNamesTheFirstUse) {
    add_cues({4, 6, 8});
    // Stacks 12 and 15 both use cue 4; the message names the lower one.
    add_stack(12, {4});
    add_stack(15, {4});
    fx_table[3] = new_fx(3, 0, 0);
    fx_table[3]->cue_number = 0;
    EXPECT_EQ(remove_cue(4), 0);
    EXPECT_EQ(last_message(), "Cue used in stack 12");
    ExecGrid* e = new_exec_grid(2, 1, 3);
    // Cells count from 0 and the message counts from 1, so cell 2 is reported as item 3.
    e->cells[2] = new_exec_grid_item(2);
    e->cells[2]->kind = 3;
    e->cells[2]->reference = 5;  // cue 6
    exec_grid_table[2] = e;
    EXPECT_EQ(remove_cue(6), 0);
    EXPECT_EQ(last_message(), "Cue used by Execute Grid 2 item 3");
    show_settings.highlight_cue = 8;
    EXPECT_EQ(remove_cue(8), 0);
    EXPECT_EQ(last_message(), "Cue used as special Cue in Cue Store");
    show_settings.highlight_cue = 0;
    EXPECT_EQ(remove_cue(8), 1);
    EXPECT_EQ(cue_table[8], nullptr);
    ASSERT_FALSE(recorded_engine_posts().empty());
    EXPECT_EQ(recorded_engine_posts().back().command, engine::cmd_remove_cue);
    EXPECT_EQ(recorded_engine_posts().back().argument, 8u);
    EXPECT_EQ(remove_cue(8), 0);
}

TEST_F(FreeNumbers, StackRemovalKeepsSharedCues) {
    show_settings.delete_cues_with_stacks = true;
    add_cues({1, 2});
    add_stack(3, {1, 2});
    // Cue 2 is now used by both stacks. Removing stack 3 lowers its count from 2 to 1 and it
    // stays, while cue 1 has no use left and goes with the stack.
    add_stack(4, {2});
    ASSERT_EQ(cue_table[2]->reference_count, 2);
    ASSERT_EQ(remove_cue_stack(3, false), 1);
    EXPECT_EQ(cue_stack_table[3], nullptr);
    EXPECT_EQ(cue_table[1], nullptr);
    ASSERT_NE(cue_table[2], nullptr);
    EXPECT_EQ(cue_table[2]->reference_count, 1);
    EXPECT_EQ(show_link_calls.send_remove_cue, 1u);
}

TEST_F(FreeNumbers, StacksInUseAreRefused) {
    add_stack(7, {});
    set_page_stack(2, 9, 7);
    EXPECT_EQ(remove_cue_stack(7, false), 0);
    EXPECT_EQ(last_message(), "Remove not allowed - stack used page 2 pb 10");
    current_pages[page_group_of_playback(9)] = 2;   // playback 10 shows page 2
    // The playback now runs the stack from page 2 itself. Removing and unassigning are both
    // refused until active is cleared; the page assignment alone does not block
    // remove_playback_stack as it blocks remove_cue_stack.
    playback_state.loaded_page[9] = 2;
    playback_state.active[9] = true;
    EXPECT_EQ(remove_playback_stack(2, 9), 0);
    EXPECT_EQ(last_message(), "Playback active - remove not allowed");
    EXPECT_EQ(unassign_playback_stack(2, 9), 0);
    playback_state.active[9] = false;
    ASSERT_EQ(remove_playback_stack(2, 9), 1);
    EXPECT_EQ(cue_stack_table[7], nullptr);
    EXPECT_EQ(page_stack_number(2, 9), 0);
    EXPECT_EQ(show_link_calls.send_remove_cue_stack, 1u);
    EXPECT_EQ(programmer_calls.reload_playback_stack, 1u);
    EXPECT_EQ(remove_playback_stack(2, 202), 0);
}

TEST_F(FreeNumbers, UnusedSweeps) {
    add_cues({1, 2, 3});
    // Stack 1 holds cue 2 and sits on no page. The cue sweep has to run first, while that stack
    // still keeps the cue in use; the stack sweep then takes the stack.
    add_stack(1, {2});
    EXPECT_EQ(remove_all_unused_cues(), 1);
    EXPECT_EQ(cue_table[1], nullptr);
    EXPECT_NE(cue_table[2], nullptr);
    EXPECT_EQ(remove_all_unused_stacks(), 1);
    EXPECT_EQ(cue_stack_table[1], nullptr);
}

}  // namespace
