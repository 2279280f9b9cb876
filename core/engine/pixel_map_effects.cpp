/*
 * Draws the generated pixel-map effects and decides when they move on. render_generated_effect
 * sizes the images, derives a step count from effect and tile, and asks advance_effect_step
 * whether image a needs drawing and which image to show: a, the saved image b or a crossfade.
 * Steps and images in PixelMapWork carry over between calls; drops and feeds use image a as their
 * memory. Crossfades and scaled sources lie in the pixel_map_scratch buffers, so use a returned
 * image before they are written again. The timing works from the engine tick and counts on one
 * call per tick.
 */
#include "core/engine/pixel_map_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_fx.h"
#include "core/engine/engine_sound.h"
#include "core/engine/gradient_noise.h"
#include "core/engine/pixel_map_games.h"
#include "core/engine/pixel_map_shapes.h"
#include "core/engine/pixel_map_work.h"

namespace engine {
namespace {

constexpr uint32_t white = 0xffffff;

uint32_t tick_count() { return engine_tick.load(std::memory_order_relaxed); }

struct Draw {
    PixelMapImage& a;
    int W, H;
    void clear() { std::fill(a.pixels, a.pixels + size_t(W) * H, 0u); }
    void put(int x, int y, uint32_t v) {
        if (x >= 0 && y >= 0 && x < W && y < H) a.pixels[size_t(y) * W + x] = v;
    }
};

// Turns a length of 0 to 63 into cells of n: with n = 20, 31 gives 9 and 63 gives 19, one short of
// the full line. n must be at least 1, as n - 1 is unsigned. The result can be 0, which the
// callers handle themselves.
uint32_t bar_length(uint32_t len, uint32_t n) { return len == 63 ? n - 1 : len * n / 63; }

// Bar chase and fill bars: along rows (columns = true) each row lights columns; along columns
// each column lights rows.
void draw_bars(Draw& d, const PixelMapWork& w, uint16_t effect, uint32_t count, uint16_t p2, uint16_t p3,
               bool along_rows) {
    d.clear();
    const int N = along_rows ? d.W : d.H;       // cells along a line
    const int lines = along_rows ? d.H : d.W;
    const int dir = p3 >> 6, len = p3 & 63;
    const int k = int(bar_length(uint32_t(len), count));
    auto tri = [N](int p) { return p <= N ? p : 2 * N - p; };
    for (int r = 0; r < lines; ++r) {
        // P2 shifts each line against the one before it, which slants the pattern; 0 keeps the
        // lines level.
        const int pos = int((w.step + uint32_t(r) * p2) % count);
        int start = 0, n = 0;
        // Three shapes share the loop below. The chase lights k cells from pos on. Effects 27 and
        // 28 hold the start at k - 1 and move the end to tri(pos), with at least one cell lit. The
        // rest start at tri(pos) and light as many cells as that number, so position 4 lights
        // cells 4 to 7 and position 0 lights none.
        if (effect == 1 || effect == 2) {
            start = pos;
            n = (len == 0 || k == 0) ? 1 : k;
        } else if (effect == 27 || effect == 28) {
            start = (len == 0 || k == 0) ? 0 : k - 1;
            n = std::max(tri(pos) + 1 - start, 1);
        } else {
            start = n = tri(pos);
            if (n <= 0) continue;
        }
        int i = start;
        for (int m = 0; m < n; ++m, i = int((i + 1) % count)) {
            int cells[2] = {-1, -1};
            // Case 2 folds the second half of the count back: with N = 8 and count 14, i = 8 lands
            // on cell 6 and i = 13 on cell 1, so a bouncing bar does not visit an end cell twice
            // in a row. Case 3 mirrors the bar from both ends.
            switch (dir) {
                case 0: cells[0] = i; break;
                case 1: cells[0] = N - 1 - i; break;
                case 2: cells[0] = i < N ? i : 2 * N - 2 - i; break;
                default: cells[0] = i, cells[1] = N - 1 - i; break;
            }
            for (int c : cells)
                if (c >= 0) along_rows ? d.put(c, r, white) : d.put(r, c, white);
        }
    }
}

void draw_rainbow(Draw& d, const PixelMapWork& w, uint16_t p2, uint16_t p3, bool along_rows) {
    d.clear();
    const int N = along_rows ? d.W : d.H, lines = along_rows ? d.H : d.W;
    const int dir = p3 >> 6, len = p3 & 63;
    // This must stay equal to the count that effects 6 and 7 pass to advance_effect_step, so that
    // the step wraps where the hues repeat. N = 60 with length 3 gives 20 hues, hence three
    // rainbows on a line.
    const uint32_t c = len == 0 ? uint32_t(N) : std::max<uint32_t>(uint32_t(N / len), 1);
    // The c hues of a line, worked out once for all lines (renders run on several threads).
    thread_local std::vector<uint32_t> hues;
    hues.resize(c);
    for (uint32_t i = 0; i < c; ++i) hues[i] = hue_colour(c, i, 0);
    for (int r = 0; r < lines; ++r) {
        uint32_t phase = (w.step + uint32_t(r) * p2) % c;
        auto put = [&](int i, uint32_t v) { along_rows ? d.put(i, r, v) : d.put(r, i, v); };
        for (int k = 0; k < N; ++k, phase = phase + 1 == c ? 0 : phase + 1) {
            const uint32_t v = hues[phase];
            // Cases 2 and 3 use half of the phases, each on two mirrored cells. With N = 8 the
            // first pair is 0 and 7 in case 2, and 4 and 3 in case 3.
            switch (dir) {
                case 0: put(k, v); break;
                case 1: put(N - 1 - k, v); break;
                case 2:
                    if (k < (N + 1) / 2) put(k, v), put(N - 1 - k, v);
                    break;
                default:
                    if (k < (N + 1) / 2) put(N / 2 + k, v), put(N - 1 - N / 2 - k, v);
                    break;
            }
        }
    }
}

// Each cell is drawn anew with a chance of 1 in P2 + 2: half of them at 0, a tenth at 8. Bit 0x80
// of P3 swaps lit and dark; bit 0x40 keeps what earlier draws lit, so white cells pile up.
void draw_sparkle(Draw& d, uint16_t p2, uint16_t p3) {
    if (!(p3 & 0x40)) d.clear();
    for (int i = 0; i < d.W * d.H; ++i) {
        const bool hit = std::rand() % (p2 + 2) == 0;
        const bool lit = (p3 & 0x80) ? !hit : hit;
        if (lit) d.a.pixels[i] = white;
        else if (!(p3 & 0x40)) d.a.pixels[i] = 0;
    }
}

// Drops (3 along columns, 4 along rows): every line is a shift register moving a pixel a step,
// with a new drop entering at random while the line is dark behind its entry.
void draw_drops(Draw& d, uint16_t p2, uint16_t p3, bool along_rows) {
    const int N = along_rows ? d.W : d.H, lines = along_rows ? d.H : d.W;
    const int dir = p3 >> 6, len = p3 & 63;
    const int bar = int(bar_length(uint32_t(len), uint32_t(N)));
    int l = (len == 0 || bar == 0) ? 1 : bar;
    l = std::min(l, dir == 3 ? (along_rows ? N / 2 - 1 : N / 2) : N - 1);
    l = std::max(l, 1);
    for (int r = 0; r < lines; ++r) {
        auto at = [&](int i) -> uint32_t& {
            return along_rows ? d.a.pixels[size_t(r) * d.W + i] : d.a.pixels[size_t(i) * d.W + r];
        };
        if (N < 2) continue;
        // l is at least 1 here, so the divisor is at least 2. It grows with l, so long drops start
        // less often than short ones.
        const int roll = std::rand() % (l * (p2 + 2));
        int ref;
        switch (dir) {
            case 1: ref = along_rows ? N - 1 - l : N - l; break;
            case 3: ref = N / 2 - l; break;
            default: ref = l; break;
        }
        ref = std::clamp(ref, 0, N - 1);
        // This has to be read before the shift, as it tells whether the drop already reaches the
        // reference cell. With l = 3 and dir 0 a drop grows over cells 0, 1, 2 and 3; the next
        // step finds cell 3 lit and ends it at four cells. A lit reference also holds back a new
        // drop, which keeps a gap between two.
        const bool ref_lit = at(ref) != 0;
        int entries[2] = {0, -1};
        switch (dir) {
            case 0:
                // Each shift starts at the far end and works towards the entry, so a cell is read
                // before it is overwritten. The other direction would smear one value along the
                // line.
                for (int i = N - 1; i >= 1; --i) at(i) = at(i - 1);
                entries[0] = 0;
                break;
            case 1:
                for (int i = 0; i <= N - 2; ++i) at(i) = at(i + 1);
                entries[0] = N - 1;
                break;
            case 2:
                for (int i = N / 2 - 1; i >= 1; --i) at(i) = at(i - 1);
                for (int i = N / 2; i <= N - 2; ++i) at(i) = at(i + 1);
                entries[0] = 0, entries[1] = N - 1;
                break;
            default: {
                const int e0 = along_rows ? N / 2 - 1 : std::min(N / 2, N - 1);
                const int e1 = along_rows ? N / 2 : std::min(N / 2 + 1, N - 1);
                for (int i = 0; i < e0; ++i) at(i) = at(i + 1);
                for (int i = N - 1; i > e1; --i) at(i) = at(i - 1);
                entries[0] = e0, entries[1] = e1;
                break;
            }
        }
        // No shift above writes the entry cells, so they still show the last step: lit means a
        // drop is under way, dark means a new one may start. With two entries the first decides
        // for both, which keeps the halves alike.
        const bool entry_lit = at(entries[0]) != 0;
        const bool lit = entry_lit ? !ref_lit : (roll == 0 && !ref_lit);
        for (int e : entries)
            if (e >= 0) at(e) = lit ? white : 0;
    }
}

// Colour feeds (23 along columns, 24 along rows): the colour enters at the line's entry and the
// rest move one pixel on.
void draw_feed(Draw& d, uint32_t colour, uint16_t p3, bool along_rows) {
    const int N = along_rows ? d.W : d.H, lines = along_rows ? d.H : d.W;
    const int dir = p3 >> 6;
    for (int r = 0; r < lines; ++r) {
        auto at = [&](int i) -> uint32_t& {
            return along_rows ? d.a.pixels[size_t(r) * d.W + i] : d.a.pixels[size_t(i) * d.W + r];
        };
        switch (dir) {
            case 0:
                for (int i = N - 1; i >= 1; --i) at(i) = at(i - 1);
                at(0) = colour;
                break;
            case 1:
                for (int i = 0; i <= N - 2; ++i) at(i) = at(i + 1);
                at(N - 1) = colour;
                break;
            case 2:
                for (int i = (N - 1) / 2; i >= 1; --i) at(i) = at(i - 1);
                for (int i = N / 2; i <= N - 2; ++i) at(i) = at(i + 1);
                at(0) = at(N - 1) = colour;
                break;
            default: {
                const int e0 = along_rows ? N / 2 - 1 : N / 2, e1 = std::min(along_rows ? N / 2 : N / 2 + 1, N - 1);
                // A row of one cell has no middle pair, so it is left as it is.
                if (e0 < 0) break;
                for (int i = 0; i < e0; ++i) at(i) = at(i + 1);
                for (int i = N - 1; i > e1; --i) at(i) = at(i - 1);
                at(e0) = at(e1) = colour;
                break;
            }
        }
    }
}

// Comets (25 down the columns, 26 along the rows): a grey ramp of length L over all W x H cells.
void draw_comet(Draw& d, const PixelMapWork& w, uint16_t p2, uint16_t p3, bool along_rows) {
    d.clear();
    const uint32_t N = uint32_t(d.W) * d.H;
    // L runs from 1/64 of the cells to all of them, and F is the length of the fade at either end.
    // With N = 640, length 15 and P2 = 128, L is 160 and F is 40: the grey climbs over the first
    // 40 cells, stays at 255 and falls again from cell 121. An F of 0 gives hard ends.
    const uint32_t L = ((p3 & 63) + 1) * N / 64, F = p2 * L / 512;
    const uint32_t base = (p3 & 0x40) ? (N - w.step % N) % N : w.step % N;
    for (uint32_t k = 0; k < N && k < L; ++k) {
        uint32_t g = 255;
        if (F && k < F && k < L / 2) g = k * 255 / F;
        else if (F && L - F < k) g = (L - k) * 255 / F;
        g = std::min<uint32_t>(g, 255);
        // The position wraps over the whole tile. Along the columns it runs down one column and
        // goes on at the top of the next.
        const uint32_t i = (base + k) % N;
        if (along_rows) d.a.pixels[i] = g * 0x010101;
        else d.put(int(i / uint32_t(d.H)), int(i % uint32_t(d.H)), g * 0x010101);
    }
}

// The indices of lines or rings to draw: the first n, or all but the gaps of P2's pattern.
template <typename Draw1>
void each_chosen(uint32_t count, uint16_t p2, uint16_t p3, Draw1 draw) {
    // With P2 = 0 the length part of P3 sets how many neighbours are drawn, at least one.
    // Otherwise the upper bits of P2 give the group size and the low five the spacing: 60 makes
    // groups of 2 and draws one group in 4, so k = 0, 1, 8, 9, 16, 17 and so on. The spacing
    // cannot fall below 1.
    if (p2 == 0) {
        const uint32_t n = std::max<uint32_t>(uint32_t(p3 & 63) * count / 64, 1);
        for (uint32_t k = 0; k < n; ++k) draw(k);
    } else {
        for (uint32_t k = 0; k < count; ++k)
            if ((k / ((p2 >> 5) + 1u)) % (32u - (p2 & 31u)) == 0) draw(k);
    }
}

// Rotating lines (33) and spokes (34): a line through the tile from a point walking round its
// border; spokes draw only the half from the border to the middle.
void draw_lines(Draw& d, const PixelMapWork& w, uint32_t count, uint16_t p2, uint16_t p3, bool spokes) {
    d.clear();
    const int W = d.W, H = d.H, dir = p3 >> 6;
    const double wd = std::max(W - 1, 1), hd = std::max(H - 1, 1);
    auto at = [](double v) { return int(std::round(v)); };   // halves away from 0
    each_chosen(count, p2, p3, [&](uint32_t k) {
        int p = int((w.step + k) % count);
        if (dir == 1) p = int(count) - 1 - p;
        // p walks along the top to the right, down the right side, back along the bottom and up
        // the left side, with each corner counted once. Every branch runs from its border cell to
        // the cell mirrored through the centre: on a 5 x 5 tile p = 0 gives the diagonal and p = 2
        // the upright middle line.
        if (p < W) {
            const int last = spokes ? (H + 1) / 2 - 1 : H - 1;
            for (int t = 0; t <= last; ++t) d.put(at(p + t * (W - 2.0 * p - 1) / hd), t, white);
        } else if (p < W + H - 2) {
            const int q = p - W + 1, last = spokes ? W - 1 - ((W + 1) / 2 - 1) : W - 1;
            for (int s = 0; s <= last; ++s) d.put(W - 1 - s, at(q + s * (H - 2.0 * q - 1) / wd), white);
        } else if (p < 2 * W + H - 2) {
            const int q = p - (W + H - 2), last = spokes ? H - 1 - ((H + 1) / 2 - 1) : H - 1;
            for (int s = 0; s <= last; ++s) d.put(at(W - 1 - q - s * (W - 2.0 * q - 1) / hd), H - 1 - s, white);
        } else {
            const int q = p - (2 * W + H - 2), last = spokes ? (W + 1) / 2 - 1 : W - 1;
            for (int x = 0; x <= last; ++x) d.put(x, at(H - 2 - q - x * (H - 2.0 * q - 3) / wd), white);
        }
    });
}

// Squares (35) and circles (36) from the centre: the rings chosen by P2 and P3 at radius step + k.
void draw_rings(Draw& d, const PixelMapWork& w, uint32_t count, uint16_t p2, uint16_t p3, bool circles) {
    d.clear();
    const int W = d.W, H = d.H, M = std::max(W, H), cx = W / 2, cy = H / 2, dir = p3 >> 6;
    auto ring = [&](uint32_t k) {
        int r = int((w.step + k) % count);
        if (dir == 1) r = int(count) - 1 - r;
        if (r >= M) r = 2 * M - r;
        r %= M;
        if (!circles) {
            // An even width has no middle column, so the centre is a block of four cells and the
            // rings grow by one cell towards the top left. With W = 8, radius 0 covers columns 3
            // and 4, and radius 1 columns 2 to 5.
            const int e = (W % 2 == 0) ? 1 : 0;
            if (r == 0) {
                if (cy - e >= 0 && cx - e >= 0)
                    d.put(cx, cy, white), d.put(cx, cy - e, white), d.put(cx - e, cy, white), d.put(cx - e, cy - e, white);
                return;
            }
            for (int x = cx - r - e; x <= cx + r; ++x) d.put(x, cy - r - e, white), d.put(x, cy + r, white);
            for (int y = cy - r - e; y <= cy + r; ++y) d.put(cx - r - e, y, white), d.put(cx + r, y, white);
            return;
        }
        if (cy + r < H) d.put(cx, cy + r, white);
        if (cy - r >= 0) d.put(cx, cy - r, white);
        for (int i = 1; i <= r; ++i) {
            // j is the rounded height of the circle at offset i; r = 5 and i = 3 give 4. Both (i,
            // j) and (j, i) are drawn, because steps in one direction alone would leave gaps where
            // the arc is steep.
            const int j = int(std::sqrt(double(r * r - i * i)) + 0.5);
            if (cy + j < H && cy - j >= 0 && cx + i < W && cx - j >= 0)
                d.put(cx + i, cy + j, white), d.put(cx - i, cy + j, white), d.put(cx + i, cy - j, white), d.put(cx - i, cy - j, white);
            if (cy + i < H && cy - i >= 0 && cx + j < W && cx - i >= 0)
                d.put(cx + j, cy + i, white), d.put(cx - j, cy + i, white), d.put(cx + j, cy - i, white), d.put(cx - j, cy - i, white);
        }
    };
    each_chosen(count, p2, p3, ring);
}

// The source, scaled to the tile when it is smaller; null when there is nothing to read.
const PixelMapImage* tile_source(const PixelMapImage* source, int W, int H) {
    if (!source || !source->pixels || !source->rows || !source->columns) return nullptr;
    // A source that is large enough is returned unscaled, so readers must step by its own column
    // count and see only its top left W x H cells. If either side is too short, both are scaled to
    // the tile.
    if (source->columns >= W && source->rows >= H) return source;
    PixelMapScratch& s = pixel_map_scratch();
    PixelMapImage& scaled = s.scaled_source_image;
    scaled.rows = uint16_t(H);
    scaled.columns = uint16_t(W);
    scaled.pixels = s.scaled_source_pixels.data();
    return scale_image_nearest(*source, scaled) ? &scaled : nullptr;
}

void draw_scroll(Draw& d, const PixelMapImage& s, int v, int h, uint16_t p2, bool vertical) {
    const int W = d.W, H = d.H;
    if (vertical) {
        // The shift between columns grows by P2 each time, which bends the picture: columns 0 to 4
        // are offset by 0, 0, 1, 3 and 6 times P2. P2 = 0 scrolls it straight. v and h must not be
        // negative, since they go into a remainder used as an index.
        int vx = v, a = 0;
        for (int x = 0; x < W; ++x) {
            const int sc = (x + h) % W;
            for (int y = 0; y < H; ++y) d.put(x, y, s.pixels[size_t((y + vx) % H) * s.columns + sc]);
            vx = (vx + a) % H;
            a += p2;
        }
    } else {
        int hr = h, a = 0;
        for (int r = 0; r < H; ++r) {
            const int sr = (r + v) % H;
            for (int x = 0; x < W; ++x) d.put(x, r, s.pixels[size_t(sr) * s.columns + (x + hr) % W]);
            hr = (hr + a) % W;
            a += p2;
        }
    }
}

// Level L[i] of the engine's audio record: L0 the loudest band, L1 to L14 the bands.
uint32_t sound_level(const uint8_t* L, uint16_t choice, int idx, int W, bool bars) {
    auto max3 = [&](int a, int b, int c) { return std::max({uint32_t(L[a]), uint32_t(L[b]), uint32_t(L[c])}); };
    if (choice >= 1 && choice <= 14) {
        // Two bars show the first band beside the loudest of the first seven.
        if (bars && W == 2) return idx == 0 ? L[1] : std::max({L[1], L[2], L[3], L[4], L[5], L[6], L[7]});
        return L[choice];
    }
    // Choices 15 to 17 repeat a part of the bands across the tile: bands 1 to 7, 8 to 14 and 2 to
    // 6. Choices 18 to 22 give one level for the whole tile, whatever idx is. Choice 0 and those
    // above 22 run through all 14 bands.
    switch (choice) {
        case 15: return L[idx % 7 + 1];
        case 16: return L[idx % 7 + 8];
        case 17: return L[idx % 5 + 2];
        case 18: return L[0];
        case 19: return max3(1, 2, 3);
        case 20: return max3(3, 4, 5);
        case 21: return max3(5, 6, 7);
        case 22: return std::max(L[2], L[3]);
        default: return L[idx % 14 + 1];
    }
}

// The source revealed, masked or colour-keyed by the sound levels (effect 32).
void draw_sound_display(Draw& d, const PixelMapImage& s, uint16_t p2, uint16_t p3) {
    const uint8_t* L = audio_band_levels();
    const int W = d.W, H = d.H, view = p3 & 15, dir = p3 >> 6;
    auto src = [&](int x, int y) { return s.pixels[size_t(y) * s.columns + x]; };
    if (view == 0 || view >= 11) {
        for (int x = 0; x < W; ++x) {
            // Only level 255 fills the column: with H = 16, level 128 uncovers 8 cells. The cells
            // beyond h are not written, so the caller has to clear the tile first.
            const int h = int(sound_level(L, p2, x, W, true) * uint32_t(H) / 255);
            for (int k = 0; k < h; ++k) {
                const int y = dir == 1 ? H - 1 - k : k;
                d.put(x, y, src(x, y));
            }
        }
    } else if (view <= 4) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // The four views dim the source by column, column from the right, row, and row
                // from the bottom.
                const int idx = view == 1 ? x : view == 2 ? W - 1 - x : view == 3 ? y : H - 1 - y;
                const uint32_t l = sound_level(L, p2, idx, W, false);
                d.put(x, y, l ? scale_colour(src(x, y), l) : 0);
            }
    } else {
        // Views 5 to 10 are the six ways to assign three pairs of bands to blue, green and red. A
        // pixel belongs to its strongest colour, or to red when blue or green does not clearly
        // lead, and shows only while its pair is louder than both others. Levels of 80, 80 and 20
        // therefore leave the tile dark.
        const uint32_t A = std::max(L[2], L[3]), B = std::max(L[4], L[5]), C = std::max(L[6], L[7]);
        static constexpr uint8_t keys[6][3] = {{1, 0, 2}, {0, 1, 2}, {0, 2, 1}, {2, 0, 1}, {2, 1, 0}, {1, 2, 0}};
        const uint32_t group[3] = {A, B, C};
        const uint32_t blue_l = group[keys[view - 5][0]], green_l = group[keys[view - 5][1]], red_l = group[keys[view - 5][2]];
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint32_t p = src(x, y), r = p & 255, g = (p >> 8) & 255, b = (p >> 16) & 255;
                uint32_t mine, o1, o2;
                if (b > r && b > g) mine = blue_l, o1 = green_l, o2 = red_l;
                else if (g > b && g > r) mine = green_l, o1 = blue_l, o2 = red_l;
                else mine = red_l, o1 = blue_l, o2 = green_l;
                d.put(x, y, (mine > o1 && mine > o2) ? scale_colour(p, mine) : 0);
            }
    }
}

}  // namespace

// Returns true when the caller must draw the current step into image a; out names the image to
// show and may be b or a crossfade even then. The modes that matter here are 2, which crossfades,
// and 3, which cuts.
bool advance_effect_step(const PixelMapImage*& out, PixelMapWork& w, uint16_t effect, uint16_t speed, uint16_t mode,
                         uint32_t count) {
    out = &w.a;
    if (effect == 9 || effect == 10 || effect == 32 || (mode != 2 && mode != 3)) return true;
    // One step has nothing to advance, and this also keeps a count of 0 away from the divisions
    // below.
    if (count <= 1) return true;
    const uint32_t tick = tick_count();
    const uint16_t old = w.step;
    auto boundary = [&] {
        if (mode == 2) {
            // The finished step is saved before the caller draws the new one over it. This call
            // still shows the saved image; the next ones fade from it to a.
            std::memcpy(w.b.pixels, w.a.pixels, size_t(w.a.rows) * w.a.columns * 4);
            out = &w.b;
        }
        w.step = uint16_t((w.step + 1) % count);
        return true;
    };
    auto crossfade = [&](uint32_t num, uint32_t den) {
        // False tells the caller to leave a alone, as a and b are the two ends of the fade.
        // Without a crossfade out stays on a.
        if (mode != 2 || den == 0) return false;
        PixelMapScratch& s = pixel_map_scratch();
        PixelMapImage& fade = s.crossfade_image;
        fade.rows = w.a.rows;
        fade.columns = w.a.columns;
        fade.pixels = s.crossfade_pixels.data();
        crossfade_images(fade, w.a.pixels, w.b.pixels, num, den);
        out = &fade;
        return false;
    };
    if (w.cycle_ms != 0) {
        uint32_t g = w.cycle_ms;
        // 256 is the neutral rate. The playback rate scales the duration, so 128 halves the cycle
        // and doubles the speed.
        if (w.playback_rate != 256) g = g * w.playback_rate >> 8;
        if (w.channel_rate != 256) g = rate_curve(g, w.channel_rate);
        if (w.extra_rate != 256) g = rate_curve(g, w.extra_rate);
        // From here on g is the time of one step. Zero means less than a millisecond, which is
        // shown as jumps of 30 steps; a count such as 10 or 15 would land on the old step, so it
        // is pushed on by one.
        g /= count;
        if (g == 0) {
            if (count > 4) {
                uint32_t r = (w.step + 30u) % count;
                if (r == old) r = (r + 1) % count;
                w.step = uint16_t(r);
            } else {
                w.step = uint16_t((w.step + 1) % count);
            }
            return true;
        }
        const double x = g * 33.3333;
        const uint32_t t = uint32_t(256000.0 / x);
        // t is the number of steps per tick times 256, so more than 255 means at least one step on
        // each call. Four steps or fewer advance singly instead of jumping.
        if (t > 255) {
            if (count <= 4) {
                w.step = uint16_t((w.step + 1) % count);
            } else {
                uint32_t s = w.step + (t >> 8);
                const uint32_t f = t & 255;
                if (f != 0 && tick % (256 - f) == 0) ++s;
                uint32_t r = s % count;
                // A jump by a whole number of cycles would look like a standstill: with g = 3 and
                // count 10 the jump is 10 steps, so one is added.
                if (r == old && g <= 9) r = (r + 1) % count;
                w.step = uint16_t(r);
            }
            return true;
        }
        // u is the step's length in 1/256 ticks, and v is how far the tick is into it. As a tick
        // adds 256, v falls below 256 on one tick per step. With g = 300, u is 2559: tick 0 is a
        // boundary, ticks 1 to 9 crossfade and tick 10 is the next boundary. A call left out on a
        // boundary tick loses that step.
        const uint32_t u = uint32_t(x * 256 / 1000);
        const uint32_t v = u ? ((tick & 0xffff) * 256) % u : 0;
        if (v > 255) return crossfade(v, u);
        return boundary();
    }
    uint32_t e = speed;
    // A playback rate other than 256 replaces the effect's own speed; the two other rates scale
    // the result. On this scale 0 stands still, 128 is one step a call and higher values take
    // more.
    if (w.playback_rate != 256) e = w.playback_rate > 255 ? 128 - ((w.playback_rate - 256u) >> 9) : 255 - w.playback_rate / 2u;
    if (w.channel_rate != 256) e = (e * w.channel_rate >> 8) & 255;
    if (w.extra_rate != 256) e = (e * w.extra_rate >> 8) & 255;
    if (e == 128) {
        w.step = uint16_t((w.step + 1) % count);
        return true;
    }
    if (e > 128) {
        if (count <= 4) {
            w.step = uint16_t((w.step + 1) % count);
        } else {
            // The jump in 1/256 steps grows with the count, so long cycles also look fast: e = 255
            // with count 16 gives 1280, which is 5 steps a call.
            const uint32_t h = (e - 128) * count * 64 / 127 + 256;
            uint32_t s = w.step + (h >> 8);
            const uint32_t f = h & 255;
            if (f != 0 && tick % (256 - f) == 0) ++s;
            w.step = uint16_t(s % count);
        }
        return true;
    }
    if (e == 0) return false;
    // The step time in 1/256 ticks: 127 gives 272, just over one tick, and 64 gives 1280, five
    // ticks. Below 64 the square is added, so e = 1 takes 6257, about 24 ticks.
    uint32_t t = (144 - e) * 16;
    if (e < 64) t += (64 - e) * (64 - e);
    const uint32_t u = ((tick & 0xffff) * 256) % t;
    if (u > 255) return crossfade(u, t);
    return boundary();
}

// Moves the frame counter on the same speed scale as advance_effect_step and returns the pixels to
// show: the given frame or a crossfade in the scratch buffer. At speed 0 it returns null and
// leaves the counter alone, so callers must expect null.
const uint32_t* advance_frame_counter(const PixelMapImage& frame, const uint32_t* frame_pixels, PixelMapWork& w,
                                      uint16_t speed) {
    const uint32_t tick = tick_count();
    uint32_t b = speed;
    if (w.playback_rate != 256) b = w.playback_rate > 255 ? 128 - ((w.playback_rate - 256u) >> 9) : 255 - w.playback_rate / 2u;
    if (w.channel_rate != 256) b = (b * w.channel_rate >> 8) & 255;
    if (w.extra_rate != 256) b = (b * w.extra_rate >> 8) & 255;
    if (b == 128) {
        ++w.frame_counter;
        return frame_pixels;
    }
    if (b == 0) return nullptr;
    if (b > 128) {
        // No count is involved here, so the top speed is fixed: 255 gives 1536, six frames a call.
        const uint32_t f = (b - 128) * 1280 / 127 + 256;
        w.frame_counter += f >> 8;
        if ((f & 255) != 0 && tick % (256 - (f & 255)) == 0) ++w.frame_counter;
        return frame_pixels;
    }
    uint32_t t = (144 - b) * 16;
    if (b < 64) t += (64 - b) * (64 - b);
    const uint32_t u = ((tick & 0xffff) * 256) % t;
    // A frame larger than the grid's buffers shows without the crossfade.
    PixelMapScratch& scratch = pixel_map_scratch();
    const size_t n = size_t(frame.rows) * frame.columns;
    const bool fits = n <= w.b_pixels.size() && n <= scratch.crossfade_pixels.size();
    if (u >= 256) {
        if (!fits) return frame_pixels;
        PixelMapImage& fade = scratch.crossfade_image;
        fade = PixelMapImage{frame.rows, frame.columns, scratch.crossfade_pixels.data()};
        w.b.rows = frame.rows;
        w.b.columns = frame.columns;
        crossfade_images(fade, frame_pixels, w.b.pixels, u, t);
        return fade.pixels;
    }
    // The counter moves on and the frame shown now is kept in b, from which the following calls
    // fade to the new frame.
    ++w.frame_counter;
    if (fits) {
        w.b.rows = frame.rows;
        w.b.columns = frame.columns;
        std::memcpy(w.b.pixels, frame_pixels, n * 4);
    }
    return frame_pixels;
}

void crossfade_images(PixelMapImage& dst, const uint32_t* fresh, const uint32_t* old, uint32_t num, uint32_t den) {
    // c is the share of the new image in 1/256: 1280 of 2560 gives 128, which turns 100 and 200
    // into 150. The difference is signed because a channel may also fall. Both inputs must have as
    // many pixels as dst; the top byte of the result is 0.
    const uint32_t c = uint32_t(uint16_t(num)) * 256 / std::max<uint32_t>(uint16_t(den), 1);
    const size_t n = size_t(dst.rows) * dst.columns;
    for (size_t i = 0; i < n; ++i) {
        uint32_t v = 0;
        for (int sh = 0; sh < 24; sh += 8) {
            const int o = int((old[i] >> sh) & 255), f = int((fresh[i] >> sh) & 255);
            v |= uint32_t(o + (f - o) * int(c) / 256) << sh;
        }
        dst.pixels[i] = v;
    }
}

// Runs through 768 hues from red to blue to green and back, with two channels that add up to 255.
// With period 3 the positions 0, 1 and 2 give pure red, blue and green. A period of 0 counts as 1.
uint32_t hue_colour(uint32_t period, uint32_t position, uint32_t offset) {
    const uint32_t d = (position * 768 / std::max<uint32_t>(period, 1) + offset) % 768;
    if (d < 256) return (255 - d) | (d << 16);
    if (d < 512) return ((d - 256) << 8) | ((511 - d) << 16);
    return (d - 512) | ((767 - d) << 8);
}

// Picks the source cell by integer division: 10 columns scaled to 4 read columns 0, 2, 5 and 7.
// When either image has no cells it returns false and writes nothing. The caller provides room for
// d.rows x d.columns pixels.
bool scale_image_nearest(const PixelMapImage& s, PixelMapImage& d) {
    if (!s.rows || !s.columns || !d.rows || !d.columns) return false;
    for (uint32_t j = 0; j < d.rows; ++j) {
        const uint32_t* row = s.pixels + size_t(j * s.rows / d.rows) * s.columns;
        for (uint32_t i = 0; i < d.columns; ++i) d.pixels[size_t(j) * d.columns + i] = row[s.columns * i / d.columns];
    }
    return true;
}

// A full turn has 256 entries in units of 1/256: sine entry 64 is 256 and entry 32 is 181, cut
// towards zero.
void prepare_rotation_tables(PixelMapWork& w) {
    for (int i = 0; i < 256; ++i) {
        w.sine_table[i] = int32_t(std::sin(i * M_PI / 128) * 256);
        w.cosine_table[i] = int32_t(std::cos(i * M_PI / 128) * 256);
    }
    w.tables_built = true;
}

// The result belongs to the work or to the scratch buffers, not to the caller. It is null for an
// empty tile, a work without pixels and an effect number the switch does not know.
const PixelMapImage* render_generated_effect(PixelMapWork& w, const EffectCall& c) {
    const int W = c.width, H = c.height;
    w.a.rows = w.b.rows = uint16_t(H);
    w.a.columns = w.b.columns = uint16_t(W);
    if (!w.a.pixels || W == 0 || H == 0) return nullptr;
    // The caller's 1 and 0 become the crossfade and cut modes of advance_effect_step; other values
    // pass unchanged, and those other than 2 and 3 redraw on each call without moving the step.
    const uint16_t mode = c.mode == 1 ? 2 : c.mode == 0 ? 3 : c.mode;
    const int dir = c.p3 >> 6;
    Draw d{w.a, W, H};
    const PixelMapImage* out = &w.a;
    switch (c.effect) {
        case 1: case 27: case 29: {
            // A bounce needs 2 * W - 2 steps: W = 8 gives 14, out to cell 7 and back to cell 1.
            // Effects 27 and 29 work from both ends in direction 3, so they need only the steps up
            // to the middle. A width of 1 gives 0, which the calls below raise to 1.
            const uint32_t count = dir == 2 ? 2u * W - 2 : (dir == 3 && c.effect != 1) ? W / 2u + 1 : uint32_t(W);
            if (advance_effect_step(out, w, c.effect, c.p1, mode, std::max<uint32_t>(count, 1)))
                draw_bars(d, w, c.effect, std::max<uint32_t>(count, 1), c.p2, c.p3, true);
            return out;
        }
        case 2: case 28: case 30: {
            const uint32_t count = dir == 2 ? 2u * H - 2 : (dir == 3 && c.effect != 2) ? H / 2u + 1 : uint32_t(H);
            if (advance_effect_step(out, w, c.effect, c.p1, mode, std::max<uint32_t>(count, 1)))
                draw_bars(d, w, c.effect, std::max<uint32_t>(count, 1), c.p2, c.p3, false);
            return out;
        }
        case 3: case 4: {
            const bool rows = c.effect == 4;
            // draw_drops does not read the step, so the count only sets the pace: a cycle time is
            // split over the length of a line.
            if (advance_effect_step(out, w, c.effect, c.p1, mode, rows ? uint32_t(W) : uint32_t(H)))
                draw_drops(d, c.p2, c.p3, rows);
            return out;
        }
        case 23: case 24: {
            const bool rows = c.effect == 24;
            // Forcing mode 3 keeps the feed on step timing; in another mode each call would push
            // in a pixel.
            const uint16_t feed_mode = mode == 2 ? 2 : 3;
            // The colour is taken before the three words are overwritten with half of c.level,
            // which happens on each call whether the feed moved or not.
            const uint32_t colour = (*c.red & 255) | (*c.green & 255) << 8 | (*c.blue & 255) << 16;
            if (advance_effect_step(out, w, c.effect, c.p1, feed_mode, rows ? uint32_t(W) : uint32_t(H)))
                draw_feed(d, colour, c.p3, rows);
            *c.red = *c.green = *c.blue = uint16_t(c.level >> 1);
            return out;
        }
        case 25: case 26: {
            const uint16_t comet_mode = mode == 2 ? 2 : 3;
            if (advance_effect_step(out, w, c.effect, c.p1, comet_mode, uint32_t(W) * H))
                draw_comet(d, w, c.p2, c.p3, c.effect == 26);
            return out;
        }
        case 33: case 34: {
            const uint32_t count = dir == 2 ? 2u * W - 1 : 2u * (W + H - 2);
            if (advance_effect_step(out, w, c.effect, c.p1, mode, std::max<uint32_t>(count, 1)))
                draw_lines(d, w, std::max<uint32_t>(count, 1), c.p2, c.p3, c.effect == 34);
            return out;
        }
        case 35: case 36: {
            // These are the radii needed to reach the border from the centre along the longer
            // side: 8 for a 16 x 16 tile, from 0 to 7.
            const uint32_t ring_count = (uint32_t(std::max(W, H)) + 1) / 2;
            const uint32_t count = dir == 2 ? 2 * ring_count - 2 : ring_count;
            if (advance_effect_step(out, w, c.effect, c.p1, mode, std::max<uint32_t>(count, 1)))
                draw_rings(d, w, std::max<uint32_t>(count, 1), c.p2, c.p3, c.effect == 36);
            return out;
        }
        case 37: {
            // Noise clouds: no step timing; the time axis runs at 1 / (300 - P1) a tick.
            // Its tables are built here, once, so renders on several threads only read them.
            static GradientNoise* const noise = [] {
                auto* n = new GradientNoise;
                set_noise_params(*n, 1, 1.0f, 300.0f, 12);
                noise3(*n, 0.0f, 0.0f, 0.0f);
                return n;
            }();
            // One lattice cell along z lasts 300 - P1 ticks, 100 at P1 = 200. P1 must stay below
            // 300 for time to run forwards, and P2 shifts the start.
            const float z = float(c.p2 + tick_count()) / float(300 - c.p1);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    // x / W and y / H stay below 1, so the tile shows a single lattice cell. The
                    // amplitude of 300 overshoots the grey range on purpose of the clamp: 0.2
                    // gives 188, while 0.5 gives 278 and is cut to white.
                    const int g = std::clamp(int(fractal_noise3(*noise, float(x) / W, float(y) / H, z)) + 128, 0, 255);
                    d.put(x, y, uint32_t(g) * 0x010101u);
                }
            return &w.a;
        }
        case 8: return render_snakes(w, c, mode);
        case 9: return render_bat_and_ball(w, c);
        case 10: return render_falling_blocks(w, c);
        case 5:
            // The count of 127 only divides the cycle time; each step draws a fresh random
            // pattern.
            if (advance_effect_step(out, w, c.effect, c.p1, mode, 127)) draw_sparkle(d, c.p2, c.p3);
            return out;
        case 6: case 7: {
            const int N = c.effect == 6 ? W : H, len = c.p3 & 63;
            const uint32_t count = len == 0 ? uint32_t(N) : std::max<uint32_t>(uint32_t(N / len), 1);
            if (advance_effect_step(out, w, c.effect, c.p1, mode, count)) draw_rainbow(d, w, c.p2, c.p3, c.effect == 6);
            return out;
        }
        case 16: case 17: case 20: case 21: {
            const PixelMapImage* s = tile_source(c.source, W, H);
            bool draw;
            if (c.effect == 16 || c.effect == 20) {
                draw = advance_effect_step(out, w, c.effect, c.p1, mode, uint32_t(H));
            } else {
                // advance_effect_step moves w.step alone, so the horizontal position is swapped in
                // and back out. Both swaps are needed, or the vertical position would be lost.
                std::swap(w.step, w.step2);
                draw = advance_effect_step(out, w, c.effect, c.p1, mode, uint32_t(W));
                std::swap(w.step, w.step2);
            }
            if (!s || !draw) return out;
            const bool back = c.effect >= 20;
            // The outer remainder turns H into 0: with H = 16, step 3 reads from row 13 and step 0
            // from row 0.
            const int v = back ? (H - w.step % H) % H : w.step % H;
            const int h = back ? (W - w.step2 % W) % W : w.step2 % W;
            draw_scroll(d, *s, v, h, c.p2, c.effect == 16 || c.effect == 20);
            return out;
        }
        case 18: case 22: {
            // h moves first (P3 its speed), then the step timing moves v; both draw every call.
            const uint32_t tick = tick_count();
            if (c.p3 <= 127) {
                // P3 = 127 moves one column each tick, 0 one in 128 ticks; from 128 on it moves P3
                // - 127 columns a call. The remainder in the other branch brings step2 back into
                // range if the tile has become narrower.
                if (tick % (128u - c.p3) == 0) w.step2 = uint16_t((w.step2 + 1) % W);
                else w.step2 = uint16_t(w.step2 % W);
            } else {
                w.step2 = uint16_t((w.step2 + c.p3 - 127) % W);
            }
            // The result is ignored because h may have moved although v did not, so the tile needs
            // drawing either way.
            advance_effect_step(out, w, c.effect, c.p1, mode, uint32_t(H));
            const PixelMapImage* s = tile_source(c.source, W, H);
            if (!s) return out;
            const bool back = c.effect == 22;
            const int v = back ? (H - w.step % H) % H : w.step % H;
            const int h = back ? (W - w.step2 % W) % W : w.step2 % W;
            draw_scroll(d, *s, v, h, c.p2, true);
            return out;
        }
        case 32: {
            d.clear();
            const PixelMapImage* s = tile_source(c.source, W, H);
            if (s) draw_sound_display(d, *s, c.p2, c.p3);
            return out;
        }
        case 31: {
            if (!c.source || !c.source->pixels || !c.source->rows || !c.source->columns) return &w.a;
            // The factors repeat the picture by skipping cells: a factor of 2 with H = 8 reads
            // rows 0, 2, 4, 6 and then the same again. P1 = 128 takes separate factors from P2 and
            // P3, and zero counts as 1.
            uint32_t fv = c.p1, fh = c.p1;
            if (c.p1 == 128) fv = std::max<uint16_t>(c.p2, 1), fh = std::max<uint16_t>(c.p3, 1);
            else if (c.p1 == 0) fv = fh = 1;
            // A source smaller than the tile is read with its own sides as the wrap.
            const uint32_t sr = c.source->rows, sc = c.source->columns;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    d.put(x, y, c.source->pixels[size_t((y * fv) % H % sr) * sc + (x * fh) % W % sc]);
            return &w.a;
        }
        default: return nullptr;
    }
}

}  // namespace engine
