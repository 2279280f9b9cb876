#pragma once
// Window messages and redraw flags. The core names every on-screen element by a window id and
// either posts a message into the ring (delivered on the next GUI pass, at most 200 a pass),
// sends it at once, or marks a console window dirty; only this layer resolves ids to widgets.
#include <cstdint>

// Message numbers.
inline constexpr int message_focus = 7;
inline constexpr int message_focus_lost = 8;
inline constexpr int message_update = 15;
inline constexpr int message_close = 16;
inline constexpr int message_command = 273;
inline constexpr int message_pointer_move = 512;
inline constexpr int message_pointer_press = 513;
inline constexpr int message_pointer_release = 514;

// Command codes of message 273.
inline constexpr uint16_t command_key = 300;
inline constexpr uint16_t command_redraw = 301;
inline constexpr uint16_t command_open = 302;
inline constexpr uint16_t command_soft_button = 303;
inline constexpr uint16_t command_cell_level = 304;
inline constexpr uint16_t command_encoder = 305;
inline constexpr uint16_t command_layout_value = 307;
inline constexpr uint16_t command_operation_pending = 308;
inline constexpr uint16_t command_cursor_moved = 309;
inline constexpr uint16_t command_button_held = 310;
inline constexpr uint16_t command_held_released = 311;
inline constexpr uint16_t command_cancel = 312;
inline constexpr uint16_t command_operation_done = 313;
inline constexpr uint16_t command_column_header = 314;
inline constexpr uint16_t command_column_left_key = 315;
inline constexpr uint16_t command_column_right_key = 316;
inline constexpr uint16_t command_execute_press = 317;
inline constexpr uint16_t command_execute_release = 318;
inline constexpr uint16_t command_file_manager_entry = 319;
inline constexpr uint16_t command_drag_down = 320;
inline constexpr uint16_t command_drag_up = 321;
inline constexpr uint16_t command_encoder_middle = 322;
inline constexpr uint16_t command_window_timer = 323;

inline constexpr int window_widget_count = 740;   // ids 0-739; 740 and up go to the global handler
inline constexpr int window_ring_slots = 1000;    // holds at most 999 messages
inline constexpr int messages_per_drain = 200;

struct WindowMessage {
    int32_t window;   // 0 once delivered
    int32_t message;
    uint16_t code;
    int32_t parameter;
};

struct WindowMessageQueue {
    WindowMessage entries[window_ring_slots];
    uint32_t write;
    uint32_t read;
};

extern WindowMessageQueue window_message_queue;
// Flag of console window n at n - 1: 1 when it needs a redraw.
extern uint16_t window_dirty_flags[42];

// Ids 0, 109 and 740 up go to the global handler at once; others are queued (a full ring drops
// the message silently). Always 1.
int post_window_message(int window, int message, uint16_t code = 0, int parameter = 0);
// Same routing; other ids are delivered at once. 1.
int send_window_message(int window, int message, uint16_t code = 0, int parameter = 0);
// Delivers one message to the widget of the id; drops it when the id has no live widget, except
// an open command for a console window, which creates the widget first. 1.
int dispatch_window_message(int window, int message, uint16_t code, int parameter);
// Delivers queued messages, including those posted while delivering, at most 200 a call. 1.
int drain_window_messages();
// Number of messages waiting in the ring.
int queued_window_messages();
// Empties the ring and clears every dirty flag (tests and a program restart).
void clear_window_messages();

int mark_window_dirty(int window);
void mark_all_windows_dirty();
void mark_data_windows_dirty();
void mark_windows_14_26_dirty();
void mark_windows_27_39_40_dirty();
void mark_outputs_windows_dirty();
void mark_windows_for_change(int window);
// Posts a redraw command for every marked open console window and clears its mark; a closed
// window keeps its mark until it is shown. 0.
int redraw_dirty_windows();
// A window read while closed (by a remote: a wand, the web pages) refills now when it missed a
// redraw, so what it is sent is today's rows and titles.
void redraw_window_if_marked(int window);
// Sends the redraw command at once and clears the mark; a closed window is only marked.
void redraw_window_now(int window);
// Forces a complete redraw at the next pass. 1.
int invalidate_window(int window);
void invalidate_all_windows();

// Every console window but the spared one (0: none) hears the cancel command.
void cancel_all_windows(int spared = 0);
bool is_execute_window(int window);
bool is_outputs_window(int window);

int focus_window(int window);
int active_window_id();
bool show_window_widget(int window, bool show);
void redraw_encoder_bank();
void update_all_window_widgets();
void refresh_all_windows();
