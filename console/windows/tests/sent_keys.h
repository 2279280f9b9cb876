#pragma once
// The console's key handling ends a key press or a quick SET as a key sent to a window. These
// tests make `window` the current one, let recording go ahead and keep each key word sent.
#include <vector>

#include "console/windows/window_messages.h"
#include "core/input/subsystem_hooks.h"

struct SentKey {
    int window;
    int key;
    bool operator==(const SentKey&) const = default;
};

inline std::vector<SentKey>& sent_keys() {
    static std::vector<SentKey> keys;
    return keys;
}

inline void record_sent_keys(int window) {
    static int current = 0;
    current = window;
    sent_keys().clear();
    set_subsystem_hook(SubsystemHook::current_window_id, [](const HookArgs&) { return current; });
    set_subsystem_hook(SubsystemHook::recording_allowed, [](const HookArgs&) { return 1; });
    set_subsystem_hook(SubsystemHook::send_window_message, [](const HookArgs& a) {
        if (a.b == message_command && a.c == command_key) sent_keys().push_back({a.a, a.d});
        return 0;
    });
}
