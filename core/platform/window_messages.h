#pragma once
// Messages to another program's top-level window, found by its window class. On Linux the desktop's
// media players stand in for those windows: they are driven through the standard media-player
// control interface on the D-Bus session bus, and each message maps onto its nearest call there
// (window_messages.cpp). Tests may stand a window in through the backend.
#include <cstdint>

using WindowHandle = uintptr_t;
constexpr uint32_t window_message_user = 0x400, window_message_command = 0x111;
// The player's commands: WM_USER with the command number in the second parameter, and WM_COMMAND
// identifiers.
constexpr intptr_t ipc_is_playing = 104, ipc_get_output_time = 105, ipc_jump_to_time = 106,
                   ipc_set_playlist_pos = 121, ipc_set_volume = 122, ipc_set_panning = 123,
                   ipc_get_list_pos = 125;
constexpr uintptr_t button_play = 40045, button_pause = 40046, button_stop = 40047;

// 0 when no window of that class is open.
WindowHandle find_top_level_window(const char* class_name);
// The window's answer to the message; 0 without a window.
intptr_t send_window_message(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);

struct WindowMessageBackend {
    WindowHandle (*find)(const char* class_name) = nullptr;
    intptr_t (*send)(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) = nullptr;
};
// Both calls go to the backend's functions; an empty backend restores the platform's.
void set_window_message_backend(const WindowMessageBackend& backend);
