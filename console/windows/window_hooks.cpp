/*
 * Keeps one process-wide table of hook pointers, created on first use, which can be reset to empty
 * and asked for its unfilled names.
 */
#include "console/windows/window_hooks.h"

WindowHooks& window_hooks() {
    static WindowHooks hooks;
    return hooks;
}

void reset_window_hooks() { window_hooks() = WindowHooks{}; }

void list_unconnected_window_hooks(std::vector<std::string>& out) {
    const WindowHooks& h = window_hooks();
#define CORVANE_WINDOW_HOOK_LIST(name, result, params, owner) \
    if (!h.name) out.push_back(#name);
    CORVANE_WINDOW_HOOKS(CORVANE_WINDOW_HOOK_LIST)
#undef CORVANE_WINDOW_HOOK_LIST
}
