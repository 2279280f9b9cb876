/*
 * Plays cue and stack edits against the engine push and reads back the commands it leaves in the
 * engine ring. A test marks flags on stacks or cues, moves engine_tick by hand, and calls
 * refresh_playback_stacks for an edit or playback_stack_stage for a later pass. take_commands then
 * empties the ring, so a check sees just what was posted since the previous one. The tables,
 * hooks, tick and push state are globals, which is why the fixture sets them up anew for each
 * test.
 */
#include "core/programmer/engine_push.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_queues.h"
#include "core/input/command_line_messages.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/cue_table.h"
#include "core/programmer/programmer_update.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/tests/programmer_hook_recorder.h"
#include "core/show/show_hooks.h"

namespace {

using engine::EngineCommand;
using programmer_test::hook_call_count;
using programmer_test::hook_called;

int windows_dirty = 0;   // calls of the shell's mark_all_windows_dirty
std::vector<uint32_t> stack_notes;   // stacks passed to the show-data sync's change note

class EnginePush : public ::testing::Test {
protected:
    // The resets can post commands of their own, so the ring is drained after them and the test
    // starts with nothing queued. The tick is fixed at 100 so that a test can name the next tick,
    // 101, as a number.
    void SetUp() override {
        engine::clear_engine_rings();
        programmer_test::record_playback_hooks();
        windows_dirty = 0;
        stack_notes.clear();
        show_hooks().cue_stack_changed = [](uint32_t n) { stack_notes.push_back(n); return 1; };
        set_subsystem_hook(SubsystemHook::mark_all_windows_dirty, [](const HookArgs&) { return ++windows_dirty, 0; });
        reset_engine_push_state();
        clear_page_table();
        reset_playbacks_and_masters();
        take_commands();
        engine::engine_tick = 100;
    }
    // Pages and playbacks hold pointers to the stacks, so they are emptied before the cue tables
    // are cleared. Draining the ring also frees the blocks of commands that a test left unread.
    void TearDown() override {
        take_commands();
        clear_page_table();
        reset_playbacks_and_masters();
        take_commands();
        clear_cue_tables();
        reset_playback_hooks();
        reset_subsystem_hooks();
        reset_show_hooks();
        reset_engine_push_state();
    }
    // Every command posted since the last call; the blocks they carry are freed here.
    std::vector<EngineCommand> take_commands() {
        std::vector<EngineCommand> out;
        for (;;) {
            EngineCommand c;
            // An empty ring yields type 0, which ends the loop.
            engine::take_engine_command(c);
            if (c.type == 0) break;
            // These three types carry a heap block behind the pointer at argument 1. After the
            // free that pointer dangles in the returned copy, so callers may read only the type
            // and the plain numbers.
            if (c.type == engine::cmd_stack_update || c.type == engine::cmd_playback_channel_list ||
                c.type == engine::cmd_load_playback)
                std::free(engine::get_pointer<void>(c, 1));
            out.push_back(c);
        }
        return out;
    }
    static size_t count(const std::vector<EngineCommand>& v, uint16_t type) {
        size_t n = 0;
        for (const EngineCommand& c : v) n += c.type == type;
        return n;
    }
    // A stack loaded on the playback from page 1 (the engine's copy is not made here).
    CueStack* load_stack(uint16_t playback, uint16_t number, std::vector<uint16_t> cues) {
        // One stack object is shared by the stack table, page 1 and the playback state.
        // loaded_page must agree with the page that holds the stack, because a reload goes back to
        // that page for it.
        CueStack* s = new_cue_stack(number);
        s->steps = new_cue_steps(uint16_t(cues.size()));
        s->step_count = uint16_t(cues.size());
        for (size_t i = 0; i < cues.size(); ++i) s->steps[i].cue_number = cues[i];
        cue_stack_table[number] = s;
        page_table[1].stacks[playback] = s;
        playback_state.stack[playback] = s;
        playback_state.loaded_page[playback] = 1;
        return s;
    }
    Cue* make_cue(uint16_t n, uint16_t flags = 0) {
        cue_table[n] = new_cue(n, 0, 0);
        cue_table[n]->flags = flags;
        return cue_table[n];
    }
};

// All three edits happen at tick 100. The first goes out, the other two only leave push_deferred
// set, and the stage sends them together once the tick reaches 101.
TEST_F(EnginePush, OnePushPerTickHoweverManyEdits) {
    CueStack* s = load_stack(0, 1, {});
    for (int edit = 0; edit < 3; ++edit) {
        s->stack_flags |= stack_changed_flag;
        refresh_playback_stacks();
    }
    EXPECT_EQ(count(take_commands(), engine::cmd_stack_update), 1u) << "the first edit pushes at once";
    EXPECT_TRUE(engine_push_state.push_deferred);
    playback_stack_stage();
    EXPECT_TRUE(take_commands().empty()) << "still the same tick";
    ++engine::engine_tick;
    playback_stack_stage();
    EXPECT_EQ(count(take_commands(), engine::cmd_stack_update), 1u) << "the deferred edits go in one push";
    EXPECT_FALSE(engine_push_state.push_deferred);
    EXPECT_EQ(s->stack_flags & stack_push_bits, 0u);
    playback_stack_stage();
    EXPECT_TRUE(take_commands().empty());
}

TEST_F(EnginePush, ChangedCueReloadsItsStepRuns) {
    make_cue(1);
    make_cue(2, cue_flag_changed);
    // Cue 2 sits at step indexes 2, 3 and 5, so its runs are 2 to 3 and 5 to 5, both ends
    // included.
    load_stack(4, 1, {1, 1, 2, 2, 1, 2});
    ++engine::engine_tick;
    refresh_playback_stacks();
    std::vector<std::pair<int, int>> ranges;
    auto commands = take_commands();
    for (const EngineCommand& c : commands) {
        if (c.type != engine::cmd_reload_step_cues) continue;
        // Argument 0 packs the playback in its low half and the first step in its high half;
        // argument 1 is the last step.
        EXPECT_EQ(engine::low16(c.args[0]), 4);
        ranges.emplace_back(engine::high16(c.args[0]), int(c.args[1]));
    }
    EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{2, 3}, {5, 5}}));
    EXPECT_EQ(count(commands, engine::cmd_remove_cue), 0u) << "a loaded playback uses the cue";
    EXPECT_EQ(cue_table[2]->flags & (cue_flag_changed | cue_flag_pushed), 0) << "the scan after the push clears the marks";
}

// The 300 removals leave as 101, 101 and 98. The tick stays at 101 throughout, so the limit counts
// passes and not ticks.
TEST_F(EnginePush, UnusedCueRemovalsAreSpreadOverPasses) {
    for (uint16_t n = 1; n <= 300; ++n) make_cue(n, cue_flag_changed);
    ++engine::engine_tick;
    refresh_playback_stacks();
    EXPECT_EQ(count(take_commands(), engine::cmd_remove_cue), 101u);
    playback_stack_stage();
    EXPECT_EQ(count(take_commands(), engine::cmd_remove_cue), 101u);
    playback_stack_stage();
    EXPECT_EQ(count(take_commands(), engine::cmd_remove_cue), 98u);
    playback_stack_stage();
    EXPECT_TRUE(take_commands().empty());
    for (uint16_t n = 1; n <= 300; ++n) ASSERT_EQ(cue_table[n]->flags & cue_flag_changed, 0) << n;
}

TEST_F(EnginePush, ReloadWinsOverStepUpdateAndAllStacksAreCleared) {
    CueStack* s = load_stack(7, 3, {});
    s->stack_flags = stack_reload_needed | stack_changed_flag | 0x20;
    // Stack 9 is on no playback, so nothing is sent and no change note is made for it, yet its
    // flags must be cleared too.
    CueStack* unloaded = new_cue_stack(9);
    unloaded->stack_flags = stack_changed_flag | stack_channel_list_changed;
    cue_stack_table[9] = unloaded;
    ++engine::engine_tick;
    refresh_playback_stacks();
    const auto commands = take_commands();
    EXPECT_EQ(count(commands, engine::cmd_stack_update), 0u);
    // Playback 7 is unloaded and loaded again from its page; no other playback is touched.
    std::vector<std::pair<uint16_t, uint16_t>> reloads;
    for (const EngineCommand& c : commands) reloads.emplace_back(c.type, engine::low16(c.args[0]));
    EXPECT_EQ(reloads, (std::vector<std::pair<uint16_t, uint16_t>>{{engine::cmd_reset_playback, 7},
                                                                    {engine::cmd_load_playback, 7}}));
    EXPECT_EQ(playback_state.stack[7], s);
    EXPECT_EQ(stack_notes, std::vector<uint32_t>{3});
    EXPECT_EQ(s->stack_flags, 0x20u) << "bits other than 0, 1 and 3 stay";
    EXPECT_EQ(unloaded->stack_flags, 0u);
}

// A reload reloads the page the playback was loaded from: a held playback still fading out its old
// page's stack keeps it after the operator paged on.
TEST_F(EnginePush, AReloadKeepsThePageThePlaybackWasLoadedFrom) {
    CueStack* s = load_stack(7, 3, {});
    CueStack* other = new_cue_stack(4);
    cue_stack_table[4] = other;
    page_table[2].stacks[7] = other;
    // Page 2 is now current and holds stack 4 for playback 7. A reload that followed the current
    // page would load that stack in place of stack 3.
    current_pages[0] = 2;
    playback_state.held[7] = 1;
    s->stack_flags = stack_reload_needed;
    ++engine::engine_tick;
    refresh_playback_stacks();
    take_commands();
    EXPECT_EQ(playback_state.stack[7], s);
    EXPECT_EQ(playback_state.loaded_page[7], 1);
    current_pages[0] = 1;
}

TEST_F(EnginePush, ChannelListChangeSendsACopyOfTheList) {
    CueStack* s = load_stack(2, 5, {});
    s->override_list = new_override_list(2);
    s->override_list->entries[0] = {10, 99, 0, 0};
    s->override_list->entries[1] = {11, 7, 0, 0};
    s->stack_flags = stack_channel_list_changed;
    ++engine::engine_tick;
    refresh_playback_stacks();
    // The command is taken straight from the ring, because take_commands would free the list
    // before it could be read. The test therefore owns the copy and frees it at the end.
    EngineCommand c;
    engine::take_engine_command(c);
    ASSERT_EQ(c.type, engine::cmd_playback_channel_list);
    EXPECT_EQ(c.args[0], 2u);
    auto* copy = engine::get_pointer<OverrideList>(c, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, s->override_list);
    ASSERT_EQ(copy->count, 2u);
    EXPECT_EQ(copy->entries[1].channel, 11u);
    EXPECT_EQ(copy->entries[1].level, 7);
    std::free(copy);
}

TEST_F(EnginePush, SyncIsPassedOnceAndTheDelayedClearWaitsForThePush) {
    Cue* c = make_cue(12, cue_flag_changed | cue_flag_sync_pending);
    // The clear falls due at tick 101, but both refreshes, at 101 and 102, leave it waiting; it
    // runs in the stage call after them.
    delayed_programmer_clear_tick = 101;
    ++engine::engine_tick;   // 101
    refresh_playback_stacks();
    EXPECT_EQ(hook_call_count("cue_changed"), 1u);
    EXPECT_TRUE(hook_called("cue_changed 12"));
    EXPECT_EQ(c->flags, 0);
    c->flags = cue_flag_changed;
    ++engine::engine_tick;
    refresh_playback_stacks();
    EXPECT_EQ(hook_call_count("cue_changed"), 1u) << "the pending sync was passed on already";
    clear_recent_command_line_messages();
    playback_stack_stage();
    const auto messages = recent_command_line_messages();
    ASSERT_EQ(messages.size(), 1u) << "the programmer is cleared once";
    EXPECT_EQ(messages[0].text, "Programmer cleared");
    EXPECT_EQ(windows_dirty, 1);
    EXPECT_EQ(delayed_programmer_clear_tick, 0u);
}

}  // namespace
