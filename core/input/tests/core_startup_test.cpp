/*
 * Runs the console core from start_console_core to its exit and checks what it did by the hook
 * calls it left, recorded as text with their arguments, and by globals, messages and the log file.
 * The fixture points the data folder and the working folder at temporary directories, then
 * installs callbacks that note an exit or a restart instead of carrying it out. A test prepares
 * settings, files and hooks first, because the start reads them, and then starts the core.
 * Shutdown tests go on to call shutdown_console and run base task passes until an exit code is
 * noted. MachineShutdown adds a recorder for the commands that would power off or restart the
 * computer.
 */
#include "shell_fixture.h"

#include "core/input/key_codes.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"

#include "core/input/console_log.h"
#include "core/input/console_services.h"
#include "core/services/data_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

namespace {

// The callbacks below are plain functions with nowhere to keep data of their own, so they share
// these globals with the tests. SetUp resets them, since they outlive each fixture.
const char* status_show_name = "";
int restarts = 0;
std::vector<int> exits;

// Reports success whatever the name is; the name goes back through the caller's buffer, cut to
// out_size if it is too long.
int load_status(const HookArgs& a) {
    std::snprintf(a.out, a.out_size, "%s", status_show_name);
    return 1;
}
int accept(const HookArgs&) { return 1; }
void note_restart() { ++restarts; }
// Returns to its caller, so the program runs on after asking to exit. run_until_exit watches the
// list to know when to stop.
void note_exit(int code) { exits.push_back(code); }

}  // namespace

class CoreStartup : public ShellFixture {
protected:
    // Both folders are deleted with the fixture object, which happens after TearDown has closed
    // the log and moved the process out of them.
    QTemporaryDir data, work;
    QString previous_working;
    void SetUp() override {
        ShellFixture::SetUp();
        previous_working = QDir::currentPath();
        // The working folder belongs to the whole process, so the old one is kept and put back in
        // TearDown. The select-profile marker is looked for here, not in the data folder.
        QDir::setCurrent(work.path());
        set_data_folder(data.path());
        status_show_name = "";
        restarts = 0;
        exits.clear();
        set_application_exit(&note_exit);
        set_program_restarter(&note_restart);
        set_subsystem_hook(SubsystemHook::load_status_file, &load_status);
    }
    void TearDown() override {
        // The log lies in the temporary data folder, so it is closed before that folder is given
        // up.
        close_console_log();
        set_log_tick_source(nullptr);
        set_application_exit(nullptr);
        set_program_restarter(nullptr);
        QDir::setCurrent(previous_working);
        set_data_folder(QString());
        ShellFixture::TearDown();
    }
    // True when the calls appear in this order (others may come between).
    static ::testing::AssertionResult in_order(const std::vector<std::string>& expected) {
        auto calls = recent_hook_calls();
        size_t at = 0;
        for (const std::string& e : expected) {
            // The search resumes one past the last match, so a name listed twice needs two
            // separate calls, as with close_emergency_file at shutdown. A list of one entry just
            // asks whether the call was made at all.
            auto it = std::find(calls.begin() + long(at), calls.end(), e);
            if (it == calls.end()) return ::testing::AssertionFailure() << "missing or out of order: " << e;
            at = size_t(it - calls.begin()) + 1;
        }
        return ::testing::AssertionSuccess();
    }
    std::string log_text() {
        // Lines not yet written out have to reach the file before it is read back through a second
        // stream. If the file cannot be opened the result is an empty string.
        flush_console_log();
        std::ifstream in(data.path().toStdString() + "/" + log_file_name());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void touch(const QString& path) {
        // Opening a file for writing does not create its folders, so the parents are made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // A failed assertion leaves only this helper; the calling test carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Runs passes until the program asked to exit (at most n).
    void run_until_exit(int n = 50) {
        // The clock moves one tick before each pass, so that steps waiting on ticks can come due.
        // The limit turns a shutdown that never finishes into a failed check on exits instead of
        // an endless loop.
        for (int i = 0; i < n && exits.empty(); ++i) {
            advance_ticks(1);
            run_base_task();
        }
    }
};

TEST_F(CoreStartup, StartsInOrderAndOpensLogAndFolders) {
    // What a previous run left of the input state goes at the start.
    set_key_down(key_shift, 1);
    input_state.pending_key_word = key_group;
    ASSERT_EQ(start_console_core(), 1);
    EXPECT_FALSE(shift_held());
    EXPECT_FALSE(any_key_pending());
    // schedule_backup_check stands in the list twice on purpose: it has to run once before the
    // comms buffers are allocated and again after the engine settings are posted.
    EXPECT_TRUE(in_order({"init_console_windows", "read_console_status", "post_universe_count(200,0,0,0)",
                          "set_colour_scheme(5,0,0,0)", "start_engine_thread", "reset_main_window_layout",
                          "build_console_windows", "clear_engine_event_log", "reset_engine_queues",
                          "open_emergency_file", "allocate_programmer", "schedule_backup_check(5,0,0,0)", "alloc_comms_buffers", "init_panel_hardware", "load_language_file", "reset_programmer_masters",
                          "start_media_thread", "load_status_file", "open_serial_port", "open_remote_udp_port",
                          "open_keldnet_socket", "engine_post_settings", "schedule_backup_check(5,0,0,0)",
                          "update_window_title(1,0,0,0)",
                          "init_window_records", "update_layout_buttons", "reset_console_link_state"}));
    EXPECT_TRUE(base_task_enabled);
    // 200 universes of 512 channels make 102400, matching the 200 passed to post_universe_count.
    EXPECT_EQ(channel_count, 200u * 512);
    EXPECT_STREQ(code_name_text, "vosk");
    EXPECT_EQ(engine_holdoff_deadline, 166u);
    for (const char* sub : {"log", "backuparchive", "thumbs", "web", "show/audio"})
        EXPECT_TRUE(QDir(data.path() + "/" + sub).exists()) << sub;
    // The first eight characters of the line are skipped, and the eleven after them are two
    // four-digit fields with their commas. The start logs 000c where a shutdown logs 000d.
    EXPECT_EQ(log_text().substr(8, 11), ",000c,0000,");
    auto m = messages();
    EXPECT_NE(std::find(m.begin(), m.end(), "Initialisation in progress"), m.end());
}

TEST_F(CoreStartup, TheColourSchemeIsTheOneTheStatusFileKeptElseFive) {
    // A status file read at start brings back the operator's scheme.
    set_subsystem_hook(SubsystemHook::read_console_status, [](const HookArgs&) {
        set_setup_value(opt_colour_scheme, 3);
        return 1;
    });
    ASSERT_EQ(start_console_core(), 1);
    EXPECT_EQ(setup_value(opt_colour_scheme), 3u);
    EXPECT_TRUE(in_order({"set_colour_scheme(3,0,0,0)"}));
    // Rules out a start that sends the default 5 first and corrects it afterwards.
    EXPECT_FALSE(in_order({"set_colour_scheme(5,0,0,0)"}));
}

TEST_F(CoreStartup, WithoutAStatusFileTheColourSchemeIsFive) {
    set_setup_value(opt_colour_scheme, 3);   // not read from a status file
    // Returning 0 means no status was read, so the 3 left in the setting must be overwritten, not
    // just ignored when the scheme is sent.
    set_subsystem_hook(SubsystemHook::read_console_status, [](const HookArgs&) { return 0; });
    ASSERT_EQ(start_console_core(), 1);
    EXPECT_EQ(setup_value(opt_colour_scheme), 5u);
    EXPECT_TRUE(in_order({"set_colour_scheme(5,0,0,0)"}));
}

TEST_F(CoreStartup, StatusNamingLastShowLoadsItAndDeletesTheAutosaves) {
    touch(data.path() + "/show/lastshow.shw");
    touch(data.path() + "/show/lastshow.sbk");
    // The doubled backslash is one character in the name. The name is kept and passed on in that
    // form, yet the files to delete were created under show/ with a forward slash, so the core has
    // to cope with both separators.
    status_show_name = "show\\lastshow.shw";
    set_subsystem_hook(SubsystemHook::show_file_is_valid, &accept);
    set_subsystem_hook(SubsystemHook::load_show_file, &accept);
    start_console_core();
    EXPECT_EQ(last_show_loaded, 1u);
    EXPECT_STREQ(current_show_name, "show\\lastshow.shw");
    EXPECT_TRUE(in_order({"load_show_file(show\\lastshow.shw)", "make_backup_file_name"}));
    // The load itself is only a hook here, so it is the core that removes both files, the .sbk as
    // well as the .shw that was named.
    EXPECT_FALSE(QFile::exists(data.path() + "/show/lastshow.shw"));
    EXPECT_FALSE(QFile::exists(data.path() + "/show/lastshow.sbk"));
}

TEST_F(CoreStartup, InvalidNamedShowFallsBackToTheAutosave) {
    status_show_name = "show/broken.shw";
    // Only the load is made to succeed; show_file_is_valid is left unhooked, so the named show is
    // not accepted and the core turns to show/lastshow.shw.
    set_subsystem_hook(SubsystemHook::load_show_file, &accept);
    start_console_core();
    EXPECT_TRUE(called("load_show_file(show/lastshow.shw)"));
    EXPECT_EQ(last_show_loaded, 1u);
}

TEST_F(CoreStartup, SelectProfileMarkerSkipsStatusAndAsks) {
    // The marker's presence is enough; the file is empty.
    touch(work.path() + "/selectprofile.txt");
    start_console_core();
    EXPECT_FALSE(called("load_status_file"));
    apply_start_mode();
    EXPECT_TRUE(called("prompt_select_profile(Select new profile?)"));
}

TEST_F(CoreStartup, StartFlagsAndRoles) {
    set_start_flags_from_argument("WAND");
    EXPECT_TRUE(start_flags.remote && start_flags.wand);
    start_console_core();
    EXPECT_EQ(console_role, 1);
    // Clears the flags and state of the start before, so that each role comes from its own
    // argument. The last start has no argument and takes role 2 from the setup option alone.
    reset_core_startup_state();
    set_start_flags_from_argument("MultiWin");
    start_console_core();
    EXPECT_EQ(console_role, 3);
    reset_core_startup_state();
    set_setup_value(opt_start_mode, 8);
    start_console_core();
    EXPECT_EQ(console_role, 2);
}

// The console a multi-window client shows, or a wand works with, comes from the second argument,
// only in those start modes and only as a plain address.
TEST_F(CoreStartup, TheMultiWindowStartNamesItsConsole) {
    const struct {
        const char* mode;
        const char* address;
        uint32_t multiwin, wand;
    } cases[] = {
        {"multiwin", "127.10.0.1", 0x01000A7F, 0},   // network byte order
        {"multiwin", "127.10.0.1 ", 0, 0},
        {"multiwin", "127.10.0.256", 0, 0},
        {"multiwin", nullptr, 0, 0},
        {"remote", "127.10.0.1", 0, 0},
        {"wand", "127.10.0.2", 0, 0x02000A7F},
        {"WAND", "wand", 0, 0},
    };
    for (const auto& c : cases) {
        // The mode goes first because it decides which of the two variables the address is stored
        // in. Cases run on without a reset, so a rejected address must also clear what the case
        // before it stored.
        set_start_flags_from_argument(c.mode);
        set_multiwin_console_from_argument(c.address);
        EXPECT_EQ(multiwin_console_address, c.multiwin) << c.mode << " " << (c.address ? c.address : "-");
        EXPECT_EQ(wand_console_address, c.wand) << c.mode << " " << (c.address ? c.address : "-");
    }
    set_start_flags_from_argument(nullptr);
    set_multiwin_console_from_argument(nullptr);
}

TEST_F(CoreStartup, WrongClockIsReported) {
    clock.wall_base_s = 1262304000;   // 2010-01-01
    start_console_core();
    show_startup_messages();
    auto m = messages();
    EXPECT_NE(std::find(m.begin(), m.end(), "E:Clock date and time is incorrect"), m.end());
}

TEST_F(CoreStartup, TheStartUpMessagesKeepWhatTheOperatorTyped) {
    // A dialog's answer waits as typed text for its window's next pass; the start-up's
    // "Initialisation complete" coming in between must not take it away.
    start_console_core();
    set_command_line_text("1");
    show_startup_messages();
    EXPECT_STREQ(command_line_text, "1");
    auto m = messages();
    EXPECT_NE(std::find(m.begin(), m.end(), "Initialisation complete"), m.end());
}

// The cut-off goes whole to the restore, past 2038 too.
TEST_F(CoreStartup, StartupActionLastActiveRestoresTheLastHour) {
    // This is above 2147483647, the largest signed 32-bit value, so a cut-off narrowed on the way
    // to the hook would come out different.
    clock.wall_base_s = 2240000000;   // 2040-12-25
    set_setup_value(opt_activate_playbacks, 2);
    start_console_core();
    // The start arms the action at tick 33, and running it sets the tick back to 0.
    EXPECT_EQ(auto_playback_tick, 33u);
    run_startup_action();
    std::string expected = "restore_playback_status at " + std::to_string(int64_t(clock.wall_time_s()) - 3600);
    EXPECT_TRUE(called(expected)) << expected;
    EXPECT_EQ(auto_playback_tick, 0u);
}

TEST_F(CoreStartup, QuitShutsDownStepByStepAndExitsWithZero) {
    std::snprintf(current_show_name, sizeof current_show_name, "show/gig.shw");
    set_setup_value(opt_auto_backup, 1);
    set_setup_value(opt_activate_playbacks, 2);
    start_console_core();
    startup_phase = 3;
    // Drops the calls made by the start, so that only the shutdown's own calls can satisfy the
    // order below.
    clear_recent_hook_calls();
    shutdown_console(1, 0);
    EXPECT_EQ(shutdown_request, 1u);
    run_until_exit();
    ASSERT_EQ(exits, std::vector<int>{0});
    // The panel reset, byte 09, goes out on the front panel's link between closing the links and the file.
    EXPECT_TRUE(in_order({"heads_library_lock_wait(5000,0,0,0)", "run_automation_events(9,0,0,0)",
                          "save_show_file(show/gig.sbk)", "write_playback_status(show/playbackstatus.dat)",
                          "close_keyboard_dialog", "close_polvane_interface", "send_link_closing(1,0,0,0)",
                          "close_comms_links", "write_front_panel_link(\x09)", "close_emergency_file",
                          "stop_kftp_thread", "stop_web_thread", "stop_engine_thread", "media_thread_stop",
                          "close_emergency_file"}));
    auto m = messages();
    // The search compares whole messages, so "Shutting down" does not match the longer engine
    // message. The comparison also fails if the engine message is absent, because end is not less
    // than any position.
    EXPECT_TRUE(std::find(m.begin(), m.end(), "Shutting down engine") < std::find(m.begin(), m.end(), "Shutting down"));
    EXPECT_NE(log_text().find(",000d,0000,"), std::string::npos);
    EXPECT_EQ(restarts, 0);
}

TEST_F(CoreStartup, RestartStartsTheProgramAgainAndExitsWith12) {
    start_console_core();
    shutdown_reset = true;
    shutdown_console(1, 8);
    // Logged by the request itself, before any pass has run. The reason 8 shows in the upper two
    // digits, and the lower two read 01 where the plain quit logs 00.
    EXPECT_NE(log_text().find(",000d,0801,"), std::string::npos);
    run_until_exit();
    EXPECT_EQ(exits, std::vector<int>{12});
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(called("send_link_closing(0,8,0,0)"));   // a restart, for a software change
}

std::vector<std::string> machine_commands;

// Joins program and arguments with single spaces for comparison and returns 0, as a command that
// succeeded would.
int record_machine_command(const std::string& program, const std::vector<std::string>& arguments) {
    std::string line = program;
    for (const std::string& a : arguments) line += " " + a;
    machine_commands.push_back(line);
    return 0;
}

// The shutdown's last step runs the machine's command for a power-off or a restart, once, after
// everything else has closed (recorded here: a test never powers off its machine).
class MachineShutdown : public CoreStartup {
protected:
    // The runner that was installed before; TearDown puts it back so that later tests do not
    // record into this list.
    ProcessRunner previous = nullptr;
    void SetUp() override {
        CoreStartup::SetUp();
        machine_commands.clear();
        previous = set_process_runner(&record_machine_command);
    }
    void TearDown() override {
        set_process_runner(previous);
        CoreStartup::TearDown();
    }
    // The command must not run when the shutdown is requested, only during the passes that follow.
    // Comparing with a list of one entry also proves that it ran once.
    void expect_command_at_the_end(uint32_t kind, const std::string& command, const char* said) {
        start_console_core();
        shutdown_console(kind, 0);
        EXPECT_TRUE(machine_commands.empty()) << "ran before the last step";
        run_until_exit();
        EXPECT_EQ(exits, std::vector<int>{0});
        EXPECT_EQ(machine_commands, std::vector<std::string>{command});
        EXPECT_NE(log_text().find(said), std::string::npos);
    }
};

TEST_F(MachineShutdown, APowerOffRunsTheMachinesCommandAtTheLastStep) {
    // systemd-run with --on-active=10 sets a timer and returns, so the power-off comes ten seconds
    // later and the program has time to exit.
    expect_command_at_the_end(2, "/usr/bin/systemd-run --on-active=10 /usr/bin/systemctl poweroff",
                              "Powering the computer off");
}

TEST_F(MachineShutdown, ARestartRunsTheMachinesCommandAtTheLastStep) {
    // Kind 3 restarts the computer, so the program exits with 0 and not with the 12 that asks for
    // the program alone to be started again.
    expect_command_at_the_end(3, "/usr/bin/systemd-run --on-active=10 /usr/bin/systemctl reboot",
                              "Restarting the computer");
}
