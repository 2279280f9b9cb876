/*
 * Blocking helpers built on the steady clock, poll and a socket's kernel counters; a timeout comes
 * back as a result, so the calling test decides whether it is a failure.
 */
#include "core/platform/tests/test_waits.h"

#include <linux/sock_diag.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

namespace test_waits {

bool wait_until(const std::function<bool()>& done, int limit_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!done()) {
        // One last check, since the condition may have come true during the final sleep.
        if (std::chrono::steady_clock::now() > until) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool wait_readable(int fd, int limit_ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, limit_ms) == 1 && (p.revents & POLLIN);
}

uint32_t receive_queue_memory(int fd) {
    uint32_t info[SK_MEMINFO_VARS] = {};
    socklen_t size = sizeof info;
    // A failed query reads as an empty queue.
    return ::getsockopt(fd, SOL_SOCKET, SO_MEMINFO, info, &size) == 0 ? info[SK_MEMINFO_RMEM_ALLOC] : 0;
}

}  // namespace test_waits
