// The slave's fetch of its master's show: the names it takes from a hello, and the wait for a
// save made after its request.
#include "core/net/console_follow.h"
#include "core/net/show_grab.h"

#include "core/files/show_file_hooks.h"
#include "core/input/command_line_messages.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/net/comms_message.h"
#include "core/net/console_list.h"
#include "core/net/master_slave.h"
#include "core/net/peer_trust.h"
#include "core/net/sync_roles.h"
#include "core/platform/socket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t fake_tick = 0;
std::vector<std::string> shown;
const uint32_t master = make_ipv4(127, 10, 0, 2);

struct ShowGrabTest : ::testing::Test {
    void SetUp() override {
        reset_setup_values();
        reset_peer_trust();
        reset_console_list();
        reset_master_slave();
        reset_show_grab();
        fake_tick = 1000;
        set_engine_tick_source([] { return fake_tick; }, [] { fake_tick = 0; });
        shown.clear();
        set_command_line_sink([](const CommandLineMessage& m) { shown.push_back(m.text); });
        set_setup_value(opt_net_session_id, 5);
        set_setup_value(opt_show_data_sync_type, 3);   // Slave Prog
        set_setup_value(134, master);
        derive_sync_role();
        show_sync_flags = 0x2;   // the link to the master is up
    }
    void TearDown() override {
        set_command_line_sink(nullptr);
        reset_show_grab();
        reset_console_list();
        reset_master_slave();
        reset_sync_watchdog();
        reset_setup_values();
        set_engine_tick_source(nullptr, nullptr);
    }
    // The master's hello: running `running` ticks, its show saved at its tick `saved`.
    void hear_master(uint32_t running, uint32_t saved) {
        uint8_t r[console_hello_size] = {};
        std::memcpy(r, &master, 4);
        put_u32(r + 4, saved);
        put_u16(r + 10, hello_extended | hello_type_code | hello_console);
        std::strcpy(reinterpret_cast<char*>(r + 28), "show/net.shw");
        put_u32(r + 196, running);
        put_u32(r + 200, 2);
        put_u32(r + 204, ms_master);
        put_u32(r + 208, 5);
        store_console_hello(master, r, sizeof r);
    }
    void run_until(uint32_t until) {
        while (fake_tick < until) {
            ++fake_tick;
            show_sync_tick();
        }
    }
};

TEST_F(ShowGrabTest, AShowSavedBeforeTheRequestIsNotFetchedAndTenSecondsLaterTheSlaveSaysSo) {
    run_until(1001);
    ASSERT_TRUE(grab_requested);
    // The master (running 5000 ticks longer) last saved 100 ticks before the request.
    hear_master(fake_tick + 5000, fake_tick + 5000 - 100);
    EXPECT_FALSE(find_console_with_valid_show(master));
    run_until(1001 + 333);
    EXPECT_TRUE(shown.empty());
    run_until(1001 + 335);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "No response to sync request");
    EXPECT_EQ(grab_status, 10u);
    EXPECT_FALSE(grab_requested);
    EXPECT_EQ(show_sync_flags & 0x4, 0u);
    // A save after the request is a show to fetch.
    next_sync_tick = fake_tick;
    hear_master(fake_tick + 5000, fake_tick + 5000 + 10);
    EXPECT_TRUE(find_console_with_valid_show(master));
}

// While the head library expands, the slave does not load its master's show: it says why and asks
// again ten seconds later.
TEST_F(ShowGrabTest, WhileHeadsExpandTheMastersShowIsNotFetchedAndTenSecondsLaterItIsAskedFor) {
    show_file_hooks.heads_library_expanding = [] { return true; };
    run_until(1001);
    ASSERT_TRUE(grab_requested);
    hear_master(fake_tick + 5000, fake_tick + 5000 + 10);
    run_until(1003);
    show_file_hooks.heads_library_expanding = nullptr;
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Cannot sync until heads are expanded");
    EXPECT_EQ(grab_status, grab_heads_expanding);
    EXPECT_FALSE(grab_requested);
    EXPECT_EQ(show_sync_flags & 0x4, 0u);
    run_until(1002 + 333);
    EXPECT_FALSE(grab_requested) << "asked again before ten seconds";
    run_until(1002 + 335);
    EXPECT_TRUE(grab_requested);
}

// The stand-alone visualiser has no sync type of its own: it asks the console it follows, and
// nothing while the operator has stopped following.
TEST_F(ShowGrabTest, TheVisualiserAsksTheConsoleItFollowsAndNothingWhileStopped) {
    set_setup_value(opt_show_data_sync_type, 0);
    derive_sync_role();
    for (int i = 0; i < 5; ++i) {
        ++fake_tick;
        sync_off = true;
        visualiser_show_sync_tick();
    }
    EXPECT_FALSE(grab_requested);
    ++fake_tick;
    sync_off = false;
    visualiser_show_sync_tick();
    ASSERT_TRUE(grab_requested);
    const uint32_t asked = fake_tick;
    hear_master(fake_tick + 5000, fake_tick + 5000 - 100);   // saved before the request
    while (fake_tick < asked + 335) {
        ++fake_tick;
        visualiser_show_sync_tick();
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "No response to sync request");
    EXPECT_EQ(grab_status, 10u);
    EXPECT_FALSE(grab_requested);
}

TEST_F(ShowGrabTest, AHelloShowNameBecomesOnlyAShowFileOfTheShowFolder) {
    struct Case {
        const char* given;
        const char* local;   // null: refused
    };
    for (const Case& c : {Case{"show/net.shw", "show/net.shw"}, Case{"net.SBK", "show/net.SBK"},
                          Case{"C:\\shows\\gig.shw", "show/gig.shw"}, Case{"../../etc/passwd", nullptr},
                          Case{"show/net.txt", nullptr}, Case{"show/..shw", nullptr}, Case{"", nullptr},
                          Case{"show/", nullptr}}) {
        char out[160];
        const bool ok = grab_local_name(c.given, out, sizeof out);
        EXPECT_EQ(ok, c.local != nullptr) << c.given;
        if (ok && c.local) {
            EXPECT_STREQ(out, c.local) << c.given;
        }
    }
}

}  // namespace
