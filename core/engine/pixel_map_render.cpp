#include "core/engine/pixel_map_render.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_state.h"
#include "core/engine/engine_walk_team.h"
#include "core/engine/pixel_map_effects.h"
#include "core/engine/pixel_map_fx.h"
#include "core/engine/pixel_map_output.h"
#include "core/engine/pixel_map_pictures.h"
#include "core/engine/pixel_map_shapes.h"
#include "core/engine/pixel_map_text.h"
#include "core/engine/pixel_map_work.h"
#include "core/platform/clock.h"

namespace engine {
namespace {

PixelMapWork live_work[pixmap_instance_count];
std::vector<uint32_t> live_frame_copy;   // the live frame being drawn, in the pictures' order
PixelMapWork preview_work[pixmap_instance_count];
PixelMapShared shared;

constexpr uint32_t masters_not_level = 0x8000000;

using Params = PixelMapParams;

uint16_t value8(uint32_t control, uint32_t offset) {
    const EngineChannel* c = channel_at(control + offset);
    return c ? uint16_t(c->level() >> 8) : 0;
}
uint16_t value16(uint32_t control, uint32_t offset) {
    return uint16_t(value8(control, offset) << 8 | value8(control, offset + 1));
}

// A head-driven instance's parameters from its head's channels; false when the head is no pixel map.
bool head_parameters(uint32_t control, Params& p, PixelMapWork& w) {
    const EngineChannel* c = channel_at(control);
    if (!c || !(c->flags() & (ch_pixmap_a | ch_pixmap_b))) return false;
    p.intensity = value8(control, 0);
    for (int i = 0; i < 3; ++i) p.tint[i] = value8(control, 1 + i);
    p.x_pos = value16(control, 4), p.y_pos = value16(control, 6);
    p.x_zoom = value16(control, 8), p.y_zoom = value16(control, 10);
    p.rotation = value16(control, 12), p.rotation_speed = value16(control, 14);
    p.tiling = value8(control, 16), p.bank = value8(control, 17), p.number = value8(control, 18);
    p.text_a = value16(control, 19), p.text_b = value16(control, 23);
    p.text_flags[0] = uint8_t(value8(control, 21)), p.text_speed[0] = uint8_t(value8(control, 22));
    p.text_flags[1] = uint8_t(value8(control, 25)), p.text_speed[1] = uint8_t(value8(control, 26));
    p.blend = value8(control, 27), p.cell_mode = value8(control, 28), p.grid = value8(control, 29);
    p.strobe = value8(control, 30), p.border = value8(control, 31);
    if (c->flags() & ch_pixmap_b) {
        p.effect = value8(control, 32), p.p1 = value8(control, 33), p.p2 = value8(control, 34), p.p3 = value8(control, 35);
        if (!(c->flags() & ch_pixmap_a))
            p.effect_mode = value8(control, 36), p.movie_speed = value8(control, 37), p.colour_mode = value8(control, 39);
    }
    const EngineChannel* forty = channel_at(control + 40);
    if (forty && forty->head_offset == 40) {
        VolumeParams& v = p.volume;
        v.intensity = uint8_t(value8(control, 0));
        v.depth = uint8_t(value8(control, 40)), v.decay = uint8_t(value8(control, 41));
        v.density = uint8_t(value8(control, 43)), v.spread = uint8_t(value8(control, 44));
        v.fixed_decay = uint8_t(value8(control, 47)), v.hue = value16(control, 48);
        v.saturation = uint8_t(value8(control, 50)), v.brightness = uint8_t(value8(control, 51));
        v.mode = uint8_t(value8(control, 56));
        p.volume_mode = v.mode;
    }
    w.playback_rate = 256;
    w.channel_rate = 256;
    if (const EngineChannel* rate = channel_at(control + 33)) {
        const EnginePlayback* pb = rate->source(0).playback;
        if (pb && pb->stack && !(pb->stack->options.option_a & masters_not_level)) w.playback_rate = pb->fx_rate;
        w.channel_rate = rate->fx_rate_scaler;
    }
    return true;
}

void size_shared() {
    const uint32_t cap = es.universe_capacity * universe_size;
    if (shared.capacity == cap) return;
    for (std::vector<uint32_t>& c : shared.capture) c.assign(cap, 0);
    shared.capacity = cap;
}

void size_scratch(PixelMapScratch& s) {
    const uint32_t cap = shared.capacity;
    if (s.capacity == cap) return;
    s.layer.assign(cap, 0);
    s.cell_source.assign(cap, 0);
    s.crossfade_pixels.assign(cap, 0);
    s.scaled_source_pixels.assign(cap, 0);
    s.column_vector.assign(cap, 0);
    s.row_vector.assign(cap, 0);
    s.preview_column.assign(cap, 0);
    s.capacity = cap;
}

void size_work(PixelMapWork& w) {
    if (w.a_pixels.size() == shared.capacity) return;
    w.a_pixels.assign(shared.capacity, 0);
    w.b_pixels.assign(shared.capacity, 0);
    w.a.pixels = w.a_pixels.data();
    w.b.pixels = w.b_pixels.data();
}

bool picture_shown_elsewhere(const PixelMapWork& self, uint32_t index) {
    for (const PixelMapInstance* r = es.render_list; r; r = r->render_next) {
        const PixelMapWork& o = pixel_map_work(*r);
        if (&o != &self && o.current_picture == index) return true;
    }
    for (const PixelMapWork& o : preview_work)
        if (&o != &self && o.current_picture == index) return true;
    return false;
}

// The frame of a GIF or movie to show this step: the shown frame's time runs at speed m / 128
// (times the playback and channel rates) and moves on when it passes the frame's length.
uint32_t advance_media_frame(PixelMapWork& w, const PixelPicture& pic, uint16_t m, uint32_t rate_percent) {
    if (pic.frame_count <= 1 || m == 0) return std::min<uint32_t>(w.frame_counter, pic.frame_count - 1);
    if (w.frame_counter >= pic.frame_count) w.frame_counter = 0;
    // Milliseconds x 128 of one engine step at this speed.
    w.media_ms += 30u * m * rate_percent / 100;
    for (int guard = 0; guard < int(pic.frame_count); ++guard) {
        const uint32_t ms = pic.frame_ms.empty() ? 40 : std::max<uint16_t>(pic.frame_ms[w.frame_counter], 10);
        if (w.media_ms < ms * 128) break;
        w.media_ms -= ms * 128;
        w.frame_counter = (w.frame_counter + 1) % pic.frame_count;
    }
    return w.frame_counter;
}

// The place in memory of movie frame counter when the movie is longer than its buffer: the half
// just left is refilled with the frames after the other half, so the GUI side reads ahead while
// this one is shown. A counter in neither half asks for the frames from it.
uint32_t buffered_movie_offset(PixelMapWork& w, const PixelPicture& pic, uint32_t counter) {
    const uint32_t held = pic.frames_in_memory();
    const uint32_t h = held / 2, a = pic.first_half_frame, c = pic.second_half_frame;
    auto from = [&](uint32_t frame) { return frame < pic.frame_count ? frame : 0; };
    uint32_t offset = 0;
    if (counter >= a && counter < a + h) {
        offset = counter - a;
        if (w.streaming_half == 1) request_pixel_picture(pic.index, 0, picture_load_frames, from(a + h), 1);
        w.streaming_half = 0;
    } else if (counter >= c && counter < c + held - h) {
        offset = counter + h - c;
        if (w.streaming_half == 0) request_pixel_picture(pic.index, 0, picture_load_frames, from(c + held - h), 0);
        w.streaming_half = 1;
    } else {
        request_pixel_picture(pic.index, 0, picture_load_frames, counter + h < pic.frame_count ? counter : 0, 0);
        w.streaming_half = 1;
    }
    return offset < held ? offset : 0;
}

uint32_t rate_percent(const PixelMapWork& w) {
    uint32_t r = 100;
    if (w.playback_rate != 256) r = r * w.playback_rate / 256;
    if (w.channel_rate != 256) r = r * w.channel_rate / 256;
    return r;
}

void close_gif(PixelMapWork& w) {
    w.gif_shown = 0;
    w.media_ms = 0;
    w.frame_counter = 0;
}

// Draws a prepared GIF frame into image A at tile size (nearest, aspect ignored); false while the
// GIF is not here.
void draw_gif_frame(PixelMapWork& w, const PixelPicture* gif, uint16_t columns, uint16_t rows, uint32_t frame) {
    w.a.columns = columns;
    w.a.rows = rows;
    if (!gif) {
        std::fill(w.a.pixels, w.a.pixels + size_t(columns) * rows, 0u);
        return;
    }
    PixelMapImage src{gif->height, gif->width, const_cast<uint32_t*>(gif->frame(frame))};
    scale_image_nearest(src, w.a);
}

uint32_t colour_mode_pixel(uint32_t k, uint32_t R, uint32_t G, uint32_t B) {
    auto hi = [](uint32_t v) { return (v >> 8) & 0xff; };
    auto inv = [](uint32_t v) { return (65535 - v) & 0xffff; };
    const uint32_t S3 = (R + G + B) / 3;
    uint32_t r = R, g = G, b = B;
    switch (k > 19 ? 0 : k) {
        case 0: break;
        case 1: r = inv(R), g = inv(G), b = inv(B); break;
        case 2: case 5: r = G, g = B, b = R; break;
        case 3: r = B, g = R, b = G; break;
        case 4: r = B, g = G, b = R; break;
        case 6: r = R, g = B, b = G; break;
        case 7: r = inv(R); break;
        case 8: g = inv(G); break;
        case 9: b = inv(B); break;
        case 10: case 11: {
            const bool red = R > G && R > B, blue = !red && B > R && B > G;
            r = red ? R : 0, b = blue ? B : 0, g = (!red && !blue) ? G : 0;
            if (k == 11) {
                if (r) r = 0xff00;
                if (g) g = 0xff00;
                if (b) b = 0xff00;
            }
            break;
        }
        case 12: r = g = b = S3; break;
        case 13: r = g = b = inv(S3); break;
        case 14: r = S3, g = b = 0; break;
        case 15: g = S3, r = b = 0; break;
        case 16: b = S3, r = g = 0; break;
        case 17: r = 0, g = b = S3; break;
        case 18: g = 0, r = b = S3; break;
        case 19: b = 0, r = g = S3; break;
    }
    return hi(r) << 16 | hi(g) << 8 | hi(b);
}

struct Geometry {
    int W, H, tw, th, cx, cy, ew, eh;
    bool wrap;
};

Geometry tiling_geometry(const PixelGridView& g, uint16_t mode) {
    Geometry t{g.width, g.height, g.width, g.height, 0, 0, 0, 0, false};
    if (mode == 2 && g.element_width && g.element_height) {
        t.tw = g.element_width, t.th = g.element_height, t.wrap = true;
    } else if (mode >= 17 && mode <= 63) {
        const int n = (mode & 15) + 1;
        if (mode <= 47) t.tw = std::max(t.W / n, 1);
        if (mode >= 32) t.th = std::max(t.H / n, 1);
        t.wrap = true;
    }
    t.cx = (t.tw - 1) / 2, t.cy = (t.th - 1) / 2;
    t.ew = t.tw + (t.tw & 1), t.eh = t.th + (t.th & 1);
    return t;
}

int32_t round_rotated(int64_t v) {
    int64_t q = v >= 0 ? v / 256 : -((-v + 255) / 256);
    if (v >= 0 && v % 256 >= 128) ++q;
    return int32_t(q);
}

// Cell mode filters: which tile coordinates a cell mode keeps.
inline bool cell_kept(uint16_t mode, int tx, int ty) {
    switch (mode) {
        case 1: return !(tx & 1);
        case 2: return tx & 1;
        case 3: return !(ty & 1);
        case 4: return ty & 1;
        case 5: return (tx ^ ty) & 1;
        case 6: return !((tx ^ ty) & 1);
        default: return true;
    }
}

void sample_cells(PixelMapWork& w, PixelMapScratch& s, const PixelGridView& g, const Geometry& t, const Params& p,
                  const PixelMapImage* src, const uint16_t tint[3]) {
    const int W = t.W, H = t.H;
    uint32_t* layer = s.layer.data();
    uint32_t* sources = s.cell_source.data();
    std::fill(layer, layer + size_t(W) * H, 0u);
    const int scols = src ? src->columns : 0, srows = src ? src->rows : 0;
    const uint32_t* spix = src ? src->pixels : nullptr;
    auto zoom_word = [](uint16_t v) {
        const uint32_t c = v >> 8;
        uint32_t z = c == 0 ? 65535 : (65536 - 256 * c) & 0xffff;
        if (z > 32768) z = (9 * z) & 0xffff;
        return int64_t(z);
    };
    const int64_t xz = zoom_word(p.x_zoom), yz = zoom_word(p.y_zoom);
    const int ox = int(((32768 - int64_t(p.x_pos)) * t.tw) >> 15), oy = int(((32768 - int64_t(p.y_pos)) * t.th) >> 15);
    const int bx = (t.tw * p.border) >> 9, by = (t.th * p.border) >> 9;
    const int mx = (t.tw - scols) / 2, my = (t.th - srows) / 2;
    const bool rotate = p.rotation >= 256 || p.rotation_speed != 0;
    const int a = p.rotation_speed != 0 ? w.angle : (p.rotation >> 8);
    const bool fit = p.cell_mode >= 16 && p.cell_mode <= 31;
    const bool clamp = p.tiling == 1 && scols && srows;
    const bool invertible = (p.cell_mode & 15) != 7 && p.cell_mode < 32;
    w.preview_columns = uint16_t(std::min(W, 60));
    w.preview_rows = uint16_t(std::min(H, 40));
    // Capturing for a volume samples empty cells too; the capture starts clear.
    const int capture_slot = volume_capture_slot(uint8_t(p.volume_mode));
    const bool sample_empty = capture_slot >= 0 && g.layers >= 2;
    if (sample_empty) {
        shared.volume_mark = true;
    } else if (shared.volume_mark) {
        std::fill(std::begin(w.preview), std::end(w.preview), 0u);
        shared.volume_mark = false;
    }
    uint32_t* capture = capture_slot >= 0 ? shared.capture[capture_slot].data() : nullptr;
    if (capture) std::fill(capture, capture + size_t(W) * H, 0u);

    // The source vector of each tile column and row: zoom, fit and the 15-bit shift.
    int32_t* vxs = s.column_vector.data();
    int32_t* vys = s.row_vector.data();
    for (int tx = 0; tx < t.tw; ++tx) {
        int64_t vx = xz * (tx + ox - t.cx);
        if (fit && t.tw != scols) vx = vx * scols / t.ew;
        vxs[tx] = int32_t(vx >> 15);
    }
    for (int ty = 0; ty < t.th; ++ty) {
        int64_t vy = yz * (ty + oy - t.cy);
        if (fit && t.th != srows) vy = vy * srows / t.eh;
        vys[ty] = int32_t(vy >> 15);
    }
    // The preview column of each tile column.
    uint16_t* pcols = s.preview_column.data();
    for (int tx = 0; tx < t.tw; ++tx) pcols[tx] = uint16_t(W > 60 ? tx * 60 / W : tx);
    const bool plain = !rotate && !clamp && !p.border && (p.cell_mode == 0 || p.cell_mode > 6);
    // The common case, untiled plain cells in colour mode 0 without capture, takes a tight row
    // loop: the tinted high byte of every component value is looked up, straight or inverted.
    const bool fast = plain && !t.wrap && p.colour_mode == 0 && !capture;
    uint8_t tinted[2][3][256];
    if (fast)
        for (int k = 0; k < 3; ++k)
            for (uint32_t v = 0; v < 256; ++v) {
                const uint32_t P = 2 * v * tint[k];
                tinted[0][k][v] = uint8_t((P >> 8) & 0xff);
                tinted[1][k][v] = uint8_t(((65535 - P) >> 8) & 0xff);
            }
    for (int y = 0; y < H; ++y) {
        const int ty = t.wrap ? y % t.th : y;
        const int py = H > 40 ? ty * 40 / H : ty;
        const int32_t vy = vys[ty];
        const PixelGridCell* row = g.cells + size_t(y) * W;
        uint32_t* layer_row = layer + size_t(y) * W;
        uint32_t* source_row = sources + size_t(y) * W;
        uint32_t* preview_row = py < 40 ? w.preview + py * w.preview_columns : nullptr;
        // Without rotation a row of cells reads one source row.
        const int64_t plain_sy = int64_t(vy) + t.cy - my;
        const uint32_t* srow = (spix && plain_sy >= 0 && plain_sy < srows) ? spix + plain_sy * scols : nullptr;
        if (fast) {
            const int64_t shift = int64_t(t.cx) - mx;
            for (int x = 0; x < W; ++x) {
                const PixelGridCell& cell = row[x];
                if (!cell.head) continue;
                const int64_t sx = int64_t(vxs[x]) + shift;
                const uint32_t px = (srow && sx >= 0 && sx < scols) ? srow[sx] : 0;
                source_row[x] = px;
                const int k = invertible && cell.colour[1] && !(cell.flags & pixel_cell_rgb_head);
                const uint32_t out = uint32_t(tinted[k][0][px & 0xff]) << 16 |
                                     uint32_t(tinted[k][1][(px >> 8) & 0xff]) << 8 | tinted[k][2][(px >> 16) & 0xff];
                if (preview_row && pcols[x] < 60) preview_row[pcols[x]] = out;
                layer_row[x] = out;
            }
            continue;
        }
        for (int x = 0, tx = 0; x < W; ++x, tx = (t.wrap && tx + 1 == t.tw) ? 0 : tx + 1) {
            const PixelGridCell& cell = row[x];
            if (!cell.head && !sample_empty) continue;
            uint32_t px;
            if (plain) {
                const int64_t sx = int64_t(vxs[tx]) + t.cx - mx;
                px = (srow && sx >= 0 && sx < scols) ? srow[sx] : 0;
            } else {
                if (!cell_kept(p.cell_mode, tx, ty)) continue;
                if (p.border && (tx <= bx || tx >= t.tw - 1 - bx || ty <= by || ty >= t.th - 1 - by)) continue;
                int64_t rx = vxs[tx], ry = vy;
                if (rotate) {
                    const int64_t vx0 = rx;
                    rx = round_rotated(w.cosine_table[a] * vx0 - w.sine_table[a] * vy);
                    ry = round_rotated(w.sine_table[a] * vx0 + w.cosine_table[a] * vy);
                }
                int64_t sx = rx + t.cx - mx, sy = ry + t.cy - my;
                if (clamp) sx = std::clamp<int64_t>(sx, 0, scols - 1), sy = std::clamp<int64_t>(sy, 0, srows - 1);
                px = (spix && sx >= 0 && sy >= 0 && sx < scols && sy < srows) ? spix[sy * scols + sx] : 0;
            }
            source_row[x] = px;
            uint32_t P0 = 2 * (px & 0xff) * tint[0], P1 = 2 * ((px >> 8) & 0xff) * tint[1],
                     P2 = 2 * ((px >> 16) & 0xff) * tint[2];
            if (invertible && cell.colour[1] && !(cell.flags & pixel_cell_rgb_head))
                P0 = 65535 - P0, P1 = 65535 - P1, P2 = 65535 - P2;
            const uint32_t out = p.colour_mode == 0
                                     ? ((P0 >> 8) & 0xff) << 16 | ((P1 >> 8) & 0xff) << 8 | ((P2 >> 8) & 0xff)
                                     : colour_mode_pixel(p.colour_mode, P0, P1, P2);
            if (preview_row && pcols[tx] < 60) preview_row[pcols[tx]] = out;
            layer_row[x] = out;
            if (capture) capture[size_t(y) * W + x] = out;
        }
    }
}

// A text's step this tick from its speed: up to 128 one step once 128 - s ticks have passed,
// above 128 s - 128 steps every tick.
uint16_t text_step(uint32_t& tick, uint8_t speed, uint32_t now) {
    if (speed > 128) return uint16_t(speed - 128);
    if (speed != 0 && now - tick > 128u - speed) {
        tick = now;
        return 1;
    }
    return 0;
}

// Draws texts A and B at the grid's size when a text, its string or its flags changed or a text
// moved (every step into the layer image, which sampling overwrites).
void draw_two_texts(PixelMapWork& w, const Params& p, const PixelGridView& g, PixelMapImage& target, uint32_t now,
                bool every_step) {
    const uint16_t numbers[2] = {p.text_a, p.text_b};
    const char* strings[2] = {nullptr, nullptr};
    uint16_t moves[2] = {0, 0};
    bool changed = every_step || target.columns != g.width || target.rows != g.height;
    for (int k = 0; k < 2; ++k) {
        moves[k] = text_step(w.text_tick[k], p.text_speed[k], now);
        uint32_t generation = 0;
        if (numbers[k] != 0 && numbers[k] <= max_pixel_text) strings[k] = pixel_text(numbers[k], &generation);
        if (numbers[k] != w.text_number[k] || generation != w.text_generation[k]) {
            w.text_position[k] = 0;
            w.text_number[k] = numbers[k];
            w.text_generation[k] = generation;
            changed = true;
        }
        if (p.text_flags[k] != w.text_flags[k]) w.text_flags[k] = p.text_flags[k], changed = true;
        if (moves[k]) changed = true;
    }
    if (!changed) return;
    target.columns = g.width;
    target.rows = g.height;
    std::fill(target.pixels, target.pixels + size_t(g.width) * g.height, 0u);
    bool drawn = true;
    for (int k = 0; k < 2; ++k) {
        if (numbers[k] > max_pixel_text) drawn = false;
        else if (numbers[k] && !draw_scrolling_text(target, w.text_position[k], strings[k], moves[k], p.text_flags[k]))
            drawn = false;
    }
    // A missing font: both texts are tried again next step.
    if (!drawn) w.text_number[0] = w.text_number[1] = 0;
}

// The grids a shared pass holds open from its first render to its last channel write (a layered
// grid's further layers are not among them: such a pass runs in order on the engine thread).
struct HeldGrid {
    uint16_t number;
    bool open;
    PixelGridView view;
};
std::vector<HeldGrid> held_grids;

const PixelGridView* held_grid(uint32_t number) {
    for (const HeldGrid& h : held_grids)
        if (h.number == number) return h.open ? &h.view : nullptr;
    return nullptr;
}

// Opens each grid once, however many instances play on it, the lowest number first as every
// other holder of two grid locks takes them.
void hold_grids(std::vector<uint16_t>& numbers) {
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (uint16_t n : numbers) {
        HeldGrid h{n, false, {}};
        h.open = engine_hooks().open_pixel_grid(n, &h.view);
        held_grids.push_back(h);
    }
}

void release_held_grids() {
    for (const HeldGrid& h : held_grids)
        if (h.open) engine_hooks().close_pixel_grid(h.number);
    held_grids.clear();
}

// Layer l of a layered grid is grid g + l (the last grid number is 5100), read under its own
// lock; its cell i takes pixel i of g's image, so a layer of another size gets the cells both
// have. A missing layer is skipped; g's group cells have no layers.
void write_layer(const Params& p, const PixelGridView& g, uint32_t l, const uint32_t* pixels, const uint32_t* sources) {
    constexpr uint32_t last_grid_number = 5100;
    const uint32_t number = uint32_t(g.number) + l;
    PixelGridView layer;
    if (number > last_grid_number || !engine_hooks().open_pixel_grid(uint16_t(number), &layer)) return;
    output_pixel_map_layer_cells(g, layer, pixels, sources, p.cell_mode, p.blend);
    engine_hooks().close_pixel_grid(uint16_t(number));
}

// The volume image of the layer image, written layer by layer: layer l is grid g + l, of the
// same size, read under its own lock.
void write_volume(PixelMapWork& w, const Params& p, const PixelGridView& g, uint32_t now, const uint32_t* layer,
                  const uint32_t* sources) {
    const uint32_t plane = uint32_t(g.width) * g.height, Z = g.layers;
    const size_t need = std::max<size_t>(shared.capacity, size_t(plane) * Z);
    if (shared.volume.size() != need) shared.volume.assign(need, 0);
    VolumeCaptures captures;
    for (int k = 0; k < 2; ++k)
        if (shared.capture_grid[k]) captures.image[k] = shared.capture[k].data();
    run_volume_effect(p.volume, layer, g.width, g.height, Z, captures, w.volume, now, shared.volume.data());
    // Group cells take the layer image: a group has no layers.
    output_pixel_map_cells(g, shared.volume.data(), sources, p.cell_mode, p.blend, UINT32_MAX, layer);
    for (uint32_t l = 1; l < Z; ++l) write_layer(p, g, l, shared.volume.data() + size_t(l) * plane, sources);
}

// What a render leaves for the channel writes.
enum class Drawn : uint8_t {
    nothing,    // dark, or its source is not here
    captured,   // sampled for a volume: no channels of its own
    volume,     // the volume image of the sampled grid
    flat,       // the sampled grid on every layer
};

// The channel writes of a render, from its sampled grid and source pixels.
void write_drawn(PixelMapWork& w, const Params& p, const PixelGridView& g, Drawn drawn, const uint32_t* layer,
                 const uint32_t* sources) {
    if (drawn == Drawn::nothing) return;
    set_pixel_map_key_colour(p.blend);
    if (drawn == Drawn::volume) {
        write_volume(w, p, g, engine_tick.load(std::memory_order_relaxed), layer, sources);
    } else if (drawn == Drawn::flat) {
        output_pixel_map_cells(g, layer, sources, p.cell_mode, p.blend);
        // A flat picture on a layered grid of heads lights every layer alike.
        for (uint32_t l = 1; l < g.layers; ++l) write_layer(p, g, l, layer, sources);
    }
}

Drawn render_with_grid(PixelMapInstance& r, PixelMapWork& w, PixelMapScratch& s, Params& p, const PixelGridView& g) {
    size_work(w);
    const uint32_t now = engine_tick.load(std::memory_order_relaxed);
    // Picture index and media id.
    uint32_t index = 0, media_id = 0;
    const uint16_t b = p.bank, n = p.number;
    if (b >= 1 && b <= 63) index = (b - 1u) * 256 + n;
    else if (b >= 64 && b <= 127) index = (b - 64u) * 256 + n + 1024;
    else if (b >= 128) index = r.number, media_id = uint32_t(b) << 24 | n;
    uint16_t tint[3];
    for (int k = 0; k < 3; ++k) tint[k] = uint16_t(p.tint[k] * p.intensity >> 8);

    // Strobe: alternately dark and lit for 256 - s ticks each.
    if (p.strobe) {
        if (now - w.strobe_tick > 255u - p.strobe) {
            w.strobe_tick = now;
            w.strobe_dark ^= 1;
            if (w.strobe_dark) return Drawn::nothing;
        }
        if (w.strobe_dark) return Drawn::nothing;
    }

    const Geometry t = tiling_geometry(g, p.tiling);
    if (!w.tables_built || p.tiling != w.last_tiling) {
        prepare_rotation_tables(w);
        w.last_tiling = int16_t(p.tiling);
    }

    PixelMapImage picture_view, shape_view, text_view;
    const PixelMapImage* src = nullptr;
    const bool text = p.text_a || p.text_b;
    const bool texts_kept = w.text_shown;
    w.text_shown = text;
    if (!text && b != 0) {
        if (index != w.current_picture) {
            w.frame_counter = 0;
            w.media_ms = 0;
            w.streaming_half = 0;
            const PixelPicture* old = pixel_picture(w.current_picture);
            if (old && old->frame_count > 1 && w.current_picture >= 1024 && w.current_picture <= 2048 &&
                !picture_shown_elsewhere(w, w.current_picture))
                drop_pixel_picture(w.current_picture);
        }
        if (index > 2048) {
            if (b >= 68 && b <= 71) {
                // Animated GIF: prepared beside the engine with every frame decoded.
                const PixelPicture* gif = pixel_picture(index);
                if (index != w.current_picture || b != w.last_bank) close_gif(w);
                w.current_picture = index;
                if (!gif) request_pixel_picture(index, 0);
                const uint32_t frame = gif ? advance_media_frame(w, *gif, p.movie_speed, rate_percent(w)) : 0;
                if (gif) w.gif_shown = index;
                draw_gif_frame(w, gif, uint16_t(t.tw), uint16_t(t.th), frame);
                src = &w.a;
            } else if (b == 126) {
                // A clock, restarted when its code changes or it is selected again.
                const int64_t now_s = platform::wall_time_s();
                if (int16_t(p.number) != w.last_shape || w.last_bank != 126) {
                    w.clock_start = now_s;
                    w.last_shape = int16_t(p.number);
                }
                w.current_picture = index;
                draw_date_time(w.a, uint16_t(t.tw), uint16_t(t.th), p.number, w.clock_start, now_s);
                src = &w.a;
            } else if (b == 127 && p.number >= 6 && p.number <= 55) {
                // A media server's live picture: number 6 is the first entry of the server table.
                w.current_picture = index;
                uint16_t width = g.width, height = g.height;
                uint32_t* pixels = engine_hooks().media_live_pixels(int(p.number) - 6, &width, &height);
                if (!pixels || width == 0 || height == 0) {
                    w.last_bank = int16_t(b);
                    return Drawn::nothing;
                }
                // Into the pictures' order: red in the low byte.
                for (size_t i = 0, n = size_t(width) * height; i < n; ++i) {
                    const uint32_t v = pixels[i];
                    pixels[i] = (v & 0xff00ff00u) | (v >> 16 & 0xffu) | (v & 0xffu) << 16;
                }
                picture_view = PixelMapImage{height, width, pixels};
                src = &picture_view;
            } else if (b == 127 && p.number >= 1 && p.number <= 5) {
                // A live frame streamed to the console: slot number - 1 of the network receiver.
                w.current_picture = index;
                uint16_t width = 0, height = 0;
                const uint32_t* frame = engine_hooks().poll_live_frames(int(p.number) - 1, &width, &height);
                if (!frame || width == 0 || height == 0) {
                    w.last_bank = int16_t(b);
                    return Drawn::nothing;
                }
                // Into the pictures' order (red in the low byte) in a copy: the slot keeps its
                // picture until the next frame arrives.
                live_frame_copy.resize(size_t(width) * height);
                for (size_t i = 0; i < live_frame_copy.size(); ++i) {
                    const uint32_t v = frame[i];
                    live_frame_copy[i] = (v & 0xff00ff00u) | (v >> 16 & 0xffu) | (v & 0xffu) << 16;
                }
                picture_view = PixelMapImage{height, width, live_frame_copy.data()};
                src = &picture_view;
            } else {
                w.last_bank = int16_t(b);
                return Drawn::nothing;
            }
        } else {
            const PixelPicture* pic = pixel_picture(index);
            if (!pic || (media_id && media_id != w.last_media_id)) {
                // Another media item's icon: a picture holding frames goes first.
                if (pic && pic->frame_count > 1) drop_pixel_picture(index);
                request_pixel_picture(index, media_id);
                w.current_picture = index;
                w.last_media_id = media_id;
                return Drawn::nothing;
            }
            w.current_picture = index;
            const bool streamed = pic->frames_in_memory() < pic->frame_count;
            uint32_t frame = 0;
            const uint32_t* shown = nullptr;
            if (b >= 64 && b <= 67 && pic->frame_ms.empty()) {
                // A bitmap movie: frame by engine tick at the movie speed.
                if (p.movie_speed) {
                    if (w.frame_counter >= pic->frame_count) w.frame_counter = 0;
                    frame = streamed ? buffered_movie_offset(w, *pic, w.frame_counter) : w.frame_counter;
                    if (frame >= pic->frames_in_memory()) frame = 0;
                }
                const PixelMapImage frame_image{pic->height, pic->width, const_cast<uint32_t*>(pic->frame(frame))};
                shown = advance_frame_counter(frame_image, frame_image.pixels, w, p.movie_speed);
                if (w.frame_counter >= pic->frame_count) {
                    w.frame_counter -= pic->frame_count;
                    if (w.frame_counter >= pic->frame_count) w.frame_counter = 0;
                }
            } else if (b >= 64 && b <= 67) {
                // A decoded movie at its own frame rate.
                frame = advance_media_frame(w, *pic, p.movie_speed, rate_percent(w));
                if (streamed) frame = buffered_movie_offset(w, *pic, frame);
            }
            picture_view = PixelMapImage{pic->height, pic->width, const_cast<uint32_t*>(shown ? shown : pic->frame(frame))};
            src = &picture_view;
        }
    } else if (!text) {
        // A shape, redrawn when its code changes.
        const bool into_layer = p.effect != 0;
        if (into_layer) w.last_shape = -1;
        PixelMapImage layer_image{0, 0, s.layer.data()};
        PixelMapImage& target = into_layer ? layer_image : w.a;
        if (into_layer || p.number != w.last_shape || w.last_bank != 0 || w.a.columns != t.tw || w.a.rows != t.th) {
            if (!into_layer) w.last_shape = int16_t(p.number);
            draw_shape(target, uint16_t(t.tw), uint16_t(t.th), p.number);
        }
        shape_view = target;
        src = &shape_view;
    } else {
        // Two scrolling texts over the whole grid; into the layer image under an effect.
        const bool into_layer = p.effect != 0;
        PixelMapImage layer_image{0, 0, s.layer.data()};
        PixelMapImage& target = into_layer ? layer_image : w.a;
        draw_two_texts(w, p, g, target, now, into_layer || !texts_kept);
        text_view = target;
        src = &text_view;
        w.last_shape = -1;
    }

    // Effect stage.
    if (p.effect != 0) {
        if (p.effect != w.last_effect) {
            w.step = w.step2 = 0;
            std::memset(w.effect_state, 0, sizeof w.effect_state);
            w.last_effect = p.effect;
        }
        const EffectCall call{src,           p.effect,      p.p1,     p.p2,     p.p3,       p.effect_mode,
                              uint16_t(t.tw), uint16_t(t.th), &tint[0], &tint[1], &tint[2], p.intensity};
        if (const PixelMapImage* e = render_generated_effect(w, call)) src = e;
    } else if (w.last_effect != 0) {
        w.last_effect = 0;
        w.last_shape = -1;
    }

    // Rotation step.
    if (const uint16_t v = p.rotation_speed >> 8) {
        const int dir = p.rotation <= 32768 ? 1 : -1;
        if (v <= 128) {
            if (now - w.rotation_tick > 128u - v) w.angle = uint16_t((w.angle + dir) & 255), w.rotation_tick = now;
        } else {
            w.angle = uint16_t((w.angle + dir * int(v - 128)) & 255), w.rotation_tick = now;
        }
    }
    w.last_bank = int16_t(b);

    sample_cells(w, s, g, t, p, src, tint);
    if (const int slot = volume_capture_slot(uint8_t(p.volume_mode)); slot >= 0) {
        shared.capture_grid[slot] = g.number;
        return Drawn::captured;
    }
    return g.layers >= 2 && p.volume_mode != 0 ? Drawn::volume : Drawn::flat;
}

}  // namespace

PixelMapShared& pixel_map_shared() { return shared; }

PixelMapScratch& pixel_map_scratch() {
    thread_local PixelMapScratch scratch;
    return scratch;
}

PixelMapWork& pixel_map_work(const PixelMapInstance& record) {
    if (record.key >= fx_instance_key)
        if (PixelMapWork* w = pixel_map_fx_work(record)) return *w;
    if (&record >= es.pixmap_preview && &record < es.pixmap_preview + pixmap_instance_count)
        return preview_work[&record - es.pixmap_preview];
    return live_work[std::clamp<ptrdiff_t>(&record - es.pixmap_live, 0, pixmap_instance_count - 1)];
}

namespace {

// An instance's parameters for this step; false when it has none (no head, or not playing).
bool instance_parameters(PixelMapInstance& r, PixelMapWork& w, Params& p) {
    w.preview_rows = w.preview_columns = 0;
    if (r.key == 0) return false;
    if (r.key >= fx_instance_key ? !pixel_map_fx_parameters(r, p, w) : !head_parameters(r.key, p, w)) return false;
    if (r.key < fx_instance_key) w.extra_rate = r.scalers[pixmap_scaler_speed];   // the head's fader
    size_shared();
    return true;
}

// A grid (or volume) larger than the buffers, or without cells, renders nothing.
bool grid_fits(const Params& p, const PixelGridView& g) {
    const bool volume = p.volume_mode != 0 && !volume_captures(uint8_t(p.volume_mode)) && g.layers >= 2;
    const uint64_t cells = uint64_t(g.width) * g.height * (volume ? g.layers : 1u);
    return g.cells && g.width && g.height && cells <= shared.capacity;
}

// How an instance's render can share a pass with the walk helpers.
enum class Sharing : uint8_t {
    any_thread,    // touches nothing but its own records, its scratch and the pictures it reads
    in_order,      // draws from the process's random sequence: with the others that do, in list order
    engine_only,   // asks for or drops pictures, reads feeds, texts or volumes: the pass runs here
};

Sharing sharing_of(const PixelMapInstance& r, const Params& p, const PixelMapWork& w) {
    if (p.volume_mode != 0 || p.text_a || p.text_b) return Sharing::engine_only;
    if (const uint16_t b = p.bank; b != 0) {
        // The picture branch of render_with_grid without its requests, drops and feeds: the
        // picture shown last step, here, whole in memory.
        uint32_t index = 0, media_id = 0;
        if (b <= 63) index = (b - 1u) * 256 + p.number;
        else if (b <= 127) index = (b - 64u) * 256 + p.number + 1024;
        else index = r.number, media_id = uint32_t(b) << 24 | p.number;
        if (index > 2048 || index != w.current_picture) return Sharing::engine_only;
        const PixelPicture* pic = pixel_picture(index);
        if (!pic || (media_id && media_id != w.last_media_id) || pic->frames_in_memory() < pic->frame_count)
            return Sharing::engine_only;
    }
    switch (p.effect) {
        case 3: case 4: case 5: case 8: case 10: return Sharing::in_order;   // drops, sparkle, snakes, blocks
        default: return Sharing::any_thread;
    }
}

// One instance of a shared pass.
struct PassEntry {
    PixelMapInstance* record;
    PixelMapWork* work;
    Params params;
    PixelGridView grid;
    bool has_parameters, grid_open, renders, in_order;
    Drawn drawn;
};

struct SharedPass {
    std::vector<PassEntry> entries;
    std::vector<uint32_t> jobs;   // entry of each job; job 0 renders every in-order entry when there are any
    std::vector<uint32_t> in_order;
    bool in_order_job = false;
};
SharedPass pass;
uint32_t least_shared_cells = 8192;
bool last_pass_shared = false;

// A render on whichever thread runs it: the sampled grid is kept in the instance's record.
void render_pass_entry(PassEntry& e) {
    PixelMapScratch& s = pixel_map_scratch();
    size_scratch(s);
    e.drawn = render_with_grid(*e.record, *e.work, s, e.params, e.grid);
    if (e.drawn == Drawn::nothing) return;
    // The sampled images go to the instance as they are, and its last ones (of the same size)
    // become this thread's scratch: no render starts from what its scratch held.
    PixelMapWork& w = *e.work;
    if (w.drawn_layer.size() != s.layer.size()) w.drawn_layer.assign(s.layer.size(), 0);
    if (w.drawn_sources.size() != s.cell_source.size()) w.drawn_sources.assign(s.cell_source.size(), 0);
    w.drawn_layer.swap(s.layer);
    w.drawn_sources.swap(s.cell_source);
}

// The channel writes of a shared pass in parts: part k of a grid is its k-th run of cells, and
// every instance on the grid writes part k on the thread that has the part, in list order. No
// two parts' channels meet, so each channel takes its writes in list order as alone; the first
// writes of each part and instance go to the pass in the order the writes alone make.
struct PassPart {
    uint32_t grid;                   // index in held_grids
    uint32_t first, end;             // cells
    uint32_t low, high;              // channels
    uint32_t run_start;              // red channel of its cells' run, 0 when they are none
    PixelMapRun run;
    std::vector<uint32_t> written;
    std::vector<uint32_t> starts;    // per entry, where its first writes begin
};
struct PassParts {
    std::vector<PassPart> parts;
    std::vector<uint32_t> order;     // parts by channel
    uint32_t per_grid = 1;
};
PassParts pass_parts;

// Whether the held grids' cells can be written in parts: no group cells, and no channel in two
// parts. Worked out before the renders, so the writes follow them while the helpers still look.
bool plan_pass_parts() {
    PassParts& pp = pass_parts;
    const uint32_t grids = uint32_t(held_grids.size());
    pp.per_grid = std::max<uint32_t>(1, max_walk_chunks / std::max<uint32_t>(grids, 1));
    pp.parts.resize(size_t(grids) * pp.per_grid);
    pp.order.clear();
    for (uint32_t h = 0; h < grids; ++h) {
        const PixelGridView& g = held_grids[h].view;
        const uint64_t cells = held_grids[h].open && g.cells ? uint64_t(g.width) * g.height : 0;
        for (uint32_t k = 0; k < pp.per_grid; ++k) {
            PassPart& part = pp.parts[size_t(h) * pp.per_grid + k];
            part.grid = h;
            part.first = uint32_t(cells * k / pp.per_grid);
            part.end = uint32_t(cells * (k + 1) / pp.per_grid);
            part.low = UINT32_MAX, part.high = 0;
            for (uint32_t i = part.first; i < part.end; ++i) {
                const PixelGridCell& cell = g.cells[i];
                if (!cell.head) continue;
                if (cell.flags & pixel_cell_group) return false;   // its members' channels lie anywhere
                for (uint32_t n : {cell.colour[0], cell.colour[1], cell.colour[2], cell.intensity})
                    if (n) part.low = std::min(part.low, n), part.high = std::max(part.high, n);
            }
            part.run_start = pixel_map_run_start(g, part.first, part.end);
            if (part.low <= part.high) pp.order.push_back(uint32_t(size_t(h) * pp.per_grid + k));
        }
    }
    std::sort(pp.order.begin(), pp.order.end(),
              [&](uint32_t a, uint32_t b) { return pp.parts[a].low < pp.parts[b].low; });
    for (size_t i = 1; i < pp.order.size(); ++i)
        if (pp.parts[pp.order[i]].low <= pp.parts[pp.order[i - 1]].high) return false;
    return true;
}

// Whether every channel write of the rendered pass goes in parts: flat renders of plain cells
// in blend modes that read no other channel, on grids planned for parts.
bool pass_writes_in_parts(bool planned) {
    if (!planned) return false;
    for (const PassEntry& e : pass.entries) {
        if (!e.renders || e.drawn == Drawn::nothing) continue;
        if (e.drawn != Drawn::flat || !plain_cells_in_parts(e.grid, e.params.cell_mode, e.params.blend)) return false;
    }
    return true;
}

void write_pass_parts(uint32_t, uint32_t first, uint32_t end, void*) {
    for (uint32_t j = first; j < end; ++j) {
        PassPart& part = pass_parts.parts[j];
        part.written.clear();
        part.starts.assign(pass.entries.size() + 1, 0);
        const uint16_t number = held_grids[part.grid].number;
        const bool run = begin_pixel_map_run(part.run, part.run_start, part.end - part.first);
        for (size_t i = 0; i < pass.entries.size(); ++i) {
            part.starts[i] = uint32_t(part.written.size());
            const PassEntry& e = pass.entries[i];
            if (!e.renders || e.drawn == Drawn::nothing || e.params.grid != number) continue;
            const PixelMapWork& w = *e.work;
            if (run)
                blend_pixel_map_run(part.run, w.drawn_layer.data() + part.first, e.params.blend, part.written);
            else
                output_pixel_map_cell_part(e.grid, w.drawn_layer.data(), w.drawn_sources.data(), e.params.cell_mode,
                                           e.params.blend, part.first, part.end, part.written);
        }
        part.starts[pass.entries.size()] = uint32_t(part.written.size());
        if (run) end_pixel_map_run(part.run, number);
    }
}

// The pass's first writes in the order the writes alone make: entry by entry, its grid's parts
// in cell order.
void hand_over_part_writes() {
    const PassParts& pp = pass_parts;
    for (size_t i = 0; i < pass.entries.size(); ++i) {
        const PassEntry& e = pass.entries[i];
        if (!e.renders || e.drawn == Drawn::nothing) continue;
        for (const PassPart& part : pp.parts)
            if (held_grids[part.grid].number == e.params.grid)
                add_pixel_map_written(part.written, part.starts[i], part.starts[i + 1]);
    }
}

void render_pass_jobs(uint32_t, uint32_t first, uint32_t end, void*) {
    for (uint32_t j = first; j < end; ++j) {
        if (j == 0 && pass.in_order_job) {
            for (uint32_t i : pass.in_order) render_pass_entry(pass.entries[i]);
        } else {
            render_pass_entry(pass.entries[pass.jobs[j]]);
        }
    }
}

// The pass with the walk helpers: the instances' parameters and grids in list order here, the
// renders shared, each into its own scratch, and the channel writes here in list order, so the
// channels get what the renders in sequence give. False, having rendered nothing, when an
// instance needs the engine thread in order, or the pass is too small to share.
bool render_shared_pass(bool preview) {
    const bool shared_before = last_pass_shared;
    last_pass_shared = false;
    if (walk_helper_count() == 0 || shared.volume_mark) return false;
    pass.entries.clear();
    uint32_t renders = 0;
    for (PixelMapInstance* r = es.render_list; r; r = r->render_next) {
        PixelMapInstance* record = r;
        if (preview) {
            if (r < es.pixmap_live || r >= es.pixmap_live + pixmap_instance_count) continue;
            record = &es.pixmap_preview[r - es.pixmap_live];
        }
        PassEntry e{record, &pixel_map_work(*record), {}, {}, false, false, false, false, Drawn::nothing};
        e.has_parameters = instance_parameters(*record, *e.work, e.params);
        if (e.has_parameters && e.params.intensity != 0 && e.params.grid != 0) {
            const Sharing sharing = sharing_of(*record, e.params, *e.work);
            if (sharing == Sharing::engine_only) return false;
            e.in_order = sharing == Sharing::in_order;
            ++renders;
        }
        pass.entries.push_back(e);
    }
    if (renders < 2) return false;
    // When the last pass was shared, this one most likely is too: the helpers wake while the grids
    // open and the parts are planned.
    if (shared_before) rouse_walk_helpers(std::chrono::microseconds(50));
    // The grids, held until the last write. The layers of a layered grid are opened as its
    // writes come, in no order with the held ones: such a pass runs in order here.
    static std::vector<uint16_t> numbers;
    numbers.clear();
    for (const PassEntry& e : pass.entries)
        if (e.has_parameters && e.params.grid != 0) numbers.push_back(e.params.grid);
    hold_grids(numbers);
    uint64_t cells = 0;
    for (PassEntry& e : pass.entries) {
        if (!e.has_parameters || e.params.grid == 0) continue;
        const PixelGridView* g = held_grid(e.params.grid);
        e.grid_open = g != nullptr;
        if (g) e.grid = *g;
        e.renders = e.grid_open && e.params.intensity != 0 && grid_fits(e.params, e.grid);
        if (!e.renders) continue;
        if (e.grid.layers >= 2 && !(e.grid.flags & pixel_grid_of_groups)) {
            release_held_grids();
            return false;
        }
        cells += uint64_t(e.grid.width) * e.grid.height;
    }
    pass.jobs.clear();
    pass.in_order.clear();
    for (uint32_t i = 0; i < pass.entries.size(); ++i)
        if (pass.entries[i].renders) (pass.entries[i].in_order ? pass.in_order : pass.jobs).push_back(i);
    pass.in_order_job = !pass.in_order.empty();
    if (pass.in_order_job) pass.jobs.insert(pass.jobs.begin(), 0);
    const uint32_t jobs = uint32_t(pass.jobs.size());
    if (cells < least_shared_cells || jobs < 2) {
        release_held_grids();
        return false;
    }
    last_pass_shared = true;
    const bool planned = plan_pass_parts();
    run_team_chunks(jobs, std::min(jobs, max_walk_chunks), render_pass_jobs, nullptr);
    // Plain cells in their blend modes set no key colour and open no layer grids: the writes go
    // in parts when their channels allow, else here in list order.
    const bool in_parts = pass_writes_in_parts(planned);
    if (in_parts) {
        prepare_pixel_map_parts();
        const uint32_t count = uint32_t(pass_parts.parts.size());
        run_team_chunks(count, std::min(count, max_walk_chunks), write_pass_parts, nullptr);
        hand_over_part_writes();
    }
    for (PassEntry& e : pass.entries) {
        if (!e.has_parameters) continue;
        PixelMapWork& w = *e.work;
        if (e.renders && !in_parts) write_drawn(w, e.params, e.grid, e.drawn, w.drawn_layer.data(), w.drawn_sources.data());
        else if (!e.renders && e.params.intensity == 0 && (!e.grid_open || grid_fits(e.params, e.grid))) close_gif(w);
        engine_hooks().media_live_done();
    }
    release_held_grids();
    return true;
}

}  // namespace

void set_pixel_map_share_threshold(uint32_t cells) { least_shared_cells = std::max<uint32_t>(cells, 1); }
uint32_t pixel_map_share_threshold() { return least_shared_cells; }

void render_pixel_map_instance(PixelMapInstance& r) {
    PixelMapWork& w = pixel_map_work(r);
    Params p;
    if (!instance_parameters(r, w, p)) return;
    PixelGridView g;
    if (p.grid == 0 || !engine_hooks().open_pixel_grid(p.grid, &g)) {
        if (p.intensity == 0) close_gif(w);
        engine_hooks().media_live_done();
        return;
    }
    if (grid_fits(p, g)) {
        if (p.intensity == 0) {
            close_gif(w);
        } else {
            PixelMapScratch& s = pixel_map_scratch();
            size_scratch(s);
            write_drawn(w, p, g, render_with_grid(r, w, s, p, g), s.layer.data(), s.cell_source.data());
        }
    }
    engine_hooks().close_pixel_grid(p.grid);
    // A live picture the instance took is given back, whether it was drawn or not.
    engine_hooks().media_live_done();
}

void render_pixel_maps() {
    take_prepared_pictures();
    take_handed_texts();
    const bool preview = es.current == es.preview_channels && es.preview_channels;
    if (!preview) advance_pixel_map_fx();
    shared.capture_grid[0] = shared.capture_grid[1] = 0;
    if (!render_shared_pass(preview))
        for (PixelMapInstance* r = es.render_list; r; r = r->render_next) {
            if (!preview) {
                render_pixel_map_instance(*r);
            } else if (r >= es.pixmap_live && r < es.pixmap_live + pixmap_instance_count) {
                render_pixel_map_instance(es.pixmap_preview[r - es.pixmap_live]);
            }
        }
    finish_pixel_map_pass();
}

void reset_pixel_map_renderer() {
    for (PixelMapWork& w : live_work) w = PixelMapWork{};
    for (PixelMapWork& w : preview_work) w = PixelMapWork{};
    shared = PixelMapShared{};
    pixel_map_scratch() = PixelMapScratch{};
    reset_pixel_map_fx();
    reset_pixel_texts();
    reset_pixel_pictures();
}

}  // namespace engine
