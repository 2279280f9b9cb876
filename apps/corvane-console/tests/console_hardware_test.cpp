// The started console with no device attached: it says which devices it looked for, keeps the
// remote protocol's port closed as set up, and runs on until its own shut-down. With a front
// panel on a pseudo-terminal as its serial link it starts the panel when the panel says hello.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "core/input/setup_options.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <pty.h>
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

// Whether the process runs a thread of that name (its plain log lines wait for the next flush, so
// a started worker is seen by its thread).
bool runs_thread_named(pid_t pid, const std::string& name) {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "comm");
        std::string comm;
        if (std::getline(in, comm) && comm == name) return true;
    }
    return false;
}

// Whether one of the process's sockets is a UDP socket bound to the port.
bool holds_udp_port(pid_t pid, unsigned port) {
    std::vector<std::string> inodes;
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);   // the header
    while (std::getline(table, line)) {
        char local[64] = {};
        unsigned long inode = 0;
        if (std::sscanf(line.c_str(), " %*d: %63s %*s %*s %*s %*s %*s %*s %*s %lu", local, &inode) != 2) continue;
        const char* colon = std::strchr(local, ':');
        if (colon && std::strtoul(colon + 1, nullptr, 16) == port) inodes.push_back("socket:[" + std::to_string(inode) + "]");
    }
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        if (std::find(inodes.begin(), inodes.end(), target) != inodes.end()) return true;
    }
    return false;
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
    EXPECT_NE(text.find(", Polvane USB DMX ", line), std::string::npos) << text;
    EXPECT_EQ(text.find("Remote protocol port"), std::string::npos) << "the remote port stays off";
    // The scene-setter stage opens its port on every interface, wing or not (it only listens with
    // a wing), whatever interface holds the console's own address.
    EXPECT_NE(text.find("Scene setter port 6554 open"), std::string::npos) << text;
    EXPECT_NE(text.find("Panel devices: USB none, front panel serial link off"), std::string::npos) << text;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A computer without a sound device (card 99 and no sound server stand in for one here, also on
// a computer with a card): the sound library's complaints, a set for each device Qt's audio plugin
// tries, stay off the program's output, and the log says once that there is no sound output.
TEST(ConsoleHardware, WithoutASoundDeviceTheLogSaysSoOnceAndTheOutputStaysQuiet) {
    QTemporaryDir root;
    const QString home = root.path() + "/home";
    ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
    const QString output = home + "/console-output.txt";
    const std::string no_server = "unix:" + home.toStdString() + "/no-sound-server";
    pid_t console = start_console_program(home.toStdString(), output.toStdString(), [&] {
        setenv("ALSA_CARD", "99", 1);
        setenv("ALSA_PCM_CARD", "99", 1);
        setenv("PULSE_SERVER", no_server.c_str(), 1);
        return true;
    });
    ASSERT_GT(console, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (output_of(output).find("corvane-console running") == std::string::npos &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(output_of(output).find("corvane-console running"), std::string::npos) << "not started\n" << output_of(output);
    // The sound input tries the devices from its second watchdog tick on, a second after the start.
    const auto tried_by = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (output_of(output).find("ALSA lib") == std::string::npos && std::chrono::steady_clock::now() < tried_by)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int status = stop_console_program(console);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::string said = output_of(output);
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
    EXPECT_EQ(occurrences(log_text(home), "No sound output: no sound device found"), 1u) << log_text(home);
}

// Bytes the console wrote to the panel's end until a short quiet, at most until the deadline.
std::vector<uint8_t> panel_reads(int master, size_t at_least, std::chrono::steady_clock::time_point end) {
    std::vector<uint8_t> got;
    uint8_t b[256];
    while (std::chrono::steady_clock::now() < end) {
        const ssize_t n = ::read(master, b, sizeof b);
        if (n > 0) {
            got.insert(got.end(), b, b + n);
            continue;
        }
        if (got.size() >= at_least) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return got;
}

bool contains(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

TEST(ConsoleHardware, AFrontPanelOnItsSerialLinkIsStartedWhenItSaysHello) {
    QTemporaryDir root;
    const QString home = root.path() + "/home";
    ASSERT_TRUE(QDir().mkpath(home + "/Documents/Corvane"));
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    std::ofstream((home + "/Documents/Corvane/boardserial").toStdString()) << name << "\n";
    const QString output = home + "/console-output.txt";
    pid_t console = start_console_program(home.toStdString(), output.toStdString());
    ASSERT_GT(console, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const std::vector<uint8_t> start = panel_reads(master, 4, end);
    EXPECT_TRUE(contains(start, {0x02, 0x03, 0xaf, 0xcf})) << "the panel is asked to start";
    const uint8_t hello[] = {0x20, 0x81, 0x82};
    ASSERT_EQ(::write(master, hello, sizeof hello), ssize_t(sizeof hello));
    const std::vector<uint8_t> answer = panel_reads(master, 11, end);
    EXPECT_TRUE(contains(answer, {0x0a, 0x80, 0x09, 0x05})) << "grand master, reset, then the display levels";
    EXPECT_TRUE(contains(answer, {0x1c})) << answer.size();
    const int status = stop_console_program(console);
    ::close(slave);
    ::close(master);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << output_of(output);
    const std::string text = log_text(home);
    EXPECT_NE(text.find(std::string("Front panel serial link on ") + name + " open"), std::string::npos) << text;
}

// The program started on a show folder of its own below a scratch home, with the arguments.
struct ConsoleOnShow {
    QTemporaryDir root;
    QString home = root.path() + "/home";
    QString output = home + "/console-output.txt";
    pid_t pid = -1;
    bool start(ShowFolderSpec spec, const std::vector<std::string>& arguments = {}) {
        spec.home = home.toStdString();
        std::string why;
        if (!write_show_folder(spec, why)) return false;
        pid = start_console_program_with(home.toStdString(), output.toStdString(), {}, arguments, "");
        return pid > 0;
    }
    // Waits up to 20 s for the text in the program's output, or in its log.
    void wait_for(const std::string& text, bool in_log = false) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((in_log ? log_text(home) : output_of(output)).find(text) == std::string::npos &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Waits up to 20 s for what the program shows of itself (a thread, a socket); false when it
    // never came.
    template <typename Seen>
    bool wait_until(Seen seen) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!seen(pid) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return seen(pid);
    }
    // Stops the program: its log, complete now, or empty when it had to be killed.
    std::string stop() {
        const int status = stop_console_program(pid);
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << output_of(output);
        return status == -1 ? std::string() : log_text(home);
    }
};

// The same program set up for the remote protocol opens its port, and only then.
TEST(ConsoleHardware, TheRemotePortOpensWhenSetUp) {
    const unsigned port = 30000 + unsigned(::getpid()) % 20000;
    // The port is tied to the interface holding the console's address, as every protocol socket:
    // an address no interface holds (127.10.0.1 here) opens nothing.
    for (const char* address : {"127.0.0.1", "127.10.0.1"}) {
        SCOPED_TRACE(address);
        ConsoleOnShow console;
        ShowFolderSpec spec;
        spec.ip_address = address;
        spec.setup_values = {{opt_ethernet_remote_protocol, 1}, {opt_playback_sync_port, port},
                             {opt_playback_sync_ip, inet_addr("127.0.0.2")}};
        ASSERT_TRUE(console.start(spec));
        console.wait_for("corvane-console running");
        const std::string text = console.stop();
        const bool opened = text.find("Remote protocol port " + std::to_string(port) + " open") != std::string::npos;
        EXPECT_EQ(opened, address[4] == '0') << text;
        if (!opened) {
            EXPECT_NE(text.find("Remote protocol closed - no interface has the console's IP address"), std::string::npos)
                << text;
        }
    }
}

// Started as a wand, the program plays the device side of the scene-setter protocol on its port.
TEST(ConsoleHardware, TheWandModeOpensTheSceneSetterPort) {
    ConsoleOnShow console;
    ShowFolderSpec spec;
    spec.ip_address = "127.0.0.1";
    ASSERT_TRUE(console.start(spec, {"wand"}));
    EXPECT_TRUE(console.wait_until([](pid_t pid) { return holds_udp_port(pid, 6554); })) << "the scene-setter port opens";
    const std::string text = console.stop();
    EXPECT_NE(text.find("Scene setter port 6554 open"), std::string::npos) << text;
}

// With "Polvane mode" set the worker runs while the console does, looking for its interface.
TEST(ConsoleHardware, ThePolvaneWorkerRunsWhileItsModeIsSet) {
    ConsoleOnShow console;
    ShowFolderSpec spec;
    spec.setup_values = {{101, 1}};
    ASSERT_TRUE(console.start(spec));
    // The worker starts in a later base-task pass than the program's "running" line.
    EXPECT_TRUE(console.wait_until([](pid_t pid) { return runs_thread_named(pid, "POLVANE"); })) << "the worker starts";
    const std::string text = console.stop();
    const size_t created = text.find("Polvane thread created");
    ASSERT_NE(created, std::string::npos) << text;
    EXPECT_NE(text.find("Polvane thread deleted", created), std::string::npos) << "stopped at shut-down";
}

}  // namespace

namespace {

// A UDP socket bound to address:port, reading with a deadline.
struct UdpEar {
    int socket = -1;
    UdpEar(const char* address, uint16_t port) {
        socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        int on = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = inet_addr(address);
        if (::bind(socket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(socket);
            socket = -1;
        }
        if (socket >= 0) ::fcntl(socket, F_SETFL, O_NONBLOCK);
    }
    ~UdpEar() {
        if (socket >= 0) ::close(socket);
    }
    // Every datagram until the one holding `part`, or the deadline.
    bool heard(const std::vector<uint8_t>& part, std::chrono::steady_clock::time_point end) {
        uint8_t b[1500];
        while (std::chrono::steady_clock::now() < end) {
            const ssize_t n = ::recv(socket, b, sizeof b, 0);
            if (n > 0 && contains(std::vector<uint8_t>(b, b + n), part)) return true;
            if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

}  // namespace

// Started as a wand for the console at 127.0.0.2, a key of its own front panel goes to that
// console as a wand key message on the scene-setter port.
TEST(ConsoleHardware, TheWandSendsAPanelKeyToItsConsole) {
    UdpEar ear("127.0.0.2", 6554);
    ASSERT_GE(ear.socket, 0);
    ConsoleOnShow console;
    ASSERT_TRUE(QDir().mkpath(console.home + "/Documents/Corvane"));
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    std::ofstream((console.home + "/Documents/Corvane/boardserial").toStdString()) << name << "\n";
    ShowFolderSpec spec;
    spec.ip_address = "127.0.0.1";
    ASSERT_TRUE(console.start(spec, {"wand", "127.0.0.2"}));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    EXPECT_TRUE(contains(panel_reads(master, 4, end), {0x02, 0x03, 0xaf, 0xcf})) << "the panel is asked to start";
    EXPECT_TRUE(console.wait_until([](pid_t pid) { return holds_udp_port(pid, 6554); })) << "the scene-setter port opens";
    const uint8_t hello[] = {0x20, 0x81, 0x82};
    ASSERT_EQ(::write(master, hello, sizeof hello), ssize_t(sizeof hello));
    panel_reads(master, 11, end);
    // Panel key 11 pressed: the wand's key 9, sent as 5 with the pressed state 0.
    const uint8_t key[] = {0x21, 0x8b, 0xc0};
    ASSERT_EQ(::write(master, key, sizeof key), ssize_t(sizeof key));
    const std::vector<uint8_t> frame = {'K', 'e', 'l', 'd', 'T', 'R', 'P', 64, 4, 132, 5, 0x00, 0, 'd', 'l', 'e', 'K'};
    EXPECT_TRUE(ear.heard(frame, end)) << output_of(console.output);
    const std::string text = console.stop();
    ::close(slave);
    ::close(master);
    EXPECT_NE(text.find(std::string("Front panel serial link on ") + name + " open"), std::string::npos) << text;
}
