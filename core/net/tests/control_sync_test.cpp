// Control sync: a Slave Control console's control state and the master's marks of the channels
// that slave controls. Links are socket pairs here: only the bytes matter.
#include "core/net/master_slave.h"
#include "core/net/comms_dispatch.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/control_sync.h"
#include "core/net/live_sync.h"
#include "core/net/show_grab.h"
#include "core/engine/engine_command.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/net/peer_trust.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/platform/socket.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/net/programmer_sync.h"
#include "core/engine/engine_copy_frees.h"
#include "core/show/fx_table.h"
#include "core/show/patching.h"
#include "core/show/selection.h"
#include "core/show/groups.h"
#include "core/show/object_store.h"
#include "core/show/users.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const uint32_t slave_ip = make_ipv4(127, 10, 0, 2);

struct ControlSyncTest : ProgrammerTest {
    int far_end = 0;

    void SetUp() override {
        ProgrammerTest::SetUp();
        // Three-channel heads at 1, 4, 7, ...
        Personality* spot = make_type("Spot", {1, 2, 3});
        for (uint32_t h = 0; h < 20; ++h) patch(1 + 3 * h, h + 1, spot);
        reset_setup_values();
        reset_master_slave();
        reset_peer_trust();
        reset_comms_links();
        reset_control_sync();
        reset_live_sync();
        reset_show_grab();
        control_recalc_pending = channels_changed = false;
        alloc_comms_buffers();
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        comms_links[0].socket = pair[0];
        comms_links[0].ip = slave_ip;
        comms_links[0].link_flags = link_show_sync;
        far_end = pair[1];
        ASSERT_TRUE(allow_peer(slave_ip));
    }
    void TearDown() override {
        if (far_end) ::close(far_end);
        reset_comms_links();
        reset_control_sync();
        reset_peer_trust();
        reset_setup_values();
        reset_master_slave();
        ProgrammerTest::TearDown();
    }

    void arrive(uint16_t direction, uint16_t state, std::vector<uint16_t> words) {
        std::vector<uint8_t> m(16 + 2 * words.size() + 2, 0);
        stamp_comms_header(m.data(), uint32_t(m.size()));
        put_u16(m.data() + 8, comms_channel_ownership);
        put_u16(m.data() + 10, direction);
        put_u16(m.data() + 12, state);
        put_u16(m.data() + 14, uint16_t(words.size()));
        for (size_t i = 0; i < words.size(); ++i) put_u16(m.data() + 16 + 2 * i, words[i]);
        dispatch_comms_message(0, m.data(), uint32_t(m.size()));
    }
    std::vector<uint32_t> owned() {
        std::vector<uint32_t> v;
        for (uint32_t ch = 1; ch <= 60; ++ch)
            if (channel_slot_table[ch].channel_owner) v.push_back(ch);
        return v;
    }
    std::vector<uint8_t> sent() {
        uint8_t b[4096];
        const ssize_t n = ::recv(far_end, b, sizeof b, MSG_DONTWAIT);
        return n > 0 ? std::vector<uint8_t>(b, b + n) : std::vector<uint8_t>{};
    }
};

// A channel inside a head still hands over the whole head.
TEST_F(ControlSyncTest, TheMasterMarksWholeHeadsForItsSlave) {
    set_setup_value(opt_show_data_sync_type, 6);   // Master Control
    derive_sync_role();
    arrive(1, 2, {5, 10});
    EXPECT_EQ(owned(), (std::vector<uint32_t>{4, 5, 6, 10, 11, 12}));
    EXPECT_EQ(channel_slot_table[4].channel_owner, 1);
    EXPECT_EQ(comms_links[0].ownership_mode, 2);
    EXPECT_EQ(controlling_console_ip, slave_ip);
    // A new state releases what the link held first; single channels go one by one.
    arrive(1, 3, {7});
    EXPECT_EQ(owned(), (std::vector<uint32_t>{7}));
    arrive(1, 0, {});
    EXPECT_TRUE(owned().empty());
}

// Every controlling console hands out channels (Master Prog and Master Control alike); a console
// without that role only keeps the state it was told.
TEST_F(ControlSyncTest, OnlyAControllingConsoleHandsOutChannels) {
    set_setup_value(opt_show_data_sync_type, 3);   // Slave Prog
    derive_sync_role();
    arrive(1, 7, {});
    EXPECT_TRUE(owned().empty());
    EXPECT_EQ(comms_links[0].ownership_mode, 7);   // the state is kept all the same
    for (uint32_t type : {4u, 6u}) {   // Master Prog, Master Control
        set_setup_value(opt_show_data_sync_type, type);
        derive_sync_role();
        arrive(1, 0, {});
        arrive(1, 1, {4});
        EXPECT_EQ(owned(), (std::vector<uint32_t>{4, 5, 6})) << "type " << type;
    }
    arrive(1, 0, {});
    comms_links[0].link_flags = 0;   // not the sync link
    arrive(1, 7, {});
    EXPECT_TRUE(owned().empty());
}

TEST_F(ControlSyncTest, TakeBackClearsTheSlavesStateOnce) {
    control_sync_state = control_programmer_heads;
    control_universe_flags[3] = 1;
    clear_recent_command_line_messages();
    arrive(2, 0, {});
    EXPECT_EQ(control_sync_state, 0);
    EXPECT_EQ(control_universe_flags[3], 0);
    ASSERT_EQ(recent_command_line_messages().size(), 1u);
    EXPECT_EQ(recent_command_line_messages()[0].text, "Channels taken back by master console");
    arrive(2, 0, {});
    EXPECT_EQ(recent_command_line_messages().size(), 1u);
}

// The programmer's channels, and none while the programmer works blind.
TEST_F(ControlSyncTest, TheSlaveSendsItsProgrammerHeadsButNoneInBlind) {
    set_channel_programmer_value(7, 100, nullptr);
    control_sync_state = control_programmer_heads;
    for (const bool blind : {false, true}) {
        blind_mode = blind;
        ASSERT_EQ(send_control_state(0), 1) << blind;
        const std::vector<uint8_t> m = sent();
        ASSERT_EQ(m.size(), blind ? 18u : 20u) << blind;
        EXPECT_EQ(get_u16(m.data() + 14), blind ? 0 : 1) << blind;
        if (!blind) {
            EXPECT_EQ(get_u16(m.data() + 16), 7);
        }
    }
    blind_mode = false;
}

TEST_F(ControlSyncTest, TheSlaveSendsItsSelectedHeads) {
    select({4, 13});   // heads 2 and 5
    control_sync_state = control_selected_heads;
    ASSERT_EQ(send_control_state(0), 1);
    const std::vector<uint8_t> m = sent();
    ASSERT_EQ(m.size(), 22u);
    EXPECT_EQ(comms_message_type(m.data()), comms_channel_ownership);
    EXPECT_EQ(get_u16(m.data() + 10), 1);
    EXPECT_EQ(get_u16(m.data() + 12), 2);
    EXPECT_EQ(get_u16(m.data() + 14), 2);
    EXPECT_EQ(get_u16(m.data() + 16), 4);    // head 2 starts at channel 4
    EXPECT_EQ(get_u16(m.data() + 18), 13);   // head 5 at 13
    ASSERT_EQ(send_take_back(0), 1);
    EXPECT_EQ(sent().size(), 20u);
}

// A Slave Control console on its show-sync pass: what it sends its master for each control state,
// and that it sends it once. The master is at the far end of link 0.
struct LiveSyncCase {
    const char* what;
    uint16_t state;
    void (*change)();
    std::vector<uint16_t> words;   // the channels or heads the message names
};

TEST_F(ControlSyncTest, ASlaveControlConsoleTellsItsMasterWhatChangedOnce) {
    const LiveSyncCase cases[] = {
        {"changed channels", control_changed_channels, [] { mark_channel_for_recalc(5), mark_channel_for_recalc(9); }, {5, 9}},
        {"selected heads", control_selected_heads, [] { select({4, 13}); }, {4, 13}},
        {"programmer heads", control_programmer_heads,
         [] {
             set_channel_programmer_value(7, 100, nullptr);
             mark_channel_for_recalc(7);
         },
         {7}},
    };
    set_setup_value(opt_show_data_sync_type, 5);   // Slave Control
    set_setup_value(134, slave_ip);                // the master at the far end
    derive_sync_role();
    uint32_t tick = 100;
    for (const LiveSyncCase& c : cases) {
        SCOPED_TRACE(c.what);
        control_sync_state = c.state;
        c.change();
        set_tick(tick += 10);
        show_sync_tick();
        const std::vector<uint8_t> m = sent();
        ASSERT_EQ(m.size(), 18 + 2 * c.words.size());
        EXPECT_EQ(comms_message_type(m.data()), comms_channel_ownership);
        EXPECT_EQ(get_u16(m.data() + 12), c.state);
        for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(get_u16(m.data() + 16 + 2 * i), c.words[i]);
        set_tick(tick += 10);
        show_sync_tick();
        EXPECT_TRUE(sent().empty());
        deselect_all_heads();
        selection_state.selection_changed = 0;
        take_commands();
    }
}

// The programmer sync and the control sync keep their own marks: one sending never takes the
// other's, and marks no link took stay for the next pass.
TEST_F(ControlSyncTest, EachSyncClearsOnlyItsOwnMarksAndOnlyOnceSent) {
    set_setup_value(opt_show_data_sync_type, 5);
    set_setup_value(134, make_ipv4(127, 10, 0, 9));   // a master no link goes to
    derive_sync_role();
    control_sync_state = control_changed_channels;
    mark_channel_for_recalc(5);
    set_tick(100);
    show_sync_tick();
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(control_recalc_pending);
    EXPECT_TRUE(at(5).selection_flags & prog_control_changed);
    set_setup_value(134, slave_ip);
    set_tick(110);
    show_sync_tick();
    const std::vector<uint8_t> m = sent();
    ASSERT_EQ(m.size(), 20u);
    EXPECT_EQ(get_u16(m.data() + 16), 5);
    EXPECT_FALSE(at(5).selection_flags & prog_control_changed);
    EXPECT_TRUE(at(5).selection_flags & prog_changed_since_sync);   // the programmer sync's, untouched
    EXPECT_TRUE(channels_changed);
    // The slave's controlled universes go to the master with the engine's output.
    const std::vector<TakenCommand> posted = take_commands();
    const TakenCommand* peers = last_of(posted, engine::cmd_sync_universes);
    ASSERT_NE(peers, nullptr);
    EXPECT_EQ(peers->command.args[1], slave_ip);
}

// A slave whose master's programmer-sync message changed its programmer tells the master again
// which programmer heads it controls, also with programmer sync on.
TEST_F(ControlSyncTest, AProgrammerChangedByTheMasterIsAskedForAgain) {
    set_setup_value(opt_show_data_sync_type, 3);   // Slave Prog
    set_setup_value(opt_programmer_sync_mode, 1);
    set_setup_value(134, slave_ip);                // its master at the far end of link 0
    derive_sync_role();
    reset_programmer_sync();
    control_sync_state = control_programmer_heads;
    std::vector<uint8_t> m(32, 0);
    put_u16(m.data() + 8, comms_programmer_sync);
    put_u32(m.data() + 16, prog_sync_record_version);
    put_u32(m.data() + 24, 1);
    put_u32(m.data() + 28, 7u | 0x800000u | 200u << 24);   // channel 7 into the programmer at 200
    stamp_comms_header(m.data(), uint32_t(m.size()));
    dispatch_comms_message(0, m.data(), uint32_t(m.size()));
    ASSERT_TRUE(at(7).selection_flags & prog_in_programmer);
    control_recalc_pending = false;   // only the received message asks
    set_tick(100);
    show_sync_tick();
    const std::vector<uint8_t> out = sent();
    bool named = false;
    for (size_t i = 0; i + 10 <= out.size();) {
        const uint32_t length = comms_header_length(out.data() + i);
        if (length < 10 || i + length > out.size()) break;
        if (comms_message_type(out.data() + i) == comms_channel_ownership && length == 20)
            named = get_u16(out.data() + i + 12) == control_programmer_heads && get_u16(out.data() + i + 16) == 7;
        i += length;
    }
    EXPECT_TRUE(named);
    EXPECT_FALSE(prog_sync_changed);
    take_commands();
}

// A logged-in user limited to a group asks only for the heads it may control; the user's heads
// state names the user, and the master hands that user's heads over. One head's state names the
// head only by its first channel.
TEST_F(ControlSyncTest, TheCurrentUsersRightsBoundWhatASlaveAsksFor) {
    Group* g = new_group(7, 2);
    ASSERT_TRUE(g);
    g->members[0] = 4, g->members[1] = 10;
    group_table[7] = g;
    user_table[2] = UserProfile{};
    user_table[2].group = 7;
    user_table[2].rights = user_group_only | user_programmer;
    current_user = 2;
    set_setup_value(opt_show_data_sync_type, 5);   // Slave Control
    set_setup_value(134, slave_ip);
    derive_sync_role();
    select({1, 4, 10});
    control_sync_state = control_selected_heads;
    ASSERT_EQ(send_control_state(0), 1);
    std::vector<uint8_t> m = sent();
    ASSERT_EQ(m.size(), 18u + 2 * 2);
    EXPECT_EQ(get_u16(m.data() + 16), 4);
    EXPECT_EQ(get_u16(m.data() + 18), 10);
    control_sync_state = control_user_heads;
    ASSERT_EQ(send_control_state(0), 1);
    m = sent();
    ASSERT_EQ(m.size(), 20u);
    EXPECT_EQ(get_u16(m.data() + 16), 2);
    control_sync_state = control_group;
    control_group_number = 3;   // a group the user may not use
    ASSERT_EQ(send_control_state(0), 1);
    m = sent();
    EXPECT_EQ(get_u16(m.data() + 12), control_nothing);

    // On the master: user 2's heads, and one head only by its first channel.
    current_user = 0;
    set_setup_value(opt_show_data_sync_type, 6);
    set_setup_value(134, 0);
    derive_sync_role();
    arrive(1, control_user_heads, {2});
    EXPECT_EQ(owned(), (std::vector<uint32_t>{4, 5, 6, 10, 11, 12}));
    arrive(1, control_one_head, {8});
    EXPECT_TRUE(owned().empty());
    arrive(1, control_one_head, {7});
    EXPECT_EQ(owned(), (std::vector<uint32_t>{7, 8, 9}));
    deselect_all_heads();
    selection_state.selection_changed = 0;
    user_table[2] = UserProfile{};
    delete_group(7);
}

// With programmer sync, a changed FX of the programmer cue sends the whole programmer cue once
// (code 12) beside the changed channels (code 0); the FX marks are cleared once taken.
TEST_F(ControlSyncTest, AChangedProgrammerFxGoesAsTheProgrammerCueOnce) {
    set_setup_value(opt_show_data_sync_type, 6);   // Master Control
    set_setup_value(opt_programmer_sync_mode, 1);
    derive_sync_role();
    ASSERT_TRUE(programmer_cue);
    FxInstance* fx = new_fx_instance(1, 0, 0, 0);
    fx->channels[0].channel = 4;
    programmer_cue->fx_list = fx;
    programmer_cue->fx_count = 1;
    mark_programmer_fx_changed(nullptr);
    set_tick(100);
    show_sync_tick();
    const std::vector<uint8_t> m = sent();
    ASSERT_GE(m.size(), 29u);
    EXPECT_EQ(comms_message_type(m.data()), comms_programmer_sync);
    EXPECT_EQ(get_u16(m.data() + 10), prog_sync_all | prog_sync_cue);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data() + 28), 2), "S,");
    set_tick(110);
    show_sync_tick();
    EXPECT_TRUE(sent().empty()) << "sent once";
    // A changed channel alone goes as a changed-channels message, no cue.
    mark_channel_for_recalc(5);
    set_tick(120);
    show_sync_tick();
    const std::vector<uint8_t> c = sent();
    ASSERT_GE(c.size(), 28u);
    EXPECT_EQ(get_u16(c.data() + 10) & prog_sync_cue, 0);
    programmer_cue->fx_list = nullptr;
    programmer_cue->fx_count = 0;
    free_fx_instance(fx);
}

}  // namespace
