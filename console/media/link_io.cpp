/*
 * Both transfers try the socket first and poll in 50 ms slices when it would block, so the
 * deadline and an abort of the media thread are looked at again between slices.
 */
#include "console/media/link_io.h"

#include <poll.h>

#include "console/media/media_thread.h"
#include "core/input/engine_tick_source.h"
#include "core/platform/socket.h"

namespace {

constexpr uint32_t wait_ticks = 100;   // 3 s
constexpr int slice_ms = 50;

}  // namespace

bool link_wait(int socket, short events, int ms) {
    pollfd p{socket, events, 0};
    return ::poll(&p, 1, ms) > 0;
}

bool link_timed_out(uint32_t start) { return current_engine_tick() > start + wait_ticks || media_thread_aborting(); }

bool link_send_all(int socket, const void* data, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const uint32_t start = current_engine_tick();
    size_t sent = 0;
    while (sent < size) {
        const int n = send_stream(socket, bytes + sent, size - sent);
        // The deadline runs from the start of the whole send and is tested when the socket takes
        // nothing. A false return may therefore leave part of the data already sent.
        if (n > 0) sent += size_t(n);
        else if (n == 0 && !link_timed_out(start)) link_wait(socket, POLLOUT, slice_ms);
        else return false;
    }
    return true;
}

int link_receive(int socket, void* buffer, size_t capacity) {
    const uint32_t start = current_engine_tick();
    for (;;) {
        const int n = receive_stream(socket, buffer, capacity);
        // Zero is passed on at once, so callers can tell a closed connection from a stall.
        if (n >= 0) return n;
        if (n != receive_would_block || link_timed_out(start)) return -1;
        link_wait(socket, POLLIN, slice_ms);
    }
}
