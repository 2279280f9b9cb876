/*
 * Checks what including a cue leaves in the programmer. Cues are built straight into cue_table,
 * include_cue_in_programmer is called with a stack, a step index and a cue number, and the
 * programmer's channel list is then read back as a map. With a null stack the cue is found by its
 * number alone. Options reach the call through globals such as the command line text, the
 * attribute filter and the record flags, so a test has to set them before the call.
 */
#include <utility>
#include <vector>
// INC of a cue into the programmer: values with references and own times, the "@" level, the
// attribute filter, FX copies, and the tracked state of a stack with "Entire State".
#include <cstring>
#include <map>
#include <string>

#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/show/cue_table.h"
#include "core/programmer/fx_lists.h"
#include "core/show/fx_table.h"
#include "core/programmer/include_cue.h"
#include "core/input/window_ids.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/input/shell_state.h"

namespace {

// Two heads of the same type: head 1 on channels 1 to 3 and head 2 on channels 11 to 13. In the
// cues below, 2 and 12 are therefore pans and 13 is a tilt.
class IncludeCue : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        Personality* spot = make_type("Spot", {0, 4, 5});   // intensity, pan, tilt
        patch(1, 1, spot);
        patch(11, 2, spot);
    }
    void TearDown() override {
        reset_programmer_command_state();
        programmer_filter_on = false;
        programmer_attribute_filter = ProgrammerAttributeFilter{};
        update_pending = UpdatePending{};
        // Text left here would be read as an "@" level by a later include and scale its
        // intensities.
        command_line_text[0] = 0;
        if (CueStack* s = cue_stack_table[1]) {
            // The steps go first, because their pointer and count are read from the stack that is
            // freed next.
            free_cue_steps(s->steps, s->step_count);
            free_cue_stack(s);
            cue_stack_table[1] = nullptr;
        }
        ProgrammerTest::TearDown();
    }
    // Cue n with {channel, level, reference} entries; timed entries get (delay 5, fade 66).
    static Cue* cue(uint16_t n, std::initializer_list<CueEntry> entries, bool timed = false) {
        // Room for times is asked for only when the cue is timed; the counts that mark the entries
        // as filled are set after the loop.
        Cue* c = new_cue(n, uint32_t(entries.size()), timed ? uint32_t(entries.size()) : 0);
        uint32_t i = 0;
        for (const CueEntry& e : entries) {
            c->entries[i] = e;
            // The third field carries the fade type in its high bits: 0x20000 is what the first
            // test finds under prog_fade_type_mask.
            if (timed) c->channel_times[i] = {5, 66, 1 | 0x20000};
            ++i;
        }
        c->entry_count = i;
        if (timed) c->channel_time_count = i;
        // The slot's earlier cue is freed before it is replaced, so a test may build the same
        // number again and again, as the "@" test does with cue 3.
        free_cue(cue_table[n]);
        cue_table[n] = c;
        return c;
    }
    // Reads the programmer as channel to {value, reference}. A map sorts by channel, so the
    // comparisons don't depend on the order in which channels joined the list.
    static std::map<uint32_t, std::pair<int, int>> programmer() {
        std::map<uint32_t, std::pair<int, int>> m;
        for (ChannelSlot* s = programmer_channel_list.head; s; s = s->next_in_programmer)
            m[s->channel] = {s->value, s->programmer_half};
        return m;
    }
    static std::string last_message() {
        auto m = recent_command_line_messages();
        return m.empty() ? "" : m.back().text;
    }
};

using Values = std::map<uint32_t, std::pair<int, int>>;

TEST_F(IncludeCue, TheCuesValuesReferencesTimesAndOptionsComeIn) {
    // Channel 2's reference is 0x8000 + 0x2000 + 4 = 0xA004 and has to arrive unchanged beside its
    // value of 90.
    Cue* c = cue(7, {{1, 200, 0, 0}, {2, 90, 0, 0x8000 | 2 << 12 | 4}, {12, 30, 0, 0}}, true);
    c->pos_fade = 77;
    c->cue_options = 1;
    c->icon_id = 9;
    ASSERT_EQ(include_cue_in_programmer(nullptr, 0, 7), 1);
    EXPECT_EQ(programmer(), (Values{{1, {200, 0}}, {2, {90, 0x8000 | 2 << 12 | 4}}, {12, {30, 0}}}));
    EXPECT_TRUE(at(2).selection_flags & prog_own_times);
    EXPECT_EQ(at(2).fade_time, 66);
    // The cue's delay of 5 lands in second_fade_time, and its fade of 66 in fade_time.
    EXPECT_EQ(at(2).second_fade_time, 5);
    EXPECT_EQ(at(2).selection_flags & prog_fade_type_mask, 0x20000u);
    EXPECT_EQ(programmer_cue->pos_fade, 77);
    EXPECT_EQ(programmer_cue->cue_options, 1u);
    EXPECT_EQ(programmer_cue->icon_id, 9u);
    EXPECT_EQ(update_pending.cue, 7);
    EXPECT_EQ(key_lamp_state(included_cue_lamp), 1);
    EXPECT_EQ(last_message(), "Cue included");

    EXPECT_EQ(include_cue_in_programmer(nullptr, 0, 8), 0);   // no such cue
    EXPECT_EQ(include_cue_in_programmer(nullptr, 0, 0), 0);
}

// "@50" turns 200 into 100 and drops the reference 0x9001, and "@0" does the same with 0. "@150"
// and "@-20" are outside the range and count as no level, so the value and its reference come in
// as stored. Channel 2 is a pan and keeps 120 and 0xa002 throughout.
TEST_F(IncludeCue, ALevelTypedAfterTheAtSignScalesOnlyIntensities) {
    struct Case {
        const char* typed;
        int intensity, intensity_reference;
    } cases[] = {
        {"", 200, 0x9001}, {"@50", 100, 0}, {"@150", 200, 0x9001}, {"@0", 0, 0}, {"@-20", 200, 0x9001},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        while (programmer_channel_list.head) remove_channel_from_programmer(programmer_channel_list.head->channel, 0);
        cue(3, {{1, 200, 0, 0x9001}, {2, 120, 0, 0xa002}});
        std::strcpy(command_line_text, k.typed);
        ASSERT_EQ(include_cue_in_programmer(nullptr, 0, 3), 1);
        EXPECT_EQ(programmer(), (Values{{1, {k.intensity, k.intensity_reference}}, {2, {120, 0xa002}}}));
    }
}

TEST_F(IncludeCue, TheAttributeFilterAndSelectedHeadsChooseTheChannels) {
    // Channels 1 and 11 are intensities, 2 is a pan and 13 is head 2's tilt, so the tilt filter
    // lets just 13 through.
    cue(4, {{1, 10, 0, 0}, {2, 20, 0, 0}, {11, 30, 0, 0}, {13, 40, 0, 0}});
    programmer_filter_on = true;
    attribute_bit_set(5, &programmer_attribute_filter.filter);   // tilt only
    ASSERT_EQ(include_cue_in_programmer(nullptr, 0, 4), 1);
    EXPECT_EQ(programmer(), (Values{{13, {40, 0}}}));

    programmer_filter_on = false;
    record_channel_option = 3;   // "Selected heads"
    // 11 is the first channel of head 2, not a head number. Selecting the head admits its channels
    // 11 and 13 and keeps out 1 and 2 of the other head.
    select({11});
    ASSERT_EQ(include_cue_in_programmer(nullptr, 0, 4), 1);
    EXPECT_EQ(programmer(), (Values{{11, {30, 0}}, {13, {40, 0}}}));
}

// The cue's FX runs on the pans of both heads, while the programmer's own FX already holds channel
// 2. After the include the programmer must have one FX, the copy, with both channels pointing at
// it: the old FX loses its single channel and goes.
TEST_F(IncludeCue, FxOnlyTakesACopyOfTheCuesFxAndTheHeadLeavesTheProgrammersOwn) {
    FxWave* wave = new_fx_wave(7, 1, 1, 2);
    Cue* c = cue(5, {{1, 255, 0, 0}});
    FxInstance* f = new_fx_instance(2, 0, 0, 0);
    f->wave = wave;
    // Set on the cue's FX so that the test can see the copy come in without it.
    f->options = fx_handed_over;
    f->channels[0] = {2, 1000, 0, 256, 0, 0x8002};
    f->channels[1] = {12, 1000, 0, 256, 0, 0x8002};
    c->fx_list = f;
    c->fx_count = 1;
    // The programmer's own FX drives channel 2 already.
    FxInstance* own = new_fx_instance(1, 0, 0, 0);
    own->wave = wave;
    own->channels[0] = {2, 500, 0, 256, 0, 0x8002};
    programmer_cue->fx_list = own;
    programmer_cue->fx_count = 1;
    at(2).selection_flags |= prog_fx_driven;
    at(2).programmer_fx = own;

    // The hook lambdas capture nothing, so what they record lives in statics, which are emptied
    // first in case the test runs more than once in a process.
    static std::vector<std::pair<int, int>> cancelled;
    cancelled.clear();
    set_subsystem_hook(SubsystemHook::post_window_message, [](const HookArgs& a) {
        if (a.b == message_command && a.c == command_cancel) cancelled.push_back({a.a, a.c});
        return 1;
    });
    static int chosen_wave = 0;
    chosen_wave = 0;
    set_subsystem_hook(SubsystemHook::choose_fx_wave, [](const HookArgs& a) {
        chosen_wave = a.a;
        return 1;
    });
    // The cue also stores channel 1 at 255; this option must keep that value out.
    include_fx_only = true;
    ASSERT_EQ(include_cue_in_programmer(nullptr, 0, 5), 1);
    reset_subsystem_hooks();
    EXPECT_EQ(cancelled, (std::vector<std::pair<int, int>>{{window_fx_editor, command_cancel}}))
        << "the FX editor lets go of its FX";
    EXPECT_EQ(chosen_wave, 7) << "and works on the included wave";
    EXPECT_TRUE(programmer().empty());   // no values
    ASSERT_EQ(programmer_cue->fx_count, 1);
    FxInstance* copy = programmer_cue->fx_list;
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, f);
    EXPECT_EQ(copy->channel_count, 2u);
    EXPECT_EQ(copy->options & fx_handed_over, 0);
    EXPECT_EQ(at(2).programmer_fx, copy);
    EXPECT_EQ(at(12).programmer_fx, copy);
    EXPECT_EQ(c->fx_list, f);   // the cue keeps its own
    free_fx_wave(wave);
}

// Cue 2 stores just channel 11. Including step index 1 must add channels 1 and 2, which cue 1 set
// at index 0 and nothing has changed since.
TEST_F(IncludeCue, EntireStateIncludesWhatEarlierStepsTrackIntoTheStep) {
    cue(1, {{1, 100, 0, 0}, {2, 50, 0, 0}});
    cue(2, {{11, 200, 0, 0}});
    CueStack* s = new_cue_stack(1);
    s->step_count = 2;
    s->steps = new_cue_steps(2);
    for (uint16_t i = 0; i < 2; ++i) {
        s->steps[i].cue_number = uint16_t(i + 1);
        s->steps[i].cue_id = float(i + 1);
        s->steps[i].second_step = i ? 0 : 1;
    }
    cue_stack_table[1] = s;
    record_entire_state = true;
    ASSERT_EQ(include_cue_in_programmer(s, 1, 2), 1);
    EXPECT_EQ(programmer(), (Values{{1, {100, 0}}, {2, {50, 0}}, {11, {200, 0}}}));
    EXPECT_EQ(update_pending.cue, 0);   // a tracked state is no stored cue
    // The tracked values are merged for the programmer alone; the stored cue still has its one
    // entry.
    EXPECT_EQ(cue_table[2]->entry_count, 1u);

    EXPECT_EQ(include_cue_in_programmer(s, 5, 2), 0);   // no such step
}

}  // namespace
