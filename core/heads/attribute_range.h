#pragma once
// One DMX range of a head type's channel: its values, name, range value and the range it depends
// on. Apart from the head type record so that lists shaped like ranges can name it alone.
#include <cstdint>

struct AttributeRange {
    uint16_t channel;
    uint8_t low, high;
    uint8_t auto_palette;
    uint8_t range_flags;  // 0x02 dependent; high nibble = range type code
    int32_t value;
    uint8_t dep_channel;
    uint8_t dep_value;
    char name[18];
};

// The 16-bit type word of a range: mask 0xf000 the type code, 0x200 the dependency flag.
inline uint16_t range_type_word(const AttributeRange& r) {
    return static_cast<uint16_t>(r.range_flags << 8 | r.auto_palette);
}
// The one all-zero range with an empty name, given where there is no range to give.
extern const AttributeRange shared_empty_range;

inline bool range_is_dependent(const AttributeRange& r) { return (range_type_word(r) & 0x200) != 0; }
