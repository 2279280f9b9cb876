/*
 * Checks which IPv4 addresses the console trusts as peers and how it logs the ones it refuses.
 * Trust, setup values and the tick source are global, so the fixture resets them around each test
 * and puts a hand-advanced counter in place of the clock. The trust tests fill the sources and
 * query peer_is_trusted; the logging test refuses the same senders repeatedly, then reads the log
 * file back from disk.
 */
#include "core/net/peer_trust.h"

#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/platform/socket.h"

#include "core/input/console_log.h"
#include "core/services/data_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

uint32_t fake_tick = 0;

struct PeerTrustTest : ::testing::Test {
    void SetUp() override {
        reset_setup_values();
        reset_peer_trust();
        fake_tick = 100000;
        set_engine_tick_source([] { return fake_tick; }, [] { fake_tick = 0; });
    }
    void TearDown() override {
        reset_peer_trust();
        reset_setup_values();
        set_engine_tick_source(nullptr, nullptr);
    }
};

TEST_F(PeerTrustTest, NobodyIsTrustedByDefault) {
    EXPECT_FALSE(peer_is_trusted(make_ipv4(127, 10, 0, 2)));
    EXPECT_FALSE(peer_is_trusted(0));
}

TEST_F(PeerTrustTest, EachSourceOfTrust) {
    const uint32_t a = make_ipv4(127, 10, 0, 2), b = make_ipv4(127, 10, 0, 3), c = make_ipv4(127, 10, 0, 4),
                   d = make_ipv4(127, 10, 0, 5), e = make_ipv4(127, 10, 0, 6), f = make_ipv4(127, 10, 0, 8);
    set_setup_value(134, a);                    // "Show data sync IP"
    set_setup_value(opt_playback_sync_ip, b);
    set_remote_target_ip(c);
    ASSERT_TRUE(allow_peer(d));
    // Mixed separators and a word that is no address: both valid entries must still be taken.
    // Setting the text comes first, then take_setup_allow_list reads it.
    set_setup_text_value(177, "127.10.0.6, 127.10.0.8;not-an-address");   // "Remote allow list"
    take_setup_allow_list();
    for (uint32_t ip : {a, b, c, d, e, f}) EXPECT_TRUE(peer_is_trusted(ip));
    EXPECT_FALSE(peer_is_trusted(make_ipv4(127, 10, 0, 7)));
    disallow_peer(d);
    EXPECT_FALSE(peer_is_trusted(d));
    // A new text replaces the old list instead of adding to it: .6 loses its trust, .8 keeps it.
    set_setup_text_value(177, "127.10.0.8");
    take_setup_allow_list();
    EXPECT_FALSE(peer_is_trusted(e));
    EXPECT_TRUE(peer_is_trusted(f));
}

TEST_F(PeerTrustTest, AllowListIsBounded) {
    for (int i = 0; i < peer_allow_capacity; ++i) EXPECT_TRUE(allow_peer(make_ipv4(127, 20, 0, unsigned(i + 1))));
    // The list is full now, so a new address is turned down, while one already in it still
    // succeeds.
    EXPECT_FALSE(allow_peer(make_ipv4(127, 21, 0, 1)));
    EXPECT_TRUE(allow_peer(make_ipv4(127, 20, 0, 1)));   // already there
}

}  // namespace

namespace {

// What the console log mirror saw, one line per call.
std::string mirrored;
// Text beyond 255 characters is cut to fit the buffer.
void mirror(bool, const char* format, va_list args) {
    char line[256];
    std::vsnprintf(line, sizeof line, format, args);
    mirrored += line;
    mirrored += '\n';
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

// A refused sender is logged once per listener, however long it goes on, also with extended
// logging off (the default), so the operator finds why a device does nothing.
TEST_F(PeerTrustTest, ARefusedSenderIsLoggedOncePerListener) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    set_data_folder(folder.path());
    QDir(folder.path()).mkpath("log");
    ASSERT_TRUE(open_console_log(std::time_t(0), nullptr));
    set_log_options(true, false);
    mirrored.clear();
    set_console_log_mirror(&mirror);
    const uint32_t stranger = make_ipv4(127, 10, 0, 3), other = make_ipv4(127, 10, 0, 4);
    // Five rounds, 34 ticks apart, make 30 calls but only six pairs of sender and listener, so six
    // lines are expected.
    for (int second = 0; second < 5; ++second, fake_tick += 34)
        for (const char* listener : {"remote text", "OSC message", "web request"}) {
            log_refused_peer(stranger, listener);
            log_refused_peer(other, listener);
        }
    set_console_log_mirror(nullptr);
    // Lines still buffered would be missing from the file read next.
    flush_console_log();
    std::ifstream file(folder.path().toStdString() + "/" + log_file_name());
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    close_console_log();
    // The temporary folder is deleted when the test ends, so the global path must stop naming it.
    set_data_folder(QString());
    for (const char* listener : {"remote text", "OSC message", "web request"})
        for (const char* who : {"127.10.0.3", "127.10.0.4"}) {
            const std::string line = std::string("Refused ") + listener + " from untrusted " + who;
            EXPECT_EQ(count_of(text, line + "\n"), 1u) << line << "\n" << text;
        }
}
