// The copy of a show from a console's share goes to a temporary file beside the target and takes
// the target's place only once it ended well: a failed copy, a file that is no show, and a copy
// that hangs (a pipe nobody writes) all leave the old show as it was and no temporary file behind;
// the hanging copy is stopped after its time-out and logged.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/input/console_log.h"
#include "core/net/share_copy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

std::vector<std::string> log_lines;
void mirror(bool, const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    log_lines.emplace_back(line);
}

std::string read_all(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

const std::string old_show = "\\ Corvane Show File.\nV,0055,\"Corvane 1\",01080005,0001,0000,;\n";
const std::string new_show = "\\ Corvane Show File.\nV,0055,\"Corvane 1\",01080005,0002,0000,;\n";

TEST(ShareCopy, OnlyAWholeShowReplacesTheOldOneAndAHangingCopyIsStopped) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = dir.path().toStdString();
    const std::string target = base + "/show.shw";
    write(base + "/new.shw", new_show);
    write(base + "/not_a_show.shw", "hello\n");
    ASSERT_EQ(mkfifo((base + "/hanging.shw").c_str(), 0600), 0);
    set_console_log_mirror(&mirror);
    struct Case {
        const char* source;
        int timeout_ms;
        bool copied;
    };
    const Case cases[] = {
        {"missing.shw", share_copy_timeout_ms, false},
        {"not_a_show.shw", share_copy_timeout_ms, false},
        {"hanging.shw", 300, false},
        {"new.shw", share_copy_timeout_ms, true},
    };
    for (const Case& c : cases) {
        write(target, old_show);
        log_lines.clear();
        const std::string source = base + "/" + c.source;
        EXPECT_EQ(copy_show_from_share(source.c_str(), target.c_str(), c.timeout_ms), c.copied) << c.source;
        EXPECT_EQ(read_all(target), c.copied ? new_show : old_show) << c.source;
        // Nothing is left beside the target: no temporary of a failed or stopped copy.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name),
                  (QStringList{"hanging.shw", "new.shw", "not_a_show.shw", "show.shw"}))
            << c.source;
        const bool stopped = !log_lines.empty() && log_lines.back() == "Copy of show from " + source + " stopped after 1 s";
        EXPECT_EQ(stopped, c.timeout_ms != share_copy_timeout_ms) << c.source;
    }
    set_console_log_mirror(nullptr);
}

}  // namespace
