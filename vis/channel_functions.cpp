/*
 * Turns the channel bytes of a fixture element into its AttributeState. The factories at the end
 * build one ChannelFunction per decoder, and its apply reads bytes from h and writes the state.
 * Range, wheel and gobo functions first look up the table entry that holds the byte, then compute
 * from that entry's limits or values. Functions share the state: colours multiply into what is
 * already there and gobos depend on the one set before, so the state needs its starting values
 * before the first apply. The channel numbers used must lie within h.
 */
#include "vis/channel_functions.h"

#include <cmath>

namespace Vis {

namespace {

// Gives 0 to 65535, which a float holds exactly: coarse 128 and fine 1 make 32769.
inline float pair_value(const uint8_t* h, uint32_t coarse, uint32_t fine) {
    return float(h[coarse] * 256 + h[fine]);
}

// Both limits belong to the entry, and where entries overlap the first in the list wins. The
// pointer leads into the list itself; null means no entry holds the value.
template <class E>
const E* match(const std::vector<E>& list, uint8_t v) {
    for (const E& e : list)
        if (e.low <= v && v <= e.high) return &e;
    return nullptr;
}

// The limits a matched entry computes with: an entry whose hi is 0 counts as 0 to 1, so nothing is
// ever divided by 0. The lookup itself uses the entry's own limits.
struct Limits {
    float low, high;
};
template <class E>
Limits limits_of(const E& e) {
    // Only an entry for the single value 0 can match with a high of 0. A 16-bit reading there
    // still runs from 0 to about 0.99 with the fine byte, so it moves through the 0 to 1 limits.
    return e.high == 0 ? Limits{0, 1} : Limits{float(e.low), float(e.high)};
}

// Kinds 2 and 3 rise or fall across the entry, starting from min and adding a share of scale; max
// serves kind 1 alone. With limits 10 to 20, x = 15, min 0 and scale 100, kind 2 gives 50. An
// unknown kind hands back current, so the target keeps its value.
float ranged(const DecoderRange& r, float x, float min, float max, float scale, float current) {
    const Limits l = limits_of(r);
    const float span = l.high - l.low;
    switch (r.kind) {
        case 0: return min;
        case 1: return max;
        // An entry of a single value has no span to divide by and yields min.
        case 2: return span > 0 ? min + scale * (x - l.low) / span : min;
        case 3: return span > 0 ? min + scale * (l.high - x) / span : min;
        case 4: return min + scale * 0.5f;
        default: return current;
    }
}

// Here h counts sixths of the colour circle, 0 to 6, and each row of the table is one sixth. With
// h = 1.5 and s = v = 1, i is 1, f and q are 0.5 and p is 0, which gives (0.5, 1, 0).
void hsv(float h, float s, float v, float out[3]) {
    if (s == 0) {
        out[0] = out[1] = out[2] = v;
        return;
    }
    // A full hue channel gives exactly 6, the same colour as 0; without the wrap it would index
    // past the table's last row.
    if (h >= 6) h = 0;
    const int i = int(h);
    const float f = h - float(i);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    const float table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    for (int k = 0; k < 3; ++k) out[k] = table[i][k];
}

// Gobo numbers up to 30 are the element's own lens pictures; a real gobo of an earlier wheel stays.
void set_gobo(AttributeState& s, uint32_t code) {
    // Code 0 changes nothing, and once a number above 30 is in place later ones are ignored: 40
    // followed by 55 stays 40.
    if (code != 0 && s.gobo <= 30) s.gobo = code;
}

}  // namespace

void FractionFunction::apply(const uint8_t* h, AttributeState& s) const { s.*target = h[channel] / 255.0f; }
void FractionFunction16::apply(const uint8_t* h, AttributeState& s) const {
    s.*target = pair_value(h, coarse, fine) / 65535.0f;
}
void LerpFunction::apply(const uint8_t* h, AttributeState& s) const {
    // A high below low is fine: the value then falls as the channel rises.
    s.*target = low + h[channel] / 255.0f * (high - low);
}
void LerpFunction16::apply(const uint8_t* h, AttributeState& s) const {
    s.*target = low + pair_value(h, coarse, fine) / 65535.0f * (high - low);
}

// A byte that no entry holds leaves the target as it was.
void RangeFunction::apply(const uint8_t* h, AttributeState& s) const {
    if (const DecoderRange* r = match(table, h[channel])) s.*target = ranged(*r, h[channel], low, high, span, s.*target);
}
void RangeFunction16::apply(const uint8_t* h, AttributeState& s) const {
    if (const DecoderRange* r = match(table, h[coarse])) {
        // The entry is chosen by the coarse byte alone, but its limits are in 8-bit units, so the
        // pair is brought to 0 to 255: 128 and 128 make 32896, which becomes 128.
        const float x = pair_value(h, coarse, fine) / 65535.0f * 255.0f;
        s.*target = ranged(*r, x, low, high, span, s.*target);
    }
}

// Unlike the ranged functions this writes on every call, the fallback when no entry matches. The
// entry's kind is stored as a raw byte, so it must be a value the target field can hold.
void ChannelMapFunction::apply(const uint8_t* h, AttributeState& s) const {
    const DecoderRange* r = match(table, h[channel]);
    *reinterpret_cast<uint8_t*>(&(s.*target)) = r ? r->kind : fallback;
}

float ColourMixFunction::at(const uint8_t* h, size_t i) const {
    // A channel that is missing reads 0, which leaves an additive mixer dark in that colour but a
    // cmy mixer fully open in it.
    return i < channels.size() && channels[i] != no_decoder_channel ? h[channels[i]] / 255.0f : 0.0f;
}

void ColourMixFunction::apply(const uint8_t* h, AttributeState& s) const {
    float f[3] = {1.0f, 1.0f, 1.0f};   // every mixer kind sets all three; a new one left out keeps the colour
    const float a = at(h, 0), b = at(h, 1), c = at(h, 2);
    switch (kind) {
        case MixerKind::rgb: f[0] = a, f[1] = b, f[2] = c; break;
        case MixerKind::cmy: f[0] = 1 - a, f[1] = 1 - b, f[2] = 1 - c; break;
        case MixerKind::rgbw: {
            // White takes a quarter and the colour three quarters, so the sum never passes 1: red
            // alone gives 0.75, red with white 1.
            const float x = 0.25f * at(h, 3);
            f[0] = 0.75f * a + x, f[1] = 0.75f * b + x, f[2] = 0.75f * c + x;
            break;
        }
        case MixerKind::rgba: {
            // Amber adds to green at half its strength and not to blue; all four channels full
            // give (1, 0.875, 0.75).
            const float x = 0.25f * at(h, 3);
            f[0] = 0.75f * a + x, f[1] = 0.75f * b + 0.5f * x, f[2] = 0.75f * c;
            break;
        }
        case MixerKind::rgbaw: {
            // Shares of 0.6, 0.2 and 0.2 keep the sum within 1; all five channels full give (1,
            // 0.9, 0.8).
            const float p = 0.2f * at(h, 3), q = 0.2f * at(h, 4);
            f[0] = 0.6f * a + p + q, f[1] = 0.6f * b + 0.5f * p + q, f[2] = 0.6f * c + q;
            break;
        }
        case MixerKind::amber_white: {
            const float p = 0.5f * a, q = 0.5f * b;
            f[0] = p + q, f[1] = 0.5f * p + q, f[2] = q;
            break;
        }
        case MixerKind::hue_sat: hsv(6 * a, b, 1.0f, f); break;
        case MixerKind::hsv: hsv(6 * a, b, c, f); break;
    }
    // Multiplied, not assigned, so several mixers and wheels filter the same light one after
    // another, in whatever order they run.
    s.red *= f[0];
    s.green *= f[1];
    s.blue *= f[2];
}

void ColourWheelFunction::apply(const uint8_t* h, AttributeState& s) const {
    if (const ColourEntry* e = match(table, h[channel])) s.red *= e->red, s.green *= e->green, s.blue *= e->blue;
}

void GoboFunction::apply(const uint8_t* h, AttributeState& s) const {
    if (const GoboEntry* e = match(table, h[channel])) set_gobo(s, e->code);
}

void GoboRotationFunction::apply(const uint8_t* h, AttributeState& s) const {
    const GoboEntry* g = match(gobos, h[gobo]);
    // An open or unmatched position returns before angle and speed are touched.
    if (!g || g->code == 0) return;
    set_gobo(s, g->code);
    const bool wide = rotationFine != no_decoder_channel;
    // Kept in the channel's own units, 0 to 255 or 0 to 65535; each use below scales it to suit.
    const float p = wide ? pair_value(h, rotation, rotationFine) : float(h[rotation]);
    switch (g->mode) {
        case 0:
        case 3:
            s.goboAngle = 0;
            s.goboSpeed = 0;
            return;
        case 1:
            s.goboSpeed = 0;
            // The whole channel spans one turn: an 8-bit 128 gives about 180.7 degrees.
            s.goboAngle = (wide ? p / 65535.0f : p / 255.0f) * 360.0f;
            return;
        case 2: break;
        default: return;   // a kind this table does not know leaves the rotation as it is
    }
    // Only mode 2 gets here, where the rotation channel's own table decides between a fixed angle
    // and a speed.
    const RotationEntry* r = match(rotations, h[rotation]);
    const float x = wide ? p / 65535.0f * 255.0f : p;
    if (!r || r->kind == 0) {
        s.goboSpeed = 1e-8f;   // rotating without visible motion: the reached angle stays
        return;
    }
    const Limits l = limits_of(*r);
    const float span = l.high - l.low;
    switch (r->kind) {
        // Kind 1 spreads one turn over the entry: limits 0 to 120 with x = 60 give 180 degrees,
        // standing still.
        case 1: s.goboAngle = span > 0 ? (x - l.low) * 360.0f / span : 0; s.goboSpeed = 0; break;
        // Kinds 2 and 4 speed up across the entry, 3 and 5 slow down. A base of 10 and a span of
        // 90 give 55 halfway through.
        case 2: case 4: s.goboSpeed = baseSpeed + (span > 0 ? (x - l.low) * speedSpan / span : 0); break;
        case 3: case 5: s.goboSpeed = baseSpeed + (span > 0 ? (l.high - x) * speedSpan / span : 0); break;
        default: return;
    }
    // The sign is turned after the base speed is added, so 55 becomes -55 and both directions
    // cover the same speeds.
    if (r->kind == 4 || r->kind == 5) s.goboSpeed = -s.goboSpeed;
}

std::unique_ptr<ChannelFunction> linear_decoder8(uint32_t channel, FloatField target) {
    return std::make_unique<FractionFunction>(channel, target);
}
std::unique_ptr<ChannelFunction> linear_decoder8(uint32_t channel, FloatField target, float min, float max) {
    return std::make_unique<LerpFunction>(channel, target, min, max);
}
std::unique_ptr<ChannelFunction> linear_decoder16(uint32_t coarse, uint32_t fine, FloatField target) {
    return std::make_unique<FractionFunction16>(coarse, fine, target);
}
std::unique_ptr<ChannelFunction> linear_decoder16(uint32_t coarse, uint32_t fine, FloatField target, float min,
                                                  float max) {
    return std::make_unique<LerpFunction16>(coarse, fine, target, min, max);
}
// The scale is passed on as given and not derived from min and max, so a rising range ends at max
// only if scale equals max - min.
std::unique_ptr<ChannelFunction> ranged_decoder8(uint32_t channel, FloatField target, float min, float max,
                                                 float scale, std::vector<DecoderRange> ranges) {
    return std::make_unique<RangeFunction>(channel, target, min, max, scale, std::move(ranges));
}
std::unique_ptr<ChannelFunction> ranged_decoder16(uint32_t coarse, uint32_t fine, FloatField target, float min,
                                                  float max, float scale, std::vector<DecoderRange> ranges) {
    return std::make_unique<RangeFunction16>(coarse, fine, target, min, max, scale, std::move(ranges));
}
std::unique_ptr<ChannelFunction> shutter_map_decoder(uint32_t channel, uint8_t fallback,
                                                     std::vector<DecoderRange> entries) {
    return std::make_unique<ChannelMapFunction>(channel, &AttributeState::shutterOpen, fallback, std::move(entries));
}
std::unique_ptr<ChannelFunction> colour_mixer(MixerKind kind, std::vector<uint32_t> channels) {
    // A list shorter than the mixer needs is filled up with no_decoder_channel, which
    // ColourMixFunction::at reads as 0.
    auto c = [&channels](size_t i) { return i < channels.size() ? channels[i] : no_decoder_channel; };
    switch (kind) {
        case MixerKind::rgb: return std::make_unique<RgbFunction>(c(0), c(1), c(2));
        case MixerKind::cmy: return std::make_unique<CmyFunction>(c(0), c(1), c(2));
        case MixerKind::rgbw: return std::make_unique<RgbwFunction>(c(0), c(1), c(2), c(3));
        case MixerKind::rgba: return std::make_unique<RgbaFunction>(c(0), c(1), c(2), c(3));
        case MixerKind::rgbaw: return std::make_unique<RgbawFunction>(c(0), c(1), c(2), c(3), c(4));
        case MixerKind::amber_white: return std::make_unique<AmberWhiteFunction>(c(0), c(1));
        case MixerKind::hue_sat: return std::make_unique<HueSaturationFunction>(c(0), c(1));
        case MixerKind::hsv: return std::make_unique<HsvFunction>(c(0), c(1), c(2));
    }
    // Reached only by a kind outside the enum's listed values, which is then mixed as rgb.
    return std::make_unique<RgbFunction>(c(0), c(1), c(2));
}
std::unique_ptr<ChannelFunction> colour_wheel_decoder(uint32_t channel, std::vector<ColourEntry> entries) {
    return std::make_unique<ColourWheelFunction>(channel, std::move(entries));
}
std::unique_ptr<ChannelFunction> gobo_decoder(uint32_t channel, std::vector<GoboEntry> entries) {
    return std::make_unique<GoboFunction>(channel, std::move(entries));
}
std::unique_ptr<ChannelFunction> gobo_rotation_decoder(uint32_t gobo, uint32_t rotation, uint32_t rotation_fine,
                                                       std::vector<GoboEntry> gobos,
                                                       std::vector<RotationEntry> rotations, float base_speed,
                                                       float speed_scale) {
    if (rotation_fine == no_decoder_channel)
        return std::make_unique<GoboRotationFunction>(gobo, rotation, std::move(gobos), std::move(rotations), base_speed,
                                                      speed_scale);
    return std::make_unique<GoboRotationFunction16>(gobo, rotation, rotation_fine, std::move(gobos), std::move(rotations),
                                                    base_speed, speed_scale);
}

}  // namespace Vis
