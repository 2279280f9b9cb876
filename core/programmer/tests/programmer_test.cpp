/*
 * Sets channel values in the programmer and checks the commands that reach the engine. Most tests
 * follow one path: set a value, request an update, take the queued commands and look at the cue
 * copy, the channel list and the command that activates, controls or releases the programmer's
 * slot. Taking the commands empties the queue, so each count covers what was posted since the last
 * take. Sends are limited per engine tick, which is why many tests move the tick on before the
 * next request. The last test leaves the queue alone and checks which channels one change marks.
 */
#include <cstdlib>
#include <string>
#include <vector>
#include "core/engine/control_surface.h"

#include "core/engine/engine_command.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/panel_channel_values.h"
#include "core/programmer/park.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/services/record_memory.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/selection.h"

namespace {

using namespace engine;

// The two head types cover most cases: a dimmer with a single intensity channel, and a spot whose
// four channels are intensity, pan, tilt and colour in that order.
class Programmer : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        dimmer = make_type("Dim", {0});
        spot = make_type("Spot", {0, 4, 5, 6});
    }
    Personality* dimmer = nullptr;
    Personality* spot = nullptr;
};

TEST_F(Programmer, AtMostFiveSendsPerEngineTickAndTheBaseTaskSendsTheRest) {
    patch(1, 1, dimmer);
    set_tick(7);
    set_channel_programmer_value(1, 100, nullptr);
    // Six requests in tick 7 give five sends. The sixth is remembered in programmer_update_pending
    // instead of being queued.
    for (int i = 0; i < 6; ++i) request_programmer_update(0);
    EXPECT_EQ(count_of(take_commands(), cmd_cue_copy), 5);
    EXPECT_TRUE(programmer_update_pending);

    // Still the same tick: the stage keeps the update pending rather than dropping it.
    refresh_programmer_after_tick();
    EXPECT_EQ(count_of(take_commands(), cmd_cue_copy), 0);
    EXPECT_TRUE(programmer_update_pending);

    set_tick(8);
    // The new tick allows sending again, so the remembered update goes out and the pending mark is
    // cleared.
    refresh_programmer_after_tick();
    EXPECT_EQ(count_of(take_commands(), cmd_cue_copy), 1);
    EXPECT_FALSE(programmer_update_pending);

    // A forced (faded) update ignores the throttle.
    for (int i = 0; i < 5; ++i) request_programmer_update(0);
    take_commands();
    // The request with 20 is the forced one and goes out in the same, already full tick.
    request_programmer_update(20);
    EXPECT_EQ(count_of(take_commands(), cmd_cue_copy), 1);
}

TEST_F(Programmer, FirstValueActivatesSlotAndEmptyProgrammerReleasesIt) {
    patch(1, 1, dimmer);
    engine::control_surface().programmer_master_level = 128;
    engine::control_surface().grand_master_level = 128;
    set_channel_programmer_value(1, 200, nullptr);
    request_programmer_update(0);
    auto cmds = take_commands();
    ASSERT_EQ(count_of(cmds, cmd_activate_playback), 1);
    const auto* act = last_of(cmds, cmd_activate_playback);
    // The first argument packs two numbers: the slot in its low half and the level in its high
    // half.
    EXPECT_EQ(low16(act->command.args[0]), programmer_engine_slot);
    EXPECT_EQ(high16(act->command.args[0]), 64);   // 128 x 128 / 256
    EXPECT_EQ(low16(act->command.args[4]), programmer_engine_order);
    const auto* list = last_of(cmds, cmd_playback_channel_list);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->entries.size(), 1u);
    EXPECT_EQ(list->entries[0].channel, 1u);
    EXPECT_EQ(list->entries[0].level, 200);
    EXPECT_EQ(key_lamp_state(programmer_lamp), 1);

    // The slot is running by now, so a changed value must not activate it again. One control
    // command goes out in place of the activation.
    set_tick(1);
    set_channel_programmer_value(1, 10, nullptr);
    request_programmer_update(0);
    cmds = take_commands();
    EXPECT_EQ(count_of(cmds, cmd_activate_playback), 0);
    ASSERT_EQ(count_of(cmds, cmd_playback_control), 1);
    EXPECT_EQ(high16(last_of(cmds, cmd_playback_control)->command.args[0]), 0);

    // This was the last channel in the programmer. The next update then releases the slot and
    // sends no cue copy for an empty programmer.
    remove_channel_from_programmer(1, 0);
    request_programmer_update(0);
    cmds = take_commands();
    EXPECT_EQ(count_of(cmds, cmd_release_playback), 1);
    EXPECT_EQ(count_of(cmds, cmd_cue_copy), 0);
    EXPECT_FALSE(programmer_slot_active);
    EXPECT_EQ(key_lamp_state(programmer_lamp), 0);
}

// The programmer list is threaded through the channel slots themselves, so it cannot outlive the
// table it points into.
TEST_F(Programmer, ANewSlotTableLeavesTheOldProgrammerListBehind) {
    patch(1, 1, dimmer);
    patch(2, 2, dimmer);
    set_channel_programmer_value(1, 200, nullptr);
    set_channel_programmer_value(2, 100, nullptr);
    ASSERT_NE(programmer_list_first(), nullptr);
    // Emptied or reallocated (at a new address or the same one), the table has no programmer
    // channels left, and nothing walks the old list.
    for (bool reallocate : {false, true}) {
        SCOPED_TRACE(reallocate ? "reallocated" : "emptied");
        if (reallocate) ASSERT_TRUE(allocate_channel_slots());
        else reset_channel_slots();
        EXPECT_EQ(programmer_list_first(), nullptr);
        // An update with no channels left has to get by without the old links, which would lead
        // into slots that were emptied or replaced.
        request_programmer_update(0);
        take_commands();
        // The patch went with the old table, so channel 1 is patched again before it takes a
        // value. The single entry without a successor shows that the list was started afresh.
        patch(1, 1, dimmer);
        set_channel_programmer_value(1, 50, nullptr);
        ASSERT_NE(programmer_list_first(), nullptr);
        EXPECT_EQ(programmer_list_first()->channel, 1u);
        EXPECT_EQ(programmer_list_first()->next_in_programmer, nullptr);
    }
}

TEST_F(Programmer, TimedValueTravelsAsCueEntryUntilItsFadeHasEnded) {
    patch(1, 1, dimmer);
    ProgrammerTimes t;
    // Set at tick 0, a delay of 10 and a fade of 30 end at tick 40.
    t.fade_time = 30;
    t.delay = 10;
    t.spread_fade = 1;
    set_channel_programmer_value(1, 255, &t);
    request_programmer_update(0);
    auto cmds = take_commands();
    const auto* cue = last_of(cmds, cmd_cue_copy);
    ASSERT_NE(cue, nullptr);
    ASSERT_EQ(cue->entries.size(), 1u);
    ASSERT_EQ(cue->times.size(), 1u);
    EXPECT_EQ(cue->times[0].delay, 10);
    EXPECT_EQ(cue->times[0].fade, 30);
    // The spread_fade setting arrives as the lowest bit of the time entry's flags.
    EXPECT_EQ(cue->times[0].flags & 1u, 1u);
    // While the fade runs, the channel travels in the cue copy alone. Once it has ended, the
    // channel changes over to the plain list, so it is found in one of the two at a time.
    EXPECT_TRUE(last_of(cmds, cmd_playback_channel_list)->entries.empty());

    // The end has to be passed, not just reached: tick 40 sends nothing, tick 42 does.
    set_tick(40);   // fade end 40: not yet past it
    refresh_programmer_after_tick();
    EXPECT_EQ(count_of(take_commands(), cmd_cue_copy), 0);
    set_tick(42);
    refresh_programmer_after_tick();   // forces the update by itself
    cmds = take_commands();
    ASSERT_NE(last_of(cmds, cmd_cue_copy), nullptr);
    EXPECT_TRUE(last_of(cmds, cmd_cue_copy)->entries.empty());
    ASSERT_EQ(last_of(cmds, cmd_playback_channel_list)->entries.size(), 1u);
    // The mark is cleared with the changeover, so the channel counts as untimed from then on.
    EXPECT_FALSE(at(1).selection_flags & prog_timed);
}

TEST_F(Programmer, ActivatingByAttributeClassTakesTheHeadsChannelsOfThatClass) {
    patch(1, 1, spot);   // 1 intensity, 2 pan, 3 tilt, 4 colour
    // With 2, touching the pan brings in the tilt as well, but not the intensity or the colour.
    programmer_options.activate_chans_head = 2;
    set_channel_programmer_value(2, 128, nullptr);
    EXPECT_EQ(programmer_channels(), std::vector<uint32_t>({2, 3}));
    // With 1, the whole head comes in. Channels 2 and 3 are there already and must not be listed
    // twice, so the count ends at 4.
    programmer_options.activate_chans_head = 1;
    set_channel_programmer_value(1, 9, nullptr);
    EXPECT_EQ(programmer_channels(), std::vector<uint32_t>({1, 2, 3, 4}));
    EXPECT_EQ(programmer_channel_count, 4);
}

TEST_F(Programmer, ListStaysInOutputOrderAndRemovalKeepsOnlyItsBits) {
    for (uint32_t ch : {1u, 2u, 3u, 4u, 5u}) patch(ch, ch, dimmer);
    // The values are set out of order on purpose: 4, 1, 5, 3 has to come out as 1, 3, 4, 5.
    for (uint32_t ch : {4u, 1u, 5u, 3u}) set_channel_programmer_value(ch, 50, nullptr);
    EXPECT_EQ(programmer_channels(), std::vector<uint32_t>({1, 3, 4, 5}));
    // Marks set by hand show that removal clears the recording marks together with the membership
    // bit, so they cannot turn up again when the channel returns.
    at(3).selection_flags |= prog_record_mark | prog_recorded;
    remove_channel_from_programmer(3, 0);
    EXPECT_EQ(programmer_channels(), std::vector<uint32_t>({1, 4, 5}));
    EXPECT_EQ(at(3).selection_flags & (prog_in_programmer | prog_record_mark | prog_recorded), 0u);
    EXPECT_EQ(at(3).value, 0);   // intensity-like: value cleared
    // Taking out the last entry has to move the tail back to channel 4. Channel 2 is then inserted
    // in the middle, which must leave that tail as it is.
    remove_channel_from_programmer(5, 0);   // the tail
    set_channel_programmer_value(2, 1, nullptr);
    EXPECT_EQ(programmer_channels(), std::vector<uint32_t>({1, 2, 4}));
    EXPECT_EQ(programmer_channel_list.tail->channel, 4u);
}

TEST_F(Programmer, BlindKeepsValuesOffTheOutputUntilSwitchedOff) {
    patch(1, 1, dimmer);
    set_channel_programmer_value(1, 77, nullptr);
    request_programmer_update(0);
    take_commands();
    // Blind holds back the output but leaves the programmer's values. The slot is released here,
    // and when blind ends it is activated again with the 77 set before.
    blind_mode = true;
    set_tick(1);
    request_programmer_update(0);
    auto cmds = take_commands();
    EXPECT_EQ(count_of(cmds, cmd_release_playback), 1);
    EXPECT_EQ(count_of(cmds, cmd_cue_copy), 0);
    blind_mode = false;
    set_tick(2);
    request_programmer_update(0);
    cmds = take_commands();
    EXPECT_EQ(count_of(cmds, cmd_activate_playback), 1);
    EXPECT_EQ(last_of(cmds, cmd_playback_channel_list)->entries[0].level, 77);
}

TEST_F(Programmer, RemovingAHeadTakesItsVirtualDimmerToo) {
    Personality* rgb = make_type("RGB", {16, 17, 18}, person_rgb_mixing);
    patch(1, 1, rgb);
    patch(10, 2, dimmer);
    // The link makes channel 10, a separate head, the intensity of the RGB head at channel 1.
    // Removing that head has to take out channels 1 to 3 and channel 10.
    at(1).vdim_link = 10;
    for (uint32_t ch : {1u, 2u, 3u, 10u}) set_channel_programmer_value(ch, 90, nullptr);
    remove_head_from_programmer(1, 0);
    EXPECT_TRUE(programmer_channels().empty());
    EXPECT_EQ(at(10).value, 0);
    // Channel 2 lies inside the head that starts at 1.
    remove_head_from_programmer(2, 0);   // not a head start: nothing
    EXPECT_TRUE(programmer_is_clear());
}

TEST_F(Programmer, HighlightedChannelsSendTheirHighlightValuesInPlaceOfTheProgrammer) {
    patch(1, 1, spot);
    select({1});
    // The programmer holds 30 for the intensity and 5 for the colour, so neither the 255 nor the
    // 200 expected below can come from there.
    set_channel_programmer_value(1, 30, nullptr);
    set_channel_programmer_value(4, 5, nullptr);
    // The marks come from the highlight state: intensity without a highlight value shows full,
    // the colour its highlight value, pan (a position) nothing.
    at(4).high_light = 0x100 | 200;
    console_settings.highlight_mode = 1;
    selection_state.highlight_state = 1;
    request_programmer_update(0);
    auto cmds = take_commands();
    const auto* list = last_of(cmds, cmd_playback_channel_list);
    ASSERT_NE(list, nullptr);
    // Two entries for four highlighted channels: pan and tilt have no highlight value and hold
    // none in the programmer, so they are left out.
    ASSERT_EQ(list->entries.size(), 2u);
    EXPECT_EQ(list->entries[0].channel, 1u);
    EXPECT_EQ(list->entries[0].level, 255);
    EXPECT_EQ(list->entries[1].channel, 4u);
    EXPECT_EQ(list->entries[1].level, 200);

    // "Normal" mode, stepping through the heads: the intensity of a head outside the current
    // step is marked and dimmed in the programmer's entries; other attributes keep their values.
    console_settings.highlight_mode = 0;
    selection_state.stepping_active = 1;
    // The step marks are set by hand on all four channels, yet only the intensity drops to 0. The
    // colour is back at the programmer's 5.
    for (uint32_t ch = 1; ch <= 4; ++ch) at(ch).selection_flags |= prog_out_of_step;
    set_tick(1);
    request_programmer_update(0);
    cmds = take_commands();
    list = last_of(cmds, cmd_playback_channel_list);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->entries.size(), 2u);
    EXPECT_EQ(list->entries[0].channel, 1u);
    EXPECT_EQ(list->entries[0].level, 0);
    EXPECT_EQ(list->entries[1].channel, 4u);
    EXPECT_EQ(list->entries[1].level, 5);
}

// Each send shows channels 1 to 48 on the panel buttons 13 to 60: a value or legend goes out only
// when it changed; a generic dimmer's legend is its gel text, another head's its channel name.
TEST_F(Programmer, TheSendShowsChangedChannelValuesAndNamesOnThePanelButtons) {
    // The hook functions capture nothing, so their records have to be static. Static records
    // survive the test, which is why they are emptied before use.
    static std::vector<std::pair<int, int>> states;
    static std::vector<std::pair<int, std::string>> legends;
    states.clear();
    legends.clear();
    set_subsystem_hook(SubsystemHook::set_panel_button_state, [](const HookArgs& a) {
        states.push_back({a.a, a.b});
        return 1;
    });
    set_subsystem_hook(SubsystemHook::set_panel_button_legend, [](const HookArgs& a) {
        // A hook call may come without a text, and a std::string must not be built from a null
        // pointer.
        legends.push_back({a.a, a.text ? a.text : ""});
        return 1;
    });
    // Forgetting what the panel last showed makes every button count as changed, so the first send
    // covers all 48.
    forget_panel_channel_values();
    // Index 1 is the spot's second channel. With the head patched at 2 this is channel 3, which
    // appears on button 3 + 12 = 15.
    std::snprintf(spot->channels[1].name, sizeof spot->channels[1].name, "Pan");
    patch(2, 2, spot);
    // The id is kept so that the shared head type can be given its own number back at the end.
    const uint16_t dimmer_id = dimmer->id;
    dimmer->id = 1;   // the generic dimmer type
    patch(1, 1, dimmer);
    std::snprintf(at(1).text, sizeof at(1).text, "L201");
    set_channel_programmer_value(1, 128, nullptr);
    request_programmer_update(0);
    EXPECT_EQ(int(states.size()), 48) << "the first send shows every button";
    EXPECT_EQ(states[0], (std::pair<int, int>{13, 128}));
    ASSERT_EQ(int(legends.size()), 48) << "and every legend, an unpatched channel's empty";
    EXPECT_EQ(legends[0], (std::pair<int, std::string>{13, "L201"}));
    EXPECT_EQ(legends[1], (std::pair<int, std::string>{14, ""}));
    EXPECT_EQ(legends[2], (std::pair<int, std::string>{15, "Pan"}));

    states.clear();
    legends.clear();
    set_tick(1);
    set_channel_programmer_value(3, 40, nullptr);
    request_programmer_update(0);
    // Only channel 3 has a new value, so one button is sent. Its name is unchanged, so no legend
    // goes out.
    EXPECT_EQ(states, (std::vector<std::pair<int, int>>{{15, 40}}));
    EXPECT_TRUE(legends.empty());

    states.clear();
    // The flag holds back the panel although the value really changes, from 40 to 41.
    refresh_panel_suppressed = true;
    set_tick(2);
    set_channel_programmer_value(3, 41, nullptr);
    request_programmer_update(0);
    EXPECT_TRUE(states.empty()) << "suppressed";
    refresh_panel_suppressed = false;
    dimmer->id = dimmer_id;
    // The hooks are global. Left in place, they would go on recording calls made by later tests.
    reset_subsystem_hooks();
}

// The special stacks are named and numbered beyond the stack table: the programmer's and the
// preset list's 2001, the park list's 2002.
TEST_F(Programmer, TheSpecialStacksCarryTheirOwnNumbers) {
    // The pointers are asserted first, because the checks below read through them.
    ASSERT_NE(programmer_stack, nullptr);
    ASSERT_NE(preset_stack, nullptr);
    ASSERT_NE(park_stack, nullptr);
    EXPECT_EQ(programmer_stack->number, 2001);
    EXPECT_STREQ(programmer_stack->name, "Prog stack");
    EXPECT_EQ(preset_stack->number, 2001);
    EXPECT_EQ(park_stack->number, 2002);
    for (const CueStack* stack : {programmer_stack, preset_stack, park_stack}) EXPECT_EQ(stack->stack_flags, 0x2010u);
    EXPECT_STREQ(programmer_cue->name, "Prog scene");
    EXPECT_EQ(programmer_cue->number, 5001);
}

TEST_F(Programmer, AllocationFailureIsReportedAsFailure) {
    // The first allocation is made to fail. Setting the count back to 0 ends this, so the retry at
    // the end of the test can succeed.
    fail_next_show_allocations(1);
    EXPECT_FALSE(allocate_programmer());
    fail_next_show_allocations(0);
    // After a failure none of the parts may be left half built. The null pointers are also what
    // the update request below has to cope with.
    EXPECT_EQ(programmer_cue, nullptr);
    EXPECT_EQ(programmer_stack, nullptr);
    EXPECT_EQ(programmer_output_list, nullptr);
    request_programmer_update(0);   // nothing to send with, and no crash
    EXPECT_TRUE(take_commands().empty());
    // The retry shows that a failure can be recovered from, and it leaves a complete programmer
    // for TearDown() to free.
    EXPECT_TRUE(allocate_programmer());
}

}  // namespace

namespace {

using ChannelMarks = ProgrammerTest;

// The channels a change marks for the others: on a bar of three cells (intensity, then red and
// magenta per cell) a red level marks the red of every cell and nothing else; a dimmer marks only
// itself.
TEST_F(ChannelMarks, AMultiElementHeadSendsAllItsElementsOfTheChangedAttribute) {
    // Patched at 40, the bar has its intensity on 40 and its cells on 41 and 42, 43 and 44, and 45
    // and 46, red before magenta in each.
    Personality* bar = make_type("Bar", {0, 16, 17, 16, 17, 16, 17}, person_repeat);
    patch(40, 5, bar);
    Personality* dimmer = make_type("Dim", {0});
    patch(60, 6, dimmer);
    // A second dimmer of the same type stands next to the first. It must stay unmarked when 60
    // changes, since it is another head.
    patch(61, 7, dimmer);
    const struct {
        uint32_t changed;
        std::vector<uint32_t> marked;
    } cases[] = {
        {43, {41, 43, 45}},   // the red of the second cell
        {44, {42, 44, 46}},   // the magenta of the second cell
        {40, {40}},           // the bar's one intensity
        {60, {60}},
    };
    for (const auto& c : cases) {
        // The marks of the case before would otherwise add to this one. Channels 1 to 70 take in
        // every patched head.
        for (uint32_t ch = 1; ch <= 70; ++ch) at(ch).selection_flags &= ~prog_changed_since_sync;
        // Cleared in each round, so the true found below comes from this call.
        channels_changed = false;
        EXPECT_EQ(mark_channel_for_recalc(c.changed), 1);
        // Collected in rising channel order, the marks can be compared directly with the expected
        // list, which also shows up any channel marked in excess.
        std::vector<uint32_t> marked;
        for (uint32_t ch = 1; ch <= 70; ++ch)
            if (at(ch).selection_flags & prog_changed_since_sync) marked.push_back(ch);
        EXPECT_EQ(marked, c.marked) << c.changed;
        EXPECT_TRUE(channels_changed);
    }
}

}  // namespace
