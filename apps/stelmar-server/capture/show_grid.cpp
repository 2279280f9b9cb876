#include "apps/stelmar-server/capture/show_grid.h"
#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/engine/engine_builders.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_state.h"
#include "core/files/show_load.h"
#include "core/heads/personality_counts.h"
#include "core/input/shell_state.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
#include "core/show/grid_store.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

namespace ScreenCapture {

namespace {

// The show tables exist once per run, sized for 64 universes: a show's patch beyond them is
// refused by the reader, as on a console of that size.
bool show_tables_ready() {
    static const bool ready = [] {
        engine::engine_init();
        register_personality_records();
        register_patch_records();
        console_settings.universe_count = 64;
        return allocate_channel_slots() && allocate_programmer();
    }();
    return ready;
}

// No engine runs in the server: what the show tables posted to its queue (the programmer's
// stacks, the patch) is taken and every block handed back, as a running console's engine would.
void discard_engine_posts() {
    engine::drain_engine_commands();
    engine::engine_post_reset_all_playbacks();
    engine::drain_engine_commands();
    engine::process_engine_events();
}

ShowGridResult take_grid(int grid_number, ShowGrid& out) {
    if (grid_number < 1 || grid_number > int(max_grid_number)) return ShowGridResult::GridOutOfRange;
    const Grid* g = grid_table[grid_number];
    if (!g || !g->cells) return ShowGridResult::NoSuchGrid;
    std::unordered_map<uint32_t, const ChannelSlot*> heads;
    for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->personality && s->head_offset == 0) heads.emplace(s->head_number, s);
    int lowest = INT_MAX, highest = -1;
    for (int row = 0; row < g->height; ++row)
        for (int column = 0; column < g->width; ++column) {
            const GridCell& cell = g->cells[size_t(row) * g->width + size_t(column)];
            auto found = heads.find(cell.head);
            if (cell.head == 0 || found == heads.end()) continue;
            const ChannelSlot& head = *found->second;
            GridPixel p;
            p.column = column;
            p.row = row;
            p.head_position = int(head.channel) - 1;
            auto position = [](uint32_t channel) { return channel ? int(channel) - 1 : -1; };
            p.red = position(cell.colour[0]);
            p.green = position(cell.colour[1]);
            p.blue = position(cell.colour[2]);
            p.intensity = position(cell.intensity);
            if (p.intensity >= 0 && (p.intensity == p.red || p.intensity == p.green || p.intensity == p.blue))
                p.intensity = -1;
            p.channel_count = personality_channel_count(head.personality);
            p.channel_defaults.resize(size_t(p.channel_count));
            for (int k = 0; k < p.channel_count; ++k) {
                uint16_t level = 0;
                personality_channel_info(head.personality, uint16_t(k), nullptr, nullptr, nullptr, nullptr, &level,
                                         nullptr, nullptr);
                p.channel_defaults[size_t(k)] = uint8_t(level & 0xff);
            }
            lowest = std::min(lowest, p.head_position);
            highest = std::max(highest, p.head_position);
            out.pixels.push_back(std::move(p));
        }
    out.width = g->width;
    out.height = g->height;
    if (out.pixels.empty()) return ShowGridResult::Loaded;
    // The grid is sent from its lowest universe on: every position moves down to it.
    const int u0 = lowest / 512;
    out.universes = highest / 512 - u0 + 1;
    const int shift = 512 * u0;
    for (GridPixel& p : out.pixels) {
        p.head_position -= shift;
        for (int* c : {&p.red, &p.green, &p.blue, &p.intensity})
            if (*c >= 0) *c -= shift;
    }
    return ShowGridResult::Loaded;
}

}  // namespace

ShowGridResult read_show_grid(const char* path, int grid_number, ShowGrid& grid) {
    grid = ShowGrid{};
    if (!show_tables_ready()) {
        discard_engine_posts();
        return ShowGridResult::CouldNotLoad;
    }
    console_settings.universe_count = 64;
    clear_show_file_tables();
    ShowGridResult result = ShowGridResult::CouldNotLoad;
    if (load_show_file(path, 0) == 1) result = take_grid(grid_number, grid);
    // The server keeps no show: only the grid's cells stay.
    clear_show_file_tables();
    discard_engine_posts();
    return result;
}

}  // namespace ScreenCapture
