// What a worked console sends a client of one of its windows over a link (a socket pair here): the
// state, the title and the changed cells of its wide enough columns, and all of it again to the
// next connection that takes the link's slot.
#include "console/windows/remote_window_mirror.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/windows/window_manager.h"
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
    console_window_table[groups_window].screen = 3;
    send_mirror_windows(0);
    EXPECT_EQ(received(), std::vector<uint16_t>({comms_window_state}));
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

}  // namespace
