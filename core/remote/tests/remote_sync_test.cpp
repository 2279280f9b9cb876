// Playback sync by remote text: what a GO, a jump, a level and a release put in the outgoing UDP
// buffer, and that commands being executed from another console are not sent back.
#include "core/remote/remote_sync.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "core/input/base_task.h"
#include "core/input/console_services.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/peer_trust.h"
#include "core/output/tests/private_network.h"
#include "core/platform/socket.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/net/master_slave.h"
#include "core/output/remote_transport.h"
#include "core/output/serial_ports.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/tests/playback_fixture.h"
#include "core/remote/remote_ports.h"
#include "core/remote/remote_text.h"

namespace {

struct RemoteSync : playback_test::PlaybackFixture {
    void SetUp() override {
        PlaybackFixture::SetUp();
        reset_setup_values();
        remote_transport = RemoteTransport{};
        set_setup_value(opt_ethernet_remote_protocol, remote_mode_send);
    }
    void TearDown() override {
        remote_transport = RemoteTransport{};
        reset_setup_values();
        PlaybackFixture::TearDown();
    }
    std::string queued() const {
        return std::string(reinterpret_cast<const char*>(remote_transport.outgoing), remote_transport.fill);
    }
};

TEST_F(RemoteSync, PlaybackChangesBecomeRemoteText) {
    CueStack* s = make_stack(30, {{1, 0, 1.0f}, {1, 0, 2.05f}});
    place(1, 4, s);
    drain();
    send_remote_go(4);
    send_remote_jump(4, 1);
    send_remote_level(4, 128);
    send_remote_level_activate(4, 256);
    send_remote_release(4);
    send_remote_go(3);      // no stack
    send_remote_go(202);    // no such playback
    EXPECT_EQ(queued(), "5G5,2,5J5,50L5,100L5A5R");
}

TEST_F(RemoteSync, AFlashGoesOutAsItsKindThenThePlaybackAndIsTakenSoByTheOtherConsole) {
    send_remote_flash_active(true);
    send_remote_flash(1, true);
    send_remote_flash(1, false);
    send_remote_flash_active(false);
    EXPECT_EQ(queued(), "1,1V4,2V5,2V1,0V");
    // The receiver reads the same text as playback 2's flash, not as DBO (kind 2) or swap (3).
    parse_remote_text("4,2V", 4);
    EXPECT_EQ(playback_state.flash_down[1], 1);
    EXPECT_EQ(playback_state.swop[1], 0);
    parse_remote_text("5,2V", 4);
    EXPECT_EQ(playback_state.flash_down[1], 0);
}

TEST_F(RemoteSync, WingNumberingAndTheLtpThreshold) {
    loaded(0, 2);
    set_setup_value(135, 20);   // "Level above 0 to activate LTP"
    send_remote_level(0, 10);
    EXPECT_EQ(queued(), "1,0L");
    set_setup_value(opt_playback_sync_type, 39);   // "Wings": no wing module here
    EXPECT_EQ(remote_playback_number(0), 0u);
    EXPECT_EQ(remote_playback_number(10), 11u);
    EXPECT_EQ(send_remote_go(0), 0);
    EXPECT_EQ(queued(), "1,0L");
}

// Under wing numbering ("Wings", 39) the main playbacks go out as the first wing's only with a
// wing module attached and without bit 0x8 in the first wing's setup word; the main page is not
// sent at all, the wing pages are.
TEST_F(RemoteSync, WingNumberingNeedsTheModuleAndTheFirstWingsWord) {
    loaded(0, 2);
    set_setup_value(opt_playback_sync_type, 39);
    struct Case {
        bool module;
        uint32_t first_wing_word;
        const char* sent;
    };
    const Case cases[] = {
        {true, 0, "11G"},
        {true, 0x2, "11G"},
        {true, 0x8, ""},
        {true, 0xa, ""},
        {false, 0, ""},
    };
    for (const Case& c : cases) {
        remote_transport = RemoteTransport{};
        set_subsystem_hook(SubsystemHook::panel_module_detected,
                           c.module ? HookFunction([](const HookArgs&) { return 1; }) : nullptr);
        wing_setup_word[0] = c.first_wing_word;
        send_remote_go(0);
        EXPECT_EQ(queued(), c.sent) << c.module << "/" << c.first_wing_word;
    }
    remote_transport = RemoteTransport{};
    send_remote_page(3);
    send_remote_wing_page(0, 3);
    EXPECT_EQ(queued(), "72,0,3,H") << "the main page travels as wing page 0 only";
    set_setup_value(opt_playback_sync_type, 2);
    remote_transport = RemoteTransport{};
    send_remote_page(3);
    EXPECT_EQ(queued(), "3P");
    wing_setup_word[0] = 0;
    set_subsystem_hook(SubsystemHook::panel_module_detected, nullptr);
}

TEST_F(RemoteSync, NothingGoesOutWithoutTransmitOrInANetSession) {
    loaded(0, 2);
    set_setup_value(opt_ethernet_remote_protocol, remote_mode_receive);
    send_remote_go(0);
    EXPECT_EQ(queued(), "");
    set_setup_value(opt_ethernet_remote_protocol, remote_mode_send);
    set_setup_value(opt_net_session_mode, 1);
    send_remote_go(0);
    EXPECT_EQ(queued(), "");
}

// Who speaks in a net session: the master; a slave or a disabled console only for its own
// playback changes under multi control (slave mode 3), and not during its start-up hold-off.
TEST_F(RemoteSync, InANetSessionTheMasterSendsAndASlaveOnlyUnderMultiControl) {
    loaded(0, 2);
    struct Case {
        uint32_t session, state, slave_mode;
        bool playback_message, after_holdoff;
        bool sent;
    };
    const Case cases[] = {
        {1, ms_master, 0, true, true, true},
        {1, ms_none, 0, true, true, false},       // in a session but not (yet) master
        {1, ms_slave, 0, true, true, false},
        {1, ms_slave, 3, true, true, true},
        {1, ms_slave, 3, false, true, false},     // a wing page is not a playback message
        {1, ms_slave, 3, true, false, false},     // still in the start-up hold-off
        {1, ms_disable, 3, true, true, true},
        {0, ms_slave, 0, true, true, false},      // a hot-takeover slave outside a session
        {0, ms_none, 0, true, true, true},
    };
    for (const Case& c : cases) {
        remote_transport = RemoteTransport{};
        set_setup_value(opt_net_session_mode, c.session);
        set_setup_value(151, c.slave_mode);   // "Playback sync slave mode"
        ms_state = c.state;
        engine_holdoff_deadline = c.after_holdoff ? 0 : current_engine_tick() + 1000;
        if (c.playback_message) send_remote_go(0);
        else send_remote_wing_page(1, 2);
        EXPECT_EQ(!queued().empty(), c.sent) << c.session << "/" << c.state << "/" << c.slave_mode << "/"
                                             << c.playback_message << "/" << c.after_holdoff;
    }
    ms_state = ms_none;
    engine_holdoff_deadline = 0;
}

// A GO that another console sent over UDP is not sent back to it; one of this console's own is.
TEST_F(RemoteSync, ACommandFromAnotherConsoleIsNotSentBack) {
    REQUIRE_PRIVATE_NETWORK();
    loaded(4, 2);
    playback_options.playback_sync_type = 1;
    set_setup_value(opt_playback_sync_type, 1);
    set_setup_value(opt_ip_address, make_ipv4(127, 0, 0, 1));
    set_setup_value(opt_subnet_mask, make_ipv4(255, 0, 0, 0));
    set_setup_value(opt_playback_sync_port, 7702);
    set_setup_value(opt_playback_sync_ip, make_ipv4(127, 0, 0, 2));
    set_setup_value(opt_ethernet_remote_protocol, remote_mode_receive | remote_mode_send | remote_mode_no_header);
    install_remote_playback_sync();
    ASSERT_EQ(open_remote_udp_port(), 1);
    int other = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_TRUE(bind_socket(other, make_ipv4(127, 0, 0, 2), 0));
    for (const char* text : {"5G", "5G"}) {
        ASSERT_EQ(send_datagram(other, make_ipv4(127, 0, 0, 1), 7702, text, 2), 2);
        int executed = 0;
        for (int i = 0; i < 5000 && !executed; ++i) {
            executed = receive_remote_commands();
            if (!executed) ::usleep(1000);
        }
        ASSERT_EQ(executed, 1);
        EXPECT_EQ(queued(), "") << "the GO came from the other console: no echo";
    }
    EXPECT_TRUE(playback_state.active[4]);
    go_playback(4);
    EXPECT_EQ(queued(), "5G") << "a GO of this console's own is sent";
    close_socket(other);
    close_remote_udp_port();
    reset_peer_trust();
    playback_options.playback_sync_type = 0;
}

// A serial controller's GO is this console's playback change: the consoles that follow get it
// over UDP.
TEST_F(RemoteSync, AGoFromTheSerialLineGoesOnToTheFollowingConsoles) {
    loaded(4, 2);
    playback_options.playback_sync_type = 1;
    set_setup_value(opt_playback_sync_type, 1);
    set_setup_value(107, 1);   // "Serial remote protocol": receive
    install_remote_playback_sync();
    inject_serial_input("5G", 2);
    EXPECT_EQ(receive_serial_remote_commands(), 1);
    EXPECT_TRUE(playback_state.active[4]);
    remote_transport.fill = 0;   // the activation's level
    inject_serial_input("5G", 2);
    EXPECT_EQ(receive_serial_remote_commands(), 1);
    EXPECT_EQ(queued(), "5G");
    playback_options.playback_sync_type = 0;
}

TEST_F(RemoteSync, TheStatusRoundCarriesPagesAndPlaybacks) {
    EXPECT_EQ(send_remote_status_round(), 0) << "only with periodic status";
    loaded(2, 3);
    playback_state.current_step[2] = 1;
    playback_state.fader_level[2] = 200;
    playback_state.active[2] = 1;
    set_setup_value(opt_playback_sync_type, 4);
    EXPECT_EQ(send_remote_status_round(), 1);
    const std::string out = queued();
    EXPECT_EQ(out.rfind("72,0,1,H72,1,", 0), 0u) << out;
    EXPECT_NE(out.find("70,3,2,1,200,1H"), std::string::npos) << out;
    EXPECT_NE(out.find("70,1,1,1,0,0H"), std::string::npos) << out;
}

// With bits 0x2 and 0x8 in the first wing's setup word the round also carries playbacks 11-34;
// with either bit alone it ends at playback 10.
TEST_F(RemoteSync, TheStatusRoundCarriesTheFirstWingPlaybacksWithBothBits) {
    set_setup_value(opt_playback_sync_type, 4);
    struct Case {
        uint32_t first_wing_word;
        bool wing_playbacks;
    };
    for (const Case c : {Case{0, false}, Case{0x2, false}, Case{0x8, false}, Case{0xa, true}, Case{0xff, true}}) {
        remote_transport = RemoteTransport{};
        wing_setup_word[0] = c.first_wing_word;
        send_remote_status_round();
        const std::string out = queued();
        EXPECT_NE(out.find("70,10,1,"), std::string::npos) << out;
        EXPECT_EQ(out.find("70,11,1,") != std::string::npos, c.wing_playbacks) << c.first_wing_word << ": " << out;
        EXPECT_EQ(out.find("70,34,1,") != std::string::npos, c.wing_playbacks) << c.first_wing_word << ": " << out;
        EXPECT_EQ(out.find("70,35,"), std::string::npos) << out;
    }
    wing_setup_word[0] = 0;
}

}  // namespace
