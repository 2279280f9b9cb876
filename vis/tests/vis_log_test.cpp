// The stand-alone visualiser's run log.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/services/data_paths.h"
#include "vis/tests/vis_test_support.h"
#include "vis/vis_log.h"

namespace {

TEST(VisLog, TwoStartsKeepOneFileAndNothingIsWrittenBeforeOrAfter) {
    LogCapture folder;
    vis_log_line(1, "before %d", 1);
    EXPECT_FALSE(vis_log_open());
    vis_start_log();
    ASSERT_TRUE(vis_log_open());
    vis_start_log();
    vis_log_line(4, "a console line %d", 7);
    vis_stop_log();
    vis_log_line(1, "after %d", 2);
    const QStringList runs = QDir(data_path("log")).entryList({"quillon-vis_*.log"}, QDir::Files);
    ASSERT_EQ(runs.size(), 1);
    const QString name = runs.front();
    EXPECT_EQ(name, name.toLower());
    QFile file(data_path("log") + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string text = file.readAll().toStdString();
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
