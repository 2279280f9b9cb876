// A universe taken over from another console holds the levels that console last sent, as
// programmer values, until the takeover fade clears them; the engine tick is injected.
#include "core/engine/engine_clock.h"
#include "core/engine/engine_command.h"
#include "core/files/settings_record.h"
#include "core/input/command_line_messages.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/console_list.h"
#include "core/net/master_slave.h"
#include "core/net/peer_trust.h"
#include "core/output/universe_settings.h"
#include "core/platform/socket.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/input_snapshot.h"
#include "core/programmer/programmer.h"
#include "core/programmer/tests/programmer_fixture.h"

#include <cstring>
#include <string>

namespace {


struct TakeoverSnapshotTest : ProgrammerTest {
    uint8_t levels[512] = {};

    void SetUp() override {
        ProgrammerTest::SetUp();
        set_engine_tick_source([] { return engine::engine_tick.load(); }, [] { engine::engine_tick = 0; });
        reset_setup_values();
        reset_peer_trust();
        reset_console_list();
        reset_master_slave();
        forget_universe_inputs();
        set_tick(1000);
        set_setup_value(opt_ip_address, make_ipv4(127, 10, 0, 2));
        set_setup_value(opt_hot_takeover_mode, 1);
        set_setup_value(opt_hot_takeover_detect_time, 66);
        set_setup_value(opt_hot_takeover_fade_time, 99);   // 3 s
        std::memset(&settings_record_state.universes, 0, sizeof settings_record_state.universes);
        settings_record_state.universes.flags[0] = universe_hot_takeover | universe_artnet_output | universe_artnet_input;
        // A dimmer at 1 and an RGB head at 10-12.
        patch(1, 1, make_type("Dim", {0}));
        patch(10, 2, make_type("RGB", {16, 17, 18}));
        levels[0] = 255, levels[9] = 200, levels[10] = 100, levels[11] = 7;
        levels[40] = 99;   // an unpatched slot stays out of the programmer
    }
    void TearDown() override {
        reset_master_slave();
        reset_console_list();
        reset_setup_values();
        forget_universe_inputs();
        set_engine_tick_source(nullptr, nullptr);
        ProgrammerTest::TearDown();
    }

    bool outputting() const { return settings_record_state.universes.flags[0] & universe_output_enabled; }
    bool holds_levels() {
        return at(1).value == 255 && at(10).value == 200 && at(11).value == 100 && at(12).value == 7 &&
               programmer_channels() == std::vector<uint32_t>({1, 10, 11, 12});
    }
};

TEST_F(TakeoverSnapshotTest, ALostUniverseHoldsTheLastInputThenFadesOutFiveTicksLater) {
    // The universe flags go to the engine as the universe table: by then the programmer must
    // have gone, so that the first frame out already holds the levels.
    keep_universe_input(0, levels);
    set_tick(1070);   // the input loss after the detect time
    take_commands();
    apply_takeover_event(0, 1, 0, 0, 0);
    const std::vector<TakenCommand> sent = take_commands();
    int programmer_at = -1, universes_at = -1;
    for (int i = 0; i < int(sent.size()); ++i) {
        if (sent[i].command.type == engine::cmd_cue_copy && programmer_at < 0) programmer_at = i;
        if (sent[i].command.type == engine::cmd_universe_config && universes_at < 0) universes_at = i;
    }
    EXPECT_TRUE(outputting());
    EXPECT_TRUE(holds_levels());
    ASSERT_GE(programmer_at, 0);
    EXPECT_GT(universes_at, programmer_at);
    EXPECT_EQ(takeover_fade_due_tick, 1075u);

    set_command_line_text("12");   // what the operator was typing survives the fade
    set_tick(1075);
    EXPECT_EQ(hot_takeover_fade_tick(), 0);
    EXPECT_TRUE(holds_levels());
    set_tick(1076);
    EXPECT_EQ(hot_takeover_fade_tick(), 1);
    EXPECT_TRUE(programmer_is_clear());
    EXPECT_EQ(std::string(command_line_text), "12");
    // The programmer is released over the fade time: 99 ticks typed as 2.97 s, 98 ticks again.
    uint32_t release = 0;
    for (const TakenCommand& c : take_commands())
        if (c.command.type == engine::cmd_release_playback) release = c.command.args[0];
    EXPECT_EQ(release & 0xffff, programmer_engine_slot);
    EXPECT_EQ(release >> 16, 98u);
    EXPECT_EQ(takeover_fade_due_tick, 0u);
}

// What a universe event holds, case by case: with a fade time the last input received, however
// old, and the fade follows whether anything was held or not.
struct HoldCase {
    const char* name;
    uint32_t fade_time;
    uint32_t kept_age;       // ticks between the kept input and the takeover; 0 = nothing kept
    bool held;
    bool fades;
};

TEST_F(TakeoverSnapshotTest, WithAFadeTimeTheLastInputIsHeldAndFadesOut) {
    const HoldCase cases[] = {
        {"recent input", 99, 70, true, true},
        {"an input long ago", 99, 66 + 1000, true, true},
        {"no input kept", 99, 0, false, true},
        {"fade time 0", 0, 70, false, false},
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_master_slave();
        forget_universe_inputs();
        settings_record_state.universes.flags[0] &= ~universe_output_enabled;
        set_setup_value(opt_hot_takeover_fade_time, c.fade_time);
        set_tick(2000);
        if (c.kept_age) keep_universe_input(0, levels);
        set_tick(2000 + c.kept_age);
        apply_takeover_event(0, 1, 0, 0, 0);
        EXPECT_TRUE(outputting());
        EXPECT_EQ(holds_levels(), c.held);
        EXPECT_EQ(takeover_fade_due_tick != 0, c.fades);
        clear_programmer(clear_release_all, true);
    }
}

TEST_F(TakeoverSnapshotTest, AManualFadeAsksTheOperatorInstead) {
    static int asked;
    asked = 0;
    set_subsystem_hook(SubsystemHook::ask_clear_takeover_snapshot, [](const HookArgs&) { return ++asked; });
    set_setup_value(opt_hot_takeover_fade_type, 1);
    keep_universe_input(0, levels);
    set_tick(1070);
    apply_takeover_event(0, 1, 0, 0, 0);
    set_subsystem_hook(SubsystemHook::ask_clear_takeover_snapshot, nullptr);
    EXPECT_TRUE(holds_levels());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(takeover_fade_due_tick, 0u);
}

TEST_F(TakeoverSnapshotTest, EveryTakeoverHoldsTheLastInputReceived) {
    keep_universe_input(0, levels);
    set_tick(1070);
    apply_takeover_event(0, 1, 0, 0, 0);
    ASSERT_TRUE(holds_levels());
    clear_programmer(clear_release_all, true);
    apply_takeover_event(0, 0, 0, 0, 0);
    apply_takeover_event(0, 1, 0, 0, 0);   // no input came in between
    EXPECT_TRUE(holds_levels());
}

TEST_F(TakeoverSnapshotTest, APromotedSlaveHoldsTheMastersLastOutput) {
    set_setup_value(opt_net_session_mode, 2);
    set_setup_value(opt_net_session_id, 5);
    set_setup_value(opt_show_data_sync_type, 7);
    ASSERT_EQ(set_ms_state(ms_slave), 1);
    set_tick(1300);
    keep_universe_input(0, levels);
    set_tick(1370);
    // The engine's input-loss event on a slave switches the output on and holds the input; the
    // slave's pass gives the output back while it is slave.
    apply_takeover_event(0, 1, 0, 0, 0);
    EXPECT_TRUE(outputting());
    EXPECT_TRUE(holds_levels());
    EXPECT_EQ(takeover_fade_due_tick, 1375u);
    clear_programmer(clear_release_all, true);
    takeover_fade_due_tick = 0;
    settings_record_state.universes.flags[0] &= ~universe_output_enabled;
    // The master is not heard any more: the slave promotes itself and holds what it last sent.
    set_tick(1400);
    ms_state_tick();
    EXPECT_EQ(ms_state, ms_master);
    EXPECT_TRUE(outputting());
    EXPECT_TRUE(holds_levels());
    EXPECT_EQ(takeover_fade_due_tick, 1405u);
}

}  // namespace
