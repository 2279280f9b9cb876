#pragma once
// Remote windows: a console mirrors its windows to the clients that work it (remote, multi-window
// and single-window clients), and a client shows what it receives. The windows themselves live a
// layer up (console/windows): the console side asks them through these hooks what a link may see,
// and the client side hands them what arrived. An empty hook does nothing, so stelmar-server and
// quillon-vis, which mirror no windows, leave them empty.
#include <cstddef>
#include <cstdint>

#include "core/net/window_mirror_messages.h"

struct RemoteWindowHooks {
    // Console side, for one link whose flags have just come: the window list; the windows the link
    // may see, with their states, titles and changed cells (all of them with force); the soft,
    // encoder and extra button texts; the open pop-up dialogs.
    void (*send_window_list)(int link) = nullptr;
    void (*send_windows)(int link) = nullptr;
    void (*send_button_texts)(int link) = nullptr;
    void (*send_open_dialogs)(int link) = nullptr;
    // A client opens or closes one of this console's windows 1-42 (type 13).
    void (*set_window_open)(uint16_t window, bool open) = nullptr;
    // A client's size of one of its windows (type 12), for a block client or a full remote client.
    void (*store_client_window_size)(int link, uint16_t window, uint16_t height, uint16_t width, bool block_client) = nullptr;
    // Client side, while this console works another one.
    void (*apply_window_state)(int link, const WindowStateMessage& state) = nullptr;
    void (*apply_window_cell)(const WindowCellMessage& cell) = nullptr;
    void (*apply_window_title)(const WindowTitleMessage& title) = nullptr;
    void (*apply_window_list)(const WindowListMessage& list) = nullptr;
    void (*apply_window_extras)(const WindowExtrasMessage& extras) = nullptr;
    void (*apply_button_texts)(const ButtonTextsMessage& texts) = nullptr;
    void (*apply_remote_dialog)(const uint8_t* state, size_t size) = nullptr;
    // The command-line texts and the focused window of the worked console.
    void (*apply_status_texts)(const StatusTextsMessage& status) = nullptr;
    // The keep-alive focuses the worked console's focused window when it is open here.
    void (*focus_mirrored_window)(uint16_t window) = nullptr;
    // A window's columns per row and rows on screen (the wand's item under a click); false when
    // the window does not exist.
    bool (*window_grid)(int window, uint16_t& columns, uint16_t& rows) = nullptr;
    // The wand's press of the exec item at the grid's cell (it sends no separate release).
    int (*press_exec_item)(uint32_t grid, uint32_t cell) = nullptr;
    // The screens this client shows (a remote client asks for as many).
    int (*client_screen_count)() = nullptr;
    // The input transform of the pop-up dialogs (windows 100 and 105-108): a client's pointer
    // position (y, x) in design pixels becomes the widget pixels the dialog's pointer handling takes.
    void (*map_dialog_pointer)(uint16_t& y, uint16_t& x) = nullptr;
    // After a client's input: the focused window's cells cover the grid it now shows.
    void (*window_check_item)(int window) = nullptr;
    // A link went: every console window's title (and with it its cells) is due again on every link.
    void (*mark_all_titles_for_resend)() = nullptr;
};

RemoteWindowHooks& remote_window_hooks();
void reset_remote_window_hooks();

// Console side: type 6 from a client (after the link-flags handler stored the flags).
void mirror_windows_to_link(int link);
// Type 13 from a client (a program of another kind): a window opened or closed here.
void handle_window_open_state(int link, const uint8_t* message, uint32_t length);
// Type 12 from a client.
void handle_client_window_size(int link, const uint8_t* message, uint32_t length);
// The senders the window layer calls for one link.
int send_window_state(int link, const WindowStateMessage& state);
int send_window_cell(int link, const WindowCellMessage& cell);
int send_window_title(int link, const WindowTitleMessage& title);
int send_window_list(int link, const WindowListMessage& list);
int send_button_texts(int link, const ButtonTextsMessage& texts);
// A pop-up dialog for a client: kind and two values, then its two blocks (bitmap and texts).
int send_remote_dialog(int link, uint16_t kind, uint16_t value_a, uint16_t value_b, const uint8_t* block_a,
                       size_t length_a, const uint8_t* block_b, size_t length_b);
int send_window_extras(int link, const WindowExtrasMessage& extras);
// The mask the window code stores into a window's title resend mask when its title changes: all
// links, except the first link without full remote when that link is windows-only.
uint16_t title_resend_links();
// Button ids as peers up to version 7 and version 8 know them.
uint16_t button_id_for_peer(uint16_t id, uint32_t peer_version);

// Client side: types 7-10, 14, 15, 17-19, 21, 28, 46 and 47 (dispatch), only while this console works
// another one.
void handle_mirror_message(int link, const uint8_t* message, uint32_t length);
// The link flags a client sends on every comms pass.
uint16_t remote_client_link_flags();
int send_client_window_size(int link, uint16_t window, uint16_t height, uint16_t width);
// On every comms pass, on the link to the worked console: the client's link flags and a link
// hello, then its focused window focused here.
void send_remote_keepalive(uint32_t ip);
void reset_remote_windows();
