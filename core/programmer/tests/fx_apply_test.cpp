/*
 * Applies waves to a small patched rig and checks the FX instance that lands in the programmer
 * cue. add_programmer_fx turns the selection into entries, head by head or group by group, with
 * one entry per attribute of the wave. compute_fx_step_sizes works the entries out again from the
 * instance's own fields, so the tests change a field first and pass a mask that says what changed.
 * Offsets run in thousandths of a cycle. reorder_fx_heads and select_fx_heads tie the entries back
 * to the selection.
 */
#include <algorithm>
// FX applied to the selected heads: the instance's entries and phase offsets, the refusals, and
// the per-channel parameters computed again for spread patterns, directions and deltas.
#include <climits>
#include <string>
#include <vector>

#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/programmer/clear_locate.h"
#include "core/engine/engine_command.h"
#include "core/programmer/fx_apply.h"
#include "core/show/fx_table.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/programmer.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/show/groups.h"
#include "core/show/selection.h"
#include "core/show/selection_order.h"

namespace {

class FxApply : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        // Six spots start at channels 1, 11, 21 and so on up to 51, with pan at start + 1 and tilt
        // at start + 2; the expected channels below rest on this layout. The dimmer at 100 has
        // neither.
        Personality* spot = make_type("Spot", {0, 4, 5});   // intensity, pan, tilt
        for (uint32_t h = 0; h < 6; ++h) patch(1 + 10 * h, h + 1, spot);
        patch(100, 7, make_type("Dim", {0}));
        programmer_fx_list_changed = false;
        fx_defaults = FxDefaults{};
    }
    void TearDown() override {
        // Instances in the programmer may still point at the waves, so the base fixture is taken
        // down before the waves are freed.
        ProgrammerTest::TearDown();
        for (FxWave* w : waves) free_fx_wave(w);
    }
    // The fixture keeps and frees the wave; its number is its place in the list plus one. A later
    // add reads these defaults: a spread of 1 becomes 1000 in the instance and a period of 33
    // ticks becomes 991 ms.
    FxWave* wave(std::initializer_list<uint32_t> attributes, uint16_t flags = 0) {
        FxWave* w = new_fx_wave(uint16_t(waves.size() + 1), 1, uint16_t(attributes.size()), 4);
        uint16_t j = 0;
        for (uint32_t a : attributes) w->attributes[j++] = a;
        w->flags = flags;
        w->default_spread = 1;   // one whole cycle over the heads
        w->default_size = 200;
        w->default_period = 33;
        waves.push_back(w);
        return w;
    }
    static void select_heads(uint32_t count) {
        for (uint32_t h = 0; h < count; ++h) select_head(1 + 10 * h);
    }
    // New instances join at the tail, so the newest is the last in the chain. An empty list gives
    // null.
    static FxInstance* last_fx() {
        FxInstance* f = programmer_cue->fx_list;
        while (f && f->next) f = f->next;
        return f;
    }
    static std::vector<uint16_t> offsets(const FxInstance* fx) {
        std::vector<uint16_t> v;
        for (uint32_t k = 0; k < fx->channel_count; ++k) v.push_back(fx->channels[k].offset);
        return v;
    }
    static std::string last_message() {
        auto m = recent_command_line_messages();
        return m.empty() ? "" : m.back().text;
    }
    std::vector<FxWave*> waves;
};

// The cycle of 1000 is shared by four heads, so the step is 250. Pan and tilt of one head carry
// the same offset, which keeps the pair in phase.
TEST_F(FxApply, APanTiltWaveOverFourHeadsSpreadsOneCycle) {
    select_heads(4);
    ASSERT_EQ(add_programmer_fx(wave({4, 5}), 0, nullptr, fx_elements_none, false, 0, 0), 1);
    FxInstance* fx = programmer_cue->fx_list;
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(programmer_cue->fx_count, 1);
    ASSERT_EQ(fx->channel_count, 8u);
    EXPECT_EQ(offsets(fx), (std::vector<uint16_t>{0, 0, 250, 250, 500, 500, 750, 750}));
    for (uint32_t k = 0; k < 8; ++k) {
        // Entries come in pairs: k = 5 belongs to the third head, at 21, and its odd place makes
        // it the tilt at 23.
        const uint32_t head = 1 + 10 * (k / 2);
        EXPECT_EQ(fx->channels[k].channel, head + 1 + k % 2) << k;   // pan, then tilt
        // 0x8000 stands on the pan entry only, the first of each head's pair.
        EXPECT_EQ(fx->channels[k].options, k % 2 ? 0x2 : 0x8002) << k;
        EXPECT_EQ(fx->channels[k].size, 200);
        EXPECT_EQ(fx->channels[k].period_ms, int32_t(fx->period_ms));
        EXPECT_TRUE(at(fx->channels[k].channel).selection_flags & prog_fx_driven);
        EXPECT_EQ(at(fx->channels[k].channel).programmer_fx, fx);
    }
    EXPECT_EQ(fx->period_ms, 991u);   // 33 ticks
    EXPECT_EQ(fx->spread, 1000u);
    EXPECT_FALSE(at(1).selection_flags & prog_fx_driven) << "the intensity is not part of the wave";
    EXPECT_TRUE(programmer_fx_list_changed);
    EXPECT_FALSE(programmer_is_clear());
}

// A single-attribute wave keeps the attribute it drives apart from its width: the width FX's
// width stays what the wave gave whichever attribute is chosen.
TEST_F(FxApply, ASingleAttributeWaveKeepsItsAttributeApartFromItsWidth) {
    FxWave* w = wave({5}, wave_single_attribute);
    w->default_width = 500;
    select_heads(2);
    ASSERT_EQ(add_programmer_fx(w, 0, nullptr, fx_elements_none, false, 9, 0), 1);
    const FxInstance* tilt = last_fx();
    EXPECT_EQ(tilt->width, 500);
    EXPECT_EQ(tilt->link_word, 5u);
    EXPECT_EQ(tilt->extra_words[fx_word_mix_code], 9);
    EXPECT_EQ(tilt->extra_words[fx_word_attack], 0) << "the attack starts even";
    // Heads 21 and 31 are not in the first instance, so the second add takes nothing away from it.
    deselect_all_heads();
    select_head(21);
    select_head(31);
    w->attributes[0] = 4;
    ASSERT_EQ(add_programmer_fx(w, 0, nullptr, fx_elements_none, false, 0, 0), 1);
    EXPECT_EQ(last_fx()->link_word, 4u);
    EXPECT_EQ(last_fx()->width, 500);
    EXPECT_EQ(last_fx()->channels[0].channel, 22u) << "the pan of the head at 21";
}

// An FX the operator applies reaches the engine with the programmer at once, without waiting for
// the base task.
TEST_F(FxApply, AnAppliedFxGoesToTheEngineAtOnce) {
    select_heads(2);
    take_commands();
    ASSERT_EQ(apply_fx_to_selected_heads(wave({4, 5}), 0, nullptr, fx_elements_none, false, 0, 0), 1);
    const auto commands = take_commands();
    const TakenCommand* cue = last_of(commands, engine::cmd_cue_copy);
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(engine::low16(cue->command.args[0]), programmer_engine_slot);
    EXPECT_NE(last_of(commands, engine::cmd_activate_playback), nullptr) << "the programmer slot starts with its FX";
}

TEST_F(FxApply, OnGroupsEachGroupTakesAnEntryPerAttribute) {
    // Groups 1, 2 and 3 get one, two and three heads. Their sizes make no difference to the
    // result: three groups with two attributes give six entries, a third of a cycle apart, and
    // 1000 / 3 is cut to 333.
    for (uint32_t g = 1; g <= 3; ++g) {
        deselect_all_heads();
        select_heads(g);
        ASSERT_EQ(record_group_from_selection(g), 1);
    }
    for (uint32_t g = 1; g <= 3; ++g) group_table[g]->selection_order = uint16_t(g);
    ASSERT_EQ(add_programmer_fx(wave({4, 5}), 0, nullptr, fx_elements_none, true, 0, 0), 1);
    FxInstance* fx = programmer_cue->fx_list;
    ASSERT_EQ(fx->channel_count, 6u);
    EXPECT_TRUE(fx->layout_flags & fx_on_groups);
    EXPECT_EQ(offsets(fx), (std::vector<uint16_t>{0, 0, 333, 333, 666, 666}));
    for (uint32_t k = 0; k < 6; ++k) {
        // Here the entry holds a group number where it holds a channel for heads.
        EXPECT_EQ(fx->channels[k].channel, k / 2 + 1);
        EXPECT_EQ(fx->channels[k].options, 0x2);
    }
    EXPECT_FALSE(at(2).selection_flags & prog_fx_driven) << "group FX mark no channels";
}

TEST_F(FxApply, RefusalsLeaveTheProgrammerWithoutANewInstance) {
    struct Case {
        const char* name;
        uint32_t heads;
        bool only_dimmer;
        int existing;
        const char* message;
    };
    // The case with 15 instances comes last because they stay in the cue and could turn the other
    // cases into the same refusal.
    const Case cases[] = {
        {"nothing selected", 0, false, 0, "No heads selected"},
        {"no head has pan and tilt", 0, true, 0, "No heads with required attributes"},
        {"a sixteenth instance", 1, false, 15, "Too many fx for one cue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deselect_all_heads();
        for (int i = 0; i < c.existing; ++i) {
            FxInstance* f = new_fx_instance(0, 0, 0, 0);
            f->next = programmer_cue->fx_list;
            programmer_cue->fx_list = f;
            ++programmer_cue->fx_count;
        }
        if (c.only_dimmer) select_head(100);
        select_heads(c.heads);
        const uint16_t before = programmer_cue->fx_count;
        EXPECT_EQ(add_programmer_fx(wave({4, 5}), 0, nullptr, fx_elements_none, false, 0, 0), 0);
        EXPECT_EQ(last_message(), c.message);
        EXPECT_EQ(programmer_cue->fx_count, before);
        EXPECT_FALSE(at(2).selection_flags & prog_fx_driven);
    }
}

TEST_F(FxApply, ANewWaveOnTheSameAttributesTakesTheHeadsFromTheOldInstance) {
    select_heads(2);
    ASSERT_EQ(add_programmer_fx(wave({4, 5}), 0, nullptr, fx_elements_none, false, 0, 0), 1);
    FxInstance* first = programmer_cue->fx_list;
    deselect_all_heads();
    // The head at 11 has pan at 12 and tilt at 13, both driven by the first instance. The new wave
    // wants only the pan, but an instance loses a head with all its entries, so the tilt goes as
    // well.
    select_head(11);
    ASSERT_EQ(add_programmer_fx(wave({4}), 0, nullptr, fx_elements_none, false, 0, 0), 1);
    ASSERT_EQ(programmer_cue->fx_count, 2);
    EXPECT_EQ(programmer_cue->fx_list, first);
    ASSERT_EQ(first->channel_count, 2u) << "head 2 left the first instance whole";
    EXPECT_EQ(first->channels[0].channel, 2u);
    EXPECT_EQ(first->channels[1].channel, 3u);
    EXPECT_EQ(at(12).programmer_fx, first->next);
    EXPECT_FALSE(at(13).selection_flags & prog_fx_driven) << "its tilt left with it";
}

// Offsets of a one-attribute wave over six heads for the spread patterns.
TEST_F(FxApply, SpreadPatternsGiveTheirOffsets) {
    struct Case {
        const char* name;
        uint16_t parts_field, segments_field, direction, init;
        uint32_t heads;
        std::vector<uint16_t> expected;
    };
    // Both fields hold one less than the count they mean: 2 is three parts, 1 is segments of two.
    // With an initial offset of 900 the second head gets 900 + 250 = 1150, which wraps to 150. The
    // centre patterns give mirrored heads the same offset, so six heads need three values 333
    // apart, and so do five, where the middle head stands alone.
    const Case cases[] = {
        {"plain", 0, 0, 0, 0, 6, {0, 166, 333, 500, 666, 833}},
        {"three parts", 2, 0, 0, 0, 6, {0, 333, 666, 0, 333, 666}},
        {"segments of two", 0, 1, 0, 0, 6, {0, 0, 333, 333, 666, 666}},
        {"initial offset wraps", 0, 0, 0, 900, 4, {900, 150, 400, 650}},
        {"centre in, six", 0, 0, 12, 0, 6, {0, 333, 666, 666, 333, 0}},
        {"centre in, five", 0, 0, 12, 0, 5, {0, 333, 666, 333, 0}},
        {"centre out, six", 0, 0, 13, 0, 6, {666, 333, 0, 0, 333, 666}},
        {"centre out, five", 0, 0, 13, 0, 5, {666, 333, 0, 333, 666}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deselect_all_heads();
        select_heads(c.heads);
        ASSERT_EQ(add_programmer_fx(wave({4}), 0, nullptr, fx_elements_none, false, 0, 0), 1);
        FxInstance* fx = last_fx();
        // The parts field starts at bit 9; the nine bits below it are kept.
        fx->options = uint16_t((fx->options & 0x1FF) | c.parts_field << 9);
        fx->segments = c.segments_field;
        fx->layout_flags = uint16_t((fx->layout_flags & ~0xF) | c.direction);
        fx->init_offset = c.init;
        // The top four bits of the mask pick the attribute slot, with 0xF for all of them; the
        // bits below name the fields to work out again.
        ASSERT_EQ(compute_fx_step_sizes(fx, 0xF008, 0), 1);
        EXPECT_EQ(offsets(fx), c.expected);
    }
    EXPECT_EQ(compute_fx_step_sizes(nullptr, 0xF008, 0), 0);
    // An instance with fewer entries than its wave has attributes still spreads without dividing by 0.
    FxInstance* fx = last_fx();
    fx->wave = wave({4, 5, 12});
    // Two entries divided by three attributes give 0 whole heads in integer division, and both
    // entries stay at the initial offset of 0.
    fx->channel_count = 2;
    fx->init_offset = 0;
    EXPECT_EQ(compute_fx_step_sizes(fx, 0xF008, 0), 1);
    EXPECT_EQ(offsets(fx), (std::vector<uint16_t>{0, 0}));
}

TEST_F(FxApply, DirectionsReverseOrInvertTheirHeads) {
    struct Case {
        const char* name;
        uint16_t direction;
        std::vector<uint16_t> flags;   // per entry, reverse 0x8 and invert 0x10 only
    };
    // Each pair is pan and tilt of one head. Reverse is set on both entries of a head, invert on
    // the first only. The odd heads of the last case are counted from 0, so they are the second
    // and fourth, at entries 2 and 6.
    const Case cases[] = {
        {"Odd/Even reverses the second and fourth head", 1, {0, 0, 8, 8, 0, 0, 8, 8}},
        {"Left/Right reverses the right half", 3, {0, 0, 0, 0, 8, 8, 8, 8}},
        {"Invert takes only the first attribute", 6, {0x10, 0, 0x10, 0, 0x10, 0, 0x10, 0}},
        {"I Odd/Even inverts the first attribute of odd heads", 7, {0, 0, 0x10, 0, 0, 0, 0x10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deselect_all_heads();
        select_heads(4);
        ASSERT_EQ(add_programmer_fx(wave({4, 5}), 0, nullptr, fx_elements_none, false, 0, 0), 1);
        FxInstance* fx = last_fx();
        fx->layout_flags = uint16_t((fx->layout_flags & ~0xF) | c.direction);
        compute_fx_step_sizes(fx, 0xF080, 0);
        std::vector<uint16_t> got;
        for (uint32_t k = 0; k < fx->channel_count; ++k) got.push_back(fx->channels[k].options & 0x18);
        EXPECT_EQ(got, c.flags);
        EXPECT_EQ(offsets(fx), (std::vector<uint16_t>{0, 0, 250, 250, 500, 500, 750, 750}))
            << "a direction change recomputes the offsets";
    }
}

// Deltas stay inside the 16-bit fields: nothing wraps round.
TEST_F(FxApply, RelativeChangesClampInsideTheirFields) {
    select_heads(2);
    ASSERT_EQ(add_programmer_fx(wave({4}), 0, nullptr, fx_elements_none, false, 0, 0), 1);
    FxInstance* fx = programmer_cue->fx_list;
    // The size of 200 and the period of 991 would both go negative with -5000, so they stop at 0.
    compute_fx_step_sizes(fx, 0xF000 | fx_change_relative | fx_change_size | fx_change_xfade | fx_change_speed, -5000);
    for (uint32_t k = 0; k < 2; ++k) {
        EXPECT_EQ(fx->channels[k].size, 0);
        EXPECT_EQ(fx->channels[k].xfade, 0);
        EXPECT_EQ(fx->channels[k].period_ms, 0);
    }
    compute_fx_step_sizes(fx, 0xF000 | fx_change_relative | fx_change_xfade | fx_change_size, 70000);
    EXPECT_EQ(fx->channels[0].xfade, 65535);
    // The cast compares the 16 bits as unsigned, so a full field reads 65535 and not as a negative
    // number.
    EXPECT_EQ(uint16_t(fx->channels[0].size), 65535);
    // A relative speed change adds to the period, so plus 1000 here would pass the top of the
    // 32-bit range.
    fx->channels[0].period_ms = INT32_MAX - 10;
    compute_fx_step_sizes(fx, 0xF000 | fx_change_relative | fx_change_speed, 1000);
    EXPECT_EQ(fx->channels[0].period_ms, INT32_MAX) << "a slower speed stops at the longest period";
    // Only attribute slot 0 changes when the mask names it, and absolute copies come from the first head.
    fx->channels[0].period_ms = 400;
    // Without the relative flag the value argument is not used: the 400 in entry 0 is copied to
    // entry 1.
    compute_fx_step_sizes(fx, 0x0000 | fx_change_speed, 0);
    EXPECT_EQ(fx->channels[1].period_ms, 400);
    compute_fx_step_sizes(fx, 0x1000 | fx_change_run | fx_change_relative, 0);
    EXPECT_EQ(fx->channels[1].options & fx_entry_run, fx_entry_run) << "slot 1 is not in a one-attribute wave";
}

TEST_F(FxApply, SpeedTypesFollowTheTypedCharacter) {
    select_heads(1);
    ASSERT_EQ(add_programmer_fx(wave({4}), 0, nullptr, fx_elements_none, false, 0, 0), 1);
    FxInstance* fx = programmer_cue->fx_list;
    FxChannelEntry* entry = &fx->channels[0];
    struct Case {
        const char* typed;
        int result;
        const char* shown;
    };
    // The rows build on each other, since an empty command line toggles the current state: after x
    // shows Run, the first empty row gives Stop and the next gives Run again. Typed text returns
    // 544, which is 512 more than the 32 of an empty line.
    const Case cases[] = {{"D", 544, "Dble"}, {"n", 544, "Stop"}, {"y", 544, "Run"}, {"x", 544, "Run"},
                          {"", 32, "Stop"},   {"", 32, "Run"},     {"2", 544, "Dble"}, {"1", 544, "Stop"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed '") + c.typed + "'");
        set_command_line_text(c.typed);
        char text[8];
        EXPECT_EQ(set_fx_speed_type(fx), c.result);
        format_fx_speed_type(text, sizeof text, fx);
        EXPECT_STREQ(text, c.shown);
        // The entry is set from the same command line text, so the call for the instance must not
        // have used it up.
        EXPECT_EQ(set_entry_speed_type(entry), c.result);
        format_entry_speed_type(text, sizeof text, entry);
        EXPECT_STREQ(text, c.shown);
    }
    set_command_line_text("");
}

TEST_F(FxApply, HeadsFollowTheSelectionOrderAndCanBeReselected) {
    select_heads(3);
    ASSERT_EQ(add_programmer_fx(wave({4}), 0, nullptr, fx_elements_none, false, 0, 0), 1);
    FxInstance* fx = programmer_cue->fx_list;
    deselect_all_heads();
    EXPECT_EQ(reorder_fx_heads(fx, 0), 0) << "no selection";
    // Selecting 21, 1 and 11 in this order puts their pans, 22, 2 and 12, into entries 0, 1 and 2.
    // A second call finds nothing to move and returns 0.
    for (uint32_t h : {21u, 1u, 11u}) select_head(h);
    EXPECT_EQ(reorder_fx_heads(fx, 0), 1);
    EXPECT_EQ(fx->channels[0].channel, 22u);
    EXPECT_EQ(fx->channels[1].channel, 2u);
    EXPECT_EQ(fx->channels[2].channel, 12u);
    EXPECT_EQ(offsets(fx), (std::vector<uint16_t>{0, 333, 666})) << "the offsets stay with the positions";
    EXPECT_EQ(reorder_fx_heads(fx, 0), 0) << "already in that order";
    deselect_all_heads();
    // Head 51 is not in the FX; it is selected to show that select_fx_heads replaces the selection
    // and does not add to it.
    select_head(51);
    EXPECT_EQ(select_fx_heads(fx), 1);
    EXPECT_FALSE(at(51).selection_flags & SEL_SELECTED);
    for (uint32_t h : {1u, 11u, 21u}) EXPECT_TRUE(at(h).selection_flags & SEL_SELECTED) << h;
}

// An FX that drives a colour head's virtual dimmer selects that colour head again: the dimmer's
// entry selects by its head number, as the colour head's own channels would.
TEST_F(FxApply, SelectingAnFxsHeadsFindsTheColourHeadOfItsVirtualDimmer) {
    Personality* led = make_type("Led", {16, 17, 18});
    patch(110, 8, led);
    // Both are patched as head number 8, which is what ties the dimmer at 120 to the colour head
    // at 110.
    patch(120, 8, make_type("Vdim", {0}));
    ASSERT_TRUE(at(120).selection_flags & SEL_VDIM_ENTRY) << "the patch links the dimmer to the colour head";
    select_head(110);
    ASSERT_EQ(add_programmer_fx(wave({0}), 0, nullptr, fx_elements_none, false, 0, 0), 1);
    FxInstance* fx = programmer_cue->fx_list;
    ASSERT_EQ(fx->channel_count, 1u);
    EXPECT_EQ(fx->channels[0].channel, 120u) << "the colour head's intensity is its virtual dimmer";
    deselect_all_heads();
    EXPECT_EQ(select_fx_heads(fx), 1);
    EXPECT_TRUE(at(110).selection_flags & SEL_SELECTED) << "the colour head of head number 8";
}

// Random order on element heads moves each head's block of entries whole; the phase pattern
// (offsets) stays with the positions.
TEST_F(FxApply, RandomOrderOnElementHeadsMovesWholeBlocks) {
    Personality* bar = make_type("Bar", {4, 5}, person_repeat);
    for (uint32_t h = 0; h < 4; ++h) patch(200 + 2 * h, 20 + h, bar);
    for (uint32_t h = 0; h < 4; ++h) select_head(200 + 2 * h);
    ASSERT_EQ(add_programmer_fx(wave({4, 5}), 0, nullptr, fx_elements_none, false, 0, 0), 1);
    FxInstance* fx = programmer_cue->fx_list;
    ASSERT_EQ(fx->channel_count, 8u);
    const std::vector<uint16_t> pattern = offsets(fx);
    bool moved = false;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        seed_selection_shuffle(seed);
        // With random_fx_order the call returns 0 even when blocks have moved, so the change is
        // read from the entries.
        EXPECT_EQ(reorder_fx_heads(fx, random_fx_order), 0);
        std::vector<uint32_t> heads;
        for (uint32_t b = 0; b < 4; ++b) {
            EXPECT_EQ(fx->channels[2 * b + 1].channel, fx->channels[2 * b].channel + 1) << "pan and tilt stay together";
            heads.push_back(fx->channels[2 * b].channel);
            // One shuffle may come out in the starting order, so a single moved block over all six
            // seeds is enough.
            moved = moved || fx->channels[2 * b].channel != 200 + 2 * b;
        }
        std::sort(heads.begin(), heads.end());
        // Sorted, the starts must be the four originals: no block is lost or doubled.
        EXPECT_EQ(heads, (std::vector<uint32_t>{200, 202, 204, 206}));
        EXPECT_EQ(offsets(fx), pattern);
    }
    EXPECT_TRUE(moved);
    seed_selection_shuffle(1);
}

// Element heads take the wave on each cell; how the cells share it follows the answer to "Use FX
// on head sub elements?": repeated per head (segments), one spread over all cells, or in parts.
TEST_F(FxApply, ElementHeadsTakeTheWaveOnEachCell) {
    Personality* bar = make_type("Bar", {0, 0, 0}, person_duplicate);
    for (uint16_t k = 0; k < 3; ++k) bar->channels[k].element = uint16_t(k + 1);
    for (uint32_t start : {300u, 303u}) {
        patch(start, start, bar);
        for (uint16_t k = 0; k < 3; ++k) at(start + k).element = uint16_t(k + 1);
    }
    struct Case {
        int mode;
        uint16_t parts, segments;
    };
    // The stored fields hold one less than the three cells of a bar: 2 for segments or for parts,
    // and 0 for both when one spread runs over all six cells.
    for (const Case& c : {Case{fx_elements_segments, 0, 2}, Case{fx_elements_none, 0, 0}, Case{fx_elements_parts, 2, 0}}) {
        SCOPED_TRACE(c.mode);
        // Each case starts with an empty programmer, so the head of fx_list is the instance just
        // added.
        clear_programmer(0, true);
        select_head(300);
        select_head(303);
        EXPECT_EQ(fx_has_sub_element_heads(wave({0})), 1);
        EXPECT_EQ(fx_has_sub_element_heads(wave({4})), 0) << "no cell has pan";
        ASSERT_EQ(add_programmer_fx(wave({0}), 0, nullptr, c.mode, false, 0, 0), 1);
        const FxInstance* fx = programmer_cue->fx_list;
        std::vector<uint32_t> chans;
        for (uint32_t k = 0; k < fx->channel_count; ++k) {
            chans.push_back(fx->channels[k].channel);
            EXPECT_TRUE(fx->channels[k].options & fx_entry_head_start) << "each cell starts its own block";
        }
        EXPECT_EQ(chans, (std::vector<uint32_t>{300, 301, 302, 303, 304, 305}));
        EXPECT_EQ(fx->options >> 9, c.parts);
        EXPECT_EQ(fx->segments, c.segments);
    }
    deselect_all_heads();
    select_head(1);
    EXPECT_EQ(fx_has_sub_element_heads(wave({0})), 0) << "a plain head";
}

}  // namespace
