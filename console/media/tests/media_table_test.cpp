// The media-server table's GUI-side operations, the thumbnail folders (a server name never leads
// out of the data folder), and the watchdog that resets a media thread held in a pass.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/files/settings_record.h"
#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"
#include "core/platform/socket.h"
#include "core/services/data_paths.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/media/media_index.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"
#include "console/media/tests/fake_msex_server.h"
#include "console/media/tests/test_application.h"

namespace {

// Atomic because the test advances it while the media thread may be reading it through held_tick.
// It moves only when a test adds to it, at 30 ms a tick.
std::atomic<uint32_t> ticks{5000};
uint32_t held_tick() { return ticks; }

// Guards log_lines: a line added from another thread could reallocate the vector while logged()
// walks it.
std::mutex log_mutex;
std::vector<std::string> log_lines;
// The text is formatted into a local buffer before the lock is taken, so the lock covers only the
// append. A line over 511 characters is cut, and logged() would then not match its full text.
void record_line(bool, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::lock_guard<std::mutex> lock(log_mutex);
    log_lines.emplace_back(text);
}
// Matches whole lines, not parts of them. Lines are kept from the moment the mirror is set, so a
// match says that the line was written at some time, not that it was the latest.
bool logged(const std::string& line) {
    std::lock_guard<std::mutex> lock(log_mutex);
    for (const std::string& l : log_lines)
        if (l == line) return true;
    return false;
}

class MediaTable : public ::testing::Test {
protected:
    // The settings record is global and outlives each test, so every entry is blanked here;
    // otherwise one test's servers would take up slots in the next.
    void SetUp() override {
        ASSERT_TRUE(data.isValid());
        set_data_folder(data.path());
        media_thread_init();
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
    }
    // The thread is stopped first, while the log mirror, the tick source and the folder it may use
    // are still in place. The temporary directory itself goes later, when the fixture is
    // destroyed.
    void TearDown() override {
        media_thread_stop();
        set_console_log_mirror(nullptr);
        set_engine_tick_source(nullptr, nullptr);
        set_data_folder(QString());
    }
    QTemporaryDir data;
};

TEST_F(MediaTable, AddTakesTheChosenSlotOnceElseTheFirstFreeEntry) {
    std::snprintf(settings_record_state.media_servers[0].name, 16, "Named");   // type 0 but named: not free
    // The return value is 1 for success, not the entry used; that comes from
    // media_server_last_added(). Entry 0 is passed over for its name, so A lands in entry 1.
    ASSERT_EQ(media_server_add(media_stelmar, "A", 0, 8, 1, media_flag_enabled, 0), 1);
    EXPECT_EQ(media_server_last_added(), 1);
    // Slots count from 0 and the last is 49, so 50 is refused and leaves no choice behind.
    EXPECT_EQ(media_server_set_next_slot(50), 0);
    ASSERT_EQ(media_server_set_next_slot(1), 1);
    ASSERT_EQ(media_server_add(media_pixmap, "B", 0, 2, 20, 0, 0), 1);   // the chosen slot, though in use
    EXPECT_EQ(media_server_last_added(), 1);
    EXPECT_STREQ(settings_record_state.media_servers[1].name, "B");
    ASSERT_EQ(media_server_add(media_pixmap, "C", 0, 2, 30, 0, 0), 1);   // the choice was used once
    EXPECT_EQ(media_server_last_added(), 2);
    // A type alone makes an entry taken. Entry 0 has a name, 1 and 2 hold B and C, and the rest
    // are filled here, so D finds no room and the add returns 0.
    for (int i = 3; i < media_server_entries; ++i) settings_record_state.media_servers[i].words[0] = media_generic;
    EXPECT_EQ(media_server_add(media_pixmap, "D", 0, 2, 40, 0, 0), 0);
    media_server_clear(2);
    EXPECT_EQ(settings_record_state.media_servers[2].words[0], 0u);
    // A's 8 layers went when B replaced it in entry 1, and C has just been cleared, so B's 2 is
    // the largest left.
    EXPECT_EQ(media_server_max_layers(), 2);
}

// CITP discovery is wanted while any entry, the last one too, is an enabled MSEX server.
TEST_F(MediaTable, AnEnabledMsexServerAnywhereInTheTableIsFound) {
    struct Case {
        int entry;
        uint32_t type, flags;
        bool found;
    };
    const Case cases[] = {
        {0, media_citp_msex, media_flag_enabled, true},   {7, media_coolux, media_flag_enabled, true},
        {49, media_stelmar, media_flag_enabled, true},    {49, media_stelmar, media_flag_live_on, false},
        {3, media_hippo_express, media_flag_enabled, false}, {3, media_live_feed, media_flag_enabled, false},
        {3, media_pixmap, media_flag_enabled, false},     {3, media_none, media_flag_enabled, false},
    };
    for (const Case& c : cases) {
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
        settings_record_state.media_servers[c.entry].words[0] = c.type;
        settings_record_state.media_servers[c.entry].flags = c.flags;
        // The entry was written straight into the settings record, so the snapshots must be
        // refreshed before the lookup is asked about it.
        refresh_media_server_snapshots();
        EXPECT_EQ(enabled_msex_server(), c.found) << c.entry << " type " << c.type;
        reset_media_server_table();
        EXPECT_FALSE(enabled_msex_server());
    }
}

TEST_F(MediaTable, ThumbnailFoldersStayInsideTheDataFolder) {
    struct Case {
        uint32_t type;
        const char* name;
        uint32_t address;
        const char* folder;   // under the data folder, "" none
    } cases[] = {
        {media_stelmar, "Stelmar", 0, "thumbs/local"},
        {media_citp_msex, "Deck", make_ipv4(127, 10, 0, 2), "thumbs/Deck"},
        {media_citp_msex, "../../etc", make_ipv4(127, 10, 0, 2), "thumbs/127.10.0.2"},
        {media_citp_msex, "a/b", make_ipv4(127, 10, 0, 3), "thumbs/127.10.0.3"},
        {media_citp_msex, "..", 0, ""},
        {media_citp_msex, "", 0, ""},
    };
    for (const Case& c : cases) {
        SettingsMediaServer& m = settings_record_state.media_servers[0];
        m.words[0] = c.type;
        std::snprintf(m.name, sizeof m.name, "%s", c.name);
        m.address = c.address;
        QString folder;
        // On refusal the call returns 0 and the folder string stays empty, so a caller has to
        // check the result before building a path from it.
        const int ok = media_server_thumb_folder(0, &folder);
        EXPECT_EQ(ok, c.folder[0] ? 1 : 0) << c.name;
        EXPECT_EQ(folder, c.folder[0] ? data.path() + "/" + c.folder : QString()) << c.name;
    }
}

TEST_F(MediaTable, TheIndexOfAManualFolderComesFromItsThumbnailFiles) {
    const QString folder = data.path() + "/thumbs/Hand";
    QDir().mkpath(folder);
    // The files stay empty, since only their names matter here. Bank 2 item 5 exists in two
    // formats, and bank 300 is beyond the last bank, 255.
    for (const char* name : {"thumb2_5.jpg", "thumb2_5.bmp", "thumb0_1.bmp", "notes.txt", "thumb300_1.jpg"}) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(index_from_thumbnail_files(folder), 1);
    QFile f(folder + "/index.csv");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    // One row for each bank from 0 to 255: banks 0 and 2 have one item each and the other 254 get
    // a placeholder. Listing both formats of item 5, or bank 300, would make it 257.
    ASSERT_EQ(rows.size(), 256);
    EXPECT_EQ(rows[0], "0,1,thumb0_1.bmp,Image 1");
    EXPECT_EQ(rows[1], "1,0,none,none");
    EXPECT_TRUE(rows[2] == "2,5,thumb2_5.jpg,Image 5" || rows[2] == "2,5,thumb2_5.bmp,Image 5") << rows[2].toStdString();
}

TEST_F(MediaTable, AHeldPassIsResetAfterTwentySecondsAndTheLogSaysSo) {
    ensure_test_application();   // the thread's event loop needs one
    set_engine_tick_source(&held_tick, nullptr);   // frozen: the link's own time-outs never end the pass
    set_console_log_mirror(&record_line);
    FakeMsexServer server(4811, FakeMsexServer::Behaviour::stall);
    SettingsMediaServer& m = settings_record_state.media_servers[0];
    m.words[0] = media_citp_msex;
    m.address = make_ipv4(127, 0, 0, 1);
    m.flags = media_flag_enabled;
    // The request is made before the thread starts, so its pass has a server to contact.
    media_table::media_server_request_refresh(0);
    media_thread_watchdog();
    EXPECT_TRUE(logged("Starting media task"));
    // Waits in real time, up to 200 times 20 ms or 4 s, because the engine ticks stand still.
    for (int i = 0; i < 200 && server.requests.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(server.requests.load(), 1);   // the thread is inside its pass, waiting for the rest of a reply
    // A nonzero start stamp marks a pass in progress; without one the watchdog would have no held
    // pass to time.
    ASSERT_NE(media_thread_globals.pass_start.load(), 0u);
    ticks += 600;   // 18 s: not yet
    media_thread_watchdog();
    EXPECT_FALSE(logged("Resetting media thread"));
    // 680 ticks in all, or 20.4 s.
    ticks += 80;    // past 20 s
    media_thread_watchdog();
    // The log counts servers from 1, so entry 0 appears as server 1.
    EXPECT_TRUE(logged("Media thread locked, server 1, state 1"));
    EXPECT_TRUE(logged("Finished resetting media thread"));
    // The reset leaves the thread stopped and the link closed; it takes a later watchdog call to
    // start it again.
    EXPECT_FALSE(media_thread_object()->isRunning());
    EXPECT_EQ(media_server_table[0].link_status.load(), uint32_t(link_closed));
    // The next wake starts it again.
    ticks += 40;
    media_thread_watchdog();
    EXPECT_TRUE(media_thread_object()->isRunning());
}

}  // namespace
