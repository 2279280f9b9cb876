// The wand remote against a wand of our own on the loopback of a private network: it binds
// 127.0.0.2:4920 beside the console's socket, and every message goes scrambled both ways.
#include "core/remote/wand_remote.h"
#include "core/platform/tests/test_waits.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/key_codes.h"
#include "core/input/key_sources.h"
#include "core/show/channel_slots.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/files/structure_records.h"
#include "core/net/peer_trust.h"
#include "core/programmer/wand_remotes.h"
#include "core/remote/wand_windows.h"
#include "core/output/tests/private_network.h"
#include "core/show/object_store.h"
#include "core/show/password_hash.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_records.h"

namespace {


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
        if (!payload.empty()) std::memcpy(bytes.data() + wand_header_size, payload.data(), payload.size());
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
        EXPECT_TRUE(test_waits::wait_readable(wand_socket_handle()));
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
        set_setup_value(opt_ip_address, inet_addr("127.0.0.1"));   // the wand port is taken on its device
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
        set_setup_value(opt_wireless_encryption, 0);
        set_setup_text_value(opt_wireless_key, "");
        reset_wand_remote();
        reset_peer_trust();
        reset_subsystem_hooks();
        set_wand_cell_word_source(nullptr);
        clear_exec_grids();
    }
};

std::vector<std::string> wand_log;
void keep_wand_line(bool, const char* format, va_list args) {
    char line[200];
    std::vsnprintf(line, sizeof line, format, args);
    wand_log.push_back(line);
}

// The wand stage tries to open the port on every pass: a port that cannot be opened says so
// once, not thirty times a second into the log.
TEST_F(WandRemoteTest, APortThatCannotOpenIsLoggedOnce) {
    close_wand_socket();
    // The port taken by a socket that shares it with nobody.
    const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(wand_port);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    wand_log.clear();
    set_console_log_mirror(&keep_wand_line);
    EXPECT_EQ(open_wand_socket(), 0);
    EXPECT_EQ(open_wand_socket(), 0);
    set_console_log_mirror(nullptr);
    close(holder);
    EXPECT_EQ(std::count(wand_log.begin(), wand_log.end(), "Wand UDP failed to open"), 1);
}

TEST_F(WandRemoteTest, OnlyAHelloWithTheWirelessKeyRegistersTheWand) {
    TestWand wand("127.0.0.2");
    ASSERT_GE(wand.socket, 0);
    set_setup_value(opt_wireless_encryption, 3);
    set_setup_text_value(opt_wireless_key, "wand-key");
    EXPECT_TRUE(wand.exchange(wand_hello, words({0, 0}, "wrong")).empty());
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

// The wand port is taken on every local address: a console whose "IP address" no device holds
// still hears a wand on the loopback.
TEST_F(WandRemoteTest, TheWandPortOpensWhateverTheConsolesAddress) {
    reset_wand_remote();
    set_setup_value(opt_ip_address, inet_addr("10.99.99.99"));
    wand_tick();
    ASSERT_GT(wand_socket_handle(), 0);
    TestWand wand("127.0.0.2");
    EXPECT_EQ(types(wand.exchange(wand_hello, words({0, 0}, ""))),
              (std::vector<uint16_t>{wand_hello_answer, wand_status}));
}

// The key is asked for only in the console's own encryption mode (3), and then compared without
// regard to case; it is kept as a hash, never as typed.
TEST_F(WandRemoteTest, AHelloIsAnsweredByTheWirelessKeyInTheConsolesOwnMode) {
    struct Case {
        uint32_t encryption;
        const char* key;
        const char* offered;
        bool answered;
    };
    const Case cases[] = {
        {3, "Wand-Key", "wAND-kEY", true}, {3, "Wand-Key", "wand-key", true}, {3, "Wand-Key", "wrong", false},
        {3, "Wand-Key", "", false},        {3, "", "anything", true},         {2, "Wand-Key", "wrong", true},
        {0, "Wand-Key", "", true},
    };
    TestWand wand("127.0.0.2");
    ASSERT_GE(wand.socket, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.encryption) + " '" + c.key + "' offered '" + c.offered + "'");
        for (WandRemoteEntry& r : wand_remote_table) r = WandRemoteEntry{};
        set_setup_value(opt_wireless_encryption, c.encryption);
        set_setup_text_value(opt_wireless_key, c.key);
        const std::vector<Received> answer = wand.exchange(wand_hello, words({0, 0}, c.offered));
        if (c.answered)
            EXPECT_EQ(types(answer), (std::vector<uint16_t>{wand_hello_answer, wand_status}));
        else
            EXPECT_TRUE(answer.empty());
        EXPECT_EQ(wand_remote_table[0].id != 0, c.answered);
        if (c.key[0]) {
            const std::string kept = setup_text_value(opt_wireless_key);
            EXPECT_EQ(kept.find(c.key), std::string::npos) << kept;
            EXPECT_TRUE(is_password_hash(kept.c_str())) << kept;
        }
    }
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

// A wand that shows no grid still gets its (empty) exec page back for a button.
TEST_F(WandRemoteTest, AButtonOfAWandWithoutAGridGetsAnEmptyPageBack) {
    TestWand wand("127.0.0.2");
    ASSERT_GE(wand.socket, 0);
    wand.exchange(wand_hello, words({0, 0}, ""));
    ASSERT_EQ(get_wand_remote_value(int32_t(inet_addr("127.0.0.2"))), 0);
    const std::vector<Received> page = wand.exchange(wand_exec_button, words({21, 1}));
    ASSERT_FALSE(page.empty()) << "the wand hears back";
    ASSERT_EQ(page[0].type, wand_exec_page);
    EXPECT_EQ(page[0].payload[6], 0) << "no columns";
    EXPECT_EQ(page[0].payload[8], 0) << "no rows";
}

// A page-link item turns only the wand to its grid; nothing is pressed.
TEST_F(WandRemoteTest, APageLinkButtonTurnsTheWandToItsGrid) {
    exec_grid_table[4] = new_exec_grid(4, 1, 2);
    set_subsystem_hook(SubsystemHook::exec_page_item_target, [](const HookArgs& a) { return a.a == 3 && a.b == 25 ? 4 : 0; });
    TestWand wand("127.0.0.2");
    ASSERT_GE(wand.socket, 0);
    wand.exchange(wand_hello, words({0, 0}, ""));
    wand.exchange(wand_exec_page_request, words({3, 0}));
    const std::vector<Received> page = wand.exchange(wand_exec_button, words({21, 1}));
    EXPECT_TRUE(presses.empty());
    ASSERT_FALSE(page.empty());
    ASSERT_EQ(page[0].type, wand_exec_page);
    EXPECT_EQ(page[0].payload[4], 4) << "the page of grid 4 follows";
    EXPECT_EQ(get_wand_remote_value(int32_t(inet_addr("127.0.0.2"))), 4);
}

// A page request for grid 1 keeps the grid the wand shows; a wand that shows none gets grid 1.
TEST_F(WandRemoteTest, APageRequestForGridOneKeepsTheWandsGridOrTakesGridOne) {
    exec_grid_table[1] = new_exec_grid(1, 1, 4);
    TestWand wand("127.0.0.2");
    ASSERT_GE(wand.socket, 0);
    wand.exchange(wand_hello, words({0, 0}, ""));
    std::vector<Received> page = wand.exchange(wand_exec_page_request, words({1, 0}));
    ASSERT_FALSE(page.empty());
    ASSERT_EQ(page[0].type, wand_exec_page);
    EXPECT_EQ(page[0].payload[4], 1);
    EXPECT_EQ(page[0].payload[6], 4) << "grid 1's columns";
    EXPECT_EQ(get_wand_remote_value(int32_t(inet_addr("127.0.0.2"))), 1);
    wand.exchange(wand_exec_page_request, words({3, 0}));
    page = wand.exchange(wand_exec_page_request, words({1, 0}));
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page[0].payload[4], 3) << "the grid the wand shows stays";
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
    // A new legend on encoder button 407 pushes the status again with bit 31, to ask the wand to
    // read its attribute names afresh; an unchanged one pushes nothing.
    static const char* legend = "Pan";
    set_subsystem_hook(SubsystemHook::soft_button_legend, [](const HookArgs& a) {
        if (a.a == 407 && a.out) std::snprintf(a.out, a.out_size, "%s", legend);
        return 1;
    });
    EXPECT_EQ(send_wand_status(false), 1);
    std::vector<Received> pushed = wand.take();
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_TRUE(pushed[0].payload[3] & 0x80);
    EXPECT_EQ(send_wand_status(false), 0);
    legend = "Tilt";
    EXPECT_EQ(send_wand_status(false), 1);
    pushed = wand.take();
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_TRUE(pushed[0].payload[3] & 0x80);
    set_subsystem_hook(SubsystemHook::soft_button_legend, nullptr);
    send_wand_status(false);
    wand.take();
    // A grid the console does not have: an empty page, none of the status bytes in it.
    const std::vector<Received> empty = wand.exchange(wand_exec_page_request, words({9, 0}));
    ASSERT_FALSE(empty.empty());
    ASSERT_EQ(empty[0].type, wand_exec_page);
    for (uint8_t b : empty[0].payload) ASSERT_EQ(b, 0);
}

uint32_t status_bits(const Received& r) {
    return uint32_t(r.payload[0]) | uint32_t(r.payload[1]) << 8 | uint32_t(r.payload[2]) << 16 | uint32_t(r.payload[3]) << 24;
}

// Beside the command mode the status carries the console's key and prompt states, one bit each.
TEST_F(WandRemoteTest, TheStatusCarriesTheKeyAndPromptStates) {
    TestWand wand("127.0.0.2");
    ASSERT_GE(wand.socket, 0);
    wand.exchange(wand_hello, words({0, 0}, ""));
    struct Case {
        void (*set)();
        void (*unset)();
        uint32_t bit;
    } cases[] = {
        {[] { set_key_down(key_shift, 1); }, [] { set_key_down(key_shift, 0); }, 8},
        {[] { post_command_line_message("Delete cue 3.  Are you sure?", false); }, [] { clear_command_line_message(); }, 0x100},
        {[] { desk_locked = true; }, [] { desk_locked = false; }, 1},
        {[] { post_command_line_message("No such cue", true); }, [] { clear_command_line_message(); }, 0x40},
        {[] { set_command_line_text("12"); }, [] { set_command_line_text(""); }, 2},
    };
    for (const Case& c : cases) {
        c.set();
        send_wand_status(true);
        const std::vector<Received> on = wand.take();
        c.unset();
        send_wand_status(true);
        const std::vector<Received> off = wand.take();
        ASSERT_EQ(on.size(), 1u) << c.bit;
        ASSERT_EQ(off.size(), 1u) << c.bit;
        EXPECT_EQ(status_bits(on[0]) & 0xffff, c.bit) << std::hex << c.bit;
        EXPECT_EQ(status_bits(off[0]) & 0xffff, 0u) << std::hex << c.bit;
    }
}

// Any change of the selected heads pushes the status, flagged by bit 31: another head in the
// selection as well as another count or first head.
TEST_F(WandRemoteTest, AnotherSelectionOfTheSameSizeAndFirstHeadPushesTheStatus) {
    TestWand wand("127.0.0.2");
    ASSERT_GE(wand.socket, 0);
    wand.exchange(wand_hello, words({0, 0}, ""));
    ChannelSlot first{}, second{}, other{};
    first.channel = 1, second.channel = 5, other.channel = 9;
    ChannelSlot* const kept = selected_head_list.first;
    selected_head_list.first = &first;
    first.next_selected = &second;
    send_wand_status(true);
    wand.take();
    EXPECT_EQ(send_wand_status(false), 0);
    first.next_selected = &other;
    const int pushed = send_wand_status(false);
    const std::vector<Received> status = wand.take();
    selected_head_list.first = kept;
    EXPECT_EQ(pushed, 1);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_TRUE(status_bits(status[0]) & 0x80000000u);
}

// A window of 300 items of three long texts, the "Patch" window, 2 views, on the console.
struct FakeWindows {
    static inline std::vector<std::string> calls;
    static WandWindowSource source() {
        WandWindowSource s;
        s.state = [](int window, WandWindowState* out) {
            if (window != 3) return false;
            out->title_word = 1;
            out->item_count = 300;
            out->columns = 3;
            out->column_titles = {"Head", "X", "Address"};
            out->title_widths = {40, 4, 60};
            out->view_count = 2;
            return true;
        };
        s.item = [](int, uint32_t item, WandWindowItem* out) {
            out->value = uint16_t(item);
            for (std::string& t : out->text) t = "item " + std::to_string(item) + std::string(40, 'x');
            return true;
        };
        s.scroll_to = [](int window, uint32_t item) {
            calls.push_back("scroll " + std::to_string(window) + " " + std::to_string(item));
            return 1;
        };
        s.enter = [](int window) {
            calls.push_back("enter " + std::to_string(window) + " " + command_line_text);
            return 1;
        };
        s.open = [](int window) {
            calls.push_back("open " + std::to_string(window));
            return 1;
        };
        s.set_view = [](int window, int view) {
            calls.push_back("view " + std::to_string(window) + " " + std::to_string(view));
            return 1;
        };
        s.current_window = [] { return 3; };
        return s;
    }
};

uint16_t word_at(const std::vector<uint8_t>& p, size_t offset) { return uint16_t(p[offset] | p[offset + 1] << 8); }

TEST_F(WandRemoteTest, AWandBrowsesTheConsoleWindows) {
    TestWand wand("127.0.0.2");
    ASSERT_GE(wand.socket, 0);
    FakeWindows::calls.clear();
    set_wand_window_source(FakeWindows::source());
    wand.exchange(wand_hello, words({0, 0}, ""));

    const std::vector<Received> list = wand.exchange(wand_window_list_request, {});
    ASSERT_EQ(types(list), (std::vector<uint16_t>{wand_window_list}));
    ASSERT_EQ(list[0].payload.size(), 1310u);
    EXPECT_EQ(word_at(list[0].payload, 4), 43);
    EXPECT_EQ(word_at(list[0].payload, 6), 3);
    EXPECT_EQ(word_at(list[0].payload, 8), 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(list[0].payload.data() + 10 + 20 * 3), "Patch");
    EXPECT_STREQ(reinterpret_cast<const char*>(list[0].payload.data() + 10 + 20 * 38), "Stage Plot");
    EXPECT_STREQ(reinterpret_cast<const char*>(list[0].payload.data() + 1010 + 20), "View 2");

    // State, columns (the narrow one untitled) and every item asked for, in records that never
    // overrun a message.
    const std::vector<Received> shown = wand.exchange(wand_window_request, words({0, 3, 290, 50}));
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0].type, wand_window_state);
    EXPECT_EQ(shown[0].payload.size(), 324u);
    EXPECT_EQ(word_at(shown[0].payload, 4), 3);
    EXPECT_EQ(word_at(shown[0].payload, 318), 3);
    ASSERT_EQ(shown[1].type, wand_window_columns);
    EXPECT_EQ(word_at(shown[1].payload, 2), 3);
    const char* title = reinterpret_cast<const char*>(shown[1].payload.data() + 4);
    EXPECT_STREQ(title, "Head");
    EXPECT_STREQ(title + 5, "");
    EXPECT_STREQ(title + 6, "Address");
    std::vector<uint16_t> items;
    for (size_t i = 2; i < shown.size(); ++i) {
        ASSERT_EQ(shown[i].type, wand_window_items);
        size_t at = 4;
        for (uint16_t r = 0; r < word_at(shown[i].payload, 2); ++r) {
            ASSERT_LE(at + 4, shown[i].payload.size());
            items.push_back(word_at(shown[i].payload, at));
            at += word_at(shown[i].payload, at + 2);
            ASSERT_LE(at, shown[i].payload.size());
        }
    }
    std::vector<uint16_t> wanted;
    for (uint16_t i = 290; i < 300; ++i) wanted.push_back(i);
    EXPECT_EQ(items, wanted);
    const std::vector<Received> many = wand.exchange(wand_window_items_request, words({0, 3, 0, 60}));
    EXPECT_GT(many.size(), 1u);

    // Picking item 7 with a text types it and presses Enter; a browse only scrolls; item 300 is
    // past the end; a command opens the window or switches its view.
    wand.exchange(wand_window_select_message, words({0, 3, 7, 0}, "12"));
    wand.exchange(wand_window_select_message, words({0, 3, 9, 1}, "99"));
    wand.exchange(wand_window_select_message, words({0, 3, 300, 0}, "5"));
    wand.exchange(wand_window_command_message, words({1, 3}));
    wand.exchange(wand_window_command_message, words({0, 3, 1}));
    wand.exchange(wand_window_request, words({0, 43}));
    EXPECT_EQ(FakeWindows::calls,
              (std::vector<std::string>{"scroll 3 7", "enter 3 12", "scroll 3 9", "open 3", "view 3 1"}));
    set_wand_window_source(WandWindowSource{});
}

TEST_F(WandRemoteTest, ExecFadersTypeTheirLevelForThePress) {
    TestWand wand("127.0.0.2");
    ASSERT_GE(wand.socket, 0);
    static std::vector<std::string> typed;
    typed.clear();
    set_subsystem_hook(SubsystemHook::exec_item_press, [](const HookArgs& a) {
        typed.push_back(std::to_string(a.c) + ":" + command_line_text);
        return 1;
    });
    wand.exchange(wand_hello, words({0, 0}, ""));
    wand.exchange(wand_exec_page_request, words({3, 0}));
    struct Case {
        uint16_t type, level;
        const char* typed;
    };
    for (const Case& c : {Case{wand_exec_fader, 255, "25:100"}, Case{wand_exec_fader, 250, "25:100"},
                          Case{wand_exec_fader, 128, "25:50"}, Case{wand_exec_fader, 7, "25:0"},
                          Case{wand_exec_encoder, uint16_t(-0x0300), "25:3"}}) {
        typed.clear();
        wand.exchange(c.type, words({21, 0, c.level}));
        EXPECT_EQ(typed, (std::vector<std::string>{c.typed})) << c.level;
        EXPECT_STREQ(command_line_text, "");
    }
    // A cell with no item presses nothing.
    typed.clear();
    wand.exchange(wand_exec_fader, words({0, 0, 200}));
    EXPECT_TRUE(typed.empty());
}

// What the pressed item says stays on the command line; only the typed level goes.
TEST_F(WandRemoteTest, AnExecFadersPressKeepsWhatTheItemSaid) {
    TestWand wand("127.0.0.2");
    ASSERT_GE(wand.socket, 0);
    set_subsystem_hook(SubsystemHook::exec_item_press, [](const HookArgs&) {
        show_message("No Cue Stack on current playback", true);
        return 1;
    });
    wand.exchange(wand_hello, words({0, 0}, ""));
    wand.exchange(wand_exec_page_request, words({3, 0}));
    for (uint16_t type : {wand_exec_fader, wand_exec_encoder}) {
        clear_message();
        wand.exchange(type, words({21, 0, 128}));
        EXPECT_EQ(current_command_line_message().text, "No Cue Stack on current playback") << type;
        EXPECT_STREQ(command_line_text, "") << type;
    }
}

// A grid change reaches every wand heard lately: its grid's page, or the empty page while it
// shows no grid; a wand not heard lately gets nothing.
TEST_F(WandRemoteTest, AnExecGridChangeResendsThePageOfEveryWandHeardLately) {
    TestWand shows("127.0.0.2");
    ASSERT_GE(shows.socket, 0);
    shows.exchange(wand_hello, words({0, 0}, ""));
    EXPECT_EQ(send_wand_exec_pages(), 1) << "a wand without a grid";
    const std::vector<Received> empty = shows.take();
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].type, wand_exec_page);
    EXPECT_EQ(word_at(empty[0].payload, 6), 0) << "no columns";
    EXPECT_EQ(word_at(empty[0].payload, 8), 0) << "no rows";
    shows.exchange(wand_exec_page_request, words({3, 0}));
    EXPECT_EQ(send_wand_exec_pages(), 1);
    const std::vector<Received> again = shows.take();
    ASSERT_GE(again.size(), 2u);
    EXPECT_EQ(again[0].type, wand_exec_page);
    EXPECT_EQ(again[0].payload[4], 3);
    EXPECT_EQ(again[1].type, wand_exec_names);
    // Not heard for longer than the presence time: left alone.
    wand_remote_table[0].last_heard = engine::engine_tick.load() - wand_present_ticks - 1;
    EXPECT_EQ(send_wand_exec_pages(), 0);
}

TEST_F(WandRemoteTest, AttributeNamesComeInTheEncoderPairs) {
    TestWand wand("127.0.0.2");
    ASSERT_GE(wand.socket, 0);
    wand.exchange(wand_hello, words({0, 0}, ""));
    const std::vector<Received> names = wand.exchange(wand_attribute_names_request, words({0, 0}));
    ASSERT_FALSE(names.empty());
    ASSERT_EQ(names[0].type, wand_attribute_names);
    ASSERT_EQ(names[0].payload.size(), 1286u);
    const std::vector<uint8_t>& p = names[0].payload;
    EXPECT_EQ(word_at(p, 4), 64);
    EXPECT_EQ(word_at(p, 6 + 4 * 4), 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(p.data() + 262 + 16 * 4), "Pan");
    EXPECT_STREQ(reinterpret_cast<const char*>(p.data() + 262 + 16 * 5), "Tilt");
    // The reserved attribute is no attribute.
    EXPECT_EQ(word_at(p, 6 + 4 * 63), 0xffff);
    EXPECT_STREQ(reinterpret_cast<const char*>(p.data() + 262 + 16 * 63), "");
    // The status follows, forced.
    EXPECT_EQ(names.back().type, wand_status);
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
