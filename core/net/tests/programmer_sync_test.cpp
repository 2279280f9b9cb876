// Programmer sync over real links in a private network namespace: the master sends its changed
// programmer channels to a slave, takes a slave's changes and hands them on to its other slave.
#include "core/net/master_slave.h"
#include "core/net/comms_dispatch.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/peer_trust.h"
#include "core/net/programmer_sync.h"
#include "core/net/show_grab.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/input/setup_options.h"
#include "core/output/tests/private_network.h"
#include "core/platform/socket.h"
#include "core/platform/tests/test_waits.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/input/shell_state.h"
#include "core/show/patching.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Peer {
    int socket = 0;
    int link = -1;
};

struct ProgrammerSyncTest : ProgrammerTest {
    Peer peers[2];

    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        ProgrammerTest::SetUp();
        // Four universes: 2048 channels, one single-channel head on each.
        console_settings.universe_count = 4;
        free_programmer();
        ASSERT_TRUE(allocate_channel_slots());
        ASSERT_TRUE(allocate_programmer());
        Personality* dimmer = make_type("Dim", {1});
        for (uint32_t ch = 1; ch <= 2048; ++ch) ASSERT_EQ(patch_personality_at(ch, ch, dimmer, "Dim"), 1);
        rebuild_patch_indexes();
        reset_setup_values();
        set_setup_value(171, 1);                       // "Programmer sync mode"
        set_setup_value(opt_show_data_sync_type, 4);   // Master Prog
        derive_sync_role();
        reset_peer_trust();
        reset_comms_links();
        reset_programmer_sync();
        alloc_comms_buffers();
        set_setup_value(opt_ip_address, make_ipv4(127, 0, 0, 1));   // the links are taken there
        open_comms_listener();
        for (unsigned i = 0; i < 2; ++i) connect_slave(peers[i], make_ipv4(127, 10, 0, 2 + i));
    }
    void TearDown() override {
        for (Peer& p : peers)
            if (p.socket > 0) ::close(p.socket);
        reset_comms_links();
        reset_peer_trust();
        reset_programmer_sync();
        reset_setup_values();
        ProgrammerTest::TearDown();
    }

    void connect_slave(Peer& p, uint32_t from) {
        ASSERT_TRUE(allow_peer(from));
        p.socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = from;
        ASSERT_EQ(::bind(p.socket, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        a.sin_addr.s_addr = make_ipv4(127, 0, 0, 1);
        a.sin_port = htons(comms_link_port);
        ASSERT_EQ(::connect(p.socket, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_TRUE(test_waits::wait_until([&] { return accept_comms_link(0) && (p.link = find_link(from)) >= 0; }));
        comms_links[p.link].link_flags = link_show_sync;
    }

    // The messages a peer received, split at their headers.
    static std::vector<std::vector<uint8_t>> received(const Peer& p) {
        std::vector<uint8_t> all;
        uint8_t buffer[65536];
        for (;;) {
            pollfd w{p.socket, POLLIN, 0};
            if (poll(&w, 1, 100) <= 0) break;
            const ssize_t n = ::recv(p.socket, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            all.insert(all.end(), buffer, buffer + n);
        }
        std::vector<std::vector<uint8_t>> messages;
        for (size_t at = 0; at + 10 <= all.size();) {
            const uint32_t length = comms_header_length(all.data() + at);
            if (length < 10 || at + length > all.size()) break;
            messages.emplace_back(all.begin() + long(at), all.begin() + long(at + length));
            at += length;
        }
        return messages;
    }

    // Changes 1200 channels: every channel whose number is not a multiple of 7, up to 1200.
    static std::vector<uint32_t> change_programmer() {
        std::vector<uint32_t> changed;
        for (uint32_t ch = 1; changed.size() < 1200; ++ch) {
            if (ch % 7 == 0) continue;
            set_channel_programmer_value(ch, uint8_t(ch * 13), nullptr);
            at(ch).fade_time = uint16_t(ch);
            at(ch).selection_flags |= prog_changed_since_sync;
            changed.push_back(ch);
        }
        return changed;
    }
};

TEST_F(ProgrammerSyncTest, TwelveHundredChangedChannelsGoOutInQuartersAndArriveUnchanged) {
    const std::vector<uint32_t> changed = change_programmer();
    std::vector<ChannelSlot> before(2049);
    for (uint32_t ch = 1; ch <= 2048; ++ch) before[ch] = at(ch);
    ASSERT_EQ(send_programmer_sync(peers[0].link, 0), 1);
    const auto messages = received(peers[0]);
    ASSERT_EQ(messages.size(), 3u);
    const uint32_t counts[3] = {513, 513, 174};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(comms_message_type(messages[i].data()), comms_programmer_sync);
        EXPECT_EQ(get_u16(messages[i].data() + 10), prog_sync_records);
        EXPECT_EQ(get_u32(messages[i].data() + 24), counts[i]);
        EXPECT_EQ(messages[i].size(), 28 + 16 * counts[i] + (i == 2 ? 3u : 0u));
    }

    // The same records read by a console whose programmer is empty.
    for (uint32_t ch : changed) {
        remove_channel_from_programmer(ch, 0);
        at(ch).value = 0;
        at(ch).fade_time = 0;
    }
    ASSERT_TRUE(programmer_channels().empty());
    for (const auto& m : messages) dispatch_comms_message(peers[0].link, m.data(), uint32_t(m.size()));
    EXPECT_EQ(programmer_channels().size(), 1200u);
    for (uint32_t ch : changed) {
        EXPECT_EQ(at(ch).value, before[ch].value) << ch;
        EXPECT_EQ(at(ch).fade_time, before[ch].fade_time) << ch;
        EXPECT_EQ(at(ch).selection_flags & prog_value_set_bits, before[ch].selection_flags & prog_value_set_bits) << ch;
    }
    // The master handed every message on to its other slave as it came.
    EXPECT_EQ(received(peers[1]), messages);
    EXPECT_TRUE(received(peers[0]).empty());   // never back to the sender
}

// A slave asking for the whole programmer gets its channels and the programmer cue as a show
// record; that record read by another console replaces its programmer cue's entries.
TEST_F(ProgrammerSyncTest, TheProgrammerCueTravelsAsAShowRecord) {
    Cue* own = programmer_cue;
    Cue* sent = new_cue(programmer_cue_number, 2, 0);
    ASSERT_TRUE(sent);
    sent->entries[0] = {5, 200, 0, 0};
    sent->entries[1] = {9, 17, 0, 0};
    programmer_cue = sent;
    std::vector<uint8_t> ask(32, 0);
    stamp_comms_header(ask.data(), 32);
    put_u16(ask.data() + 8, comms_programmer_sync);
    put_u16(ask.data() + 10, prog_sync_request);
    dispatch_comms_message(peers[0].link, ask.data(), 32);
    programmer_cue = own;
    free_cue(sent);
    const auto messages = received(peers[0]);
    ASSERT_FALSE(messages.empty());
    const auto& cue = messages.back();
    EXPECT_EQ(get_u16(cue.data() + 10), prog_sync_all | prog_sync_cue);
    const std::string text(reinterpret_cast<const char*>(cue.data() + 28), cue.size() - 28);
    EXPECT_EQ(text.rfind("S,2,", 0), 0u) << text;
    ASSERT_TRUE(programmer_cue);
    const uint32_t before = programmer_cue->entry_count;
    EXPECT_EQ(before, 0u);
    dispatch_comms_message(peers[0].link, cue.data(), uint32_t(cue.size()));
    ASSERT_EQ(programmer_cue->entry_count, 2u);
    EXPECT_EQ(programmer_cue->entries[0].channel, 5u);
    EXPECT_EQ(programmer_cue->entries[0].level, 200);
    EXPECT_EQ(programmer_cue->entries[1].channel, 9u);
    // A record cut short is no cue: the programmer cue stays as it is.
    std::vector<uint8_t> cut(cue.begin(), cue.begin() + 32);
    stamp_comms_header(cut.data(), 32);
    dispatch_comms_message(peers[0].link, cut.data(), 32);
    EXPECT_EQ(programmer_cue->entry_count, 2u);
}

// Four-byte entries take channels out of the programmer; a count larger than the message is cut.
TEST_F(ProgrammerSyncTest, EntriesRemoveChannelsAndCountsAreBounded) {
    set_channel_programmer_value(5, 100, nullptr);
    std::vector<uint8_t> m(28 + 4, 0);
    stamp_comms_header(m.data(), uint32_t(m.size()));
    put_u16(m.data() + 8, comms_programmer_sync);
    put_u32(m.data() + 24, 1000000);
    put_u32(m.data() + 28, 5 | 7u << 24);
    dispatch_comms_message(peers[0].link, m.data(), uint32_t(m.size()));
    EXPECT_TRUE(programmer_channels().empty());
    EXPECT_EQ(at(5).value, 7);
}

// Ownership requests of a slave mark the channels with the slave's link.
TEST_F(ProgrammerSyncTest, OwnershipListsMarkTheChannels) {
    std::vector<uint8_t> m(28 + 8, 0);
    stamp_comms_header(m.data(), uint32_t(m.size()));
    put_u16(m.data() + 8, comms_programmer_sync);
    put_u16(m.data() + 10, prog_sync_ownership | prog_sync_all);
    put_u32(m.data() + 24, 2);
    put_u32(m.data() + 28, 9 | 0x4000000);
    put_u32(m.data() + 32, 3000);   // no such channel
    dispatch_comms_message(peers[1].link, m.data(), uint32_t(m.size()));
    EXPECT_EQ(channel_slot_table[9].prog_owner, uint32_t(peers[1].link + 1) | 0x10);
    for (uint32_t ch = 1; ch <= patch_channel_count(); ++ch) {
        if (ch == 9) continue;
        EXPECT_EQ(channel_slot_table[ch].prog_owner, 0u) << ch;   // 3000 went nowhere
    }
}

// With programmer sync off, or from a link that is no sync link, nothing is applied.
// The master's show-sync stage sends what the programmer changed since its last pass to both
// slaves at once, and then nothing until something changes again.
TEST_F(ProgrammerSyncTest, TheShowSyncStageSendsTheChangedChannelsOnce) {
    reset_show_grab();
    for (uint32_t ch : {3u, 40u}) {
        set_channel_programmer_value(ch, uint8_t(ch), nullptr);
        mark_channel_for_recalc(ch);
    }
    set_tick(5000);
    show_sync_tick();
    for (const Peer& p : peers) {
        std::vector<uint32_t> channels;
        for (const auto& m : received(p)) {
            if (comms_message_type(m.data()) != comms_programmer_sync || get_u16(m.data() + 10) != prog_sync_records)
                continue;
            for (uint32_t i = 0; i < get_u32(m.data() + 24); ++i) channels.push_back(get_u32(m.data() + 28 + 16 * i));
        }
        EXPECT_EQ(channels, (std::vector<uint32_t>{3, 40}));
    }
    EXPECT_FALSE(channels_changed);
    EXPECT_FALSE(at(3).selection_flags & prog_changed_since_sync);
    set_tick(5001);
    show_sync_tick();
    for (const Peer& p : peers) EXPECT_TRUE(received(p).empty());
}

// A started step marks its cue's channels: its levels and its FX on channels, never an FX on
// groups, whose entries are group numbers.
TEST_F(ProgrammerSyncTest, ACuesChannelsAreMarkedWithItsFxButNotGroupNumbers) {
    Cue* cue = new_cue(9, 2, 0);
    cue->entries[0] = CueEntry{7, 100, 0, 0};
    cue->entries[1] = CueEntry{9, 50, 0, 0};
    FxInstance* on_channels = new_fx_instance(1, 0, 0, 0);
    on_channels->channels[0].channel = 12;
    FxInstance* on_groups = new_fx_instance(1, 0, 0, 0);
    on_groups->layout_flags = fx_on_groups;
    on_groups->channels[0].channel = 2;
    on_channels->next = on_groups;
    cue->fx_list = on_channels;
    cue->fx_count = 2;
    channels_changed = false;
    EXPECT_EQ(mark_cue_channels_for_recalc(nullptr), 0);
    ASSERT_EQ(mark_cue_channels_for_recalc(cue), 1);
    std::vector<uint32_t> marked;
    for (uint32_t ch = 1; ch <= 2048; ++ch)
        if (at(ch).selection_flags & prog_changed_since_sync) marked.push_back(ch);
    EXPECT_EQ(marked, (std::vector<uint32_t>{7, 9, 12}));
    EXPECT_TRUE(channels_changed);
    free_cue(cue);
    for (uint32_t ch : marked) at(ch).selection_flags &= ~prog_changed_since_sync;
    channels_changed = false;
}

TEST_F(ProgrammerSyncTest, OnlySyncLinksWithTheModeOn) {
    std::vector<uint8_t> m(28 + 4, 0);
    stamp_comms_header(m.data(), uint32_t(m.size()));
    put_u16(m.data() + 8, comms_programmer_sync);
    put_u32(m.data() + 24, 1);
    put_u32(m.data() + 28, 5 | 0x800000 | 9u << 24);
    set_setup_value(171, 0);
    dispatch_comms_message(peers[0].link, m.data(), uint32_t(m.size()));
    EXPECT_TRUE(programmer_channels().empty());
    set_setup_value(171, 1);
    comms_links[peers[0].link].link_flags = 0;
    dispatch_comms_message(peers[0].link, m.data(), uint32_t(m.size()));
    EXPECT_TRUE(programmer_channels().empty());
    comms_links[peers[0].link].link_flags = link_show_sync;
    dispatch_comms_message(peers[0].link, m.data(), uint32_t(m.size()));
    EXPECT_EQ(programmer_channels(), (std::vector<uint32_t>{5}));
}

}  // namespace
