#include "apps/corvane-console/pixel_map_wiring.h"

#include <atomic>
#include <cstddef>
#include <mutex>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_command.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/pixel_map_pictures.h"
#include "core/engine/pixel_map_text.h"
#include "core/engine/pixel_map_types.h"
#include "core/files/show_record_table.h"
#include "core/files/small_show_records.h"
#include "core/input/console_log.h"
#include "core/input/console_services.h"
#include "core/input/subsystem_hooks.h"
#include "core/output/pixel_feed.h"
#include "core/show/grid_store.h"
#include "core/show/show_records.h"
// Last: Qt's keyword macros clash with the engine's field names.
#include "apps/corvane-console/player_wiring.h"
#include "console/media/media_servers.h"
#include "console/media/pixmap_engine.h"
#include "console/windows/drawing_helpers.h"
#include "media/src/buffered_thumbnail.h"
#include "media/src/pixel_map_prepare.h"
#include "media/src/player.h"
#include "media/src/sound_input_reader.h"

#include <QCoreApplication>

namespace {

constexpr int embedded_output_rate = 33;   // copies a second, about one an engine step

// The renderer reads the show's cells in place, so its cell record must be the show's.
static_assert(sizeof(engine::PixelGridCell) == sizeof(GridCell));
static_assert(offsetof(engine::PixelGridCell, colour) == offsetof(GridCell, colour));
static_assert(offsetof(engine::PixelGridCell, intensity) == offsetof(GridCell, intensity));
static_assert(offsetof(engine::PixelGridCell, flags) == offsetof(GridCell, flags));
static_assert(engine::pixel_cell_rgb_head == cell_type_option && engine::pixel_cell_group == cell_holds_group &&
              engine::pixel_cell_no_intensity == cell_base_intensity && engine::pixel_grid_of_groups == grid_of_groups);

bool open_show_grid(uint16_t number, engine::PixelGridView* out) {
    if (number == 0 || number > max_grid_number) return false;
    lock_grid_for_read(&grid_locks[number]);
    const Grid* g = grid_table[number];
    if (!g || !g->cells || g->height > g->capacity_rows) {
        unlock_grid(&grid_locks[number], false);
        return false;
    }
    out->number = number;
    out->width = g->width;
    out->height = g->height;
    out->layers = g->depth ? g->depth : 1;  // 0 counts as one layer
    out->element_width = g->widest_elements;
    out->element_height = g->tallest_elements;
    out->flags = g->flags;
    out->cells = reinterpret_cast<const engine::PixelGridCell*>(g->cells);
    return true;
}

void close_show_grid(uint16_t number) {
    if (number != 0 && number <= max_grid_number) unlock_grid(&grid_locks[number], false);
}

// A media item's icon as a pixel-map source: drawn at 64 x 64 into the instance's picture.
void draw_media_thumbnail(uint32_t index, uint32_t media_id) {
    if (index >= uint32_t(picture_table_size)) return;
    ShowBitmap*& bitmap = picture_table[index];
    // A fresh one each time: drawing an icon leaves the bitmap at that icon's size.
    if (ShowBitmap* fresh = new_show_bitmap(uint16_t(index), 64, 64, 0)) {
        free_show_bitmap(bitmap);
        bitmap = fresh;
    }
    if (bitmap && render_icon_picture(media_id, bitmap, 64, 64)) return hand_over_show_bitmap(*bitmap, index);
    engine::hand_over_picture_failure(index);
}

// A new or loaded show: the pictures of the last one go, on this side and the engine's.
void clear_show_pictures() {
    free_picture_table();
    engine::forget_show_pictures();
}

void picture_requested(const engine::EngineCommand& ev) {
    // A scrolling text: the show's string now, copied for the engine on this (the GUI) thread.
    if (ev.args[2] == engine::picture_text) {
        const uint32_t n = ev.args[0];
        if (n >= 1 && n <= engine::max_pixel_text && n <= max_show_texts)
            engine::hand_over_pixel_text(n, show_text_table[n].text);
        return;
    }
    if (ev.args[1] != 0) {
        if (ev.args[2] == engine::picture_load) draw_media_thumbnail(ev.args[0], ev.args[1]);
        return;
    }
    queue_pixel_picture_request(ev.args[0], ev.args[1], uint16_t(ev.args[2]), ev.args[3], (ev.args[4] & 0xffff) != 0);
}

bool feed_media_grids() { return SmPixmapEngine::instance()->tick(); }

// The engine thread's live pictures of the media servers. The embedded player's output comes
// through one buffered copy, made by the first engine step that needs it. The media-server code
// runs on the GUI thread alone: an engine step's ask for another server's picture is handed there
// (one at a time per server), which copies its latest streamed output; the engine thread takes
// only the finished copy.
struct LiveServerPicture {
    std::mutex lock;
    QImage picture;          // another server's, RGB32
    uint32_t generation = 0; // of the entry it was made for; another entry's is not shown
    std::atomic<bool> asked{false};
};
LiveServerPicture live_server_pictures[media_server_entries];
std::atomic<SmOutputBufferedThumbnail*> embedded_output_copy{nullptr};
QImage other_server_picture;   // the engine thread's own copy, which the renderer may change

// Another server's live picture, fetched on the GUI thread.
void refresh_live_picture(int server) {
    LiveServerPicture& live = live_server_pictures[server];
    const uint32_t generation = media_server_table[server].generation.load();
    QImage picture = media_server_live_image(server, 0xffff, 1);
    if (!picture.isNull()) picture = picture.convertToFormat(QImage::Format_RGB32);
    {
        std::lock_guard<std::mutex> hold(live.lock);
        live.picture = picture;
        live.generation = generation;
    }
    live.asked.store(false);
}

uint32_t* media_live_pixels(int server, uint16_t* width, uint16_t* height) {
    if (server < 0 || server >= media_server_entries) return nullptr;
    const MediaServerConfig config = media_server_config(server);
    if (config.type == media_stelmar && config.address == 0) {
        // The embedded player's output: one buffered copy for the whole run, made on the first tick
        // that needs it at that grid's size; black until its first picture.
        SmOutputBufferedThumbnail* copy = embedded_output_copy.load();
        if (!copy) {
            copy = new SmOutputBufferedThumbnail(embedded_player_manager(), *width, *height, embedded_output_rate);
            embedded_output_copy.store(copy);
        }
        QSize size;
        uint32_t* pixels = copy->pixels(&size);
        *width = uint16_t(size.width());
        *height = uint16_t(size.height());
        return pixels;
    }
    LiveServerPicture& live = live_server_pictures[server];
    QCoreApplication* app = QCoreApplication::instance();
    if (app && !live.asked.exchange(true))
        QMetaObject::invokeMethod(app, [server] { refresh_live_picture(server); }, Qt::QueuedConnection);
    const uint32_t generation = media_server_table[server].generation.load();
    {
        std::lock_guard<std::mutex> hold(live.lock);
        if (live.generation != generation) return nullptr;   // made for an entry since replaced
        other_server_picture = live.picture;
    }
    if (other_server_picture.isNull()) return nullptr;
    *width = uint16_t(other_server_picture.width());
    *height = uint16_t(other_server_picture.height());
    // bits() makes the copy the engine's own before the renderer changes it.
    return reinterpret_cast<uint32_t*>(other_server_picture.bits());
}

void media_live_done() {
    if (SmOutputBufferedThumbnail* copy = embedded_output_copy.load()) copy->release();
    other_server_picture = QImage();
}

// The live frames streamed to the console: the engine step that draws one reads the receiver,
// which opens its socket the first time.
const uint32_t* poll_live_frames(int slot, uint16_t* width, uint16_t* height) {
    receive_pixel_feeds(engine::engine_tick.load(std::memory_order_relaxed));
    if (slot < 0 || slot >= pixel_feed_count) return nullptr;
    const PixelFeed& feed = pixel_feed_table[slot];
    if (feed.width == 0 || feed.height == 0) return nullptr;
    *width = feed.width;
    *height = feed.height;
    return feed.pixels;
}

// A step's "PX" command: level 0 switches the grid's feed off, any other switches it on at that
// level.
int set_grid_media_feed(const HookArgs& a) {
    SmPixmapOptions* options = SmPixmapOptions::forGrid(a.a);
    if (!options) return 0;
    try {
        options->setEnabled(a.b != 0);
        if (a.b != 0) options->setIntensity(float(a.b) / 100.0f);
    } catch (const SmPixmapGridDeletedException&) {
        log_printf_plain("Grid %d does not exist", a.a);
        return 0;
    }
    return 1;
}

// The feed's request for a player reaches the main window (its constructor connects it).
void connect_media_feed() {
    engine::engine_hooks().feed_grids = &feed_media_grids;
    set_subsystem_hook(SubsystemHook::set_grid_media_feed, &set_grid_media_feed);
}

}  // namespace

void connect_pixel_maps_to_console() {
    engine::engine_hooks().open_pixel_grid = &open_show_grid;
    engine::engine_hooks().close_pixel_grid = &close_show_grid;
    engine::engine_hooks().media_live_pixels = &media_live_pixels;
    engine::engine_hooks().media_live_done = &media_live_done;
    engine::engine_hooks().poll_live_frames = &poll_live_frames;
    engine::engine_hooks().clear_live_frames = &clear_pixel_feeds;
    engine::engine_event_handlers().picture_request = &picture_requested;
    add_show_table_clearer(&clear_show_pictures);
    connect_media_feed();
    // SETUP's "Audio input" follow-up: the input already listens from start-up, so this only makes
    // sure it runs.
    set_subsystem_hook(SubsystemHook::audio_input_changed, [](const HookArgs&) {
        start_sound_to_light_input();
        return 0;
    });
}

// The sound card is listened to whatever "Audio input" says, so choosing it takes effect at once.
void start_sound_to_light_input() { start_sound_input(); }

void start_pixel_map_media() {
    start_pixel_picture_preparation();
    start_sound_to_light_input();
}

void stop_pixel_map_media() {
    stop_sound_input();
    stop_pixel_picture_preparation();
    close_pixel_feed_socket();
}
