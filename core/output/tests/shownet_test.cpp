// ShowNet datagrams as bytes, the run-length form and its raw fall-back, the receive handling
// one datagram at a time, and the output pass over a real socket.
#include "core/engine/tests/engine_fixture.h"
#include "core/output/shownet.h"
#include "core/output/tests/output_hook_recorder.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/output/universe_settings.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace output_test;

// inet_addr gives network byte order, the order in which the header holds the sender, so these
// constants can be compared with raw datagram bytes and with a receive source unchanged.
const uint32_t own_ip = inet_addr("127.0.0.1");
const uint32_t other_console = inet_addr("127.0.0.7");

// Reads the header's low-byte-first words. The sequence number at bytes 32 and 33 is the other way
// round and must not be read with this.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Builds the datagram the other tests decode or damage, with the fixed sequence 0x0304. The buffer
// has the full datagram size even when the run-length form is short, so the length of the data
// comes from the start and end words at bytes 22 and 24, not from the vector. An address the
// builder refuses fails the check here.
std::vector<uint8_t> datagram(const uint8_t* values, uint16_t address, uint32_t source = other_console) {
    std::vector<uint8_t> p(shownet_datagram_size);
    EXPECT_EQ(build_shownet_dmx(p.data(), source, address, 0x0304, values), shownet_datagram_size);
    return p;
}

// A run is a count byte with the top bit set, then the value, and holds at most 127 slots. 512 = 4
// * 127 + 4, hence four times 0xFF (0x80 + 127) and one 0x84 (0x80 + 4): ten bytes.
TEST(ShownetCodec, EqualValuesGoAsFiveRuns) {
    uint8_t values[512];
    std::memset(values, 77, sizeof values);
    uint8_t runs[512];
    ASSERT_EQ(encode_shownet_runs(values, 512, runs), 10u);
    const uint8_t expected[10] = {0xFF, 77, 0xFF, 77, 0xFF, 77, 0xFF, 77, 0x84, 77};
    EXPECT_EQ(std::memcmp(runs, expected, 10), 0);
    auto p = datagram(values, 0);
    // End minus start is the encoded length, which shows that the builder chose the run-length
    // form.
    EXPECT_EQ(le16(p.data() + 24) - le16(p.data() + 22), 10);
}

TEST(ShownetCodec, HeaderCarriesTheSlotNumberSequenceAndName) {
    uint8_t values[512] = {};
    auto p = datagram(values, 0x12, own_ip);
    EXPECT_EQ(p[0], 0x80);
    EXPECT_EQ(p[1], 0x8F);
    EXPECT_EQ(std::memcmp(p.data() + 2, &own_ip, 4), 0);
    // The slot number counts from one across all universes: address 0x12 is 18, and 18 * 512 + 1 =
    // 9217.
    EXPECT_EQ(le16(p.data() + 6), 0x12 * 512 + 1);
    EXPECT_EQ(le16(p.data() + 14), 512);
    // The data index does not count from the start of the datagram: it is 11 where the raw data
    // begins at byte 47, so it counts from byte 36.
    EXPECT_EQ(le16(p.data() + 22), 11);
    EXPECT_EQ(p[32], 0x03) << "sequence, high byte first";
    EXPECT_EQ(p[33], 0x04);
    EXPECT_EQ(p[36], 0x90);
    EXPECT_EQ(p[37], 1);
    // The eight letters and their closing zero fill bytes 38 to 46, right up to the data at byte
    // 47.
    EXPECT_STREQ(reinterpret_cast<const char*>(p.data() + 38), "console1");
    uint8_t out[shownet_datagram_size];
    // 128 * 512 + 1 = 65537 does not fit 16 bits and would become 1. Address 127 gives 65025 and
    // still fits.
    EXPECT_EQ(build_shownet_dmx(out, own_ip, 128, 0, values), 0u) << "the slot number would wrap to universe 0";
}

// No two neighbours are equal, so there is nothing to gather into runs. The encoder answers 0 for
// "no gain", and the builder then copies the 512 slots unchanged.
TEST(ShownetCodec, ChangingValuesGoRawWithTheirFullLength) {
    uint8_t values[512];
    for (int i = 0; i < 512; ++i) values[i] = uint8_t(1 + i % 2);
    uint8_t runs[512];
    EXPECT_EQ(encode_shownet_runs(values, 512, runs), 0u) << "the run-length form would be as long as the slots";
    auto p = datagram(values, 0);
    EXPECT_EQ(le16(p.data() + 24) - le16(p.data() + 22), 512);
    EXPECT_EQ(std::memcmp(p.data() + 47, values, 512), 0);
}

// Every pattern comes back whole from the datagram, whichever form it took.
struct Pattern {
    const char* name;
    // A plain function pointer, so the lambdas in the pattern list must not capture anything.
    uint8_t (*value)(int i);
};

// The parameter is one Pattern, so each entry in the list below runs as a test of its own.
struct ShownetRoundTrip : ::testing::TestWithParam<Pattern> {};

// Address 5 is sent as slot number 5 * 512 + 1 = 2561, which the decoder must split back into
// universe 5 and offset 0.
TEST_P(ShownetRoundTrip, DecodesToTheSentValues) {
    uint8_t values[512];
    for (int i = 0; i < 512; ++i) values[i] = GetParam().value(i);
    auto p = datagram(values, 5);
    ShownetDmx dmx;
    ASSERT_TRUE(decode_shownet_datagram(p.data(), p.size(), dmx));
    EXPECT_EQ(dmx.universe, 5);
    EXPECT_EQ(dmx.offset, 0);
    EXPECT_EQ(dmx.count, 512);
    EXPECT_EQ(std::memcmp(dmx.image, values, 512), 0) << GetParam().name;
}

// The patterns aim at the edges of the encoder. Blocks of 200 exceed the 127-slot limit and must
// be split, pairs are the shortest possible runs, 20 equal slots followed by 20 changing ones
// switch between runs and literals, and the tail of two ends a 510-slot run with the literals 254
// and 255.
INSTANTIATE_TEST_SUITE_P(
    Patterns, ShownetRoundTrip,
    ::testing::Values(Pattern{"zero", [](int) { return uint8_t(0); }},
                      Pattern{"alternating", [](int i) { return uint8_t(i % 2 ? 2 : 1); }},
                      Pattern{"ramp", [](int i) { return uint8_t(i); }},
                      Pattern{"pairs", [](int i) { return uint8_t(i / 2); }},
                      Pattern{"blocks of 200", [](int i) { return uint8_t(i / 200 * 90); }},
                      Pattern{"runs and literals", [](int i) { return uint8_t(i % 40 < 20 ? 9 : i); }},
                      Pattern{"tail of two", [](int i) { return uint8_t(i < 510 ? 4 : i); }}));

// The ramp has no equal neighbours, so it travels raw and needs 47 + 512 = 559 bytes, more than
// the 300 handed in.
TEST(ShownetCodec, LengthsThatDoNotFitTheDatagramAreRefused) {
    uint8_t values[512];
    for (int i = 0; i < 512; ++i) values[i] = uint8_t(i);
    auto p = datagram(values, 0);
    ShownetDmx dmx;
    EXPECT_FALSE(decode_shownet_datagram(p.data(), 300, dmx)) << "raw data cut short";
    // The start word still says 11, so an end of 5 would give a negative length.
    p[24] = 5;   // end before the start
    p[25] = 0;
    EXPECT_FALSE(decode_shownet_datagram(p.data(), p.size(), dmx));
    // A new datagram, because the damaged end word would otherwise cause the next refusal by
    // itself.
    p = datagram(values, 0);
    p[6] = 0;   // slot number 512: no first slot in any universe
    p[7] = 2;
    EXPECT_FALSE(decode_shownet_datagram(p.data(), p.size(), dmx));
}

TEST(ShownetCodec, RunsPastTheUniverseAreCut) {
    uint8_t values[512];
    std::memset(values, 33, sizeof values);
    auto p = datagram(values, 0);
    // The high byte is already 0 for universe 0, so changing the low byte is enough. From offset
    // 100 there is room for 512 - 100 = 412 slots, and the remaining 100 decoded values are
    // dropped.
    p[6] = 101;   // first slot 101: offset 100
    ShownetDmx dmx;
    ASSERT_TRUE(decode_shownet_datagram(p.data(), p.size(), dmx));
    EXPECT_EQ(dmx.offset, 100);
    EXPECT_EQ(dmx.count, 412);
    // Slots before the offset stay 0 in the image.
    EXPECT_EQ(dmx.image[99], 0);
    EXPECT_EQ(dmx.image[511], 33);
}

// Hands datagrams straight to the receive handler, without a socket. Universe 2 of the table
// listens for address 3, and a cleared input monitor means that a last source of 0 shows nothing
// was accepted.
struct ShownetReceiveTest : engine_test::EngineTest {
    std::vector<uint8_t> input = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);
    void SetUp() override {
        EngineTest::SetUp();
        reset_output_seams();
        arm_engine_takeover(64);
        reset_shownet_state();
        std::memset(&engine_universe_table, 0, sizeof engine_universe_table);
        std::memset(universe_input_monitor, 0, sizeof universe_input_monitor);
        // The handler needs the console's own address to recognise its own datagrams.
        output_engine.ip_address = own_ip;
        output_engine.engine_tick = 1000;
        // Universe 2 takes ShowNet universe 3.
        engine_universe_table.flags[2] = universe_output_enabled | universe_shownet_input | (0x3 << 4);
    }
    // The input table is flat, with dmx_slots bytes for each universe in turn.
    uint8_t slot(int u, int j) const { return input[size_t(u) * dmx_slots + j]; }
};

// Only other ShowNet senders are decoded: the console's own header (0x80, 0x8F) is not, whoever
// sent it.
TEST_F(ShownetReceiveTest, OtherSendersAreTakenAndTheConsolesOwnHeaderIsNot) {
    uint8_t values[512];
    for (int i = 0; i < 512; ++i) values[i] = uint8_t(i % 2 ? 200 : 100);
    auto p = datagram(values, 3);
    ASSERT_EQ(p[1], 0x8F);
    handle_shownet_datagram(p.data(), p.size(), other_console, input.data());
    EXPECT_EQ(slot(2, 1), 0) << "another console of this kind";
    EXPECT_EQ(universe_input_monitor[2].last_source, 0u);
    // Nothing but this header byte changes between the two calls, so it alone decides whether the
    // datagram is taken.
    p[1] = 0x0F;
    handle_shownet_datagram(p.data(), p.size(), other_console, input.data());
    EXPECT_EQ(std::memcmp(input.data() + 2 * dmx_slots, values, 512), 0);
    EXPECT_EQ(universe_input_monitor[2].last_source, other_console);
}

// Address 3 is the one universe 2 takes, so an accepted datagram would have put 50 into its first
// slot.
TEST_F(ShownetReceiveTest, OwnDatagramComingBackIsIgnored) {
    uint8_t values[512];
    std::memset(values, 50, sizeof values);
    auto p = datagram(values, 3, own_ip);
    handle_shownet_datagram(p.data(), p.size(), own_ip, input.data());
    EXPECT_EQ(slot(2, 0), 0);
}

TEST(ShownetOutput, PassBroadcastsEachUniverseAndRefusesWideAddresses) {
    REQUIRE_PRIVATE_NETWORK();
    reset_output_seams();
    reset_shownet_state();
    std::memset(&engine_universe_table, 0, sizeof engine_universe_table);
    output_engine.ip_address = own_ip;
    output_engine.subnet_mask = inet_addr("255.0.0.0");
    output_engine.engine_universe_count = 64;
    engine_universe_table.flags[0] = universe_output_enabled | universe_shownet_output | 0x1;
    engine_universe_table.flags[1] = universe_output_enabled | universe_shownet_output;
    set_universe_output_address(engine_universe_table, 1, 130);
    std::vector<uint8_t> out(size_t(max_universes) * dmx_slots), in(out.size());
    for (int i = 0; i < 512; ++i) out[i] = uint8_t(i % 3);
    // Must be bound before the pass, since a datagram sent to a port without a listener is lost.
    Listener peer("127.255.255.255", shownet_port);
    ASSERT_GT(peer.socket, 0);
    EXPECT_EQ(shownet_output(out.data(), in.data()), 0) << "never opened";
    ASSERT_EQ(open_shownet_socket(), 1);
    EXPECT_EQ(shownet_output(out.data(), in.data()), 0) << "the last universe could not be sent";
    auto p = peer.take();
    ASSERT_TRUE(p);
    ShownetDmx dmx;
    ASSERT_TRUE(decode_shownet_datagram(p->data(), p->size(), dmx));
    EXPECT_EQ(dmx.universe, 1);
    EXPECT_EQ(std::memcmp(dmx.image, out.data(), 512), 0);
    // No second datagram: universe 1 was not sent under a wrapped address.
    EXPECT_TRUE(peer.quiet());
    EXPECT_EQ(shownet_state.refused_universes, 1u);
    EXPECT_EQ(shownet_state.sequence, 1);
    reset_shownet_state();
}

}  // namespace
