// The started program on an X display of its own (Xvfb): the console opens one main window,
// titled "Corvane PC" at its place and size, a close from the window system leaves it running,
// and it stops with code 0 through its own shut-down.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/virtual_display.h"

// Xlib's macros would take names of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The lines of the window tree naming a window with exactly this title.
std::vector<std::string> windows_titled(const std::string& tree, const std::string& title) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < tree.size()) {
        size_t end = tree.find('\n', start);
        if (end == std::string::npos) end = tree.size();
        const std::string line = tree.substr(start, end - start);
        if (line.find("\"" + title + "\":") != std::string::npos) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string output_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<no output>");
}

std::vector<std::string> wait_for_title(const std::string& display, const std::string& title) {
    std::vector<std::string> found;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (found.empty() && std::chrono::steady_clock::now() < end) {
        found = windows_titled(window_tree(display), title);
        if (found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return found;
}

struct MainWindowProcess : ::testing::Test {
    void SetUp() override {
        if (!tool_on_path("Xvfb") || !tool_on_path("xwininfo")) GTEST_SKIP() << "needs Xvfb and xwininfo (x11-utils)";
        ASSERT_TRUE(display.start());
        home = root.path() + "/home";
        ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
    }
    void TearDown() override { stop_console_program(console); }
    pid_t start(const std::vector<std::string>& arguments) {
        return start_console_program_with(home.toStdString(), output().toStdString(), {}, arguments, display.name);
    }
    QString output() const { return home + "/console-output.txt"; }
    // The id of the one window titled so once it is shown; 0 when none or several are.
    unsigned long shown_window(const std::string& title) {
        const std::vector<std::string> found = wait_for_title(display.name, title);
        return found.size() == 1 ? std::stoul(found[0].substr(found[0].find("0x")), nullptr, 16) : 0;
    }

    QTemporaryDir root;
    QString home;
    VirtualDisplay display;
    pid_t console = 0;
};

}  // namespace

TEST_F(MainWindowProcess, TheDeskOpensOneCorvanePcWindowAtItsPlaceAndStopsCleanly) {
    console = start({});
    ASSERT_GT(console, 0);
    const std::vector<std::string> windows = wait_for_title(display.name, "Corvane PC");
    ASSERT_EQ(windows.size(), 1u) << window_tree(display.name) << output_of(output());
    // xwininfo: "<id> "title": (class) WxH+X+Y +absX+absY".
    EXPECT_NE(windows[0].find("1280x768+10+35"), std::string::npos) << windows[0];
    EXPECT_EQ(waitpid(console, nullptr, WNOHANG), 0) << output_of(output());

    const int status = stop_console_program(console);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n" << output_of(output());
}

TEST(DataFolderProcess, AnUnusableDataFolderEndsTheProgramWithAnErrorCode) {
    QTemporaryDir root;
    const QString home = root.path() + "/home";
    ASSERT_TRUE(QDir().mkpath(home));
    {
        QFile blocker(home + "/Documents");   // a file where the documents folder should be
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const std::string work = home.toStdString();
    pid_t console = start_console_program(work, work + "/console-output.txt", [&] { return chdir(work.c_str()) == 0; });
    ASSERT_GT(console, 0);
    int status = 0;
    pid_t ended = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((ended = waitpid(console, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended != console) stop_console_program(console);
    ASSERT_EQ(ended, console) << "the program kept running";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "wait status " << status;
    EXPECT_NE(output_of(home + "/console-output.txt").find("can not create the data folder"), std::string::npos)
        << output_of(home + "/console-output.txt");
    EXPECT_EQ(output_of(home + "/console-output.txt").find("corvane-console running"), std::string::npos);
}

TEST_F(MainWindowProcess, ThePlaybackRoleTakesTheDeskTitleOnceTheCoreRuns) {
    console = start({"playback"});
    ASSERT_GT(console, 0);
    EXPECT_EQ(wait_for_title(display.name, "Corvane PC").size(), 1u) << window_tree(display.name) << output_of(output());
    EXPECT_TRUE(windows_titled(window_tree(display.name), "Corvane Playback").empty());
}

// The started program's window read back pixel by pixel through the display; empty when it is
// not mapped.
struct WindowPixels {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

WindowPixels read_window(const std::string& display, unsigned long id) {
    WindowPixels out;
    Display* d = open_test_display(display);
    if (!d) return out;
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, Window(id), &a) && a.map_state == IsViewable) {
        // Only the part on the screen can be read; the rest stays black.
        const int w = std::min(a.width, WidthOfScreen(a.screen) - a.x);
        const int h = std::min(a.height, HeightOfScreen(a.screen) - a.y);
        if (w > 0 && h > 0) {
            if (XImage* image = XGetImage(d, Window(id), 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap)) {
                out.width = a.width;
                out.height = a.height;
                out.rgb.assign(size_t(a.width) * size_t(a.height), 0);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        out.rgb[size_t(y) * size_t(a.width) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xffffff;
                XDestroyImage(image);
            }
        }
    }
    XCloseDisplay(d);
    return out;
}

// The window read back until ready says so or the seconds have passed; the last read either way.
template <typename Ready>
WindowPixels pixels_when(const std::string& display, unsigned long id, Ready ready, int seconds = 10) {
    WindowPixels shot;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    do {
        shot = read_window(display, id);
        if (shot.width > 0 && ready(shot)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return shot;
}

TEST_F(MainWindowProcess, TheStartedPanelShowsItsControlsWithTheGrandMasterFull) {
    console = start({});
    ASSERT_GT(console, 0);
    const unsigned long id = shown_window("Corvane PC");
    ASSERT_NE(id, 0u) << window_tree(display.name) << output_of(output());
    // The full panel keeps the grand master in the left margin, anchored to the panel's bottom:
    // full at start, its knob stands at the top of its travel.
    constexpr uint32_t knob = 0xc8c8c8;
    const WindowPixels shot =
        pixels_when(display.name, id, [&](const WindowPixels& s) { return s.at(16, s.height - 139) == knob; });
    ASSERT_GT(shot.width, 0) << output_of(output());
    EXPECT_EQ(shot.at(16, shot.height - 139), knob);
    EXPECT_NE(shot.at(16, shot.height - 40), knob);   // the travel below the knob
}

// Whether any pixel of the rectangle has the colour.
bool has_colour(const WindowPixels& shot, int x, int y, int width, int height, uint32_t colour) {
    for (int j = y; j < y + height && j < shot.height; ++j)
        for (int i = x; i < x + width && i < shot.width; ++i)
            if (shot.at(i, j) == colour) return true;
    return false;
}

TEST_F(MainWindowProcess, TheStartedPanelHasItsSoftButtonsAndShowsTheLampsTheCoreLights) {
    console = start({});
    ASSERT_GT(console, 0);
    const unsigned long id = shown_window("Corvane PC");
    ASSERT_NE(id, 0u) << window_tree(display.name) << output_of(output());
    // The full panel at 1280 by 768: the window area starts at (80, 10) below the menu bar, its
    // top row of soft buttons, encoder buttons down both sides, the fader buttons along the bottom.
    constexpr uint32_t face = 0xd4d0c8, panel_black = 0x000000;
    const struct {
        int x, y;
    } buttons[] = {{110, 55}, {400, 55}, {860, 55}, {115, 130}, {930, 400}, {120, 510}, {900, 510}};
    // A fresh console opens HELP's splash over the window area (x 154 to 893 at this size): past
    // it as an operator goes, with the blue "Continue Show" button in its lower half (the caption
    // strip above is blue as well).
    constexpr uint32_t splash_button = 0x0000ff;
    int continue_x = 0, continue_y = 0;
    const auto find_continue = [&](const WindowPixels& s) {
        int left = s.width, right = -1, top = s.height, bottom = -1;
        for (int y = 250; y < 480 && y < s.height; ++y)
            for (int x = 160; x < 880 && x < s.width; ++x)
                if (s.at(x, y) == splash_button) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        if (right < 0) return false;
        continue_x = (left + right) / 2, continue_y = (top + bottom) / 2;
        return true;
    };
    WindowPixels shot = pixels_when(display.name, id, find_continue);
    ASSERT_TRUE(find_continue(shot)) << output_of(output());
    ASSERT_TRUE(click_window(display.name, "Corvane PC", continue_x, continue_y));
    shot = pixels_when(display.name, id, [&](const WindowPixels& s) {
        for (const auto& b : buttons)
            if (s.at(b.x, b.y) != face) return false;
        return true;
    });
    ASSERT_GT(shot.width, 0) << output_of(output());
    for (const auto& b : buttons) EXPECT_EQ(shot.at(b.x, b.y), face) << b.x << "," << b.y;
    EXPECT_NE(shot.at(110, 55), panel_black);

    // REC on the keypad: the press goes to the core as a front-panel key, and the lamp the core
    // lights for the waiting record mode comes back onto the key, red.
    constexpr uint32_t red = 0xff0000;
    constexpr int rec_x = 1240, rec_y = 525, rec_w = 35, rec_h = 20;
    EXPECT_FALSE(has_colour(shot, rec_x, rec_y, rec_w, rec_h, red));
    ASSERT_TRUE(click_window(display.name, "Corvane PC", 1252, 528));
    shot = pixels_when(
        display.name, id, [&](const WindowPixels& s) { return has_colour(s, rec_x, rec_y, rec_w, rec_h, red); }, 5);
    EXPECT_TRUE(has_colour(shot, rec_x, rec_y, rec_w, rec_h, red)) << output_of(output());
}

TEST_F(MainWindowProcess, TheMultiWindowClientTakesItsTitleOnceTheCoreRuns) {
    console = start({"multiwin"});
    ASSERT_GT(console, 0);
    EXPECT_EQ(wait_for_title(display.name, "Corvane Multi Windows Client").size(), 1u)
        << window_tree(display.name) << output_of(output());
    EXPECT_TRUE(windows_titled(window_tree(display.name), "Corvane PC").empty());
}

TEST_F(MainWindowProcess, WithoutADataFolderTheCheckSaysSoAndNoMainWindowOpens) {
    const QString blocked = root.path() + "/blocked";
    ASSERT_TRUE(QDir().mkpath(blocked));
    {
        QFile blocker(blocked + "/Documents");   // a file where the documents folder should be
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    console = start_console_program_with(blocked.toStdString(), output().toStdString(), {}, {}, display.name);
    ASSERT_GT(console, 0);
    EXPECT_EQ(wait_for_title(display.name, "Can not start Corvane").size(), 1u) << window_tree(display.name);
    EXPECT_TRUE(windows_titled(window_tree(display.name), "Corvane PC").empty());
    EXPECT_EQ(output_of(output()).find("corvane-console running"), std::string::npos) << output_of(output());
}

// The panel's PATCH key opens the PATCH window, and its VIEW CHANS and EXPORT HEADS ask for the
// export file's name on the on-screen keyboard.
TEST_F(MainWindowProcess, ThePanelsPatchKeyReachesThePatchWindowsExport) {
    console = start({});
    ASSERT_GT(console, 0);
    const unsigned long id = shown_window("Corvane PC");
    ASSERT_NE(id, 0u) << window_tree(display.name) << output_of(output());
    constexpr uint32_t face = 0xd4d0c8;
    // Once the pixel of the window is (or, with lit, is no longer) the plain button face.
    auto wait_for_face = [&](int x, int y, bool lit, int seconds = 10) {
        const auto at_face = [&](const WindowPixels& s) { return s.width > x && s.height > y && s.at(x, y) == face; };
        const WindowPixels shot =
            pixels_when(display.name, id, [&](const WindowPixels& s) { return at_face(s) != lit; }, seconds);
        return shot.width > 0 && at_face(shot) != lit;
    };
    ASSERT_TRUE(wait_for_face(110, 55, false)) << output_of(output());
    // The first start indexes the heads folder in the background; the keys wait until it is done.
    const QString head_index = home + "/Documents/Corvane/show/heads/headindex.csv";
    const auto indexed_by = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!QFile::exists(head_index) && std::chrono::steady_clock::now() < indexed_by)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(click_window(display.name, "Corvane PC", 1185, 133));   // "patch" among the window keys
    ASSERT_TRUE(wait_for_face(110, 55, true)) << output_of(output());   // VIEW HEADS lit
    // A click the panel takes while it still re-labels its buttons for the new window is lost:
    // VIEW CHANS is pressed again until it has acted.
    bool chans = false;
    for (int attempt = 0; attempt < 5 && !chans; ++attempt) {
        ASSERT_TRUE(click_window(display.name, "Corvane PC", 190, 55));   // VIEW CHANS
        chans = wait_for_face(190, 55, true, 1);
    }
    ASSERT_TRUE(chans) << output_of(output());
    // EXPORT HEADS of the Channels view asks for the file name on the on-screen keyboard.
    ASSERT_TRUE(click_window(display.name, "Corvane PC", 930, 55));
    EXPECT_NE(shown_window("KEYBOARD"), 0u) << window_tree(display.name) << output_of(output());
}

// Running, and not only a zombie left for its parent.
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] != 'Z';
}

// The program started anew from the one the test started: the same program file, run with the
// test's home; 0 while there is none.
pid_t restarted_program(const std::string& home, pid_t first) {
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number || pid == first) continue;
        if (QFile::symLinkTarget("/proc/" + entry + "/exe") != QFileInfo(CORVANE_CONSOLE_PROGRAM).canonicalFilePath())
            continue;
        std::ifstream environment(("/proc/" + entry + "/environ").toStdString(), std::ios::binary);
        std::string variable;
        while (std::getline(environment, variable, '\0'))
            if (variable == "HOME=" + home) return pid;
    }
    return 0;
}

// SHIFT pressed on the panel of the window and latched: its lamp green once the core holds it.
void latch_shift(const std::string& display, unsigned long id, const QString& output) {
    ASSERT_TRUE(click_window(display, "Corvane PC", 1042, 528));
    constexpr uint32_t green = 0x00ff00;
    const WindowPixels shot =
        pixels_when(display, id, [&](const WindowPixels& s) { return has_colour(s, 1030, 530, 30, 15, green); }, 5);
    ASSERT_TRUE(has_colour(shot, 1030, 530, 30, 15, green)) << output_of(output);
}

TEST_F(MainWindowProcess, AResetEndsWithCode12AndStartsTheProgramAgain) {
    console = start({});
    ASSERT_GT(console, 0);
    const unsigned long id = shown_window("Corvane PC");
    ASSERT_NE(id, 0u) << window_tree(display.name) << output_of(output());
    // SHIFT latched on the panel, then a close: SETUP's quit with SHIFT held asks whether to reset
    // the desk.
    latch_shift(display.name, id, output());
    if (HasFatalFailure()) return;
    // The log this run writes: the new program must not be handed it.
    const QStringList first_logs = QDir(home + "/Documents/Corvane/log").entryList({"*.log"}, QDir::Files);
    ASSERT_EQ(first_logs.size(), 1) << first_logs.join(",").toStdString();
    const QString first_log = QFileInfo(home + "/Documents/Corvane/log/" + first_logs[0]).canonicalFilePath();
    ASSERT_TRUE(send_close_request(display.name, "Corvane PC"));
    ASSERT_EQ(wait_for_title(display.name, "CONFIRM").size(), 1u) << window_tree(display.name);
    ASSERT_TRUE(click_window(display.name, "CONFIRM", 81, 102));   // YES

    int status = 0;
    pid_t ended = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while ((ended = waitpid(console, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(ended, console) << "the program kept running\n" << output_of(output());
    const pid_t first = console;
    console = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 12) << "wait status " << status;

    pid_t again = 0;
    const auto started_by = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(again = restarted_program(home.toStdString(), first)) && std::chrono::steady_clock::now() < started_by)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GT(again, 0) << output_of(output());
    // Beyond the standard three, the new program starts with no descriptor of the old one.
    for (const QFileInfo& fd : QDir("/proc/" + QString::number(again) + "/fd").entryInfoList(QDir::System | QDir::Files))
        EXPECT_NE(fd.symLinkTarget().toStdString(), first_log.toStdString()) << "descriptor " << fd.fileName().toStdString() << " of the restarted program";
    EXPECT_EQ(wait_for_title(display.name, "Corvane PC").size(), 1u) << window_tree(display.name);
    // Not the test's child: ended by its pid, and waited for until it is gone.
    kill(again, SIGTERM);
    const auto gone_by = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (running(again) && std::chrono::steady_clock::now() < gone_by)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (running(again)) kill(again, SIGKILL);
}

// A stop signal while the reset question is still open stops the program: code 0, and nothing
// started in its place.
TEST_F(MainWindowProcess, AStopSignalWhileAResetIsAskedEndsWithCode0AndStartsNothing) {
    console = start({});
    ASSERT_GT(console, 0);
    const unsigned long id = shown_window("Corvane PC");
    ASSERT_NE(id, 0u) << window_tree(display.name) << output_of(output());
    latch_shift(display.name, id, output());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(send_close_request(display.name, "Corvane PC"));
    ASSERT_EQ(wait_for_title(display.name, "CONFIRM").size(), 1u) << window_tree(display.name);

    const pid_t first = console;
    const int status = stop_console_program(console);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n" << output_of(output());
    // A restart starts the new program before the old one exits.
    const pid_t again = restarted_program(home.toStdString(), first);
    EXPECT_EQ(again, 0) << output_of(output());
    if (again > 0) kill(again, SIGKILL);
}

TEST_F(MainWindowProcess, ClosingTheDeskWindowKeepsTheProgramRunningAndAsksInSetup) {
    console = start({});
    ASSERT_GT(console, 0);
    ASSERT_EQ(wait_for_title(display.name, "Corvane PC").size(), 1u) << window_tree(display.name) << output_of(output());
    ASSERT_TRUE(send_close_request(display.name, "Corvane PC"));
    // SETUP's quit asks "Stop show and shutdown desk?" and waits for the operator.
    EXPECT_EQ(wait_for_title(display.name, "CONFIRM").size(), 1u) << window_tree(display.name);
    EXPECT_EQ(windows_titled(window_tree(display.name), "Corvane PC").size(), 1u);
    EXPECT_EQ(waitpid(console, nullptr, WNOHANG), 0) << output_of(output());
}

TEST_F(MainWindowProcess, ThePlaybackRoleHasNoMenuBar) {
    // The panel's background reaches the window's top edge only where no menu bar stands above it.
    constexpr uint32_t panel_blue = 0x183c90;
    for (const bool playback : {false, true}) {
        // Each start on a fresh data folder: the first one's shut-down keeps its settings for the next.
        QDir(home + "/Documents/Corvane").removeRecursively();
        console = start(playback ? std::vector<std::string>{"playback"} : std::vector<std::string>{});
        ASSERT_GT(console, 0);
        const unsigned long id = shown_window("Corvane PC");
        ASSERT_NE(id, 0u) << window_tree(display.name) << output_of(output());
        // Once the left margin is painted.
        const WindowPixels shot =
            pixels_when(display.name, id, [&](const WindowPixels& s) { return s.at(5, 300) == panel_blue; });
        ASSERT_GT(shot.width, 0);
        ASSERT_EQ(shot.at(5, 300), panel_blue) << std::hex << shot.at(5, 300);
        EXPECT_EQ(shot.at(5, 3) == panel_blue, playback) << std::hex << shot.at(5, 3) << " playback " << playback;
        stop_console_program(console);
    }
}

TEST_F(MainWindowProcess, ChangingTheDataFolderEndsWithCode0WithoutAMainWindow) {
    // A fresh home keeps its data in the documents folder, so there is nothing to move.
    console = start({"--change-data-dir"});
    ASSERT_GT(console, 0);
    int status = 0;
    pid_t ended = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((ended = waitpid(console, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(ended, console) << output_of(output());
    console = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_TRUE(windows_titled(window_tree(display.name), "Corvane PC").empty());
    EXPECT_EQ(output_of(output()).find("corvane-console running"), std::string::npos) << output_of(output());
}

// The display going away ends the console as SIGTERM does: the shut-down saves the show (the
// autosave of a show never saved, with the status file naming it) and the program exits with 0,
// instead of Qt ending it with 1 (or an abort) and nothing saved.
TEST_F(MainWindowProcess, ALostDisplayEndsTheConsoleAsSigtermDoesWithTheShowSaved) {
    console = start({});
    ASSERT_GT(console, 0);
    ASSERT_NE(shown_window("Corvane PC"), 0u) << window_tree(display.name) << output_of(output());
    const QString show_folder = home + "/Documents/Corvane/show";
    // The first start indexes the heads folder in the background; the start-up is through by then.
    const auto indexed_by = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!QFile::exists(show_folder + "/heads/headindex.csv") && std::chrono::steady_clock::now() < indexed_by)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(QDir(show_folder).entryList({"*.sbk"}, QDir::Files).isEmpty());

    kill(display.pid, SIGTERM);
    waitpid(display.pid, nullptr, 0);
    display.pid = -1;
    int status = 0;
    pid_t ended = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((ended = waitpid(console, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(ended, console) << "the program kept running after its display went away\n" << output_of(output());
    console = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n" << output_of(output());
    EXPECT_EQ(QDir(show_folder).entryList({"*.sbk"}, QDir::Files).size(), 1) << output_of(output());
    EXPECT_TRUE(QFile::exists(show_folder + "/status.dat")) << output_of(output());
    EXPECT_NE(console_log_text(home.toStdString()).find("The display was lost; shutting down"), std::string::npos)
        << console_log_text(home.toStdString());
}
