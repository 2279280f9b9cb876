// The file-transfer server against a Python client: gets and puts inside the data folder, and the
// names, sizes and peers it refuses.
#include "core/net/file_transfer.h"

#include "core/files/tests/engine_queue_drain.h"

#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/setup_options.h"
#include "core/net/console_list.h"
#include "core/net/peer_trust.h"
#include "core/net/master_slave.h"
#include "core/net/show_grab.h"
#include "core/files/show_load.h"
#include "core/net/sync_roles.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/subsystem_hooks.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/platform/socket.h"
#include "core/services/data_paths.h"
#include "core/show/show_link_seam.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include <QDir>
#include <fstream>
#include <sstream>
#include <chrono>
#include <thread>
#include <vector>
#include <string>

namespace {

const char* const client_script = R"PY(#!/usr/bin/env python3
"""A file-transfer peer for the tests: get or put one file, or send raw request bytes.

kftp_client.py HOST PORT get PATH OUT      writes the received bytes to OUT, prints the length
kftp_client.py HOST PORT put PATH IN [N]   sends IN announcing N bytes (default: its size)
"""
import socket
import struct
import sys


def connect(host, port):
    s = socket.create_connection((host, int(port)), timeout=5)
    return s


def get(host, port, path, out):
    s = connect(host, port)
    name = path.encode() + b"\0"
    s.sendall(struct.pack("<BBHI", 1, len(path) + 12, 0, 0) + name)
    data = b""
    while True:
        try:
            chunk = s.recv(8096)
        except ConnectionResetError:
            break
        if not chunk:
            break
        data += chunk
    s.close()
    if len(data) < 8:
        print("closed")
        return
    length = struct.unpack("<I", data[4:8])[0]
    with open(out, "wb") as f:
        f.write(data[8:])
    print(length, len(data) - 8)


def put(host, port, path, source, announced=None):
    with open(source, "rb") as f:
        body = f.read()
    length = len(body) if announced is None else int(announced)
    header_length = len(path) + 12
    name = path.encode() + b"\0"
    header = struct.pack("<BBHI", 2, header_length, 0, length) + name
    header += b"\0" * (header_length - len(header))
    s = connect(host, port)
    s.sendall(header + body)
    s.shutdown(socket.SHUT_WR)
    s.recv(1)
    s.close()
    print("sent", len(body))


if __name__ == "__main__":
    host, port, command = sys.argv[1:4]
    if command == "get":
        get(host, port, sys.argv[4], sys.argv[5])
    else:
        put(host, port, sys.argv[4], sys.argv[5], *(sys.argv[6:7]))
)PY";

// The log lines, from the test's thread and the server's.
std::mutex kftp_log_mutex;
std::vector<std::string> kftp_log;
void keep_kftp_line(bool, const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    std::lock_guard<std::mutex> held(kftp_log_mutex);
    kftp_log.emplace_back(line);
}
void kftp_log_clear() {
    std::lock_guard<std::mutex> held(kftp_log_mutex);
    kftp_log.clear();
}
std::vector<std::string> kftp_log_lines() {
    std::lock_guard<std::mutex> held(kftp_log_mutex);
    return kftp_log;
}

struct FileTransferTest : ::testing::Test {
    std::string scratch, show;
    uint16_t port = 0;

    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        if (!program_available("python3")) GTEST_SKIP() << "python3 is not installed";
        scratch = make_scratch_folder("cv-kftp");
        ASSERT_FALSE(scratch.empty());
        show = scratch + "/show";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(show)));
        set_data_folder(QString::fromStdString(scratch));
        reset_setup_values();
        reset_peer_trust();
        ASSERT_TRUE(allow_peer(make_ipv4(127, 0, 0, 1)));
        std::ofstream(scratch + "/client.py") << client_script;
        port = start_kftp_server(make_ipv4(127, 0, 0, 1), 0);
        ASSERT_NE(port, 0);
    }
    void TearDown() override {
        stop_kftp_thread();
        reset_peer_trust();
        set_data_folder(QString());
        if (!scratch.empty()) run_command("rm -rf '" + scratch + "'");
    }

    std::string client(const std::string& arguments) {
        return run_command("python3 '" + scratch + "/client.py' 127.0.0.1 " + std::to_string(port) + " " + arguments +
                           " 2>&1");
    }
    static std::string read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
};

TEST_F(FileTransferTest, GetsAndPutsAFileOfTheShowFolder) {
    std::string body(20000, 'x');
    body += "end";
    write(show + "/a.shw", body);
    EXPECT_EQ(client("get show/a.shw '" + scratch + "/got'"), "20003 20003\n");
    EXPECT_EQ(read(scratch + "/got"), body);
    write(scratch + "/new", "fresh show");
    EXPECT_EQ(client("put show/b.shw '" + scratch + "/new'"), "sent 10\n");
    EXPECT_EQ(read(show + "/b.shw"), "fresh show");
    // An empty file comes with length 0.
    write(show + "/empty.shw", "");
    EXPECT_EQ(client("get show/empty.shw '" + scratch + "/got0'"), "0 0\n");
}

TEST_F(FileTransferTest, AMissingFileClosesTheConnectionWithoutData) {
    EXPECT_EQ(client("get show/none.shw '" + scratch + "/got'"), "closed\n");
}

TEST_F(FileTransferTest, AShortPutKeepsTheOldFile) {
    write(show + "/keep.shw", "old show");
    write(scratch + "/part", "half");
    client("put show/keep.shw '" + scratch + "/part' 1000");
    EXPECT_EQ(read(show + "/keep.shw"), "old show");
    // Nothing of the cut transfer is left behind.
    EXPECT_EQ(run_command("ls -A '" + show + "'"), "keep.shw\n");
}

// Names that leave the data folder, by dots, absolute paths or a link, are refused.
TEST_F(FileTransferTest, NamesOutsideTheDataFolderAreRefused) {
    write(scratch + "/secret", "not for peers");
    ASSERT_EQ(symlink(scratch.c_str(), (show + "/out").c_str()), 0);
    ASSERT_EQ(symlink((scratch + "/secret").c_str(), (show + "/link.shw").c_str()), 0);
    for (const char* name : {"../x", "show/../secret", "a/../b", "/etc/x", "show/out/secret", "show/link.shw"}) {
        EXPECT_EQ(client(std::string("get ") + name + " '" + scratch + "/got'"), "closed\n") << name;
        char out[4096];
        EXPECT_FALSE(kftp_resolve_path(name, out, sizeof out)) << name;
    }
    write(scratch + "/evil", "evil");
    client("put show/out/secret '" + scratch + "/evil'");
    client("put ../secret '" + scratch + "/evil'");
    EXPECT_EQ(read(scratch + "/secret"), "not for peers");
}

// The show folder itself replaced by a link leads every name outside the data folder: nothing is
// served from it nor written into it, and the console's own transfers refuse it too.
TEST_F(FileTransferTest, AShowFolderThatIsALinkIsNeitherServedNorWritten) {
    const std::string outside = scratch + "/outside";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(outside)));
    write(outside + "/secret.shw", "not for peers");
    ASSERT_EQ(run_command("rmdir '" + show + "' && echo ok"), "ok\n");
    ASSERT_EQ(symlink(outside.c_str(), show.c_str()), 0);
    EXPECT_EQ(client("get show/secret.shw '" + scratch + "/got'"), "closed\n");
    write(scratch + "/evil", "evil");
    client("put show/secret.shw '" + scratch + "/evil'");
    client("put show/new.shw '" + scratch + "/evil'");
    EXPECT_EQ(read(outside + "/secret.shw"), "not for peers");
    EXPECT_EQ(run_command("ls -A '" + outside + "'"), "secret.shw\n");
    char out[4096];
    EXPECT_FALSE(kftp_resolve_path("show/secret.shw", out, sizeof out)) << "the console's own fetches and sends";
}

// The status files (which hold the console's settings) and the wireless client file are the
// console's own: a trusted peer neither fetches nor replaces them, whatever the case of the name.
TEST_F(FileTransferTest, TheConsolesStatusIsNeitherFetchedNorReplaced) {
    write(scratch + "/evil", "evil");
    for (const char* name : {"status.dat", "laststatus.dat", "wpaconf", "LastStatus.DAT", "mpstatus.dat"}) {
        write(show + "/" + name, "console's own");
        const std::string rel = std::string("show/") + name;
        EXPECT_EQ(client("get " + rel + " '" + scratch + "/got'"), "closed\n") << name;
        client("put " + rel + " '" + scratch + "/evil'");
        EXPECT_EQ(read(show + "/" + name), "console's own") << name;
    }
    write(show + "/status.shw", "a show");
    EXPECT_EQ(client("get show/status.shw '" + scratch + "/got'"), "6 6\n") << "a show of a like name is served";
}

TEST_F(FileTransferTest, AnUntrustedPeerGetsNothing) {
    reset_peer_trust();
    write(show + "/a.shw", "show");
    EXPECT_EQ(client("get show/a.shw '" + scratch + "/got'"), "closed\n");
}

// Connections are served one after another: a get that arrives while a trusted peer holds an
// idle connection is served once that connection has ended.
TEST_F(FileTransferTest, ConnectionsAreServedOneAfterAnother) {
    write(show + "/master.shw", "the master's show");
    int held = create_socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GT(held, 0);
    ASSERT_EQ(connect_ipv4(held, make_ipv4(127, 0, 0, 1), port, 2000), 0);
    kftp_log_clear();
    set_console_log_mirror(&keep_kftp_line);
    int fetched = -1;
    std::thread get([&fetched, this] {
        fetched = kftp_get_file("show/master.shw", make_ipv4(127, 0, 0, 1), "show/mine.shw", port);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    close_socket(held);
    get.join();
    set_console_log_mirror(nullptr);
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(read(show + "/mine.shw"), "the master's show");
    const std::vector<std::string> lines = kftp_log_lines();
    const auto idle_ended = std::find(lines.begin(), lines.end(), "KFTP read failed");
    const auto sent = std::find(lines.begin(), lines.end(), "KFTP Sending file " + show + "/master.shw length 17");
    ASSERT_NE(idle_ended, lines.end());
    ASSERT_NE(sent, lines.end());
    EXPECT_LT(idle_ended - lines.begin(), sent - lines.begin()) << "the get was served beside the idle connection";
}

// The base task's server listens on any address of the console, also before the console has an
// address of its own.
TEST_F(FileTransferTest, TheStartedServerListensOnAnyAddress) {
    stop_kftp_thread();
    write(show + "/master.shw", "the master's show");
    set_setup_value(opt_enable_remote_access, 1);
    for (const uint32_t own : {0u, make_ipv4(127, 0, 0, 2)}) {
        set_setup_value(opt_ip_address, own);
        kftp_thread_tick();
        ASSERT_TRUE(kftp_server_running()) << own;
        std::remove((show + "/mine.shw").c_str());
        EXPECT_EQ(kftp_get_file("show/master.shw", make_ipv4(127, 0, 0, 1), "show/mine.shw", kftp_port), 1) << own;
        stop_kftp_thread();
    }
}

// Peers reach every folder of the data folder: a picture of another folder is fetched, and a
// file the file manager sends lands in its own folder.
TEST_F(FileTransferTest, FilesOfOtherFoldersOfTheDataFolderTravel) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(scratch + "/vis/textures")));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(scratch + "/heads")));
    write(scratch + "/vis/textures/wood.png", "wood");
    EXPECT_EQ(client("get vis/textures/wood.png '" + scratch + "/got'"), "4 4\n");
    write(scratch + "/new", "a head");
    EXPECT_EQ(client("put heads/lamp.hed '" + scratch + "/new'"), "sent 6\n");
    EXPECT_EQ(read(scratch + "/heads/lamp.hed"), "a head");
    write(scratch + "/macros.txt", "macros");
    EXPECT_EQ(kftp_put_file("macros.txt", make_ipv4(127, 0, 0, 1), "heads/macros.txt", port), 1);
    EXPECT_EQ(client("get heads/macros.txt '" + scratch + "/got2'"), "6 6\n");
}

TEST_F(FileTransferTest, StoppingWakesTheWaitingServer) {
    EXPECT_TRUE(kftp_server_running());
    stop_kftp_thread();
    EXPECT_FALSE(kftp_server_running());
}

TEST_F(FileTransferTest, TheClientFetchesIntoTheShowFolder) {
    write(show + "/master.shw", "the master's show");
    write(show + "/mine.shw", "old");
    EXPECT_EQ(kftp_get_file("show/master.shw", make_ipv4(127, 0, 0, 1), "show/mine.shw", port), 1);
    EXPECT_EQ(read(show + "/mine.shw"), "the master's show");
    EXPECT_EQ(kftp_get_file("show/none.shw", make_ipv4(127, 0, 0, 1), "show/mine.shw", port), 0);
    EXPECT_EQ(read(show + "/mine.shw"), "the master's show");
    EXPECT_EQ(kftp_get_file("show/master.shw", make_ipv4(127, 0, 0, 1), "../mine.shw", port), 0);
}


// A peer that resets the connection in the middle of the file: the get fails, says why, and the
// local file stays as it was.
TEST_F(FileTransferTest, AConnectionResetDuringAGetIsLoggedAndKeepsTheOldFile) {
    write(show + "/mine.shw", "old");
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = make_ipv4(127, 0, 0, 1);
    socklen_t length = sizeof at;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length), 0);
    std::thread peer([listener] {
        const int c = ::accept(listener, nullptr, nullptr);
        if (c < 0) return;
        char request[256];
        (void)::recv(c, request, sizeof request, 0);
        const uint8_t start[18] = {0, 0, 0, 0, 100, 0, 0, 0, 'p', 'a', 'r', 't', ' ', 'o', 'f', ' ', 'i', 't'};
        (void)::send(c, start, sizeof start, 0);
        // Closing with a zero linger time resets the connection.
        const linger reset{1, 0};
        setsockopt(c, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(c);
    });
    kftp_log_clear();
    set_console_log_mirror(&keep_kftp_line);
    EXPECT_EQ(kftp_get_file("show/master.shw", make_ipv4(127, 0, 0, 1), "show/mine.shw", ntohs(at.sin_port)), 0);
    set_console_log_mirror(nullptr);
    peer.join();
    ::close(listener);
    EXPECT_EQ(read(show + "/mine.shw"), "old");
    const std::string failed = "KFTP download failed: " + std::to_string(ECONNRESET) + " " + std::strerror(ECONNRESET);
    const std::vector<std::string> lines = kftp_log_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), failed), lines.end()) << failed;
}

// A get whose peer resets the connection right after its data: the bytes that came before the
// reset count, so a whole file is kept and a short one is logged with what arrived.
TEST_F(FileTransferTest, TheBytesBeforeAResetDecideTheGet) {
    struct Case {
        const char* name;
        uint8_t announced;
        int result;
        const char* file;
        const char* logged;   // the line after a short transfer, or none
    };
    const std::string body = "whole show";
    for (const Case& c : {Case{"all arrived", uint8_t(body.size()), 1, "whole show", nullptr},
                          Case{"cut short", 100, 0, "old", "KFTP MGET file show/master.shw got 100 total 10"}}) {
        write(show + "/mine.shw", "old");
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(listener, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = make_ipv4(127, 0, 0, 1);
        socklen_t length = sizeof at;
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length), 0);
        std::thread peer([listener, &c, &body] {
            const int s = ::accept(listener, nullptr, nullptr);
            if (s < 0) return;
            char request[256];
            (void)::recv(s, request, sizeof request, 0);
            std::string answer(8, '\0');
            answer[4] = char(c.announced);
            answer += body;
            (void)::send(s, answer.data(), answer.size(), 0);
            const linger reset{1, 0};
            setsockopt(s, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::close(s);
        });
        kftp_log_clear();
        set_console_log_mirror(&keep_kftp_line);
        EXPECT_EQ(kftp_get_file("show/master.shw", make_ipv4(127, 0, 0, 1), "show/mine.shw", ntohs(at.sin_port)),
                  c.result)
            << c.name;
        set_console_log_mirror(nullptr);
        peer.join();
        ::close(listener);
        EXPECT_EQ(read(show + "/mine.shw"), c.file) << c.name;
        const std::vector<std::string> lines = kftp_log_lines();
        const bool mget = std::any_of(lines.begin(), lines.end(),
                                      [](const std::string& l) { return l.rfind("KFTP MGET", 0) == 0; });
        if (c.logged)
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.logged), lines.end()) << c.name;
        else
            EXPECT_FALSE(mget) << c.name;
    }
}

TEST_F(FileTransferTest, TheClientSendsAShowFileToATrustedConsole) {
    std::string body(120000, 'y');   // several chunks
    write(show + "/mine.shw", body);
    write(show + "/theirs.shw", "old");
    const uint32_t here = make_ipv4(127, 0, 0, 1);
    EXPECT_EQ(kftp_put_file("show/mine.shw", here, "show/theirs.shw", port), 1);
    // The server renames only once the whole file is in; it has by the time the next request is served.
    EXPECT_EQ(client("get show/theirs.shw '" + scratch + "/got'"), "120000 120000\n");
    EXPECT_EQ(read(show + "/theirs.shw"), body);
    // Nothing leaves for an unknown console, from outside the data folder, or of a missing file.
    write(scratch + "/secret", "not for peers");
    struct Refused {
        const char* local;
        uint32_t to;
    } refused[] = {{"show/mine.shw", make_ipv4(127, 0, 0, 9)}, {"show/../secret", here},
                   {"show/none.shw", here}, {"", here}};
    for (const Refused& r : refused) EXPECT_EQ(kftp_put_file(r.local, r.to, "show/theirs.shw", port), 0) << r.local;
    EXPECT_EQ(read(show + "/theirs.shw"), body);
}


// A Grabber asks every console to save, and ten seconds later fetches the new show of each trusted
// console heard in the last second before then (never of an untrusted one, nor one without auto
// backup, nor one heard only earlier), and loads the show of the last console that answered.
TEST_F(FileTransferTest, AGrabberFetchesTheTrustedConsolesNewShowsAndLoadsTheLastOne) {
    static uint32_t tick = 1000;
    tick = 1000;
    set_engine_tick_source([] { return tick; }, [] { tick = 0; });
    static std::vector<std::string> loaded;
    loaded.clear();
    set_subsystem_hook(SubsystemHook::load_show_file, [](const HookArgs& a) {
        loaded.push_back(a.text ? a.text : "");
        return 1;
    });
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(show + "/archive")));
    const std::string theirs = "V,0055,\"Corvane 1\";\n";
    write(show + "/archive/a.shw", theirs);
    write(show + "/archive/c.shw", theirs);
    write(show + "/archive/b.shw", theirs);
    reset_console_list();
    reset_show_grab();
    grab_port = port;
    set_setup_value(opt_show_data_sync_type, 2);   // Grabber
    derive_sync_role();
    show_sync_tick();
    ASSERT_TRUE(grab_requested);
    struct Heard {
        uint32_t ip;
        const char* show;
        uint16_t auto_backup;
        uint32_t after;   // ticks after the request
    } heard[] = {{make_ipv4(127, 0, 0, 1), "show/archive/c.shw", 0, 320},
                 {make_ipv4(127, 0, 0, 9), "show/archive/c.shw", 1, 320},   // untrusted
                 {make_ipv4(127, 0, 0, 1), "show/archive/a.shw", 1, 320},
                 {make_ipv4(127, 0, 0, 3), "show/archive/b.shw", 1, 200}};   // not heard since
    ASSERT_TRUE(allow_peer(make_ipv4(127, 0, 0, 3)));
    for (size_t i = 0; i < std::size(heard); ++i) {
        ConsoleListEntry& e = console_list[i];
        e.heard_tick = tick + heard[i].after;
        e.ip = heard[i].ip;
        e.flags = hello_remote_access;
        e.auto_backup = heard[i].auto_backup;
        e.show_saved_tick = 50;
        std::snprintf(e.show_name, sizeof e.show_name, "%s", heard[i].show);
    }
    tick += 334;
    show_sync_tick();
    EXPECT_FALSE(grab_requested);
    for (int i = 0; i < 500 && console_list[2].grab_stamp == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        show_sync_tick();
    }
    EXPECT_EQ(console_list[2].grab_stamp, 50u);
    EXPECT_EQ(console_list[0].grab_stamp, 0u);
    EXPECT_EQ(console_list[1].grab_stamp, 0u);
    EXPECT_EQ(console_list[3].grab_stamp, 0u);
    EXPECT_FALSE(std::ifstream(show + "/b.shw").good());
    EXPECT_EQ(read(show + "/a.shw"), theirs);
    EXPECT_FALSE(std::ifstream(show + "/c.shw").good());
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0], "show/a.shw");
    reset_show_grab();
    reset_console_list();
    reset_subsystem_hooks();
    set_engine_tick_source(nullptr, nullptr);
    current_show_name[0] = 0;
}

// A slave fetches its master's show and takes the master's patch count with it; a patch change
// announced, or an item change from the master dropped, while the show was on its way makes it
// fetch once more instead of counting as in step. An item change dropped before the request is in
// the show saved for it.
TEST_F(FileTransferTest, TheSlaveTakesTheMastersPatchCountAndFetchesAgainAfterAChangeOnTheWay) {
    static uint32_t tick = 1000;
    set_engine_tick_source([] { return tick; }, [] { tick = 0; });
    set_subsystem_hook(SubsystemHook::load_show_file, [](const HookArgs&) { return 1; });
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(show + "/archive")));
    write(show + "/archive/m.shw", "V,0055,\"Corvane 1\";\n");
    enum Change { none, patch_on_the_way, item_on_the_way, item_before_request };
    for (const Change change : {none, patch_on_the_way, item_on_the_way, item_before_request}) {
        SCOPED_TRACE(int(change));
        const bool changed_on_the_way = change == patch_on_the_way || change == item_on_the_way;
        tick = 1000;
        reset_console_list();
        reset_show_grab();
        grab_port = port;
        patch_change_count = 0;
        set_setup_value(opt_show_data_sync_type, 3);   // Slave Prog
        set_setup_value(134, make_ipv4(127, 0, 0, 1));
        derive_sync_role();
        show_sync_flags = 0x22;   // linked, and the master's patch changed
        if (change == item_before_request) master_change_during_fetch();
        show_sync_tick();
        ASSERT_TRUE(grab_requested);
        // The master's hello after the request: its show saved since, at patch count 7.
        ConsoleListEntry& e = console_list[0];
        e.heard_tick = e.sender_tick = e.show_saved_tick = tick + 1;
        e.ip = make_ipv4(127, 0, 0, 1);
        e.flags = hello_remote_access;
        e.ms_state = ms_master;
        e.patch_change_count = 7;
        std::snprintf(e.show_name, sizeof e.show_name, "show/archive/m.shw");
        tick += 2;
        show_sync_tick();
        if (change == patch_on_the_way) show_sync_flags |= 0x20;
        if (change == item_on_the_way) master_change_during_fetch();
        for (int i = 0; i < 500 && patch_change_count != 7; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            show_sync_tick();
        }
        EXPECT_EQ(patch_change_count, 7u);
        EXPECT_EQ(show_sync_flags & 0x24u, changed_on_the_way ? 0x20u : 0x4u);
        // Changed on the way: the master is asked for a fresh save at once.
        EXPECT_EQ(grab_requested, changed_on_the_way);
    }
    drain_engine_queue();
    reset_show_grab();
    reset_console_list();
    reset_subsystem_hooks();
    reset_master_slave();
    patch_change_count = 0;
    set_engine_tick_source(nullptr, nullptr);
    current_show_name[0] = 0;
}

// A master that runs no file-transfer server (its remote access is off) has its show copied from
// its share, never asked for over the file transfer; a copy that brings no file is "Grab show file
// copy failed" (status 4): nothing loads and the slave stays out of step.
TEST_F(FileTransferTest, AMasterWithoutRemoteAccessHasItsShowCopiedFromItsShare) {
    static uint32_t tick;
    tick = 1000;
    set_engine_tick_source([] { return tick; }, [] { tick = 0; });
    static int loads;
    loads = 0;
    set_subsystem_hook(SubsystemHook::load_show_file, [](const HookArgs&) { return ++loads, 1; });
    static std::mutex lines_mutex;
    static std::vector<std::string> lines;
    lines.clear();
    set_console_log_mirror([](bool, const char* format, va_list args) {
        char text[300];
        std::vsnprintf(text, sizeof text, format, args);
        std::lock_guard<std::mutex> held(lines_mutex);
        lines.push_back(text);
    });
    static std::vector<std::string> said;
    said.clear();
    set_command_line_sink([](const CommandLineMessage& m) { said.push_back(m.text); });
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(show + "/archive")));
    write(show + "/archive/m.shw", "V,0055,\"Corvane 1\";\n");
    reset_console_list();
    reset_show_grab();
    grab_port = port;
    set_setup_value(opt_show_data_sync_type, 3);   // Slave Prog
    set_setup_value(134, make_ipv4(127, 0, 0, 1));
    derive_sync_role();
    show_sync_flags = 0x2;   // linked, not in step
    show_sync_tick();
    ASSERT_TRUE(grab_requested);
    ConsoleListEntry& e = console_list[0];
    e.heard_tick = e.sender_tick = e.show_saved_tick = tick + 1;
    e.ip = make_ipv4(127, 0, 0, 1);
    e.flags = 0;   // no file-transfer server; files not shared under the product folder
    e.ms_state = ms_master;
    std::snprintf(e.show_name, sizeof e.show_name, "show/archive/m.shw");
    std::snprintf(e.working_folder, sizeof e.working_folder, "C:/no-such-console-folder");
    tick += 2;
    show_sync_tick();
    for (int i = 0; i < 500 && grab_requested; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        show_sync_tick();
    }
    set_console_log_mirror(nullptr);
    EXPECT_FALSE(grab_requested) << "the copy did not end";
    EXPECT_EQ(grab_status, 4u);
    EXPECT_EQ(show_sync_flags & 0x4u, 0u);
    EXPECT_EQ(loads, 0);
    EXPECT_FALSE(std::ifstream(show + "/m.shw").good());
    const auto logged = [](const std::string& text) {
        std::lock_guard<std::mutex> held(lines_mutex);
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    };
    EXPECT_TRUE(logged("Grab of show using mounted path"));
    EXPECT_TRUE(logged("Grab show file copy failed"));
    EXPECT_FALSE(logged("KFTP Got connection to 127.0.0.1"));
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "Sync file failed to transfer");
    set_command_line_sink(nullptr);
    drain_engine_queue();
    reset_show_grab();
    reset_console_list();
    reset_subsystem_hooks();
    reset_master_slave();
    set_engine_tick_source(nullptr, nullptr);
    current_show_name[0] = 0;
}

// The operator's grab: the chosen console's show comes over on the worker and loads with its
// settings when asked; consoles not heard, beyond the list or untrusted give nothing.
TEST_F(FileTransferTest, TheOperatorGrabsTheShowOfAChosenTrustedConsole) {
    static std::vector<std::pair<std::string, int>> loaded;
    static std::vector<std::string> shown;
    static uint16_t mask_at_load;
    loaded.clear();
    shown.clear();
    mask_at_load = 0;
    set_subsystem_hook(SubsystemHook::load_show_file, [](const HookArgs& a) {
        loaded.emplace_back(a.text ? a.text : "", int(a.a));
        mask_at_load = show_load_state.settings_load_mask;
        return 1;
    });
    set_command_line_sink([](const CommandLineMessage& m) { shown.push_back(m.text); });
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(show + "/archive")));
    const std::string theirs = "V,0055,\"Corvane 1\";\n";
    write(show + "/archive/g.shw", theirs);
    reset_console_list();
    reset_show_grab();
    grab_port = port;
    struct Heard {
        uint32_t ip;
        uint32_t heard;
    } heard[] = {{make_ipv4(127, 0, 0, 1), 5}, {make_ipv4(127, 0, 0, 9), 5}, {make_ipv4(127, 0, 0, 1), 0}};
    for (size_t i = 0; i < std::size(heard); ++i) {
        ConsoleListEntry& e = console_list[i];
        e.heard_tick = heard[i].heard;
        e.ip = heard[i].ip;
        e.flags = hello_remote_access;
        std::snprintf(e.show_name, sizeof e.show_name, "show/archive/g.shw");
    }
    struct Refused {
        int index;
        uint32_t status;
    } refused[] = {{1, 8}, {2, 6}, {10, 5}};   // untrusted, not heard, beyond the list
    for (const Refused& r : refused) {
        EXPECT_EQ(grab_and_load_show(r.index, false), 0) << r.index;
        EXPECT_EQ(grab_status, r.status) << r.index;
    }
    // The settings groups the operator ticked hold for this load only.
    ASSERT_EQ(grab_and_load_show(0, true, 0x3), 1);
    for (int i = 0; i < 500 && loaded.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        show_sync_tick();
    }
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0], std::make_pair(std::string("show/g.shw"), 1));
    EXPECT_EQ(mask_at_load, 0x3);
    EXPECT_EQ(show_load_state.settings_load_mask, settings_mask_show_load);
    EXPECT_EQ(read(show + "/g.shw"), theirs);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Grabbed show ok");
    EXPECT_EQ(grab_status, 0u);
    set_command_line_sink(nullptr);
    reset_show_grab();
    reset_console_list();
    reset_subsystem_hooks();
    current_show_name[0] = 0;
}

// The operator's grab from a console without its file-transfer server copies from its share; a
// copy that brings no file is "Grab show file copy failed" (status 4) and nothing loads.
TEST_F(FileTransferTest, TheOperatorsGrabFromAShareThatGivesNoFileLoadsNothing) {
    static int loads;
    loads = 0;
    set_subsystem_hook(SubsystemHook::load_show_file, [](const HookArgs&) { return ++loads, 1; });
    static std::mutex lines_mutex;
    static std::vector<std::string> lines;
    lines.clear();
    set_console_log_mirror([](bool, const char* format, va_list args) {
        char text[300];
        std::vsnprintf(text, sizeof text, format, args);
        std::lock_guard<std::mutex> held(lines_mutex);
        lines.push_back(text);
    });
    static std::vector<std::string> shown;
    shown.clear();
    set_command_line_sink([](const CommandLineMessage& m) { shown.push_back(m.text); });
    reset_console_list();
    reset_show_grab();
    grab_port = port;
    ConsoleListEntry& e = console_list[0];
    e.heard_tick = 5;
    e.ip = make_ipv4(127, 0, 0, 1);
    e.flags = 0;   // no file-transfer server; files not shared under the product folder
    std::snprintf(e.show_name, sizeof e.show_name, "show/archive/s.shw");
    std::snprintf(e.working_folder, sizeof e.working_folder, "C:/no-such-console-folder");
    ASSERT_EQ(grab_and_load_show(0, false), 1);
    for (int i = 0; i < 500 && shown.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        show_sync_tick();
    }
    set_console_log_mirror(nullptr);
    ASSERT_FALSE(shown.empty()) << "the grab did not end";
    EXPECT_EQ(shown.back(), "Grab show failed");
    EXPECT_EQ(grab_status, 4u);
    EXPECT_EQ(loads, 0);
    {
        std::lock_guard<std::mutex> held(lines_mutex);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Grab show file copy failed"), lines.end());
    }
    set_command_line_sink(nullptr);
    reset_show_grab();
    reset_console_list();
    reset_subsystem_hooks();
}

// A grabbed show loads with the faders reset first; one that fails to load leaves the console's
// empty show under a fresh backup name, so no save goes over the show it held.
TEST_F(FileTransferTest, AGrabbedShowThatFailsToLoadLeavesTheOldShowFileAlone) {
    static std::vector<std::string> steps;
    static int load_result;
    set_subsystem_hook(SubsystemHook::reset_all_faders, [](const HookArgs&) {
        steps.push_back("faders");
        return 1;
    });
    set_subsystem_hook(SubsystemHook::load_show_file, [](const HookArgs&) {
        steps.push_back("load");
        return load_result;
    });
    set_subsystem_hook(SubsystemHook::make_backup_file_name, [](const HookArgs&) {
        steps.push_back("backup name");
        std::snprintf(current_show_name, sizeof current_show_name, "show/backup1.sbk");
        return 1;
    });
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(show + "/archive")));
    write(show + "/archive/g.shw", "V,0055,\"Corvane 1\";\n");
    const struct {
        int load_result;
        std::vector<std::string> steps;
        const char* show_after;
        uint32_t status;
    } cases[] = {
        {1, {"faders", "load"}, "show/g.shw", 0},
        {0, {"faders", "load", "backup name"}, "show/backup1.sbk", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.load_result);
        reset_console_list();
        reset_show_grab();
        grab_port = port;
        std::snprintf(current_show_name, sizeof current_show_name, "show/mine.shw");
        ConsoleListEntry& e = console_list[0];
        e.heard_tick = 5;
        e.ip = make_ipv4(127, 0, 0, 1);
        e.flags = hello_remote_access;
        std::snprintf(e.show_name, sizeof e.show_name, "show/archive/g.shw");
        steps.clear();
        load_result = c.load_result;
        ASSERT_EQ(grab_and_load_show(0, false), 1);
        for (int i = 0; i < 500 && std::find(steps.begin(), steps.end(), "load") == steps.end(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            show_sync_tick();
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_STREQ(current_show_name, c.show_after);
        EXPECT_EQ(grab_status, c.status);
    }
    reset_show_grab();
    reset_console_list();
    reset_subsystem_hooks();
    current_show_name[0] = 0;
}

}  // namespace
