#include "core/net/share_copy.h"

#include "core/files/show_file_peek.h"
#include "core/input/console_log.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// The child's exit status once it has ended, or after timeout_ms with the child stopped; false
// when it had to be stopped.
bool wait_for_child(pid_t child, int timeout_ms, int* status) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const pid_t done = waitpid(child, status, WNOHANG);
        if (done == child) return true;
        if (done < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(child, SIGKILL);
    while (waitpid(child, status, 0) < 0 && errno == EINTR) {
    }
    return false;
}

}  // namespace

bool copy_show_from_share(const char* source, const char* target, int timeout_ms) {
    const std::string part = std::string(target) + ".part";
    char cp[] = "cp", end[] = "--";
    char* argv[] = {cp, end, const_cast<char*>(source), const_cast<char*>(part.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "cp", nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    if (!wait_for_child(child, timeout_ms, &status)) {
        log_printf("Copy of show from %s stopped after %i s", source, (timeout_ms + 999) / 1000);
        std::remove(part.c_str());
        return false;
    }
    const bool copied = WIFEXITED(status) && WEXITSTATUS(status) == 0 && check_show_file(part.c_str());
    if (!copied || std::rename(part.c_str(), target) != 0) {
        std::remove(part.c_str());
        return false;
    }
    return true;
}
