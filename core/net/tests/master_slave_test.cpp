// The election of a net session driven by hellos as the console list stores them, with an
// injected engine tick.
#include "core/net/master_slave.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_command.h"

#include "core/files/settings_record.h"
#include "core/files/show_save.h"
#include "core/input/command_line_messages.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/comms_message.h"
#include "core/net/comms_stage.h"
#include "core/net/console_list.h"
#include "core/net/control_sync.h"
#include "core/net/peer_trust.h"
#include "core/net/sync_roles.h"
#include "core/platform/socket.h"
#include "core/output/artnet.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/output/universe_settings.h"
#include "core/input/core_startup.h"
#include "core/services/data_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

uint32_t fake_tick = 0;
std::vector<std::string> messages;


uint32_t ip(unsigned d) { return make_ipv4(127, 10, 0, d); }

struct MasterSlaveTest : ::testing::Test {
    void SetUp() override {
        reset_setup_values();
        reset_peer_trust();
        reset_console_list();
        reset_master_slave();
        fake_tick = 1;
        set_engine_tick_source([] { return fake_tick; }, [] { fake_tick = 0; });
        messages.clear();
        set_command_line_sink([](const CommandLineMessage& m) { messages.push_back(m.text); });
        set_setup_value(opt_ip_address, ip(1));
        set_setup_value(opt_net_session_mode, 2);
        set_setup_value(opt_net_session_id, 5);
        set_setup_value(opt_show_data_sync_type, 7);
        set_setup_value(opt_hot_takeover_mode, 1);
        set_setup_value(opt_hot_takeover_detect_time, 66);
        std::memset(&settings_record_state.universes, 0, sizeof settings_record_state.universes);
        settings_record_state.universes.flags[0] = universe_hot_takeover | universe_artnet_output;
        // The other console of the session, as the operator lists it.
        ASSERT_TRUE(allow_peer(ip(2)));
        queued_universe_tables();   // a case that starts over leaves its own
        engine::clear_engine_rings();
        // As the console takes engine event 141.
        engine::engine_event_handlers().handle_takeover_input = &apply_takeover_event;
    }
    void TearDown() override {
        engine::engine_event_handlers().handle_takeover_input = nullptr;
        queued_universe_tables();   // their blocks go with them
        engine::clear_engine_rings();
        set_command_line_sink(nullptr);
        reset_master_slave();
        reset_console_list();
        reset_peer_trust();
        reset_setup_values();
        set_engine_tick_source(nullptr, nullptr);
    }

    // A hello of console `from` that has run for `running` ticks and reports `state`.
    void hear(uint32_t from, uint32_t state, uint32_t running, uint32_t session = 5) {
        uint8_t r[console_hello_size] = {};
        std::memcpy(r, &from, 4);
        put_u16(r + 10, hello_extended | hello_type_code | hello_console);
        put_u32(r + 196, running);
        put_u32(r + 200, 2);
        put_u32(r + 204, state);
        put_u32(r + 208, session);
        store_console_hello(from, r, sizeof r);
    }
    // Runs the stage every tick up to `until`.
    void run_until(uint32_t until) {
        while (fake_tick < until) {
            ++fake_tick;
            ms_state_tick();
        }
    }
    // The universe-0 flags of each universe table queued for the engine since the last look; the
    // other commands are dropped.
    static std::vector<uint32_t> queued_universe_tables() {
        std::vector<uint32_t> flags;
        for (engine::EngineCommand c; engine::take_engine_command(c), c.type != 0;) {
            if (c.type != engine::cmd_universe_config) continue;
            uint32_t* block = engine::get_pointer<uint32_t>(c, 1);
            if (block && c.args[0] > 0) flags.push_back(block[0]);
            std::free(block);
        }
        return flags;
    }
    // A console request as the Art-Net receiver hands it on, and the engine events it raised as
    // the console's GUI side takes them.
    void request(uint32_t from, const uint32_t (&words)[5]) {
        handle_console_request(from, words);
        engine::process_engine_events();
    }
    bool said(const std::string& text) {
        for (const std::string& m : messages)
            if (m == text) return true;
        return false;
    }
    bool outputting() { return settings_record_state.universes.flags[0] & universe_output_enabled; }
};

TEST_F(MasterSlaveTest, WithNoMasterHeardTheConsolePromotesItselfAfterFiveSecondsAndOutputs) {
    run_until(160);
    EXPECT_EQ(ms_state, ms_none);
    run_until(170);
    EXPECT_EQ(ms_state, ms_master);
    EXPECT_TRUE(said("No Master found.  Promoting to Master"));
    EXPECT_TRUE(outputting());
    EXPECT_TRUE(sync_master());
    EXPECT_FALSE(sync_slave());
}

// Switching the takeover outputs on or off hands the engine the universe table itself: on
// becoming master, when the outputs are inhibited, and for a universe event.
TEST_F(MasterSlaveTest, TheTakeoverOutputsReachTheEngineAsTheUniverseTable) {
    engine::clear_engine_rings();
    run_until(170);
    ASSERT_EQ(ms_state, ms_master);
    std::vector<uint32_t> tables = queued_universe_tables();
    ASSERT_FALSE(tables.empty()) << "taking the outputs";
    EXPECT_TRUE(tables.back() & universe_output_enabled);
    set_setup_value(opt_hot_takeover_mode, 4);
    run_until(171);
    tables = queued_universe_tables();
    ASSERT_FALSE(tables.empty()) << "inhibiting the outputs";
    EXPECT_FALSE(tables.back() & universe_output_enabled);
    apply_takeover_event(0, 1, 0, 0, 0);
    tables = queued_universe_tables();
    ASSERT_FALSE(tables.empty()) << "a universe event";
    EXPECT_TRUE(tables.back() & universe_output_enabled);
}

// A slave that only recorded the master's playbacks ("Inhibit, sync on swap") plays them when it
// becomes master, before its outputs come on.
TEST_F(MasterSlaveTest, APromotedSlavePlaysTheRecordedPlaybacksBeforeItsOutputsComeOn) {
    set_setup_value(opt_playback_sync_type, 7);
    set_setup_value(opt_playback_sync_slave_mode, 1);
    static int applied_with_outputs;   // -1 not applied, else whether the outputs were on by then
    applied_with_outputs = -1;
    set_subsystem_hook(SubsystemHook::apply_playback_mirror, [](const HookArgs&) {
        applied_with_outputs = (settings_record_state.universes.flags[0] & universe_output_enabled) ? 1 : 0;
        return 1;
    });
    run_until(170);
    set_subsystem_hook(SubsystemHook::apply_playback_mirror, nullptr);
    ASSERT_EQ(ms_state, ms_master);
    EXPECT_EQ(applied_with_outputs, 0);
    EXPECT_TRUE(outputting());
}

// A master takes the takeover universes' outputs when it becomes master: a universe the operator
// switches off afterwards stays off; one that becomes a takeover universe later (patched after the
// promotion) is taken, or a fresh session's master would never output what it patches.
TEST_F(MasterSlaveTest, AMasterKeepsAUniverseSwitchedOffAndTakesOneMadeATakeoverUniverseLater) {
    run_until(170);
    ASSERT_EQ(ms_state, ms_master);
    ASSERT_TRUE(outputting());
    settings_record_state.universes.flags[0] &= ~universe_output_enabled;
    settings_record_state.universes.flags[1] = universe_hot_takeover | universe_artnet_output;
    run_until(400);
    EXPECT_EQ(ms_state, ms_master);
    EXPECT_FALSE(outputting());
    EXPECT_FALSE(settings_record_state.universes.flags[0] & universe_output_enabled);
    EXPECT_TRUE(settings_record_state.universes.flags[1] & universe_output_enabled);
}

// The younger of two masters steps down, after its own 5 s as master; mode 1 disables it.
TEST_F(MasterSlaveTest, TheYoungerMasterStepsDownAfterItsOwnFiveSeconds) {
    struct Case {
        uint32_t mode, becomes, followed;
        const char* message;
    };
    for (const Case& c : {Case{2, ms_slave, ip(2), "Master clash - demoting to Slave"},
                          Case{1, ms_disable, ip(2), "Master clash - demoting to Disabled"}}) {
        SetUp();
        set_setup_value(opt_net_session_mode, c.mode);
        run_until(200);
        ASSERT_EQ(ms_state, ms_master);
        // An older master (running longer than this console) appears at once.
        hear(ip(2), ms_master, 5000);
        run_until(300);
        EXPECT_EQ(ms_state, ms_master) << "yielded within 5 s of becoming master";
        for (uint32_t t = 300; t < 400; t += 20) {
            hear(ip(2), ms_master, 5000 + t);
            run_until(t + 20);
        }
        EXPECT_EQ(ms_state, c.becomes) << c.message;
        EXPECT_TRUE(said(c.message));
        EXPECT_EQ(setup_value(opt_show_data_sync_ip), c.followed);
        EXPECT_FALSE(outputting());
    }
}

// Only a slave follows the master's show, and it keeps its own show as "<show>_swap.shw" first; a
// disabled console, under either takeover, follows nobody and writes no swap copy.
TEST_F(MasterSlaveTest, OnlyASlaveFollowsTheMasterAndKeepsASwapCopy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("show"));
    set_data_folder(dir.path());
    const QString swap = QString::fromUtf8(show_dir_path()) + "/gig_swap.shw";
    for (const uint32_t mode : {1u, 2u}) {
        SetUp();
        set_setup_value(opt_net_session_mode, mode);
        std::snprintf(current_show_name, sizeof current_show_name, "%s", "show/gig.shw");
        ASSERT_EQ(set_ms_state(ms_disable), 1);
        EXPECT_FALSE(sync_slave()) << "mode " << mode;
        EXPECT_FALSE(QFile::exists(swap)) << "mode " << mode;
        EXPECT_FALSE(outputting());
        ASSERT_EQ(set_ms_state(ms_slave), 1);
        EXPECT_TRUE(sync_slave());
        EXPECT_TRUE(QFile::exists(swap)) << "mode " << mode;
        QFile::remove(swap);
    }
    current_show_name[0] = 0;
    set_data_folder(QString());
}

// The sync roles by "Show data sync type": a Slave Control console takes no role (it keeps its own
// show and edits it freely) but still links to the console that controls it.
TEST_F(MasterSlaveTest, EachSyncTypeGivesItsRolesAndSlaveControlNone) {
    const uint32_t master = ip(2);
    set_setup_value(opt_show_data_sync_ip, master);
    const struct {
        uint32_t type, state;
        bool slave, sync_master, control_master;
        uint32_t followed;
    } cases[] = {
        {3, 0, true, false, false, master},        {4, 0, false, true, true, 0},
        {5, 0, false, false, false, master},       {6, 0, false, false, true, 0},
        {7, ms_slave, true, false, false, master}, {7, ms_master, false, true, true, 0},
        {1, 0, false, false, false, 0},            {2, 0, false, false, false, 0},
    };
    for (const auto& c : cases) {
        set_setup_value(opt_show_data_sync_type, c.type);
        ms_state = c.state;
        derive_sync_role();
        EXPECT_EQ(sync_slave(), c.slave) << c.type << " " << c.state;
        EXPECT_EQ(sync_master(), c.sync_master) << c.type << " " << c.state;
        EXPECT_EQ(sync_control_master(), c.control_master) << c.type << " " << c.state;
        EXPECT_EQ(followed_console_ip(), c.followed) << c.type << " " << c.state;
    }
    ms_state = 0;
    set_setup_value(opt_show_data_sync_type, 0);
    set_setup_value(opt_show_data_sync_ip, 0);
    derive_sync_role();
}

TEST_F(MasterSlaveTest, AMasterThatStartedLaterDoesNotMakeThisOneYield) {
    run_until(200);
    ASSERT_EQ(ms_state, ms_master);
    for (uint32_t t = 200; t < 600; t += 20) {
        hear(ip(2), ms_master, 10);
        run_until(t + 20);
    }
    EXPECT_EQ(ms_state, ms_master);
}

// A slave whose master goes quiet takes over once the detect window (66 ticks here) passed.
TEST_F(MasterSlaveTest, ASlaveTakesOverAQuietMasterAfterTheDetectWindow) {
    hear(ip(2), ms_master, 9000);
    run_until(20);
    ASSERT_EQ(ms_state, ms_slave);
    EXPECT_TRUE(sync_slave());
    EXPECT_EQ(setup_value(opt_show_data_sync_ip), ip(2));
    // Heard every 20 ticks up to 300; quiet from then.
    for (uint32_t t = 20; t <= 300; t += 20) {
        hear(ip(2), ms_master, 9000 + t);
        run_until(t + 20);
    }
    run_until(365);
    EXPECT_EQ(ms_state, ms_slave) << "promoted inside the detect window";
    run_until(370);
    EXPECT_EQ(ms_state, ms_master);
    EXPECT_TRUE(outputting());
}

TEST_F(MasterSlaveTest, ManualTakeoverNeverPromotesAConsoleRestartedAsSlave) {
    set_setup_value(opt_hot_takeover_mode, 5);
    saved_ms_state = ms_slave;
    set_ms_state(ms_slave);
    run_until(1200);
    EXPECT_EQ(ms_state, ms_slave);
    EXPECT_FALSE(said("No Master found.  Promoting to Master"));
}

// Demotion comes only from a trusted console of this session.
TEST_F(MasterSlaveTest, OnlyATrustedConsoleOfThisSessionDemotes) {
    run_until(200);
    ASSERT_EQ(ms_state, ms_master);
    const uint32_t demote_session_5[5] = {2, 2, 5, 1, 0};
    request(ip(3), demote_session_5);   // a stranger
    EXPECT_EQ(ms_state, ms_master);
    ASSERT_TRUE(allow_peer(ip(4)));
    const uint32_t demote_session_6[5] = {2, 2, 6, 1, 0};
    request(ip(4), demote_session_6);   // trusted, another session
    EXPECT_EQ(ms_state, ms_master);
    const uint32_t demote_session_above_16_bits[5] = {2, 2, 0x10005, 1, 0};
    request(ip(4), demote_session_above_16_bits);   // another session with the same low 16 bits
    EXPECT_EQ(ms_state, ms_master);
    request(ip(4), demote_session_5);
    EXPECT_EQ(ms_state, ms_slave);
    EXPECT_TRUE(said("Demoted to Slave by other console"));
}

// A request to act on this console is handed over as engine event 141 (request word, session
// mode, id and state after two zero values); the state changes only when the GUI side takes it.
TEST_F(MasterSlaveTest, AConsoleRequestReachesTheStateMachineAsEngineEvent141) {
    run_until(200);
    ASSERT_EQ(ms_state, ms_master);
    ASSERT_TRUE(allow_peer(ip(4)));
    const uint32_t demote[5] = {2, 2, 5, 1, 0};
    handle_console_request(ip(4), demote);
    EXPECT_EQ(ms_state, ms_master) << "acted on before the event was taken";
    // What the GUI side is handed, in the handler's order of 16-bit values.
    static std::vector<std::vector<uint16_t>> handed;
    handed.clear();
    engine::engine_event_handlers().handle_takeover_input = [](uint16_t u, uint16_t e, uint16_t a, uint16_t b,
                                                               uint16_t c) {
        handed.push_back({u, e, a, b, c});
        apply_takeover_event(u, e, a, b, c);
    };
    engine::process_engine_events();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], (std::vector<uint16_t>{0, 0, 2, 2, 5}));
    EXPECT_EQ(ms_state, ms_slave);
    EXPECT_TRUE(said("Demoted to Slave by other console"));
}

// A master of the session that the operator did not allow is neither followed nor clashed with.
TEST_F(MasterSlaveTest, AMasterOfTheSessionThatIsNotAllowedIsIgnored) {
    run_until(200);
    ASSERT_EQ(ms_state, ms_master);
    for (uint32_t t = 0; t < 400; t += 10) {
        hear(ip(6), ms_master, 90000 + t);
        run_until(200 + t);
    }
    EXPECT_EQ(find_master_console(66), 0u);
    EXPECT_EQ(ms_state, ms_master);
    EXPECT_FALSE(said("Master clash - demoting to Slave"));
}

// A window below two seconds is 66 ticks: a master last heard 66 ticks ago is no longer found.
TEST_F(MasterSlaveTest, TheShortestMasterSearchWindowIsSixtySixTicks) {
    hear(ip(2), ms_master, 90000);
    for (const auto& [now, found] : {std::pair<uint32_t, bool>{66, true}, {67, false}}) {
        fake_tick = now;
        EXPECT_EQ(find_master_console(10), found ? ip(2) : 0u) << "tick " << now;
    }
}

// A console that claims a session is not followed when its hello names another address.
TEST_F(MasterSlaveTest, AHelloSpeakingForAnotherConsoleElectsNobody) {
    uint8_t r[console_hello_size] = {};
    const uint32_t claimed = ip(2);
    std::memcpy(r, &claimed, 4);
    put_u16(r + 10, hello_extended);
    put_u32(r + 196, 90000);
    put_u32(r + 200, 2);
    put_u32(r + 204, ms_master);
    put_u32(r + 208, 5);
    store_console_hello(ip(3), r, sizeof r);
    EXPECT_EQ(find_master_console(66), 0u);
}

TEST_F(MasterSlaveTest, OutsideASessionWithNothingToTakeOverTheStateStaysNone) {
    set_setup_value(opt_net_session_mode, 0);
    set_setup_value(opt_show_data_sync_type, 0);
    settings_record_state.universes.flags[0] = 0;
    EXPECT_EQ(set_ms_state(ms_master), 0);
    EXPECT_EQ(ms_state, ms_none);
    // Mode 0 mirrors the hot-takeover universes instead.
    settings_record_state.universes.flags[0] = universe_hot_takeover;
    ms_state_tick();
    EXPECT_EQ(ms_state, ms_slave);
    settings_record_state.universes.flags[0] |= universe_output_enabled;
    ms_state_tick();
    EXPECT_EQ(ms_state, ms_master);
}

// Deriving the roles restarts the control sync, also when they stay as they were; the passes
// outside a session re-derive them only when the state changes, so a running sync goes on.
TEST_F(MasterSlaveTest, EveryPassKeepsARunningControlSyncUntilTheRolesAreDerivedAgain) {
    set_setup_value(opt_net_session_mode, 0);
    set_setup_value(opt_show_data_sync_type, 6);   // Master Control
    derive_sync_role();
    EXPECT_TRUE(sync_control_master());
    ms_state_tick();
    control_sync_state = 3;
    for (int i = 0; i < 5; ++i) ms_state_tick();
    EXPECT_EQ(control_sync_state, 3u);
    set_ms_state(ms_state);
    EXPECT_TRUE(sync_control_master());
    EXPECT_EQ(control_sync_state, 0u);
    set_setup_value(opt_show_data_sync_type, 3);   // Slave Prog
    derive_sync_role();
    EXPECT_TRUE(sync_slave());
}

// The snapshot and its fade, with a patch to hold, are in takeover_snapshot_test.cpp.
TEST_F(MasterSlaveTest, AnInputLossWithNothingToHoldSwitchesTheOutputAndStillFades) {
    set_setup_value(130, 99);   // "Hot takeover fade time": 3 s
    fake_tick = 50;
    apply_takeover_event(0, 1, 0, 0, 0);
    EXPECT_TRUE(outputting());
    EXPECT_EQ(takeover_fade_due_tick, 55u);
    fake_tick = 56;
    EXPECT_EQ(hot_takeover_fade_tick(), 1);
    apply_takeover_event(0, 0, 0, 0, 0);
    EXPECT_FALSE(outputting());
}

// A console that asks for the show (request bit 1) gets a hello once the autosave ends: with the
// new save stamp when it was saved, with the old one when the save failed, so it fetches nothing
// stale. A failed save ends the request: the next one asks for an autosave again.
TEST_F(MasterSlaveTest, AFailedSaveIsAnsweredAndTheNextShowRequestIsServed) {
    REQUIRE_PRIVATE_NETWORK();
    Listener asker("127.10.0.2", artnet_port);
    ASSERT_GT(asker.socket, 0);
    artnet_state.socket = create_socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_TRUE(bind_socket(artnet_state.socket, make_ipv4(127, 0, 0, 1), 0));
    std::memset(&show_save_state, 0, sizeof show_save_state);
    const uint32_t show_request[5] = {0x21, 0, 0, 0, 0};
    // The save stamp of the hello that answered, or none.
    const auto answered_stamp = [&]() -> std::optional<uint32_t> {
        const auto packet = asker.take(1000);
        if (!packet || packet->size() < 20 || get_u16(packet->data() + 8) != 0x2051) return std::nullopt;
        return get_u32(packet->data() + 16);
    };
    const struct {
        bool saved;
        uint32_t stamp;   // the stamp the answer carries
    } saves[] = {{false, 0}, {false, 0}, {true, 301}, {false, 301}, {true, 501}};   // asked at 101, 201...
    for (const auto& save : saves) {
        SCOPED_TRACE(save.stamp);
        fake_tick += 100;
        show_save_state.autosave_requested = false;
        request(ip(2), show_request);
        ASSERT_TRUE(show_save_state.autosave_requested) << "the request was not served";
        answer_show_save_request(save.saved);
        const std::optional<uint32_t> stamp = answered_stamp();
        ASSERT_TRUE(stamp.has_value());
        EXPECT_EQ(*stamp, save.stamp);
    }
    close_socket(artnet_state.socket);
    artnet_state.socket = 0;
    std::memset(&show_save_state, 0, sizeof show_save_state);
}

}  // namespace
