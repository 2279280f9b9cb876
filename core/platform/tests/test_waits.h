// Waits for tests: each waits for its condition up to a generous limit, never for a fixed time,
// so a loaded machine makes a test slower, not red.
#pragma once

#include <functional>

namespace test_waits {

// True as soon as done() is; false when limit_ms passed first.
bool wait_until(const std::function<bool()>& done, int limit_ms = 10000);

// True when fd has bytes (or a datagram) to read; false when limit_ms passed first.
bool wait_readable(int fd, int limit_ms = 10000);

}  // namespace test_waits
