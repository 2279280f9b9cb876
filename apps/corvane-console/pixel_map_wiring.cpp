#include "apps/corvane-console/pixel_map_wiring.h"

#include <cstddef>

#include "core/engine/engine_command.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/pixel_map_pictures.h"
#include "core/engine/pixel_map_text.h"
#include "core/engine/pixel_map_types.h"
#include "core/files/small_show_records.h"
#include "core/input/setup_options.h"
#include "core/show/grid_store.h"
#include "core/show/show_records.h"
// Last: Qt's keyword macros clash with the engine's field names.
#include "media/src/pixel_map_prepare.h"
#include "media/src/sound_input_reader.h"

namespace {

// The renderer reads the show's cells in place, so its cell record must be the show's.
static_assert(sizeof(engine::PixelGridCell) == sizeof(GridCell));
static_assert(offsetof(engine::PixelGridCell, colour) == offsetof(GridCell, colour));
static_assert(offsetof(engine::PixelGridCell, intensity) == offsetof(GridCell, intensity));
static_assert(offsetof(engine::PixelGridCell, flags) == offsetof(GridCell, flags));
static_assert(engine::pixel_cell_rgb_head == cell_type_option && engine::pixel_cell_group == cell_holds_group &&
              engine::pixel_cell_no_intensity == cell_base_intensity && engine::pixel_grid_of_groups == grid_of_groups);

bool open_show_grid(uint16_t number, engine::PixelGridView* out) {
    if (number == 0 || number > max_grid_number) return false;
    grid_locks[number].lock_shared();
    const Grid* g = grid_table[number];
    if (!g || !g->cells || g->height > g->capacity_rows) {
        grid_locks[number].unlock_shared();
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
    if (number != 0 && number <= max_grid_number) grid_locks[number].unlock_shared();
}

void picture_requested(const engine::EngineCommand& ev) {
    // A scrolling text: the show's string now, copied for the engine on this (the GUI) thread.
    if (ev.args[2] == engine::picture_text) {
        const uint32_t n = ev.args[0];
        if (n >= 1 && n <= engine::max_pixel_text && n <= max_show_texts)
            engine::hand_over_pixel_text(n, show_text_table[n].text);
        return;
    }
    queue_pixel_picture_request(ev.args[0], ev.args[1], uint16_t(ev.args[2]));
}

}  // namespace

void connect_pixel_maps_to_console() {
    engine::engine_hooks().open_pixel_grid = &open_show_grid;
    engine::engine_hooks().close_pixel_grid = &close_show_grid;
    engine::engine_event_handlers().picture_request = &picture_requested;
}

void start_sound_to_light_input() {
    constexpr uint32_t opt_audio_input = 111, sound_card = 5;
    if (setup_value(opt_audio_input) == sound_card) start_sound_input();
}

void stop_pixel_map_media() {
    stop_sound_input();
    stop_pixel_picture_preparation();
}
