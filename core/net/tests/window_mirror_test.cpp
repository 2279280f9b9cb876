/*
 * Runs the messages that mirror one console's windows, lamps and texts onto another, first as bare
 * bytes and then over links. Builders and readers meet back to back in buffers. The client side is
 * fed through dispatch_comms_message, which hands what it accepts to hooks or lamp states, and the
 * worked console's side runs mirror_windows_to_link into one end of a socket pair while the test
 * reads the other. Links, trust, hooks, panel state and the settings record are globals shared by
 * the tests, so those that change them reset or restore them before they end.
 */
#include "core/net/remote_windows.h"

#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/comms_dispatch.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/peer_trust.h"
#include "core/net/window_mirror_messages.h"
#include "core/net/media_server_list.h"
#include "core/files/settings_record.h"
#include "core/input/console_services.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_lamps.h"
#include <sys/socket.h>
#include <unistd.h>
#include "core/platform/socket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The header is stamped after the build because only the builder knows the length, and the cut to
// that length makes size() the size on the wire. The builder is given no limit, so `room` must
// cover what it writes. As it is a plain function pointer, only lambdas without captures convert
// to it, which is why the messages built through it are static.
std::vector<uint8_t> framed(size_t (*build)(uint8_t*), size_t room = 8000) {
    std::vector<uint8_t> m(room, 0xEE);
    const size_t n = build(m.data());
    stamp_comms_header(m.data(), uint32_t(n));
    m.resize(n);
    return m;
}

TEST(WindowMirrorMessages, EachMessageReadsBackAsItWasBuilt) {
    WindowStateMessage s;
    // A different value in each word (1, 8, 15 and so on) makes a swapped or shifted word show up
    // in the comparison.
    for (int i = 0; i < window_state_words; ++i) s.words[i] = uint16_t(i * 7 + 1);
    static WindowStateMessage state;
    state = s;
    auto m = framed([](uint8_t* out) { return build_window_state(out, state); });
    ASSERT_EQ(m.size(), 332u);
    WindowStateMessage back;
    ASSERT_TRUE(read_window_state(m.data(), uint32_t(m.size()), back));
    EXPECT_EQ(std::memcmp(back.words, s.words, sizeof s.words), 0);
    // A round trip alone would also pass if builder and reader shared the same wrong layout, so
    // two words are pinned to their offsets in the raw bytes.
    EXPECT_EQ(get_u16(m.data() + 60), s.words[ws_column_widths]);   // widths from offset 60
    EXPECT_EQ(get_u16(m.data() + 324), s.words[ws_columns_per_row]);

    // A cell: 36 bytes plus its texts, 40 more with the ten values.
    static WindowCellMessage cell;
    // A static keeps its contents when the tests are repeated in one process, so it is cleared
    // before it is filled.
    cell = WindowCellMessage{};
    cell.window = 3;
    cell.position = 14;
    cell.dword1 = 0xAABBCCDD;
    std::strcpy(cell.text[0], "A");
    std::strcpy(cell.text[1], "Generic Dimmer");
    cell.flags = 0x21;
    m = framed([](uint8_t* out) { return build_window_cell(out, cell); });
    // Only letters are added, 1 for "A" and 14 for "Generic Dimmer", 51 bytes in all; what ends
    // each text falls within the fixed 36.
    EXPECT_EQ(m.size(), 36u + 1 + 14);
    WindowCellMessage c;
    ASSERT_TRUE(read_window_cell(m.data(), uint32_t(m.size()), true, c));
    EXPECT_EQ(c.position, 14);
    EXPECT_EQ(c.dword1, 0xAABBCCDDu);
    EXPECT_STREQ(c.text[1], "Generic Dimmer");
    EXPECT_EQ(c.flags, 0x21);
    EXPECT_FALSE(c.has_values);
    // The same cell is sent again in its longer form: ten values of four bytes make 76 + 15 = 91.
    // Setting the last value checks that the whole block crosses.
    cell.has_values = true;
    cell.values[9] = 77;
    m = framed([](uint8_t* out) { return build_window_cell(out, cell); });
    EXPECT_EQ(m.size(), 76u + 1 + 14);
    ASSERT_TRUE(read_window_cell(m.data(), uint32_t(m.size()), true, c));
    EXPECT_TRUE(c.has_values);
    EXPECT_EQ(c.values[9], 77u);

    static WindowTitleMessage title;
    title = WindowTitleMessage{};
    title.window = 3;
    std::strcpy(title.title, "PATCH");
    // Two headings are counted but only the first is filled. The empty one still costs its NUL,
    // which gives 15 + 5 + 10 + 1 = 31 bytes and keeps its place when read.
    title.heading_count = 2;
    std::strcpy(title.headings[0], "Head type");
    m = framed([](uint8_t* out) { return build_window_title(out, title); });
    EXPECT_EQ(m.size(), 15u + 5 + 10 + 1);   // 15 with the title's NUL; headings with theirs
    static WindowTitleMessage t;
    ASSERT_TRUE(read_window_title(m.data(), uint32_t(m.size()), t));
    EXPECT_STREQ(t.title, "PATCH");
    EXPECT_EQ(t.heading_count, 2);
    EXPECT_STREQ(t.headings[0], "Head type");
    EXPECT_STREQ(t.headings[1], "");

    static StatusTextsMessage status;
    status = StatusTextsMessage{};
    status.colour_scheme = 3;
    status.focused_window = 3;
    // Text 0 stays empty, so this also shows that an empty text holds its place and the later ones
    // do not move down.
    std::strcpy(status.texts[1], "1>5@1");
    std::strcpy(status.texts[2], "Patch ok");
    m = framed([](uint8_t* out) { return build_status_texts(out, status); });
    StatusTextsMessage st;
    ASSERT_TRUE(read_status_texts(m.data(), uint32_t(m.size()), st));
    EXPECT_EQ(st.focused_window, 3);
    EXPECT_STREQ(st.texts[1], "1>5@1");
    EXPECT_STREQ(st.texts[2], "Patch ok");

    // Old peers know the buttons by their old numbers.
    EXPECT_EQ(button_id_for_peer(200, 7), 50);
    EXPECT_EQ(button_id_for_peer(400, 7), 162);
    // One cut-off for all buttons would fail here: at 8 the button 300 is still renumbered, while
    // 200, which became 50 at 7, already keeps its number.
    EXPECT_EQ(button_id_for_peer(300, 8), 260);
    EXPECT_EQ(button_id_for_peer(200, 8), 200);
    EXPECT_EQ(button_id_for_peer(505, 10), 505);
}

// What a peer's bytes can claim is bounded by the bytes that came and by the tables behind them.
TEST(WindowMirrorMessages, CountsAndTextsFromThePeerStayInsideTheMessage) {
    struct Case {
        const char* what;
        std::vector<uint8_t> payload;   // from offset 10
        uint16_t type;
        int expected;                   // readers: 1 taken / 0 refused; lamps: the count read
    };
    // Taking ints lets a case mix numbers and letters; each is cut to one byte.
    auto bytes = [](std::initializer_list<int> v) {
        std::vector<uint8_t> out;
        for (int b : v) out.push_back(uint8_t(b));
        return out;
    };
    // With the ten bytes before the payload this makes 40, more than the 36 a cell takes without
    // texts, and there is no zero among them to end one.
    std::vector<uint8_t> unterminated(30, 'x');
    // The short window state has 10 + 321 = 331 bytes, against the 332 of a whole one.
    const std::vector<Case> cases = {
        {"a cell text that never ends", unterminated, comms_window_cell, 0},
        {"a cell shorter than its words", bytes({3, 0, 1, 0}), comms_window_cell, 0},
        {"a title without its NUL", bytes({3, 0, 0, 0, 'P', 'A'}), comms_window_title, 0},
        {"a window state one byte short", std::vector<uint8_t>(321, 0), comms_window_state, 0},
        {"status texts cut in the third text", [] {
             // After 26 zero bytes come "a" and "b", each with its NUL, then "c" without one, so
             // the bytes run out inside the third text.
             std::vector<uint8_t> p(26, 0);
             for (const char* t : {"a", "b"}) {
                 p.push_back(uint8_t(t[0]));
                 p.push_back(0);
             }
             p.push_back('c');
             return p;
         }(), comms_status_texts, 0},
        {"64 key lamps claimed, 5 sent", bytes({64, 0, 1, 2, 3, 4, 5}), comms_key_lamps, 5},
        {"60000 key lamps claimed", [] {
             // The count is little-endian: 0x60, 0xEA reads as 0xEA60, which is 60000. With 200
             // lamp bytes behind it the message does not run out first, so the result is capped by
             // the room in the caller's array.
             std::vector<uint8_t> p = {0x60, 0xEA};
             p.resize(2 + 200, 1);
             return p;
         }(), comms_key_lamps, mirrored_key_lamps},
    };
    for (const Case& c : cases) {
        // Only the type goes into the header and its length stays zero; the readers have to bound
        // themselves by the `n` they are given.
        std::vector<uint8_t> m(10, 0);
        put_u16(m.data() + 8, c.type);
        m.insert(m.end(), c.payload.begin(), c.payload.end());
        const uint32_t n = uint32_t(m.size());
        int got = -1;
        switch (c.type) {
            case comms_window_cell: {
                WindowCellMessage out;
                got = read_window_cell(m.data(), n, true, out) ? 1 : 0;
                break;
            }
            case comms_window_title: {
                static WindowTitleMessage out;
                got = read_window_title(m.data(), n, out) ? 1 : 0;
                break;
            }
            case comms_window_state: {
                WindowStateMessage out;
                got = read_window_state(m.data(), n, out) ? 1 : 0;
                break;
            }
            case comms_status_texts: {
                StatusTextsMessage out;
                got = read_status_texts(m.data(), n, out) ? 1 : 0;
                break;
            }
            default: {
                uint8_t lamps[mirrored_key_lamps];
                // 10 is the offset of the count, with the lamp bytes right behind it; the last
                // argument is the room in `lamps`.
                got = read_lamp_states(m.data(), n, 10, lamps, mirrored_key_lamps);
            }
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
    // A title that names 128 headings but carries two has two.
    std::vector<uint8_t> m(10, 0);
    put_u16(m.data() + 8, comms_window_title);
    // In order: window 3, a count of 128, the title "T", then headings "a" and "b", each text with
    // its NUL. A title that never ends refuses the whole message, but missing headings only lower
    // the count.
    for (int b : {3, 0, 128, 0, int('T'), 0, int('a'), 0, int('b'), 0}) m.push_back(uint8_t(b));
    static WindowTitleMessage t;
    ASSERT_TRUE(read_window_title(m.data(), uint32_t(m.size()), t));
    EXPECT_EQ(t.heading_count, 2);
    // A window list naming 999 windows reads no further than its 43 state words.
    WindowListMessage list;
    std::vector<uint8_t> l(window_list_size, 0);
    put_u16(l.data() + 8, comms_window_list);
    // The message has its full length, so it is taken and only the count is wrong. Cutting it to
    // window_list_entries keeps a loop over list.count inside the list.
    put_u16(l.data() + 10, 999);
    ASSERT_TRUE(read_window_list(l.data(), uint32_t(l.size()), list));
    EXPECT_EQ(list.count, window_list_entries);
}

// A client takes what it mirrors only from the console it works.
struct ClientGateTest : ::testing::Test {
    // Ids of the window states that got as far as the hook, in order of arrival. It is static
    // because the hook lambda captures nothing, and so SetUp has to empty it for each test.
    static inline std::vector<uint16_t> states;
    const uint32_t worked = make_ipv4(127, 10, 0, 1), stranger = make_ipv4(127, 10, 0, 3);
    void SetUp() override {
        reset_comms_links();
        alloc_comms_buffers();
        reset_peer_trust();
        reset_remote_window_hooks();
        states.clear();
        // This hook takes the place of the window layer. Dispatch calls it only for a state it
        // accepted, so an empty `states` means the message was dropped.
        remote_window_hooks().apply_window_state = [](int, const WindowStateMessage& s) { states.push_back(s.words[ws_id]); };
        comms_links[0].ip = worked;
        comms_links[0].peer_version = 10;
        comms_links[1].ip = stranger;
        comms_links[1].peer_version = 10;
    }
    void TearDown() override {
        // Left on, this would make the process a client in the tests that follow.
        remote_control_active = false;
        comms_links[0] = comms_links[1] = CommsLink{};
        reset_comms_links();
        reset_remote_window_hooks();
        reset_peer_trust();
    }
    // Sends a complete, well-formed open state through the dispatcher as if it had come in on
    // `link`. A refusal can then only be due to the sender, the client state or the window id.
    void arrive(int link, uint16_t window) {
        std::vector<uint8_t> m(window_state_size, 0);
        WindowStateMessage s;
        s.words[ws_id] = window;
        s.words[ws_state] = mirrored_open;
        build_window_state(m.data(), s);
        stamp_comms_header(m.data(), uint32_t(m.size()));
        dispatch_comms_message(link, m.data(), uint32_t(m.size()));
    }
};

// Five states arrive and one gets through. The first comes on the right link but before this
// console is a client, so the address alone is not enough; the last two come from the worked
// console and fail on their ids alone.
TEST_F(ClientGateTest, OnlyTheWorkedConsoleOpensWindowsHere) {
    arrive(0, 3);   // not a client yet
    EXPECT_TRUE(states.empty());
    remote_control_active = true;
    set_remote_target_ip(worked);
    arrive(0, 3);
    arrive(1, 4);    // another peer, even one trusted otherwise
    arrive(0, 43);   // no such window
    arrive(0, 0);
    EXPECT_EQ(states, std::vector<uint16_t>({3}));
}

// A window's extras reach the client's window as they were sent, at most twenty of them.
TEST_F(ClientGateTest, AWindowsExtrasReachTheClientCutToTwenty) {
    static WindowExtrasMessage got;
    got = WindowExtrasMessage{};
    remote_window_hooks().apply_window_extras = [](const WindowExtrasMessage& e) { got = e; };
    remote_control_active = true;
    set_remote_target_ip(worked);
    static WindowExtrasMessage e;
    e = WindowExtrasMessage{};
    e.window = 24;
    e.count = 20;
    e.values[19] = 0xdeadbeef;
    // The 39 letters end at the zero left by clearing `e`; reading back exactly 39 shows that the
    // text was neither cut nor run on into the next one.
    std::memset(e.texts[3], 'x', 39);
    std::vector<uint8_t> m(window_extras_size, 0);
    ASSERT_EQ(build_window_extras(m.data(), e), window_extras_size);
    // Overwritten after the build, so the message keeps its proper length and only the count is
    // too high. It must then be taken with the count cut to 20, not refused.
    put_u16(m.data() + 14, 25);   // a count past the slots
    stamp_comms_header(m.data(), uint32_t(m.size()));
    dispatch_comms_message(0, m.data(), uint32_t(m.size()));
    EXPECT_EQ(got.window, 24);
    EXPECT_EQ(got.count, 20);
    EXPECT_EQ(got.values[19], 0xdeadbeefu);
    EXPECT_EQ(std::string(got.texts[3]), std::string(39, 'x'));
    // Cleared first, so that the window of 0 below proves the hook was not called again; otherwise
    // 24 would still be there from the message before.
    got = WindowExtrasMessage{};
    dispatch_comms_message(0, m.data(), uint32_t(m.size()) - 1);   // short: not taken
    EXPECT_EQ(got.window, 0);
}

// On the built-in wing layout the worked console sends that wing's lamps, a client on that layout
// lights its own built-in wing with them and says it numbers its buttons as the console does; on
// any other layout neither happens.
TEST_F(ClientGateTest, TheBuiltInWingsLampsGoToAndLightAClientOnThatLayout) {
    // The hook reads this variable, so the test changes layout between passes by assigning it: 16
    // is the built-in wing's layout, 12 another one.
    static int panel_mode = 12;
    set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return panel_mode; });
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    comms_links[0].socket = pair[0];
    clear_halvard_lamp_cache();
    set_builtin_wing_lamp(5, 3);
    // Empties the far end and counts the built-in wing messages that carry lamp 5 at 3, found at
    // byte 12 + 5 = 17. A stream socket runs messages together, so the walk steps from one to the
    // next by the length in each header.
    auto sent_47 = [&pair] {
        int count = 0;
        uint8_t b[65536];
        const ssize_t n = ::recv(pair[1], b, sizeof b, MSG_DONTWAIT);
        for (ssize_t at = 0; n > 0 && at + 10 <= n;) {
            const uint32_t length = comms_header_length(b + at);
            // A length of zero would keep the walk in place for ever, and one past `n` would lead
            // it beyond the bytes received.
            if (length < 10 || at + ssize_t(length) > n) break;
            if (comms_message_type(b + at) == comms_builtin_wing_lamps && length == 132 && b[at + 12 + 5] == 3) ++count;
            at += length;
        }
        return count;
    };
    // The lamp is already lit in this first pass, so a count of 0 comes from the layout and not
    // from a dark wing.
    mirror_windows_to_link(0);
    EXPECT_EQ(sent_47(), 0);
    EXPECT_FALSE(remote_client_link_flags() & link_own_numbering);
    panel_mode = 16;
    mirror_windows_to_link(0);
    EXPECT_EQ(sent_47(), 1);
    EXPECT_TRUE(remote_client_link_flags() & link_own_numbering);
    // The client's side.
    remote_control_active = true;
    set_remote_target_ip(worked);
    uint8_t lamps[mirrored_wing_lamps] = {};
    lamps[7] = 4;
    std::vector<uint8_t> m(132, 0);
    build_builtin_wing_lamps(m.data(), lamps);
    stamp_comms_header(m.data(), 132);
    panel_mode = 12;
    dispatch_comms_message(0, m.data(), 132);
    EXPECT_EQ(builtin_wing_lamp_states()[7], 0);
    panel_mode = 16;
    dispatch_comms_message(0, m.data(), 132);
    EXPECT_EQ(builtin_wing_lamp_states()[7], 4);
    ::close(pair[0]);
    ::close(pair[1]);
    // The descriptor is closed, and its number could soon belong to another open file, so it must
    // not stay in the link.
    comms_links[0].socket = 0;
    clear_halvard_lamp_cache();
    // The hook answers 16 by now; left in place it would go on adding link_own_numbering to the
    // flags that later tests compare whole.
    reset_subsystem_hooks();
}

// A client's keep-alive says what it mirrors: a single-window client, started as the wand or set
// up in that role, asks for window 27 alone.
TEST_F(ClientGateTest, TheKeepAliveFlagsFollowTheClientsRole) {
    // The first two cases reach 0x0400 by different ways, role 2 without the wand and role 1 with
    // it. Keyboard mode 3 adds 0x0040 to that: 0x0400 | 0x0040 = 0x0440.
    const struct {
        uint16_t role;
        bool wand;
        uint32_t keyboard_mode;
        uint16_t flags;
    } cases[] = {{2, false, 0, 0x0400}, {1, true, 0, 0x0400}, {3, false, 0, 0x0002}, {2, false, 3, 0x0440}};
    for (const auto& c : cases) {
        console_role = c.role;
        start_flags.wand = c.wand;
        set_setup_value(opt_keyboard_mode, c.keyboard_mode);
        EXPECT_EQ(remote_client_link_flags(), c.flags) << c.role << " " << c.wand;
    }
    // The role, the wand flag and the setup value outlive the test, so they go back to zero for
    // those after it.
    console_role = 0;
    start_flags.wand = 0;
    set_setup_value(opt_keyboard_mode, 0);
}

// The worked console's side of a link whose flags came: the main fader levels only when they
// changed for that link, and the lamps of every present wing to peers that know them.
TEST(WorkedConsoleMirror, FaderLevelsWhenChangedAndTheLampsOfPresentWings) {
    reset_comms_links();
    alloc_comms_buffers();
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    comms_links[0].socket = pair[0];
    comms_links[0].ip = make_ipv4(127, 10, 0, 2);
    comms_links[0].peer_version = 10;
    const PanelHardware kept = panel_hardware;
    uint32_t detected[8];
    std::memcpy(detected, wing_detected_state, sizeof detected);
    // With all wings cleared, wing 2 set below is the only one present, so exactly one lamp
    // message is due, and it must carry the number 2.
    std::memset(wing_detected_state, 0, sizeof wing_detected_state);
    panel_hardware.front.fader_value[3] = 200;
    wing_detected_state[2] = 1;
    panel_hardware.wings[2].lamp[5] = 3;
    // Every message of each type the pass sent, in order.
    auto sent = [&pair] {
        std::vector<std::vector<uint8_t>> out;
        uint8_t b[65536];
        const ssize_t n = ::recv(pair[1], b, sizeof b, MSG_DONTWAIT);
        // recv returns -1 when nothing is waiting; the test on `n` turns that into an empty list.
        for (ssize_t at = 0; n > 0 && at + 10 <= n;) {
            const uint32_t length = comms_header_length(b + at);
            if (length < 10 || at + ssize_t(length) > n) break;
            out.emplace_back(b + at, b + at + length);
            at += length;
        }
        return out;
    };
    // A pass may send other types as well; picking out one type keeps the counts below independent
    // of them.
    auto of_type = [](const std::vector<std::vector<uint8_t>>& all, uint16_t type) {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& m : all)
            if (comms_message_type(m.data()) == type) out.push_back(m);
        return out;
    };
    mirror_windows_to_link(0);
    std::vector<std::vector<uint8_t>> all = sent();
    std::vector<std::vector<uint8_t>> levels = of_type(all, comms_main_fader_levels), lamps = of_type(all, comms_wing_lamps);
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].size(), 28u);
    // Levels start at offset 12, so fader 3 is byte 15. In the lamp message the wing's number is
    // at 10 and the lamps start at 14, so lamp 5 is byte 19.
    EXPECT_EQ(levels[0][12 + 3], 200);
    ASSERT_EQ(lamps.size(), 1u);
    EXPECT_EQ(lamps[0].size(), 136u);
    EXPECT_EQ(get_u16(lamps[0].data() + 10), 2);
    EXPECT_EQ(lamps[0][14 + 5], 3);
    // Only the levels are held back when nothing changed; the lamps of a present wing go out again
    // on each of these passes.
    mirror_windows_to_link(0);   // unchanged levels stay home
    all = sent();
    EXPECT_TRUE(of_type(all, comms_main_fader_levels).empty());
    EXPECT_EQ(of_type(all, comms_wing_lamps).size(), 1u);
    panel_hardware.front.fader_value[3] = 90;
    // One pass shows both rules: the fader moved from 200 to 90, so its levels go even to version
    // 9, while the lamps that version 10 received are withheld though wing 2 is still present.
    comms_links[0].peer_version = 9;
    mirror_windows_to_link(0);
    all = sent();
    levels = of_type(all, comms_main_fader_levels);
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0][12 + 3], 90);
    EXPECT_TRUE(of_type(all, comms_wing_lamps).empty());
    ::close(pair[0]);
    ::close(pair[1]);
    comms_links[0] = CommsLink{};
    reset_comms_links();
    panel_hardware = kept;
    std::memcpy(wing_detected_state, detected, sizeof detected);
}

}  // namespace

namespace {

// A title that changes goes to every link but the first open one that mirrors less than everything,
// when that one takes windows only.
TEST(WorkedConsoleMirror, ATitleChangeLeavesOutAWindowsOnlyLink) {
    struct Case {
        const char* what;
        std::vector<uint16_t> flags;   // of links 0.. (all open)
        uint16_t mask;
    };
    // Each bit of the mask is a link: 0xFFFE leaves out link 0 and 0xFFFD link 1. In the third
    // case link 0 is a full remote, so the search passes over it although it is windows-only. In
    // the last, link 0 ends the search by taking everything, so link 1 stays in although it is
    // windows-only.
    const Case cases[] = {
        {"no link", {}, 0xFFFF},
        {"a windows-only block client first", {0x0002 | link_windows_only, 0x0002}, 0xFFFE},
        {"a full remote client before it", {link_full_remote | link_windows_only, 0x0002 | link_windows_only}, 0xFFFD},
        {"the first block client takes everything", {0x0002, 0x0002 | link_windows_only}, 0xFFFF},
    };
    for (const Case& c : cases) {
        // Each case starts with all links closed, so a link opened by a longer case before it
        // cannot count in this one.
        for (CommsLink& l : comms_links) l = CommsLink{};
        for (size_t n = 0; n < c.flags.size(); ++n) {
            comms_links[n].socket = 100 + int(n);   // open, never sent on
            comms_links[n].link_flags = c.flags[n];
        }
        EXPECT_EQ(title_resend_links(), c.mask) << c.what;
    }
    // The made-up socket numbers must not outlive the test, or later code could use them as real
    // descriptors.
    for (CommsLink& l : comms_links) l = CommsLink{};
}

// The status texts carry whether the console's current message is an error.
TEST(WorkedConsoleMirror, TheStatusTextsSayWhenTheMessageIsAnError) {
    reset_comms_links();
    alloc_comms_buffers();
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    comms_links[0].socket = pair[0];
    comms_links[0].ip = make_ipv4(127, 10, 0, 2);
    comms_links[0].peer_version = 10;
    comms_links[0].link_flags = link_windows_only;
    // Returns the flags of the first status-texts message waiting at the far end, or -1 if there
    // is none, so that nothing sent cannot pass for flags of 0. Reading empties the socket, which
    // leaves the next call with the next pass only.
    auto flags_sent = [&pair] {
        uint8_t b[65536];
        const ssize_t n = ::recv(pair[1], b, sizeof b, MSG_DONTWAIT);
        for (ssize_t at = 0; n > 0 && at + 10 <= n;) {
            const uint32_t length = comms_header_length(b + at);
            if (length < 10 || at + ssize_t(length) > n) break;
            StatusTextsMessage s;
            if (comms_message_type(b + at) == comms_status_texts && read_status_texts(b + at, length, s))
                return int64_t(s.status_flags);
            at += length;
        }
        return int64_t(-1);
    };
    // The text is the same both times and only the error mark differs. Going from true to false
    // also shows that the flag is taken back and does not stick.
    for (const bool error : {true, false}) {
        post_command_line_message("Desk is locked", error);
        mirror_windows_to_link(0);
        EXPECT_EQ(flags_sent(), error ? int64_t(status_message_is_error) : 0) << error;
    }
    clear_command_line_message();
    ::close(pair[0]);
    ::close(pair[1]);
    comms_links[0] = CommsLink{};
    reset_comms_links();
}

// The media-server list names every row of the table, in order; with no row in use nothing goes.
TEST(MediaServerList, RowsInUseGoOutWithAddressAndName) {
    SettingsMediaServer saved[settings_media_servers];
    std::memcpy(saved, settings_record_state.media_servers, sizeof saved);
    for (SettingsMediaServer& s : settings_record_state.media_servers) s = SettingsMediaServer{};
    std::vector<uint8_t> m(4000, 0xEE);
    EXPECT_EQ(build_media_server_list(m.data(), m.size()), 0u);
    // A type alone does not put a row in use, so the list is still not sent.
    settings_record_state.media_servers[2].words[0] = 1;   // a type with neither name nor address
    EXPECT_EQ(build_media_server_list(m.data(), m.size()), 0u);
    SettingsMediaServer& s = settings_record_state.media_servers[3];
    s.words[0] = 2;
    s.address = make_ipv4(127, 10, 0, 9);
    std::strcpy(s.name, "Stelmar 1");
    const size_t n = build_media_server_list(m.data(), m.size());
    // 14, four bytes and a NUL per row, the name's nine letters, one spare byte.
    EXPECT_EQ(n, 14u + 50 * 5 + 9 + 1);
    EXPECT_EQ(comms_message_type(m.data()), comms_media_server_list);
    EXPECT_EQ(get_u16(m.data() + 12), 50);
    // Rows 0 to 2 have no name and take 4 + 1 = 5 bytes each, so row 3 starts at 14 + 15 = 29. A
    // name in an earlier row would move it.
    const uint8_t* row3 = m.data() + 14 + 3 * 5;
    EXPECT_EQ(get_u32(row3), make_ipv4(127, 10, 0, 9));
    EXPECT_STREQ(reinterpret_cast<const char*>(row3 + 4), "Stelmar 1");
    EXPECT_EQ(build_media_server_list(m.data(), 100), 0u);   // no room: nothing half-written goes
    std::memcpy(settings_record_state.media_servers, saved, sizeof saved);
}

}  // namespace
