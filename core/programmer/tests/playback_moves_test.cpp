// Moving, copying and transferring playbacks: what the page slots hold afterwards, which playback
// is loaded and selected, the refusals on the command line, linked and unlinked copies, and a
// transfer carried through the real engine's slots.
#include <gtest/gtest.h>

#include <string>

#include "core/engine/engine_state.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_moves.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/tests/playback_fixture.h"
#include "core/show/cue_table.h"

namespace playback_test {
namespace {

// The tests share one starting point: page 1 current in each page group, no message on the command
// line, and cues 1 and 2 in the table for the stacks' steps to name.
class PlaybackMoves : public PlaybackFixture {
protected:
    // The base set-up runs first, so the pages, message and cues set here are laid on top of its
    // state and are not overwritten by it.
    void SetUp() override {
        PlaybackFixture::SetUp();
        for (auto& page : current_pages) page = 1;
        clear_message();
        make_cue(1, {{1, 255}});
        make_cue(2, {{2, 255}});
    }
    // The linked and unlinked copy test leaves copy_unlinked changed in the global command state.
    // Resetting it here keeps one test's copy mode out of the next.
    void TearDown() override {
        command_state = CommandState{};
        PlaybackFixture::TearDown();
    }
    // Returning a std::string makes EXPECT_EQ against a literal compare the characters and not two
    // addresses.
    static std::string message() { return current_command_line_message().text; }
    // Reads the flag in the engine's own slot, not playback_state.active, so it shows what the
    // engine has done with the commands it was sent.
    static bool slot_active(uint16_t p) { return (engine::es.engine_playback_slots[p].flags & engine::pb_active) != 0; }
};

TEST_F(PlaybackMoves, MovingAnInactiveStackUnloadsTheSourceAndLoadsAndSelectsTheDestination) {
    CueStack* s = make_stack(5, {{1}, {2}});
    place(1, 1, s);   // PB2
    // A recognisable word lets the test tell whether the slot's settings travel with the stack.
    page_table[1].playback_words[1] = 0x21;
    drain();
    ASSERT_EQ(playback_state.stack[1], s);

    // The arguments are source page, source playback, destination page, destination playback.
    // Playbacks count from zero, so 1 is PB2 and 6 is PB7.
    ASSERT_EQ(move_playback(1, 1, 1, 6), 1);   // to PB7
    EXPECT_EQ(page_table[1].stacks[1], nullptr);
    EXPECT_EQ(page_table[1].stacks[6], s);
    EXPECT_EQ(page_table[1].playback_words[6], 0x21u);
    EXPECT_EQ(page_table[1].playback_words[1], 0x21u) << "the source's word stays as it was";
    EXPECT_EQ(playback_state.stack[1], nullptr);
    EXPECT_EQ(playback_state.stack[6], s);
    EXPECT_EQ(selected_playback, 6);

    // A move to a page not loaded only changes the page table.
    ASSERT_EQ(move_playback(1, 6, 4, 6), 1);
    // Page 1 is current, so the stack lands in page 4's slot while playback 6 loses what it had
    // loaded from page 1.
    EXPECT_EQ(page_table[4].stacks[6], s);
    EXPECT_EQ(playback_state.stack[6], nullptr);
}

TEST_F(PlaybackMoves, MoveAndCopyRefusalsNameTheReasonAndChangeNothing) {
    CueStack* a = make_stack(5, {{1}});
    CueStack* b = make_stack(6, {{2}});
    place(1, 0, a);
    place(1, 1, b);
    drain();
    // PB1 has to be running for the last case. It also runs in the first case, where the full
    // destination is the reason reported, so that check comes before the one for an active source.
    activate_playback(0, false, 0);
    drain();
    struct Case {
        bool copy;
        uint16_t sp, s, dp, d;
        const char* error;
    };
    const Case cases[] = {
        {false, 1, 0, 1, 1, "Destination playback not empty"},
        {true, 1, 0, 1, 1, "Destination playback not empty"},
        {false, 1, 4, 1, 5, "Source playback empty"},
        {true, 1, 4, 1, 5, "Source playback empty"},
        {false, 1, 0, 1, 5, "Playback active - move not allowed"},
    };
    for (const Case& c : cases) {
        // Without this, the text of the case before could satisfy the check when two neighbouring
        // cases expect the same message.
        clear_message();
        const int done = c.copy ? copy_playback(c.sp, c.s, c.dp, c.d) : move_playback(c.sp, c.s, c.dp, c.d);
        EXPECT_EQ(done, 0) << c.error;
        EXPECT_EQ(message(), c.error);
        EXPECT_TRUE(current_command_line_message().error);
        EXPECT_EQ(page_table[1].stacks[0], a);
        EXPECT_EQ(page_table[1].stacks[1], b);
        EXPECT_EQ(page_table[1].stacks[5], nullptr);
    }
    int stacks = 0;
    // Each non-null entry adds one. Stack numbers start at 1 and run up to and including the
    // maximum, and only stacks 5 and 6 should be found.
    for (uint32_t n = 1; n <= max_cue_stack_number; ++n) stacks += cue_stack_table[n] != nullptr;
    EXPECT_EQ(stacks, 2) << "a refused copy leaves no stack behind";

    // The active playback runs page 1's stack: the same stack on page 2 may move.
    page_table[2].stacks[0] = a;
    // Whether a move is refused depends on the page and playback that are running, not on the
    // stack pointer: stack a is active from page 1, yet its slot on page 2 is free to move.
    EXPECT_EQ(move_playback(2, 0, 2, 5), 1);
    EXPECT_EQ(page_table[2].stacks[5], a);
    EXPECT_TRUE(playback_state.active[0]);
}

// What a full destination's confirmation asks before it empties the destination for the source.
TEST_F(PlaybackMoves, TheSourceIsCheckedBeforeAFullDestinationIsEmptied) {
    CueStack* a = make_stack(5, {{1}});
    place(1, 0, a);
    drain();
    activate_playback(0, false, 0);
    drain();
    clear_message();
    // The third argument tells a move (true) from a copy (false). The same running source gives 0
    // for the one and 1 for the other.
    EXPECT_EQ(playback_source_ready(1, 0, true), 0) << "a running playback may not move";
    EXPECT_EQ(message(), "Playback active - move not allowed");
    EXPECT_EQ(playback_source_ready(1, 0, false), 1) << "but it may be copied";
    // The message still holds the refusal of the move, so the different text on the next check can
    // only come from this call.
    EXPECT_EQ(playback_source_ready(1, 4, false), 0);
    EXPECT_EQ(message(), "Source playback empty");
    EXPECT_EQ(page_table[1].stacks[0], a);
}

TEST_F(PlaybackMoves, AnUnlinkedCopyHasCuesOfItsOwnAndALinkedCopySharesThem) {
    CueStack* s = make_stack(5, {{1}, {2}});
    place(1, 0, s);
    drain();
    for (const bool unlinked : {true, false}) {
        SCOPED_TRACE(unlinked ? "unlinked" : "linked");
        // Each round needs an empty destination, since a full one is refused: the unlinked copy
        // goes to PB4, the linked one to PB3.
        const uint16_t d = unlinked ? 3 : 2;
        // The copy takes its mode from the command state and not from an argument, so it has to be
        // set before the call.
        command_state.copy_unlinked = unlinked;
        ASSERT_EQ(copy_playback(1, 0, 1, d), 1);
        const CueStack* copy = page_table[1].stacks[d];
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, s);
        EXPECT_EQ(playback_state.stack[d], copy) << "the loaded page takes the copy at once";
        EXPECT_EQ(selected_playback, d);
        ASSERT_EQ(copy->step_count, 2u);
        for (uint32_t i = 0; i < 2; ++i) {
            // In both modes the copy is a new stack. The difference lies in the cue numbers of its
            // steps: new ones when unlinked, the source's own when linked. The gtest macros are
            // built to stand in an if and else without braces.
            if (unlinked) EXPECT_NE(copy->steps[i].cue_number, s->steps[i].cue_number);
            else EXPECT_EQ(copy->steps[i].cue_number, s->steps[i].cue_number);
        }
    }
    EXPECT_EQ(page_table[1].stacks[0], s);
}

TEST_F(PlaybackMoves, ATransferHandsTheRunningStateAndTheEngineSlotToTheDestination) {
    CueStack* s = make_stack(5, {{1, step_wait_for_go}, {2, step_wait_for_go}});
    place(1, 0, s);
    drain();
    activate_playback(0, false, 0);
    drain();
    go_playback(0);
    ticks(2);
    PlaybackStateTable& ps = playback_state;
    // These values differ from what a reset leaves, such as a speed of 256, so finding them at the
    // destination proves they were carried over.
    ps.speed_rate[0] = 300;
    ps.output_level[0] = 200;
    ps.fader_level[0] = 256;
    // Source and destination get different fader levels, 256 and 0, so a fader that wrongly
    // travelled would show.
    ps.fader_level[9] = 0;
    ps.test_level[9] = 7;
    // The step is read before the transfer because the source's state is put back by it.
    const uint16_t step = ps.current_step[0];
    ASSERT_TRUE(slot_active(0));

    // The tables change at once, but the engine slot follows by a queued command. That is why one
    // cmd_move_playback is looked for before drain() and the slots are checked after it.
    transfer_playback(0, 9);
    EXPECT_EQ(ps.stack[9], s);
    EXPECT_EQ(ps.loaded_page[9], 1);
    EXPECT_EQ(ps.current_step[9], step);
    EXPECT_EQ(ps.speed_rate[9], 300);
    EXPECT_EQ(ps.output_level[9], 200);
    EXPECT_EQ(ps.active[9], 1);
    EXPECT_EQ(ps.fader_level[9], 0) << "the destination keeps its own fader";
    EXPECT_EQ(ps.test_level[9], 7);
    EXPECT_EQ(ps.stack[0], nullptr);
    EXPECT_EQ(ps.active[0], 0);
    EXPECT_EQ(ps.speed_rate[0], 256);
    EXPECT_EQ(ps.pending_step[0], no_pending_step);
    EXPECT_EQ(ps.loaded_page[0], 1) << "the source keeps its page for the reload";
    EXPECT_EQ(ps.fader_level[0], 256);
    ASSERT_EQ(queued(engine::cmd_move_playback).size(), 1u);
    drain();
    EXPECT_TRUE(slot_active(9));
    EXPECT_FALSE(slot_active(0));
}

TEST_F(PlaybackMoves, TheHighestFreePlaybackSkipsLoadedAndRunningOnes) {
    // Playback 201 is the highest there is. With 201 itself passed in, the answer drops to 200.
    EXPECT_EQ(highest_free_playback(0), 201);
    EXPECT_EQ(highest_free_playback(201), 200);
    place(1, 201, make_stack(5, {{1}}));
    // With 201 taken by a stack and 200 marked as held, the search from the top ends at 199. A
    // held playback counts as in use even with no stack on it.
    playback_state.held[200] = 1;
    EXPECT_EQ(highest_free_playback(0), 199);
    playback_state.held[200] = 0;
}

}  // namespace
}  // namespace playback_test
