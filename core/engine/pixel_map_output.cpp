#include "core/engine/pixel_map_output.h"

#include <algorithm>
#include <cstdlib>

#include "core/engine/engine_levels.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_sound.h"
#include "core/engine/engine_state.h"
#include "core/engine/pixel_map_work.h"

namespace engine {
namespace {

constexpr uint16_t attr_intensity = 0, attr_col1 = 6, attr_col2 = 7, attr_white = 19, attr_amber = 27;
constexpr uint16_t attr_mix[3] = {16, 17, 18};

bool is_green(uint32_t p) { return (p & 0xff) <= 16 && ((p >> 8) & 0xff) >= 240 && ((p >> 16) & 0xff) <= 16; }
bool is_blue(uint32_t p) { return (p & 0xff) <= 16 && ((p >> 8) & 0xff) <= 16 && ((p >> 16) & 0xff) >= 240; }

struct CellWriter {
    uint16_t mode, grid;
    uint32_t source;
    const uint32_t* colours;
    void put(uint32_t channel, uint32_t value) const {
        if (channel) blend_pixel_value(channel, value, mode, grid, source, colours);
    }
};

// The head walk shared by the attribute search and group cells: each channel of the head that
// starts at `first`, while the offsets run on by one.
template <typename Visit>
void walk_head(uint32_t first, Visit visit) {
    for (uint32_t n = first; n <= es.channel_count; ++n) {
        const EngineChannel& c = es.current[n];
        if (n > first && c.head_offset != es.current[n - 1].head_offset + 1) break;
        visit(n, c);
    }
}

}  // namespace

void blend_pixel_value(uint32_t channel, uint32_t value, uint16_t mode, uint16_t grid, uint32_t source_pixel,
                       const uint32_t* colour_channels) {
    EngineChannel* c = channel_at(channel);
    if (!c) return;
    if (c->pixmap_grid == 0) c->flags2 &= uint16_t(~f2_pixmap_mix);
    const uint32_t v = std::min<uint32_t>(value, 0xffff);
    const uint32_t acc = c->pixmap_accumulator;
    uint32_t out = acc;
    switch (mode > 22 ? 0 : mode) {
        case 0: out = (acc + v) & 0xffff; break;
        case 1: out = v > acc ? 0 : acc - v; break;
        case 2: out = std::max(acc, v); break;
        case 3: out = std::min(acc, v); break;
        case 4: out = ((acc > 256 && v > 256) || (acc <= 255 && v <= 255)) ? 0 : std::max(acc, v); break;
        case 5: out = v; break;
        case 6: out = v > 1024 ? v : acc; break;
        case 7: out = v <= 1023 ? 0 : acc; break;
        case 8: out = v > 1024 ? 0 : acc; break;
        case 9: out = is_green(source_pixel) ? acc : v; break;
        case 10: out = is_blue(source_pixel) ? acc : v; break;
        case 11: out = (acc * v) >> 16; break;
        case 12: case 13: case 14: case 15: case 16: case 17: {
            if (!colour_channels || !colour_channels[0] || !colour_channels[1] || !colour_channels[2]) break;
            const EngineChannel* k[3];
            for (int i = 0; i < 3; ++i) {
                k[i] = channel_at(colour_channels[i]);
                if (!k[i]) return;
            }
            const uint32_t a = k[0]->pixmap_accumulator, b = k[1]->pixmap_accumulator, d = k[2]->pixmap_accumulator;
            const uint32_t key = pixel_map_shared().key_colour;
            const uint32_t byte = a > std::max(b, d) ? (key >> 16) & 0xff : (b > a && b > d) ? (key >> 8) & 0xff : key & 0xff;
            out = (acc * byte) >> 8;
            break;
        }
        case 18: out = (acc + v) & 0xffff, c->flags2 |= 0x10; break;
        case 19: out = (acc + v) & 0xffff, c->flags2 |= 0x20; break;
        case 20: out = std::min<uint32_t>(acc + v, 0xffff); break;
        case 21: out = (acc - v) & 0xffff; break;
        case 22: out = (acc + v) & 0xffff, c->flags2 |= 0x30; break;
    }
    c->pixmap_accumulator = uint16_t(out);
    c->pixmap_grid = grid;
    c->flags2 &= uint16_t(~f2_unheld);
    activate_channel(*c);
}

void set_pixel_map_key_colour(uint16_t mode) {
    if (mode < 12 || mode > 16) return;
    const uint8_t* l = audio_band_levels();
    const uint32_t L1 = std::max(l[2], l[3]), L2 = std::max(l[4], l[5]), L3 = std::max(l[6], l[7]);
    static constexpr uint8_t roles[5][3] = {{1, 3, 2}, {3, 1, 2}, {3, 2, 1}, {2, 3, 1}, {2, 1, 3}};
    const uint32_t level[4] = {0, L1, L2, L3};
    const uint32_t r = level[roles[mode - 12][0]], g = level[roles[mode - 12][1]], b = level[roles[mode - 12][2]];
    pixel_map_shared().key_colour = (r > g && r > b) ? 0xff0000 : (g > r && g > b) ? 0x00ff00 : 0x0000ff;
}

uint32_t find_head_attribute_channel(uint32_t channel, uint16_t attribute) {
    const EngineChannel* c = channel_at(channel);
    if (!c) return 0;
    if (!(c->flags & ch_level_not_stored) && c->attribute == attribute) return channel;
    if (c->head_offset >= channel) return 0;
    uint32_t found = 0;
    walk_head(channel - c->head_offset, [&](uint32_t n, const EngineChannel& h) {
        if (!found && !(h.flags & ch_level_not_stored) && h.attribute == attribute) found = n;
    });
    return found;
}

namespace {

void write_plain_cell(const PixelGridCell& cell, uint16_t cm, const CellWriter& w, uint32_t R, uint32_t G, uint32_t B) {
    const uint32_t* k = cell.colour;
    const uint32_t c = cm & ~0x10u;
    const uint32_t T = k[0] ? k[0] : cell.intensity;
    if (cm >= 32) {
        const uint16_t a = uint16_t(cm - 32);
        if (a > 63) return;
        if (!k[0]) return w.put(find_head_attribute_channel(cell.intensity, a), R);
        if (uint32_t n = find_head_attribute_channel(k[0], a)) return w.put(n, R);
        if (a == attr_intensity)
            if (const EngineChannel* f = channel_at(k[0])) w.put(f->partner_channel, R);
        return;
    }
    if (c >= 8 && c <= 15) {
        if (c <= 10) w.put(k[0], R), w.put(k[1], G), w.put(k[2], B);
        const int64_t g2 = G <= 32768 ? 2 * int64_t(G) : 131072 - 2 * int64_t(G);
        const uint32_t amber = uint32_t(std::max<int64_t>(0, g2 + R - B - 65536));
        const int64_t wv = int64_t(R + G + B) / 3 - std::abs(int64_t(R) - G) - 2 * std::abs(int64_t(R) - B);
        const uint32_t whitev = uint32_t(std::max<int64_t>(0, wv));
        switch (c) {
            case 8: w.put(find_head_attribute_channel(T, attr_amber), amber); break;
            case 9:
                w.put(find_head_attribute_channel(T, attr_amber), amber);
                w.put(find_head_attribute_channel(T, attr_white), whitev);
                break;
            case 10: w.put(find_head_attribute_channel(T, attr_white), whitev); break;
            case 11: w.put(find_head_attribute_channel(T, attr_amber), R); break;
            case 12: w.put(find_head_attribute_channel(T, attr_white), R); break;
            case 13: w.put(find_head_attribute_channel(T, attr_col1), R); break;
            case 14: w.put(find_head_attribute_channel(T, attr_col2), R); break;
            default: break;
        }
        return;
    }
    if (c == 7) {
        if (cell.intensity && !(cell.flags & pixel_cell_no_intensity)) return w.put(cell.intensity, R);
        if (const EngineChannel* f = k[0] ? channel_at(k[0]) : nullptr) w.put(f->partner_channel, R);
        return;
    }
    if (!k[0]) {
        if (!k[1] && !k[2]) {
            if (!(cell.flags & pixel_cell_no_intensity)) w.put(cell.intensity, R);
        } else {
            w.put(k[1], G), w.put(k[2], B);
        }
        return;
    }
    w.put(k[0], R), w.put(k[1], G), w.put(k[2], B);
}

void write_group_cell(const PixelGridCell& cell, const CellWriter& w, uint32_t R, uint32_t G, uint32_t B) {
    if (cell.head < 1 || cell.head > 5000) return;
    const EngineGroupCopy* g = engine_group_copy(uint16_t(cell.head));
    if (!g) return;
    const uint32_t mix[3] = {R, G, B};
    for (uint32_t m = 0; m < g->member_count; ++m) {
        bool coloured = false;
        uint32_t intensity = 0;
        walk_head(g->members[m], [&](uint32_t n, const EngineChannel& h) {
            if (h.flags & ch_level_not_stored) return;
            for (int i = 0; i < 3; ++i)
                if (h.attribute == attr_mix[i]) w.put(n, mix[i]), coloured = true;
            if (h.attribute == attr_intensity) intensity = n;
        });
        if (!coloured && intensity) w.put(intensity, R);
    }
}

}  // namespace

void output_pixel_map_cells(const PixelGridView& grid, const uint32_t* layer, const uint32_t* sources,
                            uint16_t cell_mode, uint16_t blend_mode) {
    if (!grid.cells) return;
    const uint32_t count = uint32_t(grid.width) * grid.height;
    const bool groups = grid.flags & pixel_grid_of_groups;
    for (uint32_t i = 0; i < count; ++i) {
        const PixelGridCell& cell = grid.cells[i];
        if (!cell.head) continue;
        const uint32_t p = layer[i];
        const uint32_t R = ((p >> 16) & 0xff) * 256, G = ((p >> 8) & 0xff) * 256, B = (p & 0xff) * 256;
        const CellWriter w{blend_mode, grid.number, sources[i], cell.colour};
        if (groups || (cell.flags & pixel_cell_group)) write_group_cell(cell, w, R, G, B);
        else write_plain_cell(cell, cell_mode, w, R, G, B);
    }
}

}  // namespace engine
