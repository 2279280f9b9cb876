/*
 * Checks filling in text templates: markers in an input file are replaced from a list of pairs,
 * and the result is returned as bytes or written to another file. Failures are reported through
 * the console log, which the fixture mirrors into log_lines so that tests can compare the exact
 * messages. The mirror and that list are shared by the whole file, so they are set up anew for
 * each test.
 */
#include "core/services/text_template.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "core/input/console_log.h"

namespace {

std::vector<std::string> log_lines;

// The mirror is a plain function pointer and cannot carry a fixture, which is why the lines are
// kept at file scope. Text beyond 511 characters is cut.
void keep_line(bool, const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    log_lines.emplace_back(line);
}

struct TextTemplates : ::testing::Test {
    QTemporaryDir dir;
    void SetUp() override {
        log_lines.clear();
        set_console_log_mirror(&keep_line);
    }
    // Takes the mirror out again so that later logging in the same program does not reach this
    // list.
    void TearDown() override { set_console_log_mirror(nullptr); }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void write(const char* name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const char* name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_F(TextTemplates, EveryMarkerOfALineIsReplacedInListOrderAndEmptyLinesStay) {
    // "@A@" makes "@B@", which the later pair replaces in turn; "@b@" differs in case and stays.
    write("in.txt", "x = @A@ + @A@;\n\nfloat é = @b@;\n");
    // The order matters: with the pairs swapped, "@B@" would be looked for before "@A@" had
    // produced it, and would remain in the output.
    const TextReplacements pairs{{"@A@", "@B@"}, {"@B@", "0.0007"}};
    const QByteArray want = "x = 0.0007 + 0.0007;\n\nfloat é = @b@;\n";
    EXPECT_EQ(text_template_bytes(path("in.txt"), pairs), want);
    ASSERT_TRUE(write_text_template(path("in.txt"), path("out.txt"), pairs));
    EXPECT_EQ(read("out.txt"), want);
    EXPECT_TRUE(log_lines.empty());
}

TEST_F(TextTemplates, TheLastLineGetsALineEndAndAnEarlierOutputIsTruncated) {
    write("in.txt", "#version 330\n@SHADOWDEF@");
    write("out.txt", "an older and much longer text that must not survive\n");
    // The input ends without a line end and the output gains one. The older text is longer than
    // the new, so a missing truncation would leave its tail behind.
    ASSERT_TRUE(write_text_template(path("in.txt"), path("out.txt"), {{"@SHADOWDEF@", "#define HAS_SHADOWS"}}));
    EXPECT_EQ(read("out.txt"), QByteArray("#version 330\n#define HAS_SHADOWS\n"));
}

TEST_F(TextTemplates, AMissingInputIsLoggedAndLeavesAnEmptyOutput) {
    EXPECT_FALSE(write_text_template(path("none.txt"), path("out.txt"), {}));
    EXPECT_EQ(read("out.txt"), QByteArray());
    // This second attempt logs the same message again, which is why two equal lines are expected.
    EXPECT_TRUE(text_template_bytes(path("none.txt"), {}).isEmpty());
    const std::string said = "Could not open " + path("none.txt").toStdString();
    EXPECT_EQ(log_lines, (std::vector<std::string>{said, said}));
}

TEST_F(TextTemplates, AnOutputThatCannotBeOpenedIsLoggedAndTheInputIsNotRead) {
    write("in.txt", "a\n");
    const QString out = path("no-such-folder/out.txt");
    EXPECT_FALSE(write_text_template(path("in.txt"), out, {}));
    // A single line, about the output, shows that the input caused no message of its own.
    EXPECT_EQ(log_lines, (std::vector<std::string>{"Could not open " + out.toStdString()}));
}

}  // namespace
