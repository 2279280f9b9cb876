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
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "core/input/setup_options.h"

#include <arpa/inet.h>
#include <unistd.h>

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

// The same program set up for the remote protocol opens its port, and only then.
TEST(ConsoleHardware, TheRemotePortOpensWhenSetUp) {
    QTemporaryDir root;
    const QString home = root.path() + "/home";
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    const unsigned port = 30000 + unsigned(::getpid()) % 20000;
    spec.setup_values = {{opt_ethernet_remote_protocol, 1}, {opt_playback_sync_port, port},
                         {opt_playback_sync_ip, inet_addr("127.0.0.2")}};
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const QString output = home + "/console-output.txt";
    pid_t console = start_console_program(home.toStdString(), output.toStdString());
    ASSERT_GT(console, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (output_of(output).find("corvane-console running") == std::string::npos &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int status = stop_console_program(console);
    ASSERT_NE(status, -1);
    const std::string text = log_text(home);
    EXPECT_NE(text.find("Remote protocol port " + std::to_string(port) + " open"), std::string::npos)
        << text << output_of(output);
}

}  // namespace
