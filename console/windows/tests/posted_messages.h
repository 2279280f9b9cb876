#pragma once
// The window messages waiting in the ring, oldest first, read without delivering them, for the
// tests of what a dialog or window posts.
#include <cstdint>
#include <vector>

#include "console/windows/window_messages.h"
#include "core/input/subsystem_hooks.h"

struct Posted {
    int window, message, code, parameter;
    bool operator==(const Posted& o) const {
        return window == o.window && message == o.message && code == o.code && parameter == o.parameter;
    }
};

inline std::vector<Posted> posted_messages() {
    std::vector<Posted> out;
    const WindowMessageQueue& q = window_message_queue;
    for (uint32_t r = q.read; r != q.write; r = (r + 1) % window_ring_slots)
        out.push_back({q.entries[r].window, q.entries[r].message, q.entries[r].code, q.entries[r].parameter});
    return out;
}

// Delivers the queued messages for one window (a dialog's own clicks and close) and queues the
// rest again, in order.
inline void deliver_posted_to(int window) {
    const std::vector<Posted> waiting = posted_messages();
    clear_window_messages();
    for (const Posted& p : waiting)
        if (p.window == window)
            dispatch_window_message(p.window, p.message, uint16_t(p.code), p.parameter);
        else
            post_window_message(p.window, p.message, uint16_t(p.code), p.parameter);
}

// The one panel mode of the Halvard layout the dialog tests use.
inline int halvard_panel_mode_hook(const HookArgs&) { return 17; }
