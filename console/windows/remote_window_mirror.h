#pragma once
// The console windows over a console link. On the worked console: the window list, each window a
// link may see (state, title with headings, changed cells), the soft-button and encoder legends
// and the open pop-up dialogs, each sent when it changed for that link. On a client: the received
// windows are opened, laid out and filled here, and the local window types do not refill them
// while they are mirrored.
#include <cstdint>

struct WindowStateMessage;
struct WindowCellMessage;
struct WindowTitleMessage;
struct WindowListMessage;
struct ButtonTextsMessage;
struct StatusTextsMessage;
struct WindowExtrasMessage;

// Worked-console side, for one link.
void send_mirror_window_list(int link);
void send_mirror_windows(int link);
void send_mirror_button_texts(int link);
void send_mirror_dialogs(int link);

// A client's size of a window: in the block size of a window on a multi-window client's screens
// (laid out again), else in its remote size.
void store_mirror_client_window_size(int link, uint16_t window, uint16_t height, uint16_t width, bool block_client);
// A client opens or closes a window here: only a change of its open state does anything.
void set_mirror_window_open(uint16_t window, bool open);

// The windows of the current-window list that are off the main screen go out again: to every
// link (all), or to the console links open now.
void mark_external_windows_for_resend(bool all);
// Every window's title goes again to every link (a link was dropped).
void mark_all_titles_for_resend();

// A window's columns per row and rows on screen.
bool mirror_window_grid(int window, uint16_t& columns, uint16_t& rows);

// Client side.
void apply_mirror_window_state(int link, const WindowStateMessage& state);
void apply_mirror_window_cell(const WindowCellMessage& cell);
void apply_mirror_window_extras(const WindowExtrasMessage& extras);
void apply_mirror_window_title(const WindowTitleMessage& title);
void apply_mirror_window_list(const WindowListMessage& list);
void apply_mirror_button_texts(const ButtonTextsMessage& texts);
void apply_mirror_status_texts(const StatusTextsMessage& status);
void focus_mirror_window(uint16_t window);

// The window shows another console's contents: its own type does not refill its cells.
bool window_is_mirrored(int id);
// Forgets every mirror (remote control ended) and what was sent on each link.
void reset_window_mirror();
