// The visualiser's connection state: announced once per change (connecting again on a new
// address), with the console's name and address once its show has arrived; the console the
// operator picks, kept for the next start.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <arpa/inet.h>

#include "apps/quillon-vis/quillon_connection.h"
#include "apps/quillon-vis/quillon_console_choice.h"
#include "core/net/console_follow.h"
#include "core/services/data_paths.h"
#include "vis/settings.h"

namespace {

uint32_t ip(const char* text) { return inet_addr(text); }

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
    // Without a choice nobody is followed, however many consoles are heard.
    v.requested_ip = 0;
    quillon_check_connection_state(settings, v);
    EXPECT_EQ(last(), std::make_pair(0, std::string()));
    v.requested_ip = ip("10.0.0.8");
    quillon_check_connection_state(settings, v);

    v.console_linked = true;
    v.linked_ip = ip("127.10.0.1");
    v.linked_name = "Desk";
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

// The console the operator picks is followed and kept for the next start; a file that holds no
// address chooses nobody.

TEST(QuillonConsoleChoice, ThePickedConsoleIsFollowedAndComesBackAtTheNextStart) {
    QTemporaryDir dir;
    set_data_folder(dir.path());
    reset_console_follow();
    vis_sync_stopped = true;
    quillon_choose_console(ip("127.10.0.1"));
    EXPECT_EQ(vis_chosen_console_ip, ip("127.10.0.1"));
    EXPECT_FALSE(vis_sync_stopped);   // picking a console starts the sync again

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
        EXPECT_EQ(vis_chosen_console_ip, f.chosen) << (f.text ? f.text : "as saved");
    }
    reset_console_follow();
    set_data_folder(QString());
}

}  // namespace
