#pragma once
// The waits every media-server link shares on the media thread: each is bounded by 3 s of engine
// ticks and gives up at once while the media thread is being reset.
#include <cstddef>
#include <cstdint>

// Waits up to ms for the socket to become readable (POLLIN) or writable (POLLOUT).
bool link_wait(int socket, short events, int ms);
// Sends all bytes; false on a failure or when 3 s pass.
bool link_send_all(int socket, const void* data, size_t size);
// Takes what arrives within 3 s, at most capacity bytes: the count, 0 when the peer closed the
// connection, -1 on a failure or a stall.
int link_receive(int socket, void* buffer, size_t capacity);
// True once 3 s of engine ticks have passed since start, or the media thread is being reset.
bool link_timed_out(uint32_t start);
