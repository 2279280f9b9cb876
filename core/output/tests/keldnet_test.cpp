// Keldnet as bytes on the wire in both directions, the node table the announcements build, its
// limits and time-outs, and the port mappings the console sends.
#include "core/input/command_line_messages.h"
#include "core/output/destination_map.h"
#include "core/output/keldnet.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/output/universe_settings.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// inet_addr gives network byte order, which is also how the settings and the device entries hold
// addresses, so the tests compare them without conversion.
const uint32_t own_ip = inet_addr("127.0.0.1");
const uint32_t peer_ip = inet_addr("127.0.0.9");
constexpr uint16_t peer_port = 35957;

// Fixes the first word of a datagram at 0x1234, so that a discovery comes out byte for byte as
// discovery_on_wire. Another value would change the scrambled words after it too.
uint16_t fixed_random() { return 0x1234; }
// Gives 1, 2, 3 and so on, wrapping from 65535 to 0. The count is static and runs on across tests,
// so no expectation may rest on a particular value.
uint16_t counting_random() {
    static uint16_t n = 0;
    return ++n;
}

// Puts the low byte first whatever the host's order: 0x34, 0x12 reads as 0x1234. Going byte by
// byte, it also works at unaligned offsets.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The discovery datagram for 127.0.0.1 / 255.0.0.0 with first word 0x1234, as the nodes'
// firmware expects it on the wire.
const uint8_t discovery_on_wire[32] = {0x08, 0x48, 0x2B, 0xD0, 0xD0, 0x21, 0x2D, 0x5F, 0xC9, 0xD6, 0x10,
                                       0x1A, 0x34, 0x88, 0x91, 0x98, 0x92, 0x4A, 0xC8, 0xAB, 0x16, 0x57,
                                       0x6C, 0x1E, 0xB0, 0x50, 0x88, 0x41, 0x42, 0x55, 0x99, 0x46};

// Checks the header in plain form first, then the scrambled bytes, so a failure tells a wrong
// layout from a wrong transform. The size is the 20-byte header plus 12 bytes of payload: address,
// mask and four zeros. The word at offset 8 is the command and the one at 12 the payload length.
TEST(KeldnetCodec, DiscoveryMatchesTheWireBytes) {
    const uint8_t payload[12] = {127, 0, 0, 1, 255, 0, 0, 0};
    uint8_t d[64];
    ASSERT_EQ(build_keldnet_datagram(d, 0x1234, keldnet_discovery, payload, sizeof payload), 32u);
    EXPECT_EQ(std::memcmp(d + 4, "TOWZ", 4), 0);
    EXPECT_EQ(le16(d + 8), 0x0101);
    EXPECT_EQ(le16(d + 10), 2);
    EXPECT_EQ(le16(d + 12), 12);
    keldnet_scramble(d, 32);
    EXPECT_EQ(std::memcmp(d, discovery_on_wire, 32), 0);
    // The node reads it back with the console's key.
    keldnet_decode(d, 32, keldnet_console_key);
    EXPECT_EQ(le16(d), 0x1234);
    EXPECT_EQ(std::memcmp(d + 20, payload, 12), 0);
}

// The two datagrams differ in their first word alone, 1 against 2, yet each of the 13 words on the
// wire must differ: the first word has to influence the whole chain. After decoding, the
// comparison starts at byte 2, because the first word itself still differs.
TEST(KeldnetCodec, SamePayloadDiffersOnTheWireButReadsTheSame) {
    const uint8_t payload[6] = {0, 1, 0};
    uint8_t a[32], b[32];
    const size_t n = build_keldnet_datagram(a, 1, keldnet_sync, payload, sizeof payload);
    build_keldnet_datagram(b, 2, keldnet_sync, payload, sizeof payload);
    keldnet_scramble(a, n);
    keldnet_scramble(b, n);
    for (size_t i = 0; i + 1 < n; i += 2) EXPECT_NE(le16(a + i), le16(b + i)) << "word " << i / 2;
    keldnet_decode(a, n, keldnet_console_key);
    keldnet_decode(b, n, keldnet_console_key);
    EXPECT_EQ(std::memcmp(a + 2, b + 2, n - 2), 0);
}

// The transform works on 16-bit words, so with 7 bytes three words change and the seventh byte
// passes through as it is. Encoding must change the first six bytes, or a codec that did nothing
// would pass the round trip.
TEST(KeldnetCodec, OddLastByteAndBothKeysRoundTrip) {
    uint8_t d[7] = {1, 2, 3, 4, 5, 6, 7};
    for (const KeldnetKey* key : {&keldnet_console_key, &keldnet_node_key}) {
        uint8_t c[7];
        std::memcpy(c, d, 7);
        keldnet_encode(c, 7, *key);
        EXPECT_EQ(c[6], 7);
        EXPECT_NE(std::memcmp(c, d, 6), 0);
        keldnet_decode(c, 7, *key);
        EXPECT_EQ(std::memcmp(c, d, 7), 0);
    }
}

// A node's announcement, scrambled with the nodes' key as the node sends it.
struct Node {
    uint8_t mac[6] = {0x02, 0, 0, 0, 0, 1};
    uint16_t product = keldnet_product_eight_port;
    // Mode 0 makes the console treat the node as being in Keldnet mode and take its id from the
    // DIP value; the tests use 3 for a stand-alone node.
    uint8_t mode = 0;
    uint8_t dip = 5;
    uint32_t mode_word = 0;
    const char* name = "Stage left";
    int ports = 8;

    // Builds the payload field by field at fixed offsets, adds the header and encodes with the
    // nodes' key, the one handle_keldnet_datagram expects. The vector starts zeroed, so fields not
    // set here read as 0. The payload grows with the port count, one record for each port.
    std::vector<uint8_t> datagram() const {
        std::vector<uint8_t> payload(keldnet_announcement_ports_offset + size_t(ports) * keldnet_port_record_size);
        const uint8_t address[4] = {127, 0, 0, 20};
        std::memcpy(payload.data(), address, 4);
        std::memcpy(payload.data() + 8, mac, 6);
        payload[14] = 0x07;   // firmware 0x0107
        payload[15] = 0x01;
        payload[24] = uint8_t(product);
        payload[25] = uint8_t(product >> 8);
        payload[26] = mode;
        payload[27] = dip;
        // The name field is 40 bytes, from 28 up to the mode word at 68. strncpy pads a shorter
        // name with zeros; one of 40 characters or more would have no terminator.
        std::strncpy(reinterpret_cast<char*>(payload.data() + 28), name, 40);
        std::memcpy(payload.data() + 68, &mode_word, 4);
        for (int p = 0; p < ports; ++p) {
            uint8_t* r = payload.data() + keldnet_announcement_ports_offset + size_t(p) * keldnet_port_record_size;
            r[0] = uint8_t(p);
            r[1] = 1;
            r[3] = 2;
            r[10] = 0x00;   // slot count 512
            r[11] = 0x02;
            // Universes run from 40 on, so the eighth port carries 47 and a mixed-up record shows
            // in its universe as well as in its name.
            r[20] = uint8_t(40 + p);
            std::snprintf(reinterpret_cast<char*>(r + 28), 40, "Out %d", p + 1);
        }
        std::vector<uint8_t> d(keldnet_header_size + payload.size());
        build_keldnet_datagram(d.data(), 0xBEEF, keldnet_announcement, payload.data(), payload.size());
        keldnet_encode(d.data(), d.size(), keldnet_node_key);
        return d;
    }
};

struct KeldnetTableTest : ::testing::Test {
    // The table, the state, the settings and the group destinations are globals, so each test
    // starts by resetting them. The fixed random source keeps datagrams predictable unless a test
    // sets another.
    void SetUp() override {
        reset_keldnet_state();
        clear_group_destinations();
        set_keldnet_random_source(&fixed_random);
        keldnet_settings = KeldnetSettings{};
    }
    void TearDown() override {
        reset_keldnet_state();
        clear_group_destinations();
        set_keldnet_random_source(nullptr);
    }
    // Feeds the announcement straight to the handler without a socket. The tick is passed in, so
    // time-outs can be tested without waiting.
    static void announce(const Node& n, uint32_t tick) {
        auto d = n.datagram();
        handle_keldnet_datagram(d.data(), d.size(), tick);
    }
    static int used() {
        int n = 0;
        for (const KeldnetDevice& d : keldnet_device_table) n += (d.flags & keldnet_in_use) ? 1 : 0;
        return n;
    }
};

// The address comes from the payload, as the handler is given no sender. Firmware bytes 0x07, 0x01
// read low byte first as 0x0107, and the slot count at byte 10 of a port record arrives as
// values[3].
TEST_F(KeldnetTableTest, AnnouncementInKeldnetModeTakesTheDipIdAndPorts) {
    announce(Node{}, 100);
    const KeldnetDevice& d = keldnet_device_table[0];
    ASSERT_TRUE(d.flags & keldnet_in_use);
    EXPECT_TRUE(d.flags & keldnet_mode);
    EXPECT_TRUE(d.flags & keldnet_online);
    EXPECT_EQ(d.id, 5);
    EXPECT_EQ(d.firmware, 0x0107);
    EXPECT_EQ(d.address, inet_addr("127.0.0.20"));
    EXPECT_STREQ(d.name, "Stage left");
    ASSERT_EQ(d.port_count, 8);
    EXPECT_EQ(d.ports[7].universe, 47);
    EXPECT_EQ(d.ports[7].values[3], 512);
    EXPECT_STREQ(d.ports[7].name, "Out 8");
    EXPECT_EQ(d.last_seen, 100u);
}

TEST_F(KeldnetTableTest, StandAloneNodeIsNotInKeldnetMode) {
    Node n;
    n.mode = 3;
    announce(n, 100);
    EXPECT_FALSE(keldnet_device_table[0].flags & keldnet_mode);
    EXPECT_EQ(used(), 1);
    announce(n, 120);
    EXPECT_EQ(used(), 1) << "the same MAC is the same node";
}

// The first datagram is encoded a second time, so undoing the nodes' key no longer yields a valid
// header. The second is intact but handed over as 60 bytes, fewer than its header announces. Both
// must be counted as dropped and leave the table untouched.
TEST_F(KeldnetTableTest, DatagramsThatAreNotKeldnetAreDropped) {
    auto d = Node{}.datagram();
    keldnet_encode(d.data(), d.size(), keldnet_console_key);   // the wrong key
    handle_keldnet_datagram(d.data(), d.size(), 100);
    auto cut = Node{}.datagram();
    handle_keldnet_datagram(cut.data(), 60, 100);               // payload past the end
    EXPECT_EQ(used(), 0);
    EXPECT_EQ(keldnet_state.dropped_datagrams, 2u);
}

// Announces 129 nodes with different MACs, one more than fit. The last must neither grow the table
// nor write past it.
TEST_F(KeldnetTableTest, TableHoldsAtMost128Nodes) {
    for (int i = 0; i < 129; ++i) {
        Node n;
        n.mode = 3;
        n.mac[4] = uint8_t(i >> 8);
        n.mac[5] = uint8_t(i);
        announce(n, 100);
    }
    EXPECT_EQ(used(), 128);
}

// A tick is 30 ms, so 333 ticks of silence are 9.99 s and 334 are 10.02 s. Both nodes were last
// seen at tick 1000, which puts the limit between the two maintenance calls.
TEST_F(KeldnetTableTest, SilentNodeGoesOfflineAfterTenSecondsAndIsFreedUnlessManaged) {
    Node plain;
    plain.mode = 3;
    announce(plain, 1000);
    Node managed;
    managed.mac[5] = 2;
    announce(managed, 1000);
    ASSERT_EQ(used(), 2);
    // Finds the entry by its MAC, so the test does not depend on where the table put it. The
    // pointer stays in use across maintenance, and the last check confirms that it still refers to
    // the same node.
    KeldnetDevice* m = nullptr;
    for (KeldnetDevice& d : keldnet_device_table)
        if (d.mac[5] == 2) m = &d;
    ASSERT_TRUE(m);
    m->flags |= keldnet_managed;
    keldnet_maintenance(1333);   // 9.99 s
    EXPECT_EQ(used(), 2);
    keldnet_maintenance(1334);
    EXPECT_EQ(used(), 1);
    EXPECT_TRUE(m->flags & keldnet_in_use) << "a managed node stays, offline";
    EXPECT_FALSE(m->flags & keldnet_online);
    EXPECT_EQ(m->mac[5], 2);
}

// Ids added as 1, 0, 3 end up as 0, 1, 3, and the next free id is the gap at 2, not 4. Id 100 is
// refused with a return of 0 and a message on the command line.
TEST_F(KeldnetTableTest, ConsoleEntriesSortByIdAndGiveTheNextFreeId) {
    ASSERT_EQ(add_keldnet_device(1, keldnet_map_artnet_out, keldnet_product_four_port), 1);
    ASSERT_EQ(add_keldnet_device(0, keldnet_map_artnet_out, keldnet_product_four_port), 1);
    ASSERT_EQ(add_keldnet_device(3, keldnet_map_artnet_out, keldnet_product_four_port), 1);
    EXPECT_EQ(keldnet_device_table[0].id, 0);
    EXPECT_EQ(keldnet_device_table[1].id, 1);
    EXPECT_EQ(keldnet_device_table[2].id, 3);
    EXPECT_EQ(next_keldnet_device_id(), 2);
    EXPECT_EQ(add_keldnet_device(100, keldnet_map_artnet_out, keldnet_product_four_port), 0);
    EXPECT_EQ(current_command_line_message().text, "Invalid ID");
}

// The whole table sorts by one order: Keldnet-mode entries by id, then every other entry, the free
// ones (all zero) included, by mode, DIP id and address.
TEST_F(KeldnetTableTest, TheWholeTableSortsByOneOrder) {
    ASSERT_EQ(add_keldnet_device(1, keldnet_map_artnet_out, keldnet_product_four_port), 1);
    ASSERT_EQ(add_keldnet_device(0, keldnet_map_artnet_out, keldnet_product_four_port), 1);
    // Writes an entry directly, without the sorting that adding a device brings. The keldnet_mode
    // flag stays clear, which puts it in the second group. The address 0x0A00000A reads the same
    // in either byte order.
    auto stand_alone = [](int at, uint8_t dip) {
        KeldnetDevice& d = keldnet_device_table[at];
        d.flags = keldnet_in_use | keldnet_online;
        d.mode = 1;
        d.dip_id = dip;
        d.address = 0x0A00000A;
    };
    // The higher DIP id goes in first, so the sort has to swap the two. Mode 1 ranks above the
    // zero mode of free entries, which sends both to the end of the table.
    stand_alone(5, 3);
    stand_alone(6, 2);
    sort_keldnet_devices();
    EXPECT_EQ(keldnet_device_table[0].id, 0);
    EXPECT_EQ(keldnet_device_table[1].id, 1);
    EXPECT_EQ(keldnet_device_table[2].flags, 0u) << "free entries come before entries of a higher mode";
    EXPECT_EQ(keldnet_device_table[keldnet_device_capacity - 2].dip_id, 2);
    EXPECT_EQ(keldnet_device_table[keldnet_device_capacity - 1].dip_id, 3);
    EXPECT_TRUE(keldnet_device_table[keldnet_device_capacity - 1].flags & keldnet_in_use);
}

// One mapping and the ports it must give. With the top bit of start clear, start counts in blocks
// of ports: 2 on an eight-port node begins at 2 × 8 = 16. With 0x8000 set, the remaining bits are
// the first universe itself. The length of universes is also the expected port count.
struct MappingCase {
    const char* what;
    uint16_t product;
    uint16_t start;
    uint16_t mapping;
    uint8_t protocol;
    uint8_t direction;
    std::vector<int> universes;
};

// Takes the parameter through WithParamInterface rather than TestWithParam, because
// KeldnetTableTest already brings in ::testing::Test and a second copy of that base would be
// ambiguous.
struct KeldnetMappingTest : KeldnetTableTest, ::testing::WithParamInterface<MappingCase> {};

TEST_P(KeldnetMappingTest, PortsGetTheirUniverses) {
    const MappingCase& c = GetParam();
    ASSERT_EQ(add_keldnet_device(9, keldnet_map_custom, c.product), 1);
    KeldnetDevice& d = keldnet_device_table[0];
    ASSERT_EQ(map_keldnet_ports(d, c.start, c.mapping), 1);
    // Stops here if the counts differ, since the loop below indexes the ports by the expected
    // list.
    ASSERT_EQ(size_t(d.port_count), c.universes.size());
    for (size_t p = 0; p < c.universes.size(); ++p) {
        EXPECT_EQ(d.ports[p].universe, c.universes[p]) << c.what << " port " << p;
        EXPECT_EQ(d.ports[p].protocol, c.protocol) << c.what << " port " << p;
        EXPECT_EQ(d.ports[p].direction, c.direction) << c.what << " port " << p;
    }
}

// The expected protocol is 2 for Art-Net and 3 for ACN, the direction 1 for Out and 2 for In. On
// the five-port node the fifth port gets universe 4, just below the 5 of the first port, instead
// of continuing with 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeldnetMappingTest,
    ::testing::Values(
        MappingCase{"Art-Net Out from 2", keldnet_product_eight_port, 2, keldnet_map_artnet_out, 2, 1,
                    {16, 17, 18, 19, 20, 21, 22, 23}},
        MappingCase{"Art-Net Out from universe 16", keldnet_product_eight_port, 0x8000 + 16, keldnet_map_artnet_out, 2,
                    1, {16, 17, 18, 19, 20, 21, 22, 23}},
        MappingCase{"ACN Out from universe 1", keldnet_product_eight_port, 0x8000 + 1, keldnet_map_acn_out, 3, 1,
                    {1, 2, 3, 4, 5, 6, 7, 8}},
        MappingCase{"ACN Out Same Uni", keldnet_product_four_port, 0x8000 + 7, keldnet_map_acn_out_same, 3, 1,
                    {7, 7, 7, 7}},
        MappingCase{"Art-Net In on five ports", keldnet_product_five_port, 1, keldnet_map_artnet_in, 2, 2,
                    {5, 6, 7, 8, 4}}));

// Art-Net addresses 4 to 6 are taken over unchanged, while the ACN entry with 0x9 becomes universe
// 10, one higher. The settings point at the local table, so the later change to flags[3] is seen
// by the next mapping without setting anything again.
TEST_F(KeldnetTableTest, MatchConsoleOutputsCopiesArtnetAddressesAndNamesTheRest) {
    UniverseTable console{};
    for (int u = 0; u < 3; ++u) console.flags[u] = universe_output_enabled | universe_artnet_output | uint32_t(u + 4);
    console.flags[3] = universe_output_enabled | universe_sacn_output | 0x9;
    keldnet_settings.console_universes = &console;
    keldnet_settings.console_universe_count = 4;
    ASSERT_EQ(add_keldnet_device(0, keldnet_map_match_console, keldnet_product_four_port), 1);
    const KeldnetDevice& d = keldnet_device_table[0];
    EXPECT_EQ(d.ports[0].universe, 4);
    EXPECT_EQ(d.ports[2].universe, 6);
    EXPECT_EQ(d.ports[3].protocol, 3);
    EXPECT_EQ(d.ports[3].universe, 10);
    console.flags[3] = universe_output_enabled;
    const size_t before = recent_command_line_messages().size();
    map_keldnet_ports(keldnet_device_table[0], 0, keldnet_map_match_console);
    auto messages = recent_command_line_messages();
    ASSERT_EQ(messages.size(), before + 1);
    EXPECT_EQ(messages.back().text, "Unable to match all outputs - universes not set to Art-Net or ACN");
}

// For port settings the low byte of the target picks the group: 0x0112 gives 0x12 = 18, and the
// high byte does not show in the address. A device value goes to the node's own address instead of
// a group.
TEST_F(KeldnetTableTest, ExpectedGroupsForEachCommand) {
    EXPECT_EQ(keldnet_destination(keldnet_discovery, 0), inet_addr("239.229.223.197"));
    EXPECT_EQ(keldnet_destination(keldnet_sync, 0), inet_addr("239.229.223.197"));
    EXPECT_EQ(keldnet_destination(keldnet_port_settings, 0x0112), inet_addr("239.229.223.18"));
    EXPECT_EQ(keldnet_destination(keldnet_device_value, inet_addr("127.0.0.20")), inet_addr("127.0.0.20"));
}

// The socket, with the groups pointed at a peer on another loopback address.
struct KeldnetSocketTest : KeldnetTableTest {
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        // The base set-up must run first: it puts the settings back to defaults and clears the
        // group destinations, which would undo the lines below. Group .197 carries discovery and
        // sync, and group .5 belongs to device id 5.
        KeldnetTableTest::SetUp();
        keldnet_settings.ip_address = own_ip;
        keldnet_settings.subnet_mask = inet_addr("255.0.0.0");
        keldnet_settings.wings_and_interfaces = 1;
        set_group_destination(inet_addr("239.229.223.197"), peer_ip, peer_port);
        set_group_destination(inet_addr("239.229.223.5"), peer_ip, peer_port);
    }
    // Decodes a copy and leaves the received bytes alone. The header stays in the result, so
    // payload offsets in the tests begin at 20.
    static std::vector<uint8_t> read_plain(const std::vector<uint8_t>& wire) {
        std::vector<uint8_t> d = wire;
        keldnet_decode(d.data(), d.size(), keldnet_console_key);
        return d;
    }
};

// The listener opens before the first pass so that its datagram is not lost. At 30 ms a tick, 150
// is 1.5 s after the first discovery and must be quiet; 200 is 3 s after it and sends again.
TEST_F(KeldnetSocketTest, StageOpensAndSendsDiscoveryEveryThreeSeconds) {
    Listener peer("127.0.0.9", peer_port);
    ASSERT_GT(peer.socket, 0);
    EXPECT_EQ(keldnet_stage(100), 1);
    auto first = peer.take();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 32u);
    EXPECT_EQ(std::memcmp(first->data(), discovery_on_wire, 32), 0);
    EXPECT_EQ(keldnet_stage(150), 1);
    EXPECT_TRUE(peer.quiet());
    EXPECT_EQ(keldnet_stage(200), 1);
    EXPECT_TRUE(peer.take());
}

TEST_F(KeldnetSocketTest, StageIsOffWithoutTheSetting) {
    keldnet_settings.wings_and_interfaces = 0;
    EXPECT_EQ(keldnet_stage(100), 0);
    EXPECT_EQ(keldnet_state.socket, 0);
}

TEST_F(KeldnetSocketTest, ConfigurationAndSyncBytes) {
    Listener peer("127.0.0.9", peer_port);
    // Opens the socket directly instead of through keldnet_stage, so no discovery comes ahead of
    // the datagrams the test reads in order: one with device settings, then one for each port.
    ASSERT_EQ(open_keldnet_socket(), 1);
    set_keldnet_random_source(&counting_random);
    ASSERT_EQ(add_keldnet_device(5, keldnet_map_artnet_out, keldnet_product_two_output), 1);
    auto device = peer.take();
    ASSERT_TRUE(device);
    auto settings = read_plain(*device);
    ASSERT_EQ(settings.size(), 20u + 52u);
    EXPECT_EQ(le16(settings.data() + 8), keldnet_device_settings);
    for (int p = 0; p < 2; ++p) {
        auto port = peer.take();
        ASSERT_TRUE(port);
        auto r = read_plain(*port);
        ASSERT_EQ(r.size(), 20u + 68u);
        EXPECT_EQ(le16(r.data() + 8), keldnet_port_settings);
        EXPECT_EQ(r[20], p);
        EXPECT_EQ(r[21], 1);
        EXPECT_EQ(r[23], 2);
        EXPECT_EQ(le16(r.data() + 20 + 4), 176);
        EXPECT_EQ(le16(r.data() + 20 + 10), 512);
        // The first universe is 5 × 2 = 10, so the two ports carry 10 and 11.
        EXPECT_EQ(le16(r.data() + 20 + 20), 10 + p) << "start 5 on a two-output node";
        EXPECT_EQ(le16(r.data() + 20 + 22), 33);
    }
    ASSERT_EQ(send_keldnet_sync(1000), 1);
    auto sync = peer.take();
    ASSERT_TRUE(sync);
    auto s = read_plain(*sync);
    ASSERT_EQ(s.size(), 26u);
    const uint8_t expected[6] = {0, 2, 0, 0x00, 0xFA, 0x00};   // 1000 × 64 = 0x00FA00
    EXPECT_EQ(std::memcmp(s.data() + 20, expected, 6), 0);
}

// The engine's sync sends from what the last base-task pass handed it, never from the table the
// console edits: a node online in sync mode counts once a pass has seen it.
TEST_F(KeldnetSocketTest, TheEngineSyncFollowsTheNodesTheLastPassHandedIt) {
    Listener peer("127.0.0.9", peer_port);
    ASSERT_EQ(open_keldnet_socket(), 1);
    // Fills the entry by hand. last_seen equals the tick of the first pass, so the node cannot
    // time out during the test.
    KeldnetDevice& d = keldnet_device_table[0];
    d.flags = keldnet_in_use | keldnet_online;
    d.mode_word = 2 << 2;   // keeps in step with the console
    d.last_seen = 100;
    EXPECT_EQ(keldnet_engine_sync(0), 0);
    EXPECT_TRUE(peer.quiet());
    ASSERT_EQ(keldnet_stage(100), 1);
    // Reads until a wait brings nothing; otherwise a datagram left over from the pass would be
    // taken for the sync.
    while (peer.take(200)) {}   // the pass's own datagrams
    ASSERT_EQ(keldnet_engine_sync(0), 1);
    auto sync = peer.take();
    ASSERT_TRUE(sync);
    auto s = read_plain(*sync);
    ASSERT_EQ(s.size(), 26u);
    EXPECT_EQ(le16(s.data() + 8), keldnet_sync);
    EXPECT_EQ(s[21], 1);   // a plain sync, no value
    // Clearing the flag in the table is not enough by itself: the pass at tick 101 has to hand the
    // change to the engine before the sync stops.
    d.flags &= ~keldnet_online;
    ASSERT_EQ(keldnet_stage(101), 1);
    while (peer.take(200)) {}
    EXPECT_EQ(keldnet_engine_sync(0), 0);
    EXPECT_TRUE(peer.quiet());
}

}  // namespace
