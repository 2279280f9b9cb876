/*
 * Checks the text, filtering and file handling of the media log and of separately opened loggers,
 * under a clock that moves only when a test advances it. The fixture puts the clock and the thread
 * name in place, a test then opens a log, writes to it and compares the lines read back. The clock
 * and the media log are reached through free functions and so are shared between tests, which is
 * why the teardown stops the logger and takes the clock away again.
 */
#include "media/src/tests/media_log_capture.h"

#include "core/input/command_line_messages.h"
#include "core/platform/clock.h"
#include "core/platform/thread_name.h"
#include "media/src/ffmpeg_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <unistd.h>
#include <thread>

extern "C" {
#include <libavutil/log.h>
}

namespace {

struct MediaLogTest : ::testing::Test {
    platform::ManualClock clock;
    void SetUp() override {
        platform::set_clock(&clock);
        // The name fills an eight-character column, so expected lines show GUI and then six
        // spaces: five of padding and one separator.
        platform::set_current_thread_name("GUI");
    }
    void TearDown() override {
        // The logger is stopped while the manual clock is still installed. The clock is a member
        // of the fixture, so the shared pointer to it has to be cleared before the fixture is
        // destroyed.
        stop_media_logger();
        platform::set_clock(nullptr);
    }
};

TEST_F(MediaLogTest, LineHasTimeLetterThreadAndTagAtTheirPositions) {
    MediaLogCapture log;
    clock.advance_ms(12345);
    media_log(LogCategory::I, "plain %d", 7);
    media_log_tagged(LogCategory::W, '3', "tagged %s", "text");
    const auto lines = log.lines();
    // Opening the log writes a starting line first, so two messages make three lines and the
    // tested ones begin at index 1.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("I GUI      Keldwyn Stelmar starting at "), std::string::npos);
    EXPECT_EQ(lines[1], "00012.345 I GUI      plain 7");
    EXPECT_EQ(lines[2], "00012.345 W GUI      [3] tagged text");
}

TEST_F(MediaLogTest, UnnamedThreadShowsItsIdInHex) {
    MediaLogCapture log;
    // The join makes sure the worker's line is written before the log is read. A new thread has
    // been given no name, so its id fills the eight-character column.
    std::thread([] { media_log(LogCategory::E, "from a worker"); }).join();
    const auto lines = log.matching("from a worker");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(QRegularExpression("^\\d{5}\\.\\d{3} E [0-9a-f]{8} from a worker$")
                    .match(QString::fromStdString(lines[0]))
                    .hasMatch())
        << lines[0];
}

TEST_F(MediaLogTest, MessagesAreCutAtTheirLimit) {
    MediaLogCapture log;
    const std::string long_text(500, 'x');
    media_log(LogCategory::I, "%s", long_text.c_str());
    media_log_tagged(LogCategory::I, 'o', "%s", long_text.c_str());
    const auto lines = log.matching("xxx");
    ASSERT_EQ(lines.size(), 2u);
    // The prefix is 21 characters: nine of time, a space, the letter, a space, eight of thread and
    // a space. The tag "[o] " takes its four characters from the message's 378, leaving 374, so
    // both lines end at 399.
    EXPECT_EQ(lines[0].size(), 21u + 378u);
    EXPECT_EQ(lines[1].size(), 25u + 374u);
}

TEST_F(MediaLogTest, FourCategoriesAreOnAtStartAndFCannotBeSwitchedOff) {
    EXPECT_FALSE(media_log_enabled(LogCategory::I)) << "no log, nothing enabled";
    MediaLogCapture log;
    for (LogCategory c : {LogCategory::F, LogCategory::E, LogCategory::W, LogCategory::I})
        EXPECT_TRUE(media_log_enabled(c));
    for (LogCategory c : {LogCategory::D, LogCategory::V, LogCategory::t, LogCategory::A, LogCategory::T})
        EXPECT_FALSE(media_log_enabled(c));
    // The request to switch F off is accepted without effect.
    set_media_log_category(LogCategory::F, false);
    EXPECT_TRUE(media_log_enabled(LogCategory::F));
}

TEST_F(MediaLogTest, MarkerFileMaskSwitchesCategoriesOnAndNamesThem) {
    MediaLogCapture log;
    QTemporaryDir dir;
    const QString marker = dir.filePath("extendedlogging");
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The mask is the first line and the rest is not used. 90 switches on D and R, while the 10
    // used further down switches on D alone.
    file.write("90\nignored\n");
    // Closing writes the buffered bytes to disk before the marker is read by name.
    file.close();
    enable_media_log_from_file(marker);
    EXPECT_TRUE(media_log_enabled(LogCategory::D));
    EXPECT_TRUE(media_log_enabled(LogCategory::R));
    EXPECT_FALSE(media_log_enabled(LogCategory::V));
    EXPECT_EQ(log.matching("Enabled logging for DR").size(), 1u);
}

TEST_F(MediaLogTest, FailureLinesAlsoReachTheCommandLine) {
    MediaLogCapture log;
    // Emptied first so that the last message can only come from this test.
    clear_recent_command_line_messages();
    media_log(LogCategory::F, "Can't start worker '%s' with no QObject", "dmx");
    const auto messages = recent_command_line_messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, "STELMAR-SERVER: Can't start worker 'dmx' with no QObject");
    EXPECT_TRUE(messages.back().error);
    // A tagged failure carries its layer's tag; a long one is cut (the command line keeps less still).
    media_log_tagged(LogCategory::F, 'B', "%s", std::string(400, 'x').c_str());
    const std::string text = recent_command_line_messages().back().text;
    // A search from the end limited to position 0 succeeds only when the text starts with the
    // pattern.
    EXPECT_EQ(text.rfind("STELMAR-SERVER: [B] xxx", 0), 0u) << text;
    EXPECT_LE(text.size(), std::string("STELMAR-SERVER: ").size() + 373);
}

TEST_F(MediaLogTest, FileIsNamedFromThePrefixAndTheStartTimeAndEndsWithTheStopLine) {
    QTemporaryDir dir;
    // The last part of the prefix begins the file name and the part before it is the folder, which
    // does not exist yet and is made on opening.
    ASSERT_TRUE(start_media_log(dir.filePath("log/stelmar-server")));
    const QString name = QFileInfo(media_log_file_path()).fileName();
    EXPECT_TRUE(QRegularExpression("^stelmar-server_\\d{4}-\\d\\d-\\d\\d_[a-z]{3}_\\d\\d_\\d\\d_\\d\\d\\.log$")
                    .match(name)
                    .hasMatch())
        << name.toStdString();
    const QString path = media_log_file_path();
    stop_media_logger();
    // With the logger stopped, even an F message must leave the closed file as it was.
    media_log(LogCategory::F, "after the stop");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(file.readAll());
    EXPECT_TRUE(text.contains("Stopping logger at "));
    EXPECT_FALSE(text.contains("after the stop"));
}

TEST_F(MediaLogTest, ALogFolderThatLinksOutOfTheDataFolderGetsNoLog) {
    QTemporaryDir data, outside;
    ASSERT_TRUE(QFile::link(outside.path(), data.filePath("log")));
    // The folder itself is a link that leads outside, so the start is refused before a file
    // appears at the link's target.
    EXPECT_FALSE(start_media_log(data.filePath("log/stelmar-server")));
    EXPECT_TRUE(QDir(outside.path()).entryList(QDir::Files).isEmpty());
}

// A link planted under a log's name is not written through: the file it leads to keeps its text.
TEST_F(MediaLogTest, ALinkUnderALogsNameIsNotWrittenThrough) {
    QTemporaryDir data, outside;
    const QString precious = outside.filePath("precious");
    ASSERT_TRUE(QDir(data.path()).mkpath("log/conversion"));
    const QString path = data.filePath("log/conversion/own.log");
    for (bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
        {
            QFile f(precious);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("outside text");
        }
        // The encoded paths are kept in named arrays because the system calls take pointers into
        // them.
        const QByteArray from = QFile::encodeName(precious), to = QFile::encodeName(path);
        // A hard link needs both temporary folders on one file system, otherwise the call fails
        // and the test ends here.
        ASSERT_EQ(symbolic ? ::symlink(from.constData(), to.constData()) : ::link(from.constData(), to.constData()), 0);
        {
            // The scope destroys the logger before the outside file is read back.
            Logger own(path);
            own.log(LogCategory::I, "job %d", 3);
        }
        QFile f(precious);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("outside text"));
        // The name has to be free for the second pass, since making a link fails when its name
        // already exists.
        ASSERT_TRUE(QFile::remove(path));
    }
}

TEST_F(MediaLogTest, FfmpegMessagesUpToInfoBecomeInformationLines) {
    MediaLogCapture log;
    install_ffmpeg_log();
    av_log(nullptr, AV_LOG_ERROR, "broken packet %d\n", 7);
    av_log(nullptr, AV_LOG_INFO, "stream info\n");
    av_log(nullptr, AV_LOG_VERBOSE, "verbose detail\n");
    av_log(nullptr, AV_LOG_DEBUG, "debug detail\n");
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    // Ten characters are skipped: the nine of the time and the space after it.
    EXPECT_EQ(lines[1].substr(10), "I GUI      broken packet 7");
    EXPECT_EQ(lines[2].substr(10), "I GUI      stream info");
}

}  // namespace

// A log of its own file (the conversion log) writes the media log's line format with its own time
// and its own categories, and stays apart from the media log.
TEST_F(MediaLogTest, ALoggerOfItsOwnKeepsItsCategoriesAndTimeApart) {
    QTemporaryDir dir;
    const QString path = dir.filePath("log/conversion/own.log");
    // The clock is moved before opening to show that a logger counts from its own start: 5000 ms
    // are left out and the next 1234 ms print as 00001.234.
    clock.advance_ms(5000);
    Logger own(path);   // its folder made on opening
    clock.advance_ms(1234);
    own.log(LogCategory::I, "job %d", 3);
    own.log(LogCategory::D, "not on");
    own.setEnabled(LogCategory::F, false);
    EXPECT_TRUE(own.isEnabled(LogCategory::F));
    QFile marker(dir.filePath("convertlogging"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("10\n");
    marker.close();
    own.enableFromFile(marker.fileName());
    own.log(LogCategory::D, "now on");
    EXPECT_FALSE(media_log_enabled(LogCategory::D)) << "the media log has no such switch";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The logger is still open here, so its lines must already be in the file. There is no
    // starting line, and switching D on adds a line of its own.
    EXPECT_EQ(file.readAll(), "00001.234 I GUI      job 3\n00001.234 I GUI      Enabled logging for D\n00001.234 D GUI      now on\n");
}
