// The started quillon-vis: headless, with its data folder below a scratch home, it builds its live
// room, says so in its log and stops cleanly on SIGTERM.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "apps/corvane-console/tests/virtual_display.h"
#include "core/output/tests/ola_peer_network.h"

namespace {

std::string read_all(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The log the program names on its first line, once it is there.
std::string log_path(const std::string& output) {
    const std::string folder_mark = "quillon-vis running, data folder ", log_mark = ", log ";
    const size_t start = output.find(folder_mark);
    if (start == std::string::npos) return {};
    const size_t folder = start + folder_mark.size(), log = output.find(log_mark, folder);
    const size_t end = log == std::string::npos ? log : output.find('\n', log);
    if (end == std::string::npos) return {};
    return output.substr(folder, log - folder) + "/" + output.substr(log + log_mark.size(), end - log - log_mark.size());
}


// quillon-vis started on the offscreen platform with that home, its output in <home>/output.txt;
// gives its pid, and in `log` its visualiser log once it says the room is built (at most 20 s).
pid_t start_quillon_until_room_built(const std::string& h, std::string& log) {
    const std::string output = h + "/output.txt";
    const pid_t pid = spawn({QUILLON_PROGRAM}, output,
                            {"HOME=" + h, "XDG_RUNTIME_DIR=" + h, "QT_QPA_PLATFORM=offscreen", "DISPLAY=", "WAYLAND_DISPLAY=",
                             "ASAN_OPTIONS=detect_leaks=0"});
    if (pid <= 0) return pid;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        const std::string path = log_path(read_all(output));
        if (!path.empty()) log = read_all(path);
        if (log.find("Visualiser room built") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pid;
}

// True once the process holds a UDP socket bound to `port` (its own descriptors against the
// namespace's socket table).
bool holds_udp_port(pid_t pid, unsigned port) {
    char hex_port[8];
    std::snprintf(hex_port, sizeof hex_port, ":%04X", port);
    std::istringstream table(read_all("/proc/" + std::to_string(pid) + "/net/udp"));
    std::string line;
    std::vector<std::string> inodes;
    while (std::getline(table, line)) {
        std::istringstream cells(line);
        std::vector<std::string> c;
        for (std::string cell; cells >> cell;) c.push_back(cell);
        if (c.size() > 9 && c[1].size() > 5 && c[1].substr(c[1].size() - 5) == hex_port) inodes.push_back(c[9]);
    }
    const QString fd_dir = QString("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fd_dir).entryList(QDir::Files | QDir::System)) {
        const std::string target = QFileInfo(fd_dir + "/" + fd).symLinkTarget().toStdString();
        for (const std::string& inode : inodes)
            if (target.find("socket:[" + inode + "]") != std::string::npos) return true;
    }
    return false;
}

// The marker that has the program log the shared core's detail lines, which some checks read.
void write_logging_marker(const QString& data) {
    QFile marker(data + "/extendedlogging");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
}

TEST(QuillonProcess, StartsHeadlessBuildsItsRoomAndStops) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const std::string h = home.path().toStdString(), output = h + "/output.txt";
    // A head file the start-up's head index has to list.
    ASSERT_TRUE(QDir().mkpath(home.path() + "/Documents/Corvane/show/heads"));
    write_logging_marker(home.path() + "/Documents/Corvane");
    QFile head(home.path() + "/Documents/Corvane/show/heads/Acme_Spot_Std.hed");
    ASSERT_TRUE(head.open(QIODevice::WriteOnly));
    head.close();
    std::string log;
    pid_t pid = start_quillon_until_room_built(h, log);
    ASSERT_GT(pid, 0);
    EXPECT_NE(log.find("Visualiser started"), std::string::npos) << read_all(output);
    EXPECT_NE(log.find("Visualiser room built: 0 objects, 0 head types, 28x20x20 m"), std::string::npos) << log;
    // The installation it checked: the firmware folder and the gel table it ships came with it.
    const std::string out = read_all(output), mark = "data folder ";
    const size_t at = out.find(mark), comma = out.find(", log ", at);
    ASSERT_NE(comma, std::string::npos) << out;
    const std::string data = out.substr(at + mark.size(), comma - at - mark.size());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(data + "/firmware")).isDir()) << data;
    EXPECT_NE(read_all(data + "/show/heads/allcols.csv").find(",,1,"), std::string::npos) << data;
    EXPECT_EQ(out.find("Installation Check"), std::string::npos) << out;
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(data + "/show/heads/headindex.csv"))) << data;
    // Its tick opens the consoles' DMX link on UDP 4912 once about 2.7 s of passes have gone by.
    bool link_open = false;
    const auto link_end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!link_open && std::chrono::steady_clock::now() < link_end) {
        link_open = holds_udp_port(pid, 4912);
        if (!link_open) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(link_open);
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(wait_for_exit(pid, std::chrono::seconds(10), &status)) << read_all(output);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(read_all(output).find("quillon-vis stopped, exit code 0"), std::string::npos);
    // The run's visualiser log, the only one, with the shared core's lines in it.
    const QString folder = QString::fromStdString(log_path(read_all(output))).section('/', 0, -2);
    const QStringList runs = QDir(folder).entryList({"quillon-vis_*.log"}, QDir::Files);
    ASSERT_EQ(runs.size(), 1) << folder.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1) << "no console log beside it";
    const std::string vis_log = read_all((folder + "/" + runs.front()).toStdString());
    EXPECT_NE(vis_log.find("Keldwyn Quillon starting at "), std::string::npos) << vis_log;
    EXPECT_NE(vis_log.find("Visualiser room built"), std::string::npos) << vis_log;
    EXPECT_NE(vis_log.find("Opened Wyg socket"), std::string::npos) << vis_log;
    EXPECT_NE(vis_log.find("Stopping Quillon logger at "), std::string::npos) << vis_log;
}

// The heartbeat also runs the media-server watchdog, which starts the media task, and the CITP
// discovery, which listens on UDP 4809. The universes start from the console's defaults (Art-Net
// out and in); with no show patched the inputs are routed for one universe: universe 1 listens on
// Art-Net where it outputs, universe 2 keeps the Art-Net input the start gave universes 1 to 16.
TEST(QuillonProcess, ItsHeartbeatRunsTheMediaStagesAndANewShowRoutesOneUniverse) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString data = home.path() + "/Documents/Corvane";
    ASSERT_TRUE(QDir().mkpath(data + "/show/heads"));
    write_logging_marker(data);
    const std::string h = home.path().toStdString(), d = data.toStdString();
    std::string log;
    const pid_t pid = start_quillon_until_room_built(h, log);
    ASSERT_GT(pid, 0);
    bool discovery = false, media_task = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(discovery && media_task) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        discovery = discovery || holds_udp_port(pid, 4809);
        log = read_all(QString::fromStdString(log_path(read_all(h + "/output.txt"))).toStdString());
        media_task = log.find("Starting media task") != std::string::npos;
    }
    EXPECT_TRUE(discovery) << "no CITP discovery socket on UDP 4809";
    EXPECT_TRUE(media_task) << log;
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(wait_for_exit(pid, std::chrono::seconds(10), &status)) << read_all(h + "/output.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_all(h + "/output.txt");
    // The universe flags: the count of universes, then one word each.
    const QRegularExpression flags("^[0-9a-f]{4},00c8,([0-9a-f]{8}),([0-9a-f]{8}),", QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = flags.match(QString::fromStdString(read_all(d + "/show/qlstatus.dat")));
    ASSERT_TRUE(m.hasMatch()) << read_all(d + "/show/qlstatus.dat");
    EXPECT_EQ(m.captured(1), "01100000");
    EXPECT_EQ(m.captured(2), "01100011");
}

// With no show and no universe asking for them, the sACN, Pathport and ShowNet inputs listen from
// the start beside Art-Net; every line the shared core logs (a socket opened) reaches the log, and
// the "extendedlogging" marker in the data folder turns extended logging on.
TEST(QuillonProcess, ItsInputsListenFromTheStartAndEveryCoreLineReachesTheLog) {
    for (const bool marker : {false, true}) {
        SCOPED_TRACE(marker ? "with the marker" : "without the marker");
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString data = home.path() + "/Documents/Corvane";
        ASSERT_TRUE(QDir().mkpath(data + "/show/heads"));
        if (marker) {
            QFile file(data + "/extendedlogging");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        const std::string h = home.path().toStdString();
        std::string log;
        const pid_t pid = start_quillon_until_room_built(h, log);
        ASSERT_GT(pid, 0);
        for (const unsigned port : {6454u, 5568u, 3792u, 2501u}) EXPECT_TRUE(holds_udp_port(pid, port)) << "UDP " << port;
        kill(pid, SIGTERM);
        int status = 0;
        ASSERT_TRUE(wait_for_exit(pid, std::chrono::seconds(10), &status)) << read_all(h + "/output.txt");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_all(h + "/output.txt");
        log = read_all(QString::fromStdString(log_path(read_all(h + "/output.txt"))).toStdString());
        EXPECT_EQ(log.find("Extended logging on") != std::string::npos, marker) << log;
        EXPECT_NE(log.find("Pathport socket opened ok."), std::string::npos) << log;
    }
}

// quillon-vis started headless with that home until its room is built, then stopped by SIGTERM;
// gives its visualiser log, or "" when it did not start or stop cleanly.
std::string run_quillon_once(const std::string& h) {
    std::string log;
    const pid_t pid = start_quillon_until_room_built(h, log);
    if (pid <= 0) return {};
    kill(pid, SIGTERM);
    int status = 0;
    if (!wait_for_exit(pid, std::chrono::seconds(10), &status)) {
        kill(pid, SIGKILL);
        ADD_FAILURE() << read_all(h + "/output.txt");
        return {};
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_all(h + "/output.txt");
    return log;
}

// The first line of the settings record in a status file: its show path first.
std::string settings_record_start(const std::string& status) {
    const size_t t = status.find("\nT,");
    return t == std::string::npos ? std::string() : status.substr(t + 1, status.find('\n', t + 1) - t - 1);
}

// The show held at quit is named in the visualiser's own status file, "show/qlstatus.dat", and
// loaded at the next start; the console's status files beside it stay as they were. The show
// an older run named in "quillon-show.txt" is taken once; a file there that is no show is refused.
TEST(QuillonProcess, TheShowHeldAtQuitIsNamedInItsStatusFileAndLoadedAtTheNextStart) {
    const struct {
        const char* name;
        bool show;              // a show file, or text that is none
        const char* log_line;
        const char* kept;       // the show path the status file names after the quit
    } cases[] = {
        {"show/gala.shw", true, "Loaded the last show show/gala.shw", "T,\"show/gala.shw\","},
        {"show/notes.shw", false, "The last show show/notes.shw did not load", "T,\"\","},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString data = home.path() + "/Documents/Corvane";
        ASSERT_TRUE(QDir().mkpath(data + "/show/heads"));
        if (c.show) {
            ASSERT_TRUE(QFile::copy(QUILLON_SHOW_FIXTURE, data + "/" + c.name));
        } else {
            QFile junk(data + "/" + c.name);
            ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
            junk.write("no show in here\n");
        }
        const std::string console_status = "\\ the console's own status\n";
        for (const char* name : {"/quillon-show.txt", "/show/status.dat"}) {
            QFile file(data + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(name[1] == 'q' ? QByteArray(c.name) + "\n" : QByteArray::fromStdString(console_status));
        }
        const std::string h = home.path().toStdString(), d = data.toStdString();
        const std::string log = run_quillon_once(h);
        EXPECT_NE(log.find(c.log_line), std::string::npos) << log;
        const std::string status = read_all(d + "/show/qlstatus.dat");
        EXPECT_EQ(status.rfind("\\ Corvane status file\n", 0), 0u) << status;
        EXPECT_EQ(settings_record_start(status).rfind(c.kept, 0), 0u) << status;
        EXPECT_FALSE(QFile::exists(data + "/quillon-show.txt"));
        // The console's status file, its backup and its calibration are not the visualiser's.
        EXPECT_EQ(read_all(d + "/show/status.dat"), console_status);
        EXPECT_FALSE(QFile::exists(data + "/show/laststatus.dat"));
        EXPECT_FALSE(QFile::exists(data + "/calibrate.dat"));
        if (!c.show) {
            EXPECT_EQ(read_all(d + "/" + c.name), "no show in here\n");
            continue;
        }
        // The next start takes the show from the status file and keeps that copy as its backup.
        const std::string again = run_quillon_once(h);
        EXPECT_NE(again.find("Status show file show/gala.shw"), std::string::npos) << again;
        EXPECT_NE(again.find(c.log_line), std::string::npos) << again;
        EXPECT_EQ(read_all(d + "/show/qllaststatus.dat"), status);
        EXPECT_EQ(settings_record_start(read_all(d + "/show/qlstatus.dat")).rfind(c.kept, 0), 0u);
    }
}

// The console the visualiser followed at quit, the status file's "Show data sync IP", is the one
// it asks for a link at the next start; it starts unlinked, so the status file it writes at quit
// names no console until one takes the link again.
TEST(QuillonProcess, TheConsoleLastLinkedIsAskedForALinkAtTheNextStart) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString data = home.path() + "/Documents/Corvane";
    ASSERT_TRUE(QDir().mkpath(data + "/show/heads"));
    write_logging_marker(data);
    const std::string h = home.path().toStdString(), d = data.toStdString();
    ASSERT_FALSE(run_quillon_once(h).empty());
    // The universes' fourth words, a port word and the playback sync port, then the console.
    const QRegularExpression linked("^((?:[0-9a-f]{8},){200}[0-9a-f]{4},[0-9a-f]{4},)([0-9a-f]{8}),",
                                    QRegularExpression::MultilineOption);
    QString status = QString::fromStdString(read_all(d + "/show/qlstatus.dat"));
    ASSERT_TRUE(linked.match(status).hasMatch()) << status.toStdString();
    status.replace(linked, "\\10500007f,");   // 127.0.0.5, first octet in the low byte
    {
        QFile file(data + "/show/qlstatus.dat");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(status.toUtf8());
    }
    std::string log;
    const pid_t pid = start_quillon_until_room_built(h, log);
    ASSERT_GT(pid, 0);
    const std::string request = "Sent request for comms to 127.0.0.5";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (log.find(request) == std::string::npos && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        log = read_all(QString::fromStdString(log_path(read_all(h + "/output.txt"))).toStdString());
    }
    EXPECT_NE(log.find(request), std::string::npos) << log;
    kill(pid, SIGTERM);
    int exit_status = 0;
    ASSERT_TRUE(wait_for_exit(pid, std::chrono::seconds(10), &exit_status)) << read_all(h + "/output.txt");
    const QRegularExpressionMatch after = linked.match(QString::fromStdString(read_all(d + "/show/qlstatus.dat")));
    ASSERT_TRUE(after.hasMatch());
    EXPECT_EQ(after.captured(2), "00000000");
}

// A data folder that cannot be made ends the start with exit code 1, before the program runs.
TEST(QuillonProcess, AnUnusableDataFolderEndsTheStartWithAnErrorCode) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    {
        QFile blocker(home.path() + "/Documents");   // a file where the documents folder should be
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const std::string h = home.path().toStdString(), output = h + "/output.txt";
    pid_t pid = spawn({QUILLON_PROGRAM}, output,
                      {"HOME=" + h, "XDG_RUNTIME_DIR=" + h, "QT_QPA_PLATFORM=offscreen", "DISPLAY=", "WAYLAND_DISPLAY=",
                       "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_GT(pid, 0);
    int status = 0;
    const bool ended = wait_for_exit(pid, std::chrono::seconds(10), &status);
    if (!ended) kill(pid, SIGKILL);
    ASSERT_TRUE(ended) << read_all(output);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << read_all(output);
    EXPECT_EQ(read_all(output).find("quillon-vis running"), std::string::npos) << read_all(output);
}

// A data folder that cannot be written, on a display: the box saying why waits for the operator,
// and a stop signal meanwhile ends the start as the failed start it is, with exit code 1.
TEST(QuillonProcess, AStopWhileTheUnwritableDataFolderBoxWaitsEndsWithOne) {
    if (!tool_on_path("Xvfb") || !tool_on_path("xwininfo")) GTEST_SKIP() << "Xvfb and xwininfo are needed";
    VirtualDisplay display;
    ASSERT_TRUE(display.start());
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const std::string h = home.path().toStdString(), output = h + "/output.txt";
    // The data folder named is one no program can write in.
    ASSERT_TRUE(QDir().mkpath(home.path() + "/.local/share/Corvane"));
    {
        QFile pointer(home.path() + "/.local/share/Corvane/data_dir");
        ASSERT_TRUE(pointer.open(QIODevice::WriteOnly));
        pointer.write("/proc");
    }
    pid_t pid = spawn({QUILLON_PROGRAM}, output,
                      {"HOME=" + h, "XDG_RUNTIME_DIR=" + h, "XDG_DATA_HOME=" + h + "/.local/share", "QT_QPA_PLATFORM=xcb",
                       "DISPLAY=" + display.name, "WAYLAND_DISPLAY=", "LIBGL_ALWAYS_SOFTWARE=1", "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_GT(pid, 0);
    const std::string box = "\"Corvane Installation Check\"";
    bool shown = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!shown && std::chrono::steady_clock::now() < end) {
        shown = window_tree(display.name).find(box) != std::string::npos;
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(shown) << "no box " << box << " within 20 s\n" << window_tree(display.name) << read_all(output);
    kill(pid, SIGTERM);
    int status = 0;
    const bool ended = wait_for_exit(pid, std::chrono::seconds(10), &status);
    if (!ended) kill(pid, SIGKILL);
    ASSERT_TRUE(ended) << "quillon-vis did not end within 10 s of SIGTERM\n" << read_all(output);
    EXPECT_TRUE(WIFEXITED(status)) << "wait status " << status << "\n" << read_all(output);
    EXPECT_EQ(WEXITSTATUS(status), 1) << read_all(output);
    EXPECT_NE(read_all(output).find("Corvane does not have permission to write to the data directory in /proc."),
              std::string::npos) << read_all(output);
}

// With a display of its own the program opens its window: the title tells that it searches for
// consoles, the menu bar opens its File menu, and the empty room is drawn on the shader path.
TEST(QuillonProcess, WithADisplayItShowsItsWindowSearchingForConsoles) {
    if (!tool_on_path("Xvfb") || !tool_on_path("xwininfo")) GTEST_SKIP() << "Xvfb and xwininfo are needed";
    VirtualDisplay display;
    ASSERT_TRUE(display.start());
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const std::string h = home.path().toStdString(), output = h + "/output.txt";
    pid_t pid = spawn({QUILLON_PROGRAM}, output,
                      {"HOME=" + h, "XDG_RUNTIME_DIR=" + h, "QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name,
                       "WAYLAND_DISPLAY=", "LIBGL_ALWAYS_SOFTWARE=1", "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_GT(pid, 0);
    const std::string title = "Keldwyn Quillon: Searching for consoles";
    std::string vis_log, tree;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        const std::string path = log_path(read_all(output));
        if (!path.empty()) {
            const QString folder = QString::fromStdString(path).section('/', 0, -2);
            const QStringList runs = QDir(folder).entryList({"quillon-vis_*.log"}, QDir::Files);
            if (!runs.isEmpty()) vis_log = read_all((folder + "/" + runs.front()).toStdString());
        }
        tree = window_tree(display.name);
        if (vis_log.find("Visualiser View init GL3:") != std::string::npos && tree.find("\"" + title + "\"") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Its OpenGL as the log tells it: the format asked for, the surface and the driver got, the limits.
    for (const char* line : {"Visualiser View created: Requested:  OpenGL v3.3  Depth Buffer: 24bit",
                             "Visualiser View init: Surface:  OpenGL v", "  Profile: Core", "Visualiser View init: Context:  GL: ",
                             "  Vendor: ", "GL_MAX_COLOR_ATTACHMENTS=", "Visualiser View init GL3:GL_MAX_SERVER_WAIT_TIMEOUT="})
        EXPECT_NE(vis_log.find(line), std::string::npos) << line << "\n" << vis_log;
    ASSERT_NE(tree.find("\"" + title + "\""), std::string::npos) << tree;
    // "&File" sits at the left of the menu bar, the window's top row: a click opens its menu, a
    // window of its own.
    const auto windows = [](const std::string& t) { return std::count(t.begin(), t.end(), '\n'); };
    const auto before = windows(tree);
    ASSERT_TRUE(click_window(display.name, title, 12, 10)) << window_tree(display.name);
    bool menu_open = false;
    const auto menu_end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!menu_open && std::chrono::steady_clock::now() < menu_end) {
        tree = window_tree(display.name);
        menu_open = windows(tree) > before && tree.find("quillon-vis") != std::string::npos;
        if (!menu_open) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(menu_open) << tree;
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(wait_for_exit(pid, std::chrono::seconds(10), &status)) << read_all(output);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A chosen console that never answers, with no other console about: the title says it tries that
// console, turns into the firewall hint after 5 s, and keeps the hint, the choice standing.
TEST(QuillonProcess, AChosenConsoleThatNeverAnswersLeavesTheFirewallHintInTheTitle) {
    if (!tool_on_path("Xvfb") || !tool_on_path("xwininfo")) GTEST_SKIP() << "Xvfb and xwininfo are needed";
    VirtualDisplay display;
    display.number = 109;
    ASSERT_TRUE(display.start());
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString data = home.path() + "/Documents/Corvane";
    ASSERT_TRUE(QDir().mkpath(data));
    {
        QFile choice(data + "/quillon-console.txt");
        ASSERT_TRUE(choice.open(QIODevice::WriteOnly));
        choice.write("127.0.0.5\n");
    }
    const std::string h = home.path().toStdString(), output = h + "/output.txt";
    pid_t pid = spawn({QUILLON_PROGRAM}, output,
                      {"HOME=" + h, "XDG_RUNTIME_DIR=" + h, "QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name,
                       "WAYLAND_DISPLAY=", "LIBGL_ALWAYS_SOFTWARE=1", "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_GT(pid, 0);
    const auto titled = [&](const std::string& title) { return window_tree(display.name).find("\"" + title + "\"") != std::string::npos; };
    const auto wait_for_title = [&](const std::string& title, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!titled(title) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return titled(title);
    };
    const std::string trying = "Keldwyn Quillon: Trying to connect to 127.0.0.5", hint = "Keldwyn Quillon: Check firewall settings!";
    EXPECT_TRUE(wait_for_title(trying, std::chrono::seconds(20))) << "no title " << trying << " within 20 s\n"
                                                                  << window_tree(display.name) << read_all(output);
    EXPECT_TRUE(wait_for_title(hint, std::chrono::seconds(10))) << "no title " << hint << " within 10 s\n"
                                                                << window_tree(display.name) << read_all(output);
    // Past the time after which a console heard would have taken over, the hint still stands.
    std::this_thread::sleep_for(std::chrono::seconds(6));
    EXPECT_TRUE(titled(hint)) << window_tree(display.name);
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(wait_for_exit(pid, std::chrono::seconds(10), &status)) << "quillon-vis did not end within 10 s of SIGTERM\n"
                                                                        << read_all(output);
    EXPECT_TRUE(WIFEXITED(status));
}

// The started program's 3D pane draws the room it holds: a screenshot of its window (ImageMagick's
// import, as the X server has it) shows the grey rear wall and floor of the empty 28 x 20 x 20 m
// room across the middle of the pane, with black around the room.
TEST(QuillonProcess, ItsThreeDPaneDrawsTheRoomItHolds) {
    if (!tool_on_path("Xvfb") || !tool_on_path("xwininfo") || !tool_on_path("import"))
        GTEST_SKIP() << "Xvfb, xwininfo and import are needed";
    VirtualDisplay display;
    ASSERT_TRUE(display.start());
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const std::string h = home.path().toStdString(), output = h + "/output.txt", shot = h + "/window.png";
    pid_t pid = spawn({QUILLON_PROGRAM}, output,
                      {"HOME=" + h, "XDG_RUNTIME_DIR=" + h, "QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name,
                       "WAYLAND_DISPLAY=", "LIBGL_ALWAYS_SOFTWARE=1", "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_GT(pid, 0);
    const std::string title = "Keldwyn Quillon: Searching for consoles";
    // The wall's grey: neither black nor bright, the same in all three channels within a step.
    const auto grey = [](QRgb p) { return qRed(p) > 20 && qRed(p) < 140 && std::abs(qRed(p) - qBlue(p)) < 16; };
    int walls = 0, blacks = 0, pixels = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end && (walls * 5 < pixels || blacks == 0)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (window_tree(display.name).find("\"" + title + "\"") == std::string::npos) continue;
        QFile::remove(QString::fromStdString(shot));
        // A capture caught while the window is still being mapped can wait forever: give it up and
        // take another.
        if (std::system(("timeout 10 import -display " + display.name + " -window '" + title + "' '" + shot + "' 2>/dev/null").c_str()) != 0)
            continue;
        const QImage picture(QString::fromStdString(shot));
        if (picture.isNull()) continue;
        // The pane below the menu bar: the middle third of its height, every column.
        walls = blacks = pixels = 0;
        for (int y = picture.height() / 3; y < picture.height() * 2 / 3; ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                ++pixels;
                walls += grey(p);
                blacks += qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0;
            }
    }
    EXPECT_GT(pixels, 0) << window_tree(display.name);
    EXPECT_GE(walls * 5, pixels) << walls << " of " << pixels;   // at least a fifth is the room
    EXPECT_GT(blacks, 0);
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(wait_for_exit(pid, std::chrono::seconds(10), &status)) << read_all(output);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
