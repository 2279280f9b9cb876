/*
 * Feeds ZOVR level datagrams to the receiver and checks which of two frames they land in, which
 * sender holds which console slot, and what is logged. Packets go straight to zovr_take_datagram
 * through take(), or over real loopback sockets in the last two tests. Time is a pass number
 * supplied by the test, so timeouts are checked to the exact pass without waiting. Receiver, peer
 * trust and log mirror are global state that the fixture resets around each test. Slots go to
 * trusted senders in order of arrival, so the order of sends decides where later levels land.
 */
#include "vis/zovr_receiver.h"

#include "core/input/console_log.h"
#include "core/net/peer_trust.h"
#include "core/net/zovr_packet.h"
#include "core/output/tests/private_network.h"
#include "core/platform/socket.h"
#include "core/show/channel_slots.h"
#include "vis/dmx_image.h"
#include "vis/vis_hooks.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Global because keep_line is a plain function with no access to the fixture; SetUp empties it.
std::vector<std::string> log_lines;

// Formats at once, since the va_list is valid only during the call. Text beyond 255 characters is
// cut off, so a longer expected line would never match.
void keep_line(bool, const char* format, va_list args) {
    char line[256];
    std::vsnprintf(line, sizeof line, format, args);
    log_lines.emplace_back(line);
}

// Matches whole lines, not substrings, so the expected text must include any numbers and addresses
// exactly.
int count_lines(const std::string& text) {
    int n = 0;
    for (const auto& l : log_lines) n += l == text;
    return n;
}

uint32_t console_ip(unsigned last) { return make_ipv4(127, 10, 0, last); }

struct ZovrReceiverTest : ::testing::Test {
    // Both frames are flat and start at zero: channel c of universe u sits at u * zovr_levels + c.
    // A zero read back later therefore means nothing but zero was written there.
    std::vector<uint8_t> input = std::vector<uint8_t>(zovr_frame_universes * zovr_levels);
    std::vector<uint8_t> mc = std::vector<uint8_t>(zovr_frame_universes * zovr_levels);

    void SetUp() override {
        reset_zovr_receiver();
        reset_peer_trust();
        log_lines.clear();
        set_console_log_mirror(&keep_line);
        for (unsigned last = 2; last <= 6; ++last) allow_peer(console_ip(last));
    }
    void TearDown() override {
        // Detached so that later tests in the same program do not keep logging into log_lines.
        set_console_log_mirror(nullptr);
        reset_zovr_receiver();
        reset_peer_trust();
    }
    // A type-8 datagram whose every level is `level`.
    static std::vector<uint8_t> packet(uint16_t universe, uint32_t source, uint8_t level) {
        std::vector<uint8_t> levels(zovr_levels, level);
        uint8_t p[zovr_vis_dmx_size];
        build_zovr_vis_dmx(p, universe, source, levels.data());
        // The braces pick the vector's iterator-range constructor, so the bytes are copied out
        // before the local array goes away.
        return {p, p + sizeof p};
    }
    // A length of 0 means the whole packet. A shorter length only changes the size reported to the
    // receiver; the buffer behind it stays complete.
    int take(const std::vector<uint8_t>& p, uint32_t from, uint32_t pass = 100, size_t length = 0) {
        return zovr_take_datagram(p.data(), length ? length : p.size(), from, pass, input.data(), mc.data());
    }
    uint8_t at(const std::vector<uint8_t>& frame, uint32_t universe, uint32_t channel = 0) {
        return frame[universe * zovr_levels + channel];
    }
};

std::vector<VisFrame> frames_read;

// Notes which frame was asked for and reports the full count as read, leaving the destination
// untouched.
uint32_t record_frame(VisFrame frame, uint8_t*, uint32_t count) {
    frames_read.push_back(frame);
    return count;
}

// Switching the mode on points the rooms at the combined frame and the split-preview room at the
// direct input; switching it off gives the rooms the direct input alone.
TEST_F(ZovrReceiverTest, TheModeChoosesTheFramesTheRoomsShow) {
    ASSERT_TRUE(allocate_channel_slots());
    reset_vis_hooks();
    vis_hooks().read_dmx_frame = &record_frame;
    frames_read.clear();
    set_vis_mc(8, 1, 1);
    vis_take_dmx_frames();
    // Comparing whole vectors checks the order and number of reads as well as the frames chosen.
    EXPECT_EQ(frames_read, (std::vector<VisFrame>{VisFrame::preview_output, VisFrame::dmx_input}));
    frames_read.clear();
    set_vis_mc(0, 0, 2);
    vis_take_dmx_frames();
    EXPECT_EQ(frames_read, std::vector<VisFrame>{VisFrame::output});
    // The fixture does not reset the hooks, so this test must remove its own before the next one
    // runs.
    reset_vis_hooks();
}

// Where each console's universe lands in the combined frame, with 8 universes per console.
TEST_F(ZovrReceiverTest, MultiConsoleUniversesLandInTheirSlotsBlock) {
    set_vis_mc(8, 1, 10);
    // Fills slots 0 to 3 with consoles .2 to .5 in that order; the slot numbers in the table below
    // depend on it.
    for (unsigned last = 2; last <= 5; ++last) ASSERT_EQ(1, take(packet(0, 2, 1), console_ip(last)));
    struct Case {
        // Last number of the sender's address; its slot is this minus 2. With 8 universes per
        // slot, console 4 is slot 2, so its universe 3 lands at 2 * 8 + 3 = 19.
        unsigned console;
        uint16_t universe;
        uint32_t flags;
        int taken;
        uint32_t lands;
    } cases[] = {
        {4, 3, 2, 1, 19},        // slot 2, universe 3
        {3, 199, 2, 0, 0},       // slot 1: 199 + 8 is past the frame
        {5, 191, 2, 0, 0},       // slot 3: 191 + 24 is past the frame
        {2, 7, 3, 1, 7},         // preview and multi-console together count as multi-console
    };
    for (const Case& c : cases) {
        const uint8_t level = uint8_t(40 + c.universe);
        EXPECT_EQ(c.taken, take(packet(c.universe, c.flags, level), console_ip(c.console))) << c.universe;
        if (c.taken) {
            EXPECT_EQ(level, at(mc, c.lands)) << c.universe;
        }
    }
    // None of the multi-console packets may leak into the direct input, whichever slot they came
    // from.
    for (uint32_t u = 0; u < zovr_frame_universes; ++u) EXPECT_EQ(0, at(input, u));
}

TEST_F(ZovrReceiverTest, FlagsChooseTheFrame) {
    // The mode is off here: flag 0 goes to the direct input and flag 1 to the combined frame, both
    // at the universe's own number with no slot offset.
    EXPECT_EQ(1, take(packet(5, 0, 9), console_ip(2)));
    EXPECT_EQ(9, at(input, 5));
    EXPECT_EQ(0, at(mc, 5));
    EXPECT_EQ(1, take(packet(6, 1, 8), console_ip(2)));
    EXPECT_EQ(8, at(mc, 6));
    EXPECT_EQ(0, at(input, 6));
    EXPECT_EQ(0, take(packet(200, 0, 7), console_ip(2)));
}

// A short or unmarked datagram copies nothing, so what an earlier one left is never handed on.
TEST_F(ZovrReceiverTest, DamagedDatagramsAreDropped) {
    auto p = packet(2, 0, 0x55);
    EXPECT_EQ(0, take(p, console_ip(2), 100, 100));
    // One byte short is already refused, so the length must cover the complete packet, not just
    // its header.
    EXPECT_EQ(0, take(p, console_ip(2), 100, zovr_vis_dmx_size - 1));
    p[0] = 'X';
    EXPECT_EQ(0, take(p, console_ip(2)));
    EXPECT_EQ(0, at(input, 2));
}

TEST_F(ZovrReceiverTest, FifthConsoleIsToldOnceAndASilentSlotIsFreedForItsNextDatagram) {
    set_vis_mc(8, 1, 1);
    // All four are last heard at pass 10, the start of the silence count for slot 0.
    for (unsigned last = 2; last <= 5; ++last) EXPECT_EQ(1, take(packet(0, 2, 1), console_ip(last), 10));
    EXPECT_EQ(1, count_lines("Received MC ZOVR from 127.10.0.4 - assigned to console 2"));
    EXPECT_EQ(0, take(packet(0, 2, 1), console_ip(6), 20));
    EXPECT_EQ(0, take(packet(0, 2, 1), console_ip(6), 30));
    EXPECT_EQ(1, count_lines("No free MC ZOVR"));
    // Slots 1-3 keep sending; slot 0 goes silent. 333 passes are not yet "lost".
    for (unsigned last = 3; last <= 5; ++last) take(packet(0, 2, 1), console_ip(last), 343);
    EXPECT_EQ(0, take(packet(0, 2, 1), console_ip(6), 343));
    EXPECT_EQ(console_ip(2), mc_slot_ip(0));
    // Slot 0 has now been silent for 344 - 10 = 334 passes, one more than allowed. The datagram
    // that finds this out frees the slot but is itself dropped; the sender's next one gets in.
    EXPECT_EQ(0, take(packet(0, 2, 1), console_ip(6), 344));
    EXPECT_EQ(1, count_lines("MC ZOVR - freed up lost console 0"));
    EXPECT_EQ(0u, mc_slot_ip(0));
    EXPECT_EQ(1, take(packet(1, 2, 66), console_ip(6), 345));
    EXPECT_EQ(console_ip(6), mc_slot_ip(0));
    EXPECT_EQ(66, at(mc, 1));
    // Once a slot was freed the warning may come again.
    EXPECT_EQ(0, take(packet(0, 2, 1), console_ip(2), 346));
    EXPECT_EQ(2, count_lines("No free MC ZOVR"));
}

// Forged senders take no slot and free none, however many there are.
TEST_F(ZovrReceiverTest, UntrustedSendersNeverTakeOrFreeSlots) {
    set_vis_mc(8, 1, 1);
    EXPECT_EQ(1, take(packet(0, 2, 1), console_ip(2), 10));
    // At pass 2000 slot 0 has been silent for 1990 passes, long enough to be freed by a trusted
    // sender. Trust must be checked before the slots are touched for it to survive.
    for (unsigned last = 100; last < 120; ++last) EXPECT_EQ(0, take(packet(0, 2, 9), console_ip(last), 2000));
    EXPECT_EQ(console_ip(2), mc_slot_ip(0));
    for (int s = 1; s < mc_console_slots; ++s) EXPECT_EQ(0u, mc_slot_ip(s));
    EXPECT_NE(9, at(mc, 0));
    EXPECT_EQ(0, count_lines("No free MC ZOVR"));
    EXPECT_EQ(1, take(packet(0, 2, 1), console_ip(3), 2000));
    // Address 0 marks an empty slot, so it must not be accepted as a sender.
    EXPECT_EQ(0, take(packet(0, 2, 1), 0, 2000));
}

TEST_F(ZovrReceiverTest, SwitchingTheModeOnEmptiesTheSlotsAndTheySortByAddress) {
    set_vis_mc(8, 1, 1);
    take(packet(0, 2, 1), make_ipv4(127, 10, 0, 5), 2);
    take(packet(0, 2, 1), console_ip(2), 2);
    // Setting the mode again while it is already on also empties the slots and restarts the wait
    // before sorting.
    set_vis_mc(8, 1, 50);
    EXPECT_EQ(0u, mc_slot_ip(0));
    log_lines.clear();
    take(packet(0, 2, 1), console_ip(5), 51);
    take(packet(0, 2, 1), console_ip(3), 52);
    EXPECT_EQ(1, count_lines("Received MC ZOVR from 127.10.0.5 - assigned to console 0"));
    // The sort waits until more than 33 passes after switching on.
    for (uint32_t pass = 51; pass <= 83; ++pass) mc_keep_alive(pass, 0);
    EXPECT_EQ(console_ip(5), mc_slot_ip(0));
    // Checking only after pass 90 leaves room for the sort to happen on any pass from 84 on.
    for (uint32_t pass = 84; pass <= 90; ++pass) mc_keep_alive(pass, 0);
    EXPECT_EQ(console_ip(3), mc_slot_ip(0));
    EXPECT_EQ(console_ip(5), mc_slot_ip(1));
    EXPECT_EQ(0u, mc_slot_ip(2));
}

TEST_F(ZovrReceiverTest, SlotOrderPutsEmptySlotsLast) {
    // Addresses compare as numbers: .5 comes before .20, though as text it would not. An empty
    // slot holds 0, the smallest number, so it needs its own rule to sort last.
    const McConsoleSlot a{make_ipv4(192, 168, 1, 20), 0}, b{make_ipv4(192, 168, 1, 5), 0}, empty{};
    EXPECT_TRUE(mc_slot_compare(b, a));
    EXPECT_FALSE(mc_slot_compare(a, b));
    EXPECT_TRUE(mc_slot_compare(a, empty));
    EXPECT_FALSE(mc_slot_compare(empty, a));
    // Equal elements must compare false both ways, as a strict ordering for sorting requires.
    EXPECT_FALSE(mc_slot_compare(empty, empty));
}

TEST_F(ZovrReceiverTest, KeepAliveComesOnTheSixthPassOnlyInMultiConsoleMode) {
    EXPECT_EQ(0, mc_keep_alive(100, 0));
    set_vis_mc(8, 1, 100);
    // The first call after switching on is due at once; the next is due six passes later, at 106.
    EXPECT_EQ(1, mc_keep_alive(100, 0));
    for (uint32_t pass = 101; pass <= 105; ++pass) EXPECT_EQ(0, mc_keep_alive(pass, 0)) << pass;
    EXPECT_EQ(1, mc_keep_alive(106, 0));
}

// Real datagrams on the link socket: four consoles fill the slots, a fifth is told once, and a
// 100-byte datagram copies nothing.
TEST_F(ZovrReceiverTest, TheLinkSocketFillsTheFramesFromConsolesOnLoopback) {
    REQUIRE_PRIVATE_NETWORK();
    EXPECT_EQ(0, vis_link_receive_dmx(input.data(), mc.data(), 60));   // too soon after start-up
    set_vis_mc(8, 1, 70);
    int senders[6] = {};
    for (unsigned i = 0; i < 6; ++i) {
        senders[i] = create_socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GT(senders[i], 0);
        ASSERT_TRUE(bind_socket(senders[i], console_ip(2 + i), 0));
    }
    EXPECT_EQ(0, vis_link_receive_dmx(input.data(), mc.data(), 70));   // opens, nothing waiting
    EXPECT_EQ(1, count_lines("Opened Wyg socket"));
    const uint32_t local = make_ipv4(127, 0, 0, 1);
    for (unsigned i = 0; i < 5; ++i) {
        const auto p = packet(3, 2, uint8_t(10 + i));
        ASSERT_EQ(int(p.size()), send_datagram(senders[i], local, zovr_visualiser_port, p.data(), p.size()));
    }
    const auto stale = packet(4, 0, 0x77);
    send_datagram(senders[5], local, zovr_visualiser_port, stale.data(), 100);
    int read = 0;
    for (uint32_t pass = 71; pass < 171 && count_lines("No free MC ZOVR") == 0; ++pass)
        read |= vis_link_receive_dmx(input.data(), mc.data(), pass);
    EXPECT_EQ(1, read);
    for (int s = 0; s < mc_console_slots; ++s) {
        EXPECT_EQ(console_ip(2 + unsigned(s)), mc_slot_ip(s)) << s;
        // Each console sent universe 3 with its own level, so levels 10 to 13 belong at universes
        // 3, 11, 19 and 27.
        EXPECT_EQ(10 + s, at(mc, 3 + uint32_t(s) * 8)) << s;
    }
    EXPECT_EQ(1, count_lines("No free MC ZOVR"));
    EXPECT_EQ(0, at(input, 4));
    for (int& s : senders) close_socket(s);
}

// A pass takes every datagram waiting on the socket: the levels behind a burst of stray
// datagrams still reach the frame in the same pass.
TEST_F(ZovrReceiverTest, OnePassDrainsTheLinkSocket) {
    REQUIRE_PRIVATE_NETWORK();
    EXPECT_EQ(0, vis_link_receive_dmx(input.data(), mc.data(), 70));   // opens, nothing waiting
    int sender = create_socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GT(sender, 0);
    ASSERT_TRUE(bind_socket(sender, console_ip(2), 0));
    const uint32_t local = make_ipv4(127, 0, 0, 1);
    const uint8_t stray = 0;
    // Single bytes are too short to be packets, yet each still has to be read off the socket
    // before the real one behind them can be reached.
    for (unsigned k = 0; k < 250; ++k)
        ASSERT_EQ(1, send_datagram(sender, local, zovr_visualiser_port, &stray, 1));
    const auto p = packet(5, 0, 0x42);
    ASSERT_EQ(int(p.size()), send_datagram(sender, local, zovr_visualiser_port, p.data(), p.size()));
    EXPECT_EQ(1, vis_link_receive_dmx(input.data(), mc.data(), 71));
    EXPECT_EQ(0x42, at(input, 5));
    // Nothing is left waiting, so this pass reports no new levels.
    EXPECT_EQ(0, vis_link_receive_dmx(input.data(), mc.data(), 72));
    close_socket(sender);
}

}  // namespace
