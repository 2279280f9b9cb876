/*
 * Checks the console log as it stands on disc: the name made from the start time, the form of each
 * kind of line, which options let a line through, and what happens with no log open or with
 * several threads writing. The fixture fixes the time zone, the engine tick and the data folder,
 * so whole files can be compared as text. Lines are written only between open_console_log and
 * close_console_log.
 */
#include "core/input/console_log.h"
#include "core/platform/thread_name.h"
#include "core/services/data_paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

// 09:05:02 UTC on Monday 7 December 2026.
constexpr std::time_t monday_morning = 1796634302;

// Appears as 00001234, eight hex digits, at the start of each line.
uint32_t fixed_tick() { return 0x1234; }

std::string read_all(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ConsoleLog : public ::testing::Test {
protected:
    QTemporaryDir folder;
    void SetUp() override {
        // The file name and date text follow local time, so the zone is pinned to UTC, and tzset
        // makes the C library take it up.
        setenv("TZ", "UTC", 1);
        tzset();
        set_data_folder(folder.path());
        set_log_tick_source(&fixed_tick);
        // The first option lets log_printf_plain and log_trace through, the second log_printf.
        set_log_options(true, false);
    }
    void TearDown() override {
        close_console_log();
        set_log_tick_source(nullptr);
        set_log_options(true, false);
        set_data_folder(QString());
    }
    std::string contents() {
        flush_console_log();
        return read_all(folder.path().toStdString() + "/" + log_file_name());
    }
};

std::time_t purged_at = 0;
void note_purge(std::time_t now) { purged_at = now; }

}  // namespace

TEST_F(ConsoleLog, FileNamedFromStartTimeWithStartTrace) {
    ASSERT_TRUE(open_console_log(monday_morning, &note_purge));
    EXPECT_EQ(purged_at, monday_morning);
    // The date's spaces and colons become underscores; the day 7 is padded with a space, which
    // gives the double underscore.
    EXPECT_STREQ(log_file_name(), "log/Mon_Dec__7_09_05_02_2026.log");
    EXPECT_STREQ(log_start_date_text(), "Mon Dec  7 09:05:02 2026");
    // The start trace holds the start time itself: 1796634302 is 6b1676be in hexadecimal.
    EXPECT_EQ(contents(), "00001234,000c,0000,6b1676be,01080005,\n");
}

// The log's name is known from the start time: a link planted under it, symbolic or hard, is
// not written through (the file it leads to keeps its text) and no log is opened.
TEST_F(ConsoleLog, ALinkUnderTheLogsNameIsNotWrittenThrough) {
    QTemporaryDir elsewhere;
    const std::string outside = elsewhere.path().toStdString() + "/precious";
    const std::string log = folder.path().toStdString() + "/log/Mon_Dec__7_09_05_02_2026.log";
    ASSERT_TRUE(QDir(folder.path()).mkpath("log"));
    for (bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
        std::ofstream(outside) << "outside text";
        ASSERT_EQ(symbolic ? symlink(outside.c_str(), log.c_str()) : link(outside.c_str(), log.c_str()), 0);
        EXPECT_FALSE(open_console_log(monday_morning, nullptr));
        log_printf("a line");
        close_console_log();
        EXPECT_EQ(read_all(outside), "outside text");
        // Frees the name for the next kind of link, and after the last one for the plain log.
        ASSERT_EQ(unlink(log.c_str()), 0);
    }
    EXPECT_TRUE(open_console_log(monday_morning, nullptr)) << "a plain log is still written";
}

TEST_F(ConsoleLog, OptionsChooseWhichLinesAppear) {
    ASSERT_TRUE(open_console_log(monday_morning, nullptr));
    platform::set_current_thread_name("AB");
    log_printf("hidden %d", 1);          // extended logging is off by default
    log_printf_plain("plain %d", 2);
    log_trace(20, 1, 2, 3);
    set_log_options(true, true);
    log_printf("text %s", "x");
    set_log_options(false, true);
    log_printf_plain("no");
    log_trace(21, 0, 0, 0);
    // Goes into the file even with the first option off: unlike log_trace, this call is not held
    // back by it.
    write_trace_line(0x12345, 0x10001, 5, 6);   // code and value cut to 16 bits
    EXPECT_EQ(contents(),
              "00001234,000c,0000,6b1676be,01080005,\n"
              "00001234,ffff,plain 2\n"
              "00001234,0014,0001,00000002,00000003,\n"
              "00001234,ffff,AB      ,text x\n"
              "00001234,2345,0001,00000005,00000006,\n");
}

// Read back without flushing: every writer's line is in the file as soon as the call returns.
TEST_F(ConsoleLog, EachLineIsInTheFileAtOnce) {
    ASSERT_TRUE(open_console_log(monday_morning, nullptr));
    // The path is read directly, since contents() would flush first and hide a line still in the
    // buffer.
    const std::string path = folder.path().toStdString() + "/" + log_file_name();
    set_log_options(true, true);
    log_printf_plain("plain %d", 1);
    EXPECT_NE(read_all(path).find(",ffff,plain 1\n"), std::string::npos);
    log_trace(20, 1, 2, 3);
    EXPECT_NE(read_all(path).find("0014,0001,00000002,00000003,\n"), std::string::npos);
    log_printf("text");
    EXPECT_NE(read_all(path).find(",text\n"), std::string::npos);
}

TEST_F(ConsoleLog, ThreadTags) {
    ASSERT_TRUE(open_console_log(monday_morning, nullptr));
    set_log_options(true, true);
    std::thread([] { log_printf("unnamed"); }).join();
    std::thread([] {
        platform::set_current_thread_name("Expand threads");
        log_printf("long");
    }).join();
    std::string text = contents();
    EXPECT_NE(text.find(",ffff,Expand t,long\n"), std::string::npos);
    // An unnamed thread is tagged with its id as exactly eight hex digits.
    size_t at = text.find(",unnamed\n");
    ASSERT_NE(at, std::string::npos);
    std::string tag = text.substr(at - 8, 8);
    EXPECT_EQ(tag.find_first_not_of("0123456789abcdef"), std::string::npos) << tag;
}

// Each UTF-16 unit of the name is one byte of the tag; a unit of 256 or more ends the tag there.
TEST_F(ConsoleLog, ThreadTagsKeepOneBytePerUnitAndEndAtAWideUnit) {
    ASSERT_TRUE(open_console_log(monday_morning, nullptr));
    set_log_options(true, true);
    // U+00DC fits in one byte, dc, and its tag is padded to eight. U+03BB and U+20AC do not fit,
    // so those tags stop before them and get no padding.
    const struct {
        const char* name;
        std::string tag;
    } cases[] = {{"AB", "AB      "}, {"\xc3\x9c" "ber", "\xdc" "ber    "}, {"A\xce\xbb" "pha", "A"}, {"GUI\xe2\x82\xac", "GUI"}};
    for (const auto& c : cases) {
        std::thread([&c] {
            platform::set_current_thread_name(c.name);
            log_printf("tagged");
        }).join();
        EXPECT_NE(contents().find(",ffff," + c.tag + ",tagged\n"), std::string::npos) << c.tag;
    }
}

TEST_F(ConsoleLog, WritersAreSilentWhileClosed) {
    // Both options are on, so the silence comes from the closed log and not from a setting.
    set_log_options(true, true);
    log_printf("nothing");   // must not crash
    write_trace_line(1, 2, 3, 4);
    // No folder can be made under /proc, so the open fails and the log stays closed.
    set_data_folder("/proc/no-such-folder");
    EXPECT_FALSE(open_console_log(monday_morning, nullptr));
    log_printf_plain("still nothing");
}

TEST_F(ConsoleLog, LinesFromManyThreadsStayWhole) {
    ASSERT_TRUE(open_console_log(monday_morning, nullptr));
    set_log_options(true, true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) log_printf("thread %d line %d", t, i);
        });
    for (auto& t : threads) t.join();
    std::istringstream in(contents());
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        // The first line is the start trace, which carries code 000c and not ffff.
        if (lines == 1) continue;
        EXPECT_EQ(line.rfind("00001234,ffff,", 0), 0u) << line;
    }
    // Four threads of 200 lines plus the start trace. A line broken by another thread would lose
    // the common prefix or change the count.
    EXPECT_EQ(lines, 801);
}
