// Playback sync by remote text: what a GO, a jump, a level and a release put in the outgoing UDP
// buffer, and that commands being executed from another console are not sent back.
#include "core/remote/remote_sync.h"

#include <gtest/gtest.h>

#include <string>

#include "core/input/setup_options.h"
#include "core/output/remote_transport.h"
#include "core/output/serial_ports.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/tests/playback_fixture.h"
#include "core/remote/remote_ports.h"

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

TEST_F(RemoteSync, ACommandFromAnotherConsoleIsNotSentBack) {
    loaded(4, 2);
    playback_options.playback_sync_type = 1;
    set_setup_value(opt_playback_sync_type, 1);
    set_setup_value(107, 1);   // "Serial remote protocol": receive
    install_remote_playback_sync();
    inject_serial_input("5G", 2);
    EXPECT_EQ(receive_serial_remote_commands(), 1);
    EXPECT_TRUE(playback_state.active[4]);
    EXPECT_EQ(queued(), "") << "the GO came from outside: no echo";
    go_playback(4);
    EXPECT_EQ(queued(), "5G") << "a GO of this console's own is sent";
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

}  // namespace
