/*
 * Paints the built-in shapes and colour fields of a pixel map into a caller's pixel buffer, chosen
 * by one numeric code. draw_shape sets the image size, clears the cells to black and maps ranges
 * of the code onto line figures, two- and three-colour splits, solid fills and checkerboards. The
 * line figures go through a Canvas that clips at the image edge, so their arithmetic may run
 * outside on small or non-square grids. render_pattern_bitmap sends a show bitmap down the same
 * path. Nothing here keeps state between calls.
 */
#include "core/engine/pixel_map_shapes.h"
#include "core/input/show_bitmap.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

constexpr uint32_t white = 0xffffff;

// Cells lie row by row, so (x, y) is at y * c + x. put drops points outside c x r; row and column
// include both end cells, and a range that ends before it starts draws nothing.
struct Canvas {
    PixelMapImage& im;
    int c, r;
    void put(int x, int y, uint32_t v) {
        if (x >= 0 && y >= 0 && x < c && y < r) im.pixels[size_t(y) * c + x] = v;
    }
    void row(int y, int x0, int x1, uint32_t v) {
        for (int x = x0; x <= x1; ++x) put(x, y, v);
    }
    void column(int x, int y0, int y1, uint32_t v) {
        for (int y = y0; y <= y1; ++y) put(x, y, v);
    }
};

// Indexed by the low four bits of the code; the first colour goes to the upper or left half.
constexpr uint32_t pair_colours[16][2] = {
    {0x0000ff, 0x00ff00}, {0x00ff00, 0xff0000}, {0xff0000, 0x0000ff}, {0xffff00, 0xff00ff},
    {0xff00ff, 0x00ffff}, {0x00ffff, 0xffff00}, {0xc770ff, 0xffff00}, {0x18d8d8, 0x0000ff},
    {0x0000ff, 0xffffff}, {0x00ff00, 0xffffff}, {0xff0000, 0xffffff}, {0xffff00, 0xffffff},
    {0xff00ff, 0xffffff}, {0x00ffff, 0xffffff}, {0xc770ff, 0xffffff}, {0x18d8d8, 0xffffff},
};
constexpr uint32_t triple_colours[16][3] = {
    {0x0000ff, 0x00ff00, 0xff0000}, {0x0000ff, 0xff0000, 0x00ff00}, {0xffff00, 0xff00ff, 0x00ffff},
    {0xffff00, 0x00ffff, 0xff00ff}, {0x0000ff, 0xff0000, 0xffffff}, {0x0000ff, 0x00ffff, 0x00ff00},
    {0xc770ff, 0x18d8d8, 0xffff00}, {0x00ffff, 0xffff00, 0x00ff00}, {0x0000ff, 0x00ffff, 0xff00ff},
    {0x00ff00, 0xc770ff, 0xff0000}, {0xff0000, 0x18d8d8, 0x00ff00}, {0xffff00, 0xffffff, 0xff00ff},
    {0x0000ff, 0xffffff, 0x000000}, {0x00ff00, 0xffffff, 0x000000}, {0xff0000, 0xffffff, 0x000000},
    {0x000000, 0x808080, 0xffffff},
};
constexpr uint32_t solid_colours[9] = {0xffffff, 0x0000ff, 0x00ff00, 0xff0000, 0xffff00,
                                       0xff00ff, 0x00ffff, 0xc770ff, 0x18d8d8};

// K is the free margin at each edge: 8 columns with K = 3 leave x0 = 3 to x1 = 4. On an even size
// the centre is the lower of the two middle cells, so 8 columns give cx = 3.
void draw_line_shape(Canvas& k, int shape, int K) {
    const int C = k.c, R = k.r, cx = (C - 1) / 2, cy = (R - 1) / 2;
    const int x0 = K, x1 = C - 1 - K, y0 = K, y1 = R - 1 - K;
    switch (shape) {
        case 1: k.column(cx, y0, y1, white); break;
        case 2: k.row(cy, x0, x1, white); break;
        case 3:
            k.row(y0, x0, x1, white), k.row(y1, x0, x1, white);
            k.column(x0, y0, y1, white), k.column(x1, y0, y1, white);
            break;
        case 4: k.row(y0, x0, x1, white), k.row(y1, x0, x1, white); break;
        case 5: k.column(x0, y0, y1, white), k.column(x1, y0, y1, white); break;
        case 6: k.column(cx, y0, y1, white), k.row(cy, x0, x1, white); break;
        case 7:
            for (int y = y0; y <= y1; ++y) k.put(K + (y - K), y, white), k.put(C - 1 - K - (y - K), y, white);
            break;
        // An arrowhead pointing right: on 8 rows the lit column runs 0, 1, 2, 3, 4, 3, 2, 1.
        case 8:
            for (int y = y0; y <= y1; ++y) k.put(std::min(y, R - y), y, white);
            break;
        // A V: on 8 x 8 it falls from (0, 0) to (4, 4), then climbs through (5, 3) to (7, 1).
        case 9:
            for (int y = y0; y <= C / 2; ++y) k.put(y, y, white);
            for (int i = C / 2; i <= y1; ++i) k.put(i, C - i, white);
            break;
        // An arrowhead pointing left: on 8 x 8 from (7, 0) in to (4, 3), then from (4, 4) out to
        // (7, 7).
        case 10:
            for (int y = y0; y <= R / 2 - 1; ++y) k.put(C - 1 - y, y, white);
            for (int y = R / 2; y <= y1; ++y) k.put(y, y, white);
            break;
        // A V upside down: on 8 x 8 from (0, 7) up to (4, 3), then from (4, 4) down to (7, 7).
        case 11:
            for (int i = K; i <= C / 2; ++i) k.put(i, R - 1 - i, white);
            for (int y = C / 2; y <= y1; ++y) k.put(y, y, white);
            break;
        // The two grids span the whole image and ignore K, so codes 12 and 28 look alike, as do 13
        // and 29. Ten rows give q = 3 and lines at rows 3 and 6.
        case 12: {
            const int q = (R - 1) / 3, p = (C - 1) / 3;
            k.row(q, 0, C - 1, white), k.row(2 * q, 0, C - 1, white);
            k.column(p, 0, R - 1, white), k.column(2 * p, 0, R - 1, white);
            break;
        }
        case 13: {
            const int q = std::max(R / 4 - 1, 0), p = std::max(C / 4 - 1, 0);
            for (int m = 1; m <= 3; ++m) k.row(m * q, 0, C - 1, white), k.column(m * p, 0, R - 1, white);
            break;
        }
        case 14:
            for (int y = y0; y <= y1; ++y)
                if (y & 1) k.row(y, x0, x1, white);
            break;
        case 15:
            for (int x = x0; x <= x1; ++x)
                if (x & 1) k.column(x, y0, y1, white);
            break;
        case 16:
            // One cell on up to five rows, otherwise a 2 x 2 block that grows right and down from
            // the centre cell.
            k.put(cx, cy, white);
            if (R > 5) k.put(cx + 1, cy, white), k.put(cx, cy + 1, white), k.put(cx + 1, cy + 1, white);
            break;
        default: break;
    }
}

}  // namespace

void draw_shape(PixelMapImage& image, uint16_t columns, uint16_t rows, int code) {
    // Set before the buffer check, so the image has its size even when there is nothing to draw
    // into.
    image.columns = columns;
    image.rows = rows;
    if (!image.pixels) return;
    const size_t n = size_t(columns) * rows;
    std::fill(image.pixels, image.pixels + n, 0u);
    Canvas k{image, columns, rows};
    const int C = columns, R = rows;
    if (code >= 1 && code <= 16) return draw_line_shape(k, code, 0);
    // Shapes 1 to 15 again with a margin of 3. Shape 16 has no such form, because code 32 already
    // starts the colour pairs.
    if (code >= 17 && code <= 31) return draw_line_shape(k, code - 16, 3);
    const int n15 = code & 15;
    if (code >= 32 && code <= 47) {
        for (int y = 0; y < R; ++y) k.row(y, 0, C - 1, pair_colours[n15][y < R / 2 ? 0 : 1]);
    } else if (code >= 48 && code <= 63) {
        for (int x = 0; x < C; ++x) k.column(x, 0, R - 1, pair_colours[n15][x < C / 2 ? 0 : 1]);
    } else if (code >= 64 && code <= 79) {
        // The bounds round down, so 8 rows split into 2, 3 and 3.
        for (int y = 0; y < R; ++y) k.row(y, 0, C - 1, triple_colours[n15][y < R / 3 ? 0 : y < 2 * R / 3 ? 1 : 2]);
    } else if (code >= 80 && code <= 95) {
        for (int x = 0; x < C; ++x)
            k.column(x, 0, R - 1, triple_colours[n15][x < C / 3 ? 0 : x < 2 * C / 3 ? 1 : 2]);
    } else if (code >= 97 && code <= 105) {
        std::fill(image.pixels, image.pixels + n, solid_colours[code - 97]);
    } else if (code == 253 || code == 254) {
        for (int y = 0; y < R; ++y) {
            // The two codes are each other's inverse: on 4 columns 253 lights cells 1 and 3 of row
            // 0 and cells 0 and 2 of row 1, and 254 swaps the rows.
            const int first = code == 253 ? (y + 1) % 2 : y % 2;
            for (int i = 0, x = first; i < C / 2; ++i, x += 2) k.put(x, y, white);
        }
    } else if (code == 255) {
        std::fill(image.pixels, image.pixels + n, white);
    }
}

uint32_t scale_colour(uint32_t c, uint32_t f) {
    // Each byte is shifted down before the product and back after it, so no carry reaches its
    // neighbour. Factor 256 keeps a byte as it is, 128 turns 255 into 127, and bits 24 to 31 come
    // out as zero.
    return (((c & 0xff) * f) >> 8) | (((((c >> 8) & 0xff) * f) >> 8) << 8) | (((((c >> 16) & 0xff) * f) >> 8) << 16);
}

void render_pattern_bitmap(ShowBitmap& bitmap, uint16_t width, uint16_t height, int pattern) {
    // Draws straight into the bitmap's own pixels; draw_shape sets the image's columns and rows
    // itself.
    PixelMapImage image{height, width, bitmap.pixels};
    draw_shape(image, width, height, pattern);
    bitmap.width = width;
    bitmap.height = height;
}

}  // namespace engine
