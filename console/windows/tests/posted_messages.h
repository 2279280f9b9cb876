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

// The one panel mode of the Halvard layout the dialog tests use.
inline int halvard_panel_mode_hook(const HookArgs&) { return 17; }
