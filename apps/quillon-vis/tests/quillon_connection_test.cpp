// The visualiser's connection state: announced once per change (connecting again on a new
// address), with the console's name and address once its show has arrived; the console the
// operator picks, kept for the next start.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <arpa/inet.h>

#include "apps/quillon-vis/quillon_connection.h"
#include "apps/quillon-vis/quillon_console_choice.h"
#include "core/input/console_log.h"
#include "core/input/setup_options.h"
#include "core/net/console_follow.h"
#include "core/net/console_list.h"
#include "core/net/peer_trust.h"
#include "core/services/data_paths.h"
#include "vis/settings.h"
#include "vis/vis_hooks.h"
#include "vis/zovr_receiver.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

uint32_t ip(const char* text) { return inet_addr(text); }

std::vector<std::string> logged;
void keep_line(bool, const char* format, va_list args) {
    char line[256];
    std::vsnprintf(line, sizeof line, format, args);
    logged.emplace_back(line);
}
bool was_logged(const std::string& text) {
    for (const std::string& l : logged)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

TEST(QuillonConnection, AnnouncesEachStateOnceOnItsWayToSynced) {
    int argc = 1;
    char name[] = "quillon_connection_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    qRegisterMetaType<int32_t>("int32_t");
    Vis::Settings settings;
    QSignalSpy states(&settings, &Vis::Settings::connectionStateChanged);
    QSignalSpy preview(&settings, &Vis::Settings::livePreviewEnabledChanged);
    auto last = [&] { return std::make_pair(states.last().at(0).toInt(), states.last().at(1).toString().toStdString()); };

    QuillonLinkView v;
    quillon_check_connection_state(settings, v);
    quillon_check_connection_state(settings, v);
    ASSERT_EQ(states.size(), 1);
    EXPECT_EQ(last(), std::make_pair(0, std::string()));

    v.requested_ip = ip("10.0.0.7");
    quillon_check_connection_state(settings, v);
    quillon_check_connection_state(settings, v);
    ASSERT_EQ(states.size(), 2);
    EXPECT_EQ(last(), std::make_pair(1, std::string("10.0.0.7")));
    v.requested_ip = ip("10.0.0.8");
    quillon_check_connection_state(settings, v);
    ASSERT_EQ(states.size(), 3);
    EXPECT_EQ(last(), std::make_pair(1, std::string("10.0.0.8")));
    // With no console to try the visualiser is searching again.
    v.requested_ip = 0;
    quillon_check_connection_state(settings, v);
    EXPECT_EQ(last(), std::make_pair(0, std::string()));
    v.requested_ip = ip("10.0.0.8");
    quillon_check_connection_state(settings, v);

    v.console_linked = true;
    v.linked_ip = ip("127.10.0.1");
    v.linked_name = "Desk";
    v.linked_text = "Desk 127.10.0.1";
    quillon_check_connection_state(settings, v);
    quillon_check_connection_state(settings, v);
    ASSERT_EQ(states.size(), 6);
    EXPECT_EQ(last(), std::make_pair(2, std::string("Desk 127.10.0.1")));
    v.show_synced = true;
    quillon_check_connection_state(settings, v);
    v.linked_name = "Desk B";   // a new name of the same console is not announced
    quillon_check_connection_state(settings, v);
    ASSERT_EQ(states.size(), 7);
    EXPECT_EQ(last(), std::make_pair(3, std::string("Desk : 127.10.0.1")));
    EXPECT_EQ(settings.connectionInfo.toStdString(), "Desk B : 127.10.0.1");   // but kept for the next title
    ASSERT_FALSE(preview.isEmpty());
    EXPECT_TRUE(preview.last().at(0).toBool());

    v.sync_off = true;
    v.show_path = "/shows/gala.cvs";
    quillon_check_connection_state(settings, v);
    quillon_check_connection_state(settings, v);
    ASSERT_EQ(states.size(), 8);
    EXPECT_EQ(last(), std::make_pair(4, std::string("/shows/gala.cvs")));
    EXPECT_FALSE(preview.last().at(0).toBool());
}

int heartbeats = 0;

// The settings' own 40 ms timer is the heartbeat of a program with a connection check; settings
// without one (the console's) have no heartbeat.
TEST(QuillonConnection, TheSettingsTimerRunsTheHeartbeat) {
    int argc = 1;
    char name[] = "quillon_connection_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    heartbeats = 0;
    {
        Vis::Settings without;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(heartbeats, 0);
    }
    vis_hooks().check_connection_state = [](Vis::Settings&) { ++heartbeats; };
    {
        Vis::Settings with;
        QElapsedTimer waited;
        waited.start();
        while (heartbeats < 3 && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_GE(heartbeats, 3) << "waited 10 s for three heartbeats";
    }
    vis_hooks().check_connection_state = nullptr;
}

// The state reads the console tried: the one chosen, else the first console heard that shares
// its files or reports itself a console (the one the follower asks); and the linked console's
// name and address as the console list has them.
TEST(QuillonConnection, TheConsoleTriedIsTheChosenOneElseTheFirstConsoleHeard) {
    const auto heard = [](int entry, const char* address, uint16_t flags, const char* console_name) {
        ConsoleListEntry& e = console_list[entry];
        e = ConsoleListEntry{};
        e.heard_tick = 5;
        e.ip = e.source = ip(address);
        e.flags = flags;
        std::snprintf(e.name, sizeof e.name, "%s", console_name);
    };
    const struct {
        uint16_t first_flags, second_flags;
        const char* chosen;
        const char* tried;
    } cases[] = {
        {hello_no_remote_control, hello_console | hello_extended, nullptr, "127.10.0.4"},
        {hello_shared_files, hello_console, nullptr, "127.10.0.3"},
        {hello_console, hello_console, "127.10.0.9", "127.10.0.9"},
        {hello_extended, hello_remote_access, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        reset_console_list();
        reset_console_follow();
        heard(2, "127.10.0.3", c.first_flags, "Front");
        heard(6, "127.10.0.4", c.second_flags, "Back");
        if (c.chosen) requested_console_ip = ip(c.chosen);
        EXPECT_EQ(quillon_link_view().requested_ip, c.tried ? ip(c.tried) : 0u) << c.first_flags << " " << c.second_flags;
    }
    reset_setup_values();
    set_setup_value(opt_show_data_sync_ip, ip("127.10.0.4"));
    EXPECT_EQ(quillon_link_view().linked_text, "Back 127.10.0.4");
    set_setup_value(opt_show_data_sync_ip, ip("127.10.0.7"));
    EXPECT_EQ(quillon_link_view().linked_text, "");
    // A console heard first that follows a session master is still the one named, not its master.
    reset_console_list();
    reset_console_follow();
    heard(2, "127.10.0.3", hello_console, "Slave");
    heard(6, "127.10.0.4", hello_console, "Master");
    console_list[2].session_mode = console_list[6].session_mode = 1;
    console_list[2].session_id = console_list[6].session_id = 7;
    console_list[2].ms_state = 2;
    console_list[6].ms_state = 1;
    EXPECT_EQ(quillon_link_view().requested_ip, ip("127.10.0.3"));
    reset_setup_values();
    reset_console_list();
    reset_console_follow();
}

// The console the operator picks is followed and kept for the next start; a file that holds no
// address chooses nobody.

TEST(QuillonConsoleChoice, ThePickedConsoleIsFollowedAndComesBackAtTheNextStart) {
    QTemporaryDir dir;
    set_data_folder(dir.path());
    reset_console_follow();
    sync_off = true;
    quillon_choose_console(ip("127.10.0.1"));
    EXPECT_EQ(requested_console_ip, ip("127.10.0.1"));
    EXPECT_FALSE(sync_off);   // picking a console starts the sync again
    sync_off = true;
    quillon_choose_console(0);
    EXPECT_EQ(requested_console_ip, 0u);   // asking for none forgets the choice
    EXPECT_TRUE(sync_off);
    quillon_choose_console(ip("127.10.0.1"));

    const struct {
        const char* text;
        uint32_t chosen;
    } files[] = {{nullptr, ip("127.10.0.1")}, {"10.0.0.300\n", 0}, {"", 0}, {" 10.0.0.7 \n", ip("10.0.0.7")}};
    for (const auto& f : files) {
        if (f.text) {
            QFile file(dir.path() + "/quillon-console.txt");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(f.text);
        }
        reset_console_follow();
        quillon_restore_console_choice();
        EXPECT_EQ(requested_console_ip, f.chosen) << (f.text ? f.text : "as saved");
    }
    reset_console_follow();
    set_data_folder(QString());
}

// In multi-console mode the operator chooses up to four consoles, one click each, and a second
// click lets a console go: only the chosen consoles are trusted and take slots, one let go frees
// its slot at once, and the choice comes back at the next start, a damaged line ignored and said.
TEST(QuillonConsoleChoice, MultiConsoleModeTakesUpToFourChosenConsolesForTheSlots) {
    QTemporaryDir dir;
    set_data_folder(dir.path());
    reset_console_follow();
    reset_peer_trust();
    reset_zovr_receiver();
    logged.clear();
    set_console_log_mirror(&keep_line);
    set_vis_mc(8, 1, 1);
    sync_off = true;
    const uint32_t a = ip("127.10.0.2"), b = ip("127.10.0.3"), c = ip("127.10.0.4"), d = ip("127.10.0.5"), e = ip("127.10.0.6");
    for (uint32_t console : {a, b, c, d}) quillon_choose_console(console);
    quillon_choose_console(e);   // a fifth is refused
    EXPECT_TRUE(was_logged("Four consoles are chosen already: let one go before choosing 127.10.0.6")) << logged.size();
    EXPECT_TRUE(sync_off) << "choosing the multi-console consoles asks no console for a link";
    EXPECT_EQ(requested_console_ip, a);
    int slot = -1;
    for (int s = 0; s < 4; ++s) {
        const uint32_t console = std::vector<uint32_t>{a, b, c, d}[size_t(s)];
        EXPECT_TRUE(peer_is_trusted(console));
        ASSERT_EQ(mc_assign_slot(console, 10, &slot), 1);
        EXPECT_EQ(slot, s);
    }
    EXPECT_FALSE(peer_is_trusted(e));
    EXPECT_EQ(mc_assign_slot(e, 10, &slot), 0);
    EXPECT_TRUE(was_logged("Refused MC ZOVR from untrusted 127.10.0.6"));

    // Let go, b is trusted no more and its slot is free for the next console chosen.
    quillon_choose_console(b);
    EXPECT_FALSE(peer_is_trusted(b));
    EXPECT_EQ(mc_slot_ip(1), 0u);
    EXPECT_TRUE(was_logged("MC ZOVR - freed up console 1"));
    EXPECT_EQ(mc_assign_slot(b, 11, &slot), 0);
    quillon_choose_console(e);
    ASSERT_EQ(mc_assign_slot(e, 12, &slot), 1);
    EXPECT_EQ(slot, 1);
    // The first let go, the next chosen is the console to follow later.
    quillon_choose_console(a);
    EXPECT_EQ(requested_console_ip, c);
    quillon_choose_console(a);

    const auto restored = [] {
        reset_console_follow();
        reset_peer_trust();
        quillon_restore_console_choice();
        return std::vector<uint32_t>(std::begin(vis_chosen_consoles), std::end(vis_chosen_consoles));
    };
    EXPECT_EQ(restored(), (std::vector<uint32_t>{c, d, e, a}));
    EXPECT_EQ(requested_console_ip, c);
    EXPECT_TRUE(peer_is_trusted(a));

    // A damaged file: the addresses among its lines, four at most, each once.
    QFile file(dir.path() + "/quillon-console.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("127.10.0.2\n10.0.0.300\n127.10.0.2\n\n 127.10.0.3\n0.0.0.0\n127.10.0.4\n127.10.0.5\n127.10.0.6\n");
    file.close();
    logged.clear();
    EXPECT_EQ(restored(), (std::vector<uint32_t>{a, b, c, d}));
    EXPECT_FALSE(peer_is_trusted(e));
    for (const char* why : {"line 2 of", "line 3 of", "line 4 of", "line 6 of", "line 9 of"}) EXPECT_TRUE(was_logged(why)) << why;
    EXPECT_TRUE(was_logged("line 9 of " + dir.path().toStdString() + "/quillon-console.txt: four consoles are chosen already"));
    EXPECT_FALSE(was_logged("line 1 of"));

    // Outside multi-console mode a console chosen is the one followed, the others let go.
    set_vis_mc(0, 0, 20);
    quillon_choose_console(e);
    EXPECT_FALSE(peer_is_trusted(a));
    EXPECT_TRUE(peer_is_trusted(e));
    EXPECT_FALSE(sync_off);
    EXPECT_EQ(restored(), (std::vector<uint32_t>{e, 0, 0, 0}));

    set_console_log_mirror(nullptr);
    reset_zovr_receiver();
    reset_peer_trust();
    reset_console_follow();
    set_data_folder(QString());
}

}  // namespace
