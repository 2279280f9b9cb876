/*
 * Generates the frames of three small games, steered by the effect's P2 and P3 and drawn into
 * image A of the working record. A render call copies the game's record out of effect_state, lays
 * out a new game when step and step2 are both 0, advances it, draws, and stores the record again;
 * step2 = 1 marks a game in progress. Snakes and bat and ball redraw from a cleared image. Falling
 * blocks use image A as their board, where a non-zero pixel is a filled cell, so its content has
 * to survive between calls.
 */
#include "core/engine/pixel_map_games.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/engine/engine_clock.h"
#include "core/engine/pixel_map_effects.h"
#include "core/engine/pixel_map_work.h"

namespace engine {
namespace {

constexpr uint32_t white = 0xffffff;

uint32_t tick_count() { return engine_tick.load(std::memory_order_relaxed); }

void clear_image(PixelMapImage& a, int W, int H) { std::fill(a.pixels, a.pixels + size_t(W) * H, 0u); }

// Clips to the image, so callers may pass positions off its edges, such as a ball past a paddle.
void put(PixelMapImage& a, int W, int H, int x, int y, uint32_t v) {
    if (x >= 0 && y >= 0 && x < W && y < H) a.pixels[size_t(y) * W + x] = v;
}

// The game's record kept in effect_state; copied in and out so its layout needs no alignment.
template <typename State>
State load_state(const PixelMapWork& w) {
    // A record that outgrows effect_state stops the build here; the byte copy also needs State to
    // be trivially copyable.
    static_assert(sizeof(State) <= sizeof w.effect_state);
    State s;
    std::memcpy(&s, w.effect_state, sizeof s);
    return s;
}
// The loaded record is a copy, so a path that changed it has to come through here before it
// returns, or the change is lost.
template <typename State>
void store_state(PixelMapWork& w, const State& s) {
    std::memcpy(w.effect_state, &s, sizeof s);
}

// ---- Snakes ----

// A segment byte: direction << 6 | run length. Directions: 0 -x, 1 +y, 2 +x, 3 -y.
struct Snake {
    uint16_t x, y;
    uint16_t older;     // history entries 2 (low byte) and 3 (high byte, the oldest)
    uint16_t current;   // the current segment (low byte) and history entry 1 (high byte)
};
// Matches the factor in render_snakes' count, whose largest result is 63 * 12 / 63 = 12; a larger
// factor would index past the array.
constexpr int max_snakes = 12;
struct Snakes {
    Snake snake[max_snakes];
};

// For example, segment 0x83 is direction 2 (+x) with a run of 3.
int direction_of(uint8_t segment) { return segment >> 6; }
int run_of(uint8_t segment) { return segment & 63; }
bool along_x(int direction) { return direction == 0 || direction == 2; }

// Moves the head one pixel: decides whether to turn, picks the new direction, records it in the
// segment bytes, then steps. A turn is always onto the other axis, so a snake never reverses into
// itself.
void move_snake(Snake& s, int W, int H, uint16_t p2, uint16_t p3) {
    const uint8_t segment = uint8_t(s.current & 0xff);
    const int dir = direction_of(segment), run = run_of(segment);
    const int x = s.x, y = s.y;
    bool turn;
    // A random turn gets rarer as P2 grows: with W = 10, P2 = 0 gives a modulus of 10 and a turn
    // on every step, P2 = 255 gives 2560 and a turn about once in ten steps.
    if (p3 & 0x40) turn = std::rand() % ((p2 + 1) * (along_x(dir) ? W : H)) <= 254;
    else turn = run == (along_x(dir) ? W / 2 : H / 2);
    // At the edge ahead a turn is forced, whatever the rule above decided, as the step below does
    // no clipping.
    if ((dir == 0 && x == 0) || (dir == 2 && x >= W - 1) || (dir == 1 && y >= H - 1) || (dir == 3 && y == 0))
        turn = true;
    int next = dir;
    // On the first or last row only the direction leading back into the image is taken; between
    // them it is a coin toss.
    if (turn && along_x(dir)) next = y == 0 ? 1 : y >= H - 1 ? 3 : (std::rand() & 1) ? 1 : 3;
    else if (turn) next = x == 0 ? 2 : x >= W - 1 ? 0 : (std::rand() & 1) == 0 ? 2 : 0;
    if (next == dir) {
        // The run stops at 63, because one more would carry into the direction bits.
        s.current = uint16_t((s.current & 0xff00) | (dir << 6) | std::min(run + 1, 63));
    } else {
        // The history entry has to leave the high byte of current before the next line shifts that
        // word. With current 0x4283 and a turn to +y, older gets 0x42 as its low byte and current
        // becomes 0x8341: the finished run of 3 along +x, then a new run of 1.
        s.older = uint16_t((s.older << 8) | (s.current >> 8));
        s.current = uint16_t((s.current << 8) | (next << 6) | 1);
    }
    static constexpr int dx[4] = {-1, 0, 1, 0}, dy[4] = {0, 1, 0, -1};
    s.x = uint16_t(x + dx[next]);
    s.y = uint16_t(y + dy[next]);
}

// From the head back along the current segment, then the history, newest first.
void draw_snake(PixelMapImage& a, int W, int H, const Snake& s, int length, uint32_t colour) {
    const uint8_t segments[4] = {uint8_t(s.current), uint8_t(s.current >> 8), uint8_t(s.older), uint8_t(s.older >> 8)};
    static constexpr int dx[4] = {-1, 0, 1, 0}, dy[4] = {0, 1, 0, -1};
    // Read as signed, so a coordinate that wrapped to 0xFFFF counts as -1 and is clipped.
    int x = int16_t(s.x), y = int16_t(s.y), k = 0, used = 0;
    for (int n = 0; n < length; ++n) {
        put(a, W, H, x, y, colour);
        while (k < 4 && run_of(segments[k]) <= used) ++k, used = 0;
        // The four segments are used up, so the snake is drawn shorter than asked. With the head
        // at (5, 5), length 5 and current 0x8341, the pixels are (5,5), (5,4), (4,4), (3,4) and
        // (2,4).
        if (k == 4) break;
        x -= dx[direction_of(segments[k])];
        y -= dy[direction_of(segments[k])];
        ++used;
    }
}

// ---- Bat and ball ----

struct BatAndBall {
    float x, y, dx, dy;
    uint16_t previous_p2, previous_p3;
    uint16_t state;   // 0 idle, 1 playing, 2 passed the right paddle, 3 passed the left
    uint32_t changed_at;
};
constexpr uint16_t idle = 0, playing = 1, right_missed = 2, left_missed = 3;

// ---- Falling blocks ----

struct FallingBlocks {
    uint16_t x, y, rotation, piece;
    uint16_t colour;     // 0-7
    uint16_t interval;   // ticks between drops
    // Four latch bits, one for each end of P2 and P3, that stay set while the input is held there,
    // and the game_over bit.
    uint32_t flags;
};
constexpr uint32_t p2_low = 1, p2_high = 2, p3_low = 4, p3_high = 8, game_over = 16;

struct Cell {
    uint8_t i, j;
};
using Mask = Cell[4];
// Pieces x rotations, each its four filled cells (column, row) of the 4 x 4 mask.
constexpr Mask pieces[7][4] = {
    {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {{1, 0}, {1, 1}, {1, 2}, {1, 3}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}},
     {{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
    {{{0, 0}, {1, 0}, {2, 0}, {1, 1}}, {{1, 0}, {0, 1}, {1, 1}, {1, 2}}, {{1, 0}, {0, 1}, {1, 1}, {2, 1}},
     {{1, 0}, {1, 1}, {2, 1}, {1, 2}}},
    {{{1, 0}, {2, 0}, {1, 1}, {2, 1}}, {{1, 0}, {2, 0}, {1, 1}, {2, 1}}, {{1, 0}, {2, 0}, {1, 1}, {2, 1}},
     {{1, 0}, {2, 0}, {1, 1}, {2, 1}}},
    {{{1, 0}, {2, 0}, {0, 1}, {1, 1}}, {{1, 0}, {1, 1}, {2, 1}, {2, 2}}, {{1, 0}, {2, 0}, {0, 1}, {1, 1}},
     {{1, 0}, {1, 1}, {2, 1}, {2, 2}}},
    {{{0, 0}, {1, 0}, {1, 1}, {2, 1}}, {{1, 0}, {0, 1}, {1, 1}, {0, 2}}, {{0, 0}, {1, 0}, {1, 1}, {2, 1}},
     {{1, 0}, {0, 1}, {1, 1}, {0, 2}}},
    {{{0, 0}, {1, 0}, {2, 0}, {0, 1}}, {{0, 0}, {1, 0}, {1, 1}, {1, 2}}, {{2, 0}, {0, 1}, {1, 1}, {2, 1}},
     {{0, 0}, {0, 1}, {0, 2}, {1, 2}}},
    {{{0, 0}, {1, 0}, {2, 0}, {2, 1}}, {{1, 0}, {1, 1}, {0, 2}, {1, 2}}, {{0, 0}, {0, 1}, {1, 1}, {2, 1}},
     {{1, 0}, {2, 0}, {1, 1}, {1, 2}}},
};
// Colour indexes 0-7 as pixel words (red in bits 0-7); 0 is white.
constexpr uint32_t block_colours[8] = {white, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0xFF0080};

const Mask& mask_of(int piece, int rotation) { return pieces[unsigned(piece) % 7][unsigned(rotation) % 4]; }

// Only the linear index is checked, so cells above or below the image read as empty. A column
// outside the row addresses a neighbouring row: with W = 10, (-1, 2) is index 19, which is (9, 1).
bool lit_inside(const PixelMapImage& a, int W, int H, int x, int y) {
    const int64_t index = int64_t(y) * W + x;
    return index >= 0 && index < int64_t(W) * H && a.pixels[index] != 0;
}

}  // namespace

// Colour 0 erases the piece. Piece 1 in rotation 0 at x = 5 covers columns 4, 5 and 6 of row y and
// column 5 of row y + 1.
void draw_block_piece(PixelMapImage& a, int x, int y, int piece, int rotation, uint32_t colour, int W, int H) {
    for (const Cell& c : mask_of(piece, rotation)) {
        const int64_t index = int64_t(y + c.j) * W + x + c.i - 1;
        if (index >= 0 && index < int64_t(W) * H) a.pixels[index] = colour;
    }
}

// The piece must be erased from the image first, or it collides with its own pixels.
bool block_piece_fits(const PixelMapImage& a, int x, int y, int piece, int rotation, int W, int H) {
    for (const Cell& c : mask_of(piece, rotation)) {
        const int px = x + c.i - 1, py = y + c.j;
        if (px < 0 || px > W - 1 || py >= H || lit_inside(a, W, H, px, py)) return false;
    }
    return true;
}

// Looks only below the lowest filled cell of each mask column, so the piece may still be drawn in
// the image. For piece 1 in rotation 0 at (5, 0) these are (4, 1), (5, 2) and (6, 1).
bool block_piece_can_drop(const PixelMapImage& a, int x, int y, int piece, int rotation, int W, int H) {
    const Mask& m = mask_of(piece, rotation);
    for (int i = 0; i < 4; ++i) {
        int lowest = -1;
        for (const Cell& c : m)
            if (c.i == i) lowest = std::max(lowest, int(c.j));
        if (lowest < 0) continue;
        const int px = x + i - 1, below = y + lowest + 1;
        if (below >= H || lit_inside(a, W, H, px, below)) return false;
    }
    return true;
}

bool clear_full_rows(PixelMapImage& a, int W, int H) {
    bool removed = false;
    for (int row = H - 1; row >= 0;) {
        uint32_t* line = a.pixels + size_t(row) * W;
        if (std::any_of(line, line + W, [](uint32_t p) { return p == 0; })) {
            --row;
            continue;
        }
        // The rows above move into this one, so row is not decremented and the same index is
        // tested again; two full rows on top of each other both go.
        std::memmove(a.pixels + W, a.pixels, size_t(row) * W * sizeof(uint32_t));
        std::fill(a.pixels, a.pixels + W, 0u);
        removed = true;
    }
    return removed;
}

const PixelMapImage* render_snakes(PixelMapWork& w, const EffectCall& c, uint16_t mode) {
    const int W = c.width, H = c.height;
    // P3 is split: the low six bits set the number of snakes (20 gives 3), 0x40 selects random
    // turns and 0x80 gives each snake its own hue.
    const int len = c.p3 & 63;
    const int count = std::max(len * 12 / 63, 1);
    const int length = std::max<int>(c.p2 * std::max(W, H) / 255, 1);
    Snakes s = load_state<Snakes>(w);
    if (w.step == 0 && w.step2 == 0) {
        // Every slot, so snakes added by a later P3 start on the grid rather than on another game's bytes.
        for (int i = 0; i < max_snakes; ++i)
            s.snake[i] = {uint16_t(std::rand() % W), uint16_t(std::rand() % H), 0, uint16_t((std::rand() % 4) << 6)};
        // Without this mark a call that leaves step at 0 would start the game over.
        w.step2 = 1;
    }
    const PixelMapImage* out = &w.a;
    // The snakes move and are redrawn only when a step is due; otherwise image A goes out as it
    // was last drawn.
    if (advance_effect_step(out, w, c.effect, c.p1, mode, 20)) {
        w.step = uint16_t(c.p1 - 127);
        clear_image(w.a, W, H);
        for (int i = 0; i < count; ++i) {
            move_snake(s.snake[i], W, H, c.p2, c.p3);
            draw_snake(w.a, W, H, s.snake[i], length, (c.p3 & 0x80) ? hue_colour(uint32_t(count), uint32_t(i), 0) : white);
        }
    }
    store_state(w, s);
    return &w.a;
}

const PixelMapImage* render_bat_and_ball(PixelMapWork& w, const EffectCall& c) {
    const int W = c.width, H = c.height;
    const int ph = std::max(H / 6, 1);
    // True only for a one-row image, where the paddles have no travel; image A is returned
    // untouched.
    if (H == ph) return &w.a;
    // 255 puts a paddle at the top and 0 at the bottom: with H = 60 the paddle is 10 high and P2 =
    // 128 gives 127 * 50 / 255 = row 24.
    const int left_top = (255 - c.p2) * (H - ph) / 255, right_top = (255 - c.p3) * (H - ph) / 255;
    const uint32_t tick = tick_count();
    BatAndBall b = load_state<BatAndBall>(w);
    if (w.step == 0 && w.step2 == 0) {
        b = BatAndBall{float(W / 2), float(H / 2), 0.15f, float(H) / (2.0f * float(W)) * 0.125f, c.p2, c.p3, idle, 0};
        w.step2 = 1;
    }
    const bool moved = c.p2 != b.previous_p2 || c.p3 != b.previous_p3;
    // Play can start from idle, or once a miss has been shown for 100 ticks. Moving either paddle
    // starts it; without movement a miss falls back to idle, and zeroing step and step2 makes the
    // next call lay out a new game.
    if (b.state == idle || ((b.state == right_missed || b.state == left_missed) &&
                            (b.changed_at == 0 || double(tick - b.changed_at) > 99.9999))) {
        if (moved) {
            b.state = playing;
            b.changed_at = tick;
        } else if (b.state != idle) {
            b.state = idle;
            b.changed_at = 0;
            w.step = w.step2 = 0;
        }
    }
    clear_image(w.a, W, H);
    int ix = int(b.x), iy = int(b.y);
    if (b.state == playing) {
        const float old_x = b.x, old_y = b.y;
        b.x += b.dx;
        b.y += b.dy;
        ix = int(b.x), iy = int(b.y);
        // Off a paddle the ball's slope grows or shrinks with how far the paddle just moved.
        auto hit = [&](int top, uint16_t previous, uint16_t now, uint16_t missed) {
            if (iy >= top && iy < top + ph) {
                b.dx = -b.dx;
                // Back to the position before the hit, so the next call does not find the ball
                // still in the paddle's column and reverse it again.
                b.x = old_x;
                if (now != previous) b.dy += float(((255 - int(previous)) - int(now)) / 32) * b.dy;
            } else {
                b.state = missed;
                b.changed_at = tick;
            }
        };
        if (ix < 1) hit(left_top, b.previous_p2, c.p2, left_missed);
        else if (ix >= W - 1) hit(right_top, b.previous_p3, c.p3, right_missed);
        // Top and bottom reflect in the same way, returning to the old row.
        if (iy < 0 || iy >= H) {
            b.dy = -b.dy;
            b.y = old_y;
        }
    }
    const bool blink_on = (tick / 11) % 2 == 1;
    auto paddle = [&](int column, int top) {
        for (int r = top; r < top + ph && r < H; ++r) put(w.a, W, H, column, r, white);
    };
    // After a miss the paddle on the other side blinks, 11 ticks on and 11 off; the side that
    // missed stays lit.
    if (b.state != right_missed || blink_on) paddle(0, left_top);
    if (b.state != left_missed || blink_on) paddle(W - 1, right_top);
    put(w.a, W, H, std::max(ix, 0), std::max(iy, 0), white);
    // Saved last, as the movement test and the paddle hits above compare with the previous call's
    // values.
    b.previous_p2 = c.p2;
    b.previous_p3 = c.p3;
    store_state(w, b);
    return &w.a;
}

// The falling piece is part of image A between calls, so each move erases it first and the end of
// the call draws it at its new place. A piece that lands is simply not erased and becomes part of
// the board.
const PixelMapImage* render_falling_blocks(PixelMapWork& w, const EffectCall& c) {
    const int W = c.width, H = c.height;
    FallingBlocks f = load_state<FallingBlocks>(w);
    if (w.step == 0 && w.step2 == 0) {
        f = FallingBlocks{uint16_t(W / 2), 0, 0, 0, 0, uint16_t(H / 2), 0};
        w.step2 = 1;
        clear_image(w.a, W, H);
    }
    auto done = [&] {
        store_state(w, f);
        return &w.a;
    };
    // A restart needs P2 to rise above 64 and then drop to 64 or less. Setting p2_low with it
    // keeps that same press from also moving the piece.
    if (f.flags & game_over) {
        if (!(f.flags & p2_low) && c.p2 <= 64) {
            f.flags = (f.flags | p2_low) & ~game_over;
            clear_image(w.a, W, H);
        } else {
            if ((f.flags & p2_low) && c.p2 > 64) f.flags &= ~p2_low;
            return done();
        }
    }
    const uint32_t tick = tick_count();
    bool drop = f.interval == 0;
    // An interval of 0, from a one-row image, would divide by zero in the next line.
    if (drop) f.interval = 1;
    drop = drop || tick % f.interval == 0;
    if (drop) {
        if (!block_piece_can_drop(w.a, f.x, f.y, f.piece, f.rotation, W, H)) {
            // A piece stuck on the top row means that the board is full.
            if (f.y == 0) {
                f.flags |= game_over;
                return done();
            }
            // A landing that clears rows shortens the interval by one tick, however many rows
            // went, down to 1.
            if (clear_full_rows(w.a, W, H) && f.interval > 1) --f.interval;
            f.rotation = uint16_t(std::rand() % 4);
            f.piece = uint16_t(std::rand() % 7);
            f.y = 0;
            f.x = uint16_t(W / 2);
            f.colour = uint16_t((f.colour + 1) % 8);
        } else {
            draw_block_piece(w.a, f.x, f.y, f.piece, f.rotation, 0, W, H);
            ++f.y;
        }
    }
    // Each input acts once, then waits for its value to come back between low and high.
    auto input = [&](uint16_t value, uint32_t low_flag, uint32_t high_flag, int low_x, int high_x, int low_r, int high_r,
                     bool low_allowed, bool high_allowed) {
        const bool low = value <= 64, high = value >= 192;
        if (!low && !high) {
            f.flags &= ~(low_flag | high_flag);
            return;
        }
        const uint32_t flag = low ? low_flag : high_flag;
        if (f.flags & flag) return;
        f.flags |= flag;
        // The latch is already set, so a press that is refused is used up as well.
        if (!(low ? low_allowed : high_allowed)) return;
        draw_block_piece(w.a, f.x, f.y, f.piece, f.rotation, 0, W, H);
        const int x = low ? low_x : high_x, r = low ? low_r : high_r;
        if (block_piece_fits(w.a, x, f.y, f.piece, r, W, H)) f.x = uint16_t(x), f.rotation = uint16_t(r);
    };
    const int rot = f.rotation;
    // The x limits keep the unsigned position from wrapping below 0; block_piece_fits makes the
    // real test.
    input(c.p2, p2_low, p2_high, f.x - 1, f.x + 1, rot, rot, f.x != 0, f.x < W);
    input(c.p3, p3_low, p3_high, f.x, f.x, (rot + 3) % 4, (rot + 1) % 4, true, true);
    // No block colour is 0, which is what makes settled cells count as filled.
    draw_block_piece(w.a, f.x, f.y, f.piece, f.rotation, block_colours[f.colour % 8], W, H);
    return done();
}

}  // namespace engine
