/*
 * Generates the inbuilt FX waves from a constant table of recipes instead of loading them. A build
 * looks the recipe up by name, allocates a wave of heads x tracks x steps, copies the flags and
 * defaults, then fills in the samples. For each sample the step is first shifted by the track's
 * phase and the head's lag, then turned into a height from 0 to 1 and scaled between the track's
 * low and high; palette tracks store a slot number instead. Random curves draw from a stream
 * seeded by name, head and track, so repeated builds give the same samples.
 */
#include "core/programmer/fx_inbuilt_waves.h"

#include "core/services/file_access.h"
#include "core/input/console_log.h"
#include "core/show/fx_table.h"
#include "core/programmer/fx_waves.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The periodic shapes treat the step after the last as step 0 again, while the ramps and half
// sines run once from end to end. The random ones consume the caller's stream, and slot has no
// height at all.
enum class Shape : uint8_t {
    sine, cosine, sine_double, half_sine_up, half_sine_down, ramp_up, ramp_down, triangle, square,
    pulse, full, off, random, random_up, random_down, random_on_off, damp, inv_damp, slot,
};

// One attribute's curve; phase shifts the curve by whole steps.
struct Track {
    uint8_t attribute;
    Shape shape;
    // Low is the value at height 0 and high at height 1, so low may exceed high to turn a curve
    // over. With 255, 0 a pulse gives 0 at step 0 and 255 at the other steps, as in "whiteflick".
    uint8_t low = 0, high = 255;
    // Works as a delay: in "rgb" the pulses with phases 0, 1 and 2 reach 255 at steps 0, 1 and 2.
    uint8_t phase = 0;
};

// The table fills this by position, so a new member belongs at the end with a default, or every
// row must change.
struct Recipe {
    const char* name;
    // Must not be 0, which the kind lookups return for "no such wave".
    uint8_t kind;
    uint16_t steps;
    // Each head gets its own set of samples. Even with no head_shift they can differ: "rndchase"
    // gives its four heads different noise because the head number is part of the seed.
    uint16_t heads;
    uint16_t flags;
    uint16_t pixel_flags;
    // Keep this at zero or above. The builder converts it to unsigned, and a negative shift would
    // wrap modulo 2^32, which gives the right remainder only when steps is a power of two.
    int8_t head_shift;   // steps each further head runs behind the one before it
    Track tracks[5];
    // Must equal the number of tracks written in the row: the builder sizes the wave by it and
    // ignores tracks beyond it.
    uint8_t track_count;
    uint16_t pixel_effect = 0;   // the pixel-map effect a pixel-map wave plays
};

constexpr uint8_t INT = 0, IRIS = 3, PAN = 4, TILT = 5, FOCUS = 12, ZOOM = 13, C = 16, M = 17, Y = 18, W = 19;
constexpr uint16_t single = wave_single_attribute, snap = wave_no_crossfade;
// The three palette tags share the bits 0x30, and beam_palette carries the bits of both others.
// Compare the whole field, since testing one bit cannot tell them apart.
constexpr uint16_t pos_palette = wave_palette | 0x10, col_palette = wave_palette | 0x20,
                   beam_palette = wave_palette | 0x30;

using S = Shape;
// Arguments follow Track's member order and may stop early: T(PAN, S::sine) leaves low 0, high 255
// and phase 0. Setting a phase therefore means writing low and high as well.
#define T(...) Track{__VA_ARGS__}
// A single-attribute shape of kind 5 (the attribute is chosen when the wave is applied).
#define SHAPE(name, steps, flags, shape) {name, 5, steps, 1, uint16_t(single | (flags)), 0, 0, {T(INT, shape)}, 1}
// A pixel-map wave: the grid plays the effect; the shape only stands for it in the FX editor.
#define PIXEL(name, steps, flags, shape, effect) \
    {name, 7, steps, 1, uint16_t(single | (flags)), wave_pixel_map, 0, {T(INT, shape)}, 1, effect}

// Names are matched without regard to case and the first match wins, so they must stay unique, and
// at most 15 characters long to survive the copy into the wave. Renaming a recipe that uses a
// random shape also changes its samples, because the name feeds the seed.
const Recipe recipes[] = {
    // Intensity.
    {"dim chase", 1, 4, 4, snap, 0, 1, {T(INT, S::pulse)}, 1},
    {"flicker", 1, 16, 1, snap, 0, 0, {T(INT, S::random)}, 1},
    {"flickerup", 1, 16, 1, snap, 0, 0, {T(INT, S::random_up)}, 1},
    {"flickerdown", 1, 16, 1, snap, 0, 0, {T(INT, S::random_down)}, 1},
    {"flickerxfade", 1, 16, 1, 0, 0, 0, {T(INT, S::random)}, 1},
    {"flickersync", 1, 8, 1, snap, 0, 0, {T(INT, S::random_on_off)}, 1},
    {"rndchase", 1, 8, 4, snap, 0, 0, {T(INT, S::random_on_off)}, 1},
    // Position.
    {"burst1", 2, 16, 1, 0, 0, 0, {T(PAN, S::sine), T(TILT, S::triangle)}, 2},
    {"burst2", 2, 16, 1, 0, 0, 0, {T(PAN, S::cosine), T(TILT, S::square)}, 2},
    {"burst3", 2, 16, 1, 0, 0, 0, {T(PAN, S::triangle), T(TILT, S::ramp_up)}, 2},
    {"circle", 2, 32, 1, 0, 0, 0, {T(PAN, S::sine), T(TILT, S::cosine)}, 2},
    {"cross", 2, 16, 1, 0, 0, 0, {T(PAN, S::triangle), T(TILT, S::triangle, 0, 255, 4)}, 2},
    {"diamond", 2, 4, 1, 0, 0, 0, {T(PAN, S::triangle), T(TILT, S::triangle, 0, 255, 1)}, 2},
    {"figof8", 2, 32, 1, 0, 0, 0, {T(PAN, S::sine), T(TILT, S::sine_double)}, 2},
    {"figof8vert", 2, 32, 1, 0, 0, 0, {T(PAN, S::sine_double), T(TILT, S::sine)}, 2},
    {"follow1", 2, 32, 4, 0, 0, 4, {T(PAN, S::sine), T(TILT, S::cosine)}, 2},
    {"lift1", 2, 16, 1, 0, 0, 0, {T(TILT, S::half_sine_up)}, 1},
    {"lift2", 2, 16, 1, 0, 0, 0, {T(TILT, S::triangle)}, 1},
    {"pan", 2, 32, 1, 0, 0, 0, {T(PAN, S::triangle)}, 1},
    {"pansine", 2, 32, 1, 0, 0, 0, {T(PAN, S::sine)}, 1},
    {"pandim", 2, 32, 1, 0, 0, 0, {T(PAN, S::triangle), T(INT, S::sine)}, 2},
    {"solo", 2, 8, 4, snap, 0, 2, {T(PAN, S::square), T(TILT, S::square), T(INT, S::pulse)}, 3},
    {"spider", 2, 16, 2, 0, 0, 8, {T(PAN, S::triangle), T(TILT, S::square)}, 2},
    {"square", 2, 4, 1, snap, 0, 0, {T(PAN, S::square), T(TILT, S::square, 0, 255, 1)}, 2},
    {"tilt", 2, 32, 1, 0, 0, 0, {T(TILT, S::triangle)}, 1},
    {"tiltdim", 2, 32, 1, 0, 0, 0, {T(TILT, S::triangle), T(INT, S::sine)}, 2},
    {"posdim", 2, 32, 1, 0, 0, 0, {T(PAN, S::sine), T(TILT, S::cosine), T(INT, S::sine)}, 3},
    {"tiltsine", 2, 32, 1, 0, 0, 0, {T(TILT, S::sine)}, 1},
    {"zigzag", 2, 16, 1, 0, 0, 0, {T(PAN, S::ramp_up), T(TILT, S::square)}, 2},
    {"zigzag2", 2, 16, 1, 0, 0, 0, {T(PAN, S::triangle), T(TILT, S::square)}, 2},
    {"2pos", 2, 2, 1, pos_palette, 0, 0, {T(PAN, S::slot), T(TILT, S::slot)}, 2},
    {"3pos", 2, 3, 1, pos_palette, 0, 0, {T(PAN, S::slot), T(TILT, S::slot)}, 2},
    {"4pos", 2, 4, 1, pos_palette, 0, 0, {T(PAN, S::slot), T(TILT, S::slot)}, 2},
    {"2posdim", 2, 2, 1, pos_palette, 0, 0, {T(PAN, S::slot), T(TILT, S::slot), T(INT, S::slot)}, 3},
    // Colour (16-18 are cyan, magenta and yellow, or red, green and blue on RGB heads).
    {"cmy", 3, 30, 1, 0, 0, 0, {T(C, S::sine), T(M, S::sine, 0, 255, 10), T(Y, S::sine, 0, 255, 20)}, 3},
    {"rgb", 3, 3, 1, 0, 0, 0, {T(C, S::pulse), T(M, S::pulse, 0, 255, 1), T(Y, S::pulse, 0, 255, 2)}, 3},
    {"redblue", 3, 2, 1, 0, 0, 0, {T(C, S::square), T(Y, S::square, 0, 255, 1)}, 2},
    {"redgreen", 3, 2, 1, 0, 0, 0, {T(C, S::square), T(M, S::square, 0, 255, 1)}, 2},
    {"greenblue", 3, 2, 1, 0, 0, 0, {T(M, S::square), T(Y, S::square, 0, 255, 1)}, 2},
    {"rgbsnap", 3, 3, 1, snap, 0, 0, {T(C, S::pulse), T(M, S::pulse, 0, 255, 1), T(Y, S::pulse, 0, 255, 2)}, 3},
    {"rndcol", 3, 8, 1, snap, 0, 0, {T(C, S::random), T(M, S::random), T(Y, S::random)}, 3},
    {"2col", 3, 2, 1, col_palette, 0, 0, {T(C, S::slot), T(M, S::slot), T(Y, S::slot)}, 3},
    {"3col", 3, 3, 1, col_palette, 0, 0, {T(C, S::slot), T(M, S::slot), T(Y, S::slot)}, 3},
    {"4col", 3, 4, 1, col_palette, 0, 0, {T(C, S::slot), T(M, S::slot), T(Y, S::slot)}, 3},
    {"basepulse", 3, 16, 1, 0, 0, 0, {T(INT, S::sine), T(Y, S::full)}, 2},
    {"colflick", 3, 8, 1, snap, 0, 0, {T(C, S::random_on_off), T(M, S::random_on_off), T(Y, S::random_on_off)}, 3},
    {"whiteflick", 3, 8, 1, snap, 0, 0, {T(C, S::pulse, 255, 0), T(M, S::pulse, 255, 0), T(Y, S::pulse, 255, 0)}, 3},
    {"redflick", 3, 8, 1, snap, 0, 0, {T(C, S::pulse)}, 1},
    {"blueflick", 3, 8, 1, snap, 0, 0, {T(Y, S::pulse)}, 1},
    {"greenflick", 3, 8, 1, snap, 0, 0, {T(M, S::pulse)}, 1},
    {"2cmy", 3, 2, 1, snap, 0, 0, {T(C, S::square), T(M, S::square, 0, 255, 1), T(Y, S::off)}, 3},
    {"3cmy", 3, 3, 1, snap, 0, 0, {T(C, S::pulse), T(M, S::pulse, 0, 255, 1), T(Y, S::pulse, 0, 255, 2)}, 3},
    {"4cmy", 3, 4, 1, snap, 0, 0, {T(C, S::pulse), T(M, S::pulse, 0, 255, 1), T(Y, S::pulse, 0, 255, 2)}, 3},
    {"2colpos", 3, 2, 1, col_palette, 0, 0, {T(C, S::slot), T(M, S::slot), T(Y, S::slot), T(PAN, S::slot), T(TILT, S::slot)}, 5},
    {"3colpos", 3, 3, 1, col_palette, 0, 0, {T(C, S::slot), T(M, S::slot), T(Y, S::slot), T(PAN, S::slot), T(TILT, S::slot)}, 5},
    // Beam.
    {"focus chase", 4, 16, 1, 0, 0, 0, {T(FOCUS, S::triangle)}, 1},
    {"iris chase", 4, 16, 1, 0, 0, 0, {T(IRIS, S::triangle)}, 1},
    {"2iris", 4, 2, 1, beam_palette, 0, 0, {T(IRIS, S::slot)}, 1},
    {"2focus", 4, 2, 1, beam_palette, 0, 0, {T(FOCUS, S::slot)}, 1},
    {"zoomchase", 4, 16, 1, 0, 0, 0, {T(ZOOM, S::triangle)}, 1},
    // Plain shapes.
    SHAPE("bounce 4steps", 4, 0, S::triangle),
    SHAPE("cosine", 32, 0, S::cosine),
    SHAPE("pulse 3steps", 3, snap, S::pulse),
    SHAPE("pulse 4steps", 4, snap, S::pulse),
    SHAPE("pulse 5steps", 5, snap, S::pulse),
    SHAPE("pulse 6steps", 6, snap, S::pulse),
    SHAPE("pulse", 2, snap, S::square),
    SHAPE("pulsernd", 8, snap, S::random_on_off),
    SHAPE("pulseone", 8, snap, S::pulse),
    SHAPE("ramp", 32, 0, S::triangle),
    SHAPE("rampone", 32, snap, S::ramp_up),
    SHAPE("rampdown", 16, 0, S::ramp_down),
    SHAPE("rampup", 16, 0, S::ramp_up),
    SHAPE("sine", 32, 0, S::sine),
    SHAPE("oneshot", 16, 0, S::half_sine_up),
    SHAPE("sineup", 16, 0, S::half_sine_up),
    SHAPE("sinedown", 16, 0, S::half_sine_down),
    SHAPE("damp", 16, 0, S::damp),
    SHAPE("invdamp", 16, 0, S::inv_damp),
    SHAPE("flick", 8, snap, S::pulse),
    // LED and mixed.
    {"colpulse", 6, 3, 1, 0, 0, 0, {T(INT, S::full), T(C, S::pulse), T(M, S::pulse, 0, 255, 1), T(Y, S::pulse, 0, 255, 2)}, 4},
    {"ledgreenblue", 6, 2, 1, 0, 0, 0, {T(M, S::square), T(Y, S::square, 0, 255, 1)}, 2},
    {"ledpulse4", 6, 4, 1, snap, 0, 0, {T(C, S::pulse), T(M, S::pulse, 0, 255, 1), T(Y, S::pulse, 0, 255, 2), T(W, S::pulse, 0, 255, 3)}, 4},
    {"ledredblue", 6, 2, 1, 0, 0, 0, {T(C, S::square), T(Y, S::square, 0, 255, 1)}, 2},
    {"ledredgreen", 6, 2, 1, 0, 0, 0, {T(C, S::square), T(M, S::square, 0, 255, 1)}, 2},
    {"ledrgb", 6, 3, 1, 0, 0, 0, {T(C, S::pulse), T(M, S::pulse, 0, 255, 1), T(Y, S::pulse, 0, 255, 2)}, 3},
    {"ledrndcol", 6, 8, 1, snap, 0, 0, {T(C, S::random), T(M, S::random), T(Y, S::random)}, 3},
    {"twobeam", 6, 2, 2, snap, 0, 1, {T(INT, S::square)}, 1},
    {"twocmy", 6, 2, 2, snap, 0, 1, {T(C, S::square), T(M, S::square, 0, 255, 1), T(Y, S::off)}, 3},
    {"twocol", 6, 2, 2, col_palette, 0, 1, {T(C, S::slot), T(M, S::slot), T(Y, S::slot)}, 3},
    {"twopos", 6, 2, 2, pos_palette, 0, 1, {T(PAN, S::slot), T(TILT, S::slot)}, 2},
    {"whitepulsecmy", 6, 4, 1, snap, 0, 0, {T(C, S::pulse, 255, 0), T(M, S::pulse, 255, 0), T(Y, S::off)}, 3},
    {"whitepulsergb", 6, 4, 1, snap, 0, 0, {T(W, S::pulse), T(C, S::off), T(M, S::off), T(Y, S::off)}, 4},
    // Pixel maps (the colour-mix code of the instance chooses the attribute).
    // "vert" moves a vertical bar, drop, band, comet or fill across the grid, "horiz" a horizontal one.
    PIXEL("pixlinevert", 16, snap, S::pulse, 1),
    PIXEL("pixlinehoriz", 16, snap, S::pulse, 2),
    PIXEL("pixrandomvert", 16, snap, S::random_on_off, 3),
    PIXEL("pixrandomhoriz", 16, snap, S::random_on_off, 4),
    PIXEL("pixrandomspot", 16, snap, S::random, 5),
    PIXEL("pixrainbowvert", 32, 0, S::sine, 6),
    PIXEL("pixrainbowhoriz", 32, 0, S::sine, 7),
    PIXEL("pixrampvert", 32, 0, S::ramp_up, 25),
    PIXEL("pixramphoriz", 32, 0, S::ramp_up, 26),
    PIXEL("pixbuildvert", 8, snap, S::ramp_up, 27),
    PIXEL("pixbuildhoriz", 8, snap, S::ramp_up, 28),
    PIXEL("pixcircle", 32, 0, S::sine, 36),
    PIXEL("pixsquare", 4, snap, S::square, 35),
    PIXEL("pixrotline", 32, 0, S::ramp_up, 33),
    PIXEL("pixrothalfline", 32, 0, S::triangle, 34),
};
#undef T
#undef SHAPE
#undef PIXEL

constexpr int recipe_count = int(sizeof recipes / sizeof recipes[0]);

// A fixed pseudo-random stream per name, head and attribute: the shipped data never changes.
uint32_t seed_for(const char* name, uint32_t head, uint32_t attribute) {
    // This is the 32-bit FNV-1a hash of the name, with head and track mixed in. The caller passes
    // the track's index, not its attribute number, so reordering the tracks of a random recipe
    // changes its noise. Zero is replaced by 1 because next_random could never leave it.
    uint32_t h = 2166136261u;
    for (const char* c = name; *c; ++c) h = (h ^ uint8_t(*c)) * 16777619u;
    h ^= head * 0x9E3779B9u ^ attribute * 0x85EBCA6Bu;
    return h ? h : 1;
}
// A xorshift generator: it advances the caller's state in place, and a non-zero state never
// becomes zero.
uint32_t next_random(uint32_t& x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// The curve's height 0..1 at step s of n.
double shape_height(Shape shape, uint32_t s, uint32_t n, uint32_t& random) {
    const double pi = 3.14159265358979323846;
    // x divides by n, so a looping curve does not repeat its first point at the end: a 32-step
    // sine peaks at step 8 and returns to its start at step 32, which is step 0.
    const double x = double(s) / n;
    // One-way curves divide by the last step instead, so they reach both ends: a 16-step ramp_up
    // goes from 0/15 to 15/15. The 1.0 avoids a division by zero for a single step.
    const double last = n > 1 ? double(n - 1) : 1.0;
    switch (shape) {
        case Shape::sine: return 0.5 + 0.5 * std::sin(2 * pi * x);
        case Shape::cosine: return 0.5 + 0.5 * std::cos(2 * pi * x);
        case Shape::sine_double: return 0.5 + 0.5 * std::sin(4 * pi * x);
        case Shape::half_sine_up: return std::sin(0.5 * pi * s / last);
        case Shape::half_sine_down: return std::cos(0.5 * pi * s / last);
        case Shape::ramp_up: return s / last;
        case Shape::ramp_down: return 1.0 - s / last;
        // Over 4 steps this gives 0, 0.5, 1, 0.5. "diamond" pairs it with a copy delayed by one
        // step: pan runs 0, 128, 255, 128 while tilt runs 128, 0, 128, 255.
        case Shape::triangle: return x < 0.5 ? 2 * x : 2 * (1 - x);
        case Shape::square: return x < 0.5 ? 1 : 0;
        case Shape::pulse: return s == 0 ? 1 : 0;
        case Shape::full: return 1;
        case Shape::off: return 0;
        case Shape::random: return (next_random(random) & 0xFF) / 255.0;
        // The noise is scaled by a rising ramp, so step 0 is always 0 and only the last step can
        // reach full height; random_down mirrors this.
        case Shape::random_up: return (next_random(random) & 0xFF) / 255.0 * (s / last);
        case Shape::random_down: return (next_random(random) & 0xFF) / 255.0 * (1.0 - s / last);
        case Shape::random_on_off: return (next_random(random) & 0x80) ? 1 : 0;
        // Does not quite reach zero: at the last of 16 steps x is 15/16 and the height about
        // 0.024, stored as 6 of 255.
        case Shape::damp: return std::exp(-4.0 * x);
        case Shape::inv_damp: return 1.0 - std::exp(-4.0 * x);
        case Shape::slot: return 0;   // palette slots are the step numbers, set by the caller
    }
    return 0;
}

const Recipe* find_recipe(const char* name) {
    if (!name) return nullptr;
    for (const Recipe& r : recipes)
        if (strcasecmp(r.name, name) == 0) return &r;
    return nullptr;
}

}  // namespace

int inbuilt_fx_wave_count() { return recipe_count; }

int inbuilt_fx_kind(const char* path) {
    if (!path) return 0;
    // Only the part after the last slash of either kind counts, so a path from either style of
    // file system works.
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\') name = c + 1;
    size_t len = std::strlen(name);
    // Drops a dot with three characters after it, but no other length of extension:
    // "dir/Circle.abc" is compared as "Circle" and returns kind 2.
    if (len > 4 && name[len - 4] == '.') len -= 4;
    // The lengths must agree before the text is compared; otherwise "sine" would also match
    // "sineup".
    for (const Recipe& r : recipes)
        if (std::strlen(r.name) == len && strncasecmp(r.name, name, len) == 0) return r.kind;
    return 0;
}
const char* inbuilt_fx_wave_name(int i) { return i >= 0 && i < recipe_count ? recipes[i].name : nullptr; }
int inbuilt_fx_wave_kind(int i) { return i >= 0 && i < recipe_count ? recipes[i].kind : 0; }

// Returns nullptr for a null or unknown name, and when new_fx_wave yields nothing.
FxWave* build_inbuilt_fx_wave(const char* name) {
    const Recipe* r = find_recipe(name);
    if (!r) return nullptr;
    FxWave* w = new_fx_wave(0, r->heads, r->track_count, r->steps);
    if (!w) return nullptr;
    std::snprintf(w->name, sizeof w->name, "%.15s", r->name);
    w->flags = uint16_t(r->flags | wave_not_saved);
    w->flags2 = r->pixel_flags;
    // Read at build time, so the speed default must be set before the wave is built.
    w->default_period = fx_defaults.fx_speed;
    w->default_size = 255;
    // A pixel-map FX's spread is the hue that tints it: the inbuilt ones play untinted.
    w->default_spread = (r->pixel_flags & wave_pixel_map) ? 0 : 1;
    w->pixel_map_fx = r->pixel_effect;
    for (uint32_t a = 0; a < r->track_count; ++a) w->attributes[a] = r->tracks[a].attribute;
    for (uint32_t h = 0; h < r->heads; ++h) {
        for (uint32_t a = 0; a < r->track_count; ++a) {
            const Track& t = r->tracks[a];
            // The stream restarts for each head and track and is drawn in the order of s, not of
            // the shifted step. A phase or head_shift would thus move the envelope of random_up
            // but not its noise; the random recipes all keep both at 0.
            uint32_t random = seed_for(r->name, h, a);
            // The delay is reduced modulo steps before it is subtracted, and 2 * steps is added
            // first, so the unsigned sum cannot drop below zero. In "dim chase" head 1 lags by 1
            // of 4 steps: s = 0 reads curve step 3 and s = 1 reads step 0, so the pulse moves on
            // one head per step.
            for (uint32_t s = 0; s < r->steps; ++s) {
                // Each later head runs head_shift steps behind: it reaches a point of the curve later.
                const uint32_t at = (s + 2u * r->steps - (t.phase + h * uint32_t(r->head_shift)) % r->steps) % r->steps;
                uint16_t value;
                if (t.shape == Shape::slot) {
                    // The shifted step itself is the slot number. In "twocol" head 0 holds slots
                    // 0, 1 and head 1, one step behind, holds 1, 0, so the two heads swap
                    // palettes.
                    value = uint16_t(at % 10);
                } else {
                    const double height = shape_height(t.shape, at, r->steps, random);
                    // Rounds to nearest, halves away from zero: a sine's midpoint of 127.5 becomes
                    // 128. The result stays between low and high because the height stays within 0
                    // to 1.
                    value = uint16_t(std::lround(t.low + (double(t.high) - t.low) * height));
                }
                // Samples lie by head, then track, then step, with track indexes matching
                // w->attributes. In "follow1", with 2 tracks of 32 steps, tilt of head 1 at step 5
                // is at (1 * 2 + 1) * 32 + 5 = 101.
                w->samples[(h * r->track_count + a) * r->steps + s] = value;
            }
        }
    }
    return w;
}
