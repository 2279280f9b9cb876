// The media server's Art-Net control input, in a network namespace of the test's own: the
// configured universe is taken, other universes are not, and a universe beyond 255 (from a
// damaged status file) listens to nothing.
#include "core/output/artnet_codec.h"
#include "core/output/pathport_codec.h"
#include "core/output/sacn_codec.h"

#include "apps/stelmar-server/server_dmx_input.h"
#include "core/output/tests/fake_polvane.h"
#include "core/output/tests/peer_tools.h"
#include "core/platform/socket.h"
#include "core/platform/tests/test_waits.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>

#undef slots

namespace {

void send_universe(uint16_t universe, uint8_t first) {
    uint8_t slots[512] = {};
    slots[0] = first;
    slots[511] = first;
    uint8_t packet[artnet_dmx_size];
    const size_t n = build_artnet_dmx(packet, slots, universe, 0, 1);
    int s = create_socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(s, 0);
    ASSERT_EQ(send_datagram(s, make_ipv4(127, 0, 0, 1), artnet_port, packet, n), int(n));
    close_socket(s);
}

// Reads until the input has taken `packets` datagrams in all. A datagram it must not take is sent
// before one it takes: loopback keeps their order, so a wrongly taken one shows in the count or
// the levels.
// One read with the input stamp of the universe and protocol it listens to.
bool stamped_read(ServerDmxInput& input, uint8_t* out, uint64_t* stamp, unsigned universe, unsigned protocol) {
    const bool read = input.read(out);
    *stamp = input.inputStamp(universe, protocol);
    return read;
}

bool read_until(ServerDmxInput& input, uint8_t* out, uint64_t* stamp, uint64_t packets, unsigned universe,
                unsigned protocol) {
    return test_waits::wait_until([&] { return stamped_read(input, out, stamp, universe, protocol) && *stamp >= packets; });
}

}  // namespace

TEST(ServerDmxInput, TakesOnlyTheConfiguredUniverse) {
    ServerDmxInput input;
    ASSERT_TRUE(input.listening());
    input.setUniverse(3);
    uint8_t out[512];
    uint64_t stamp = 0;
    send_universe(3, 200);
    ASSERT_TRUE(read_until(input, out, &stamp, 1, 3, ServerDmxInput::artnet));
    EXPECT_EQ(out[0], 200);
    EXPECT_EQ(out[511], 200);
    EXPECT_EQ(stamp, 1u);
    send_universe(4, 17);   // another universe changes nothing
    send_universe(3, 201);
    ASSERT_TRUE(read_until(input, out, &stamp, 2, 3, ServerDmxInput::artnet));
    EXPECT_EQ(out[0], 201);
    EXPECT_EQ(out[511], 201);
    EXPECT_EQ(stamp, 2u);
    // The stamp is that of the universe and protocol listened to only.
    EXPECT_EQ(input.inputStamp(4, ServerDmxInput::artnet), 0u);
    EXPECT_EQ(input.inputStamp(3, ServerDmxInput::sacn), 0u);
}

// The input hears the server's interface only: tied to a second interface of the namespace, then
// moved to the loopback, where the console's datagrams come from.
TEST(ServerDmxInput, TheSocketsHearTheServersInterfaceOnlyAndMoveWithIt) {
    int status = 0;
    const std::string made = run_command(
        "ip link add cvdmx0 type veth peer name cvdmx1 && ip addr add 10.77.0.1/24 dev cvdmx0 && ip link set cvdmx0 up 2>&1", &status);
    ASSERT_EQ(status, 0) << made;
    ServerDmxInput input;
    ASSERT_TRUE(input.listening());
    input.setUniverse(3);
    auto bound = [] {
        std::string listed;
        for (const std::string& a : listening_addresses(false, artnet_port)) listed += a + " ";
        return listed;
    };
    EXPECT_FALSE(input.setInterface(make_ipv4(10, 77, 0, 1))) << "the open socket is tied where it stands";
    EXPECT_EQ(bound(), "0.0.0.0%cvdmx0:6454 ");
    send_universe(3, 99);   // sent on the loopback: another network
    uint8_t out[512];
    uint64_t stamp = 0;
    ASSERT_TRUE(stamped_read(input, out, &stamp, 3, ServerDmxInput::artnet));
    EXPECT_EQ(stamp, 0u);
    EXPECT_TRUE(input.setInterface(make_ipv4(127, 0, 0, 1))) << "a tied socket is opened afresh";
    EXPECT_EQ(bound(), "0.0.0.0%lo:6454 ");
    send_universe(3, 120);
    ASSERT_TRUE(read_until(input, out, &stamp, 1, 3, ServerDmxInput::artnet));
    EXPECT_EQ(out[0], 120);
    EXPECT_EQ(stamp, 1u) << "the datagram sent while tied elsewhere was heard";
    run_command("ip link del cvdmx0");
}

TEST(ServerDmxInput, AUniverseBeyond255GivesNoInput) {
    ServerDmxInput input;
    input.setUniverse(300);
    send_universe(300 & 0xff, 99);
    uint8_t out[512];
    EXPECT_FALSE(input.read(out));
}

namespace {

void send_to(uint16_t port, const uint8_t* packet, size_t n) {
    int s = create_socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(s, 0);
    ASSERT_EQ(send_datagram(s, make_ipv4(127, 0, 0, 1), port, packet, n), int(n));
    close_socket(s);
}

}  // namespace

// sACN numbers its universes from 1: the server's universe 2 is sACN universe 3.
TEST(ServerDmxInput, SacnTakesItsUniverseNumberedFromOne) {
    ServerDmxInput input;
    input.setProtocol(ServerDmxInput::sacn);
    ASSERT_TRUE(input.listening());
    input.setUniverse(2);
    uint8_t cid[16] = {1};
    uint8_t slots[512] = {};
    uint8_t packet[sacn_packet_size];
    slots[0] = 5;
    send_to(sacn_port, packet, build_sacn_packet(packet, cid, 100, 1, 2, slots));   // universe 1: not ours
    slots[0] = 77;
    send_to(sacn_port, packet, build_sacn_packet(packet, cid, 100, 2, 3, slots));
    uint8_t out[512];
    uint64_t stamp = 0;
    ASSERT_TRUE(read_until(input, out, &stamp, 1, 2, ServerDmxInput::sacn));
    EXPECT_EQ(out[0], 77);
    EXPECT_EQ(stamp, 1u);
    send_universe(2, 99);   // Art-Net is no longer read: the datagram waits on its socket
    ASSERT_TRUE(test_waits::wait_readable(input.artnetSocket()));
    ASSERT_TRUE(stamped_read(input, out, &stamp, 2, ServerDmxInput::sacn));
    EXPECT_EQ(out[0], 77);
    EXPECT_TRUE(test_waits::wait_readable(input.artnetSocket(), 0));
}

TEST(ServerDmxInput, PathportTakesTheSlotsOfItsUniverse) {
    ServerDmxInput input;
    input.setProtocol(ServerDmxInput::pathport);
    ASSERT_TRUE(input.listening());
    input.setUniverse(1);
    uint8_t values[512] = {};
    values[0] = 9;
    uint8_t packet[pathport_dmx_datagram_size];
    send_to(pathport_port, packet, build_pathport_dmx(packet, 1, make_ipv4(127, 0, 0, 2), 0, values, 512));
    values[0] = 42;
    send_to(pathport_port, packet, build_pathport_dmx(packet, 2, make_ipv4(127, 0, 0, 2), 1, values, 512));
    uint8_t out[512];
    uint64_t stamp = 0;
    ASSERT_TRUE(read_until(input, out, &stamp, 1, 1, ServerDmxInput::pathport));
    EXPECT_EQ(out[0], 42);
    EXPECT_EQ(stamp, 1u);
}

// The USB interface on the fake HID bus: chosen, its worker puts it in its input mode and the
// frames it sends are the control universe's levels; another choice lets go of it, and a
// protocol the server does not know keeps the input as it was.
TEST(ServerDmxInput, TheUsbInterfaceSuppliesTheControlUniverse) {
    fake_polvane::FakePolvane device;
    const PolvaneTiming timing = polvane_timing;
    polvane_timing = PolvaneTiming{1, 5, 1};
    platform::set_hid_backend(&device);
    {
        ServerDmxInput input;
        input.setUniverse(7);   // the interface has one universe, whatever the number
        input.setProtocol(ServerDmxInput::usb_interface);
        EXPECT_TRUE(input.listening());
        {
            std::unique_lock<std::mutex> guard(device.lock);
            ASSERT_TRUE(device.changed.wait_for(guard, std::chrono::seconds(2), [&] { return device.mode == polvane_mode_input; }));
        }
        device.queue(fake_polvane::clock_report());
        device.queue(fake_polvane::encode_data_report(0, std::vector<uint8_t>(57, 0x42), fake_polvane::keys));
        uint8_t out[512];
        uint64_t stamp = 0;
        ASSERT_TRUE(read_until(input, out, &stamp, 1, 7, ServerDmxInput::usb_interface));
        EXPECT_EQ(out[0], 0x42);
        EXPECT_EQ(out[56], 0x42);
        EXPECT_EQ(out[57], 0);

        input.setProtocol(9);
        EXPECT_TRUE(polvane_status.running) << "an unknown protocol changes nothing";
        input.setProtocol(ServerDmxInput::artnet);
        EXPECT_FALSE(polvane_status.running);
        EXPECT_TRUE(input.listening());
        input.setProtocol(ServerDmxInput::usb_interface);
        EXPECT_TRUE(polvane_status.running);
    }
    EXPECT_FALSE(polvane_status.running) << "the input lets go of the interface when it goes";
    platform::set_hid_backend(nullptr);
    polvane_timing = timing;
}
