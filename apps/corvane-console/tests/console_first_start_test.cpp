// The console's first start as a new user meets it: a start on a fresh home says nothing is wrong.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <string>
#include <thread>

#include "apps/corvane-console/tests/console_process.h"

namespace {

std::string file_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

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
