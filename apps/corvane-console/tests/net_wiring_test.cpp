// The console links as corvane-console connects them: the Art-Net receiver's console packets
// reach the console list, SETUP's status view lists the consoles heard, and the message packet
// is obeyed only from trusted peers.
#include "apps/corvane-console/console_wiring.h"
#include "console/windows/window_records.h"
#include "core/engine/engine_events.h"
#include "core/input/base_task.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/key_codes.h"
#include "core/input/key_dispatch.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/system_status.h"
#include "core/net/comms_dispatch.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/console_list.h"
#include "core/net/peer_trust.h"
#include "core/heads/heads_hooks.h"
#include "core/show/grid_store.h"
#include "core/show/group_seam.h"
#include "core/show/layout_items.h"
#include "core/show/show_link_seam.h"
#include "core/output/artnet.h"
#include "core/platform/socket.h"
#include "core/services/data_paths.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct NetWiring : ::testing::Test {
    void SetUp() override {
        reset_subsystem_hooks();
        reset_output_seams();
        reset_setup_values();
        reset_peer_trust();
        reset_console_list();
        connect_console_program();
    }
    void TearDown() override {
        reset_console_list();
        reset_peer_trust();
        reset_setup_values();
        reset_output_seams();
        reset_subsystem_hooks();
        reset_base_stage_functions();
    }
};

// A dropped link has every console window's title (and so its cells) sent again to every link.
TEST_F(NetWiring, ADroppedLinkHasEveryWindowTitleSentAgainToEveryLink) {
    alloc_comms_buffers();
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    comms_links[1].socket = pair[0];
    comms_links[1].ip = make_ipv4(127, 10, 0, 2);
    for (int id : {5, 27}) console_window_table[id].resend_mask = 0;
    drop_comms_link(1, "test");
    ::close(pair[1]);
    for (int id : {5, 27}) EXPECT_EQ(console_window_table[id].resend_mask, 0xffff) << "window " << id;
    reset_comms_links();
}

// The show's change hooks and removal announcements tell their caller whether the item was there:
// 1 for an item of the show (a page always is), 0 for one it does not hold.
TEST_F(NetWiring, TheChangeHooksAndRemovalsAnswerWhetherTheItemExists) {
    struct Case {
        const char* name;
        int (*call)(uint32_t);
        uint32_t id;
        int result;
    };
    const Case cases[] = {
        {"page_changed", &page_changed, 1, 1},
        {"page_changed", &page_changed, 0, 0},
        {"group_changed", &group_changed, 4999, 0},
        {"cue_stack_changed", &cue_stack_changed, 1999, 0},
        {"grid_changed", &grid_changed, 5099, 0},
        {"wave_changed", &wave_changed, 198, 0},
        {"send_remove_cue", &send_remove_cue, 4999, 0},
        {"send_remove_cue_stack", &send_remove_cue_stack, 1999, 0},
        {"send_remove_group", &send_remove_group, 4999, 0},
        {"send_remove_grid", &send_remove_grid, 5099, 0},
        {"send_remove_wave", &send_remove_wave, 198, 0},
        {"send_remove_key_macro", &send_remove_key_macro, 499, 0},
        {"send_remove_personality", &send_remove_personality, 0xfffe, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(c.id), c.result) << c.name << " " << c.id;
    EXPECT_EQ(send_remove_page(1, 0), 1);
    EXPECT_EQ(layout_item_changed(nullptr), 0);
}

// The engine's channel sources answer a link peer's channel-word request in the program, beside
// the OUTPUTS window's reads.
TEST_F(NetWiring, TheEnginesChannelSourcesAnswerALinksChannelWordRequest) {
    EXPECT_EQ(engine::engine_event_handlers().link_channel_sources_read, &answer_channel_word_request);
    EXPECT_NE(engine::engine_event_handlers().channel_sources_read, nullptr);
}

TEST_F(NetWiring, AHelloHeardOnArtNetIsListedInSetup) {
    set_setup_value(opt_net_session_id, 3);
    uint8_t record[248] = {};
    const uint32_t peer = make_ipv4(127, 10, 0, 2);
    std::memcpy(record, &peer, 4);
    put_u16(record + 10, hello_extended | hello_type_code | hello_console);
    std::strcpy(reinterpret_cast<char*>(record + 12), "wing-desk");
    put_u32(record + 208, 3);
    put_u32(record + 240, console_type_code);
    uint8_t packet[artnet_console_reply_size];
    build_artnet_console_reply(packet, record);
    std::vector<uint8_t> input(size_t(max_universes) * dmx_slots);
    handle_artnet_datagram(packet, sizeof packet, peer, input.data());   // as the engine thread hears it
    check_consoles_tick();                                              // the GUI's stage takes it over
    char text[256];
    format_system_status(58, 1, text);
    EXPECT_EQ(std::string(text).rfind("Corvane wing-desk 127.10.0.2", 0), 0u) << text;
    format_system_status(52, 1, text);
    EXPECT_STREQ(text, "");   // no link yet
    // Its session id alone does not make it trusted; once the operator allows it, its message
    // packets are obeyed.
    EXPECT_EQ(output_hooks.is_linked_console(peer), 0);
    set_setup_text_value(177, "127.10.0.2");   // "Remote allow list"
    take_setup_allow_list();
    EXPECT_EQ(output_hooks.is_linked_console(peer), 1);
    EXPECT_EQ(output_hooks.is_linked_console(make_ipv4(127, 10, 0, 3)), 0);
}

// What the linked peers hear of a shut-down: kind 2 when the console goes for a software change,
// quit or restart alike, else 1; a restart is no software change.
TEST_F(NetWiring, APeerHearsWhetherTheConsoleClosesForASoftwareChange) {
    struct Case {
        int quit;   // 1 a quit, 0 a restart
        int detail;
        uint16_t kind;
    };
    for (const Case& c : {Case{1, 0, 1}, Case{0, 0, 1}, Case{1, 2, 1}, Case{1, int(shutdown_detail_installer), 2},
                          Case{0, int(shutdown_detail_installer), 2}}) {
        SCOPED_TRACE(testing::Message() << c.quit << " " << c.detail);
        reset_comms_links();
        alloc_comms_buffers();
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        CommsLink& l = comms_links[0];
        l.socket = pair[0];
        l.ip = make_ipv4(127, 10, 0, 2);
        l.peer_version = 10;
        l.opened_tick = 1;
        call_hook(SubsystemHook::send_link_closing, c.quit, c.detail);
        uint8_t got[64] = {};
        ASSERT_EQ(::recv(pair[1], got, sizeof got, MSG_DONTWAIT), 12);
        EXPECT_EQ(comms_message_type(got), comms_console_closing);
        EXPECT_EQ(get_u16(got + 10), c.kind);
        comms_links[0] = CommsLink{};
        ::close(pair[0]);
        ::close(pair[1]);
    }
    reset_comms_links();
}

}  // namespace

// LEFT + RIGHT + "-" stops following the master: the chord's own trace line (28, 10) is the only
// one of its kind, SETUP's change trace (28, 4) stays SETUP's.
TEST_F(NetWiring, TheSyncChordStopsFollowingTheMasterWithItsOwnTraceLineOnly) {
    QTemporaryDir folder;
    set_data_folder(folder.path());
    set_log_options(true, false);
    ASSERT_TRUE(open_console_log(1796634302, nullptr));
    set_setup_value(opt_show_data_sync_type, 3);
    set_setup_value(opt_show_data_sync_ip, 0x0a00000a);
    set_key_down(key_left, 1);
    set_key_down(key_right, 1);
    dispatch_key(key_press | '-', 0);
    set_key_down(key_left, 0);
    set_key_down(key_right, 0);
    flush_console_log();
    EXPECT_EQ(setup_value(opt_show_data_sync_type), 0u);
    std::ifstream in(data_path_utf8(log_file_name()));
    std::vector<std::string> sync_lines;
    for (std::string line; std::getline(in, line);)
        if (line.size() > 13 && line.substr(9, 4) == "001c") sync_lines.push_back(line.substr(9, 9));
    EXPECT_EQ(sync_lines, (std::vector<std::string>{"001c,000a"}));
    close_console_log();
    set_data_folder(QString());
}
