/*
 * Runs the console as a child process for a test: fork, set up its environment and output, exec,
 * then stop it and collect its logs. The same home must go to the start and to the log reader, and
 * the caller keeps the pid between start and stop.
 */
#include "apps/corvane-console/tests/console_process.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

pid_t start_console_program(const std::string& home, const std::string& output_file,
                            const std::function<bool()>& before_start) {
    return start_console_program_with(home, output_file, before_start, {}, {});
}

pid_t start_console_program_with(const std::string& home, const std::string& output_file,
                                 const std::function<bool()>& before_start, const std::vector<std::string>& arguments,
                                 const std::string& display) {
    const pid_t pid = fork();
    // Takes both the parent and a failed fork (-1); only the child goes on.
    if (pid != 0) return pid;
    // The program goes with the test process, however that ends: one left running would hold the
    // test runner's output open and keep it waiting.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Runs in the child's copy of memory, so what it changes there never reaches the test. _exit
    // leaves the test's inherited exit handlers and unflushed output alone.
    if (before_start && !before_start()) _exit(126);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    if (display.empty()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        unsetenv("DISPLAY");
    } else {
        // An inherited platform setting would override the X display asked for.
        unsetenv("QT_QPA_PLATFORM");
        setenv("DISPLAY", display.c_str(), 1);
    }
    // Qt's offscreen platform keeps a few objects to the end of the program.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    unsetenv("WAYLAND_DISPLAY");
    // Stderr shares stdout's open file and offset, so neither overwrites the other.
    if (!freopen(output_file.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0) _exit(125);
    std::vector<char*> argv{const_cast<char*>("corvane-console")};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(CORVANE_CONSOLE_PROGRAM, argv.data());
    _exit(127);
}

int stop_console_program(pid_t& pid, int limit_ms) {
    // Pid 0 would signal the test's own process group, and -1 every process it may signal.
    if (pid <= 0) return -1;
    kill(pid, SIGTERM);
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // True after the time limit and also when waitpid failed. The blocking wait after SIGKILL
    // leaves no zombie.
    if (ended != pid) {
        std::fprintf(stderr, "corvane-console %d did not stop within %d ms of SIGTERM: killed\n", int(pid), limit_ms);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        status = -1;
    }
    pid = 0;
    return status;
}

std::string console_log_text(const std::string& home) {
    std::string text;
    std::error_code error;
    // With the error code a missing log folder gives empty text instead of an exception; files
    // join in no set order.
    for (const auto& entry : std::filesystem::directory_iterator(home + "/Documents/Corvane/log", error)) {
        if (entry.path().extension() != ".log") continue;
        std::ifstream in(entry.path());
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
}
