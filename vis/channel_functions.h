#pragma once
// The channel functions that turn a head's DMX bytes into the fields of an element's beam state:
// fractions, lerps and ranges, the shutter map, colour mixes and wheels, gobo wheels with their
// rotation. Each reads the bytes at (head pointer + its channel offsets). The builder functions
// at the end make the one that fits a fixture attribute.
#include <cstdint>
#include <memory>
#include <vector>

#include "vis/element.h"

namespace Vis {

using FloatField = float AttributeState::*;

// How a matched range maps a value: 0 lower limit, 1 upper limit, 2 rising, 3 falling, 4 middle.
struct DecoderRange {
    uint8_t low, high, kind;
};
struct ColourEntry {
    uint8_t low, high;
    float red, green, blue;
};
// Gobo modes, by their text forms: 0 "Fixed", 1 "Indexed", 2 "Rotating", 3 "Shakeing".
struct GoboEntry {
    uint8_t low, high, mode;
    uint32_t code;
};
// Rotation kinds, by their text forms: 0 "NoRot", 1 "Index", 2 "CWMinMax", 3 "CWMaxMin", 4 "CCWMinMax",
// 5 "CCWMaxMin".
struct RotationEntry {
    uint8_t low, high, kind;
};

// Turns some of a head's DMX bytes into a change of an element's beam state. A template owns its
// functions and copies them through clone.
class ChannelFunction {
public:
    virtual ~ChannelFunction() = default;
    virtual std::unique_ptr<ChannelFunction> clone() const = 0;
    virtual void apply(const uint8_t* head, AttributeState& s) const = 0;
};

// The copy of each function class: every field and table, nothing shared.
template <class D, class Base = ChannelFunction>
class ClonedFunction : public Base {
public:
    using Base::Base;
    std::unique_ptr<ChannelFunction> clone() const override { return std::make_unique<D>(static_cast<const D&>(*this)); }
};

// The channel's fraction (byte / 255, or the pair / 65535) written into one float of the state.
class FractionFunction : public ClonedFunction<FractionFunction> {
public:
    FractionFunction(uint32_t channel, FloatField target) : channel(channel), target(target) {}
    void apply(const uint8_t* head, AttributeState& s) const override;
    uint32_t channel;
    FloatField target;
};
class FractionFunction16 : public ClonedFunction<FractionFunction16> {
public:
    FractionFunction16(uint32_t coarse, uint32_t fine, FloatField target) : coarse(coarse), fine(fine), target(target) {}
    void apply(const uint8_t* head, AttributeState& s) const override;
    uint32_t coarse, fine;
    FloatField target;
};

// low + fraction × (high − low).
class LerpFunction : public ClonedFunction<LerpFunction> {
public:
    LerpFunction(uint32_t channel, FloatField target, float low, float high)
        : channel(channel), target(target), low(low), high(high) {}
    void apply(const uint8_t* head, AttributeState& s) const override;
    uint32_t channel;
    FloatField target;
    float low, high;
};
class LerpFunction16 : public ClonedFunction<LerpFunction16> {
public:
    LerpFunction16(uint32_t coarse, uint32_t fine, FloatField target, float low, float high)
        : coarse(coarse), fine(fine), target(target), low(low), high(high) {}
    void apply(const uint8_t* head, AttributeState& s) const override;
    uint32_t coarse, fine;
    FloatField target;
    float low, high;
};

// The float at the target by the kind of the matching range (the 16-bit form looks up its coarse
// byte and computes with the pair scaled to 0..255).
class RangeFunction : public ClonedFunction<RangeFunction> {
public:
    RangeFunction(uint32_t channel, FloatField target, float low, float high, float span, std::vector<DecoderRange> table)
        : channel(channel), target(target), low(low), high(high), span(span), table(std::move(table)) {}
    void apply(const uint8_t* head, AttributeState& s) const override;
    uint32_t channel;
    FloatField target;
    float low, high, span;
    std::vector<DecoderRange> table;
};
class RangeFunction16 : public ClonedFunction<RangeFunction16> {
public:
    RangeFunction16(uint32_t coarse, uint32_t fine, FloatField target, float low, float high, float span,
                    std::vector<DecoderRange> table)
        : coarse(coarse), fine(fine), target(target), low(low), high(high), span(span), table(std::move(table)) {}
    void apply(const uint8_t* head, AttributeState& s) const override;
    uint32_t coarse, fine;
    FloatField target;
    float low, high, span;
    std::vector<DecoderRange> table;
};

// The value byte of the matching entry (its kind column holds the byte), else the default, into
// one byte of the state: the first byte of the field at the target.
using ByteField = uint32_t AttributeState::*;
class ChannelMapFunction : public ClonedFunction<ChannelMapFunction> {
public:
    ChannelMapFunction(uint32_t channel, ByteField target, uint8_t fallback, std::vector<DecoderRange> table)
        : channel(channel), target(target), fallback(fallback), table(std::move(table)) {}
    void apply(const uint8_t* head, AttributeState& s) const override;
    uint32_t channel;
    ByteField target;
    uint8_t fallback;
    std::vector<DecoderRange> table;
};

enum class MixerKind { rgb, cmy, rgbw, rgba, rgbaw, amber_white, hue_sat, hsv };
// Channels in the mixer's own order (for example red, green, blue, amber, white); a missing
// channel is no_decoder_channel and counts as 0.
constexpr uint32_t no_decoder_channel = 0xFFFFFFFFu;

// A colour mix: scales the state's red, green and blue factors.
class ColourMixFunction : public ChannelFunction {
public:
    ColourMixFunction(MixerKind kind, std::vector<uint32_t> channels) : kind(kind), channels(std::move(channels)) {}
    void apply(const uint8_t* head, AttributeState& s) const override;
    MixerKind kind;
    std::vector<uint32_t> channels;

private:
    float at(const uint8_t* head, size_t i) const;
};
struct RgbFunction : ClonedFunction<RgbFunction, ColourMixFunction> {
    RgbFunction(uint32_t r, uint32_t g, uint32_t b) : ClonedFunction(MixerKind::rgb, {r, g, b}) {}
};
struct CmyFunction : ClonedFunction<CmyFunction, ColourMixFunction> {
    CmyFunction(uint32_t c, uint32_t m, uint32_t y) : ClonedFunction(MixerKind::cmy, {c, m, y}) {}
};
struct RgbwFunction : ClonedFunction<RgbwFunction, ColourMixFunction> {
    RgbwFunction(uint32_t r, uint32_t g, uint32_t b, uint32_t w) : ClonedFunction(MixerKind::rgbw, {r, g, b, w}) {}
};
struct RgbaFunction : ClonedFunction<RgbaFunction, ColourMixFunction> {
    RgbaFunction(uint32_t r, uint32_t g, uint32_t b, uint32_t a) : ClonedFunction(MixerKind::rgba, {r, g, b, a}) {}
};
struct AmberWhiteFunction : ClonedFunction<AmberWhiteFunction, ColourMixFunction> {
    AmberWhiteFunction(uint32_t a, uint32_t w) : ClonedFunction(MixerKind::amber_white, {a, w}) {}
};
struct RgbawFunction : ClonedFunction<RgbawFunction, ColourMixFunction> {
    RgbawFunction(uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t w)
        : ClonedFunction(MixerKind::rgbaw, {r, g, b, a, w}) {}
};
struct HueSaturationFunction : ClonedFunction<HueSaturationFunction, ColourMixFunction> {
    HueSaturationFunction(uint32_t h, uint32_t s) : ClonedFunction(MixerKind::hue_sat, {h, s}) {}
};
struct HsvFunction : ClonedFunction<HsvFunction, ColourMixFunction> {
    HsvFunction(uint32_t h, uint32_t s, uint32_t v) : ClonedFunction(MixerKind::hsv, {h, s, v}) {}
};

// Scales the colour factors by the matching entry's filter.
class ColourWheelFunction : public ClonedFunction<ColourWheelFunction> {
public:
    ColourWheelFunction(uint32_t channel, std::vector<ColourEntry> table) : channel(channel), table(std::move(table)) {}
    void apply(const uint8_t* head, AttributeState& s) const override;
    uint32_t channel;
    std::vector<ColourEntry> table;
};

class GoboFunction : public ClonedFunction<GoboFunction> {
public:
    GoboFunction(uint32_t channel, std::vector<GoboEntry> table) : channel(channel), table(std::move(table)) {}
    void apply(const uint8_t* head, AttributeState& s) const override;
    uint32_t channel;
    std::vector<GoboEntry> table;
};

// A gobo wheel with its rotation: the gobo entry's kind says fixed, indexed or rotating; a
// rotating gobo's speed comes from the rotation table.
class GoboRotationFunction : public ClonedFunction<GoboRotationFunction> {
public:
    GoboRotationFunction(uint32_t gobo, uint32_t rotation, std::vector<GoboEntry> gobos,
                         std::vector<RotationEntry> rotations, float baseSpeed, float speedSpan)
        : gobo(gobo), rotation(rotation), gobos(std::move(gobos)), rotations(std::move(rotations)),
          baseSpeed(baseSpeed), speedSpan(speedSpan) {}
    void apply(const uint8_t* head, AttributeState& s) const override;
    uint32_t gobo, rotation;
    std::vector<GoboEntry> gobos;
    std::vector<RotationEntry> rotations;
    float baseSpeed, speedSpan;

protected:
    // The fine rotation channel of the 16-bit form; none for the 8-bit one.
    uint32_t rotationFine = no_decoder_channel;
};
class GoboRotationFunction16 : public ClonedFunction<GoboRotationFunction16, GoboRotationFunction> {
public:
    GoboRotationFunction16(uint32_t gobo, uint32_t rotationCoarse, uint32_t rotationFine, std::vector<GoboEntry> gobos,
                           std::vector<RotationEntry> rotations, float baseSpeed, float speedSpan)
        : ClonedFunction(gobo, rotationCoarse, std::move(gobos), std::move(rotations), baseSpeed, speedSpan) {
        this->rotationFine = rotationFine;
    }
};

std::unique_ptr<ChannelFunction> linear_decoder8(uint32_t channel, FloatField target);
std::unique_ptr<ChannelFunction> linear_decoder8(uint32_t channel, FloatField target, float min, float max);
std::unique_ptr<ChannelFunction> linear_decoder16(uint32_t coarse, uint32_t fine, FloatField target);
std::unique_ptr<ChannelFunction> linear_decoder16(uint32_t coarse, uint32_t fine, FloatField target, float min,
                                                   float max);
std::unique_ptr<ChannelFunction> ranged_decoder8(uint32_t channel, FloatField target, float min, float max,
                                                  float scale, std::vector<DecoderRange> ranges);
std::unique_ptr<ChannelFunction> ranged_decoder16(uint32_t coarse, uint32_t fine, FloatField target, float min,
                                                   float max, float scale, std::vector<DecoderRange> ranges);
// Shutter open: the byte of the matching entry, else the default.
std::unique_ptr<ChannelFunction> shutter_map_decoder(uint32_t channel, uint8_t fallback,
                                                      std::vector<DecoderRange> entries);

std::unique_ptr<ChannelFunction> colour_mixer(MixerKind kind, std::vector<uint32_t> channels);
std::unique_ptr<ChannelFunction> colour_wheel_decoder(uint32_t channel, std::vector<ColourEntry> entries);
std::unique_ptr<ChannelFunction> gobo_decoder(uint32_t channel, std::vector<GoboEntry> entries);
// An 8-bit rotation when rotation_fine is no_decoder_channel.
std::unique_ptr<ChannelFunction> gobo_rotation_decoder(uint32_t gobo, uint32_t rotation, uint32_t rotation_fine,
                                                        std::vector<GoboEntry> gobos,
                                                        std::vector<RotationEntry> rotations, float base_speed,
                                                        float speed_scale);

}  // namespace Vis
