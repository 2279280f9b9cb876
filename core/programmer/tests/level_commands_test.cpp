/*
 * Drives the command line's level and selection commands by typing text, running the command and
 * reading back programmer levels, the selection, messages and return values. The same typed level
 * can end up in the programmer, in a direct channel test, in the cues of a playback whose SELECT
 * is held, or in a channel's park level, depending on the patch, on global state and on the park
 * argument. Percentages become levels from 0 to 255, rounded down. Calls into other parts are
 * checked through recorders such as programmer_calls and the recorded engine posts.
 */
#include "core/programmer/playback_tables.h"
#include "core/show/tests/show_fixture.h"

#include "core/show/layout_items.h"
#include "core/programmer/level_commands.h"
#include "core/programmer/patch_tests.h"
#include "core/show/tests/show_hook_recorder.h"

namespace {

// Five dimmers, with head n on channel n, so in most tests a typed head number is also the channel
// to look at. Tests that need other heads patch them on top.
class Levels : public ShowTest {
protected:
    void SetUp() override {
        ShowTest::SetUp();
        reset(2);
        Personality* d = generic_dimmer();
        for (uint32_t n = 1; n <= 5; ++n) patch_personality_at(n, n, d, "Dimmer");
        // The patch calls above are followed by one rebuild of the indexes; tests that call
        // patch_personality_at themselves do the same before typing head numbers.
        rebuild_patch_indexes();
    }
    static int run(const char* text, bool park = false) {
        type(text);
        return execute_level_command(park);
    }
    // With groups set, the typed numbers are group numbers instead of head numbers.
    static int select(const char* text, bool groups = false) {
        type(text);
        return select_from_command_line(groups);
    }
    static uint8_t level(uint32_t ch) { return programmer_entry(ch).level; }
    // Lists the heads in selection order. A head with several channels can appear in the list more
    // than once, so it is counted at its first channel, offset 0.
    static std::vector<uint32_t> selected_heads() {
        std::vector<uint32_t> heads;
        for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
            if (s->head_offset == 0) heads.push_back(s->head_number);
        return heads;
    }
};

// One digit counts as tens: "@5" is 50%, and 255 * 50 / 100 = 127.5 gives 127. A leading zero or a
// trailing point makes it a plain 5%: 12.75 gives 12. In "1>5-3" head 3 is taken out of the range,
// so it stays at 12 while head 4 goes to 255.
TEST_F(Levels, SingleDigitMeansTens) {
    EXPECT_EQ(run("1>5@5"), 1);
    for (uint32_t c = 1; c <= 5; ++c) EXPECT_EQ(level(c), 127) << c;
    EXPECT_EQ(last_message(), "Levels set @50%");
    run("1>5@05");
    EXPECT_EQ(level(3), 12);
    EXPECT_EQ(last_message(), "Levels set @5%");
    run("2@5.");
    EXPECT_EQ(level(2), 12);
    run("1>5-3@100");
    EXPECT_EQ(level(3), 12);
    EXPECT_EQ(level(4), 255);
}

// Typed head numbers run to 65025, but the levels reach heads numbered up to 65024 only, as in
// DMX-address mode.
TEST_F(Levels, TheLastHeadNumberTakesNoTypedLevel) {
    Personality* d = generic_dimmer();
    patch_personality_at(10, 65024, d, "Dimmer");
    patch_personality_at(11, 65025, d, "Dimmer");
    rebuild_patch_indexes();
    // The range still returns 1, although its second head is left out: channel 10 gets 127 and
    // channel 11 never enters the programmer.
    EXPECT_EQ(run("65024>65025@50"), 1);
    EXPECT_EQ(level(10), 127);
    EXPECT_FALSE(programmer_entry(11).in_use);
    EXPECT_EQ(level(11), 0);
}

// Without head numbers the level goes to the selection. 10% is 25 steps (25.5 rounded down), so
// 127 becomes 152 and then 177. "#" means full, and "-100" takes 255 down to 0. With nothing
// selected the command returns 0 and says so.
TEST_F(Levels, RelativeLevelsOnTheSelection) {
    select_head_by_number(1);
    select_head_by_number(2);
    run("1>2@50");
    EXPECT_EQ(run("@+10"), 1);
    EXPECT_EQ(level(1), 127 + 25);
    EXPECT_EQ(last_message(), "Levels set +10%");
    run("+10");
    EXPECT_EQ(level(2), 127 + 50);
    run("#");
    EXPECT_EQ(level(1), 255);
    run("-100");
    EXPECT_EQ(level(1), 0);
    deselect_all_heads();
    EXPECT_EQ(run("#"), 0);
    EXPECT_EQ(last_message(), "No heads selected");
}

// The return value doesn't tell success from failure: a bad universe or DMX channel gives 0, while
// a bad level, head number or character gives 1, so the message and its error flag are checked
// too. Universes and their channels count from 1, hence the refusal of "*0.5" and "*2.0".
TEST_F(Levels, Refusals) {
    struct Case { const char* text; int result; const char* message; };
    const Case cases[] = {
        {"1@101", 1, "Invalid level"},
        {"*0.5@50", 0, "Invalid DMX universe"},
        {"*3.1@50", 0, "Invalid DMX universe"},
        {"*2.0@50", 0, "Invalid DMX channel"},
        {"70000@50", 1, "Invalid head no"},
        {"1@5x", 1, "Invalid char x"},
    };
    for (const Case& c : cases) {
        clear_recent_command_line_messages();
        EXPECT_EQ(run(c.text), c.result) << c.text;
        EXPECT_EQ(last_message(), c.message) << c.text;
        EXPECT_TRUE(last_message_is_error()) << c.text;
    }
    // "1@101" and "1@5x" both name head 1, and neither may leave a level there.
    EXPECT_EQ(level(1), 0);
}

// Addresses are written as universe.channel, with 512 channels to a universe, so 2.88 is 512 + 88
// = 600. In this mode a level reaches intensity channels and unpatched ones: the colour channel 3
// is passed over, and channel 5, unpatched here, comes under a direct test.
TEST_F(Levels, DmxAddressMode) {
    Personality* two = make_type("two", {6, 0});
    unpatch_head(3, true);
    unpatch_head(4, true);
    unpatch_head(5, true);
    patch(3, 9, two);  // channel 3 colour (refused), 4 intensity
    unpatch_head(4, true);
    patch(600, 10, two);
    EXPECT_EQ(run("*1.1>1.5@100"), 1);
    EXPECT_EQ(level(1), 255);
    EXPECT_EQ(level(2), 255);
    EXPECT_FALSE(programmer_entry(3).in_use);
    EXPECT_TRUE(slot_of(5)->selection_flags & prog_direct_test);
    EXPECT_EQ(run("*2.88@50"), 1);  // 600 is universe 2 channel 88, a colour channel; 601 its intensity
    EXPECT_FALSE(programmer_entry(600).in_use);
    run("*2.89@50");
    EXPECT_EQ(level(601), 127);
}

// A leading '*' always means DMX addresses: "*@50" is a level for the selection, not for the
// programmer's channels; a plain DMX channel is checked against the highest head number, so one
// beyond the patch is no error and sets nothing.
TEST_F(Levels, LeadingStarIsAlwaysDmxMode) {
    run("1>2@50");
    // Head 3 is selected while heads 1 and 2 are the ones in the programmer, so the levels
    // afterwards show which set "*@100" addressed.
    select_head_by_number(3);
    EXPECT_EQ(run("*@100"), 1);
    EXPECT_EQ(level(3), 255);
    EXPECT_EQ(level(1), 127);
    EXPECT_EQ(level(2), 127);
    struct Case { const char* text; const char* message; bool error; };
    // 65025 is the last number accepted and 65026 the first refused. The command returns 1 in all
    // three cases, so only the message and its error flag tell them apart.
    for (const Case& c : {Case{"*2000@50", "Levels set @50%", false}, Case{"*65025@50", "Levels set @50%", false},
                          Case{"*65026@50", "Invalid head no", true}}) {
        clear_recent_command_line_messages();
        EXPECT_EQ(run(c.text), 1) << c.text;
        EXPECT_EQ(last_message(), c.message) << c.text;
        EXPECT_EQ(last_message_is_error(), c.error) << c.text;
    }
}

// A typed level on an unpatched channel is a direct channel test like the patch window's: Test mode
// refuses it, and stopping the tests (a full CLEAR among them) takes it down again.
TEST_F(Levels, TypedLevelsOnUnpatchedChannelsAreChannelTests) {
    unpatch_head(5, true);
    patch_test_state = PatchTestState{};
    // Collects the channel test posts as {channel, level} and then clears the whole record, so
    // each call returns just what was sent since the call before.
    auto test_posts = [] {
        std::vector<std::pair<uint32_t, uint16_t>> sent;
        for (const EnginePost& p : recorded_engine_posts())
            if (p.command == engine::cmd_channel_test_level) sent.emplace_back(p.argument, p.levels[0]);
        clear_recorded_engine_posts();
        return sent;
    };
    // Throws away whatever the setup and the unpatching have posted.
    test_posts();
    console_test_mode = 1;
    // The command still returns 1 in Test mode; the refusal shows in the missing post and in no
    // channel being under test.
    EXPECT_EQ(run("*1.5@100"), 1);
    EXPECT_TRUE(test_posts().empty()) << "Test mode drives the output itself";
    EXPECT_FALSE(channels_under_direct_test());
    console_test_mode = 0;
    EXPECT_EQ(run("*1.5@50"), 1);
    EXPECT_EQ(test_posts(), (std::vector<std::pair<uint32_t, uint16_t>>{{5, 127}}));
    EXPECT_TRUE(channels_under_direct_test());
    EXPECT_EQ(stop_all_patch_tests(), 1);
    // Stopping sends level 0 for the channel as well as clearing its flag, so the output goes down
    // again.
    EXPECT_EQ(test_posts(), (std::vector<std::pair<uint32_t, uint16_t>>{{5, 0}}));
    EXPECT_FALSE(slot_of(5)->selection_flags & prog_direct_test);
}

// The time is checked as the text that is handed on with the levels, not by its effect on a fade.
// After a slash it is "2"; with a trailing T and no slash a time is passed on as well, here "5".
TEST_F(Levels, TypedTimes) {
    run("1>3@50/2");
    EXPECT_EQ(level(2), 127);
    EXPECT_EQ(programmer_calls.levels_time_text, "2");
    EXPECT_EQ(programmer_calls.levels_time_mask, 0x3u);
    run("1@50T");
    EXPECT_EQ(programmer_calls.levels_time_text, "5");
}

// "2@50" adds channel 2 to cue 1, the first step's cue, and leaves cue 2 as it was. "1@.." takes
// channel 1 out of cue 1 alone, while "1@..>" goes on into the following step and empties cue 2.
// The programmer must stay untouched, since the levels belong to the cues.
TEST_F(Levels, PlaybackCuesTakeTheLevels) {
    CueStack* stack = new_cue_stack(1);
    stack->steps = new_cue_steps(2);
    stack->step_count = 2;
    stack->steps[0].cue_number = 1;
    stack->steps[1].cue_number = 2;
    cue_stack_table[1] = stack;
    for (uint16_t n = 1; n <= 2; ++n) {
        cue_table[n] = new_cue(n, 1, 0);
        cue_table[n]->entries[0] = {1, 200, 0, 0};
    }
    // Playbacks count from 0 here but from 1 in messages, so index 0 is reported as PB1.
    playback_state.stack[0] = stack;
    select_held_playback = 0;   // SELECT held on the playback: levels go into its cues
    EXPECT_EQ(run("2@50"), 1);
    EXPECT_EQ(cue_table[1]->entry_count, 2u);
    EXPECT_EQ(cue_table[1]->entries[1].level, 127);
    EXPECT_EQ(cue_table[2]->entry_count, 1u);
    EXPECT_EQ(last_message(), "Channels on Playback PB1 set @50%");
    run("1@..");
    EXPECT_EQ(cue_table[1]->entry_count, 1u);
    EXPECT_EQ(cue_table[2]->entry_count, 1u);
    run("1@..>");
    EXPECT_EQ(cue_table[2]->entry_count, 0u);
    EXPECT_FALSE(programmer_entry(1).in_use);
    console_settings.programming_disabled = 1;
    clear_recent_command_line_messages();
    run("3@50");
    // The refusal must be the first message since the clearing, and cue 1 must not gain channel 3.
    EXPECT_EQ(recent_command_line_messages().front().text, "Action not allowed - recording is disabled");
    EXPECT_EQ(cue_table[1]->entry_count, 1u);
    playback_state.stack[0] = nullptr;
    // A SELECT left held would send later typed levels into cues instead of the programmer.
    select_held_playback = no_select_held;
    free_cue_steps(stack->steps, 2);
}

// With the option on, the typed heads replace the selection, so head 5 drops out and the order is
// as typed, 3 before 1. A number without a level then just selects the head and reports its level.
// With the option off, the same text is a level command that lacks its level.
TEST_F(Levels, SelectingWithLevels) {
    console_settings.select_heads_on_keypad_intensity = true;
    select_head_by_number(5);
    run("3+1@50");
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({3, 1}));
    run("2");
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({2}));
    EXPECT_EQ(last_message(), "Selected head 2 (0%)");
    console_settings.select_heads_on_keypad_intensity = false;
    EXPECT_EQ(run("2"), 1);
    EXPECT_EQ(last_message(), "No levels specified");
}

// With park set, the level goes into the channel's park_level and not into the programmer, and the
// parked channels are sent once.
TEST_F(Levels, ParkLevels) {
    run("2@50", true);
    EXPECT_EQ(at(2).park_level, 127);
    EXPECT_FALSE(programmer_entry(2).in_use);
    EXPECT_EQ(programmer_calls.send_parked_channels, 1u);
}

// A colour head without an intensity channel can borrow one: a dimmer patched under the same head
// number, 30, becomes its vdim_link. Before that the call returns 0 and turns to the head's
// attribute group. Afterwards a level for channel 20 lands on channel 30 and the call returns 1.
TEST_F(Levels, VirtualIntensityOfColourHeads) {
    Personality* rgb = generic_rgb();
    patch(20, 30, rgb);
    EXPECT_EQ(set_intensity_level(20, 100, nullptr, false, false, false, false), 0);
    EXPECT_EQ(programmer_calls.activate_head_attribute_group, 1u);
    patch(30, 30, generic_dimmer());
    EXPECT_EQ(at(20).vdim_link, 30u);
    EXPECT_EQ(set_intensity_level(20, 100, nullptr, false, false, false, false), 1);
    EXPECT_EQ(level(30), 100);
    EXPECT_EQ(set_intensity_level(30, 50, nullptr, false, false, false, false), 0);  // the entry itself
}

using Selecting = Levels;

// A plain number replaces the selection, "+" adds to it and "-" removes from it. "0" clears it
// only when typed alone; in "0+3" it is an invalid head.
TEST_F(Selecting, HeadSets) {
    EXPECT_EQ(select("3"), 1);
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({3}));
    select("+1>2");
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({3, 1, 2}));
    select("-3");
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({1, 2}));
    EXPECT_EQ(select("0"), 1);
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>());
    EXPECT_EQ(last_message(), "Deselected all heads");
    select("0+3");
    EXPECT_EQ(last_message(), "Invalid head no");
    EXPECT_EQ(select(""), 0);
    // 0 means that no selection was made here, not that nothing happened: head 2 does get its
    // level.
    EXPECT_EQ(select("2@50"), 0);  // handed to the level command
    EXPECT_EQ(level(2), 127);
}

// "3+4" replaces the selection, so head 5, selected by hand just before, is gone. With "+*3" heads
// 4 and 5 both drop out, although the text begins with "+". The message adds the name "Front" when
// group 3 stands alone and leaves it out for the pair.
TEST_F(Selecting, Groups) {
    Group* g3 = make_group(3, {1, 2});
    std::snprintf(g3->name, sizeof g3->name, "%s", "Front");
    make_group(4, {4});
    EXPECT_EQ(select("3", true), 1);
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({1, 2}));
    EXPECT_EQ(selection_state.selected_group, 3);
    select_head_by_number(5);
    select("3+4", true);
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({1, 2, 4}));
    EXPECT_EQ(last_message(), "Selected Group 3+4");
    select_head_by_number(5);
    select("+*3", true);
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({1, 2}));
    EXPECT_EQ(last_message(), "Selected Group +*3 Front");
}

// The flags are indexed by element number, so ".2" sets flag 2. The sub-selection is stored even
// though no selected head has such an element. An open range, ".>", runs from element 1 to the
// last flag, 511.
TEST_F(Selecting, Elements) {
    select_head_by_number(1);
    clear_recent_command_line_messages();
    EXPECT_EQ(select(".2"), 1);
    EXPECT_EQ(selection_state.element_subselection[2], 1u);
    EXPECT_EQ(selection_state.element_subselection_active, 1u);
    // Dimmers have no elements; the only message is the sub-selection's refusal, no comment.
    ASSERT_EQ(recent_command_line_messages().size(), 1u);
    EXPECT_EQ(last_message(), "No selected heads with required elements");
    select(".>");
    EXPECT_EQ(selection_state.element_subselection[511], 1u);
    EXPECT_EQ(selection_state.element_subselection[1], 1u);
}

// A range from an element number past the table ends at the table's last element, for the
// selection and for the level command alike.
TEST_F(Selecting, ElementRangesFromLongNumbersStopAtTheLastElement) {
    select_head_by_number(1);
    // The first number is far too long for 64 bits and counts as the last element. The range is
    // thus typed high to low and still covers 40 up to the end of the table, leaving 39 clear.
    select(".999999999999999999999999999999999991>40");
    EXPECT_EQ(selection_state.element_subselection[39], 0u);
    EXPECT_EQ(selection_state.element_subselection[40], 1u);
    EXPECT_EQ(selection_state.element_subselection[element_flag_count - 1], 1u);
    // Emptied so that the flags checked below come from the level command and not from the
    // selection before it.
    std::memset(selection_state.element_subselection, 0, sizeof selection_state.element_subselection);
    run(">1.929692963>3>>3");
    EXPECT_EQ(selection_state.element_subselection[2], 0u);
    EXPECT_EQ(selection_state.element_subselection[3], 1u);
    EXPECT_EQ(selection_state.element_subselection[element_flag_count - 1], 1u);
}

// The level falls in a straight line from the zone's centre to its edge, half the width away. With
// width 4 the edge is at 2, so a distance of 1 gives half of 255, 127, and a distance of 2 gives
// 0. The second coordinate doesn't count: 50 there still gives 255. An unknown id gives 0.
TEST(ZoneLevel, FallsOffWithDistance) {
    LayoutItem* item = new_layout_item();
    item->id = 9;
    item->type = 2;
    item->kind = 4;
    item->model_code = 0x30003;
    item->width = 4;
    append_layout_item(item);
    EXPECT_EQ(zone_proximity_level(9, 0, 50, 0), 255);
    EXPECT_EQ(zone_proximity_level(9, 1, 0, 0), 127);
    EXPECT_EQ(zone_proximity_level(9, 0, 0, 2), 0);
    EXPECT_EQ(zone_proximity_level(8, 0, 0, 0), 0);
    // The list keeps the item itself and not a copy, so this change is seen by the next call: an
    // item of kind 3 gives no level even at its centre.
    item->kind = 3;
    EXPECT_EQ(zone_proximity_level(9, 0, 0, 0), 0);
    // This test has no fixture to tidy up after it, so it empties the layout list itself.
    clear_layout_items();
}

}  // namespace
