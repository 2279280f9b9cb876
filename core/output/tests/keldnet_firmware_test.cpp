// A Keldnet node's firmware upgrade: only an image scrambled whole whose words sum to 0 is taken,
// and the upgrade runs query, blocks checked against their echoes, test query and finish with a
// node on another loopback address, as the Keldnet stage drives it.
#include "core/input/command_line_messages.h"
#include "core/output/destination_map.h"
#include "core/output/keldnet.h"
#include "core/output/keldnet_firmware.h"
#include "core/output/tests/keldnet_image_writer.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/services/data_paths.h"
#include "core/services/record_memory.h"

#include <QDir>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

const uint32_t own_ip = inet_addr("127.0.0.1");
const uint32_t node_ip = inet_addr("127.0.0.21");
const uint32_t peer_ip = inet_addr("127.0.0.9");
constexpr uint16_t peer_port = 35958;
constexpr uint32_t identity = 0x00C0FFEE;

uint32_t le32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

struct KeldnetFirmwareTest : ::testing::Test {
    QTemporaryDir data;
    void SetUp() override {
        reset_keldnet_state();
        clear_group_destinations();
        set_data_folder(data.path());
        QDir(data.path()).mkpath("firmware");
        clear_recent_command_line_messages();
    }
    void TearDown() override {
        reset_keldnet_state();
        clear_group_destinations();
        set_data_folder(QString());
    }
    void write_image(uint16_t product, uint16_t version, const std::vector<uint8_t>& file) {
        char name[40];
        std::snprintf(name, sizeof name, "/firmware/firmware_%04X_%04X", unsigned(product), unsigned(version));
        std::ofstream((data.path() + name).toStdString(), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    static std::string last_message() {
        const auto m = recent_command_line_messages();
        return m.empty() ? std::string() : (m.back().error ? "E:" : "") + m.back().text;
    }
    // The node's reply as the console's socket would hand it over.
    static void node_says(uint16_t command, const std::vector<uint8_t>& payload, uint32_t from = keldnet_upgrade_state.target_address) {
        std::vector<uint8_t> d(keldnet_header_size + payload.size());
        build_keldnet_datagram(d.data(), 0xBEEF, command, payload.data(), payload.size());
        keldnet_encode(d.data(), d.size(), keldnet_node_key);
        handle_keldnet_datagram(d.data(), d.size(), 0, from);
    }
    static std::vector<uint8_t> plain(const std::vector<uint8_t>& wire) {
        std::vector<uint8_t> d = wire;
        keldnet_decode(d.data(), d.size(), keldnet_console_key);
        return d;
    }
    static KeldnetDevice& node(uint16_t product) {
        KeldnetDevice& d = keldnet_device_table[0];
        d.flags = keldnet_in_use | keldnet_online;
        d.product = product;
        d.address = node_ip;
        d.firmware = 0x0100;
        const uint8_t mac[6] = {2, 0, 0, 0, 0, 21};
        std::memcpy(d.mac, mac, 6);
        return d;
    }
};

// The image comes from the show heap: when it cannot supply the buffer nothing is loaded, the
// heap's own message says so and the next load takes the image.
TEST_F(KeldnetFirmwareTest, ABufferTheShowHeapRefusesLoadsNothing) {
    write_image(keldnet_product_eight_port, 0x0201,
                keldnet_test_image(keldnet_product_eight_port, 0x0201, identity, std::vector<uint8_t>(1000, 0x5C)));
    fail_next_show_allocations(1);
    EXPECT_EQ(load_keldnet_firmware(keldnet_product_eight_port, 0x0201), 0);
    EXPECT_EQ(last_message(), "E:Out of space for general malloc");
    EXPECT_TRUE(keldnet_upgrade_state.image == nullptr);
    EXPECT_EQ(keldnet_upgrade_state.image_length, 0u);
    EXPECT_EQ(load_keldnet_firmware(keldnet_product_eight_port, 0x0201), 1);
    EXPECT_EQ(keldnet_upgrade_state.image[999], 0x5C);
}

TEST_F(KeldnetFirmwareTest, OnlyAnImageCheckedWholeIsTaken) {
    std::vector<uint8_t> good = keldnet_test_image(keldnet_product_eight_port, 0x0201, identity, std::vector<uint8_t>(1000, 0x5C));
    write_image(keldnet_product_eight_port, 0x0201, good);
    std::vector<uint8_t> damaged = good;
    damaged[40] ^= 0x01;
    write_image(keldnet_product_eight_port, 0x0202, damaged);
    std::vector<uint8_t> unchecked = good;
    unchecked[8] = unchecked[9] = unchecked[10] = unchecked[11] = 0;   // "not scrambled"
    write_image(keldnet_product_eight_port, 0x0203, unchecked);
    std::vector<uint8_t> half = good;
    half[8] = 8;   // only the first two words under the check
    half[9] = half[10] = half[11] = 0;
    write_image(keldnet_product_eight_port, 0x0204, half);

    EXPECT_EQ(load_keldnet_firmware(keldnet_product_eight_port, 0x0201), 1);
    EXPECT_EQ(last_message(), "Loaded firmware version 02.01");
    EXPECT_EQ(keldnet_upgrade_state.image_length, 1004u);
    EXPECT_EQ(keldnet_upgrade_state.image[0], 0x5C);
    for (uint16_t refused : {0x0202, 0x0203, 0x0204}) {
        EXPECT_EQ(load_keldnet_firmware(keldnet_product_eight_port, refused), 0) << std::hex << refused;
        EXPECT_TRUE(keldnet_upgrade_state.image == nullptr);
        EXPECT_EQ(keldnet_upgrade_state.header.product, 0);
    }
    EXPECT_EQ(load_keldnet_firmware(keldnet_product_eight_port, 0x0999), 0);
    EXPECT_EQ(last_message(), "E:File not found");
    // A paged node receives 58 pages of 4096 bytes: an image longer than that would lose its end.
    const size_t pages = (123 - 66 + 1) * 4096;
    write_image(keldnet_product_four_port, 0x0301, keldnet_test_image(keldnet_product_four_port, 0x0301, identity, std::vector<uint8_t>(pages - 4, 0x11)));
    write_image(keldnet_product_four_port, 0x0302, keldnet_test_image(keldnet_product_four_port, 0x0302, identity, std::vector<uint8_t>(pages, 0x11)));
    EXPECT_EQ(load_keldnet_firmware(keldnet_product_four_port, 0x0301), 1);
    EXPECT_EQ(load_keldnet_firmware(keldnet_product_four_port, 0x0302), 0);
}

TEST_F(KeldnetFirmwareTest, AnotherProductsImageIsRefused) {
    write_image(keldnet_product_eight_port, 0x0201,
                keldnet_test_image(keldnet_product_eight_port, 0x0201, identity, std::vector<uint8_t>(64, 1)));
    ASSERT_EQ(load_keldnet_firmware(keldnet_product_eight_port, 0x0201), 1);
    EXPECT_EQ(keldnet_firmware_step(&node(keldnet_product_four_port)), 0);
    EXPECT_EQ(last_message(), "E:The loaded firmware is for a different product");
    EXPECT_EQ(keldnet_upgrade_state.state, 0u);
}

// An eight-port node: 1000 image bytes go as two blocks, the second padded with zeros; each echo
// must match before the next block; the test query's good answer programs the node.
TEST_F(KeldnetFirmwareTest, AnEightPortNodeTakesItsBlocksAndIsProgrammed) {
    REQUIRE_PRIVATE_NETWORK();
    keldnet_settings.ip_address = own_ip;
    keldnet_settings.subnet_mask = inet_addr("255.0.0.0");
    keldnet_settings.wings_and_interfaces = 1;
    set_group_destination(node_ip, peer_ip, peer_port);
    Listener peer("127.0.0.9", peer_port);
    ASSERT_GT(peer.socket, 0);
    ASSERT_EQ(open_keldnet_socket(), 1);
    std::vector<uint8_t> plain_image(1000);
    for (size_t i = 0; i < plain_image.size(); ++i) plain_image[i] = uint8_t(i * 7);
    write_image(keldnet_product_eight_port, 0x0201, keldnet_test_image(keldnet_product_eight_port, 0x0201, identity, plain_image));
    ASSERT_EQ(load_keldnet_firmware(keldnet_product_eight_port, 0x0201), 1);
    ASSERT_EQ(keldnet_firmware_step(&node(keldnet_product_eight_port)), 1);

    EXPECT_EQ(keldnet_firmware_step(nullptr), 1);   // the query
    auto query = peer.take();
    ASSERT_TRUE(query);
    EXPECT_EQ(le32(plain(*query).data() + keldnet_header_size), keldnet_query_guard);
    // Another host's answer moves nothing: only the node being upgraded is heard.
    const uint32_t waiting = keldnet_upgrade_state.state;
    node_says(keldnet_firmware_info, std::vector<uint8_t>(10, 0), keldnet_upgrade_state.target_address ^ 0x01000000u);
    EXPECT_EQ(keldnet_upgrade_state.state, waiting);
    node_says(keldnet_firmware_info, std::vector<uint8_t>(10, 0));
    std::vector<std::vector<uint8_t>> blocks;
    for (int pass = 0; pass < 20 && keldnet_upgrade_state.state != 17; ++pass) {
        keldnet_firmware_step(nullptr);
        if (keldnet_upgrade_state.state != 16) continue;
        auto block = peer.take();
        ASSERT_TRUE(block);
        const std::vector<uint8_t> b = plain(*block);
        ASSERT_EQ(b.size(), keldnet_header_size + 516);
        blocks.push_back(std::vector<uint8_t>(b.begin() + keldnet_header_size, b.end()));
        node_says(keldnet_firmware_echo, blocks.back());   // stored as sent
    }
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(le32(blocks[1].data()), 512u);
    EXPECT_EQ(std::vector<uint8_t>(blocks[0].begin() + 4, blocks[0].end()),
              std::vector<uint8_t>(plain_image.begin(), plain_image.begin() + 512));
    // 1004 bytes (the image and its check word): 492 in the second block, then zeros.
    EXPECT_EQ(blocks[1][4 + 491], keldnet_upgrade_state.image[1003]);
    EXPECT_EQ(blocks[1][4 + 492], 0);
    EXPECT_EQ(blocks[1][4 + 511], 0);

    keldnet_firmware_step(nullptr);   // the test query
    ASSERT_TRUE(peer.take());
    node_says(keldnet_firmware_info, std::vector<uint8_t>(10, 0));
    keldnet_firmware_step(nullptr);   // good: programme
    auto finish = peer.take();
    ASSERT_TRUE(finish);
    EXPECT_EQ(le32(plain(*finish).data() + keldnet_header_size), keldnet_program_guard);
    EXPECT_EQ(last_message(), "Programming device. Please wait.");
    keldnet_firmware_step(nullptr);
    EXPECT_EQ(last_message(), "Device restarted successfully");
    EXPECT_EQ(keldnet_upgrade_state.state, 0u);
    EXPECT_EQ(keldnet_firmware_step(nullptr), 0);
    EXPECT_TRUE(keldnet_upgrade_state.image == nullptr) << "the image is dropped once the upgrade is over";
}

TEST_F(KeldnetFirmwareTest, AWrongEchoEndsAndRepeatedBadChecksGiveUp) {
    write_image(keldnet_product_eight_port, 0x0201,
                keldnet_test_image(keldnet_product_eight_port, 0x0201, identity, std::vector<uint8_t>(100, 3)));
    ASSERT_EQ(load_keldnet_firmware(keldnet_product_eight_port, 0x0201), 1);
    ASSERT_EQ(keldnet_firmware_step(&node(keldnet_product_eight_port)), 1);
    keldnet_firmware_step(nullptr);
    node_says(keldnet_firmware_info, std::vector<uint8_t>(10, 0));
    keldnet_firmware_step(nullptr);
    ASSERT_EQ(keldnet_upgrade_state.state, 16u);
    std::vector<uint8_t> echo(516, 0);
    node_says(keldnet_firmware_echo, echo);   // not what was sent
    EXPECT_EQ(last_message(), "E:Upgrade failed - data does not match.");
    EXPECT_EQ(keldnet_upgrade_state.state, 0u);

    // A check result other than 0 retries with a longer pause, and gives up after the sixth retry.
    ASSERT_EQ(load_keldnet_firmware(keldnet_product_eight_port, 0x0201), 1);
    ASSERT_EQ(keldnet_firmware_step(&node(keldnet_product_eight_port)), 1);
    const std::vector<uint8_t> bad = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int retries = 0;
    for (int round = 0; round < 10 && keldnet_upgrade_state.state != 0; ++round) {
        keldnet_upgrade_state.state = 20;   // as after the blocks and the test query
        node_says(keldnet_firmware_info, bad);
        keldnet_firmware_step(nullptr);
        if (keldnet_upgrade_state.state == 5) ++retries;
    }
    EXPECT_EQ(retries, 6);
    EXPECT_EQ(last_message(), "E:Upgrade failed. Please try disabling DMX outputs and try again");
}

}  // namespace
