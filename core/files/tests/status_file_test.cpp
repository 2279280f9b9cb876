#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/files/show_load.h"
#include "core/files/settings_record.h"
#include "core/files/tests/file_hook_recorder.h"
#include "core/files/status_file.h"
#include "core/files/show_save.h"
#include "core/files/tests/show_fixture.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/files/show_record_table.h"
#include "core/input/setup_options.h"
#include "core/input/touch_input.h"
#include "core/services/data_paths.h"
#include "core/show/password_hash.h"
#include "core/input/core_startup.h"
#include "core/output/keldnet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string read_all(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A data folder and a working folder of their own, with the log open in the data folder.
class StatusFileTest : public ::testing::Test {
protected:
    QTemporaryDir data, work;
    char previous_cwd[4096] = {};

    void SetUp() override {
        ASSERT_NE(getcwd(previous_cwd, sizeof previous_cwd), nullptr);
        ASSERT_EQ(chdir(work.path().toUtf8().constData()), 0);
        set_data_folder(data.path());
        QDir(data.path()).mkpath("show");
        reset_setup_values();
        reset_settings_record_state();
        settings_record_hooks = {};
        reset_file_hook_recorder();
        console_universe_count = 2;
        set_log_options(true, false);
        ASSERT_TRUE(open_console_log(1796634302, nullptr));
    }
    void TearDown() override {
        drain_engine_queue();
        close_console_log();
        set_data_folder(QString());
        ASSERT_EQ(chdir(previous_cwd), 0);
    }

    std::string path(const char* rel) { return (data.path() + "/" + rel).toStdString(); }
    std::string log_text() {
        flush_console_log();
        return read_all(data.path().toStdString() + "/" + log_file_name());
    }
    void corrupt(const std::string& file) { std::ofstream(file) << "\\ no records here\n"; }
};

TEST_F(StatusFileTest, SavedStatusNamesTheShowAndIsPrivate) {
    set_setup_value(opt_ip_address, 0x7f000001);
    set_setup_text_value(opt_wireless_key, "k3y");
    // The main screen's touch calibration is kept with the status.
    touch_state.calibration[0] = TouchCalibration{858, 3200, 3142, 800};
    ASSERT_EQ(save_status_file("show/mine.shw", nullptr), 1);
    const std::string status = path("show/status.dat");
    struct stat st;
    ASSERT_EQ(stat(status.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string text = read_all(status);
    EXPECT_EQ(text.rfind("\\ Corvane status file\n\nV,0055,\"Corvane 1\";\n\nT,\"show/mine.shw\",", 0), 0u);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(data.path() + "/show").entryList(QDir::Files | QDir::Hidden).size(), 1);

    reset_setup_values();
    reset_touch_state();
    char show[160];
    ASSERT_EQ(load_status_file(show, nullptr), 1);
    EXPECT_STREQ(show, "show/mine.shw");
    const TouchCalibration& touch = touch_state.calibration[0];
    EXPECT_EQ(std::vector<int>({touch.left_x, touch.bottom_y, touch.right_x, touch.top_y}),
              std::vector<int>({858, 3200, 3142, 800}));
    EXPECT_EQ(setup_value(opt_ip_address), 0x7f000001u);
    // The wireless key comes back only as its hash: the status files are fetched by peers.
    EXPECT_EQ(text.find("k3y"), std::string::npos);
    EXPECT_TRUE(password_matches(setup_text_value(opt_wireless_key), "k3y"));
    EXPECT_EQ(read_all(path("show/laststatus.dat")), text);
    EXPECT_NE(log_text().find("Status show file show/mine.shw"), std::string::npos);
}

// The Keldnet nodes the console manages come back from the status file at start-up, offline
// until they announce; a node it only saw does not.
TEST_F(StatusFileTest, TheConsoleManagedKeldnetNodesComeBackWithTheStatus) {
    for (KeldnetDevice& d : keldnet_device_table) d = KeldnetDevice{};
    KeldnetDevice& node = keldnet_device_table[0];
    node.id = 4;
    node.flags = keldnet_in_use | keldnet_mode | keldnet_managed | keldnet_online;
    node.product = keldnet_product_five_port;
    node.port_count = 5;
    node.ports[2].universe = 17;
    node.ports[2].protocol = 2;
    keldnet_device_table[1].flags = keldnet_in_use | keldnet_online;
    keldnet_device_table[1].product = keldnet_product_five_port;
    keldnet_device_table[1].port_count = 5;
    ASSERT_EQ(save_status_file("show/mine.shw", nullptr), 1);

    for (KeldnetDevice& d : keldnet_device_table) d = KeldnetDevice{};
    char show[160];
    ASSERT_EQ(load_status_file(show, nullptr), 1);
    EXPECT_EQ(keldnet_device_table[0].id, 4);
    EXPECT_EQ(keldnet_device_table[0].flags, keldnet_in_use | keldnet_mode | keldnet_managed);
    EXPECT_EQ(keldnet_device_table[0].ports[2].universe, 17);
    EXPECT_EQ(keldnet_device_table[0].ports[2].protocol, 2);
    EXPECT_EQ(keldnet_device_table[1].flags, 0u);
    for (KeldnetDevice& d : keldnet_device_table) d = KeldnetDevice{};
}

// A status file that holds the wireless key and the web server password as typed (written by hand
// or by an older console): after the start-up's read neither it nor its last good copy keeps them
// readable, and the hashes there still take the typed texts.
TEST_F(StatusFileTest, NeitherTheStatusFileNorItsLastGoodCopyKeepsASecretAsTyped) {
    const char* const typed[] = {"wifi-typed", "web-typed"};   // the wireless key's field comes first
    set_setup_text_value(opt_wireless_key, typed[0]);
    set_setup_text_value(opt_web_server_password, typed[1]);
    ASSERT_EQ(save_status_file("show/mine.shw", nullptr), 1);
    const std::string status = path(status_file_name), last = path(last_status_file_name);
    std::string text = read_all(status);
    for (const char* secret : typed) {
        const size_t hash = text.find('$');
        ASSERT_NE(hash, std::string::npos) << text;
        const size_t open = text.rfind('"', hash), close = text.find('"', hash);
        text.replace(open + 1, close - open - 1, secret);
    }
    std::ofstream(status, std::ios::binary | std::ios::trunc) << text;
    reset_setup_values();
    char show[160];
    ASSERT_EQ(load_status_file(show, nullptr), 1);
    EXPECT_STREQ(show, "show/mine.shw");
    for (const std::string& file : {status, last}) {
        SCOPED_TRACE(file);
        const std::string written = read_all(file);
        std::vector<std::string> hashes;
        for (size_t at = written.find('$'); at != std::string::npos; at = written.find('$', at + 1)) {
            const size_t open = written.rfind('"', at), close = written.find('"', at);
            hashes.push_back(written.substr(open + 1, close - open - 1));
        }
        ASSERT_EQ(hashes.size(), 2u) << written;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(written.find(typed[i]), std::string::npos);
            EXPECT_TRUE(password_matches(hashes[size_t(i)], typed[i])) << hashes[size_t(i)];
        }
    }
}

// A profile is saved into the show folder, where trusted peers fetch files: it carries the
// settings a profile load takes and none of the secrets (which that load never takes).
TEST_F(StatusFileTest, AProfileCarriesNoSecret) {
    set_setup_text_value(opt_remote_allow_list, "10.9.8.7");
    set_setup_text_value(opt_web_server_password, "web-typed");
    set_setup_text_value(opt_wireless_key, "wifi-typed");
    set_setup_value(opt_serial_com_port, 4);
    ASSERT_EQ(save_profile_file("show/mine.shw", "show/night.mpr"), 1);
    const std::string text = read_all(path("show/night.mpr"));
    ASSERT_EQ(text.rfind("\\ Corvane status file\n\nV,", 0), 0u) << text;
    for (const char* secret : {"10.9.8.7", "$", "web-typed", "wifi-typed"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
    reset_setup_values();
    char show[160];
    ASSERT_EQ(load_profile_settings(path("show/night.mpr").c_str(), show, settings_mask_all), 1);
    EXPECT_STREQ(show, "show/mine.shw");
    EXPECT_EQ(setup_value(opt_serial_com_port), 4u);
}

TEST_F(StatusFileTest, PlaybackStartModeWritesNothing) {
    start_flags.playback_start_mode = 1;
    EXPECT_EQ(save_status_file("show/mine.shw", nullptr), 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("show/status.dat"))));
}

TEST_F(StatusFileTest, MissingStatusFallsBackToTheBackupCopy) {
    ASSERT_EQ(save_status_file("show/backup.shw", "show/laststatus.dat"), 1);
    char show[160];
    ASSERT_EQ(load_status_file(show, nullptr), 1);
    EXPECT_STREQ(show, "show/backup.shw");
    const std::string log = log_text();
    EXPECT_NE(log.find("Unable to read status file"), std::string::npos);
    EXPECT_NE(log.find("Loaded status last file"), std::string::npos);
}

TEST_F(StatusFileTest, StatusWithoutVersionRecordIsNotTrusted) {
    ASSERT_EQ(save_status_file("show/good.shw", "show/laststatus.dat"), 1);
    std::string text = read_all(path("show/laststatus.dat"));
    text.replace(text.find("V,0055"), 1, "\\");   // the V record becomes a comment
    std::ofstream(path("show/status.dat")) << text;
    char show[160];
    ASSERT_EQ(load_status_file(show, nullptr), 1);
    EXPECT_STREQ(show, "show/good.shw");
}

TEST_F(StatusFileTest, BothCorruptLoadTheFactoryFile) {
    ASSERT_EQ(save_status_file("show/factory.shw", (data.path() + "/factory.tmp").toUtf8().constData()), 1);
    ASSERT_TRUE(QFile::rename(data.path() + "/factory.tmp", work.path() + "/factorystatus.dat"));
    corrupt(path("show/status.dat"));
    corrupt(path("show/laststatus.dat"));
    char show[160];
    EXPECT_EQ(load_status_file(show, nullptr), 1);
    EXPECT_STREQ(show, "show/factory.shw");
    const std::string log = log_text();
    EXPECT_NE(log.find("Unable to read status last file"), std::string::npos);
    EXPECT_NE(log.find("Loaded factory default status"), std::string::npos);

    QFile::remove(work.path() + "/factorystatus.dat");
    EXPECT_EQ(load_status_file(show, nullptr), 0);
    EXPECT_STREQ(show, "");
    EXPECT_NE(log_text().find("Unable to load factory default status"), std::string::npos);
}

TEST_F(StatusFileTest, StartupReadKeepsOnlyItsFields) {
    set_setup_value(opt_ip_address, 0x7f000001);
    set_setup_value(opt_colour_scheme, 4);
    set_setup_value(opt_serial_com_port, 3);
    ASSERT_EQ(save_status_file("show/x.shw", nullptr), 1);
    reset_setup_values();
    EXPECT_EQ(load_startup_status(), 1);
    EXPECT_EQ(setup_value(opt_ip_address), 0x7f000001u);
    EXPECT_EQ(setup_value(opt_colour_scheme), 4u);
    EXPECT_EQ(setup_value(opt_serial_com_port), 0u);
}

}  // namespace

namespace {

// The options record's reader skips what it does not know to the record's end: a show cut inside
// it must still fail, or the empty show it leaves would be autosaved over the good copies.
TEST_F(StatusFileTest, AShowCutInsideItsOptionsRecordFailsItsLoad) {
    register_status_file_records();
    static char buffer[200000];
    auto w = std::make_unique<RecordWriter>();
    show_record_writer_to_memory(*w, buffer, sizeof buffer);
    show_record_printf(*w, "V,0055,\"Corvane 1\",01080005,0000,0000,;\n");
    write_show_section(*w, ShowSection::options);
    const std::string text(buffer, show_record_bytes_written(*w));
    const size_t y = text.find("\nY,");
    ASSERT_NE(y, std::string::npos);
    EXPECT_EQ(load_show_text(text.data(), text.size(), 0), 1);
    EXPECT_FALSE(show_load_state.loaded_with_errors);
    const std::string cut = text.substr(0, y + (text.size() - y) / 2);
    EXPECT_EQ(load_show_text(cut.data(), cut.size(), 0), 0);
    EXPECT_TRUE(show_load_state.loaded_with_errors);
    bool told = false;
    for (const auto& m : recent_command_line_messages()) told |= m.text == "Show loaded with errors";
    EXPECT_TRUE(told);
}

// A status file whose universe count is out of range is not applied past the count, falls back to
// the last good copy, and never replaces that copy.
TEST_F(StatusFileTest, ADamagedStatusFileFallsBackAndKeepsTheLastGoodCopy) {
    set_setup_value(opt_ip_address, 0x7f0a0001);
    ASSERT_EQ(save_status_file("show/x.shw", nullptr), 1);
    const std::string status = path(status_file_name), last = path(last_status_file_name);
    const std::string good = read_all(status);
    std::ofstream(last, std::ios::binary) << good;
    // The universe count is the second field of the T record's second line.
    std::string damaged = good;
    const size_t line = damaged.find('\n', damaged.find("\nT,") + 1) + 1;
    const size_t count = damaged.find(',', line) + 1;
    ASSERT_EQ(damaged.substr(count, 5), "0002,");
    damaged.replace(count, 4, "ffff");
    std::ofstream(status, std::ios::binary | std::ios::trunc) << damaged;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        clear_recent_command_line_messages();
        reset_setup_values();
        EXPECT_EQ(load_startup_status(), 1);
        EXPECT_EQ(setup_value(opt_ip_address), 0x7f0a0001u);
        reset_setup_values();
        char show[160];
        EXPECT_EQ(load_status_file(show, nullptr), 1);
        EXPECT_STREQ(show, "show/x.shw");
        EXPECT_EQ(setup_value(opt_ip_address), 0x7f0a0001u);
        EXPECT_EQ(read_all(last), good);
        EXPECT_EQ(read_all(status), damaged);
        // The fall-back is logged; the command line shows only the record's own error.
        EXPECT_NE(log_text().find("Unable to read status file"), std::string::npos);
        EXPECT_NE(log_text().find("Loaded status last file"), std::string::npos);
        for (const auto& m : recent_command_line_messages())
            EXPECT_EQ(m.text.rfind("Line ", 0), 0u) << m.text;
    }
    EXPECT_NE(log_text().find("has a damaged settings record"), std::string::npos);
    // The shut-down's write puts good values back.
    ASSERT_EQ(save_status_file("show/x.shw", nullptr), 1);
    EXPECT_NE(read_all(status), damaged);
    char show[160];
    EXPECT_EQ(load_status_settings(status.c_str(), show), 1);
}

// A bit flipped in the settings or the options record: the show loads (neither record fails a
// load), but the console told the operator of the error, and that show never goes over the good
// autosave, neither by the autosave nor at the shut-down.
TEST_F(StatusFileTest, AShowWithABadNumberInItsSettingsOrOptionsNeverReplacesTheAutosave) {
    register_status_file_records();
    build_fixture_show();
    const std::string show = path("show/a.shw"), autosave = path("show/a.sbk");
    ASSERT_EQ(save_show_file(show.c_str(), 0), 1);
    ASSERT_EQ(save_show_file(autosave.c_str(), 0), 1);
    const std::string good = read_all(show), good_autosave = read_all(autosave);
    for (const char* record : {"\nT,", "\nY,"}) {
        SCOPED_TRACE(record + 1);
        // The first digit of the record's second line, '0', one bit off: 'p'.
        std::string damaged = good;
        const size_t line = damaged.find('\n', damaged.find(record) + 1) + 1;
        ASSERT_EQ(damaged[line], '0');
        damaged[line] = char(damaged[line] ^ 0x40);
        std::ofstream(show, std::ios::binary | std::ios::trunc) << damaged;
        clear_recent_command_line_messages();
        clear_show_file_tables();
        show_load_state.settings_load_mask = settings_mask_show_load;
        EXPECT_EQ(load_show_file(show.c_str(), 0), 1);
        EXPECT_TRUE(show_load_state.loaded_with_errors);
        bool bad_number = false, told = false;
        for (const auto& m : recent_command_line_messages()) {
            bad_number |= m.error && m.text.find(" : Bad number") != std::string::npos;
            told |= m.text == "Show loaded with errors";
        }
        EXPECT_TRUE(bad_number);
        EXPECT_TRUE(told);
        std::snprintf(current_show_name, sizeof current_show_name, "show/a.shw");
        request_autosave(true);
        for (int pass = 0; pass < 20; ++pass) autosave_step();
        EXPECT_EQ(save_show_at_shutdown(autosave.c_str(), 1), 0);
        EXPECT_EQ(read_all(autosave), good_autosave);
    }
    show_load_state.settings_load_mask = 0;
    current_show_name[0] = 0;
    clear_show_file_tables();
    test_patch_reset(512);
}

TEST_F(StatusFileTest, ShowLoadAppliesOnlyTheShowsSettings) {
    register_status_file_records();
    static char buffer[200000];
    auto w = std::make_unique<RecordWriter>();
    show_record_writer_to_memory(*w, buffer, sizeof buffer);
    show_record_printf(*w, "V,0055,\"Corvane 1\",01080005,0000,0000,;\n");
    set_setup_value(opt_ip_address, 0x0a000001);
    set_setup_value(opt_serial_com_port, 4);
    // A status-file form, so the hostile values are really in the text.
    write_settings_record(*w, "show/usb.shw", SettingsSource::status_file);
    const std::string text(buffer, show_record_bytes_written(*w));
    reset_setup_values();
    show_load_state.settings_load_mask = settings_mask_all;
    EXPECT_EQ(load_show_text(text.data(), text.size(), 1), 1);
    EXPECT_EQ(setup_value(opt_ip_address), 0u);
    EXPECT_EQ(setup_value(opt_serial_com_port), 4u);
    show_load_state.settings_load_mask = 0;
}

}  // namespace
