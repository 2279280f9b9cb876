#include "shell_fixture.h"

#include "core/input/input_events.h"
#include "core/input/remote_trigger.h"

namespace {

constexpr uint32_t opt_trigger_type = 109, opt_trigger_action = 110;

struct RemoteTrigger : ShellFixture {
    void SetUp() override {
        ShellFixture::SetUp();
        remote_trigger = RemoteTriggerState{};
        reset_input_events();
    }
    static int gos() {
        int n = 0;
        for (const std::string& c : recent_hook_calls()) n += c == "handle_playback_button(0,8,1,0)";
        return n;
    }
};

}  // namespace

TEST_F(RemoteTrigger, AMakeTriggerFiresOnAnOpenInputThroughTheRing) {
    set_setup_value(opt_trigger_type, 2);
    set_setup_value(opt_trigger_action, 1);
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
    set_setup_value(opt_trigger_type, 4);
    set_setup_value(opt_trigger_action, 1);
    for (int i = 1; i <= 23; ++i) handle_remote_key(1, 0);
    EXPECT_EQ(gos(), 0);
    handle_remote_key(1, 0);
    EXPECT_EQ(gos(), 1);
    handle_remote_key(1, 0);
    EXPECT_EQ(gos(), 1);
    EXPECT_EQ(remote_trigger.count, 1u);
}

TEST_F(RemoteTrigger, NoTriggerTypeDoesNothing) {
    set_setup_value(opt_trigger_action, 1);
    handle_remote_key(1, 0);
    EXPECT_FALSE(called("handle_playback_button"));
    EXPECT_EQ(remote_trigger.count, 0u);
}
