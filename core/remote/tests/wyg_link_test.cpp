// The Wyg companion's requests on the visualiser DMX link, handled as the receive loop hands them
// on: levels, selection and commands on a small patch, only from a trusted peer and only while a
// universe goes to the Wyg link.
#include "core/remote/wyg_link.h"

// Before Qt, whose keywords clash with its field names.
#include "core/programmer/tests/programmer_fixture.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <thread>
#include <chrono>

#include "core/engine/engine_output.h"
#include "core/engine/engine_state.h"
#include "core/files/settings_record.h"
#include "core/heads/head_index.h"
#include "core/show/mapped_heads.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/net/comms_links.h"
#include "core/net/zovr_packet.h"
#include "core/output/tests/private_network.h"
#include "core/platform/socket.h"
#include "core/platform/tests/test_waits.h"
#include "core/net/peer_trust.h"
#include "core/input/shell_state.h"
#include "core/show/selection.h"

namespace {

std::vector<uint8_t> zovr(uint16_t type, size_t length) {
    std::vector<uint8_t> m(length, 0);
    std::memcpy(m.data(), "ZOVR", 4);
    m[4] = 1;
    m[6] = uint8_t(type);
    return m;
}
void put16(std::vector<uint8_t>& m, size_t at, uint16_t v) {
    m[at] = uint8_t(v);
    m[at + 1] = uint8_t(v >> 8);
}

bool head_selected(uint32_t ch) { return (channel_slot_table[ch].selection_flags & SEL_SELECTED) != 0; }

class WygLinkTest : public ProgrammerTest {
protected:
    const uint32_t companion = inet_addr("127.0.0.1"), stranger = inet_addr("127.0.0.9");
    void SetUp() override {
        ProgrammerTest::SetUp();
        // Three four-channel heads, numbers 1-3, on channels 1, 5 and 9 of universe 1.
        Personality* p = make_type("Spot", {0, 16, 17, 18});
        for (uint32_t h = 0; h < 3; ++h) patch(1 + 4 * h, h + 1, p);
        console_settings.universe_count = 1;
        settings_record_state.universes.flags[0] |= universe_wyg_output;
        reset_peer_trust();
        allow_peer(companion);
    }
    void TearDown() override {
        settings_record_state.universes.flags[0] &= ~universe_wyg_output;
        reset_peer_trust();
        reset_wyg_link();
        ProgrammerTest::TearDown();
    }
    void hand(const std::vector<uint8_t>& m, uint32_t from) { wyg_handle_datagram(m.data(), m.size(), from); }
    // Type 5 in the universe form: (offset, level) pairs from channel 1 of universe 1.
    std::vector<uint8_t> levels(std::initializer_list<std::pair<uint16_t, uint8_t>> entries, uint16_t count = 0) {
        std::vector<uint8_t> m = zovr(5, 16 + 4 * entries.size());
        put16(m, 10, 0x8000);
        put16(m, 12, count ? count : uint16_t(entries.size()));
        put16(m, 14, 1);   // the first channel of universe 1
        size_t at = 16;
        for (const auto& [offset, level] : entries) {
            put16(m, at, offset);
            m[at + 2] = level;
            at += 4;
        }
        return m;
    }
};

TEST_F(WygLinkTest, LevelsFromTheCompanionReachTheProgrammerAndAStrangersDoNot) {
    hand(levels({{2, 200}}), stranger);
    EXPECT_EQ(at(2).value, 0) << "an untrusted sender changes nothing";
    hand(levels({{2, 200}, {6, 100}}), companion);
    EXPECT_EQ(at(2).value, 200);
    EXPECT_EQ(at(6).value, 100);
    // A count larger than the datagram holds reads only what is there.
    hand(levels({{3, 50}}, 1000), companion);
    EXPECT_EQ(at(3).value, 50);

    // The head form counts from the head's first channel; an unknown head ignores the message.
    std::vector<uint8_t> m = zovr(5, 20);
    put16(m, 10, 0);
    put16(m, 12, 1);
    put16(m, 14, 3);
    put16(m, 16, 2);
    m[18] = 77;
    hand(m, companion);
    EXPECT_EQ(at(10).value, 77) << "head 3 starts at channel 9";
    put16(m, 14, 40);
    m[18] = 11;
    hand(m, companion);
    EXPECT_EQ(at(10).value, 77);
}

TEST_F(WygLinkTest, SelectionAndCommandsFollowTheirHeadLists) {
    // "$" selects heads 1 and 3 (7-bit halves from offset 3, every 4 bytes).
    const char select_cmd[] = {'$', 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0};
    std::vector<uint8_t> m = zovr(4, 14 + sizeof select_cmd);
    put16(m, 12, uint16_t(sizeof select_cmd));
    std::memcpy(m.data() + 14, select_cmd, sizeof select_cmd);
    hand(m, companion);
    EXPECT_TRUE(head_selected(1));
    EXPECT_FALSE(head_selected(5));
    EXPECT_TRUE(head_selected(9));

    // Type 6, head form: deselect head 1.
    std::vector<uint8_t> s = zovr(6, 20);
    put16(s, 10, 0);
    put16(s, 14, 1);
    hand(s, companion);
    EXPECT_FALSE(head_selected(1));
    EXPECT_TRUE(head_selected(9));

    // A double quote deselects every head.
    std::vector<uint8_t> q = zovr(4, 16);
    put16(q, 12, 1);
    q[14] = '"';
    hand(q, companion);
    EXPECT_FALSE(head_selected(9));
}

// Type 3: the companion is about to re-send a universe's patch, so every head that starts in it
// loses its output until a patch message places it again; a universe the console does not have
// (after the low 7 bits) changes nothing.
TEST_F(WygLinkTest, AResentUniverseMarksItsHeadsReplaceable) {
    const auto marked = [&] {
        std::string m;
        for (uint32_t ch = 1; ch <= 12; ++ch) m += (at(ch).patch_flags & patch_no_output) ? 'r' : '.';
        return m;
    };
    std::vector<uint8_t> m = zovr(3, 12);
    for (uint16_t universe : {1, 0x81, 200}) {
        put16(m, 10, universe);
        hand(m, companion);
        EXPECT_EQ(marked(), "............") << universe;
    }
    put16(m, 10, 0x80);   // the first universe (index 0) in the low 7 bits
    hand(m, stranger);
    EXPECT_EQ(marked(), "............");
    hand(m, companion);
    EXPECT_EQ(marked(), "rrrrrrrrrrrr");
}

// While this console shows another one's display its socket is open for the universes the worked
// console sends it, which reach its output frame, and nobody else's.
TEST_F(WygLinkTest, AConsoleShowingAnothersDisplayTakesOnlyThatConsolesUniversesIntoItsOutput) {
    REQUIRE_PRIVATE_NETWORK();
    set_setup_value(opt_ip_address, inet_addr("127.0.0.1"));
    const uint32_t worked = inet_addr("127.0.0.5"), stranger_console = inet_addr("127.0.0.6");
    const CommsLink kept = comms_links[0];
    comms_links[0].socket = 99;   // a live link to the worked console
    comms_links[0].ip = worked;
    console_role = 1;
    set_remote_target_ip(worked);
    const uint32_t universes = engine::es.universe_count;
    engine::es.universe_count = 1;
    wyg_link_tick();
    // A universe of levels 1, 2, 3, ... as a type-8 packet, sent from an address to port 4913.
    const auto send_universe = [](uint32_t from, uint16_t universe, uint32_t source, uint8_t first) {
        std::vector<uint8_t> m = zovr(8, 547);
        put16(m, 8, 547);
        put16(m, 10, universe);
        m[12] = uint8_t(source);
        put16(m, 32, 512);
        for (int i = 0; i < 512; ++i) m[34 + size_t(i)] = uint8_t(first + i);
        int s = create_socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GT(s, 0);
        ASSERT_TRUE(bind_socket(s, from, 0));
        ASSERT_EQ(send_datagram(s, inet_addr("127.0.0.1"), 4913, m.data(), m.size()), int(m.size()));
        close_socket(s);
    };
    std::vector<uint8_t> output(512, 0);
    send_universe(worked, 0, 0, 10);
    const bool got = test_waits::wait_until([&] {
        vis_link_read_dmx(output.data());
        return output[0] != 0;
    });
    // Then a stranger's and one marked to be ignored, and a mark that they were read past.
    send_universe(stranger_console, 0, 0, 50);
    send_universe(worked, 0, 2, 60);
    send_universe(worked, 0, 1, 70);   // a preview packet: no preview frame here, the output untouched
    send_universe(worked, 1, 0, 80);   // beyond the universe count
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    vis_link_read_dmx(output.data());
    console_role = 0;
    set_remote_target_ip(0);
    comms_links[0] = kept;
    wyg_link_tick();
    engine::es.universe_count = universes;
    ASSERT_TRUE(got) << "nothing reached the output frame";
    EXPECT_EQ(output[0], 10) << "the worked console's levels, not the stranger's or the ignored ones";
    EXPECT_EQ(output[511], uint8_t(10 + 511));
    // No longer showing it: nothing more is laid over the frame.
    std::fill(output.begin(), output.end(), 0);
    vis_link_read_dmx(output.data());
    EXPECT_EQ(output[0], 0);
}

TEST_F(WygLinkTest, WithoutAWygUniverseTheCompanionIsNotHeard) {
    settings_record_state.universes.flags[0] &= ~universe_wyg_output;
    hand(levels({{2, 200}}), companion);
    EXPECT_EQ(at(2).value, 0);
}

}  // namespace

// A head the companion patches by a name the library does not know is refused on the command
// line as well as in the log, named by its universe and address.
TEST_F(WygLinkTest, AnUnknownPersonalityIsRefusedOnTheCommandLine) {
    const std::string name = "No Such Fixture";
    std::vector<uint8_t> m = zovr(2, 18 + name.size());
    put16(m, 10, 0);    // universe index 0
    put16(m, 12, 7);    // head number
    put16(m, 14, 12);   // its channel count
    put16(m, 16, 40);   // address
    std::memcpy(m.data() + 18, name.data(), name.size());
    clear_recent_command_line_messages();
    hand(m, companion);
    const auto messages = recent_command_line_messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().error);
    EXPECT_EQ(messages.back().text, "Can't find Wyg personality No Such Fixture (12) head no 7 at chan 1-40");
    EXPECT_EQ(at(40).personality, nullptr);
    EXPECT_STREQ(last_unmatched_vis_personality, "No Such Fixture");
    last_unmatched_vis_personality[0] = 0;
}

// A known Wyg name finds its head file through the head index: a head of that number patched
// elsewhere moves, and a later part of a multi-part fixture takes the numbers after its first.
TEST_F(WygLinkTest, AKnownPersonalityMovesItsHeadOrPatchesTheFixturesPart) {
    Personality* spot = at(1).personality;
    ASSERT_NE(spot, nullptr);
    std::snprintf(spot->file_name, sizeof spot->file_name, "%s", "Test_Spot");
    HeadIndexEntry e{};
    std::snprintf(e.file, sizeof e.file, "%s", "Test_Spot.hed");
    std::snprintf(e.wyg_name, sizeof e.wyg_name, "%s", "Spot 4ch#lamp");
    e.channel_count = 4;
    install_head_index({e});
    const auto patch_message = [](const std::string& name, uint16_t head, uint16_t address, int part) {
        std::vector<uint8_t> m = zovr(2, 18 + name.size() + 1 + (part >= 0 ? 2 : 0));
        put16(m, 12, head);
        put16(m, 14, 4);
        put16(m, 16, address);
        std::memcpy(m.data() + 18, name.data(), name.size());
        if (part >= 0) put16(m, 18 + name.size() + 1, uint16_t(part));
        return m;
    };
    hand(patch_message("SPOT 4CH#LAMP", 2, 20, -1), companion);
    EXPECT_EQ(at(5).personality, nullptr);
    EXPECT_EQ(at(20).personality, spot);
    EXPECT_EQ(at(20).head_number, 2u);
    hand(patch_message("Spot 4ch#lamp", 100, 40, 3), companion);
    EXPECT_EQ(at(40).personality, spot);
    EXPECT_EQ(at(40).head_number, 102u);
    EXPECT_EQ(at(43).part_number, 3);
    install_head_index({});
}

// The Wyg sender owns value 1 of the source flags only while it set it: with no Wyg universe it
// takes the value off once, and leaves it alone when another link (Capture) set it.
TEST(WygSourceFlag, IsTakenOffOnlyWhenTheWygSenderHadSetIt) {
    engine::EngineState& e = engine::es;
    const uint32_t kept_flags = e.universe_flags[0], kept_mapping = e.universe_mapping[0], kept_vis = e.vis_flags;
    std::vector<uint8_t> levels(512, 0);
    engine::DmxFrame frame{};
    frame.output = levels.data();
    frame.universe_count = 1;
    e.universe_mapping[0] = 0x1;   // a Wyg universe goes to this computer only
    e.universe_flags[0] = 0;
    e.vis_flags = 0x1;             // set by another link
    wyg_send_dmx(frame);
    EXPECT_EQ(e.vis_flags & 0x1, 0x1u) << "another link's source flag was taken off";
    e.universe_flags[0] = universe_wyg_output;
    wyg_send_dmx(frame);
    EXPECT_EQ(e.vis_flags & 0x1, 0x1u);
    e.universe_flags[0] = 0;
    wyg_send_dmx(frame);
    EXPECT_EQ(e.vis_flags & 0x1, 0u) << "the Wyg universes are gone: the flag goes with them";
    e.vis_flags = 0x1;
    wyg_send_dmx(frame);
    EXPECT_EQ(e.vis_flags & 0x1, 0x1u) << "taken off once only";
    e.universe_flags[0] = kept_flags;
    e.universe_mapping[0] = kept_mapping;
    e.vis_flags = kept_vis;
    reset_wyg_link();
}

// The socket listens on every address of the machine, whatever the console's own address is
// (one no interface holds here): the companion's levels sent to another local address arrive.
TEST_F(WygLinkTest, TheSocketHearsTheCompanionOnAnyAddress) {
    REQUIRE_PRIVATE_NETWORK();
    for (const char* own : {"10.9.9.9", "0.0.0.0"}) {
        reset_wyg_link();
        at(2).value = 0;
        set_setup_value(opt_ip_address, inet_addr(own));
        wyg_link_tick();
        const std::vector<uint8_t> m = levels({{2, 200}});
        int s = create_socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GT(s, 0);
        ASSERT_TRUE(bind_socket(s, companion, 0));
        ASSERT_EQ(send_datagram(s, inet_addr("127.0.0.2"), 4913, m.data(), m.size()), int(m.size()));
        close_socket(s);
        const bool got = test_waits::wait_until([&] {
            wyg_link_tick();
            return at(2).value == 200;
        });
        EXPECT_TRUE(got) << "the companion's levels did not arrive with the console at " << own;
    }
    set_setup_value(opt_ip_address, 0);
}

// The engine's Wyg sender sends on the socket the GUI thread's stage opened and opens none of its
// own: until the stage has run, a Wyg universe goes nowhere.
TEST_F(WygLinkTest, TheWygSenderSendsOnlyOnTheSocketTheStageOpened) {
    REQUIRE_PRIVATE_NETWORK();
    set_setup_value(opt_ip_address, inet_addr("127.0.0.1"));
    engine::EngineState& e = engine::es;
    const uint32_t kept_flags = e.universe_flags[0], kept_mapping = e.universe_mapping[0], kept_vis = e.vis_flags;
    e.universe_flags[0] = universe_wyg_output;
    e.universe_mapping[0] = 0x1;   // to this computer
    int listener = create_socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GT(listener, 0);
    ASSERT_TRUE(bind_socket(listener, inet_addr("127.0.0.1"), visualiser_dmx_port));
    ASSERT_TRUE(set_socket_nonblocking(listener));
    std::vector<uint8_t> levels(512, 7);
    engine::DmxFrame frame{};
    frame.output = levels.data();
    frame.universe_count = 1;
    frame.tick = 33;   // universe 0's refresh tick
    const auto received = [&] {
        uint8_t buffer[1000];
        uint32_t from = 0;
        uint16_t port = 0;
        return receive_datagram(listener, buffer, sizeof buffer, &from, &port);
    };
    wyg_send_dmx(frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int before_stage = received();
    wyg_link_tick();
    wyg_send_dmx(frame);
    int after_stage = receive_would_block;
    test_waits::wait_until([&] { return (after_stage = received()) > 0; });
    close_socket(listener);
    e.universe_flags[0] = 0;
    wyg_send_dmx(frame);   // the sender lets go of the source flag
    e.universe_flags[0] = kept_flags;
    e.universe_mapping[0] = kept_mapping;
    e.vis_flags = kept_vis;
    EXPECT_EQ(before_stage, receive_would_block) << "the engine opened a socket of its own";
    EXPECT_EQ(after_stage, int(zovr_wyg_dmx_size)) << "nothing sent once the stage opened the socket";
}

// With preview output on, a Wyg universe carries the preview levels but is sent when the output
// levels change: a preview edit alone waits for the universe's refresh tick.
TEST_F(WygLinkTest, AWygUniverseFromThePreviewIsSentWhenItsOutputChanges) {
    REQUIRE_PRIVATE_NETWORK();
    set_setup_value(opt_ip_address, inet_addr("127.0.0.1"));
    engine::EngineState& e = engine::es;
    const engine::EngineChannelBuffers kept_buffers = e.engine_channel_buffers;
    const uint32_t kept_flags = e.universe_flags[0], kept_mapping = e.universe_mapping[0], kept_vis = e.vis_flags,
                   kept_count = e.universe_count;
    std::vector<uint8_t> output(512, 7), last_sent(512, 7), preview(512, 9), preview_sent(512, 1);
    e.engine_channel_buffers.output = output.data();
    e.engine_channel_buffers.last_sent = last_sent.data();
    e.engine_channel_buffers.preview_output = preview.data();
    e.engine_channel_buffers.preview_sent = preview_sent.data();
    e.universe_count = 1;
    e.pass_state[0] = 0;
    e.repeat[0] = 0;
    e.vis_flags = 0x2;   // preview output on
    e.universe_flags[0] = universe_wyg_output;
    e.universe_mapping[0] = 0x1;   // to this computer
    int listener = create_socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GT(listener, 0);
    ASSERT_TRUE(bind_socket(listener, inet_addr("127.0.0.1"), visualiser_dmx_port));
    ASSERT_TRUE(set_socket_nonblocking(listener));
    engine::DmxFrame frame{};
    frame.output = output.data();
    frame.universe_count = 1;
    frame.tick = 1;   // not universe 0's refresh tick
    uint8_t buffer[1000] = {};
    const auto received = [&] {
        uint32_t from = 0;
        uint16_t port = 0;
        return receive_datagram(listener, buffer, sizeof buffer, &from, &port);
    };
    wyg_link_tick();
    wyg_send_dmx(frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int preview_only = received();
    e.pass_state[0] = 0;
    output[0] = 200;   // the output moves
    wyg_send_dmx(frame);
    int after_output = receive_would_block;
    test_waits::wait_until([&] { return (after_output = received()) > 0; });
    close_socket(listener);
    e.universe_flags[0] = 0;
    wyg_send_dmx(frame);   // the sender lets go of the source flag
    e.engine_channel_buffers = kept_buffers;
    e.universe_flags[0] = kept_flags;
    e.universe_mapping[0] = kept_mapping;
    e.vis_flags = kept_vis;
    e.universe_count = kept_count;
    EXPECT_EQ(preview_only, receive_would_block) << "sent for a preview change alone";
    ASSERT_EQ(after_output, int(zovr_wyg_dmx_size)) << "not sent when the output changed";
    EXPECT_EQ(buffer[14], 9) << "the levels are not the preview frame's";
}
