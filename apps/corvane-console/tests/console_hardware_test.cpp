// The started console with no device attached: it says which devices it looked for, keeps the
// remote protocol's port closed as set up, and runs on until its own shut-down.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <thread>

#include "apps/corvane-console/tests/console_process.h"

namespace {

std::string log_text(const QString& home) {
    std::string text;
    const std::filesystem::path logs = (home + "/Documents/Corvane/log").toStdString();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(logs, error)) {
        if (entry.path().extension() != ".log") continue;
        std::ifstream in(entry.path());
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
}

std::string output_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<no output>");
}

TEST(ConsoleHardware, WithoutDevicesItLogsWhatItLookedForAndRunsOn) {
    QTemporaryDir root;
    const QString home = root.path() + "/home";
    ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
    const QString output = home + "/console-output.txt";
    pid_t console = start_console_program(home.toStdString(), output.toStdString());
    ASSERT_GT(console, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (output_of(output).find("corvane-console running") == std::string::npos &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(waitpid(console, nullptr, WNOHANG), 0) << "still running after its start" << output_of(output);
    const int status = stop_console_program(console);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // The log is complete once the program has stopped.
    const std::string text = log_text(home);
    const size_t line = text.find("Devices looked for: serial ports ");
    ASSERT_NE(line, std::string::npos) << text << output_of(output);
    EXPECT_NE(text.find(", USB serial ", line), std::string::npos) << text;
    EXPECT_NE(text.find(", HID ", line), std::string::npos) << text;
    EXPECT_EQ(text.find("Remote protocol port"), std::string::npos) << "the remote port stays off";
}

}  // namespace
