/*
 * Checks how the remote input fires its trigger. An input event, posted through the queue or
 * handed straight to the handler, is judged by the trigger type option; when it fires, the action
 * option chooses what happens. The outcome is read from the recorded hook calls and from
 * remote_trigger, whose count goes up once for each firing. That state lasts from one event to the
 * next, so it is cleared before each test.
 */
#include "shell_fixture.h"
#include "core/input/setup_options.h"

#include "core/input/board_test.h"
#include "core/input/input_events.h"
#include "core/input/remote_trigger.h"

namespace {


struct RemoteTrigger : ShellFixture {
    void SetUp() override {
        ShellFixture::SetUp();
        remote_trigger = RemoteTriggerState{};
        reset_input_events();
        set_board_test(false);
    }
    void TearDown() override {
        set_board_test(false);
        ShellFixture::TearDown();
    }
    // The recorded calls whose names are listed, in order.
    static std::vector<std::string> calls_named(std::initializer_list<const char*> names) {
        std::vector<std::string> out;
        // The name is what stands before the bracket. A call recorded without arguments has no
        // bracket, so find returns npos and substr keeps the whole text.
        for (const std::string& call : recent_hook_calls())
            for (const char* name : names)
                if (call.substr(0, call.find('(')) == name) out.push_back(call);
        return out;
    }
    // Counts presses of the go button alone: the third number is 1 for a press and 0 for a
    // release, and each comparison adds 1 or 0.
    static int gos() {
        int n = 0;
        for (const std::string& c : recent_hook_calls()) n += c == "handle_playback_button(0,8,1,0)";
        return n;
    }
};

}  // namespace

TEST_F(RemoteTrigger, AMakeTriggerFiresOnAnOpenInputThroughTheRing) {
    set_setup_value(opt_remote_trigger_type, 2);
    set_setup_value(opt_trigger_action, 1);
    // Posting only queues the event, so nothing may fire until the drain. Type 2 fires when the
    // input is 0, and an input of 1 ends it with a button release.
    post_remote_key(0, 0);
    EXPECT_EQ(gos(), 0);
    drain_input_events();
    EXPECT_EQ(gos(), 1);
    EXPECT_EQ(remote_trigger.count, 1u);
    EXPECT_TRUE(remote_trigger.seen);
    clear_recent_hook_calls();
    post_remote_key(1, 0);
    drain_input_events();
    EXPECT_EQ(gos(), 0);
    EXPECT_TRUE(called("handle_playback_button(0,8,0,0)"));   // not fired: the release
}

TEST_F(RemoteTrigger, MidiQuarterBeatsFireOnTheTwentyFourthEvent) {
    set_setup_value(opt_remote_trigger_type, 4);
    set_setup_value(opt_trigger_action, 1);
    // MIDI clock sends 24 events to a quarter note. 23 of them fire nothing, the 24th fires, and
    // the 25th already belongs to the next beat, so 25 events leave a count of 1.
    for (int i = 1; i <= 23; ++i) handle_remote_key(1, 0);
    EXPECT_EQ(gos(), 0);
    handle_remote_key(1, 0);
    EXPECT_EQ(gos(), 1);
    handle_remote_key(1, 0);
    EXPECT_EQ(gos(), 1);
    EXPECT_EQ(remote_trigger.count, 1u);
}

TEST_F(RemoteTrigger, NoTriggerTypeDoesNothing) {
    // An action alone is not enough: without a trigger type nothing is called and the count stays
    // 0.
    set_setup_value(opt_trigger_action, 1);
    handle_remote_key(1, 0);
    EXPECT_FALSE(called("handle_playback_button"));
    EXPECT_EQ(remote_trigger.count, 0u);
}

// A Break trigger (fires while the input is closed) on the actions that are not playback buttons:
// what the firing and the ending event each call.
TEST_F(RemoteTrigger, TheConsoleWideActionsFollowTheTriggerAndReachTheSynchronisedConsolesWhenAsked) {
    struct Case {
        uint32_t action, sync_type, input;
        std::vector<std::string> calls;
    };
    const std::initializer_list<const char*> watched = {"latch_remote_trigger", "set_dbo_state", "send_sync_dbo_state",
                                                        "send_sync_swap_state", "post_audio_bump"};
    // A bare name is a call whose arguments are all 0, so set_dbo_state by itself switches DBO
    // off. Sync type 2 adds the call that tells the other consoles.
    const Case cases[] = {
        {5, 0, 1, {"latch_remote_trigger", "set_dbo_state(1,0,0,0)"}},
        {5, 0, 0, {"set_dbo_state"}},
        {5, 2, 1, {"latch_remote_trigger", "set_dbo_state(1,0,0,0)", "send_sync_dbo_state(1,0,0,0)"}},
        {4, 2, 1, {"latch_remote_trigger", "send_sync_swap_state(1,0,0,0)"}},
        {4, 2, 0, {"send_sync_swap_state"}},
        {4, 2, 0, {}},   // already off: nothing changes, nothing is sent
        {3, 0, 1, {"latch_remote_trigger"}},
        {12, 0, 1, {"latch_remote_trigger", "post_audio_bump(1,0,0,0)"}},
        {12, 0, 0, {"post_audio_bump"}},
    };
    set_setup_value(opt_remote_trigger_type, 1);
    // The rows share one state and depend on their order: the second swap row turns swap off,
    // which is why the third finds nothing to change.
    for (const Case& c : cases) {
        set_setup_value(opt_trigger_action, c.action);
        set_setup_value(opt_playback_sync_type, c.sync_type);
        clear_recent_hook_calls();
        handle_remote_key(c.input, 0);
        EXPECT_EQ(calls_named(watched), c.calls) << "action " << c.action << " input " << c.input;
    }
}

// Type 3 fires on both edges, so input 1 turns add-swap on and input 0, a firing too, turns it off
// again.
TEST_F(RemoteTrigger, AddSwapTogglesOnEachFiring) {
    set_setup_value(opt_remote_trigger_type, 3);
    set_setup_value(opt_trigger_action, 3);
    handle_remote_key(1, 0);
    EXPECT_TRUE(input_state.add_swap);
    handle_remote_key(0, 0);
    EXPECT_FALSE(input_state.add_swap);
}

TEST_F(RemoteTrigger, BoardTestModeOnlyReportsTheInputWhetherTheTriggerIsOffOrFires) {
    set_setup_value(opt_trigger_action, 1);
    set_board_test(true);
    // Type 0 is no trigger and type 3 fires on either edge, so the report must appear once and the
    // actions stay away in both cases.
    for (uint32_t type : {0u, 3u}) {
        set_setup_value(opt_remote_trigger_type, type);
        clear_recent_command_line_messages();
        clear_recent_hook_calls();
        handle_remote_key(7, 0);
        EXPECT_EQ(messages(), (std::vector<std::string>{"Board test mode.  Remote 7"})) << type;
        EXPECT_FALSE(called("handle_playback_button")) << type;
        EXPECT_FALSE(called("remote_input_automations")) << type;
        EXPECT_FALSE(called("latch_remote_trigger")) << type;
    }
}

TEST_F(RemoteTrigger, TheAutomationsSeeTheInputWhateverTheTriggersSetting) {
    // No trigger type is set here. The automations still receive the input value, and the absent
    // latch call shows that the trigger did not fire.
    post_remote_key(1, 0);
    drain_input_events();
    EXPECT_TRUE(called("remote_input_automations(1,0,0,0)"));
    EXPECT_FALSE(called("latch_remote_trigger"));
}
