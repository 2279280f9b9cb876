#include "core/files/record_reader.h"
#include "core/files/settings_record.h"
#include "core/files/show_file_seams.h"
#include "core/files/small_status_files.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/services/data_paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::time_t fake_now = 1796634302;
std::time_t test_now() { return fake_now; }
bool two_active(int playback, uint32_t* page, uint32_t* step, uint32_t* level) {
    if (playback != 3 && playback != 201) return false;
    *page = 2;
    *step = 5;
    *level = 0x80;
    return true;
}

class SmallStatusTest : public ::testing::Test {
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
        reset_show_file_seams();
        reset_small_status_hooks();
        small_status_hooks.now = test_now;
        clear_recent_command_line_messages();
    }
    void TearDown() override {
        set_data_folder(QString());
        ASSERT_EQ(chdir(previous_cwd), 0);
    }
    void write_file(const char* rel, const std::string& text) { std::ofstream(data.path().toStdString() + "/" + rel) << text; }
};

TEST_F(SmallStatusTest, PlaybackStatusRestoresOnlyWithinTheHour) {
    small_status_hooks.active_playback = two_active;
    ASSERT_EQ(save_playback_status_file("show/playbackstatus.dat"), 1);
    small_status_hooks.active_playback = nullptr;

    fake_now += 2 * 3600;
    EXPECT_EQ(load_playback_status_file("show/playbackstatus.dat", fake_now - 3600, 0, 0), 1);
    EXPECT_EQ(small_status_calls.restored_count, 0);

    fake_now -= 2 * 3600 - 60;
    EXPECT_EQ(load_playback_status_file("show/playbackstatus.dat", fake_now - 3600, 0, 0), 1);
    ASSERT_EQ(small_status_calls.restored_count, 2);
    EXPECT_EQ(small_status_calls.restored[0].playback, 3);
    EXPECT_EQ(small_status_calls.restored[1].playback, 201);
    EXPECT_EQ(small_status_calls.restored[1].level, 0x80u);
    EXPECT_EQ(load_playback_status_file("", 0, 0, 0), 0);
    EXPECT_EQ(load_playback_status_file("show/none.dat", 0, 0, 0), 0);
}

TEST_F(SmallStatusTest, PlaybackEntriesOutsideTheTablesAreSkipped) {
    char text[200];
    std::snprintf(text, sizeof text, "V,0055,\"Corvane 1\";\nJ,0000,0003,%08x,00000000,\"\",\nca,1,1,1,4,1f4,1,1,5,3,2,ff,;\n",
                  uint32_t(fake_now));
    write_file("show/playbackstatus.dat", text);
    load_playback_status_file("show/playbackstatus.dat", fake_now - 3600, 0, 1);
    ASSERT_EQ(small_status_calls.restored_count, 1);
    EXPECT_EQ(small_status_calls.restored[0].playback, 5);
    EXPECT_EQ(small_status_calls.restored[0].page, 3u);
}

TEST_F(SmallStatusTest, CalibrationAndCoreParametersTakeTheirDefaults) {
    std::ofstream("calibrate.dat") << "V,0055,\"Corvane 1\";\nt1,0001,0002,0003,0004,\n0000,;\n";
    std::ofstream("coreparams.dat") << "V,0055,\"Corvane 1\";\nt2,0003,\n001d,0002,\n\"SN-1\",;\n";
    EXPECT_EQ(load_calibration_file(), 1);
    EXPECT_EQ(settings_record_state.calibration[3], 4u);
    EXPECT_EQ(settings_record_state.calibration_level, 70u);
    EXPECT_EQ(load_core_params_file(), 1);
    EXPECT_EQ(settings_record_state.configured_universes, 6u);
    EXPECT_STREQ(small_status_state.serial, "SN-1");

    settings_record_state.calibration_level = 90;
    ASSERT_EQ(save_calibration_file(), 1);
    settings_record_state.calibration_level = 1;
    load_calibration_file();
    EXPECT_EQ(settings_record_state.calibration_level, 90u);

    unlink("calibrate.dat");
    unlink("coreparams.dat");
    EXPECT_EQ(load_calibration_file(), 0);
    EXPECT_EQ(load_core_params_file(), 0);
    auto messages = recent_command_line_messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2].text, "Can't open cal file");
    EXPECT_EQ(messages.back().text, "Can't open core params file");
}

TEST_F(SmallStatusTest, MediaServerStatusRoundTrips) {
    small_status_state.media_server_words[0] = 1;
    small_status_state.media_server_words[10] = 0xdeadbeef;
    ASSERT_EQ(save_media_server_status_file("mpstatus.dat"), 1);
    small_status_state = SmallStatusState{};
    ASSERT_EQ(load_media_server_status_file("mpstatus.dat"), 1);
    EXPECT_EQ(small_status_state.media_server_words[10], 0xdeadbeefu);
}

TEST_F(SmallStatusTest, WifiFileIsPrivateAndRefusesInjectedLines) {
    set_setup_text_value(opt_wireless_key, "passphrase");
    ASSERT_EQ(write_wifi_client_file(), 1);
    const std::string path = data.path().toStdString() + "/show/wpaconf";
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_NE(text.str().find("psk=\"passphrase\"\n}\n"), std::string::npos);

    set_setup_text_value(opt_wireless_key, "x\"\nnetwork={");
    EXPECT_EQ(write_wifi_client_file(), 0);
}

}  // namespace
