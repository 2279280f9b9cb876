#pragma once
// The select id every pixel of the shader path's select target holds: the item id split over two
// channels, the element and the selection state. Layout ids run past 65535, so x keeps every bit
// above the low byte and the target has 16-bit channels: ids up to 2^24 - 1 come back whole. The
// object records are written and the picked texel is read through this one pair of functions.
#include <cstdint>

namespace Vis {

constexpr uint32_t max_select_item_id = 0xFFFFFF;

struct SelectId {
    uint32_t itemId = 0;
    uint32_t element = 0;
    uint32_t state = 0;
};

// The four unsigned values of the objectData block's selectId; an id beyond the range is not
// pickable (0) rather than aliasing another object.
inline void encode_select_id(const SelectId& id, uint32_t out[4]) {
    const uint32_t item = id.itemId <= max_select_item_id ? id.itemId : 0;
    out[0] = item >> 8;
    out[1] = item & 0xFF;
    out[2] = id.element & 0xFFFF;
    out[3] = id.state & 0xFFFF;
}

// From a texel of the select target (RGBA16UI, read as four unsigned shorts).
inline SelectId decode_select_id(const uint16_t texel[4]) {
    SelectId id;
    id.itemId = (uint32_t(texel[0]) << 8) | (texel[1] & 0xFFu);
    id.element = texel[2];
    id.state = texel[3];
    return id;
}

}  // namespace Vis
