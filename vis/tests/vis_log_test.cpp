// The stand-alone visualiser's run log.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/services/data_paths.h"
#include "vis/tests/vis_test_support.h"
#include "media/src/media_log.h"
#include "vis/vis_log.h"

namespace {

// Runs one log through its whole life inside a scratch data folder, so the directory counted at
// the end holds this test's run alone. The words "before" and "after" are logged while no logger
// is open and must be absent from the file.
TEST(VisLog, TwoStartsKeepOneFileAndNothingIsWrittenBeforeOrAfter) {
    LogCapture folder;
    vis_log_line(1, "before %d", 1);
    EXPECT_FALSE(vis_log_open());
    EXPECT_EQ(vis_logger(), nullptr);
    vis_start_log();
    ASSERT_TRUE(vis_log_open());
    Logger* logger = vis_logger();
    ASSERT_NE(logger, nullptr);
    vis_start_log();
    EXPECT_EQ(vis_logger(), logger);   // the second start keeps the open file
    vis_log_line(4, "a console line %d", 7);
    // The path is copied now because vis_logger() is null once the log stops.
    const QString path = logger->filePath();
    vis_stop_log();
    EXPECT_EQ(vis_logger(), nullptr);
    vis_log_line(1, "after %d", 2);
    // The pattern picks out visualiser logs, so a second start that opened another file would make
    // the count 2.
    const QStringList runs = QDir(data_path("log")).entryList({"quillon-vis_*.log"}, QDir::Files);
    ASSERT_EQ(runs.size(), 1);
    const QString name = runs.front();
    EXPECT_EQ(name, name.toLower());
    EXPECT_EQ(path, data_path("log") + "/" + name);
    QFile file(data_path("log") + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string text = file.readAll().toStdString();
    // A failed find gives npos, the largest size_t, so a missing second text would pass the order
    // check without the asserts.
    const size_t start = text.find("Keldwyn Quillon starting at "), again = text.find("Requested new visualiser log at ");
    ASSERT_NE(start, std::string::npos) << text;
    ASSERT_NE(again, std::string::npos) << text;
    EXPECT_LT(start, again);
    EXPECT_NE(text.find("a console line 7"), std::string::npos);
    EXPECT_NE(text.find("Stopping Quillon logger at "), std::string::npos);
    EXPECT_EQ(text.find("before"), std::string::npos);
    EXPECT_EQ(text.find("after"), std::string::npos);
}

}  // namespace
