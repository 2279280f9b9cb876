// Waits for tests: each waits for its condition up to a generous limit, never for a fixed time,
// so a loaded machine makes a test slower, not red.
#pragma once

#include <cstdint>
#include <functional>

namespace test_waits {

// True as soon as done() is; false when limit_ms passed first.
bool wait_until(const std::function<bool()>& done, int limit_ms = 10000);

// True when fd has bytes (or a datagram) to read; false when limit_ms passed first.
bool wait_readable(int fd, int limit_ms = 10000);

// The memory a socket's receive queue holds: it grows with every datagram that arrives, so a
// test can wait for the second of two datagrams before the first is read.
uint32_t receive_queue_memory(int fd);

}  // namespace test_waits
