/*
 * Builds small decoder objects that read bytes relative to a head pointer and write the result
 * into an AttributeState. The factory functions at the end hide the concrete classes behind clone
 * and apply. Range-based decoders pick an entry with match, then work out the value from it.
 * Colour decoders multiply into the colour already there and gobo decoders look at the gobo
 * already set, so the state needs starting values for both, and the order in which gobo decoders
 * run matters.
 */
#include "vis/attribute_decoders.h"

#include <cmath>

namespace Vis {

namespace {

// Supplies clone for the concrete decoders. The static_cast holds only when D itself derives from
// this instantiation. Base lets a shared middle class such as Mixer sit in between, with its
// constructors passed through.
template <class D, class Base = AttributeDecoder>
class Cloneable : public Base {
public:
    using Base::Base;
    std::unique_ptr<AttributeDecoder> clone() const override { return std::make_unique<D>(static_cast<const D&>(*this)); }
};

inline float pair_value(const uint8_t* h, uint32_t coarse, uint32_t fine) {
    return float(h[coarse] * 256 + h[fine]);
}

// Returns the first entry whose inclusive range holds the byte, so the earlier of two overlapping
// ranges wins. The result points into the list, and is null when nothing matches.
template <class E>
const E* match(const std::vector<E>& list, uint8_t v) {
    for (const E& e : list)
        if (e.low <= v && v <= e.high) return &e;
    return nullptr;
}

// With limits, bytes 0 to 255 run from min to max; without them the target gets the bare fraction
// 0 to 1. For limits -10 and 40, byte 51 gives -10 + 0.2 * 50 = 0.
class LinearDecoder8 : public Cloneable<LinearDecoder8> {
public:
    LinearDecoder8(uint32_t c, FloatField t, bool limited, float lo, float hi) : ch(c), target(t), limits(limited), min(lo), max(hi) {}
    void apply(const uint8_t* h, AttributeState& s) const override {
        const float f = h[ch] / 255.0f;
        s.*target = limits ? min + f * (max - min) : f;
    }
    uint32_t ch;
    FloatField target;
    bool limits;
    float min, max;
};

class LinearDecoder16 : public Cloneable<LinearDecoder16> {
public:
    LinearDecoder16(uint32_t c, uint32_t f, FloatField t, bool limited, float lo, float hi)
        : coarse(c), fine(f), target(t), limits(limited), min(lo), max(hi) {}
    void apply(const uint8_t* h, AttributeState& s) const override {
        // Two full bytes make 65535, so this divisor lets the fraction reach exactly 1.
        const float f = pair_value(h, coarse, fine) / 65535.0f;
        s.*target = limits ? min + f * (max - min) : f;
    }
    uint32_t coarse, fine;
    FloatField target;
    bool limits;
    float min, max;
};

// A range that ends at 0 is widened to bytes 0 and 1, which gives it a span to interpolate over.
// Since match takes the first hit, a later range starting at 1 loses that byte to it.
std::vector<DecoderRange> usable(std::vector<DecoderRange> ranges) {
    for (DecoderRange& r : ranges)
        if (r.high == 0) r.low = 0, r.high = 1;
    return ranges;
}

// The moving kinds start from min and use scale, so max matters only to kind 1. Range 10 to 110
// with min 5 and scale 50 maps x = 60 to 5 + 50 * 50 / 100 = 30. A single-value range yields min
// instead of dividing by zero, and an unknown kind hands back the current value.
float ranged(const DecoderRange& r, float x, float min, float max, float scale, float current) {
    const float span = float(r.high) - float(r.low);
    switch (r.kind) {
        case 0: return min;
        case 1: return max;
        case 2: return span > 0 ? min + scale * (x - r.low) / span : min;
        case 3: return span > 0 ? min + scale * (r.high - x) / span : min;
        case 4: return min + scale * 0.5f;
        default: return current;
    }
}

class RangedDecoder8 : public Cloneable<RangedDecoder8> {
public:
    RangedDecoder8(uint32_t c, FloatField t, float lo, float hi, float sc, std::vector<DecoderRange> r)
        : ch(c), target(t), min(lo), max(hi), scale(sc), ranges(usable(std::move(r))) {}
    void apply(const uint8_t* h, AttributeState& s) const override {
        // A byte outside the ranges leaves the field as earlier decoders or the starting state set
        // it.
        if (const DecoderRange* r = match(ranges, h[ch])) s.*target = ranged(*r, h[ch], min, max, scale, s.*target);
    }
    uint32_t ch;
    FloatField target;
    float min, max, scale;
    std::vector<DecoderRange> ranges;
};

class RangedDecoder16 : public Cloneable<RangedDecoder16> {
public:
    RangedDecoder16(uint32_t c, uint32_t f, FloatField t, float lo, float hi, float sc, std::vector<DecoderRange> r)
        : coarse(c), fine(f), target(t), min(lo), max(hi), scale(sc), ranges(usable(std::move(r))) {}
    void apply(const uint8_t* h, AttributeState& s) const override {
        if (const DecoderRange* r = match(ranges, h[coarse])) {
            // The coarse byte alone chose the range; here the pair is brought onto the 0 to 255
            // scale of its bounds. Coarse 128 with fine 128 is 32896, which becomes 128.
            const float x = pair_value(h, coarse, fine) / 65535.0f * 255.0f;
            s.*target = ranged(*r, x, min, max, scale, s.*target);
        }
    }
    uint32_t coarse, fine;
    FloatField target;
    float min, max, scale;
    std::vector<DecoderRange> ranges;
};

// Unlike the ranged decoders, this one writes on each apply, and it keeps its ranges as given: an
// entry 0 to 0 matches byte 0 alone.
class ByteMapDecoder : public Cloneable<ByteMapDecoder> {
public:
    ByteMapDecoder(uint32_t c, uint8_t d, std::vector<DecoderRange> e) : ch(c), fallback(d), entries(std::move(e)) {}
    void apply(const uint8_t* h, AttributeState& s) const override {
        const DecoderRange* r = match(entries, h[ch]);
        s.shutterOpen = r ? r->kind : fallback;
    }
    uint32_t ch;
    uint8_t fallback;
    std::vector<DecoderRange> entries;   // kind holds the byte
};

// Takes the hue in sixths of a circle, with saturation and value from 0 to 1. The integer part of
// h picks the table row and so must not be negative; the fraction blends within it. With s and v
// at 1, h = 1.5 takes row 1 and gives 0.5, 1, 0.
void hsv(float h, float s, float v, float out[3]) {
    if (s == 0) {
        out[0] = out[1] = out[2] = v;
        return;
    }
    // A full hue byte gives 6, the same colour as 0, but it would point one row past the table.
    if (h >= 6) h = 0;
    const int i = int(h);
    const float f = h - float(i);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    const float table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    for (int k = 0; k < 3; ++k) out[k] = table[i][k];
}

// The colour mixers multiply the state's colour by factors from their channels, in the mixer's
// own channel order; a missing channel counts as 0.
class Mixer : public AttributeDecoder {
public:
    explicit Mixer(std::vector<uint32_t> c) : ch(std::move(c)) {}
    void apply(const uint8_t* h, AttributeState& s) const override {
        float f[3] = {1.0f, 1.0f, 1.0f};
        factors(h, f);
        s.red *= f[0];
        s.green *= f[1];
        s.blue *= f[2];
    }
    std::vector<uint32_t> ch;

protected:
    // Covers both a list that is too short and an explicit no_decoder_channel, so mixers can ask
    // for their channels unchecked.
    float at(const uint8_t* h, size_t i) const {
        return i < ch.size() && ch[i] != no_decoder_channel ? h[ch[i]] / 255.0f : 0.0f;
    }
    // Must fill the three factors for red, green and blue. Because apply multiplies them in, a
    // mixer and a colour wheel combine instead of replacing each other.
    virtual void factors(const uint8_t* h, float f[3]) const = 0;
};

class RgbMixer final : public Cloneable<RgbMixer, Mixer> {
public:
    using Cloneable::Cloneable;
    void factors(const uint8_t* h, float f[3]) const override { f[0] = at(h, 0), f[1] = at(h, 1), f[2] = at(h, 2); }
};

// Subtractive: a full channel removes its component, and a missing one leaves it unchanged,
// whereas in RgbMixer a missing channel blacks it out.
class CmyMixer final : public Cloneable<CmyMixer, Mixer> {
public:
    using Cloneable::Cloneable;
    void factors(const uint8_t* h, float f[3]) const override {
        f[0] = 1 - at(h, 0), f[1] = 1 - at(h, 1), f[2] = 1 - at(h, 2);
    }
};

// The weights 0.75 and 0.25 keep the factors at or below 1. The fourth channel alone at full gives
// 0.25 on all three.
class RgbwMixer final : public Cloneable<RgbwMixer, Mixer> {
public:
    using Cloneable::Cloneable;
    void factors(const uint8_t* h, float f[3]) const override {
        const float x = 0.25f * at(h, 3);
        f[0] = 0.75f * at(h, 0) + x, f[1] = 0.75f * at(h, 1) + x, f[2] = 0.75f * at(h, 2) + x;
    }
};

// The fourth channel favours red over green and skips blue: all four at full give 1, 0.875 and
// 0.75.
class RgbaMixer final : public Cloneable<RgbaMixer, Mixer> {
public:
    using Cloneable::Cloneable;
    void factors(const uint8_t* h, float f[3]) const override {
        const float x = 0.25f * at(h, 3);
        f[0] = 0.75f * at(h, 0) + x, f[1] = 0.75f * at(h, 1) + 0.5f * x, f[2] = 0.75f * at(h, 2);
    }
};

// The weights 0.6, 0.2 and 0.2 add up to 1. Index 3 lends red and half as much green, index 4 all
// three equally; everything at full gives 1, 0.9 and 0.8.
class RgbawMixer final : public Cloneable<RgbawMixer, Mixer> {
public:
    using Cloneable::Cloneable;
    void factors(const uint8_t* h, float f[3]) const override {
        const float p = 0.2f * at(h, 3), q = 0.2f * at(h, 4);
        f[0] = 0.6f * at(h, 0) + p + q, f[1] = 0.6f * at(h, 1) + 0.5f * p + q, f[2] = 0.6f * at(h, 2) + q;
    }
};

class AmberWhiteMixer final : public Cloneable<AmberWhiteMixer, Mixer> {
public:
    using Cloneable::Cloneable;
    void factors(const uint8_t* h, float f[3]) const override {
        const float p = 0.5f * at(h, 0), q = 0.5f * at(h, 1);
        f[0] = p + q, f[1] = 0.5f * p + q, f[2] = q;
    }
};

// Value is fixed at 1, so a missing saturation channel leaves the colour unchanged whatever the
// hue.
class HueSatMixer final : public Cloneable<HueSatMixer, Mixer> {
public:
    using Cloneable::Cloneable;
    void factors(const uint8_t* h, float f[3]) const override { hsv(6 * at(h, 0), at(h, 1), 1.0f, f); }
};

class HsvMixer final : public Cloneable<HsvMixer, Mixer> {
public:
    using Cloneable::Cloneable;
    void factors(const uint8_t* h, float f[3]) const override { hsv(6 * at(h, 0), at(h, 1), at(h, 2), f); }
};

class ColourWheelDecoder : public Cloneable<ColourWheelDecoder> {
public:
    ColourWheelDecoder(uint32_t c, std::vector<ColourEntry> e) : ch(c), entries(std::move(e)) {}
    void apply(const uint8_t* h, AttributeState& s) const override {
        if (const ColourEntry* e = match(entries, h[ch])) s.red *= e->red, s.green *= e->green, s.blue *= e->blue;
    }
    uint32_t ch;
    std::vector<ColourEntry> entries;
};

// Gobo numbers up to 30 are the element's own lens pictures; a real gobo of an earlier wheel stays.
void set_gobo(AttributeState& s, uint32_t code) {
    // Code 0 does not clear a gobo. Starting from gobo 2, code 45 is taken, and a following 60 is
    // then ignored.
    if (code != 0 && s.gobo <= 30) s.gobo = code;
}

class GoboDecoder : public Cloneable<GoboDecoder> {
public:
    GoboDecoder(uint32_t c, std::vector<GoboEntry> e) : ch(c), entries(std::move(e)) {}
    void apply(const uint8_t* h, AttributeState& s) const override {
        if (const GoboEntry* e = match(entries, h[ch])) set_gobo(s, e->code);
    }
    uint32_t ch;
    std::vector<GoboEntry> entries;
};

// A gobo wheel with its rotation channel; the 16-bit form reads the rotation from a coarse and
// a fine channel.
class GoboRotation : public AttributeDecoder {
public:
    GoboRotation(uint32_t g, uint32_t r, uint32_t rf, std::vector<GoboEntry> ge, std::vector<RotationEntry> re,
                 float base, float scale)
        : gobo(g), rot(r), rot_fine(rf), gobos(std::move(ge)), rotations(std::move(re)), base_speed(base),
          speed_scale(scale) {}
    void apply(const uint8_t* h, AttributeState& s) const override {
        const GoboEntry* g = match(gobos, h[gobo]);
        // Without a picture on this wheel its rotation does not count either, so angle and speed
        // keep their earlier values.
        if (!g || g->code == 0) return;
        set_gobo(s, g->code);
        const bool wide = rot_fine != no_decoder_channel;
        const float p = wide ? pair_value(h, rot, rot_fine) : float(h[rot]);
        switch (g->mode) {
            // Indexed mode spreads the whole rotation channel over 0 to 360 degrees and does not
            // consult the rotation entries.
            case 1:
                s.goboSpeed = 0;
                s.goboAngle = (wide ? p / 65535.0f : p / 255.0f) * 360.0f;
                return;
            case 2: break;
            default:
                s.goboAngle = 0;
                s.goboSpeed = 0;
                return;
        }
        const RotationEntry* r = match(rotations, h[rot]);
        const float x = wide ? p / 65535.0f * 255.0f : p;
        if (!r || r->kind == 0) {
            s.goboSpeed = 1e-8f;   // rotating without visible motion: the reached angle stays
            return;
        }
        const float span = float(r->high) - float(r->low);
        // Kind 1 sets a still angle: byte 25 in a range 0 to 100 gives 90 degrees. Kinds 2 to 5
        // set only the speed, between base_speed and base_speed + speed_scale: base 10 and scale
        // 90 in range 128 to 228 give 55 at byte 178.
        switch (r->kind) {
            case 1: s.goboAngle = span > 0 ? (x - r->low) * 360.0f / span : 0; s.goboSpeed = 0; break;
            case 2: case 4: s.goboSpeed = base_speed + (span > 0 ? (x - r->low) * speed_scale / span : 0); break;
            case 3: case 5: s.goboSpeed = base_speed + (span > 0 ? (r->high - x) * speed_scale / span : 0); break;
            default: return;
        }
        // Kinds 4 and 5 share the formulas of 2 and 3 and differ only in sign, so 55 becomes -55.
        if (r->kind == 4 || r->kind == 5) s.goboSpeed = -s.goboSpeed;
    }
    uint32_t gobo, rot, rot_fine;
    std::vector<GoboEntry> gobos;
    std::vector<RotationEntry> rotations;
    float base_speed, speed_scale;
};

// The absent fine channel is what makes GoboRotation read a single rotation byte.
class GoboRotationDecoder8 final : public Cloneable<GoboRotationDecoder8, GoboRotation> {
public:
    GoboRotationDecoder8(uint32_t g, uint32_t r, std::vector<GoboEntry> ge, std::vector<RotationEntry> re, float base,
                         float scale)
        : Cloneable(g, r, no_decoder_channel, std::move(ge), std::move(re), base, scale) {}
};

class GoboRotationDecoder16 final : public Cloneable<GoboRotationDecoder16, GoboRotation> {
public:
    GoboRotationDecoder16(uint32_t g, uint32_t coarse, uint32_t fine, std::vector<GoboEntry> ge,
                          std::vector<RotationEntry> re, float base, float scale)
        : Cloneable(g, coarse, fine, std::move(ge), std::move(re), base, scale) {}
};

}  // namespace

// With limits off, the 0 and 1 are not read.
std::unique_ptr<AttributeDecoder> linear_decoder8(uint32_t channel, FloatField target) {
    return std::make_unique<LinearDecoder8>(channel, target, false, 0, 1);
}
std::unique_ptr<AttributeDecoder> linear_decoder8(uint32_t channel, FloatField target, float min, float max) {
    return std::make_unique<LinearDecoder8>(channel, target, true, min, max);
}
std::unique_ptr<AttributeDecoder> linear_decoder16(uint32_t coarse, uint32_t fine, FloatField target) {
    return std::make_unique<LinearDecoder16>(coarse, fine, target, false, 0, 1);
}
std::unique_ptr<AttributeDecoder> linear_decoder16(uint32_t coarse, uint32_t fine, FloatField target, float min,
                                                   float max) {
    return std::make_unique<LinearDecoder16>(coarse, fine, target, true, min, max);
}
std::unique_ptr<AttributeDecoder> ranged_decoder8(uint32_t channel, FloatField target, float min, float max,
                                                  float scale, std::vector<DecoderRange> ranges) {
    return std::make_unique<RangedDecoder8>(channel, target, min, max, scale, std::move(ranges));
}
std::unique_ptr<AttributeDecoder> ranged_decoder16(uint32_t coarse, uint32_t fine, FloatField target, float min,
                                                   float max, float scale, std::vector<DecoderRange> ranges) {
    return std::make_unique<RangedDecoder16>(coarse, fine, target, min, max, scale, std::move(ranges));
}
std::unique_ptr<AttributeDecoder> shutter_map_decoder(uint32_t channel, uint8_t fallback,
                                                      std::vector<DecoderRange> entries) {
    return std::make_unique<ByteMapDecoder>(channel, fallback, std::move(entries));
}
std::unique_ptr<AttributeDecoder> colour_mixer(MixerKind kind, std::vector<uint32_t> channels) {
    switch (kind) {
        case MixerKind::rgb: return std::make_unique<RgbMixer>(std::move(channels));
        case MixerKind::cmy: return std::make_unique<CmyMixer>(std::move(channels));
        case MixerKind::rgbw: return std::make_unique<RgbwMixer>(std::move(channels));
        case MixerKind::rgba: return std::make_unique<RgbaMixer>(std::move(channels));
        case MixerKind::rgbaw: return std::make_unique<RgbawMixer>(std::move(channels));
        case MixerKind::amber_white: return std::make_unique<AmberWhiteMixer>(std::move(channels));
        case MixerKind::hue_sat: return std::make_unique<HueSatMixer>(std::move(channels));
        case MixerKind::hsv: return std::make_unique<HsvMixer>(std::move(channels));
    }
    // Reached only by a value outside the enumerators. With no default label, a compiler can warn
    // when a new kind lacks its case.
    return nullptr;
}
std::unique_ptr<AttributeDecoder> colour_wheel_decoder(uint32_t channel, std::vector<ColourEntry> entries) {
    return std::make_unique<ColourWheelDecoder>(channel, std::move(entries));
}
std::unique_ptr<AttributeDecoder> gobo_decoder(uint32_t channel, std::vector<GoboEntry> entries) {
    return std::make_unique<GoboDecoder>(channel, std::move(entries));
}
std::unique_ptr<AttributeDecoder> gobo_rotation_decoder(uint32_t gobo, uint32_t rotation, uint32_t rotation_fine,
                                                        std::vector<GoboEntry> gobos,
                                                        std::vector<RotationEntry> rotations, float base_speed,
                                                        float speed_scale) {
    if (rotation_fine == no_decoder_channel)
        return std::make_unique<GoboRotationDecoder8>(gobo, rotation, std::move(gobos), std::move(rotations), base_speed,
                                                      speed_scale);
    return std::make_unique<GoboRotationDecoder16>(gobo, rotation, rotation_fine, std::move(gobos), std::move(rotations),
                                                   base_speed, speed_scale);
}

}  // namespace Vis
