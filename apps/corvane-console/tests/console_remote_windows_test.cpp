// A console worked from a second console over the console link: two started desks on two hosts
// (network namespaces on a bridge, 127.11.0.x). The client starts remote control from SETUP, shows
// the worked console's PATCH window with its title and cells, and the keys typed on its keyboard
// reach the worked console, whose PATCH window answers them with its question, which the client
// mirrors in turn and answers, so that the worked console patches. Two consoles of one session
// keep one show: what the master makes reaches the slave.
#include "core/engine/engine_tick.h"
#include "core/files/settings_record.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/output/universe_settings.h"
#include "core/show/channel_slots.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "apps/corvane-console/tests/bridged_hosts.h"
#include "apps/corvane-console/tests/console_desk_child.h"
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/loopback_status_file.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "console/setup/setup_window.h"
#include "console/windows/remote_window_mirror.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/status_button.h"
#include "console/windows/window_widgets.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_records.h"
#include "core/files/small_show_records.h"
#include "console/cues/automation_list.h"
#include "core/remote/automations.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/console_list.h"
#include "core/input/command_line_messages.h"
#include "core/net/master_slave.h"
#include "core/net/sync_roles.h"
#include "core/show/cue_table.h"
#include "core/net/item_sync.h"
#include "core/show/fx_table.h"
#include "core/programmer/programmer.h"
#include "core/output/tests/peer_tools.h"

using namespace std::chrono_literals;

namespace {

constexpr int patch_window = 3;
// 150 s of steps at 500 ms: the waits below add up to two minutes on a loaded machine, and a desk
// whose steps have run out leaves the test.
constexpr int steps_of_a_desk = 300;
constexpr uint32_t remote_control_action = 0x4001B;

std::string file_text(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The worked console: remote access and remote control on, the client's address allowed (a
// client in remote control answers no console requests, so only the allow list makes it known).
void worked_console_steps(std::vector<DeskStep>& steps) {
    steps.push_back([] {
        set_setup_text_value(177, "127.11.0.2");   // "Remote allow list"
        press_desk_shortcut('T');                  // PATCH
    });
    for (int i = 0; i < steps_of_a_desk; ++i)
        steps.push_back([] {
            if (select_dialog_state.open) std::printf("worked asks: %s\n", select_dialog_state.prompt);
            std::printf("worked typed: [%s]\n", command_line_text);
            std::printf("worked patched heads %u message [%s]\n", unsigned(patched_head_count),
                        current_command_line_message().text.c_str());
        });
}

// The client: once the worked console is in its list, REMOTE CONTROL with its address typed;
// once PATCH is mirrored, the keys.
void client_steps(std::vector<DeskStep>& steps) {
    static bool working = false, typed = false;
    for (int i = 0; i < steps_of_a_desk; ++i)
        steps.push_back([] {
            if (!working) {
                for (const ConsoleListEntry& e : console_list)
                    if (e.heard_tick && e.ip == 0x01000B7F) working = true;
                if (!working) return;
                set_command_line_text("x127.11.0.1");
                run_setup_action(remote_control_action, 0, 0);
                std::printf("client works 127.11.0.1\n");
                return;
            }
            const ConsoleWindow* w = console_window(patch_window);
            if (window_is_mirrored(patch_window) && w && w->cells && w->cell_count) {
                std::printf("client mirrors %d title [%s] heading [%s] columns %u rows %u\n", patch_window, w->title,
                            w->column_titles[0], unsigned(w->visible_columns), unsigned(w->visible_rows));
                for (uint32_t k = 0; k < w->cell_count && k < 4; ++k)
                    std::printf("client cell %u [%s|%s|%s]\n", unsigned(k), w->cells[k].text1, w->cells[k].text2,
                                w->cells[k].text3);
                if (!typed && current_window_id() == patch_window) {
                    typed = true;
                    for (int key : {int(Qt::Key_1), int(Qt::Key_Greater), int(Qt::Key_5), int(Qt::Key_At), int(Qt::Key_1),
                                    int(Qt::Key_Return)})
                        type_desk_key(key);
                    std::printf("client typed 1>5@1\n");
                }
            }
            if (typed) std::printf("client line [%s]\n", command_line_display());
            if (select_dialog_state.open) {
                std::printf("client shows: %s\n", select_dialog_state.prompt);
                // The worked console's question is answered here ("Patch It") once the test has
                // seen it asked there and leaves the answer mark in this desk's home.
                static bool answered = false;
                const std::string mark = std::string(std::getenv("HOME")) + "/answer-now";
                if (!answered && std::strcmp(select_dialog_state.prompt, "Patch heads or set intensities?") == 0 &&
                    access(mark.c_str(), F_OK) == 0) {
                    answered = true;
                    type_desk_key(int(Qt::Key_Return));   // the first choice, under the cursor
                    std::printf("client answered\n");
                }
            }
        });
}

// The worked console for a multi-window client: PATCH on screen 1, the first screen a block
// client is given.
void block_console_steps(std::vector<DeskStep>& steps) {
    steps.push_back([] {
        set_setup_text_value(177, "127.11.0.2");   // "Remote allow list"
        press_desk_shortcut('T');                  // PATCH
    });
    for (int i = 0; i < 120; ++i)
        steps.push_back([] {
            ConsoleWindow* w = console_window(patch_window);
            if (w && w->screen != 1) {
                w->screen = 1;
                w->state |= window_off_main_screen;   // off the main screen: shown to remote clients
            }
        });
}

// A multi-window client started with the worked console's address: what it mirrors.
void multiwin_client_steps(std::vector<DeskStep>& steps) {
    for (int i = 0; i < 120; ++i)
        steps.push_back([] {
            const ConsoleWindow* w = console_window(patch_window);
            if (window_is_mirrored(patch_window) && w && w->cells && w->cell_count)
                std::printf("multiwin mirrors %d title [%s] cell [%s]\n", patch_window, w->title, w->cells[0].text2);
        });
}

// PB1's fader-button legend (the lower row's first button) as this console shows it.
void print_pb1_legend(const char* who) {
    const SoftButtonTexts t = soft_button_normal_texts(300);
    std::printf("%s pb1 [%s|%s|%s|%s|%s]\n", who, t.lines[0], t.lines[1], t.lines[2], t.lines[3], t.lines[4]);
}

void worked_legend_steps(std::vector<DeskStep>& steps) {
    steps.push_back([] { set_setup_text_value(177, "127.11.0.2"); });   // "Remote allow list"
    for (int i = 0; i < 120; ++i) steps.push_back([] { print_pb1_legend("worked"); });
}

// The client works the console once it has heard it, and says what its lower row shows.
void client_legend_steps(std::vector<DeskStep>& steps) {
    static bool working = false;
    for (int i = 0; i < 120; ++i)
        steps.push_back([] {
            if (!working) {
                for (const ConsoleListEntry& e : console_list)
                    if (e.heard_tick && e.ip == 0x01000B7F) working = true;
                if (!working) return;
                set_command_line_text("x127.11.0.1");
                run_setup_action(remote_control_action, 0, 0);
                std::printf("client works 127.11.0.1\n");
                return;
            }
            print_pb1_legend("client");
        });
}

// The worked console shows PATCH in the screen's position 4; the client says where it shows the
// PATCH it mirrors.
void worked_position_steps(std::vector<DeskStep>& steps) {
    steps.push_back([] {
        set_setup_text_value(177, "127.11.0.2");   // "Remote allow list"
        press_desk_shortcut('T');                  // PATCH
    });
    steps.push_back([] { set_current_window_position(4); });
    for (int i = 0; i < 120; ++i)
        steps.push_back([] {
            if (const ConsoleWindow* w = console_window(patch_window))
                std::printf("worked patch at %u geometry %d,%d %dx%d\n", unsigned(w->position), w->x, w->y, w->width,
                            w->height);
        });
}

void client_position_steps(std::vector<DeskStep>& steps) {
    static bool working = false;
    for (int i = 0; i < 120; ++i)
        steps.push_back([] {
            if (!working) {
                for (const ConsoleListEntry& e : console_list)
                    if (e.heard_tick && e.ip == 0x01000B7F) working = true;
                if (!working) return;
                set_command_line_text("x127.11.0.1");
                run_setup_action(remote_control_action, 0, 0);
                std::printf("client works 127.11.0.1\n");
                return;
            }
            const ConsoleWindow* w = console_window(patch_window);
            const QWidget* widget = window_widget(patch_window);
            if (window_is_mirrored(patch_window) && w && widget)
                std::printf("client patch at %u geometry %d,%d %dx%d\n", unsigned(w->position), widget->x(), widget->y(),
                            widget->width(), widget->height());
        });
}

// The worked console's status line names a cue that UPDATE would include; the client says what
// its status line shows.
void worked_status_steps(std::vector<DeskStep>& steps) {
    steps.push_back([] { set_setup_text_value(177, "127.11.0.2"); });   // "Remote allow list"
    for (int i = 0; i < 120; ++i) steps.push_back([] { update_pending.cue = 7; });
}

void client_status_steps(std::vector<DeskStep>& steps) {
    static bool working = false;
    for (int i = 0; i < 120; ++i)
        steps.push_back([] {
            if (!working) {
                for (const ConsoleListEntry& e : console_list)
                    if (e.heard_tick && e.ip == 0x01000B7F) working = true;
                if (!working) return;
                set_command_line_text("x127.11.0.1");
                run_setup_action(remote_control_action, 0, 0);
                std::printf("client works 127.11.0.1\n");
                return;
            }
            if (auto* b = dynamic_cast<StatusButton*>(window_widget(status_button_id)))
                std::printf("client status [%s]\n", b->line2().toUtf8().constData());
        });
}

struct ConsoleRemoteWindowsTest : ::testing::Test {
    BridgedHosts net;
    std::string scratch;
    pid_t desks[2] = {0, 0};
    std::string net_prefix = "cvw";   // of the namespaces and links
    // More setup values and "Activate playbacks on start" of the worked console's show.
    std::vector<std::pair<uint32_t, uint32_t>> worked_values;
    uint32_t worked_activate = 0;

    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
        std::string error;
        ASSERT_TRUE(net.make(net_prefix, std::to_string(getpid()), "127.11.0.", 2, error)) << error;
        scratch = make_scratch_folder("cv-remote-windows");
        ASSERT_FALSE(scratch.empty());
    }

    void TearDown() override {
        for (pid_t& p : desks)
            if (p > 0) stop_console_program(p);
        net.remove();
        if (!scratch.empty()) run_command("rm -rf '" + scratch + "'");
    }

    std::string home(int i) { return scratch + "/home" + std::to_string(i); }
    std::string output(int i) { return home(i) + "/output.txt"; }

    // The worked console has a show with two heads patched; the client starts empty. The desk
    // forks inside the host's namespace; the test itself goes back to its own.
    void start(int i, std::vector<DeskStep> steps, const std::vector<std::string>& arguments = {}) {
        const std::string address = "127.11.0." + std::to_string(i + 1);
        if (i == 0) {
            ShowFolderSpec spec;
            spec.home = home(i);
            spec.ip_address = "127.11.0.1";
            spec.setup_values = {{opt_standard_logging, 0}, {opt_extended_logging, 1}, {126, 1}, {125, 1},
                                 {opt_net_session_id, 5}};
            for (const auto& v : worked_values) spec.setup_values.push_back(v);
            spec.activate_playbacks = worked_activate;
            std::string why;
            ASSERT_TRUE(write_show_folder(spec, why)) << why;
        } else {
            ASSERT_TRUE(write_status_file_folder(home(i), address.c_str(), "255.255.255.0", [] {
                set_setup_value(opt_standard_logging, 0);
                set_setup_value(opt_extended_logging, 1);
                set_setup_value(126, 1);   // "Enable remote access"
                set_setup_value(opt_net_session_id, 5);
                settings_record_state.universes.flags[0] = universe_output_enabled | universe_artnet_output;
            }));
        }
        start_desk(i, std::move(steps), arguments);
    }

    // Starts the desk of host i on the data folder already written.
    void start_desk(int i, std::vector<DeskStep> steps, const std::vector<std::string>& arguments = {}) {
        const int own = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(own, 0);
        ASSERT_TRUE(enter_network_namespace(net.hosts[size_t(i)].ns));
        desks[i] = start_console_desk_child(home(i), output(i), std::move(steps), 500ms, arguments);
        const bool back = setns(own, CLONE_NEWNET) == 0;
        close(own);
        ASSERT_TRUE(back);
        ASSERT_GT(desks[i], 0);
    }

    bool output_shows(int i, const std::string& text, std::chrono::seconds limit) {
        return text_appears([this, i] { return file_text(output(i)); }, text, limit);
    }
};

TEST_F(ConsoleRemoteWindowsTest, AClientMirrorsPatchAndItsKeysWorkTheConsole) {
    std::vector<DeskStep> worked, client;
    worked_console_steps(worked);
    client_steps(client);
    start(0, std::move(worked));
    start(1, std::move(client));

    // The consoles hear each other within one round of requests (20 s).
    ASSERT_TRUE(output_shows(1, "client works 127.11.0.1", 40s)) << file_text(output(1));
    // The worked console connects to the client's request and the client shows its PATCH window,
    // titled as there, with its rows.
    ASSERT_TRUE(output_shows(1, "client mirrors 3 title [", 15s))
        << console_log_text(home(0)) << console_log_text(home(1)) << file_text(output(1));
    const std::string seen = file_text(output(1));
    EXPECT_NE(seen.find("title [PATCH] heading [Head type]"), std::string::npos) << seen;
    // The show's dimmer at 1 is the first row, as the worked console lists it.
    EXPECT_NE(seen.find("client cell 0 [|Generic Dimmer"), std::string::npos) << seen;
    EXPECT_NE(seen.find("client cell 1 [|1-001|]"), std::string::npos) << seen;
    // The keys typed on the client are the worked console's: its command line holds them and
    // PATCH asks its question there, and the client shows the same question.
    ASSERT_TRUE(output_shows(1, "client typed 1>5@1", 15s)) << file_text(output(1));
    EXPECT_TRUE(output_shows(0, "worked typed: [1>5@1]", 10s)) << file_text(output(0));
    EXPECT_TRUE(output_shows(0, "worked asks: Patch heads or set intensities?", 10s)) << file_text(output(0));
    EXPECT_TRUE(output_shows(1, "client shows: Patch heads or set intensities?", 10s)) << file_text(output(1));
    // The client's command line is the worked console's, with what was typed on the client.
    EXPECT_TRUE(output_shows(1, "client line [> 1>5@1]", 10s)) << file_text(output(1));
    // The answer given on the client ("Patch It", under the dialog's cursor) is the worked
    // console's: heads 1 to 5 are patched there at 1, beside the show's RGB head.
    EXPECT_NE(file_text(output(0)).find("worked patched heads 2 "), std::string::npos) << file_text(output(0));
    QFile mark(QString::fromStdString(home(1) + "/answer-now"));
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.close();
    ASSERT_TRUE(output_shows(1, "client answered", 10s)) << file_text(output(1));
    EXPECT_TRUE(output_shows(0, "worked patched heads 6 ", 10s)) << file_text(output(0));
}

TEST_F(ConsoleRemoteWindowsTest, AMultiWindowClientShowsTheScreensItIsGiven) {
    std::vector<DeskStep> worked, client;
    block_console_steps(worked);
    multiwin_client_steps(client);
    start(0, std::move(worked));
    start(1, std::move(client), {"multiwin", "127.11.0.1"});
    EXPECT_TRUE(output_shows(1, "multiwin mirrors 3 title [PATCH] cell [Generic Dimmer", 40s))
        << console_log_text(home(0)) << console_log_text(home(1)) << file_text(output(1));
}

// The worked console's show has Stack 1 on PB1, the client's none: while the client works it, its
// lower row shows the worked console's PB1, not its own.
TEST_F(ConsoleRemoteWindowsTest, TheClientsLowerRowShowsTheWorkedConsolesPlaybacks) {
    std::vector<DeskStep> worked, client;
    worked_legend_steps(worked);
    client_legend_steps(client);
    start(0, std::move(worked));
    start(1, std::move(client));
    ASSERT_TRUE(output_shows(0, "worked pb1 [", 20s)) << file_text(output(0));
    ASSERT_TRUE(output_shows(1, "client works 127.11.0.1", 40s)) << file_text(output(1));
    const std::string there = file_text(output(0));
    const size_t at = there.rfind("worked pb1 [");
    const std::string legend = there.substr(at + 6, there.find('\n', at) - at - 6);
    EXPECT_NE(legend.find("Stack 1"), std::string::npos) << legend;
    EXPECT_TRUE(output_shows(1, "client" + legend, 20s))
        << legend << "\n" << console_log_text(home(1)) << file_text(output(1));
}

// The client lays the mirrored window out where the worked console has it.
TEST_F(ConsoleRemoteWindowsTest, TheClientPlacesAWindowWhereTheWorkedConsoleHasIt) {
    std::vector<DeskStep> worked, client;
    worked_position_steps(worked);
    client_position_steps(client);
    start(0, std::move(worked));
    start(1, std::move(client));
    ASSERT_TRUE(output_shows(0, "worked patch at 4", 20s)) << file_text(output(0));
    ASSERT_TRUE(output_shows(1, "client works 127.11.0.1", 40s)) << file_text(output(1));
    // The client's widget takes the worked console's corner and outer size.
    const std::string worked_said = file_text(output(0));
    const size_t at = worked_said.rfind("worked patch at 4 geometry ");
    ASSERT_NE(at, std::string::npos) << worked_said;
    const std::string placed = worked_said.substr(at + 7, worked_said.find('\n', at) - at - 7);
    EXPECT_TRUE(output_shows(1, "client " + placed, 20s)) << placed << "\n" << console_log_text(home(1)) << file_text(output(1));
}

// The client's status line shows the worked console's programmer summary, not its own.
TEST_F(ConsoleRemoteWindowsTest, TheClientsStatusLineIsTheWorkedConsoles) {
    std::vector<DeskStep> worked, client;
    worked_status_steps(worked);
    client_status_steps(client);
    start(0, std::move(worked));
    start(1, std::move(client));
    ASSERT_TRUE(output_shows(1, "client works 127.11.0.1", 40s)) << file_text(output(1));
    EXPECT_TRUE(output_shows(1, "Inc Q7", 20s)) << console_log_text(home(1)) << file_text(output(1));
}

// Two consoles of net session 5 that elect their master and keep one show ("Equal Prog"), each
// allowing the other. Once the slave has taken the master's show, an automation inserted in the
// master's MACRO list reaches the slave as the same record.
const std::vector<std::pair<uint32_t, uint32_t>> session_options = {
    {opt_standard_logging, 0}, {opt_extended_logging, 1}, {126, 1}, {opt_net_session_id, 5},
    {opt_net_session_mode, 2}, {opt_show_data_sync_type, 7}};
constexpr const char* session_allow_list = "127.11.0.1 127.11.0.2";

void master_steps(std::vector<DeskStep>& steps) {
    for (int i = 0; i < 160; ++i)
        steps.push_back([i] {
            bool slave_linked = false;
            for (int n = 0; n < comms_link_count; ++n)
                slave_linked |= link_is_open(n) && (comms_links[n].link_flags & link_show_sync);
            // Every 2 s while a slave is linked: the slave applies what comes once it holds the show.
            if (ms_state != ms_master || !slave_linked || i % 4 != 0) return;
            insert_automation(0);
            std::snprintf(automation_list->name, sizeof automation_list->name, "Cue light %d", i);
            std::printf("master inserts automation %u\n", unsigned(automation_list->id));
        });
}

void slave_steps(std::vector<DeskStep>& steps) {
    for (int i = 0; i < 160; ++i)
        steps.push_back([] {
            if (sync_slave() && (show_sync_flags & 0x4)) std::printf("slave is synchronised\n");
            for (const Automation* a = automation_list; a; a = a->next)
                std::printf("slave holds automation %u\n", unsigned(a->id));
        });
}

TEST_F(ConsoleRemoteWindowsTest, AnAutomationMadeOnTheMasterReachesItsSlave) {
    ShowFolderSpec spec;
    spec.home = home(0);
    spec.ip_address = "127.11.0.1";
    spec.setup_values = session_options;
    spec.setup_texts = {{177, session_allow_list}};   // "Remote allow list"
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    ASSERT_TRUE(write_status_file_folder(home(1), "127.11.0.2", "255.255.255.0", [] {
        for (const auto& [id, value] : session_options) set_setup_value(id, value);
        set_setup_text_value(177, session_allow_list);
        settings_record_state.universes.flags[0] = universe_output_enabled | universe_artnet_output;
    }));
    std::vector<DeskStep> master, slave;
    master_steps(master);
    slave_steps(slave);
    start_desk(0, std::move(master));
    ASSERT_TRUE(text_appears([this] { return console_log_text(home(0)); }, "Promoting to Master", 20s))
        << console_log_text(home(0));
    start_desk(1, std::move(slave));
    ASSERT_TRUE(output_shows(1, "slave is synchronised", 60s)) << console_log_text(home(1)) << file_text(output(1));
    // What the master sends after that lands on the slave as it left the master.
    ASSERT_TRUE(output_shows(0, "master inserts automation", 20s)) << file_text(output(0));
    EXPECT_TRUE(text_appears([this] { return console_log_text(home(1)); }, "rcvd ct", 20s)) << console_log_text(home(1));
    EXPECT_TRUE(output_shows(1, "slave holds automation", 20s)) << file_text(output(1)) << console_log_text(home(1));
    const std::string sent = console_log_text(home(0));
    EXPECT_NE(sent.find("Master send autom "), std::string::npos) << sent;
    EXPECT_NE(console_log_text(home(1)).find("Sync autom "), std::string::npos) << console_log_text(home(1));
}

// With programmer sync on both consoles of the session, an FX the master's programmer runs
// reaches the slave's programmer: the wave goes as an item, the changed FX as the master's whole
// programmer cue.
void programmer_fx_master_steps(std::vector<DeskStep>& steps) {
    for (int i = 0; i < 160; ++i)
        steps.push_back([i] {
            bool slave_linked = false;
            for (int n = 0; n < comms_link_count; ++n)
                slave_linked |= link_is_open(n) && (comms_links[n].link_flags & link_show_sync);
            if (ms_state != ms_master || !slave_linked || i % 4 != 0 || !programmer_cue) return;
            constexpr uint16_t wave_id = 50;
            if (!find_wave(wave_id)) {
                FxWave* w = new_fx_wave(wave_id, 1, 1, 2);
                if (!w) return;
                std::snprintf(w->name, sizeof w->name, "Pulse");
                insert_wave(w);
            }
            sync_wave_changed(wave_id);
            if (!programmer_cue->fx_list) {
                FxInstance* fx = new_fx_instance(1, 0, 0, 0);
                if (!fx) return;
                fx->wave = find_wave(wave_id);
                fx->period_ms = 1000;
                fx->channels[0] = {1, 1000, 1000, 256, 0, 0};
                programmer_cue->fx_list = fx;
                programmer_cue->fx_count = 1;
            }
            mark_programmer_fx_changed(nullptr);
            std::printf("master marks its programmer fx\n");
        });
}

void programmer_fx_slave_steps(std::vector<DeskStep>& steps) {
    for (int i = 0; i < 160; ++i)
        steps.push_back([] {
            if (sync_slave() && (show_sync_flags & 0x4)) std::printf("slave is synchronised\n");
            const FxInstance* fx = programmer_cue ? programmer_cue->fx_list : nullptr;
            if (fx && fx->wave && fx->channel_count)
                std::printf("slave programmer fx wave %u channel %u\n", unsigned(fx->wave->id), unsigned(fx->channels[0].channel));
        });
}

TEST_F(ConsoleRemoteWindowsTest, TheMastersProgrammerFxReachesTheSlavesProgrammer) {
    std::vector<std::pair<uint32_t, uint32_t>> options = session_options;
    options.push_back({opt_programmer_sync_mode, 1});
    ShowFolderSpec spec;
    spec.home = home(0);
    spec.ip_address = "127.11.0.1";
    spec.setup_values = options;
    spec.setup_texts = {{177, session_allow_list}};
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    static std::vector<std::pair<uint32_t, uint32_t>> slave_options;
    slave_options = options;
    ASSERT_TRUE(write_status_file_folder(home(1), "127.11.0.2", "255.255.255.0", [] {
        for (const auto& [id, value] : slave_options) set_setup_value(id, value);
        set_setup_text_value(177, session_allow_list);
        settings_record_state.universes.flags[0] = universe_output_enabled | universe_artnet_output;
    }));
    std::vector<DeskStep> master, slave;
    programmer_fx_master_steps(master);
    programmer_fx_slave_steps(slave);
    start_desk(0, std::move(master));
    ASSERT_TRUE(text_appears([this] { return console_log_text(home(0)); }, "Promoting to Master", 20s))
        << console_log_text(home(0));
    start_desk(1, std::move(slave));
    ASSERT_TRUE(output_shows(1, "slave is synchronised", 60s)) << console_log_text(home(1)) << file_text(output(1));
    ASSERT_TRUE(output_shows(0, "master marks its programmer fx", 20s)) << file_text(output(0));
    EXPECT_TRUE(output_shows(1, "slave programmer fx wave 50 channel 1", 30s))
        << file_text(output(1)) << console_log_text(home(1));
}

// Once synchronised, the slave makes wave 50 "Pulse" (its lowest free number is lower) and sends
// it to the master; the master says which number its "Pulse" has.
void wave_slave_steps(std::vector<DeskStep>& steps) {
    for (int i = 0; i < 160; ++i)
        steps.push_back([] {
            if (!sync_slave() || !(show_sync_flags & 0x4)) return;
            std::printf("slave is synchronised\n");
            constexpr uint16_t wave_id = 50;
            if (find_wave(wave_id)) return;
            FxWave* w = new_fx_wave(wave_id, 1, 1, 2);
            if (!w) return;
            std::snprintf(w->name, sizeof w->name, "Pulse");
            w->samples[1] = 200;
            insert_wave(w);
            sync_wave_changed(wave_id);
            std::printf("slave sends wave 50\n");
        });
}

void wave_master_steps(std::vector<DeskStep>& steps) {
    for (int i = 0; i < 160; ++i)
        steps.push_back([] {
            for (const FxWave* w = wave_list; w; w = w->next)
                if (!std::strcmp(w->name, "Pulse")) std::printf("master wave Pulse is %u\n", unsigned(w->id));
        });
}

// A wave a slave makes keeps its number on the master, so the cues and FX of both consoles that
// name the number play the same wave.
TEST_F(ConsoleRemoteWindowsTest, AWaveTheSlaveMakesKeepsItsNumberOnTheMaster) {
    ShowFolderSpec spec;
    spec.home = home(0);
    spec.ip_address = "127.11.0.1";
    spec.setup_values = session_options;
    spec.setup_texts = {{177, session_allow_list}};
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    ASSERT_TRUE(write_status_file_folder(home(1), "127.11.0.2", "255.255.255.0", [] {
        for (const auto& [id, value] : session_options) set_setup_value(id, value);
        set_setup_text_value(177, session_allow_list);
        settings_record_state.universes.flags[0] = universe_output_enabled | universe_artnet_output;
    }));
    std::vector<DeskStep> master, slave;
    wave_master_steps(master);
    wave_slave_steps(slave);
    start_desk(0, std::move(master));
    ASSERT_TRUE(text_appears([this] { return console_log_text(home(0)); }, "Promoting to Master", 20s))
        << console_log_text(home(0));
    start_desk(1, std::move(slave));
    ASSERT_TRUE(output_shows(1, "slave sends wave 50", 60s)) << console_log_text(home(1)) << file_text(output(1));
    EXPECT_TRUE(output_shows(0, "master wave Pulse is 50\n", 30s)) << file_text(output(0)) << console_log_text(home(0));
    EXPECT_EQ(file_text(output(0)).find("master wave Pulse is 1\n"), std::string::npos) << file_text(output(0));
}

// The first universes' channel 1 as this console outputs it, with what the steps add.
void print_output_level(const char* who) {
    const uint8_t* frame = engine::engine_output_frame();
    std::printf("%s outputs %d\n", who, frame ? int(frame[0]) : -1);
}

// A single-window client (started "wand") works a console whose DMX interfaces follow its first
// universes ("Yes, auto DMX"): the console sends them to the client on the visualiser DMX link,
// and the client's own output carries the console's levels.
struct SingleWindowClientTest : ConsoleRemoteWindowsTest {
    SingleWindowClientTest() {
        net_prefix = "cvl";
        worked_values = {{opt_wings_and_interfaces, 1}};
        worked_activate = 1;   // PB1's cue is live
    }
};

TEST_F(SingleWindowClientTest, TheInterfaceUniversesTheConsoleSendsReachTheClientsOutput) {
    std::vector<DeskStep> worked, client;
    worked.push_back([] { set_setup_text_value(177, "127.11.0.2"); });   // "Remote allow list"
    for (int i = 0; i < 120; ++i) worked.push_back([] { print_output_level("worked"); });
    static bool working = false;
    for (int i = 0; i < 120; ++i)
        client.push_back([] {
            if (!working) {
                for (const ConsoleListEntry& e : console_list)
                    if (e.heard_tick && e.ip == 0x01000B7F) working = true;
                if (!working) return;
                set_command_line_text("x127.11.0.1");
                run_setup_action(remote_control_action, 0, 0);
                std::printf("client works 127.11.0.1\n");
                return;
            }
            print_output_level("client");
        });
    start(0, std::move(worked));
    start(1, std::move(client), {"wand"});
    ASSERT_TRUE(output_shows(1, "client works 127.11.0.1", 40s)) << file_text(output(1));
    // The worked console's dimmer is up (the cue on PB1): its level, as it outputs it.
    std::string level;
    ASSERT_TRUE(text_appears([&] {
        const std::string text = file_text(output(0));
        const size_t at = text.rfind("worked outputs ");
        level = at == std::string::npos ? "" : text.substr(at + 15, text.find('\n', at) - at - 15);
        return level.empty() || level == "0" || level == "-1" ? std::string() : std::string("up");
    }, "up", 20s)) << file_text(output(0));
    EXPECT_TRUE(output_shows(1, "client outputs " + level + "\n", 20s))
        << file_text(output(1)) << console_log_text(home(0)) << console_log_text(home(1));
}

}  // namespace
