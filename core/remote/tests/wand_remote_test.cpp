// The wand remote against a wand of our own on the loopback of a private network: it binds
// 127.0.0.2:4920 beside the console's socket, and every message goes scrambled both ways.
#include "core/remote/wand_remote.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/files/structure_records.h"
#include "core/net/peer_trust.h"
#include "core/programmer/wand_remotes.h"
#include "core/output/tests/private_network.h"
#include "core/show/object_store.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_records.h"

namespace {

constexpr uint32_t opt_enable_remote_control = 125;

struct Received {
    uint16_t type;
    std::vector<uint8_t> payload;
};

std::vector<std::vector<int>> presses;

struct TestWand {
    int socket = -1;
    uint16_t sequence = 0;

    explicit TestWand(const char* address) {
        socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(wand_port);
        a.sin_addr.s_addr = inet_addr(address);
        if (bind(socket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(socket);
            socket = -1;
        }
    }
    ~TestWand() {
        if (socket >= 0) close(socket);
    }

    void send(uint16_t type, const std::vector<uint8_t>& payload) {
        std::vector<uint8_t> bytes(wand_header_size + payload.size());
        std::memcpy(bytes.data() + wand_header_size, payload.data(), payload.size());
        fill_wand_header(bytes.data(), type, sequence++, uint16_t(payload.size()));
        scramble_wand_message(bytes.data(), bytes.size(), uint8_t(0x91 + sequence));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(wand_port);
        to.sin_addr.s_addr = inet_addr("127.0.0.1");
        ASSERT_EQ(sendto(socket, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  ssize_t(bytes.size()));
    }
    // What the console answered to one message (it runs the stage once).
    std::vector<Received> exchange(uint16_t type, const std::vector<uint8_t>& payload) {
        send(type, payload);
        usleep(20000);
        wand_tick();
        return take();
    }
    std::vector<Received> take() {
        std::vector<Received> out;
        pollfd p{socket, POLLIN, 0};
        while (poll(&p, 1, 50) == 1) {
            uint8_t bytes[wand_receive_capacity];
            const ssize_t n = recv(socket, bytes, sizeof bytes, 0);
            WandMessage m;
            if (n > 0 && decode_wand_message(bytes, size_t(n), &m))
                out.push_back({m.type, std::vector<uint8_t>(m.payload, m.payload + m.payload_length)});
        }
        return out;
    }
};

std::vector<uint8_t> words(std::initializer_list<uint16_t> list, const char* text = nullptr) {
    std::vector<uint8_t> out;
    for (uint16_t w : list) {
        out.push_back(uint8_t(w));
        out.push_back(uint8_t(w >> 8));
    }
    if (text) out.insert(out.end(), text, text + std::strlen(text) + 1);
    return out;
}

std::vector<uint16_t> types(const std::vector<Received>& list) {
    std::vector<uint16_t> out;
    for (const Received& r : list) out.push_back(r.type);
    return out;
}

class WandRemoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!enter_private_network(why)) GTEST_SKIP() << why;
        reset_wand_remote();
        reset_peer_trust();
        reset_subsystem_hooks();
        allow_peer(inet_addr("127.0.0.2"));
        set_setup_value(opt_enable_remote_control, 1);
        set_command_line_text("");
        presses.clear();
        set_subsystem_hook(SubsystemHook::exec_item_press, [](const HookArgs& a) {
            presses.push_back({a.a, a.b, a.c});
            return 1;
        });
        set_subsystem_hook(SubsystemHook::exec_item_release, [](const HookArgs&) { return 1; });
        // Grid 3: two rows of 24, "Chase" running in grid cell 25.
        clear_exec_grids();
        exec_grid_table[3] = new_exec_grid(3, 2, 24);
        ExecGridItem* chase = new_exec_grid_item(25);
        std::snprintf(chase->name, sizeof chase->name, "Chase");
        exec_grid_table[3]->cells[25] = chase;
        set_wand_cell_word_source([](uint16_t, uint32_t cell) { return uint16_t(cell == 25 ? 1 : 0); });
        wand_tick();
    }
    void TearDown() override {
        set_setup_text_value(opt_wand_key, "");
        set_setup_text_value(opt_wireless_key, "");
        reset_wand_remote();
        reset_peer_trust();
        reset_subsystem_hooks();
        set_wand_cell_word_source(nullptr);
        clear_exec_grids();
    }
};

TEST_F(WandRemoteTest, OnlyAHelloWithTheWandKeyRegistersTheWand) {
    TestWand wand("127.0.0.2");
    ASSERT_GE(wand.socket, 0);
    set_setup_text_value(opt_wand_key, "wand-key");
    set_setup_text_value(opt_wireless_key, "wifi-key");
    EXPECT_TRUE(wand.exchange(wand_hello, words({0, 0}, "wrong")).empty());
    // The wireless network's key is not the wand's.
    EXPECT_TRUE(wand.exchange(wand_hello, words({0, 0}, "wifi-key")).empty());
    EXPECT_EQ(wand_remote_table[0].id, 0);
    // Nothing but a hello is obeyed from a wand that has not been let in.
    EXPECT_TRUE(wand.exchange(wand_exec_page_request, words({3, 0})).empty());
    EXPECT_TRUE(wand.exchange(wand_exec_button, words({21, 1})).empty());
    EXPECT_TRUE(presses.empty());

    const std::vector<Received> answer = wand.exchange(wand_hello, words({0, 0}, "wand-key"));
    ASSERT_EQ(types(answer), (std::vector<uint16_t>{wand_hello_answer, wand_status}));
    EXPECT_EQ(answer[0].payload.size(), 20u);
    EXPECT_EQ(wand_remote_table[0].id, int32_t(inet_addr("127.0.0.2")));
}

TEST_F(WandRemoteTest, ASenderThatIsNotTrustedGetsNothing) {
    TestWand stranger("127.0.0.3");
    ASSERT_GE(stranger.socket, 0);
    EXPECT_TRUE(stranger.exchange(wand_hello, words({0, 0}, "")).empty());
    EXPECT_EQ(wand_remote_table[0].id, 0);
}

TEST_F(WandRemoteTest, ExecButtonsOfAWideGridPressTheGridsOwnCell) {
    TestWand wand("127.0.0.2");
    ASSERT_GE(wand.socket, 0);
    wand.exchange(wand_hello, words({0, 0}, ""));
    const std::vector<Received> page = wand.exchange(wand_exec_page_request, words({3, 0}));
    ASSERT_GE(page.size(), 2u);
    ASSERT_EQ(page[0].type, wand_exec_page);
    ASSERT_EQ(page[0].payload.size(), 826u);
    EXPECT_EQ(page[0].payload[6], 20);   // 24 columns show as 20
    EXPECT_EQ(page[0].payload[8], 2);
    // Wand cell 21 (second row, second cell) holds grid cell 25.
    EXPECT_EQ(page[0].payload[26 + 2 * 21], 1);
    ASSERT_EQ(page[1].type, wand_exec_names);
    // Names from offset 10, one per wand cell: the 22nd is the chase's.
    const char* name = reinterpret_cast<const char*>(page[1].payload.data() + 10);
    for (int i = 0; i < 21; ++i) name += std::strlen(name) + 1;
    EXPECT_STREQ(name, "Chase");

    wand.exchange(wand_exec_button, words({21, 1}));
    EXPECT_EQ(presses, (std::vector<std::vector<int>>{{27, 3, 25}}));
}

TEST_F(WandRemoteTest, StatusIsPushedOnlyWhenItChangesAndCarriesNoOldBytes) {
    TestWand wand("127.0.0.2");
    ASSERT_GE(wand.socket, 0);
    wand.exchange(wand_hello, words({0, 0}, ""));
    EXPECT_EQ(send_wand_status(false), 0);
    EXPECT_TRUE(wand.take().empty());
    set_command_line_text("1 THRU 4");
    EXPECT_EQ(send_wand_status(false), 1);
    const std::vector<Received> status = wand.take();
    ASSERT_EQ(types(status), (std::vector<uint16_t>{wand_status}));
    EXPECT_STREQ(reinterpret_cast<const char*>(status[0].payload.data() + 16), " \n1 THRU 4");
    // A grid the console does not have: an empty page, none of the status bytes in it.
    const std::vector<Received> empty = wand.exchange(wand_exec_page_request, words({9, 0}));
    ASSERT_FALSE(empty.empty());
    ASSERT_EQ(empty[0].type, wand_exec_page);
    for (uint8_t b : empty[0].payload) ASSERT_EQ(b, 0);
}

TEST(WandMessage, DamagedDatagramsAreRefused) {
    std::vector<uint8_t> bytes(wand_header_size + 4);
    fill_wand_header(bytes.data(), wand_key, 1, 4);
    scramble_wand_message(bytes.data(), bytes.size(), 0x42);
    WandMessage m;
    std::vector<uint8_t> copy = bytes;
    EXPECT_TRUE(decode_wand_message(copy.data(), copy.size(), &m));
    EXPECT_EQ(m.type, wand_key);
    // Cut short, so the payload length runs past the end.
    copy = bytes;
    EXPECT_FALSE(decode_wand_message(copy.data(), copy.size() - 1, &m));
    copy = bytes;
    copy[2] ^= 0x10;
    EXPECT_FALSE(decode_wand_message(copy.data(), copy.size(), &m));
    EXPECT_FALSE(decode_wand_message(copy.data(), 10, &m));
}

}  // namespace
