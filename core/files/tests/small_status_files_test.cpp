/*
 * Checks how the playback, calibration, core parameter and media server status files are saved and
 * loaded, through the global state they fill. A test typically sets that state or writes a file by
 * hand, clears or changes the state, loads, and compares. The fixture gives a test its own data
 * folder and a different working folder, and puts a settable clock in place, so the age of a saved
 * status depends on fake_now alone. Playback entries come back only if the page table already
 * holds their stacks, so put_stack has to run before the load.
 */
#include "core/files/record_reader.h"
#include "core/files/settings_record.h"
#include "core/files/tests/file_hook_recorder.h"
#include "core/files/small_status_files.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/input/touch_input.h"
#include "core/platform/clock.h"
#include "core/show/cue_table.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_tables.h"
#include "core/services/data_paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Seconds since the epoch. SetUp does not put it back: the first test leaves it 60 seconds further
// on, so tests must work relative to it.
std::time_t fake_now = 1796634302;

// The wall clock reads fake_now.
struct FakeWallClock : platform::ClockSource {
    uint64_t monotonic_ms() override { return 0; }
    int64_t wall_time_s() override { return int64_t(fake_now); }
} fake_clock;

// A stack of n steps on (page, playback) of the page table.
void put_stack(uint16_t page, uint16_t playback, uint16_t number, uint16_t n) {
    // The same pointer goes into both tables. Nothing here checks the indexes, so number, page and
    // playback must lie within their tables.
    CueStack* s = new_cue_stack(number);
    s->steps = new_cue_steps(n);
    s->step_count = n;
    cue_stack_table[number] = s;
    page_table[page].stacks[playback] = s;
}

// The playbacks the playback table holds active.
std::vector<int> active_playbacks() {
    // Filled in ascending order, so a test can compare it directly with a sorted list.
    std::vector<int> out;
    for (int p = 0; p < playback_count; ++p)
        if (playback_state.active[p]) out.push_back(p);
    return out;
}

class SmallStatusTest : public ::testing::Test {
protected:
    QTemporaryDir data, work;
    char previous_cwd[4096] = {};

    void SetUp() override {
        // A failed assertion here leaves SetUp and the test body is skipped, but TearDown still
        // runs.
        ASSERT_NE(getcwd(previous_cwd, sizeof previous_cwd), nullptr);
        ASSERT_EQ(chdir(work.path().toUtf8().constData()), 0);
        set_data_folder(data.path());
        QDir(data.path()).mkpath("show");
        reset_setup_values();
        reset_settings_record_state();
        reset_file_hook_recorder();
        platform::set_clock(&fake_clock);
        reset_playback_hooks();
        reset_playback_state();
        clear_page_table();
        clear_cue_tables();
        clear_recent_command_line_messages();
    }
    void TearDown() override {
        reset_playback_state();
        clear_page_table();
        clear_cue_tables();
        drain_engine_queue();
        platform::set_clock(nullptr);
        set_data_folder(QString());
        // The temporary folders are removed when the fixture is destroyed, after TearDown, so the
        // process has to leave the working folder first.
        ASSERT_EQ(chdir(previous_cwd), 0);
    }
    // The path is relative to the data folder, and its directory must exist already. The stream is
    // a temporary that closes at the end of the statement, so a load right after it sees the whole
    // text.
    void write_file(const char* rel, const std::string& text) { std::ofstream(data.path().toStdString() + "/" + rel) << text; }
};

TEST_F(SmallStatusTest, PlaybackStatusRestoresOnlyWithinTheHour) {
    for (uint16_t p : {uint16_t(3), uint16_t(201)}) {
        put_stack(2, p, uint16_t(p + 1), 6);
        playback_state.active[p] = 1;
        playback_state.loaded_page[p] = 2;
        // Steps count from 0, so 5 is the last step of a six-step stack.
        playback_state.current_step[p] = 5;
        playback_state.fader_level[p] = 0x80;
    }
    ASSERT_EQ(save_playback_status_file("show/playbackstatus.dat"), 1);
    // Clears the running state but leaves the page table, where the load has to find the stacks
    // again.
    reset_playback_state();

    fake_now += 2 * 3600;
    // The third argument is the oldest save time accepted. With the save at T the limit is T +
    // 7200 - 3600 = T + 3600, so nothing is restored, yet the file was read and the result is
    // still 1.
    EXPECT_EQ(load_playback_status_file("show/playbackstatus.dat", fake_now - 3600, 0, 0), 1);
    EXPECT_TRUE(active_playbacks().empty());

    // The clock now stands at T + 60 and the limit at T - 3540, so the same file is recent enough.
    fake_now -= 2 * 3600 - 60;
    EXPECT_EQ(load_playback_status_file("show/playbackstatus.dat", fake_now - 3600, 0, 0), 1);
    ASSERT_EQ(active_playbacks(), (std::vector<int>{3, 201}));
    for (int p : {3, 201}) {
        EXPECT_EQ(playback_state.loaded_page[p], 2u);
        EXPECT_EQ(playback_state.current_step[p], 5u);
    }
    EXPECT_EQ(playback_state.fader_level[201], 0x80);
    EXPECT_EQ(load_playback_status_file("", 0, 0, 0), 0);
    EXPECT_EQ(load_playback_status_file("show/none.dat", 0, 0, 0), 0);
}

TEST_F(SmallStatusTest, PlaybackEntriesOutsideTheTablesAreSkipped) {
    put_stack(3, 5, 1, 3);
    put_stack(500, 4, 2, 3);   // the playback takes page 500, but the file never restores it
    char text[200];
    // The numbers are hexadecimal: 1f4 is page 500 for playback 4, while 5,3,2 is playback 5 on
    // page 3 at step 2. The save time is the current one, so age cannot be why an entry is
    // skipped.
    std::snprintf(text, sizeof text, "V,0055,\"Corvane 1\";\nJ,0000,0003,%08x,00000000,\"\",\nca,1,1,1,4,1f4,1,1,5,3,2,ff,;\n",
                  uint32_t(fake_now));
    write_file("show/playbackstatus.dat", text);
    load_playback_status_file("show/playbackstatus.dat", fake_now - 3600, 0, 1);
    ASSERT_EQ(active_playbacks(), (std::vector<int>{5}));
    EXPECT_EQ(playback_state.loaded_page[5], 3u);
    EXPECT_EQ(playback_state.current_step[5], 2u);
}

TEST_F(SmallStatusTest, CalibrationAndCoreParametersTakeTheirDefaults) {
    // Both live in the data folder; copies in the working folder are not read.
    const std::string cal = data.filePath("calibrate.dat").toStdString(), core = data.filePath("coreparams.dat").toStdString();
    // The working folder's copies hold 9s and SN-9, so the 4 and SN-1 expected below can only come
    // from the data folder.
    std::ofstream("calibrate.dat") << "V,0055,\"Corvane 1\";\nt1,0009,0009,0009,0009,\n0000,;\n";
    std::ofstream("coreparams.dat") << "V,0055,\"Corvane 1\";\nt2,0009,\n001d,0002,\n\"SN-9\",;\n";
    std::ofstream(cal) << "V,0055,\"Corvane 1\";\nt1,0001,0002,0003,0004,\n0000,;\n";
    std::ofstream(core) << "V,0055,\"Corvane 1\";\nt2,0003,\n001d,0002,\n\"SN-1\",;\n";
    EXPECT_EQ(load_calibration_file(), 1);
    EXPECT_EQ(touch_state.calibration[0].top_y, 4u);
    // A stored level of 0000 loads as 70, not as 0.
    EXPECT_EQ(settings_record_state.calibration_level, 70u);
    EXPECT_EQ(load_core_params_file(), 1);
    EXPECT_EQ(settings_record_state.configured_universes, 6u);
    EXPECT_STREQ(small_status_state.serial, "SN-1");

    settings_record_state.calibration_level = 90;
    ASSERT_EQ(save_calibration_file(), 1);
    // A value unlike the saved one, so that 90 can only come back from the file.
    settings_record_state.calibration_level = 1;
    load_calibration_file();
    EXPECT_EQ(settings_record_state.calibration_level, 90u);

    // The working folder's copies still exist, so the zero results also show that the loads do not
    // fall back to them.
    unlink(cal.c_str());
    unlink(core.c_str());
    EXPECT_EQ(load_calibration_file(), 0);
    EXPECT_EQ(load_core_params_file(), 0);
    auto messages = recent_command_line_messages();
    // Guards the size() - 2 index below, which would wrap round on a shorter list.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2].text, "Can't open cal file");
    EXPECT_EQ(messages.back().text, "Can't open core params file");
}

// The calibration file keeps all five touch records, the main screen's first where older files
// hold it; an older file's four words and level load and leave the others as they are.
TEST_F(SmallStatusTest, TheCalibrationFileKeepsEveryTouchRecord) {
    for (int i = 0; i < 5; ++i)
        touch_state.calibration[i] = TouchCalibration{uint16_t(10 + i), uint16_t(20 + i), uint16_t(30 + i), uint16_t(40 + i)};
    ASSERT_EQ(save_calibration_file(), 1);
    const TouchState saved = touch_state;
    reset_touch_state();
    ASSERT_EQ(load_calibration_file(), 1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(touch_state.calibration[i].left_x, saved.calibration[i].left_x) << i;
        EXPECT_EQ(touch_state.calibration[i].top_y, saved.calibration[i].top_y) << i;
    }
    std::ofstream(data.filePath("calibrate.dat").toStdString())
        << "V,0055,\"Corvane 1\";\nt1,0001,0002,0003,0004,\n0050,;\n";
    ASSERT_EQ(load_calibration_file(), 1);
    EXPECT_EQ(touch_state.calibration[0].left_x, 1u);
    EXPECT_EQ(touch_state.calibration[0].top_y, 4u);
    EXPECT_EQ(settings_record_state.calibration_level, 0x50u);
    // These still hold what the previous load gave them, for example 32 in record 2.
    for (int i = 1; i < 5; ++i) EXPECT_EQ(touch_state.calibration[i].right_x, saved.calibration[i].right_x) << i;
    // SetUp does not call reset_touch_state, so the test clears its own values.
    reset_touch_state();
}

TEST_F(SmallStatusTest, MediaServerStatusRoundTrips) {
    small_status_state.media_server_words[0] = 1;
    // Sets the top bit too, so the word must survive at its full 32 bits.
    small_status_state.media_server_words[10] = 0xdeadbeef;
    ASSERT_EQ(save_media_server_status_file("mpstatus.dat"), 1);
    small_status_state = SmallStatusState{};
    ASSERT_EQ(load_media_server_status_file("mpstatus.dat"), 1);
    EXPECT_EQ(small_status_state.media_server_words[10], 0xdeadbeefu);
}

}  // namespace
