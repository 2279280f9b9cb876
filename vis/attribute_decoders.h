#pragma once
// The decoders that turn a head's DMX bytes into the fields of an element's attribute record:
// linear and ranged values, byte maps, colour mixers and wheels, gobo wheels with their rotation.
// Each reads the bytes at (head pointer + its channel indices).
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

class AttributeDecoder {
public:
    virtual ~AttributeDecoder() = default;
    virtual std::unique_ptr<AttributeDecoder> clone() const = 0;
    virtual void apply(const uint8_t* head, AttributeState& s) const = 0;
};

std::unique_ptr<AttributeDecoder> linear_decoder8(uint32_t channel, FloatField target);
std::unique_ptr<AttributeDecoder> linear_decoder8(uint32_t channel, FloatField target, float min, float max);
std::unique_ptr<AttributeDecoder> linear_decoder16(uint32_t coarse, uint32_t fine, FloatField target);
std::unique_ptr<AttributeDecoder> linear_decoder16(uint32_t coarse, uint32_t fine, FloatField target, float min,
                                                   float max);
std::unique_ptr<AttributeDecoder> ranged_decoder8(uint32_t channel, FloatField target, float min, float max,
                                                  float scale, std::vector<DecoderRange> ranges);
std::unique_ptr<AttributeDecoder> ranged_decoder16(uint32_t coarse, uint32_t fine, FloatField target, float min,
                                                   float max, float scale, std::vector<DecoderRange> ranges);
// Shutter open: the byte of the matching entry, else the default.
std::unique_ptr<AttributeDecoder> shutter_map_decoder(uint32_t channel, uint8_t fallback,
                                                      std::vector<DecoderRange> entries);

enum class MixerKind { rgb, cmy, rgbw, rgba, rgbaw, amber_white, hue_sat, hsv };
// Channels in the mixer's own order (for example red, green, blue, amber, white); a missing
// channel is no_decoder_channel and counts as 0.
constexpr uint32_t no_decoder_channel = 0xFFFFFFFFu;
std::unique_ptr<AttributeDecoder> colour_mixer(MixerKind kind, std::vector<uint32_t> channels);
std::unique_ptr<AttributeDecoder> colour_wheel_decoder(uint32_t channel, std::vector<ColourEntry> entries);
std::unique_ptr<AttributeDecoder> gobo_decoder(uint32_t channel, std::vector<GoboEntry> entries);
// An 8-bit rotation when rotation_fine is no_decoder_channel.
std::unique_ptr<AttributeDecoder> gobo_rotation_decoder(uint32_t gobo, uint32_t rotation, uint32_t rotation_fine,
                                                        std::vector<GoboEntry> gobos,
                                                        std::vector<RotationEntry> rotations, float base_speed,
                                                        float speed_scale);

}  // namespace Vis
