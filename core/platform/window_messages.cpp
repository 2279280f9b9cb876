#include "core/platform/window_messages.h"

namespace {

WindowMessageBackend backend;

}  // namespace

WindowHandle find_top_level_window(const char* class_name) {
    if (backend.find) return backend.find(class_name);
    return 0;
}

intptr_t send_window_message(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (backend.send) return backend.send(window, message, wparam, lparam);
    return 0;
}

void set_window_message_backend(const WindowMessageBackend& b) { backend = b; }
