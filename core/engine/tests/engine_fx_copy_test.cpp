// FX instance copies made for the engine: one block, the wave carried along, per-member values
// resolved from palettes and the phase offsets of a group FX.
#include <cstdlib>
#include <map>
#include <vector>

#include "core/engine/engine_fx.h"
#include "core/programmer/engine_fx_copy.h"
#include "core/engine/tests/playback_fixture.h"
#include "core/show/fx_table.h"
#include "core/input/command_line_messages.h"
#include "core/services/record_memory.h"
#include "core/programmer/palette_table.h"

namespace engine_test {
namespace {

struct GroupFxCase {
    const char* name;
    uint16_t layout;   // flags B: spread mode and position counting
    uint16_t options;  // flags A: wings from bit 9
    uint32_t channels;
    uint16_t base_offset;
    std::vector<uint16_t> phases;
    std::vector<uint16_t> reversed;   // positions with the 0x8 mark
};

TEST(GroupFxRecords, PhasesAndDirectionsByPosition) {
    // A cycle is 1000 units. Over eight positions the step is 1000 / 8 = 125; with a base of 200
    // the last position gets 200 + 875 = 1075, which wraps to 75. The wing row repeats 0 and 500,
    // and the mirrored row climbs 0, 333, 666 (thirds of 1000 cut to whole numbers) and then comes
    // back down.
    const GroupFxCase cases[] = {
        {"spread over eight", 0x200, 0, 8, 0, {0, 125, 250, 375, 500, 625, 750, 875}, {}},
        {"base offset wraps", 0x200, 0, 8, 200, {200, 325, 450, 575, 700, 825, 950, 75}, {}},
        {"one wing", 0x200, 1 << 9, 8, 0, {0, 500, 0, 500, 0, 500, 0, 500}, {}},
        {"mirrored six", 0x200 | 12, 0, 6, 0, {0, 333, 666, 666, 333, 0}, {}},
        {"reversed on even", 0x200 | 2, 0, 4, 0, {0, 250, 500, 750}, {0, 2}},
    };
    for (const GroupFxCase& k : cases) {
        FxInstance* fx = new_fx_instance(1, 0, 0, 0);
        // With fx_on_groups set, the channel field of an entry holds a group number, and the sizes
        // of the groups come in through `counts`.
        fx->layout_flags = uint16_t(k.layout | fx_on_groups);
        fx->options = k.options;
        fx->spread = 1000;
        fx->init_offset = k.base_offset;
        fx->channels[0] = FxChannelEntry{1, 1000, 1000, 256, 0, 0x2};
        const uint32_t counts[] = {k.channels};
        std::vector<uint16_t> phases(k.channels), flags(k.channels);
        group_fx_records(*fx, 0, 1, counts, phases.data(), flags.data());
        EXPECT_EQ(phases, k.phases) << k.name;
        std::vector<uint16_t> reversed;
        for (uint16_t i = 0; i < k.channels; ++i)
            if (flags[i] & 0x8) reversed.push_back(i);
        EXPECT_EQ(reversed, k.reversed) << k.name;
        free_fx_instance(fx);
    }
}

// Show seams: heads of one channel each; attributes and homes from a table.
std::map<uint32_t, FxShowChannel> show_channels;
// The group hook below hands out a pointer to this array, so it has to live longer than the call.
const uint32_t group_heads_7[] = {10, 20, 30};

// Replaces the show by hooks that read namespace-level data, so a test describes its show by
// filling show_channels and the palette tables. The engine fixture's setup resets all hooks, so
// these are installed after the base SetUp.
class FxCopyTest : public PlaybackTest {
protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        show_channels.clear();
        EngineHooks& h = engine_hooks();
        h.group_heads = [](uint16_t g, uint32_t* count) -> const uint32_t* {
            *count = g == 7 ? 3 : 0;
            return g == 7 ? group_heads_7 : nullptr;
        };
        h.channel_info = [](uint32_t ch, FxShowChannel* out) {
            auto it = show_channels.find(ch);
            if (it == show_channels.end()) return false;
            *out = it->second;
            return true;
        };
        // A head's number is also its channel number here and the attribute plays no part, so
        // group 7 covers channels 10, 20 and 30.
        h.head_channel = [](uint32_t head, uint16_t) { return head; };
    }
    void TearDown() override {
        reset_engine_hooks();
        // Tests put their palettes into the shared tables and do not free them one by one;
        // emptying the tables keeps them out of the next test.
        clear_palette_tables();
        PlaybackTest::TearDown();
    }
};

TEST_F(FxCopyTest, CopyIsOneBlockThatOutlivesTheShowRecords) {
    FxWave* w = new_fx_wave(1, 1, 1, 3);
    for (uint16_t t = 0; t < 3; ++t) w->samples[t] = uint16_t(t * 100 | 0x100);
    FxInstance* src = new_fx_instance(2, 0, 0, 0);
    src->wave = w;
    src->next = src;   // the show's link is never carried
    src->period_ms = 900;
    src->channels[0] = FxChannelEntry{4, 500, 1000, 256, 0, 0x2};
    src->channels[1] = FxChannelEntry{5, 700, 1000, 128, 250, 0x12};
    FxInstance* copy = clone_fx_instance(src);
    // Both originals are gone before the copy is looked at, so a pointer still shared with them
    // would mean reading freed memory.
    free_fx_instance(src);
    free_fx_wave(w);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->next, nullptr);
    EXPECT_TRUE(fx_instance_valid(copy));
    ASSERT_NE(copy->wave, nullptr);
    EXPECT_EQ(copy->wave->steps, 3);
    EXPECT_EQ(copy->wave->samples[2], 200 | 0x100);
    EXPECT_EQ(copy->channel_count, 2u);
    EXPECT_EQ(copy->channels[1].channel, 5u);
    EXPECT_EQ(copy->channels[1].offset, 250);
    EXPECT_EQ(copy->period_ms, 900u);
    std::free(copy);   // one block: nothing else to free
    EXPECT_EQ(clone_fx_instance(nullptr), nullptr);
}

// A copy that finds no memory says so and gives nothing: the cue then carries fewer FX.
TEST_F(FxCopyTest, ACopyWithoutMemorySaysWhatRanOut) {
    FxInstance* src = new_fx_instance(1, 0, 0, 0);
    src->channels[0] = FxChannelEntry{4, 500, 1000, 256, 0, 0x2};
    clear_recent_command_line_messages();
    fail_next_show_allocations(1);
    EXPECT_EQ(clone_fx_instance(src), nullptr);
    const auto messages = recent_command_line_messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, "Out of space for wave inst data");
    EXPECT_TRUE(messages.back().error);
    FxInstance* copy = clone_fx_instance(src);
    EXPECT_NE(copy, nullptr) << "the next copy finds memory again";
    std::free(copy);
    free_fx_instance(src);
}

TEST_F(FxCopyTest, PerMemberValuesComeFromTheSelectedPalettes) {
    show_channels[5] = FxShowChannel{17, 1, 5, 9, 0};
    show_channels[6] = FxShowChannel{17, 1, 6, 9, 0};
    show_channels[9] = FxShowChannel{17, 1, 9, 0, 0};
    Palette* first = new_palette(1);
    first->id = 0x3001;
    first->entries[0] = PaletteEntry{5, 200, 0, 0};
    palette_tables[2][0] = first;
    Palette* second = new_palette(1);   // lacks channel 5: the first entry of its attribute serves
    second->id = 0x3002;
    second->entries[0] = PaletteEntry{9, 77, 0, 0};
    palette_tables[2][1] = second;

    FxWave* w = new_fx_wave(1, 1, 1, 3);
    w->flags = 0x20;   // colour palettes per step
    w->samples[0] = 1;
    w->samples[1] = 2;
    w->samples[2] = 3;   // no such palette: nothing written
    FxInstance* src = new_fx_instance(1, 0, 0, 0);
    src->wave = w;
    src->channels[0] = FxChannelEntry{5, 1000, 1000, 256, 0, 0x2};
    FxInstance* copy = clone_fx_instance(src);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->area, nullptr);
    // One member channel gives one column, and the three wave steps fill it in order: 200 from
    // channel 5's own entry, 77 from the entry that stands in for it, and 0 for sample 3.
    EXPECT_EQ(copy->area_columns, 1u);
    EXPECT_EQ(copy->area[0], 200);
    EXPECT_EQ(copy->area[1], 77);
    EXPECT_EQ(copy->area[2], 0);
    free_fx_instance(copy);
    free_fx_instance(src);
    free_fx_wave(w);
}

// Editing a palette that a running FX takes its step values from sends the cue again with only
// the members' values changed: the FX shows the new values instead of running on with the old.
TEST_F(FxCopyTest, ARunningFxTakesTheNewStepValuesOfAnEditedPalette) {
    patch(5, ch_intensity);
    show_channels[5] = FxShowChannel{17, 1, 5, 9, 0};
    Palette* first = new_palette(1);
    first->id = 0x3001;
    first->entries[0] = PaletteEntry{5, 200, 0, 0};
    palette_tables[2][0] = first;
    Palette* second = new_palette(1);
    second->id = 0x3002;
    second->entries[0] = PaletteEntry{5, 40, 0, 0};
    palette_tables[2][1] = second;
    FxWave* w = new_fx_wave(1, 1, 1, 2);
    w->flags = 0x20;   // colour palettes per step
    w->samples[0] = 1;
    w->samples[1] = 2;
    FxInstance* src = new_fx_instance(1, 0, 0, 0);
    src->wave = w;
    src->options = 0x80;
    src->channels[0] = FxChannelEntry{5, 1000, 1000, 256, 0, 0x2};
    // Posts the cue again from the same source FX, so an edited palette is the only difference
    // between posts. The lambda returns nothing, as ASSERT_EQ requires, and a failed assertion
    // leaves only the lambda, not the test.
    auto post = [&] {
        Cue cue{};
        cue.number = 1;
        cue.fx_list = src;
        cue.fx_count = 1;
        ASSERT_EQ(engine_post_cue_with_fx(1, &cue, 0), 1);
    };
    post();
    load(1, {{1, 0, st_halts}});
    activate(1);
    ticks(3);
    const FxLayer& f = es.current[5].fx_layer[0];
    ASSERT_EQ(f.step_levels[0], 200);
    const uint32_t phase = f.phase;
    post();   // nothing changed: it runs on
    tick();
    // One tick adds 1966 to the phase. Continuing from the number saved before the repost is what
    // shows that the FX was not started afresh.
    EXPECT_EQ(f.phase, phase + 1966);
    EXPECT_EQ(f.step_levels[0], 200);
    first->entries[0].level = 150;
    post();
    tick();
    // The channel has to point at the FX of the cue data now in the slot, not at the one it
    // replaced.
    EXPECT_EQ(es.current[5].owner_fx, es.engine_playback_slots[1].cue_data->fx_list);
    EXPECT_EQ(f.step_levels[0], 150);
    EXPECT_EQ(f.step_levels[1], 40);
    free_fx_instance(src);
    free_fx_wave(w);
}

TEST_F(FxCopyTest, GroupFxCarriesARecordPerChannelAndPostsItsGroup) {
    FxWave* w = new_fx_wave(1, 1, 1, 2);
    FxInstance* src = new_fx_instance(1, 0, 0, 0);
    src->wave = w;
    src->layout_flags = fx_on_groups | 0x200;
    src->spread = 1000;
    // The entry names group 7, so the copy gets one pair for each of its three heads; a spread of
    // 1000 gives 1000 * k / 3 = 0, 333 and 666.
    src->channels[0] = FxChannelEntry{7, 1000, 1000, 256, 0, 0x2};
    FxInstance* copy = clone_fx_instance(src);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->pair_count, 3u);
    const uint32_t expect_phase[] = {0, 333, 666};
    for (uint32_t k = 0; k < 3; ++k) {
        // Pairs are stored flat: the channel at the even index, and at the odd one a word whose
        // low 16 bits are the phase. The upper half is masked off and not checked.
        EXPECT_EQ(copy->pairs[k * 2], group_heads_7[k]);
        EXPECT_EQ(copy->pairs[k * 2 + 1] & 0xffff, expect_phase[k]);
    }
    tick();   // the group copy arrives
    const EngineGroupCopy* g = engine_group_copy(7);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->member_count, 3u);
    free_fx_instance(copy);
    free_fx_instance(src);
    free_fx_wave(w);
}

TEST_F(FxCopyTest, CueListIsClonedUpToItsCount) {
    FxWave* w = new_fx_wave(1, 1, 1, 2);
    FxInstance* a = new_fx_instance(1, 0, 0, 0);
    FxInstance* b = new_fx_instance(1, 0, 0, 0);
    a->wave = b->wave = w;
    a->next = b;
    Cue cue{};
    cue.fx_list = a;
    // The list links two instances but the count says one, so the clone has to stop at the count,
    // end the copy's list there and leave `b` out.
    cue.fx_count = 1;
    Cue copy{};
    clone_cue_fx_list(cue, copy);
    EXPECT_EQ(copy.fx_count, 1);
    ASSERT_NE(copy.fx_list, nullptr);
    EXPECT_EQ(copy.fx_list->next, nullptr);
    EXPECT_EQ(free_fx_instance_list(copy.fx_list), 1);
    free_fx_instance(a);
    free_fx_instance(b);
    free_fx_wave(w);
}

}  // namespace
// A group FX of a single-attribute wave finds each member's channel of the attribute it drives,
// not of a number its width gives.
TEST_F(FxCopyTest, AGroupFxOfOneChosenAttributeFindsThatChannelOfEachMember) {
    // Unlike the fixture's hook, this one lets the attribute show in the result: heads 10, 20 and
    // 30 with attribute 5 give 15, 25 and 35. TearDown resets it.
    engine_hooks().head_channel = [](uint32_t head, uint16_t attribute) { return head + attribute; };
    FxWave* w = new_fx_wave(1, 1, 1, 2);
    w->flags = 0x1;
    FxInstance* fx = new_fx_instance(1, 0, 0, 0);
    fx->wave = w;
    fx->layout_flags = fx_on_groups;
    // If the width were taken as the attribute, other channels would be found; the 5 in link_word
    // is the number expected to count.
    fx->width = 500;
    fx->link_word = 5;
    fx->channels[0] = FxChannelEntry{7, 1000, 1000, 256, 0, 0x2};
    std::vector<uint32_t> found;
    // The cursor carries the position from one call to the next and starts at 0; a returned
    // channel of 0 ends the walk.
    uint32_t cursor = 0;
    while (uint32_t ch = show_fx_row_channel(*fx, 0, cursor)) found.push_back(ch);
    EXPECT_EQ(found, (std::vector<uint32_t>{15, 25, 35}));
    free_fx_instance(fx);
    free_fx_wave(w);
}

}  // namespace engine_test
