// The settings' console list of the stand-alone visualiser: which heard consoles can be followed,
// what the operator is told about the others, the mark on the console followed, and a click that
// chooses the console (the console program's dialog has no such list).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QBrush>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/net/console_follow.h"
#include "core/net/console_list.h"
#include "core/output/tests/private_network.h"
#include "core/platform/socket.h"
#include "media/src/network_interface_combo.h"
#include "vis/vis_hooks.h"
#include "vis/window/console_list_model.h"
#include "vis/window/settings_dialog.h"

namespace {

using Vis::ConsoleListModel;

uint32_t fake_tick = 1000;
uint32_t picked = 0;
uint32_t picked_interface[2] = {0, 0};

struct ConsoleChoiceListTest : ::testing::Test {
    std::unique_ptr<QApplication> app;
    void SetUp() override {
        static int argc = 1;
        static char name[] = "console_list_model_test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        reset_setup_values();
        reset_console_list();
        reset_console_follow();
        reset_vis_hooks();
        set_engine_tick_source([] { return fake_tick; }, [] { fake_tick = 0; });
        set_setup_value(opt_ip_address, make_ipv4(10, 0, 0, 2));
        set_setup_value(opt_subnet_mask, make_ipv4(255, 255, 255, 0));
        picked = 0;
    }
    void TearDown() override {
        reset_vis_hooks();
        network_identity_hooks() = NetworkIdentityHooks{};
        reset_console_follow();
        reset_console_list();
        reset_setup_values();
        set_engine_tick_source(nullptr, nullptr);
        app.reset();
    }
    static void hear(int entry, uint32_t ip, uint16_t flags, const char* name) {
        ConsoleListEntry& e = console_list[entry];
        e.heard_tick = fake_tick;
        e.ip = ip;
        e.flags = flags;
        std::snprintf(e.name, sizeof e.name, "%s", name);
        std::snprintf(e.show_name, sizeof e.show_name, "show/%s.shw", name);
    }
};

constexpr uint16_t open_console = hello_console | hello_remote_access;

TEST_F(ConsoleChoiceListTest, OnlyAConsoleOpenToTheVisualiserCanBeChosenAndTheOthersSayWhy) {
    const struct {
        uint32_t ip;
        uint16_t flags;
        bool selectable, red_name, red_address;
        const char* tip;
    } cases[] = {
        {make_ipv4(10, 0, 0, 7), open_console, true, false, false, "show/A.shw"},
        {make_ipv4(10, 0, 0, 8), open_console | hello_no_remote_control, false, true, false,
         "Enable 'Remote Control' on the console in order to connect to Quillon."},
        {make_ipv4(10, 0, 0, 9), hello_console, false, true, false,
         "Enable 'Remote Access' on the console in order to connect to Quillon."},
        {make_ipv4(10, 0, 0, 10), hello_console | hello_no_remote_control, false, true, false,
         "Enable 'Remote Control' and 'Remote Access' on the console in order to connect to Quillon."},
        {make_ipv4(10, 0, 1, 7), open_console, false, false, true, "show/A.shw"},   // another subnet
    };
    int entry = 0;
    for (const auto& c : cases) hear(entry++, c.ip, c.flags, "A");
    ConsoleListModel model;
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.columnCount(), 4);
    for (int row = 0; row < 5; ++row) {
        const auto& c = cases[row];
        EXPECT_EQ(model.flags(model.index(row, 1)) != Qt::NoItemFlags, c.selectable) << row;
        EXPECT_EQ(model.data(model.index(row, 1), Qt::ForegroundRole).isValid(), c.red_name) << row;
        EXPECT_EQ(model.data(model.index(row, 2), Qt::ForegroundRole).isValid(), c.red_address) << row;
        EXPECT_EQ(model.data(model.index(row, 3), Qt::ToolTipRole).toString().toStdString(), c.tip) << row;
        EXPECT_EQ(model.data(model.index(row, 1), Qt::DisplayRole).toString(), QStringLiteral("A"));
    }
    EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(model.consoleAddress(0), make_ipv4(10, 0, 0, 7));
    EXPECT_EQ(model.consoleAddress(1), 0u);   // remote control off
    EXPECT_EQ(model.consoleAddress(4), 0u);   // another subnet
    EXPECT_EQ(model.consoleAddress(9), 0u);
}

// Two consoles of one session on hosts of one name: each row shows the console's own name alone;
// the console the follower tries is the session's master, also when the slave was heard first or
// chosen, while the mark stays on the console asked for (or, with none, the first one heard).
TEST_F(ConsoleChoiceListTest, ASessionsConsolesShowTheirNamesAndTheMasterIsTried) {
    hear(0, make_ipv4(10, 0, 0, 8), open_console, "vm");
    hear(1, make_ipv4(10, 0, 0, 7), open_console, "vm");
    const auto in_session = [](int entry, uint32_t state) {
        console_list[entry].session_mode = 2;
        console_list[entry].session_id = 5;
        console_list[entry].ms_state = state;
    };
    in_session(0, 2);
    in_session(1, 1);
    ConsoleListModel model;
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("vm"));
    EXPECT_EQ(model.data(model.index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("vm"));
    EXPECT_EQ(model.currentRow(), 0);
    EXPECT_EQ(vis_follow_target(), make_ipv4(10, 0, 0, 7));
    requested_console_ip = make_ipv4(10, 0, 0, 7);
    model.updateConsoleList();
    EXPECT_EQ(model.currentRow(), 1);
    requested_console_ip = make_ipv4(10, 0, 0, 8);
    model.updateConsoleList();
    EXPECT_EQ(model.currentRow(), 0);
    EXPECT_EQ(vis_follow_target(), make_ipv4(10, 0, 0, 7));
    // The master of another session is not this slave's.
    console_list[1].session_id = 6;
    EXPECT_EQ(vis_follow_target(), make_ipv4(10, 0, 0, 8));
}

// A console only heard carries no mark; the one chosen does, with the letter of the connection
// state (further multi-console choices carry none), and a refresh that finds the same consoles moves the mark without resetting the table.
TEST_F(ConsoleChoiceListTest, TheChosenConsoleCarriesTheStateLetterAndSameRowsAreNotReset) {
    // With none chosen the first console heard is the one tried: it carries the letter. A sender
    // that is no console (neither shared files nor the console bit) is passed over.
    hear(0, make_ipv4(10, 0, 0, 6), hello_remote_access, "Node");
    hear(1, make_ipv4(10, 0, 0, 7), open_console, "A");
    hear(2, make_ipv4(10, 0, 0, 8), open_console, "B");
    ConsoleListModel model;
    EXPECT_EQ(model.currentRow(), 1);
    model.setConnectionState(1);
    EXPECT_EQ(model.data(model.index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("t"));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral(" "));
    EXPECT_EQ(model.data(model.index(2, 0), Qt::DisplayRole).toString(), QStringLiteral(" "));
    // The node gone: A and B fill the first two entries.
    console_list[0] = console_list[1];
    console_list[1] = console_list[2];
    console_list[2] = ConsoleListEntry{};
    model.updateConsoleList();
    EXPECT_EQ(model.currentRow(), 0);

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    requested_console_ip = make_ipv4(10, 0, 0, 8);
    model.updateConsoleList();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(model.currentRow(), 1);
    const struct {
        int state;
        const char* letter;
    } letters[] = {{1, "t"}, {2, "s"}, {3, "S"}, {0, "c"}, {4, "c"}};
    for (const auto& l : letters) {
        model.setConnectionState(l.state);
        EXPECT_EQ(model.data(model.index(1, 0), Qt::DisplayRole).toString().toStdString(), l.letter) << l.state;
    }
    model.setConnectionState(1);
    EXPECT_EQ(model.data(model.index(1, 3), Qt::ToolTipRole).toString(),
              QStringLiteral("Attempting to connect.  Check firewall settings on this PC."));

    // A new console heard resets the table.
    hear(2, make_ipv4(10, 0, 0, 9), open_console, "C");
    model.updateConsoleList();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 3);

    // The further consoles chosen for the multi-console slots carry no letter.
    vis_chosen_consoles[0] = make_ipv4(10, 0, 0, 8);
    vis_chosen_consoles[1] = make_ipv4(10, 0, 0, 9);
    model.updateConsoleList();
    EXPECT_EQ(model.data(model.index(2, 0), Qt::DisplayRole).toString(), QStringLiteral(" "));
    EXPECT_EQ(model.data(model.index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("t"));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral(" "));
}

TEST_F(ConsoleChoiceListTest, ConsolesSilentForTenSecondsDropOutAndRefreshEmptiesTheList) {
    hear(0, make_ipv4(10, 0, 0, 7), open_console, "A");
    fake_tick += 200;
    hear(1, make_ipv4(10, 0, 0, 8), open_console, "B");
    ConsoleListModel model;
    fake_tick += 134;   // A is 334 ticks old, B 134
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 1; }, 3000)) << "the silent console dropping out";
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("B"));
    model.refreshConsoleList();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(console_list[1].heard_tick, 0u);
}

// The visualiser's dialog lists the consoles; a click on a console that can be followed chooses
// it, one on a console that cannot changes nothing. The console's dialog has no Network tab.
TEST_F(ConsoleChoiceListTest, AClickInTheVisualiserDialogChoosesTheConsole) {
    {
        Vis::SettingsDialog console_dialog;
        EXPECT_EQ(console_dialog.tabs()->count(), 1);
        EXPECT_EQ(console_dialog.consoleTable(), nullptr);
    }
    vis_hooks().choose_console = [](uint32_t ip) { picked = ip; };
    hear(0, make_ipv4(10, 0, 0, 8), open_console | hello_no_remote_control, "B");
    hear(1, make_ipv4(10, 0, 0, 7), open_console, "A");
    Vis::SettingsDialog dialog;
    ASSERT_EQ(dialog.tabs()->count(), 2);
    EXPECT_EQ(dialog.tabs()->tabText(1), QStringLiteral("Network"));
    ASSERT_NE(dialog.consoleTable(), nullptr);
    dialog.listClicked(dialog.consoleModel()->index(0, 1));
    EXPECT_EQ(picked, 0u);
    dialog.listClicked(dialog.consoleModel()->index(1, 1));
    EXPECT_EQ(picked, make_ipv4(10, 0, 0, 7));
    dialog.setConIpAddr(make_ipv4(10, 0, 0, 9));
    EXPECT_EQ(picked, make_ipv4(10, 0, 0, 9));
}

// The Network tab lists the host's interfaces with the one in use chosen, as the media server
// lists them ("name address", not the loopback's 127.0.0.1); picking another moves the visualiser
// to it and asks for the consoles there (in a namespace of the test's own: the loopback with two
// more addresses).
TEST_F(ConsoleChoiceListTest, PickingAnInterfaceMovesTheVisualiserToIt) {
    REQUIRE_PRIVATE_NETWORK();
    ASSERT_EQ(std::system("ip addr add 127.10.0.5/8 dev lo 2>/dev/null"), 0);
    ASSERT_EQ(std::system("ip addr add 127.20.0.6/8 dev lo 2>/dev/null"), 0);
    set_setup_value(opt_ip_address, make_ipv4(127, 20, 0, 6));
    vis_hooks().choose_console = [](uint32_t) {};
    network_identity_hooks().active_address = [] { return make_ipv4(127, 20, 0, 6); };
    network_identity_hooks().take = [](uint32_t address, uint32_t mask) { picked_interface[0] = address, picked_interface[1] = mask; };
    hear(0, make_ipv4(10, 0, 0, 7), open_console, "A");
    Vis::SettingsDialog dialog;
    QComboBox* list = dialog.interfaceCombo();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), QStringLiteral("lo 127.10.0.5"));
    EXPECT_EQ(list->itemText(1), QStringLiteral("lo 127.20.0.6"));
    EXPECT_EQ(list->currentIndex(), 1);   // the one in use
    EXPECT_EQ(picked_interface[0], 0u);   // filling the list picks nothing
    list->setCurrentIndex(0);
    EXPECT_EQ(picked_interface[0], make_ipv4(127, 10, 0, 5));
    EXPECT_EQ(picked_interface[1], make_ipv4(255, 0, 0, 0));
    // The consoles are asked again on the new interface: the ones heard on the old are gone.
    EXPECT_EQ(console_list[0].heard_tick, 0u);
    EXPECT_EQ(dialog.consoleModel()->rowCount(), 0);
}

}  // namespace
