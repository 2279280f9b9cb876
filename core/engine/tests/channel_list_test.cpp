/*
 * Checks the channel list a playback can hold beside its cues: its values, its replacement by a
 * new list and who frees the list blocks. A list arrives either inside a loaded stack or by a
 * command of its own. Commands are posted and take effect at the next tick, after which the tests
 * read outputs, the slot's channel records and the events that hand blocks back.
 */
#include <cstdlib>
#include <vector>

#include "core/engine/engine_channel_list.h"
#include "core/engine/tests/playback_fixture.h"

namespace engine_test {
namespace {

struct ListEntry {
    uint32_t channel;
    uint8_t value;
    uint8_t fine = 0;
};

// A list block as the show's copy makes it: the header and its entries in one allocation.
OverrideList* make_list(const std::vector<ListEntry>& entries) {
    auto* l = static_cast<OverrideList*>(std::calloc(1, sizeof(OverrideList) + sizeof(CueEntry) * entries.size()));
    l->count = uint32_t(entries.size());
    // The entries lie directly behind the header, so one free releases both.
    l->entries = reinterpret_cast<CueEntry*>(l + 1);
    for (size_t i = 0; i < entries.size(); ++i) l->entries[i] = CueEntry{entries[i].channel, entries[i].value, entries[i].fine, 0};
    return l;
}

class ChannelListTest : public PlaybackTest {
protected:
    // Slot 1 with a one-step stack (cue 1 holds channel 9) whose channel list is `list`.
    void load_with_list(const std::vector<ListEntry>& list) {
        post_cue(1, {{9, 255}});
        std::vector<CueStep> steps(1);
        steps[0].cue_number = 1;
        OverrideList* l = make_list(list);
        CueStack stack{};
        stack.number = 1;
        stack.step_count = 1;
        stack.steps = steps.data();
        stack.override_list = l;
        EngineStackOptions o;
        o.option_a = so_halt_at_last_step;
        // The load copies what it needs before it returns: the stack, its steps and the list all
        // end with this function, before any tick runs.
        ASSERT_EQ(engine_post_load_stack(1, &stack, o, 0, 0), 1);
        std::free(l);   // the copy carries its own
    }
    bool freed(const void* block, uint16_t type) {
        for (const EngineCommand& e : take(type))
            if (get_pointer<void>(e, 0) == block) return true;
        return false;
    }
    EngineChannel& ch(uint32_t n) { return es.live_channels[n]; }
};

// Level 128 halves the intensity value 200 to 100 but leaves the LTP value 100 as it is. A 16-bit
// value sits above eight spare bits: 0x12 and 0x34 give 0x123400.
TEST_F(ChannelListTest, ActivationSetsTheListValuesAtOnceWithIntensityScaledByTheLevel) {
    patch(1, ch_ltp);
    patch(2, ch_intensity);
    patch(3, ch_ltp | ch_16bit, 0, 0xffff, 0, 0, 4);
    patch(4, ch_ltp | ch_level_not_stored);
    patch(9, ch_intensity);
    load_with_list({{1, 100}, {2, 200}, {3, 0x12, 0x34}});
    activate(1, 256, 128);
    tick();
    EXPECT_EQ(out(1), 100);
    EXPECT_EQ(out(2), 100);
    EXPECT_EQ(ch(3).sources[0].value, 0x123400u);
    EXPECT_EQ(es.slots[1].channels[1].owner & 0x07, 0x04);
    EXPECT_EQ(out(9), 127);   // the cue runs beside the list (255 at level 128)
}

TEST_F(ChannelListTest, ANewListKeepsTheChannelsItSharesAndLetsTheOthersGo) {
    patch(1, ch_ltp);
    patch(2, ch_ltp, 0, 0xffff, 0x100 | 77);
    patch(9, ch_intensity);
    load_with_list({{1, 100}, {2, 50}});
    activate(1);
    tick();
    ASSERT_EQ(out(2), 50);
    PlaybackChannel* kept = &es.slots[1].channels[1];
    engine_post_channel_list(1, make_list({{1, 180}}));
    tick();
    EXPECT_EQ(out(1), 180);
    EXPECT_EQ(ch(1).source_count, 1);
    EXPECT_EQ(es.slots[1].channels[1].owner & 0x27, 0x04);   // in place, no longer marked
    bool on_list = false;
    // The output alone would not show a record that dropped out of the slot's active list, so the
    // list is walked to find the same record again.
    for (PlaybackChannel* r = es.slots[1].active_channels; r; r = r->next) on_list |= r == kept;
    EXPECT_TRUE(on_list);
    EXPECT_EQ(ch(2).source_count, 0);
    EXPECT_EQ(es.slots[1].channels[2].owner, 0);
    EXPECT_EQ(out(2), 77);   // back to its default
}

// A list posted by command belongs to the engine until an event returns it, on replacement or on
// reset. The stack's list is never returned alone, as it goes back with the stack.
TEST_F(ChannelListTest, AReplacedListFromTheCommandGoesBackButTheStacksOwnStaysInItsBlock) {
    patch(1, ch_ltp);
    patch(9, ch_intensity);
    load_with_list({{1, 100}});
    activate(1);
    tick();
    OverrideList* first = make_list({{1, 20}});
    engine_post_channel_list(1, first);
    tick();
    EXPECT_EQ(take(ev_free_block).size(), 0u);   // the stack's own list is part of its copy
    OverrideList* second = make_list({{1, 30}});
    engine_post_channel_list(1, second);
    tick();
    EXPECT_TRUE(freed(first, ev_free_block));
    EXPECT_EQ(out(1), 30);
    engine_post_reset_playback(1);
    tick();
    EXPECT_TRUE(freed(second, ev_free_block));
    EXPECT_EQ(take(ev_free_stack).size(), 1u);
}

// Even a refused list must come back, or its block would leak. Slot 3 has no stack, and 209 is
// tried as a slot number out of range.
TEST_F(ChannelListTest, AListForASlotWithoutAStackComesBackAndChangesNothing) {
    patch(1, ch_ltp);
    OverrideList* l = make_list({{1, 100}});
    engine_post_channel_list(3, l);
    tick();
    EXPECT_TRUE(freed(l, ev_free_block));
    EXPECT_EQ(ch(1).source_count, 0);
    OverrideList* beyond = make_list({{1, 100}});
    engine_post_channel_list(209, beyond);
    tick();
    EXPECT_TRUE(freed(beyond, ev_free_block));
}

// Channels count from 1, so 0 and max_channels + 1 are the nearest invalid numbers. The valid
// entry comes last to prove that a skipped one does not end the walk.
TEST_F(ChannelListTest, EntriesOutsideThePatchAreSkipped) {
    patch(1, ch_ltp);
    patch(9, ch_intensity);
    load_with_list({{0, 10}, {max_channels + 1, 20}, {1, 30}});
    activate(1);
    tick();
    EXPECT_EQ(out(1), 30);
}

}  // namespace
}  // namespace engine_test
