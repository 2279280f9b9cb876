/*
 * Checks the command ring, the event ring and the engine log through their public calls. Commands
 * are posted, then taken into a caller's variable; events are posted, then handed by a drain to
 * handlers that the tests replace with small recording functions. Posts refused by a full ring and
 * reads out of range show up as log entries, which the tests look up by code. The rings, log and
 * tick are shared engine state, so what a test reads depends on what it posted before.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_queues.h"
#include "core/engine/tests/engine_fixture.h"

namespace engine_test {
namespace {

using QueueTest = EngineTest;

// Sets just the type and the first word; a test that needs another word or a tick fills it in
// afterwards.
EngineCommand command(uint16_t type, uint32_t a0 = 0) {
    EngineCommand c;
    c.type = type;
    c.args[0] = a0;
    return c;
}

TEST_F(QueueTest, CommandRingHolds2499AndRefusesTheNextUntilOneIsTaken) {
    for (int i = 0; i < 2499; ++i) ASSERT_EQ(post_engine_command(command(cmd_none4, uint32_t(i))), 1) << i;
    // The refused post returns 0, leaves the count at 2499 and logs code 10 with the command's
    // type in a.
    EXPECT_EQ(post_engine_command(command(cmd_channel_trace, 77)), 0);
    EXPECT_EQ(ring_count(engine_command_queue), 2499);
    auto log = pending_engine_log_entries();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().code, 10);
    EXPECT_EQ(log.back().a, uint32_t(cmd_channel_trace));
    EXPECT_EQ(log.back().b, 0u);

    // The tick changes after the posts, so the 41 read below shows that a command is stamped when
    // it is taken.
    engine_tick.store(41);
    EngineCommand taken;
    take_engine_command(taken);
    EXPECT_EQ(taken.type, cmd_none4);
    EXPECT_EQ(taken.args[0], 0u);
    EXPECT_EQ(taken.tick, 41u);
    // The take above left 2498 queued, so there is room for one more.
    EXPECT_EQ(post_engine_command(command(cmd_channel_trace, 78)), 1);
}

TEST_F(QueueTest, TakingFromAnEmptyRingGivesTypeZeroAndMovesNothing) {
    // Filled beforehand, so that the zero type has to be written by the take itself.
    EngineCommand taken = command(cmd_reset);
    take_engine_command(taken);
    EXPECT_EQ(taken.type, 0);
    EXPECT_EQ(engine_command_queue.read_index, engine_command_queue.write_index);
}

TEST_F(QueueTest, CommandsComeOutInOrderWithTheirWordsAndAZeroTickWhileQueued) {
    EngineCommand c = command(cmd_channel_trace, 5);
    // A tick set by the poster does not survive: the slot holds 0 until the command is taken.
    c.tick = 999;
    c.args[8] = 0xdeadbeef;
    post_engine_command(c);
    EXPECT_EQ(engine_command_queue.slots[0].tick, 0u);
    post_engine_command(command(cmd_vis_source, 6));
    EngineCommand a, b;
    take_engine_command(a);
    take_engine_command(b);
    EXPECT_EQ(a.args[8], 0xdeadbeefu);
    EXPECT_EQ(b.type, cmd_vis_source);
}

TEST_F(QueueTest, ABlockMeetingAFullEventRingIsFreedByTheNextDrain) {
    for (int i = 0; i < 2499; ++i) ASSERT_EQ(post_engine_event(command(143)), 1);
    void* block = std::malloc(64);
    EngineCommand ev = command(ev_free_block);
    put_pointer(ev, 0, block);
    // Although the post returns 0, the block now belongs to the overflow list, so the caller must
    // not free it.
    EXPECT_EQ(post_engine_event(ev), 0);
    EXPECT_EQ(pending_engine_log_entries().back().code, 11);
    // The drain handles the 2499 ignored events and then frees the kept block (the leak
    // checker of the sanitizer build fails the test otherwise).
    EXPECT_EQ(process_engine_events(), 2500);
    // The total of 2500 is the 2499 queued events plus the one kept in the overflow, which the
    // drain also empties.
    EXPECT_TRUE(engine_event_overflow().empty());
}

int cue_posts = 0;
bool any_cue(uint16_t) { return true; }
void count_cue(uint16_t, uint16_t) { ++cue_posts; }

TEST_F(QueueTest, TheSameCueAskedTwiceInOneDrainIsPostedOnce) {
    cue_posts = 0;
    engine_event_handlers().cue_exists = any_cue;
    engine_event_handlers().post_cue_copy = count_cue;
    // The two requests differ in the first half of the word but share cue 12 in the second, and
    // the cue alone decides what counts as a repeat.
    post_engine_event(command(ev_cue_needed, pack16(3, 12)));
    post_engine_event(command(ev_cue_needed, pack16(4, 12)));
    process_engine_events();
    EXPECT_EQ(cue_posts, 1);
    // Repeats are remembered for one drain, so the same request posts again here.
    post_engine_event(command(ev_cue_needed, pack16(3, 12)));
    process_engine_events();
    EXPECT_EQ(cue_posts, 2);
    // any_cue accepts every number, so it is not the handler that turns 5001 down.
    post_engine_event(command(ev_cue_needed, pack16(3, 5001)));   // above the show's cue numbers
    process_engine_events();
    EXPECT_EQ(cue_posts, 2);
}

// 99 matches neither watch posted below, so a handler that was not called would show.
uint16_t faders_watch = 99, rearmed = 99;
uint32_t faders_count = 0;
int dirty_marks = 0;
void faders(uint16_t watch, const uint8_t*, uint32_t count) {
    faders_watch = watch;
    faders_count = count;
}
void rearm(uint16_t watch) { rearmed = watch; }
void dirty() { ++dirty_marks; }

TEST_F(QueueTest, AnInputWatchEventMovesTheFadersAndReArmsTheWatch) {
    engine_event_handlers().apply_dmx_input_faders = faders;
    engine_event_handlers().rearm_input_watch = rearm;
    engine_event_handlers().mark_level_windows_dirty = dirty;
    dirty_marks = 0;
    EngineCommand ev = command(ev_input_watch, 3);
    ev.args[2] = 12;
    post_engine_event(ev);
    // Posted last, so if it reached the handlers, both recorded watches would read 9 instead of 3.
    post_engine_event(command(ev_input_watch, 9));   // no such watch
    process_engine_events();
    EXPECT_EQ(faders_watch, 3);
    EXPECT_EQ(faders_count, 12u);
    EXPECT_EQ(rearmed, 3);
    EXPECT_EQ(dirty_marks, 0);   // only level reads mark the level windows
}

TEST_F(QueueTest, EventsAreStampedWithTheEngineTickAndANullBlockIsIgnored) {
    engine_tick.store(300);
    post_engine_event(command(ev_free_block));
    // Events get their tick on posting, unlike commands, so the slot is read before the drain.
    EXPECT_EQ(engine_event_queue.slots[engine_event_queue.read_index].tick, 300u);
    // The event with the null block still counts as handled.
    EXPECT_EQ(process_engine_events(), 1);
}

TEST_F(QueueTest, TheEventLogKeepsTheLast200EntriesWithTheirTicks) {
    engine_tick.store(7);
    for (uint32_t i = 0; i < 250; ++i) log_engine_event(3, i, 0);
    auto log = pending_engine_log_entries();
    ASSERT_EQ(log.size(), 200u);
    // Of entries 0 to 249 the first 50 are dropped, leaving 50 to 249.
    EXPECT_EQ(log.front().a, 50u);
    EXPECT_EQ(log.back().a, 249u);
    EXPECT_EQ(log.back().tick, 7u);
    flush_engine_event_log();
    EXPECT_TRUE(pending_engine_log_entries().empty());
}

// Reads of the whole output or input, from index 0, are answered; a range past the last channel
// is logged (output 9, input 8) and not answered: its block only comes back to be freed.
TEST_F(QueueTest, AReadPastTheLastChannelIsLoggedAndNotAnswered) {
    const uint32_t n = es.channel_count;
    struct Case {
        uint16_t type;
        uint32_t first, count;
        int logged;   // 0 = none
    } cases[] = {{cmd_read_output, 0, n, 0}, {cmd_read_output, 0, n + 1, 9}, {cmd_read_output, 1, n, 9},
                 {cmd_read_input, 0, n, 0},  {cmd_read_input, 0, n + 1, 8},  {cmd_read_input, n - 1, 2, 8}};
    for (const Case& k : cases) {
        clear_engine_event_log();
        // Room for n + 1 values, so even the longest count asked for below fits the block.
        EngineReadBlock* b = new_engine_read_block(n + 1);
        EngineCommand c = command(k.type, k.first);
        c.args[1] = k.count;
        // The block's pointer starts at word 2, after the first index and the count.
        put_pointer(c, 2, b);
        apply(c);
        if (!k.logged) {
            // Read before take_events, which frees the block.
            EXPECT_EQ(b->count, n) << k.type;
        }
        auto log = pending_engine_log_entries();
        auto events = take_events();   // frees the block, answered or not
        ASSERT_EQ(events.size(), 1u);
        if (k.logged) {
            ASSERT_EQ(log.size(), 1u) << k.type;
            EXPECT_EQ(log[0].code, k.logged);
            EXPECT_EQ(log[0].a, k.count);
            EXPECT_EQ(log[0].b, k.first);
            EXPECT_EQ(events[0].type, ev_free_block) << k.type;
        } else {
            EXPECT_TRUE(log.empty()) << k.type;
            EXPECT_EQ(events[0].type, k.type == cmd_read_output ? ev_levels_read : ev_dmx_read);
        }
    }
}

}  // namespace
}  // namespace engine_test
