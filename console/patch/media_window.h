#pragma once
// The MEDIA windows (28 "MEDIA" and 32 "MEDIA INFO"): a header of selector cells (the eight
// parameter columns of a media-server layer, the configured media servers or the groups or the
// library entries, the layers) above the media items the chosen parameter of the chosen layer head
// selects. Choosing a server or a layer selects its heads; choosing a media item sets the
// parameter of the selected heads in the programmer. The servers are the media-server entries of
// the console settings: a server's layers are the heads numbered from its first layer's head on.
#include <cstdint>

class QImage;
class QPainter;

struct WindowCell;

inline constexpr int media_window_id = 28;
inline constexpr int media_info_window_id = 32;

enum MediaView : uint16_t { media_view_servers = 0, media_view_choose = 1, media_view_groups = 2,
                            media_view_library = 3, media_view_outputs = 4 };

struct MediaWindowState {
    uint16_t view = media_view_servers;
    uint16_t relayout = 1;
    uint16_t pending_dialog = 0;
    // The first channel of the media-server head the window works on (0: none). Kept as the
    // channel, never as a pointer into the patch, so a patch resize cannot leave it dangling.
    uint32_t chosen_channel = 0;
    uint32_t last_channel = 0;
    uint16_t head_from_selection = 0;
    uint16_t column = 0;
    uint32_t first_visible = 0;
    uint16_t preview_output = 1;
    uint16_t column_width = 0, row_height = 0;
    uint16_t media_count = 0;
    uint16_t media_attribute = 8;
    uint16_t media_channel = 0;   // offset of the media attribute's channel within the chosen head
    uint16_t choose_entry = 1;
    uint16_t keep_choose = 0;
    uint16_t header_rows = 0;
    uint16_t bank = 0;
    uint32_t saved_cursor = 0;
    // The periodic redraw waits half a second of engine ticks after this stamp (0: no wait).
    uint32_t hold_off_stamp = 0;
    uint16_t waiting_thumbnails = 0;   // non-zero while a server's thumbnails are fetched
};

// Window 32's record for window 32, window 28's for every other id. The chosen head is checked
// first: a channel outside the patch is logged and cleared, an unpatched one cleared.
MediaWindowState& get_media_window_state(int window);

void media_window_init(int window);
void media_window_set_view(int window, uint16_t view);
void media_window_title(int window);
void media_cell_text(int window, uint32_t item, WindowCell* cell);
int media_window_select_item(int window, uint32_t item);
int media_include_item(int window, uint32_t item);
void media_help_topic(int window, char* topic);
// Asks the chosen head's server for its live image: the whole output while the preview shows the
// output, else the head's layer. Nothing without a chosen media-server head.
void media_window_live_image(int window);
int media_window_proc(int window, int message, uint16_t code, int parameter);

// What an item of the window is.
enum MediaItemKind { media_kind_blank, media_kind_column, media_kind_server, media_kind_group, media_kind_layer,
                     media_kind_library, media_kind_media };
struct MediaItem {
    MediaItemKind kind;
    uint32_t index;
};
MediaItem media_item_kind(int window, uint32_t item);

// The configured servers (the console settings' media-server entries, 0-49).
inline constexpr int media_server_count = 50;
inline constexpr uint32_t media_type_pixmap = 11, media_type_stelmar = 12, media_type_live_feed = 13;
uint32_t media_server_type(uint32_t server);
uint32_t media_server_layer_count(uint32_t server);
// The first channel of the server's layer head (0: none patched).
uint32_t media_layer_head(uint32_t server, uint32_t layer);
bool media_server_has_heads(uint32_t server);
bool media_server_enabled(uint32_t server);
// The server and layer a head's first channel drives; false for a head of no server.
bool media_head_server(uint32_t channel, uint32_t* server, uint32_t* layer);

// Soft buttons, encoders and their presses, the CHOOSE view and the item operations.
uint32_t media_encoder_attribute(int window, uint32_t encoder);
int media_encoder_legend(int window, int id);
void media_soft_buttons(int window);
int media_button(int window, int id);
int media_choose_start(int window, int id);
void media_choose_end(int window);
// The server-type dialog for a server cell; 1.
int media_server_dialog(int window, uint32_t server);
int media_remove_item(int window, uint32_t item);
// REC on a media item of a Stelmar server: its output recorded into the item's mask ("Recorded
// Output to mask"). SET: the command line as the text of a pixel mapper's media item (its text
// page the head's Gobo4 output) in the FX 1 column, or of a Stelmar text head's item ("Stored
// text"). COPY and MOVE: a server's layer heads onto another server's, or a layer head onto
// another; a move takes the source out of the programmer. 1 when done.
int media_record_item(int window, uint32_t item);
// RECORD with CTRL while the MEDIA window is current and its chosen head is a Stelmar server's:
// the server is asked to snapshot its output; 1 when the request was queued.
int media_window_snapshot();
int media_set_item(int window, uint32_t item);
int media_copy_item(int window, uint32_t destination, uint32_t item);
int media_move_item(int window, uint32_t destination, uint32_t item);

// The media banks and server slots: Enter answers the window's pending question (a chosen file
// copied into the first free bank entry, a server menu choice, an address), else acts on the
// items. The first free picture entry (bitmaps/bitmapBBB-NNN, neither .bmp nor .jpg there), 1-1023,
// with its .jpg path in out_path (160 bytes); the first free movie (movies/movieBBB-NNN.vzf) as
// 1024 + its entry, with its path; 0 and an empty path when all are used. LOAD for a pixel-mapper head, by its library channel (the programmer's value
// while programmed): 1 picture, 2 movie, 13 gif, 0 none. Pressing it on a pixel-mapper head opens
// the file chooser by the channel's output (a picture for any bank that is no movie or gif bank);
// 0 for another head.
int media_window_enter(int window, uint32_t key);
int media_free_bitmap_name(char* out_path);
int media_free_movie_name(char* out_path);
int media_load_kind(int window);
int media_load_button(int window);

// Encoders turned (REMOVE or SET held takes the attribute out of the programmer or activates
// it), a release inside the header strip (a layer column presses Enter on its layer cell), and
// the redraw of windows 28 and 32 on every pass while the overview is shown or thumbnails arrive.
int media_encoder_turned(int window, int encoder);
int media_header_click(int window, int x, int y);
void media_window_tick(int window);
int media_windows_tick();

// The header strip with one column per layer of the chosen head's server, or in the OUTPUTS
// view the overview of every server slot; the window's title painter, 1.
int media_window_paint(int window, QPainter* painter);
int paint_media_servers(int window, QPainter* painter);
// A server slot's picture of w x h (layer -1: the whole output): a pixel mapper's grid in its
// output colours; null when there is nothing to show. 1 when drawn.
QImage media_thumbnail_image(int width, int height, int server, int layer, bool live);
int draw_media_thumbnail(QPainter& painter, int x, int y, int width, int height, int server, int layer, bool live);
int draw_server_live_image(QPainter& painter, int x, int y, int width, int height, int server);

// RECORD on a media item: a palette of its value on the chosen head's media channel (and the
// head's value of the paired bank or text-page channel), named after the item; the palette's id,
// 0 when the item is no media item or the head lacks the paired channel.
int record_media_item_palette(int window, uint32_t item);
