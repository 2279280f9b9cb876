/*
 * Forks the test process and runs the whole console in the child, whose output file is what the
 * test reads back. A timer in the child's GUI thread runs one queued step per tick, and the steps
 * call the input helpers here, which act on the child's own window, widgets and event queue. The
 * display has to be chosen in the test process before the fork, as the child works on its own copy
 * of these variables. run_console_desk ties it together: it starts the child, polls the file for
 * the closing line, then stops the child and returns the text.
 */
#include "apps/corvane-console/tests/console_desk_child.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>
#include <csignal>
#include <sys/prctl.h>

#include "apps/corvane-console/console_wiring.h"
#include "apps/corvane-console/main_window_wiring.h"
#include "apps/corvane-console/tests/console_process.h"
#include "console/shell/main_window.h"
#include "console/shell/program_start.h"
#include "console/shell/panel_modes.h"
#include "console/windows/window_widgets.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/input_events.h"
#include "core/input/key_layouts.h"
#include "core/platform/thread_name.h"
#include "core/services/data_folder_check.h"
#include "core/services/stop_signals.h"
#include "resources/console_resources.h"
#include "resources/media/media_resources.h"

namespace {

void print_message(const CommandLineMessage& m) {
    if (!m.progress) std::printf("%s: %s\n", m.error ? "Error" : "Message", m.text.c_str());
    // Output to a file is buffered in blocks, so without the flush the test might not see the line
    // while the child runs.
    std::fflush(stdout);
}

CvMainWindow* desk = nullptr;
std::string child_display;
bool steps_ended = false;

// Searches depth first for an exact match, the "&" of a mnemonic included; an entry is compared
// before its own submenu is searched.
QAction* find_action(const QList<QAction*>& actions, const QString& text) {
    for (QAction* a : actions) {
        if (a->text() == text) return a;
        if (a->menu())
            if (QAction* inner = find_action(a->menu()->actions(), text)) return inner;
    }
    return nullptr;
}

void fill_panel(QWidget* panel) {
    fill_console_panel(panel);
    set_command_line_sink(&print_message);
}

}  // namespace

void end_desk_steps() { steps_ended = true; }

void press_desk_shortcut(char letter) {
    if (desk) QTest::keyClick(desk->panel(), letter, Qt::ControlModifier);
}

void type_desk_key(int qt_key) {
    if (desk) QTest::keyClick(desk->panel(), Qt::Key(qt_key));
}

void type_desk_text(const char* text) {
    if (desk) QTest::keyClicks(desk->panel(), QString::fromUtf8(text));
}

void post_panel_key(uint32_t code, uint16_t state) {
    InputEvent e{};
    e.type = input_board_key;
    e.w[0] = uint16_t(board_key_for_code(code));
    e.w[1] = state;
    // Only queued here: the console acts on it later, so a check of its effect belongs in a later
    // step.
    post_input_event(e);
}

void press_panel_key(uint32_t code) {
    for (uint16_t state : {uint16_t(1), uint16_t(0)}) post_panel_key(code, state);
}

void set_desk_child_display(const std::string& display) { child_display = display; }

void trigger_desk_menu(const char* text) {
    if (!desk || !desk->menuBar()) return;
    if (QAction* a = find_action(desk->menuBar()->actions(), QString::fromUtf8(text))) a->trigger();
}

void click_desk_widget(int id) {
    if (QWidget* widget = window_widget(id)) QTest::mouseClick(widget, Qt::LeftButton);
}

void click_desk_widget_at(int id, int x, int y) {
    if (QWidget* widget = window_widget(id)) QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
}

pid_t start_console_desk_child(const std::string& home, const std::string& output_file, std::vector<DeskStep> steps,
                               std::chrono::milliseconds between, const std::vector<std::string>& arguments) {
    const pid_t pid = fork();
    // The test process leaves here, with -1 after a failed fork; the child does not return from
    // this function but ends in _exit.
    if (pid != 0) return pid;
    // The child goes with the test process, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    if (child_display.empty()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        unsetenv("DISPLAY");
    } else {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("DISPLAY", child_display.c_str(), 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    }
    unsetenv("WAYLAND_DISPLAY");
    if (chdir(home.c_str()) != 0) _exit(126);
    if (!freopen(output_file.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0) _exit(125);
    // QApplication keeps referring to argc and argv, and argv points into the strings of words, so
    // all of them are static. The closing null is not counted: two arguments give four entries and
    // argc 3.
    static char name[] = "corvane-console";
    static std::vector<std::string> words;
    static std::vector<char*> argv;
    words = arguments;
    argv = {name};
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    static int argc;
    argc = int(argv.size()) - 1;
    set_application_attributes();
    QApplication app(argc, argv.data());
    QCoreApplication::setApplicationName("Corvane");
    platform::set_current_thread_name("GUI");
    load_console_resources();   // as main does: the data folder check installs what they carry
    load_media_resources();
    if (!startup_data_folder_check()) _exit(124);
    set_application_exit([](int code) { QCoreApplication::exit(code); });
    connect_console_program();
    auto window = std::make_unique<CvMainWindow>(argc, argv.data(), &fill_panel);
    // A further signal during a shutdown already asked for changes nothing.
    if (!install_stop_signals(&app, [] {
            if (!shutdown_request) shutdown_console(1, 0);
        }))
        _exit(123);
    desk = window.get();
    window->show();
    resize_panel(uint16_t(window->panel()->width()), uint16_t(window->panel()->height()));
    auto queue = std::make_shared<std::vector<DeskStep>>(std::move(steps));
    auto next = std::make_shared<size_t>(0);
    QTimer runner;
    // Qt does not fire a timer again while its handler is still running, so a step that opens a
    // modal dialog has to do it through a zero-delay timer of its own; otherwise the later steps
    // that answer the dialog would wait for it to close.
    QObject::connect(&runner, &QTimer::timeout, [queue, next, &runner] {
        if (steps_ended) *next = queue->size();
        if (*next < queue->size()) {
            (*queue)[(*next)++]();
        } else {
            runner.stop();
            std::printf("steps done\n");
        }
        std::fflush(stdout);
    });
    runner.start(int(between.count()));
    const int code = app.exec();
    std::fflush(stdout);
    // _exit skips the exit handlers and static destructors inherited from the test process; it
    // does not flush stdio either, hence the flush before it.
    _exit(code);
}

namespace {

std::string text_of(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string run_console_desk(const std::string& home, std::vector<DeskStep> steps, std::chrono::milliseconds between,
                             std::chrono::seconds limit) {
    const std::string output = home + "/console-output.txt";
    // A "steps done" left by an earlier run in the same home would end the wait at once.
    std::remove(output.c_str());
    pid_t console = start_console_desk_child(home, output, std::move(steps), between);
    if (console <= 0) return "no child";
    const auto end = std::chrono::steady_clock::now() + limit;
    bool done = false;
    while (!(done = text_of(output).find("steps done") != std::string::npos) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!done)
        std::fprintf(stderr, "the started console did not finish its steps within %lld s\n", static_cast<long long>(limit.count()));
    // Done after a timeout as well, so the console is not left running; the file is then read
    // again for what was printed since the last poll.
    stop_console_program(console);
    return text_of(output);
}
