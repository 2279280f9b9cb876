// What a worked console sends a client of one of its windows over a link (a socket pair here): the
// state, the title and the changed cells of its wide enough columns, and all of it again to the
// next connection that takes the link's slot.
#include "console/windows/remote_window_mirror.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QRect>
#include <QWidget>

#include "console/windows/panel_layout.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/tests/soft_button_bank.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_widgets.h"
#include "console/windows/window_redraw.h"
#include "console/windows/window_records.h"
#include "core/net/window_mirror_messages.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"

namespace {

constexpr int groups_window = 5;

struct RemoteWindowMirrorTest : ::testing::Test {
    int far_end = 0;
    void SetUp() override {
        reset_comms_links();
        alloc_comms_buffers();
        reset_window_mirror();
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        CommsLink& l = comms_links[0];
        l.socket = pair[0];
        l.ip = 0x0200000A;
        l.peer_version = 10;
        l.opened_tick = 1;
        l.link_flags = link_full_remote;
        far_end = pair[1];
        ConsoleWindow& w = console_window_table[groups_window];
        clear_window_record(groups_window);
        w.id = groups_window;
        w.kind = 1;
        w.state = window_shown;
        w.columns = 2;
        w.visible_columns = 2;
        w.visible_rows = 1;
        w.column_widths[0] = 50;
        w.column_widths[1] = 5;   // too narrow to be sent
        std::snprintf(w.title, sizeof w.title, "GROUPS");
        std::snprintf(w.column_titles[0], sizeof w.column_titles[0], "Name");
        ASSERT_TRUE(allocate_window_cells(groups_window, 2));
        std::snprintf(w.cells[0].text1, sizeof w.cells[0].text1, "Front wash");
        w.cells[0].snapshot_key = w.cells[1].snapshot_key = 0xffff;
    }
    void TearDown() override {
        clear_window_record(groups_window);
        if (far_end) ::close(far_end);
        comms_links[0] = CommsLink{};
        reset_comms_links();
        reset_window_mirror();
    }
    // The types of the messages the client got, in order.
    std::vector<uint16_t> received(std::vector<std::vector<uint8_t>>* messages = nullptr) {
        std::vector<uint8_t> all;
        uint8_t b[65536];
        for (;;) {
            pollfd p{far_end, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) break;
            const ssize_t n = ::recv(far_end, b, sizeof b, 0);
            if (n <= 0) break;
            all.insert(all.end(), b, b + n);
        }
        std::vector<uint16_t> types;
        for (size_t at = 0; at + 10 <= all.size();) {
            const uint32_t length = comms_header_length(all.data() + at);
            if (length < 10 || at + length > all.size()) break;
            types.push_back(comms_message_type(all.data() + at));
            if (messages) messages->emplace_back(all.begin() + long(at), all.begin() + long(at + length));
            at += length;
        }
        return types;
    }
};

TEST_F(RemoteWindowMirrorTest, StateTitleAndWideCellsGoOutOnceAndAgainToTheNextConnection) {
    const std::vector<uint16_t> first = {comms_window_state, comms_window_title, comms_window_cell};
    std::vector<std::vector<uint8_t>> m;
    send_mirror_windows(0);
    EXPECT_EQ(received(&m), first);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_STREQ(reinterpret_cast<const char*>(m[1].data() + 14), "GROUPS");
    EXPECT_STREQ(reinterpret_cast<const char*>(m[1].data() + 21), "Name");
    EXPECT_EQ(get_u16(m[2].data() + 12), 0);   // the cell of the first column only
    EXPECT_STREQ(reinterpret_cast<const char*>(m[2].data() + 28), "Front wash");
    // Nothing changed: only the state.
    send_mirror_windows(0);
    EXPECT_EQ(received(), std::vector<uint16_t>({comms_window_state}));
    // A changed cell goes alone.
    console_window_table[groups_window].cells[0].snapshot_key |= 1;
    send_mirror_windows(0);
    EXPECT_EQ(received(), std::vector<uint16_t>({comms_window_state, comms_window_cell}));
    // Another client in the same slot gets everything.
    comms_links[0].opened_tick = 2;
    send_mirror_windows(0);
    EXPECT_EQ(received(), first);
    // A block client sees only the windows on its screens.
    comms_links[0].link_flags = 0x0002;
    comms_links[0].window_base = 3;
    comms_links[0].window_block_size = 1;
    send_mirror_windows(0);
    EXPECT_TRUE(received().empty());
    // A window on the main screen is not shown to remote clients, whatever its screen number.
    console_window_table[groups_window].screen = 3;
    send_mirror_windows(0);
    EXPECT_TRUE(received().empty());
    console_window_table[groups_window].state |= window_off_main_screen;
    send_mirror_windows(0);
    EXPECT_EQ(received(), std::vector<uint16_t>({comms_window_state}));
}

// The state word carries the window's own "shown to remote clients" bit, for every kind of link;
// the window list clears it outside a block client's screens and then the open bit with it.
TEST_F(RemoteWindowMirrorTest, TheShownToRemoteBitIsTheWindowsOwn) {
    ConsoleWindow& w = console_window_table[groups_window];
    w.screen = 3;
    comms_links[0].window_base = 3;
    comms_links[0].window_block_size = 1;
    const struct {
        uint16_t flags;
        bool off_main, in_block;
        uint16_t state, listed;
    } cases[] = {
        {link_full_remote, false, true, 0x0001, 0x0001},
        {link_full_remote, true, true, 0x8001, 0x8001},
        {0x0002, true, true, 0x8001, 0x8001},
        {0x0002, true, false, 0, 0},
        {0x0002, false, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.off_main << " " << c.in_block);
        comms_links[0].link_flags = c.flags;
        w.state = uint16_t(c.off_main ? (w.state | window_off_main_screen) : (w.state & ~window_off_main_screen));
        w.screen = c.in_block ? 3 : 4;
        ++comms_links[0].opened_tick;
        std::vector<std::vector<uint8_t>> m;
        send_mirror_windows(0);
        received(&m);
        if (c.state) {
            ASSERT_FALSE(m.empty());
            ASSERT_EQ(comms_message_type(m[0].data()), comms_window_state);
            EXPECT_EQ(get_u16(m[0].data() + 14), c.state);
        } else {
            EXPECT_TRUE(m.empty());
        }
        m.clear();
        send_mirror_window_list(0);
        received(&m);
        ASSERT_EQ(m.size(), 1u);
        WindowListMessage list;
        ASSERT_TRUE(read_window_list(m[0].data(), uint32_t(m[0].size()), list));
        EXPECT_EQ(list.states[groups_window], c.listed);
    }
}

// A timeline bar's ten values, kept where the second text goes, reach the client whole, zero
// bytes and all.
TEST_F(RemoteWindowMirrorTest, ATimelineBarsTenValuesGoWithItsCell) {
    WindowCell& c = console_window_table[groups_window].cells[0];
    c.paint_flags |= cell_timeline_bar;
    const uint32_t values[10] = {0x100, 0, 7, 0xffffffffu, 2, 3, 0, 40, 1000, 9};
    std::memcpy(c.text2, values, sizeof values);
    std::vector<std::vector<uint8_t>> m;
    send_mirror_windows(0);
    received(&m);
    const auto cell = std::find_if(m.begin(), m.end(), [](const std::vector<uint8_t>& x) {
        return comms_message_type(x.data()) == comms_window_cell;
    });
    ASSERT_NE(cell, m.end());
    WindowCellMessage got;
    ASSERT_TRUE(read_window_cell(cell->data(), uint32_t(cell->size()), true, got));
    EXPECT_TRUE(got.has_values);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(got.values[i], values[i]) << i;
    EXPECT_STREQ(got.text[0], "Front wash");
}

// A remote client that follows this console's screens sees a window of the main screen only while
// the screen table lists it there.
TEST_F(RemoteWindowMirrorTest, AClientFollowingTheScreensSeesOnlyWhatTheScreenTableLists) {
    comms_links[0].link_flags = link_full_remote | link_follow_screens;
    auto listed_open = [this] {
        std::vector<std::vector<uint8_t>> m;
        send_mirror_window_list(0);
        received(&m);
        WindowListMessage list;
        return m.size() == 1 && read_window_list(m[0].data(), uint32_t(m[0].size()), list) &&
               (list.states[groups_window] & mirrored_open) != 0;
    };
    EXPECT_FALSE(listed_open());
    send_mirror_windows(0);
    EXPECT_TRUE(received().empty());
    window_list_push_front(groups_window);
    recompute_quadrants();
    EXPECT_TRUE(listed_open());
    send_mirror_windows(0);
    EXPECT_EQ(received().front(), comms_window_state);
    window_list_remove(groups_window);
    recompute_quadrants();
    // Without the screen-following flag every open window goes.
    comms_links[0].link_flags = link_full_remote;
    EXPECT_TRUE(listed_open());
}

// On the built-in wing layout screen 1 is the wing's screen: a peer above version 9 sees a window
// there only while the screen table lists it; an older peer sees it while the main screen lists
// nothing, as any other screen's.
TEST_F(RemoteWindowMirrorTest, OnTheBuiltInWingLayoutScreenOneFollowsTheScreenTableForNewPeers) {
    set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return 16; });
    comms_links[0].link_flags = link_full_remote | link_follow_screens;
    console_window_table[groups_window].screen = 1;
    console_window_table[groups_window].state |= window_off_main_screen;
    auto listed_open = [this] {
        std::vector<std::vector<uint8_t>> m;
        send_mirror_window_list(0);
        received(&m);
        WindowListMessage list;
        return m.size() == 1 && read_window_list(m[0].data(), uint32_t(m[0].size()), list) &&
               (list.states[groups_window] & mirrored_open) != 0;
    };
    for (const auto& [version, shown] : {std::pair{10u, false}, std::pair{9u, true}}) {
        comms_links[0].peer_version = version;
        EXPECT_EQ(listed_open(), shown) << "peer version " << version;
    }
    comms_links[0].peer_version = 10;
    window_list_push_front(groups_window);
    recompute_quadrants();
    EXPECT_TRUE(listed_open());
    window_list_remove(groups_window);
    recompute_quadrants();
    set_subsystem_hook(SubsystemHook::panel_mode, nullptr);
    // Off the built-in wing layout screen 1 is any other screen.
    EXPECT_TRUE(listed_open());
}

// A client tells the console at what size it shows a mirrored window when that differs from the
// console's; a multi-window client only of windows 1 to 24.
TEST_F(RemoteWindowMirrorTest, AClientReportsItsSizeOfAWindowAMultiWindowClientOnlyUpTo24) {
    constexpr int execute_2 = 39;
    clear_window_record(execute_2);
    ConsoleWindow& e = console_window_table[execute_2];
    e.id = execute_2;
    e.state = window_shown;
    for (ConsoleWindow* w : {&console_window_table[groups_window], &e}) {
        w->client_height = 200;
        w->client_width = 300;
    }
    auto state = [](int id) {
        WindowStateMessage s;
        s.words[ws_id] = uint16_t(id);
        s.words[ws_state] = mirrored_open;
        s.words[ws_content_height] = 100;
        s.words[ws_content_width] = 150;
        return s;
    };
    const uint16_t role = console_role;
    struct Case {
        uint16_t role;
        int window;
        bool reported;
    };
    for (const Case c : {Case{1, execute_2, true}, Case{3, groups_window, true}, Case{3, execute_2, false}}) {
        reset_window_mirror();
        console_role = c.role;
        apply_mirror_window_state(0, state(c.window));
        const std::vector<uint16_t> types = received();
        EXPECT_EQ(types == std::vector<uint16_t>({comms_client_window_size}), c.reported) << c.role << " " << c.window;
    }
    console_role = role;
    clear_window_record(execute_2);
}

// A remote client lays a mirrored window out at the worked console's corner and outer size (its
// content plus the margins, a margin below 0 included); a multi-window client keeps its own.
TEST_F(RemoteWindowMirrorTest, AClientLaysTheWindowOutAtTheConsolesCornerAndSize) {
    widget_test_application();
    QWidget widget;
    set_window_widget(groups_window, &widget);
    ConsoleWindow& w = console_window_table[groups_window];
    const uint16_t role = console_role;
    const struct {
        uint16_t role;
        int16_t x, y;
        uint16_t content_width, content_height, width_margin, margin, margin_2;
        QRect placed;
    } cases[] = {
        {1, 37, 45, 200, 100, 4, 20, 3, QRect(37, 45, 204, 123)},
        {1, 5, 9, 300, 80, 0, 22, uint16_t(-2), QRect(5, 9, 300, 100)},
        {3, 61, 70, 120, 60, 4, 20, 3, QRect(5, 9, 300, 100)},   // unchanged from the case before
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        reset_window_mirror();
        console_role = c.role;
        WindowStateMessage s;
        s.words[ws_id] = groups_window;
        s.words[ws_state] = mirrored_open;
        s.words[ws_x] = uint16_t(c.x);
        s.words[ws_y] = uint16_t(c.y);
        s.words[ws_content_width] = c.content_width;
        s.words[ws_content_height] = c.content_height;
        s.words[ws_width_margin] = c.width_margin;
        s.words[ws_height_margin] = c.margin;
        s.words[ws_height_margin_2] = c.margin_2;
        apply_mirror_window_state(0, s);
        received();
        EXPECT_EQ(widget.geometry(), c.placed);
        if (c.role == 1) {
            EXPECT_EQ((QRect(w.x, w.y, w.width, w.height)), c.placed);
        }
    }
    console_role = role;
    set_window_widget(groups_window, nullptr);
}

// The buttons a client shows go out as the worked console's layout has them: the bank, the lower
// row's fader-button legends (five lines, colour tag, style and level) and each encoder's own face and its
// legend; the client shows each where it belongs, and what did not change is not sent again.
TEST_F(RemoteWindowMirrorTest, TheBankTheLowerRowAndTheEncodersReachTheClient) {
    widget_test_application();
    SoftButtonBank bank;
    bank.add(nullptr, 300, soft_button_kind_fader);
    const int32_t bank_count = soft_button_count, row_count = lower_row_count, encoders = encoder_count;
    soft_button_count = 2;
    lower_row_count = 1;
    encoder_count = 1;
    set_soft_button_plain(201, "Record", "Cue", "", 0, -1);
    set_soft_button_full(300, "PB1", "Front wash", "Step 1", "Run", "Next 2", 3, 0xFF8000, 128);
    set_soft_button_plain(400, "Pan", "Reset", "", 0, -1);
    set_encoder_texts(400, "Pan", "50%", "", 5, 0, -1);
    std::vector<std::vector<uint8_t>> m;
    send_mirror_button_texts(0);
    received(&m);
    std::vector<ButtonTextsMessage> texts;
    for (const auto& message : m) {
        ButtonTextsMessage b;
        ASSERT_EQ(comms_message_type(message.data()), comms_button_texts);
        ASSERT_TRUE(read_button_texts(message.data(), uint32_t(message.size()), b));
        texts.push_back(b);
    }
    auto find = [&](uint16_t id, uint16_t kind) -> const ButtonTextsMessage* {
        for (const ButtonTextsMessage& b : texts)
            if (b.button == id && b.kind == kind) return &b;
        return nullptr;
    };
    EXPECT_EQ(texts.size(), 5u);   // 200 and 201, 300, and 400 twice
    const ButtonTextsMessage* row = find(300, 2);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->texts[1], "Front wash");
    EXPECT_STREQ(row->texts[4], "Next 2");
    EXPECT_EQ(row->value1, 0xFF8000u);           // its colour tag
    EXPECT_EQ(row->value2, 3u | 128u << 16);      // its style and level
    ASSERT_NE(find(201, 0), nullptr);
    ASSERT_NE(find(400, 0), nullptr);
    EXPECT_STREQ(find(400, 0)->texts[1], "Reset");
    ASSERT_NE(find(400, 1), nullptr);
    EXPECT_STREQ(find(400, 1)->texts[1], "50%");
    send_mirror_button_texts(0);
    EXPECT_TRUE(received().empty());

    // The client: its own texts give way to the worked console's.
    set_soft_button_full(300, "PB1", "", "", "", "", 0, 0, 0);
    set_soft_button_plain(400, "", "", "", 0, -1);
    set_encoder_texts(400, "", "", "", 0, 0, -1);
    for (const ButtonTextsMessage& b : texts) apply_mirror_button_texts(b);
    const SoftButtonTexts shown = soft_button_normal_texts(300);
    EXPECT_STREQ(shown.lines[1], "Front wash");
    EXPECT_STREQ(shown.lines[3], "Run");
    EXPECT_EQ(SoftButtonBank::at(300)->faces[0].level, 128);
    EXPECT_EQ(SoftButtonBank::at(300)->faces[0].image, 0xFF8000);
    EXPECT_EQ(SoftButtonBank::at(300)->faces[0].style, 3);
    EXPECT_STREQ(soft_button_normal_texts(400).lines[1], "Reset");
    EXPECT_STREQ(encoder_legend_texts(400).lines[1], "50%");
    soft_button_count = bank_count;
    lower_row_count = row_count;
    encoder_count = encoders;
    set_window_widget(300, nullptr);   // the bank's parent deletes the widget
}

// A window's redraw after its title changed sends the title again to every link but the first
// block client that takes windows only; that one still gets its changed cells, and every title
// once more when a new connection takes its slot.
TEST_F(RemoteWindowMirrorTest, ARetitledWindowGoesAgainToEveryLinkButAWindowsOnlyBlockClient) {
    struct Case {
        uint16_t flags;
        bool title_again;
    };
    ConsoleWindow& w = console_window_table[groups_window];
    w.screen = 3;
    w.state |= window_off_main_screen;
    comms_links[0].window_base = 3;
    comms_links[0].window_block_size = 1;
    for (const Case& c : {Case{link_full_remote, true}, Case{link_full_remote | link_windows_only, true},
                          Case{0x0002, true}, Case{0x0002 | link_windows_only, false}}) {
        SCOPED_TRACE(c.flags);
        comms_links[0].link_flags = c.flags;
        ++comms_links[0].opened_tick;   // a new connection: everything is due once
        send_mirror_windows(0);
        std::vector<std::vector<uint8_t>> m;
        received(&m);
        ASSERT_GE(m.size(), 2u);
        EXPECT_EQ(comms_message_type(m[1].data()), comms_window_title);

        std::snprintf(w.title, sizeof w.title, "GROUPS %u", unsigned(c.flags));
        w.flags |= window_flag_title;
        std::snprintf(w.cells[0].text1, sizeof w.cells[0].text1, "Back wash %u", unsigned(c.flags));
        redraw_window(groups_window, false);
        send_mirror_windows(0);
        const std::vector<uint16_t> types = received();
        const bool titled = std::find(types.begin(), types.end(), comms_window_title) != types.end();
        EXPECT_EQ(titled, c.title_again);
        EXPECT_NE(std::find(types.begin(), types.end(), comms_window_cell), types.end());
    }
}

}  // namespace

namespace {

// A client in remote control sends its keys to the worked console: the command line it shows is
// the worked console's, from the status texts, and the message arrives once.
TEST(RemoteStatusTexts, TheClientShowsTheWorkedConsolesCommandLine) {
    reset_window_mirror();
    StatusTextsMessage s;
    std::snprintf(s.texts[1], sizeof s.texts[1], "> 1>5@1");
    std::snprintf(s.texts[2], sizeof s.texts[2], "Patch heads or set intensities?");
    apply_mirror_status_texts(s);
    EXPECT_STREQ(command_line_display(), "> 1>5@1");
    EXPECT_EQ(current_command_line_message().text, "Patch heads or set intensities?");
    std::snprintf(s.texts[1], sizeof s.texts[1], "> ");
    apply_mirror_status_texts(s);
    EXPECT_STREQ(command_line_display(), "> ");
    reset_window_mirror();
}

// An error on the worked console is shown as an error on the client, and the same text as a
// comment again once it is one there.
TEST(RemoteStatusTexts, AnErrorThereIsAnErrorHere) {
    reset_window_mirror();
    StatusTextsMessage s;
    std::snprintf(s.texts[2], sizeof s.texts[2], "Desk is locked");
    s.status_flags = status_message_is_error;
    apply_mirror_status_texts(s);
    EXPECT_EQ(current_command_line_message().text, "Desk is locked");
    EXPECT_TRUE(current_command_line_message().error);
    s.status_flags = 0;
    apply_mirror_status_texts(s);
    EXPECT_FALSE(current_command_line_message().error);
    reset_window_mirror();
}

}  // namespace

namespace {

// A cell that comes with ten values holds them, little-endian, where its second text was.
TEST_F(RemoteWindowMirrorTest, ACellsTenValuesTakeThePlaceOfItsSecondText) {
    WindowStateMessage s;
    s.words[ws_id] = groups_window;
    s.words[ws_state] = mirrored_open;
    s.words[ws_visible_columns] = 2;
    s.words[ws_columns_per_row] = 2;
    s.words[ws_rows] = 1;
    apply_mirror_window_state(0, s);
    received();
    ConsoleWindow& w = console_window_table[groups_window];
    ASSERT_NE(w.cells, nullptr);
    struct Case {
        bool values;
        const char* second;
    };
    for (const Case c : {Case{false, "second"}, Case{true, nullptr}}) {
        WindowCellMessage m;
        m.window = groups_window;
        m.position = 1;
        std::snprintf(m.text[1], sizeof m.text[1], "second");
        m.has_values = c.values;
        for (uint32_t i = 0; i < 10; ++i) m.values[i] = 0x01020300u + i;
        apply_mirror_window_cell(m);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(w.cells[1].text2);
        if (c.second) {
            EXPECT_STREQ(w.cells[1].text2, c.second);
            continue;
        }
        for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(get_u32(bytes + 4 * i), 0x01020300u + i) << "value " << i;
    }
}

}  // namespace

namespace {

// The window list names the open windows front to back; the wand's names its one window.
TEST_F(RemoteWindowMirrorTest, TheWindowListNamesTheOpenWindowsFrontToBack) {
    constexpr int cues = 12;
    clear_window_record(cues);
    console_window_table[cues].id = cues;
    console_window_table[cues].state = window_shown;
    auto ids = [this] {
        std::vector<std::vector<uint8_t>> m;
        send_mirror_window_list(0);
        received(&m);
        WindowListMessage list;
        std::vector<uint16_t> open;
        if (m.size() == 1 && read_window_list(m[0].data(), uint32_t(m[0].size()), list))
            for (uint16_t id : list.open_ids)
                if (id) open.push_back(id);
        return open;
    };
    struct Case {
        const char* order;
        int back, front;
        uint16_t link_flags;
        std::vector<uint16_t> listed;
    };
    for (const Case& c : {Case{"groups in front", cues, groups_window, link_full_remote, {groups_window, cues}},
                          Case{"cues in front", groups_window, cues, link_full_remote, {cues, groups_window}},
                          Case{"the wand", groups_window, cues, link_single_window, {27}}}) {
        comms_links[0].link_flags = c.link_flags;
        window_list_push_front(c.back);
        window_list_push_front(c.front);
        EXPECT_EQ(ids(), c.listed) << c.order;
        window_list_remove(c.front);
        window_list_remove(c.back);
    }
    clear_window_record(cues);
}

// The wand is sent the execute window even while it is closed here.
TEST_F(RemoteWindowMirrorTest, TheWandGetsTheExecuteWindowOpenOrNot) {
    constexpr int execute = 27;
    clear_window_record(execute);
    ConsoleWindow& w = console_window_table[execute];
    w.id = execute;
    w.columns = 4;
    w.visible_columns = 4;
    w.visible_rows = 2;
    comms_links[0].link_flags = link_single_window;
    for (uint16_t state : {uint16_t(window_shown), uint16_t(0)}) {
        w.state = state;
        send_mirror_windows(0);
        const std::vector<uint16_t> types = received();
        EXPECT_FALSE(types.empty()) << "state " << state;
        if (!types.empty()) {
            EXPECT_EQ(types.front(), comms_window_state) << "state " << state;
        }
    }
    clear_window_record(execute);
}

}  // namespace
