// The console's first start as a new user meets it: `corvane-console --help` answers and ends
// (the options on its output, exit code 0, no data folder made), and a start on a fresh home says
// nothing is wrong.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <string>
#include <sys/wait.h>
#include <thread>

#include "apps/corvane-console/tests/console_process.h"

namespace {

std::string file_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

struct HelpCase {
    const char* option;
};

class ConsoleHelp : public ::testing::TestWithParam<HelpCase> {};

TEST_P(ConsoleHelp, PrintsTheOptionsAndEndsWithoutMakingADataFolder) {
    QTemporaryDir root;
    const QString home = root.path() + "/home";
    ASSERT_TRUE(QDir().mkpath(home));
    const QString output = root.path() + "/output.txt";
    pid_t console = start_console_program_with(home.toStdString(), output.toStdString(), {}, {GetParam().option}, "");
    ASSERT_GT(console, 0);
    int status = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(console, &status, WNOHANG) == console) {
            console = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (console) stop_console_program(console);
    const std::string said = file_text(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n" << said;
    for (const char* text : {"Usage: corvane-console", "--change-data-dir", "playback", "multiwin ADDRESS", "--help"})
        EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
    EXPECT_EQ(said.find("running"), std::string::npos) << said;
    EXPECT_FALSE(QDir(home + "/Documents/Corvane").exists()) << said;
    EXPECT_TRUE(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Options, ConsoleHelp, ::testing::Values(HelpCase{"--help"}, HelpCase{"-h"}),
                         [](const auto& info) { return std::string(info.param.option[1] == '-' ? "Long" : "Short"); });

// A fresh home, no status file and no show: the start reports no missing last show and no
// complaint of a sound server; the log says once how MIDI input was looked for.
TEST(ConsoleFirstStart, AFreshStartSaysNothingIsWrong) {
    QTemporaryDir root;
    const QString home = root.path() + "/home";
    ASSERT_TRUE(QDir().mkpath(home));
    const QString output = root.path() + "/output.txt";
    pid_t console = start_console_program(home.toStdString(), output.toStdString());
    ASSERT_GT(console, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (file_text(output).find("Initialisation complete") == std::string::npos && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::seconds(2));   // the messages that follow the start
    const int status = stop_console_program(console);
    const std::string said = file_text(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n" << said;
    ASSERT_NE(said.find("Initialisation complete"), std::string::npos) << said;
    for (const char* text : {"Could not load last show file", "jack", "JACK", "Jack"})
        EXPECT_EQ(said.find(text), std::string::npos) << text << "\n" << said;
    const std::string log = console_log_text(home.toStdString());
    const size_t first = log.find("MIDI input");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("MIDI input", first + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("Could not load last show file"), std::string::npos) << log;
}

}  // namespace
