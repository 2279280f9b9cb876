#include "media/library/process_runner.h"
#include "media/library/status_receiver.h"
#include "media/src/media_log.h"
#include "core/platform/tests/test_waits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

struct Recorder : IStatusReceiver {
    std::vector<std::pair<size_t, size_t>> parts;
    void error(const QString&) override {}
    void status(const QString&) override {}
    void progress(size_t, size_t, const QString&) override {}
    void partProgress(size_t count, size_t total, const QString&) override { parts.emplace_back(count, total); }
};

class Runner : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Recorder recorder;
    // A stand-in converter: a shell script with the given body.
    QString script(const QString& body) {
        const QString path = dir.path() + "/fake-ffmpeg";
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString failure(ProcessRunner& runner, const QStringList& args, uint32_t frames = 0) {
        try {
            runner.runProcess("Test", args, frames);
        } catch (const QString& message) {
            return message;
        }
        return "no failure";
    }
};

}  // namespace

TEST(OutputTail, LastThreeLines) {
    EXPECT_EQ(output_tail("a\nb\nc\nd\n"), "b\nc\nd\n");
    EXPECT_EQ(output_tail("a\nb\n"), "b\n");
    EXPECT_EQ(output_tail("only"), "only");
    EXPECT_EQ(output_tail(""), "");
}

TEST_F(Runner, FileNamesWithQuotesAndBlanksStayOneArgument) {
    // A name that, split at blanks, would read as "-f null -y" and overwrite its neighbour.
    const QString victim = dir.path() + "/b.mov";
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("keep");
    v.close();
    const QString name = dir.path() + "/a\" -f null -y \"b.mov";
    ProcessRunner runner(&recorder, script("for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done"));
    const QByteArray out = runner.runProcess("Args", {"-i", name, "-y", dir.path() + "/out.mov"}, 0);
    EXPECT_EQ(out, ("[-i]\n[" + name + "]\n[-y]\n[" + dir.path() + "/out.mov]\n").toUtf8());
    QFile check(victim);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "keep");
}

// The last error lines go to the runner's log, the message names the exit code; the tail is the
// text after the fourth-last line feed.
TEST_F(Runner, ExitOneLogsTheLastThreeErrorLines) {
    struct Case {
        const char* output;
        const char* logged;
    } cases[] = {{"one\\ntwo\\nthree\\nfour\\n", "Last error output: two\nthree\nfour\n"},
                 {"one\\ntwo\\n", "Last error output: two\n"},
                 {"only", "Last error output: only"}};
    for (const Case& c : cases) {
        const QString path = dir.path() + "/runner.log";
        Logger log(path);
        ProcessRunner runner(&recorder, script(QStringLiteral("printf '%1' >&2; exit 1").arg(c.output)), &log);
        EXPECT_EQ(failure(runner, {}), "Test: FFMPEG failed with unknown error. Exit code=1");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The E line: letter, the thread's eight characters, the message.
        const QRegularExpression line(" E .{8} " + QRegularExpression::escape(QString::fromUtf8(c.logged)));
        EXPECT_TRUE(text.contains(line)) << text.toStdString();
        EXPECT_TRUE(text.contains("Last standard output: ")) << text.toStdString();
    }
}

// A program quiet past one output wait (as ffmpeg is while it refuses a huge picture) and then
// failing is told by its exit code, not by the wait that ran out.
TEST_F(Runner, AFailureAfterAQuietWhileGivesItsExitCode) {
    ProcessRunner runner(&recorder,
                         script("sleep 0.5; printf 'Input #0, png_pipe\\nPicture size 16000x16000 is invalid\\n' >&2; exit 69"));
    EXPECT_EQ(failure(runner, {}), "Test: FFMPEG failed with unknown error. Exit code=69");
}

TEST_F(Runner, SilenceIsKilledButSteadyOutputIsNot) {
    ProcessRunner quiet(&recorder, script("sleep 5"), nullptr, 300);
    EXPECT_EQ(failure(quiet, {}), "Process timed out");
    // Writes every 100 ms for 0.8 s: longer than the limit, never silent for it.
    ProcessRunner chatty(&recorder, script("for i in 1 2 3 4 5 6 7 8; do echo $i; sleep 0.1; done"), nullptr, 300);
    EXPECT_EQ(chatty.runProcess("Chatty", {}, 0), "1\n2\n3\n4\n5\n6\n7\n8\n");
}

TEST_F(Runner, ProgressLinesBecomePartProgress) {
    ProcessRunner runner(&recorder, script("printf 'frame=  250 fps=1\\n' >&2; sleep 0.2; printf 'other frame=3\\n' >&2"));
    runner.runProcess("Progress", {}, 500);
    ASSERT_EQ(recorder.parts.size(), 3u);
    EXPECT_EQ(recorder.parts[0], std::make_pair(size_t(0), size_t(500)));
    EXPECT_EQ(recorder.parts[1], std::make_pair(size_t(250), size_t(500)));
    EXPECT_EQ(recorder.parts[2], std::make_pair(size_t(500), size_t(500)));
    recorder.parts.clear();
    runner.runProcess("No count", {}, 0);
    EXPECT_TRUE(recorder.parts.empty());
}

// The command a message shows reads as the child got it: an argument holding a blank is quoted,
// one without is not, one already quoted stays as it is.
TEST_F(Runner, AShownCommandQuotesTheArgumentsThatHoldBlanks) {
    ProcessRunner missing(&recorder, dir.path() + "/no such program");
    const QString message = failure(missing, {"-i", "/media/My Clip.mov", "\"a b\"", "/out/x.mov"});
    EXPECT_TRUE(message.startsWith("process didn't start (\"" + dir.path() +
                                   "/no such program\" -i \"/media/My Clip.mov\" \"a b\" /out/x.mov) "))
        << message.toStdString();
}

TEST_F(Runner, MissingProgramAndStop) {
    ProcessRunner missing(&recorder, dir.path() + "/no-such-program");
    EXPECT_TRUE(failure(missing, {}).startsWith("process didn't start"));

    const QString started = dir.path() + "/started";
    ProcessRunner runner(&recorder, script("touch '" + started + "'; while true; do echo x; sleep 0.05; done"));
    // Stopped once the program runs.
    std::thread stopper([&] {
        test_waits::wait_until([&] { return QFileInfo::exists(started); }, 30000);
        runner.stop();
    });
    const QString message = failure(runner, {});
    stopper.join();
    EXPECT_TRUE(message.startsWith("Didn't exit normally")) << message.toStdString();
}
