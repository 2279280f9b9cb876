#include "core/net/share_copy.h"

#include "core/files/atomic_file.h"
#include "core/files/show_file_peek.h"
#include "core/input/console_log.h"
#include "core/platform/clock.h"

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

enum class Child { ended, stopped, lost };

// Waits for the child's exit status, stopping it after timeout_ms on the console's clock.
Child wait_for_child(pid_t child, int timeout_ms, int* status) {
    const uint64_t end = platform::monotonic_ms() + uint64_t(timeout_ms);
    for (;;) {
        const pid_t done = waitpid(child, status, WNOHANG);
        if (done == child) return Child::ended;
        if (done < 0 && errno != EINTR) return Child::lost;
        if (platform::monotonic_ms() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(child, SIGKILL);
    while (waitpid(child, status, 0) < 0 && errno == EINTR) {
    }
    return Child::stopped;
}

}  // namespace

bool copy_show_from_share(const char* source, const char* target, int timeout_ms) {
    // cp writes into a temporary beside the target, which one rename puts in place: a copy cut
    // short leaves the old show file whole and a temporary the start-up clears.
    std::string part;
    FILE* made = open_temp_beside(target, part);
    if (!made) return false;
    std::fclose(made);
    char cp[] = "cp", end[] = "--";
    char* argv[] = {cp, end, const_cast<char*>(source), const_cast<char*>(part.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "cp", nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    const Child child_end = wait_for_child(child, timeout_ms, &status);
    if (child_end != Child::ended) {
        if (child_end == Child::stopped)
            log_printf("Copy of show from %s stopped after %i s", source, (timeout_ms + 999) / 1000);
        else
            log_printf("Copy of show from %s: its copy could not be waited for", source);
        std::remove(part.c_str());
        return false;
    }
    const bool copied = WIFEXITED(status) && WEXITSTATUS(status) == 0 && check_show_file(part.c_str());
    if (!copied || !replace_file_atomically(part.c_str(), target)) {
        std::remove(part.c_str());
        return false;
    }
    return true;
}
