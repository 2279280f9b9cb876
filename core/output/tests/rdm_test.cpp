// RDM over Art-Net: the node configuration and RDM packets as bytes, the responses the console
// believes (checksum checked), the device table and the request queue with its sender and sweep.
#include "core/input/command_line_messages.h"
#include "core/output/artnet.h"
#include "core/output/artnet_rdm.h"
#include "core/output/rdm_queue.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/output/universe_settings.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Two devices of one manufacturer. The first sorts before the second, which the checks on table
// order and sweep order rely on.
const RdmUid device_a{0x7A70, 0x00000001};
const RdmUid device_b{0x7A70, 0x00000002};

// Reads a 16-bit value as RDM sends it, high byte first.
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// The node configuration packets as a node on another loopback address takes them.
struct ArtnetNodeConfigTest : ::testing::Test {
    // A second loopback address lets the listener take the node's side on the Art-Net port while
    // the console sends from 127.0.0.1.
    const uint32_t node = inet_addr("127.0.0.2");
    void SetUp() override {
        // Checked before a socket is opened or a packet is sent.
        REQUIRE_PRIVATE_NETWORK();
        reset_output_seams();
        reset_artnet_state();
        output_engine.ip_address = inet_addr("127.0.0.1");
        output_engine.subnet_mask = inet_addr("255.0.0.0");
        ASSERT_EQ(open_artnet_socket(), 1);
    }
    void TearDown() override { reset_artnet_state(); }
    // The node answers a poll with this many ports on this many bind pages.
    void node_reply(uint8_t ports, uint8_t pages) {
        uint8_t r[artnet_poll_reply_size];
        build_artnet_poll_reply(r, node, ArtnetPortSwitches{});
        // The port count is a two-byte field with the high byte first, so a small count goes into
        // its second byte.
        r[poll_reply::num_ports + 1] = ports;
        r[poll_reply::bind_index] = pages;
        update_artnet_node_list(r, sizeof r);
    }
    // Collects packets until a wait of 100 passes without one, so that a packet too many shows up
    // in the count just as a missing one does.
    static std::vector<std::vector<uint8_t>> taken(Listener& peer) {
        std::vector<std::vector<uint8_t>> all;
        while (auto p = peer.take(100)) all.push_back(*p);
        return all;
    }
};

// No poll reply has come from this node, so it is addressed as a single page of four ports with
// one packet.
TEST_F(ArtnetNodeConfigTest, OutputAddressesOnANodeWithoutPages) {
    Listener peer("127.0.0.2", artnet_port);
    ASSERT_GT(peer.socket, 0);
    ASSERT_EQ(send_artnet_address(node, 1, 0x0E, "Short", nullptr, 1), 1);
    auto got = taken(peer);
    ASSERT_EQ(got.size(), 1u);
    const std::vector<uint8_t>& a = got[0];
    ASSERT_EQ(a.size(), artnet_address_size);
    // Art-Net sends the opcode low byte first, so byte 9 is the high half of 0x6000, the address
    // packet.
    EXPECT_EQ(a[9], 0x60);
    EXPECT_EQ(a[12], 0x80);
    EXPECT_EQ(a[104], 0x80);
    // Bit 0x80 tells the node to take the value over. The low four bits count on from 0x0E and
    // wrap within the page: E, F, 0, 1. Byte 104 holds the one sub-net all four ports share.
    const uint8_t outputs[4] = {0x8E, 0x8F, 0x80, 0x81};
    EXPECT_EQ(std::memcmp(a.data() + 100, outputs, 4), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(a.data() + 14), "Short");
    EXPECT_EQ(a[32], 0) << "no long name given";
}

// Eight ports on two pages need two packets, with the page in byte 13 and the outputs counting on
// across them: 0 to 3, then 4 to 7. Address 0x10 is split, its low digit going into the outputs
// and the 1 into byte 104 as 0x81.
TEST_F(ArtnetNodeConfigTest, OutputAddressesPageByPage) {
    node_reply(8, 2);
    Listener peer("127.0.0.2", artnet_port);
    ASSERT_EQ(send_artnet_address(node, 1, 0x10, nullptr, nullptr, 1), 1);
    auto got = taken(peer);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0][13], 1);
    EXPECT_EQ(got[1][13], 2);
    const uint8_t first[4] = {0x80, 0x81, 0x82, 0x83}, second[4] = {0x84, 0x85, 0x86, 0x87};
    EXPECT_EQ(std::memcmp(got[0].data() + 100, first, 4), 0);
    EXPECT_EQ(std::memcmp(got[1].data() + 100, second, 4), 0);
    EXPECT_EQ(got[0][104], 0x81);
}

// A node that sent no poll reply is taken to have four ports. Switching ports to Art-Net takes one
// packet per port, with the port number added to command 0x60 in byte 106.
TEST_F(ArtnetNodeConfigTest, PortsToArtnetOnAnUnknownNodeAndTheFlushes) {
    Listener peer("127.0.0.2", artnet_port);
    ASSERT_EQ(send_artnet_address(node, 5, 0, nullptr, nullptr, 1), 1);
    auto got = taken(peer);
    ASSERT_EQ(got.size(), 4u);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(got[size_t(j)][106], 0x60 + j);
    // Port address 0x205 is split into net 2 in byte 21 and the low byte in byte 23. Three ports
    // give three packets, for 0x05, 0x06 and 0x07.
    ASSERT_EQ(send_artnet_tod_flush(node, 0x205, 3), 1);
    got = taken(peer);
    ASSERT_EQ(got.size(), 3u);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(got[size_t(j)][9], 0x82);
        EXPECT_EQ(got[size_t(j)][21], 0x02);
        EXPECT_EQ(got[size_t(j)][23], 0x05 + j);
    }
    // With no ports there is nothing to flush, and the call reports 0.
    EXPECT_EQ(send_artnet_tod_flush(node, 0x205, 0), 0);
    output_engine.console_role = 1;
    EXPECT_EQ(send_artnet_address(node, 3, 0, nullptr, nullptr, 1), 0) << "only role 0 configures nodes";
    // Neither of the two refused calls may have sent anything before returning 0.
    EXPECT_TRUE(peer.quiet());
}

// Port address 0x123 goes out as net 1 in byte 21 and low bytes from 0x23 on, one for each port
// asked for. The request lists several addresses with their count in byte 23, while the control
// packet has room for one.
TEST(ArtnetRdmPackets, TodRequestAndRdmCarryNetAndPortAddresses) {
    uint8_t req[artnet_tod_request_size];
    build_artnet_tod_request(req, 0x123, 4);
    EXPECT_EQ(req[21], 0x01);
    EXPECT_EQ(req[22], 0);
    EXPECT_EQ(req[23], 4);
    const uint8_t addresses[4] = {0x23, 0x24, 0x25, 0x26};
    EXPECT_EQ(std::memcmp(req + 24, addresses, 4), 0);
    uint8_t control[artnet_tod_control_size];
    build_artnet_tod_control(control, 0x206);
    EXPECT_EQ(control[21], 0x02);
    // The command byte: 1 asks the node to flush its device list.
    EXPECT_EQ(control[22], 1);
    EXPECT_EQ(control[23], 0x06);
    uint8_t rdm[26];
    rdm_build_header(rdm, rdm_controller_uid, device_a, rdm_get_command, rdm_pid::device_info);
    // The checksum covers the bytes before it, so it is written once the packet is otherwise
    // complete.
    rdm_checksum(rdm);
    uint8_t art[80];
    // Art-Net's 24 bytes plus 25 of RDM: the 26-byte packet travels without its start code.
    ASSERT_EQ(build_artnet_rdm(art, sizeof art, 0x105, rdm, 26), 49u);
    EXPECT_EQ(art[21], 0x01);
    EXPECT_EQ(art[23], 0x05);
    EXPECT_EQ(std::memcmp(art + 24, rdm + 1, 25), 0) << "without the start code";
}

// An empty packet is 26 bytes, 24 of header and 2 of checksum. Two bytes of data make it 28, and
// the length in byte 2 reads 26 because it leaves out the checksum.
TEST(RdmPackets, HeaderAndChecksum) {
    refresh_rdm_controller_uid(inet_addr("127.10.0.1"));
    uint8_t p[32];
    ASSERT_EQ(rdm_build_header(p, rdm_controller_uid, device_a, rdm_set_command, rdm_pid::dmx_start_address), 26u);
    const uint8_t address[2] = {0x02, 0x00};
    ASSERT_EQ(rdm_set_parameter_data(p, address, 2), 28u);
    rdm_checksum(p);
    EXPECT_EQ(p[0], 0xCC);
    EXPECT_EQ(p[2], 26);
    const uint8_t source[6] = {0x7F, 0xF0, 1, 0, 10, 127};   // the address's octets d, c, b, a
    EXPECT_EQ(std::memcmp(p + 9, source, 6), 0);
    EXPECT_EQ(p[20], 0x30);
    EXPECT_EQ(be16(p + 21), 0x00F0);
    EXPECT_TRUE(rdm_checksum_matches(p, 28));
    // One flipped bit in the address data is enough for the checksum to fail.
    p[25] ^= 1;
    EXPECT_FALSE(rdm_checksum_matches(p, 28));
    EXPECT_STREQ(rdm_pid_name(0x0060), "Device info");
    // A number from the manufacturers' range gets a general name, while an unlisted one outside
    // that range is unknown.
    EXPECT_STREQ(rdm_pid_name(0x8001), "Manufacturer specific");
    EXPECT_STREQ(rdm_pid_name(0x0999), "Unknown PID");
    EXPECT_STREQ(rdm_data_type_name(9), "Unknown");
}

// A response from a device, checksum written unless told otherwise.
std::vector<uint8_t> response(const RdmUid& from, uint8_t command_class, uint8_t type, uint16_t pid,
                              std::vector<uint8_t> data, bool good_checksum = true) {
    // 24 bytes of header and 2 of checksum, with the data in between.
    std::vector<uint8_t> p(26 + data.size());
    // Addressed to the console at 127.0.0.1, without reading the console's own UID, which the
    // stage rewrites on its thread.
    rdm_build_header(p.data(), from, RdmUid{rdm_console_manufacturer, 0x0100007F}, command_class, pid);
    // In a response this byte tells acknowledged from refused. It is set after the header is
    // built, and before the checksum that covers it.
    p[16] = type;
    rdm_set_parameter_data(p.data(), data.data(), uint8_t(data.size()));
    rdm_checksum(p.data());
    // Spoils nothing but the last checksum byte, so length and layout stay right and the packet
    // can be refused for its checksum alone.
    if (!good_checksum) p.back() ^= 0x5A;
    return p;
}

// Builds the data of a device info answer, with 16-bit values high byte first. A full answer has
// 19 bytes. A shorter length may be given to test cut answers, but not below 16, since the bytes
// up to 15 are written regardless.
std::vector<uint8_t> device_info(uint16_t footprint, uint8_t personality, uint8_t personalities, uint16_t address,
                                 size_t pdl = 19) {
    std::vector<uint8_t> d(pdl);
    d[2] = 0x12;   // model 0x1234
    d[3] = 0x34;
    d[10] = uint8_t(footprint >> 8);
    d[11] = uint8_t(footprint);
    d[12] = personality;
    d[13] = personalities;
    d[14] = uint8_t(address >> 8);
    d[15] = uint8_t(address);
    // The sensor count is the nineteenth byte and exists only in a full answer.
    if (pdl > 18) d[18] = 2;
    return d;
}

struct RdmTest : ::testing::Test {
    void SetUp() override {
        reset_output_seams();
        reset_artnet_state();
        reset_rdm_state();
        std::memset(&engine_universe_table, 0, sizeof engine_universe_table);
        output_engine.engine_tick = 1000;
        refresh_rdm_controller_uid(inet_addr("127.0.0.1"));
    }
    void TearDown() override { reset_rdm_state(); }
    // Hands a packet to the parser as if it had arrived for universe 0, and passes on the parser's
    // verdict: 1 for taken, 0 for dropped.
    static int take(const std::vector<uint8_t>& p) { return rdm_handle_response(0x12, 0, 1, p.data(), p.size()); }
    // Looks the device up afresh by UID, which stays right when the table has been re-sorted in
    // the meantime. The device must be in the table.
    static RdmDevice& device(const RdmUid& uid) {
        RdmDevice* d = rdm_find_device(uid);
        EXPECT_TRUE(d);
        return *d;
    }
    // Looks at the k-th waiting request without taking it. The caller must know that so many are
    // queued, because entries past the end are old ones.
    static RdmRequest queued(int k) { return rdm_request_queue.entries[(rdm_request_queue.read + k) % rdm_queue_capacity]; }
};

// The same answer is sent twice, first garbled and then intact. The first must not even enter the
// device in the table, and the second must not raise the error count.
TEST_F(RdmTest, ResponseWithAWrongChecksumIsDroppedAndCounted) {
    EXPECT_EQ(take(response(device_a, rdm_get_response, rdm_ack, rdm_pid::device_info, device_info(12, 1, 3, 100),
                            false)),
              0);
    EXPECT_EQ(rdm_bad_checksums, 1u);
    EXPECT_EQ(rdm_find_device(device_a), nullptr) << "nothing of a garbled packet is believed";
    EXPECT_EQ(take(response(device_a, rdm_get_response, rdm_ack, rdm_pid::device_info, device_info(12, 1, 3, 100))), 1);
    EXPECT_EQ(device(device_a).footprint, 12);
    EXPECT_EQ(rdm_bad_checksums, 1u);
}

TEST_F(RdmTest, DeviceInfoNeedsNineteenBytes) {
    // With 18 bytes the sender is still entered in the table, since the packet itself is sound,
    // but none of the values are taken.
    take(response(device_a, rdm_get_response, rdm_ack, rdm_pid::device_info, device_info(12, 1, 3, 100, 18)));
    EXPECT_EQ(device(device_a).footprint, 0);
    take(response(device_a, rdm_get_response, rdm_ack, rdm_pid::device_info, device_info(12, 2, 3, 100)));
    const RdmDevice& d = device(device_a);
    EXPECT_EQ(d.model_id, 0x1234);
    EXPECT_EQ(d.footprint, 12);
    EXPECT_EQ(d.personality, 2);
    EXPECT_EQ(d.personality_count, 3);
    EXPECT_EQ(d.dmx_address, 100);
    EXPECT_EQ(d.sensor_count, 2);
}

// A one-byte curve or frequency answer still gives the current value; only a second byte is a count.
TEST_F(RdmTest, CurveAndFrequencyTakeTheirFirstByteAlone) {
    struct Case {
        uint16_t pid;
        std::vector<uint8_t> data;
        int value, count;
    };
    const Case cases[] = {{rdm_pid::curve, {3}, 3, 0},
                          {rdm_pid::curve, {4, 9}, 4, 9},
                          {rdm_pid::modulation_frequency, {2}, 2, 0},
                          {rdm_pid::modulation_frequency, {5, 7}, 5, 7}};
    for (const Case& c : cases) {
        // Begins each case without the device, so a count of 0 is what this answer left and not a
        // remainder.
        reset_rdm_state();
        take(response(device_a, rdm_get_response, rdm_ack, c.pid, c.data));
        const RdmDevice& d = device(device_a);
        const bool curve = c.pid == rdm_pid::curve;
        EXPECT_EQ(curve ? d.curve : d.frequency, c.value) << c.pid << " " << c.data.size();
        EXPECT_EQ(curve ? d.curve_count : d.frequency_count, c.count) << c.pid << " " << c.data.size();
        EXPECT_TRUE(rdm_take_network_window_dirty());
    }
}

TEST_F(RdmTest, MalformedPacketsAreRejected) {
    auto p = response(device_a, rdm_get_response, rdm_ack, rdm_pid::dmx_start_address, {0, 5});
    // One byte is held back while the packet still states its full length.
    EXPECT_EQ(rdm_handle_response(0x12, 0, 1, p.data(), p.size() - 1), 0) << "length and PDL disagree";
    // Byte 1 is the RDM sub-start code, which has to be 1. The checksum is not rewritten, so it no
    // longer fits either.
    p[1] = 2;
    EXPECT_EQ(rdm_handle_response(0x12, 0, 1, p.data(), p.size()), 0);
    // 20 bytes are less than the 24-byte header, so the fields cannot be read at all.
    EXPECT_EQ(rdm_handle_response(0x12, 0, 1, p.data(), 20), 0);
}

TEST_F(RdmTest, LabelsAndPersonalityDescriptionsAreCleanedAndCut) {
    // Sets the running personality to 2, which is why the description of personality 2 further
    // down also reaches the device itself.
    take(response(device_a, rdm_get_response, rdm_ack, rdm_pid::device_info, device_info(12, 2, 3, 100)));
    // The control byte 0x07 and the non-ASCII byte 0xC3 are dropped, which leaves Acme.
    std::vector<uint8_t> label = {'A', 0x07, 'c', 0xC3, 'm', 'e'};
    take(response(device_a, rdm_get_response, rdm_ack, rdm_pid::manufacturer_label, label));
    EXPECT_STREQ(device(device_a).manufacturer_label, "Acme");
    // Personality number, then the slot count as two bytes, here 12, then the text. Its 40 letters
    // are cut to 32 in the device and to 31 in the table.
    std::vector<uint8_t> mode = {2, 0, 12};
    for (int i = 0; i < 40; ++i) mode.push_back(uint8_t('a' + i % 26));
    take(response(device_a, rdm_get_response, rdm_ack, rdm_pid::dmx_personality_description, mode));
    EXPECT_EQ(std::strlen(device(device_a).personality_description), 32u);
    EXPECT_EQ(std::strlen(rdm_personality_table[2].description), 31u);
    EXPECT_EQ(rdm_personality_table[2].slots_required, 12);
    mode[0] = 3;
    mode[3] = 'Z';
    take(response(device_a, rdm_get_response, rdm_ack, rdm_pid::dmx_personality_description, mode));
    EXPECT_EQ(device(device_a).personality_description[0], 'a') << "another personality only fills the table";
    EXPECT_EQ(rdm_personality_table[3].description[0], 'Z');
}

TEST_F(RdmTest, NackedGetChangesNothingButANackedSetIsReadBack) {
    rdm_add_device(0x52, 0, 1, device_a, 0, 0);
    // The two bytes in a refusal are a reason code. Read as an address they would give 9, so the
    // address must stay 0.
    take(response(device_a, rdm_get_response, rdm_nack_reason, rdm_pid::dmx_start_address, {0, 9}));
    EXPECT_EQ(device(device_a).dmx_address, 0);
    // Nothing is taken from the queue in this test, so the old count is also the index of the next
    // request to be queued.
    const int before = rdm_queued_requests();
    // After a refused set the console asks for the value, so that it shows what the device really
    // uses.
    take(response(device_a, rdm_set_response, rdm_nack_reason, rdm_pid::dmx_start_address, {}));
    ASSERT_EQ(rdm_queued_requests(), before + 1);
    EXPECT_EQ(queued(before).command_class, rdm_get_command);
    EXPECT_EQ(queued(before).pid, rdm_pid::dmx_start_address);
}

// A known UID found again loses its learned labels and takes the new universe, but stays a single
// table entry. The sweep deadline was set to 1000 + 33 on the first discovery. Restarted at tick
// 2000 it would be 2033.
TEST_F(RdmTest, RediscoveryClearsWhatWasLearnedAndKeepsTheSweepTimer) {
    rdm_add_device(0x52, 0, 1, device_a, 0, 0);
    take(response(device_a, rdm_get_response, rdm_ack, rdm_pid::manufacturer_label, {'A', 'b'}));
    const uint32_t deadline = rdm_sweep_deadline;
    EXPECT_EQ(deadline, 1033u);
    output_engine.engine_tick = 2000;
    rdm_add_device(0x52, 3, 1, device_a, 0, 0);
    EXPECT_EQ(device(device_a).manufacturer_label[0], 0);
    EXPECT_EQ(device(device_a).universe, 3u);
    EXPECT_EQ(rdm_sweep_deadline, deadline);
    EXPECT_EQ(rdm_device_table.size(), 1u);
}

// A new UID is refused and counted once the table is full, while a known one can still be updated.
// An intact response from a stranger is accepted with 1 but adds no device.
TEST_F(RdmTest, TableStopsGrowingAtItsCapacity) {
    for (uint32_t i = 0; i < rdm_device_capacity; ++i) ASSERT_EQ(rdm_add_device(0x52, 0, 1, RdmUid{1, i}, 0, 0), 1);
    EXPECT_EQ(rdm_add_device(0x52, 0, 1, RdmUid{2, 0}, 0, 0), 0);
    EXPECT_EQ(rdm_devices_refused, 1u);
    EXPECT_EQ(rdm_add_device(0x52, 1, 1, RdmUid{1, 7}, 0, 0), 1) << "a known UID is still taken again";
    EXPECT_EQ(take(response(RdmUid{3, 3}, rdm_get_response, rdm_ack, rdm_pid::dmx_start_address, {0, 1})), 1);
    EXPECT_EQ(rdm_device_table.size(), rdm_device_capacity);
}

// Read equal to write means an empty ring, so one entry has to stay unused. After 999 requests the
// next one is refused and the queue stays as it was.
TEST_F(RdmTest, QueueHolds999Requests) {
    for (int i = 0; i < 999; ++i) ASSERT_TRUE(rdm_queue_request(device_a, rdm_get_command, rdm_pid::device_info));
    EXPECT_FALSE(rdm_queue_request(device_a, rdm_get_command, rdm_pid::device_info));
    EXPECT_EQ(rdm_queued_requests(), 999);
}

TEST_F(RdmTest, DmxAddressIsCheckedAndQueued) {
    rdm_add_device(0x52, 0, 1, device_a, 0, 0);
    // Kept to show that refused addresses leave no message: just 1 to 512 are accepted, and 513
    // and 0 fail silently.
    const size_t messages = recent_command_line_messages().size();
    EXPECT_EQ(rdm_set_dmx_address(device(device_a), 513), 0);
    EXPECT_EQ(rdm_set_dmx_address(device(device_a), 0), 0);
    EXPECT_EQ(recent_command_line_messages().size(), messages);
    EXPECT_EQ(rdm_set_dmx_address(device(device_a), 512), 1);
    // The UID is written in hex without a separator: 7a70 for the manufacturer, then eight digits
    // for the device.
    EXPECT_EQ(current_command_line_message().text, "Attempting to set DMX address for UID 7a7000000001");
    EXPECT_EQ(queued(0).value, 512u);
}

// Changing the personality takes three requests. On top of 996 they just fit, making 999. On top
// of 997 two go in, the third finds the queue full and the result is 0.
TEST_F(RdmTest, PersonalityNeedsRoomForAllThreeRequests) {
    rdm_add_device(0x52, 0, 1, device_a, 0, 0);
    device(device_a).personality_count = 4;
    for (int i = 0; i < 996; ++i) rdm_queue_request(device_a, rdm_get_command, rdm_pid::device_info);
    EXPECT_EQ(rdm_set_personality(device(device_a), 2), 1);
    reset_rdm_state();
    rdm_add_device(0x52, 0, 1, device_a, 0, 0);
    device(device_a).personality_count = 4;
    for (int i = 0; i < 997; ++i) rdm_queue_request(device_a, rdm_get_command, rdm_pid::device_info);
    EXPECT_EQ(rdm_set_personality(device(device_a), 2), 0);
    EXPECT_EQ(rdm_queued_requests(), 999);
    EXPECT_EQ(rdm_set_personality(device(device_a), 5), 0) << "above the count";
}

// At most one device is to identify itself. The second call queues the new device's on before the
// old one's off, and both flags change at once, without waiting for an answer.
TEST_F(RdmTest, IdentifyMovesFromOneDeviceToTheNext) {
    rdm_add_device(0x52, 0, 1, device_a, 0, 0);
    rdm_add_device(0x52, 0, 1, device_b, 0, 0);
    rdm_identify_device(device(device_a), true);
    rdm_identify_device(device(device_b), true);
    ASSERT_EQ(rdm_queued_requests(), 3);
    EXPECT_EQ(queued(1).target, device_b);
    EXPECT_EQ(queued(1).value, 1u);
    EXPECT_EQ(queued(2).target, device_a);
    EXPECT_EQ(queued(2).value, 0u);
    EXPECT_FALSE(device(device_a).flags & rdm_flag_identify);
    EXPECT_TRUE(device(device_b).flags & rdm_flag_identify);
}

// Three devices are asked for info, then for maker, then for model, which makes nine requests in
// nine passes. The details of the first device follow after that.
TEST_F(RdmTest, SweepQueuesOneRequestPerPassDeviceByDevice) {
    const RdmUid c{0x7A70, 3};
    for (const RdmUid& u : {device_a, device_b, c}) rdm_add_device(0x52, 0, 1, u, 0, 0);
    // One personality, so a single description request is expected at the end of the sweep.
    device(device_a).personality_count = 1;
    uint32_t now = 1100;   // past the deadline of the last new device
    std::vector<std::pair<uint16_t, uint32_t>> seen;   // PID and device
    for (int pass = 0; pass < 12; ++pass) {
        rdm_tick(inet_addr("127.0.0.1"), now++);
        // While it sweeps, one request in and one out each pass; its last pass asks the first
        // device for its personalities, sensors and dimmer settings at once.
        if (pass < 11) {
            EXPECT_LE(rdm_queued_requests(), 1) << pass;
        }
    }
    // The ring keeps what the sender took, in the order it was queued.
    for (int k = 0; k < 12; ++k) {
        // Reads the entries from the start of the array and not from the read position, which
        // works because the ring was just reset and has not wrapped. A PID of 0 marks an entry
        // that was not used.
        const RdmRequest& r = rdm_request_queue.entries[k];
        if (r.pid != 0) seen.emplace_back(r.pid, r.target.device);
    }
    // The nine sweep requests and the personality description are compared. Requests after these
    // may follow and are not looked at.
    ASSERT_GE(seen.size(), 10u);
    const std::vector<std::pair<uint16_t, uint32_t>> expected = {
        {rdm_pid::device_info, 1}, {rdm_pid::device_info, 2}, {rdm_pid::device_info, 3},
        {rdm_pid::manufacturer_label, 1}, {rdm_pid::manufacturer_label, 2}, {rdm_pid::manufacturer_label, 3},
        {rdm_pid::device_model_description, 1}, {rdm_pid::device_model_description, 2},
        {rdm_pid::device_model_description, 3}, {rdm_pid::dmx_personality_description, 1}};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(seen[i], expected[i]) << i;
    EXPECT_EQ(rdm_queue_state.job.steps_left, 0);
    EXPECT_EQ(rdm_personality_owner, device_a) << "the first device's personalities were asked for";
}

// The answer is a list of 16-bit PIDs, high byte first: 0x0060 and 0x8001. The first is named from
// the built-in list, while the second is a manufacturer's own and the device has to be asked what
// it means.
TEST_F(RdmTest, SupportedParametersNameStandardPidsAndAskAboutTheOthers) {
    rdm_add_device(0x52, 0, 1, device_a, 0, 0);
    const int before = rdm_queued_requests();
    take(response(device_a, rdm_get_response, rdm_ack, rdm_pid::supported_parameters, {0x00, 0x60, 0x80, 0x01}));
    ASSERT_EQ(rdm_parameter_table.count, 2);
    EXPECT_EQ(rdm_parameter_table.entries[0].description.pid, 0x0060);
    EXPECT_STREQ(rdm_parameter_table.entries[0].description.description, "Device info");
    ASSERT_EQ(rdm_queued_requests(), before + 1);
    EXPECT_EQ(queued(before).pid, rdm_pid::parameter_description);
    EXPECT_EQ(queued(before).value, 0x8001u);
    // Its description: signed 16-bit values, two bytes of data; then its value is read.
    std::vector<uint8_t> d(20 + 5, 0);
    // The description starts with the PID it belongs to. The text begins after 20 fixed bytes and
    // runs to the end of the data, here five letters.
    d[0] = 0x80;
    d[1] = 0x01;
    d[2] = 2;   // PDL size
    d[3] = 6;   // signed 16 bit
    std::memcpy(d.data() + 20, "Fan 1", 5);
    take(response(device_a, rdm_get_response, rdm_ack, rdm_pid::parameter_description, d));
    const RdmParameter* fan = rdm_find_parameter(0x8001);
    ASSERT_NE(fan, nullptr);
    EXPECT_STREQ(fan->description.description, "Fan 1");
    // Once the description is known, the console goes on by itself and queues a get for the value.
    EXPECT_EQ(queued(before + 1).pid, 0x8001);
    take(response(device_a, rdm_get_response, rdm_ack, 0x8001, {0xFF, 0xFE, 0x00, 0x05}));
    int16_t values[2];
    // The wire bytes FF FE and 00 05 are stored as signed values in the machine's own order, so -2
    // and 5 can be copied straight out. The copy avoids reading the byte field as int16_t.
    std::memcpy(values, fan->value, 4);
    EXPECT_EQ(values[0], -2);
    EXPECT_EQ(values[1], 5);
}

// Sensor readings are held for one device at a time, the one last asked for them. Another device
// gets an empty text and 0.
TEST_F(RdmTest, StatusLineOfTheSensorOwner) {
    rdm_add_device(0x52, 0, 1, device_a, 0, 0);
    rdm_add_device(0x52, 0, 1, device_b, 0, 0);
    device(device_a).sensor_count = 2;
    rdm_request_sensors(&device(device_a));
    // Four bytes, high byte first: 0x0100 is 256 hours.
    take(response(device_a, rdm_get_response, rdm_ack, rdm_pid::device_hours, {0, 0, 0x01, 0x00}));
    take(response(device_a, rdm_get_response, rdm_ack, rdm_pid::lamp_state, {1}));
    std::vector<uint8_t> def(13 + 4, 0);
    def[0] = 0;
    def[2] = 1;   // degC
    def[3] = 1;   // tenths
    std::memcpy(def.data() + 13, "Head", 4);
    take(response(device_a, rdm_get_response, rdm_ack, rdm_pid::sensor_definition, def));
    // Sensor 0 reads 0x012C, which is 300. In tenths, as its definition says, that is 30.00
    // degrees.
    take(response(device_a, rdm_get_response, rdm_ack, rdm_pid::sensor_value, {0, 0x01, 0x2C, 0, 0, 0, 0}));
    // Sensor 1 has no definition, so it is shown without unit or scale under a number counted from
    // one, S2.
    take(response(device_a, rdm_get_response, rdm_ack, rdm_pid::sensor_value, {1, 0, 7, 0, 0, 0, 0}));
    char text[80];
    ASSERT_EQ(rdm_device_status_text(text, sizeof text, device(device_a)), 1);
    EXPECT_STREQ(text, "Devhrs 256 LOn Head=30.00degC S2=7 ");
    EXPECT_EQ(rdm_device_status_text(text, sizeof text, device(device_b)), 0);
    EXPECT_STREQ(text, "");
    // A buffer of 8 holds seven characters and the terminator. The text is cut there and the call
    // still returns 1.
    ASSERT_EQ(rdm_device_status_text(text, 8, device(device_a)), 1);
    EXPECT_STREQ(text, "Devhrs ");
}

// The engine thread parses responses while the GUI thread queues and sends.
TEST_F(RdmTest, EngineAndGuiThreadsShareTheTables) {
    // The responses come from 40 different UIDs in turn, so the 300 packets keep adding to and
    // updating the table while the other thread ticks and queues.
    std::thread engine([] {
        for (uint32_t i = 0; i < 300; ++i) {
            const RdmUid u{0x7A70, i % 40};
            auto p = response(u, rdm_get_response, rdm_ack, rdm_pid::device_info, device_info(4, 1, 1, uint16_t(i)));
            rdm_handle_response(0x12, 0, 1, p.data(), p.size());
        }
    });
    for (uint32_t i = 0; i < 300; ++i) {
        rdm_tick(inet_addr("127.0.0.1"), 2000 + i);
        rdm_queue_request(RdmUid{0x7A70, i % 40}, rdm_get_command, rdm_pid::device_info);
    }
    engine.join();
    // Read after the join, when no other thread touches the table any more. Queued requests add no
    // devices, so the 40 senders are what is left.
    EXPECT_EQ(rdm_device_table.size(), 40u);
}

TEST_F(RdmTest, TodDataAddsEveryUidOnTheUniverseOfItsPortAddress) {
    // Universe 4 outputs to Art-Net port address 3, held in the low bits of its flags. This links
    // the port in the packet to a universe.
    engine_universe_table.flags[4] = universe_output_enabled | universe_artnet_output | 0x3;
    // A device list packet with two UIDs: 28 bytes of header, then 6 bytes for each. The opcode
    // 0x8100 is sent low byte first, and 14 is the protocol version.
    uint8_t tod[28 + 12] = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x81, 0, 14};
    tod[23] = 3;
    tod[27] = 2;
    // Written in falling order on purpose, to show that the table sorts them.
    write_rdm_uid(tod + 28, device_b);
    write_rdm_uid(tod + 34, device_a);
    handle_artnet_tod_data(tod, sizeof tod, inet_addr("127.10.0.2"));
    ASSERT_EQ(rdm_device_table.size(), 2u);
    EXPECT_EQ(rdm_device_table[0].uid(), device_a) << "sorted";
    EXPECT_EQ(rdm_device_table[0].flags, 0x52u);
    EXPECT_EQ(rdm_device_table[0].universe, 4u);
    EXPECT_EQ(rdm_device_table[0].node_address, inet_addr("127.10.0.2"));
    // A device on a port that no universe uses is still entered, but its flags come out as 0x42
    // and not 0x52: bit 0x10 is missing.
    tod[23] = 9;   // no universe outputs it
    write_rdm_uid(tod + 28, RdmUid{0x7A70, 9});
    tod[27] = 1;
    handle_artnet_tod_data(tod, 34, inet_addr("127.10.0.2"));
    EXPECT_EQ(device(RdmUid{0x7A70, 9}).flags, 0x42u);
}

TEST_F(RdmTest, ArtRdmHandsOnTheResponseWithItsStartCode) {
    // 26 bytes on the wire without the start code: a 50-byte datagram, 27 bytes handed on.
    auto p = response(device_a, rdm_get_response, rdm_ack, rdm_pid::factory_defaults, {1});
    ASSERT_EQ(p.size(), 27u);
    uint8_t art[80];
    const size_t n = build_artnet_rdm(art, sizeof art, 1, p.data(), p.size());
    ASSERT_EQ(n, 50u);
    // Byte 24 of the datagram is byte 1 of the packet, so byte 48 is its byte 25, the first half
    // of the checksum. The same flip further down restores it.
    art[48] ^= 0x01;   // garbled on the way
    handle_artnet_rdm(art, n);
    EXPECT_EQ(rdm_bad_checksums, 1u);
    EXPECT_EQ(rdm_find_device(device_a), nullptr);
    art[48] ^= 0x01;
    handle_artnet_rdm(art, n);
    ASSERT_NE(rdm_find_device(device_a), nullptr);
    EXPECT_TRUE(device(device_a).flags & rdm_flag_factory_defaults);
    EXPECT_EQ(device(device_a).flags & rdm_transport_mask, rdm_transport_artnet);
}

}  // namespace
