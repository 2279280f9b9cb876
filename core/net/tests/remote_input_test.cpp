#include "core/net/remote_input.h"

#include "core/input/base_task.h"
#include "core/input/key_codes.h"
#include "core/input/key_layouts.h"
#include "core/input/key_sources.h"
#include "core/input/panel_devices.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/comms_dispatch.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/peer_trust.h"
#include "core/net/remote_windows.h"
#include "core/net/window_blocks.h"
#include "core/platform/socket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Posted {
    int window, message, param;
    bool operator==(const Posted& o) const { return window == o.window && message == o.message && param == o.param; }
};
std::vector<Posted> posted;

const uint32_t client_ip = make_ipv4(127, 10, 0, 2);

struct RemoteInputTest : ::testing::Test {
    void SetUp() override {
        reset_setup_values();
        reset_peer_trust();
        reset_comms_links();
        alloc_comms_buffers();
        reset_subsystem_hooks();
        posted.clear();
        set_subsystem_hook(SubsystemHook::post_window_message, [](const HookArgs& a) {
            // Commands by their code, pointer messages by their place (the parameter).
            posted.push_back({a.a, a.b, a.b == 273 ? a.c : a.d});
            return 1;
        });
        comms_links[0].ip = client_ip;
        comms_links[0].peer_version = 10;
    }
    void TearDown() override {
        comms_links[0] = CommsLink{};
        reset_comms_links();
        reset_subsystem_hooks();
        reset_peer_trust();
        reset_setup_values();
    }
    void arrive(const RemoteInput& in) {
        uint8_t m[remote_input_size];
        stamp_comms_header(m, remote_input_size);
        build_remote_input(m, in, 77);
        dispatch_comms_message(0, m, remote_input_size);
    }
};

TEST(RemoteInputCodec, FieldsSurviveTheScrambleWhateverTheFiller) {
    const RemoteInput in{215, remote_mouse, 0x1234, 0xfedc, 2};
    uint8_t a[remote_input_size] = {}, b[remote_input_size] = {};
    build_remote_input(a, in, 1);
    build_remote_input(b, in, 2);
    EXPECT_NE(std::memcmp(a + 12, b + 12, 20), 0);   // the filler differs
    for (const uint8_t* m : {a, b}) {
        RemoteInput out;
        ASSERT_TRUE(read_remote_input(m, remote_input_size, out));
        EXPECT_EQ(out.target, 215);
        EXPECT_EQ(out.kind, remote_mouse);
        EXPECT_EQ(out.code, 0x1234);
        EXPECT_EQ(out.second, 0xfedc);
        EXPECT_EQ(out.third, 2);
    }
    RemoteInput out;
    EXPECT_FALSE(read_remote_input(a, remote_input_size - 1, out));
}

TEST(RemoteInputCodec, OldPeerIdsAreTranslatedBack) {
    const uint16_t cases[][2] = {{39, 39}, {40, 100}, {49, 109}, {50, 200}, {61, 211}, {62, 240},
                                 {71, 249}, {72, 270}, {79, 277}, {80, 290}, {290, 500}};
    for (const auto& c : cases) EXPECT_EQ(input_id_from_old_peer(c[0]), c[1]) << c[0];
}

TEST_F(RemoteInputTest, ATrustedClientsMouseAndButtonsReachTheWindows) {
    set_setup_value(125, 1);   // "Enable remote control"
    ASSERT_TRUE(allow_peer(client_ip));
    arrive({7, remote_mouse, 30, 40, 1});
    arrive({7, remote_mouse, 30, 41, 0});
    arrive({210, remote_button, 1, 0, 0});
    arrive({1, remote_go_pause, 1, 0, 3});
    // A press or release in a window that is not the current one opens and focuses it first.
    EXPECT_EQ(posted, (std::vector<Posted>{{7, 273, 302}, {7, 513, 30 << 16 | 40}, {7, 273, 302}, {7, 514, 30 << 16 | 41},
                                           {210, 513, 1 << 16}, {102, 513, 0}}));
    // In the current window, or with no window (109), the pointer goes straight in.
    posted.clear();
    set_subsystem_hook(SubsystemHook::current_window_id, [](const HookArgs&) { return 7; });
    arrive({7, remote_mouse, 30, 40, 1});
    arrive({7, remote_mouse, 30, 41, 0});
    arrive({109, remote_mouse, 30, 41, 0});
    EXPECT_EQ(posted, (std::vector<Posted>{{7, 513, 30 << 16 | 40}, {7, 514, 30 << 16 | 41}, {109, 514, 30 << 16 | 41}}));
}

// A client's main and wing faders move this console's faders and show on its on-screen panel,
// a wing fader at its place among all wings' faders.
TEST_F(RemoteInputTest, AClientsFadersShowOnTheOnScreenPanel) {
    set_setup_value(125, 1);
    ASSERT_TRUE(allow_peer(client_ip));
    static std::vector<std::string> shown;
    shown.clear();
    set_subsystem_hook(SubsystemHook::set_panel_button_state, [](const HookArgs& a) {
        shown.push_back("main " + std::to_string(a.a) + "=" + std::to_string(a.b));
        return 0;
    });
    set_subsystem_hook(SubsystemHook::set_panel_fader_value, [](const HookArgs& a) {
        shown.push_back("wing " + std::to_string(a.a) + "=" + std::to_string(a.b));
        return 0;
    });
    arrive({10, remote_main_fader, 3, 120, 0});
    arrive({10, remote_wing_fader, 5, 200, 2});   // fader 5 of wing 2
    EXPECT_EQ(shown, (std::vector<std::string>{"main 3=120", "wing 53=200"}));
}

// A button value from a client (a remote remote-input kind 3, or another program's window action
// kind 3 on soft button id + 198) becomes the button's value and its window is told; a negative
// value keeps its sign.
TEST_F(RemoteInputTest, AButtonValueSetsTheButton) {
    set_setup_value(125, 1);
    ASSERT_TRUE(allow_peer(client_ip));
    static std::vector<std::pair<int, int>> turns;
    turns.clear();
    set_subsystem_hook(SubsystemHook::set_soft_button_value, [](const HookArgs& a) {
        turns.emplace_back(a.a, a.b);
        return 1;
    });
    arrive({402, remote_button_value, uint16_t(int16_t(-3)), 0, 0});
    uint8_t m[20] = {};
    stamp_comms_header(m, 20);
    put_u16(m + 8, comms_window_action);
    put_u16(m + 10, 4);
    put_u16(m + 12, 3);
    put_u16(m + 16, 5);
    dispatch_comms_message(0, m, 20);
    EXPECT_EQ(turns, (std::vector<std::pair<int, int>>{{402, -3}, {202, 5}}));
    EXPECT_EQ(posted, (std::vector<Posted>{{402, 273, 305}, {202, 273, 305}}));
}

TEST(RemoteInputCodec, TheBuiltInWingNumbersItsEncoderButtonsAndSoftKeysTheOtherWayRound) {
    const uint16_t buttons[][2] = {{399, 399}, {400, 407}, {403, 404}, {407, 400}, {408, 408}, {210, 210}};
    for (const auto& c : buttons) EXPECT_EQ(builtin_wing_button(c[0]), c[1]) << c[0];
    const uint16_t keys[][2] = {{136, 136}, {137, 156}, {140, 153}, {141, 141}, {153, 140}, {156, 137}, {157, 157}};
    for (const auto& c : keys) EXPECT_EQ(builtin_wing_key(c[0]), c[1]) << c[0];
}

// On the built-in wing layout a client's encoder button is the panel's own only when the client
// says it numbers them so.
TEST_F(RemoteInputTest, OnTheBuiltInWingAClientsButtonsAreRenumberedUnlessItNumbersThemSo) {
    set_setup_value(125, 1);
    ASSERT_TRUE(allow_peer(client_ip));
    static int panel_mode = 12;
    set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return panel_mode; });
    const struct {
        int mode;
        uint16_t flags;
        int window;
    } cases[] = {{12, 0, 401}, {16, 0, 406}, {16, link_own_numbering, 401}, {18, 0, 406}};
    for (const auto& c : cases) {
        panel_mode = c.mode;
        comms_links[0].link_flags = c.flags;
        posted.clear();
        arrive({401, remote_button, 1, 0, 0});
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].window, c.window) << c.mode << " " << c.flags;
    }
}

// A client's pointer on a pop-up dialog (windows 100 and 105-108) is mapped through the dialog's
// input transform first; on any other window it goes as it came.
TEST_F(RemoteInputTest, APointerOnADialogGoesThroughItsInputTransform) {
    set_setup_value(125, 1);
    ASSERT_TRUE(allow_peer(client_ip));
    remote_window_hooks().map_dialog_pointer = [](uint16_t& y, uint16_t& x) {
        x = uint16_t(x * 2);
        y = uint16_t(y * 1080 / 600);
    };
    const struct {
        uint16_t window;
        int param;
    } cases[] = {{100, 972 << 16 | 800}, {105, 972 << 16 | 800}, {106, 972 << 16 | 800}, {108, 972 << 16 | 800},
                 {104, 540 << 16 | 400}, {109, 540 << 16 | 400}, {7, 540 << 16 | 400}};
    for (const auto& c : cases) {
        posted.clear();
        arrive({c.window, remote_mouse, 540, 400, 1});
        ASSERT_FALSE(posted.empty()) << c.window;
        EXPECT_EQ(posted.back(), (Posted{c.window, 513, c.param})) << c.window;
    }
    // A button of the same id is no pointer: nothing is mapped.
    posted.clear();
    arrive({106, remote_button, 1, 0, 0});
    EXPECT_EQ(posted, (std::vector<Posted>{{106, 513, 1 << 16}}));
    remote_window_hooks().map_dialog_pointer = nullptr;
}

// A key opens and focuses its window before the key is handled (a queued open would land after
// it and could take the typed text), also the window in front.
TEST_F(RemoteInputTest, AKeyOpensItsWindowBeforeTheKeyIsHandled) {
    set_setup_value(125, 1);
    ASSERT_TRUE(allow_peer(client_ip));
    static std::vector<std::string> order;
    order.clear();
    set_subsystem_hook(SubsystemHook::current_window_id, [](const HookArgs&) { return 19; });
    set_subsystem_hook(SubsystemHook::send_window_message, [](const HookArgs& a) {
        order.push_back("open " + std::to_string(a.a) + " " + std::to_string(a.b) + " " + std::to_string(a.c));
        return 1;
    });
    // The key's handling shows where a console that works another passes it on.
    set_subsystem_hook(SubsystemHook::forward_key_to_linked_console, [](const HookArgs& a) {
        order.push_back("key " + std::to_string(a.b));
        return 1;
    });
    remote_control_active = true;
    arrive({3, remote_pc_key, '1', 1, 0});
    arrive({19, remote_pc_key, '2', 1, 0});
    remote_control_active = false;
    EXPECT_EQ(order, (std::vector<std::string>{"open 3 273 302", "key 49", "open 19 273 302", "key 50"}));
    EXPECT_TRUE(posted.empty());
}

// Window actions of other clients: a click opens the window and presses and releases at the
// point; a button press goes to the button 150 on; nothing while the desk is locked or for id 740.
// They are taken wherever they arrive, whatever "Enable remote control" says.
TEST_F(RemoteInputTest, WindowActionsOfOtherClientsClickAndPress) {
    ASSERT_TRUE(allow_peer(client_ip));
    auto action = [](uint16_t window, uint16_t kind, uint16_t a, uint16_t b, uint16_t c) {
        uint8_t m[20] = {};
        stamp_comms_header(m, 20);
        put_u16(m + 8, comms_window_action);
        put_u16(m + 10, window);
        put_u16(m + 12, kind);
        put_u16(m + 14, a);
        put_u16(m + 16, b);
        put_u16(m + 18, c);
        dispatch_comms_message(0, m, 20);
    };
    set_setup_value(125, 0);   // "Enable remote control" off
    action(5, 1, 30, 40, 1);
    action(60, 2, 0, 1, 0);
    action(5, 1, 30, 40, 0);   // a click without its flag
    action(740, 1, 30, 40, 1);
    desk_locked = true;
    action(5, 1, 30, 40, 1);
    desk_locked = false;
    EXPECT_EQ(posted, (std::vector<Posted>{{5, 273, 302}, {5, 513, 30 << 16 | 40}, {5, 514, 30 << 16 | 40}, {210, 513, 0}}));
}

// A client of another kind opens and closes windows here: only from a trusted peer, whatever
// "Enable remote control" says, only windows 1-42.
TEST_F(RemoteInputTest, AWindowOpenStateOpensOrClosesTheWindow) {
    static std::vector<std::pair<uint16_t, bool>> asked;
    asked.clear();
    remote_window_hooks().set_window_open = [](uint16_t window, bool open) { asked.emplace_back(window, open); };
    auto open_state = [](uint16_t window, uint16_t open) {
        uint8_t m[14] = {};
        stamp_comms_header(m, 14);
        put_u16(m + 8, comms_window_open_state);
        put_u16(m + 10, window);
        put_u16(m + 12, open);
        dispatch_comms_message(0, m, 14);
    };
    open_state(5, 1);   // a stranger
    ASSERT_TRUE(allow_peer(client_ip));
    set_setup_value(125, 0);   // "Enable remote control" off
    open_state(5, 1);
    open_state(12, 0);
    open_state(43, 1);
    open_state(0, 1);
    EXPECT_EQ(asked, (std::vector<std::pair<uint16_t, bool>>{{5, true}, {12, false}}));
    remote_window_hooks().set_window_open = nullptr;
}

// The wand's release on the execute window presses the item under it, its 664 by 418 pixels
// shared out by the window's columns and rows; a window without either presses nothing.
TEST_F(RemoteInputTest, TheWandPressesTheExecuteItemUnderItsRelease) {
    set_setup_value(125, 1);
    ASSERT_TRUE(allow_peer(client_ip));
    comms_links[0].link_flags = link_single_window;
    static uint16_t columns = 4, rows = 2;
    static std::vector<int> pressed;
    pressed.clear();
    remote_window_hooks().window_grid = [](int, uint16_t& c, uint16_t& r) {
        c = columns;
        r = rows;
        return true;
    };
    remote_window_hooks().press_exec_item = [](uint32_t grid, uint32_t cell) {
        EXPECT_EQ(grid, 1u);
        pressed.push_back(int(cell));
        return 1;
    };
    arrive({27, remote_mouse, 300, 200, 1});   // a press: nothing on the wand
    arrive({27, remote_mouse, 300, 200, 0});   // row 300 / 209 = 1, column 200 / 166 = 1
    arrive({12, remote_mouse, 300, 200, 0});   // another window: nothing
    columns = 0;
    arrive({27, remote_mouse, 300, 200, 0});
    columns = 700;                             // narrower than a pixel
    arrive({27, remote_mouse, 300, 200, 0});
    columns = 4;
    rows = 0;
    arrive({27, remote_mouse, 300, 200, 0});
    EXPECT_EQ(pressed, std::vector<int>({5}));
    EXPECT_TRUE(posted.empty());
    reset_remote_window_hooks();
}

TEST_F(RemoteInputTest, NothingHappensWithoutRemoteControlFromStrangersOrForBadIds) {
    arrive({7, remote_mouse, 30, 40, 1});   // remote control off
    set_setup_value(125, 1);
    arrive({7, remote_mouse, 30, 40, 1});   // not trusted
    ASSERT_TRUE(allow_peer(client_ip));
    arrive({740, remote_mouse, 30, 40, 1});
    arrive({0, remote_mouse, 30, 40, 1});
    EXPECT_TRUE(posted.empty());
}

// After each input the console acted on, the focused window's cells are checked against the
// grid it shows; ignored input checks nothing.
TEST_F(RemoteInputTest, EachInputActedOnChecksTheFocusedWindowsCells) {
    static std::vector<int> checked;
    checked.clear();
    remote_window_hooks().window_check_item = [](int window) { checked.push_back(window); };
    set_subsystem_hook(SubsystemHook::current_window_id, [](const HookArgs&) { return 9; });
    set_setup_value(125, 1);
    arrive({7, remote_mouse, 30, 40, 1});   // not trusted yet
    ASSERT_TRUE(allow_peer(client_ip));
    arrive({740, remote_mouse, 30, 40, 1});
    EXPECT_TRUE(checked.empty());
    arrive({7, remote_mouse, 30, 40, 1});
    arrive({210, remote_button, 1, 0, 0});
    arrive({1, remote_main_fader, 2, 128, 0});
    EXPECT_EQ(checked, (std::vector<int>{9, 9, 9}));
    reset_remote_window_hooks();
}

// Blocks go out by address: the client at .10 gets screens 1-3 before the one at .20 gets 4-5.
TEST(WindowBlocks, BlocksAreHandedOutInAddressOrder) {
    reset_comms_links();
    const uint32_t twenty = make_ipv4(192, 168, 1, 20), ten = make_ipv4(192, 168, 1, 10);
    comms_links[0].socket = 100;   // marked open only: no socket is used
    comms_links[0].ip = twenty;
    comms_links[0].link_flags = 2 << 1;
    comms_links[1].socket = 101;
    comms_links[1].ip = ten;
    comms_links[1].link_flags = 3 << 1;
    comms_links[2].socket = 102;   // a full remote client takes no block
    comms_links[2].ip = make_ipv4(192, 168, 1, 5);
    comms_links[2].link_flags = link_full_remote;
    take_window_block(0);
    take_window_block(1);
    take_window_block(2);
    EXPECT_EQ(comms_links[1].window_base, 1);
    EXPECT_EQ(comms_links[1].window_block_size, 3);
    EXPECT_EQ(comms_links[0].window_base, 4);
    EXPECT_EQ(comms_links[0].window_block_size, 2);
    EXPECT_EQ(comms_links[2].window_base, 0);
    EXPECT_EQ(window_block_total, 5);
    for (CommsLink& l : comms_links) l = CommsLink{};
}

}  // namespace

namespace {

// A client's front-panel key is this console's own panel key, not an on-screen one: on the
// compact front panel its TIME LINE key goes on as the layout key.
TEST_F(RemoteInputTest, AClientsPanelKeyActsAsThePanelsOwn) {
    set_setup_value(125, 1);
    ASSERT_TRUE(allow_peer(client_ip));
    const uint8_t kind = panel_hardware.front.kind;
    panel_hardware.front.kind = 5;
    const uint16_t time_line = uint16_t(board_key_for_code(227));
    arrive({1, remote_panel_key, time_line, 1, 0});
    EXPECT_TRUE(key_held(230)) << "the layout key is down";
    EXPECT_FALSE(key_held(227));
    arrive({1, remote_panel_key, time_line, 0, 0});
    EXPECT_FALSE(key_held(230));
    panel_hardware.front.kind = kind;
}

}  // namespace
