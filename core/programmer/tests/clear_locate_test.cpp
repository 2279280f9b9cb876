/*
 * Drives the commands that empty, hide, show and locate the programmer, and checks what they leave
 * behind in channel values, selection, lamps, messages and engine commands. A test programs
 * channels or selects heads, may type a time, calls the command and then reads global state or the
 * queue that take_commands empties. Where engine commands matter, the queue is drained first, so
 * that only the tested call's commands are left to find. Options, filters, hooks and visualiser
 * settings are shared global state as well.
 */
#include <vector>

#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/input/shell_state.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/window_ids.h"
#include "core/programmer/record_cues.h"
#include "core/input/command_keys.h"
#include "core/input/setup_options.h"
#include "core/programmer/console_options.h"
#include "core/programmer/attribute_values.h"
#include "core/show/vis_settings_seam.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/highlight.h"
#include "core/programmer/programmer.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"

namespace {

class ClearLocate : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        locate_filters = LocateFilters{};
        unused_channels_return_to_defaults = 0;
        patch(1, 1, make_type("Spot", {0, 4, 5, 16}));   // 1 intensity, 2 pan, 3 tilt, 4 red
        patch(5, 2, make_type("Led", {16, 17}));          // no intensity channel
        // The value sits in the low byte, so a return to the default gives 33; 0x100 lies above it
        // and is not part of the value. Channels 4 and 5 are both colours, one on a head with
        // intensity and one on a head without.
        for (uint32_t ch : {4u, 5u}) at(ch).default_value = 0x100 | 33;
        at(1).locate_value = 0x100 | 255;
        at(2).locate_value = at(3).locate_value = 0x100 | 128;
        at(4).locate_value = 0x100 | 255;
    }
    void TearDown() override {
        locate_filters = LocateFilters{};
        ProgrammerTest::TearDown();
    }
    static std::string last_message() {
        auto m = recent_command_line_messages();
        return m.empty() ? "" : m.back().text;
    }
};

TEST_F(ClearLocate, AFullClearEmptiesTheProgrammerAndHeadsWithoutIntensityGoToDefaults) {
    for (uint32_t ch : {1u, 4u, 5u, 6u}) set_channel_programmer_value(ch, 200, nullptr);
    select({1});
    // Mode 0 is the full clear: it takes in unselected heads too, so channels 5 and 6 leave the
    // programmer although only head 1 is selected.
    clear_programmer(0, false);
    EXPECT_TRUE(programmer_channels().empty());
    EXPECT_EQ(programmer_channel_count, 0);
    EXPECT_EQ(selected_head_list.first, nullptr);
    EXPECT_EQ(at(1).value, 0);    // intensity
    EXPECT_EQ(at(4).value, 200);  // colour of a head with intensity: only unlinked
    EXPECT_EQ(at(5).value, 33);   // colour of a head without intensity: its default
    EXPECT_EQ(last_message(), "Programmer cleared");
}

// The setup choice decides which unprogrammed values a clear puts back to their defaults.
TEST_F(ClearLocate, AClearFollowsTheUnusedChansSetupChoice) {
    struct Case {
        uint32_t choice;
        int with_intensity, without_intensity;   // values of channels 4 and 5 after the clear
    } cases[] = {
        {0, 200, 33},   // "Heads without Intensity only"
        {1, 33, 33},    // "Yes, all heads"
        {2, 200, 200},  // "No"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        // take_console_options carries the stored choice over to the running options, so it has to
        // come after set_setup_value and before the clear.
        set_setup_value(16, c.choice);
        take_console_options();
        for (uint32_t ch : {4u, 5u}) set_channel_programmer_value(ch, 200, nullptr);
        clear_programmer(0, true);
        EXPECT_EQ(at(4).value, c.with_intensity);
        EXPECT_EQ(at(5).value, c.without_intensity);
    }
    set_setup_value(16, 0);
    take_console_options();
}

// A full clear forgets the included cue, puts its lamp out, cancels what the patch, outputs and
// record windows were doing, clears the visualiser's focus line and remembers the group selection;
// a clear of the selected heads keeps the include and the windows as they are.
TEST_F(ClearLocate, AFullClearForgetsTheIncludeAndCancelsTheProgrammingWindows) {
    // Static so that the lambdas below can use them without a capture; they outlive the test body,
    // which is why they are emptied here first.
    static std::vector<std::pair<int, int>> cancels;
    static int focus_cleared;
    cancels.clear();
    focus_cleared = 0;
    set_subsystem_hook(SubsystemHook::post_window_message, [](const HookArgs& a) {
        if (a.b == message_command && a.c == command_cancel) cancels.push_back({int(a.a), int(a.c)});
        return 1;
    });
    set_subsystem_hook(SubsystemHook::vis_clear_focus_line, [](const HookArgs&) { return ++focus_cleared; });
    // The clear of selected heads has to run first: cancels and focus_cleared are not emptied
    // between passes, and its checks need them still untouched.
    for (const int mode : {clear_selected, 0}) {
        update_pending.cue = 12;
        update_pending.step = 3;
        set_key_lamp(included_cue_lamp, 1);
        set_channel_programmer_value(1, 200, nullptr);
        select({1});
        selection_state.group_selection_active = 1;
        selection_state.selected_group = 7;
        clear_programmer(mode, false);
        if (mode == clear_selected) {
            EXPECT_EQ(update_pending.cue, 12);
            EXPECT_EQ(key_lamp_state(included_cue_lamp), 1);
            EXPECT_TRUE(cancels.empty());
            EXPECT_EQ(focus_cleared, 0);
        } else {
            EXPECT_EQ(update_pending.cue, 0);
            // Zero stands for no cue, but the step goes to 65535, the largest 16-bit value, not to
            // zero.
            EXPECT_EQ(update_pending.step, 65535);
            EXPECT_EQ(key_lamp_state(included_cue_lamp), 0);
            // Comparing the whole list fixes the order of the cancels too, and that each window
            // gets just one.
            EXPECT_EQ(cancels, (std::vector<std::pair<int, int>>{{window_patch, command_cancel},
                                                                  {window_outputs, command_cancel},
                                                                  {23, command_cancel}}));
            EXPECT_EQ(focus_cleared, 1);
        }
        // Both modes copy the group selection before they reset it; the other order would store
        // group 0 where 7 is expected.
        EXPECT_TRUE(last_clear_group_selection.group_selection_active);
        EXPECT_EQ(last_clear_group_selection.selected_group, 7);
        EXPECT_EQ(selection_state.group_selection_active, 0);
        EXPECT_EQ(selection_state.selected_group, 0);
    }
    // The loop left no group active, so this clear must overwrite the remembered group 7 with an
    // inactive selection.
    clear_programmer(0, true);
    EXPECT_FALSE(last_clear_group_selection.group_selection_active) << "no group selection: none remembered";
    reset_subsystem_hooks();
    update_pending = UpdatePending{};
    last_clear_group_selection = LastClearGroupSelection{};
}

TEST_F(ClearLocate, ClearingSelectedHeadsLeavesTheOthersInTheProgrammer) {
    for (uint32_t ch : {1u, 4u, 5u}) set_channel_programmer_value(ch, 200, nullptr);
    select({1});
    // Channels 1 and 4 belong to the selected head and leave together; channel 5 is on the other
    // head and stays.
    clear_programmer(clear_selected, false);
    EXPECT_EQ(programmer_channels(), (std::vector<uint32_t>{5}));
    EXPECT_EQ(selected_head_list.first, nullptr);
    EXPECT_EQ(last_message(), "Cleared selected heads");
}

TEST_F(ClearLocate, AClearFadeIsTypedInSeconds) {
    set_channel_programmer_value(1, 200, nullptr);
    request_programmer_update(0);
    // There must be a running slot for the clear to release; the take_commands below then drops
    // the commands that started it.
    ASSERT_TRUE(programmer_slot_active);
    set_tick(1);
    take_commands();
    set_command_line_text("3.5");
    clear_programmer(0, false);
    EXPECT_EQ(command_line_text[0], 0);
    // 3.5 s x 33.3333 ticks, truncated, is the release time of the programmer slot.
    const auto commands = take_commands();
    const TakenCommand* release = last_of(commands, engine::cmd_release_playback);
    ASSERT_NE(release, nullptr);
    // The first argument packs two numbers: the slot in the low 16 bits and the release time in
    // ticks in the high 16.
    EXPECT_EQ(engine::low16(release->command.args[0]), programmer_engine_slot);
    EXPECT_EQ(engine::high16(release->command.args[0]), 116u);
}

TEST_F(ClearLocate, BlindReleasesTheProgrammerSlotOverTheTypedTimeAndBringsItBack) {
    set_channel_programmer_value(1, 200, nullptr);
    request_programmer_update(0);
    ASSERT_TRUE(programmer_slot_active);
    set_tick(1);
    take_commands();
    set_command_line_text("2");
    toggle_blind();
    EXPECT_TRUE(blind_mode);
    EXPECT_EQ(command_line_text[0], 0);
    auto commands = take_commands();
    const TakenCommand* release = last_of(commands, engine::cmd_release_playback);
    ASSERT_NE(release, nullptr);
    EXPECT_EQ(engine::low16(release->command.args[0]), programmer_engine_slot);
    EXPECT_EQ(engine::high16(release->command.args[0]), 66u);   // 2 s x 33.3333 ticks
    EXPECT_FALSE(programmer_slot_active);

    set_tick(2);
    // No time is typed and no update is requested here: the toggle itself starts the slot again
    // from what the programmer still holds.
    toggle_blind();
    EXPECT_FALSE(blind_mode);
    EXPECT_TRUE(programmer_slot_active);
}

// With a visualiser attached and its option's bit 2, BLIND switches the visualiser to the blind
// programmer, which plays on the preview slot 208 while the output slot 203 is released; leaving
// BLIND ends the preview and gives the visualiser its output back. A source the operator chose
// ("programmer only") outlives the preview.
TEST_F(ClearLocate, BlindShowsTheProgrammerInTheVisualisersPreview) {
    // Lists the slot of each command of one type in the order sent, so a comparison with a
    // one-slot list also proves that no second such command went out.
    auto slots_of = [](const std::vector<TakenCommand>& list, uint16_t type) {
        std::vector<uint32_t> out;
        for (const TakenCommand& t : list)
            if (t.command.type == type) out.push_back(engine::low16(t.command.args[0]));
        return out;
    };
    using V = std::vector<uint32_t>;
    vis_settings = VisSettings{};
    vis_settings.source_flags = vis_attached;
    console_settings.visualiser = 4;
    set_channel_programmer_value(1, 200, nullptr);
    request_programmer_update(0);
    take_commands();

    toggle_blind();
    auto commands = take_commands();
    EXPECT_EQ(vis_settings.source_state, 1);
    EXPECT_EQ(vis_settings.source_flags, vis_attached | vis_preview_running | vis_preview_by_blind);
    EXPECT_EQ(slots_of(commands, engine::cmd_release_playback), (V{programmer_engine_slot}));
    EXPECT_EQ(slots_of(commands, engine::cmd_load_playback), (V{preview_engine_slot}));
    EXPECT_EQ(slots_of(commands, engine::cmd_cue_copy), (V{preview_engine_slot}));
    EXPECT_EQ(slots_of(commands, engine::cmd_activate_playback), (V{preview_engine_slot}));
    const TakenCommand* source = last_of(commands, engine::cmd_vis_source);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(engine::low16(source->command.args[0]), 1u);

    set_tick(1);
    set_channel_programmer_value(1, 100, nullptr);
    request_programmer_update(0);
    commands = take_commands();
    EXPECT_EQ(slots_of(commands, engine::cmd_cue_copy), (V{preview_engine_slot})) << "the preview follows the edit";
    // The preview is already running, so an edit sends new cue data and no activation.
    EXPECT_TRUE(slots_of(commands, engine::cmd_activate_playback).empty());

    set_tick(2);
    toggle_blind();
    commands = take_commands();
    EXPECT_EQ(vis_settings.source_state, 0);
    EXPECT_EQ(vis_settings.source_flags, vis_attached);
    EXPECT_EQ(slots_of(commands, engine::cmd_release_playback), (V{preview_engine_slot}));
    EXPECT_EQ(slots_of(commands, engine::cmd_activate_playback), (V{programmer_engine_slot}));

    // "Programmer only": the preview runs beside the output and stays chosen when the programmer
    // empties.
    vis_settings.source_state = 4;
    set_tick(3);
    request_programmer_update(0);
    commands = take_commands();
    // Only the preview slot is activated, since leaving BLIND already activated the output slot.
    EXPECT_EQ(slots_of(commands, engine::cmd_activate_playback), (V{preview_engine_slot}));
    clear_programmer(0, true);
    commands = take_commands();
    EXPECT_EQ(slots_of(commands, engine::cmd_release_playback), (V{preview_engine_slot, programmer_engine_slot}));
    // The chosen source and the running preview are kept apart: the flags drop to vis_attached
    // while source_state stays at 4.
    EXPECT_EQ(vis_settings.source_state, 4);
    EXPECT_EQ(vis_settings.source_flags, vis_attached);
    vis_settings = VisSettings{};
}

// The programming keys' lamps are set again from the state: only the command mode's own key, and
// the programmer, HIGHLIGHT, SINGLE, ODD/EVEN, BLIND and FAN lamps as their states are.
TEST_F(ClearLocate, TheProgrammingLampsAreSetAgainFromTheState) {
    // These lamps are lit beforehand, so a refresh that only lit lamps and put none out would
    // fail.
    for (int lamp : {51, 52, 53, 55, 56, 57, 58, 59, 61, 62, 63, 64, 67, 68}) set_key_lamp(lamp, 1);
    command_mode = mode_copy;
    blind_mode = true;
    selection_state.highlight_state = 2;
    selection_state.stepping_active = 1;
    selection_state.odd_even_index = 2;
    refresh_programmer_key_lamps();
    // The scan runs upward from 50 to 70, so the expected list has to be in ascending lamp order.
    std::vector<int> lit;
    for (int lamp = 50; lamp <= 70; ++lamp)
        if (key_lamp_state(lamp)) lit.push_back(lamp);
    EXPECT_EQ(lit, (std::vector<int>{52, lamp_copy, lamp_highlight, lamp_odd_even}));
    // The second pass shows the reverse change: the copy lamp must go out once the mode is back to
    // 0, while the fan lamp follows fan_mode_on.
    command_mode = 0;
    blind_mode = false;
    selection_state = SelectionState{};
    programmer_fan.fan_mode_on = true;
    refresh_programmer_key_lamps();
    EXPECT_EQ(key_lamp_state(fan_lamp), 1);
    EXPECT_EQ(key_lamp_state(lamp_copy), 0);
    programmer_fan = ProgrammerFan{};
}

TEST_F(ClearLocate, LocateTakesTheFiltersAndTheIntensityChoice) {
    struct Case {
        LocateFilters filters;
        bool intensity;
        std::vector<uint32_t> located;
    };
    // No filter set means no limit. The first filter flag does not override the intensity
    // argument: with both leading flags true and intensity false, channel 1 stays out and only 2
    // and 3 are located.
    const Case cases[] = {
        {{}, true, {1, 2, 3, 4}},
        {{}, false, {2, 3, 4}},
        {{false, true, false, false}, false, {2, 3}},
        {{true, true, false, false}, false, {2, 3}},
        {{true, true, false, false}, true, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        clear_programmer(clear_release_all, true);
        locate_filters = c.filters;
        select({1});
        locate_selected_heads(c.intensity);
        EXPECT_EQ(programmer_channels(), c.located);
        // The cast keeps the low byte: 0x100 | 128 is located as 128.
        for (uint32_t ch : c.located) EXPECT_EQ(at(ch).value, uint8_t(at(ch).locate_value)) << ch;
    }
    // This clear also drops the selection of the last case, which is what leaves the locate
    // without heads.
    clear_programmer(clear_release_all, true);
    locate_selected_heads(true);
    EXPECT_EQ(last_message(), "No heads selected");
    EXPECT_TRUE(programmer_channels().empty());
}

}  // namespace
