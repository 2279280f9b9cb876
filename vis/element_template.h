#pragma once
// The decoders of one element of a head type: which of the head's channels drive it and how their
// bytes become its attribute record. Built once per head type at each room rebuild.
#include <cstdint>
#include <memory>
#include <vector>

#include "vis/channel_functions.h"

struct Personality;

namespace Vis {

class ElementTemplate {
public:
    ElementTemplate() = default;
    // channels: offsets from the head's first channel; base: the offset of the head type's channel
    // 0 among them (an element of an additional head starts further in).
    ElementTemplate(std::vector<uint32_t> channels, const Personality* p, uint32_t base);
    ElementTemplate(const ElementTemplate& other);
    ElementTemplate& operator=(const ElementTemplate& other);
    ElementTemplate(ElementTemplate&&) = default;
    ElementTemplate& operator=(ElementTemplate&&) = default;

    void apply(const uint8_t* head, AttributeState& s) const;
    const std::vector<uint32_t>& channels() const { return channel_list; }
    size_t decoderCount() const { return decoders.size(); }
    // One past the highest head byte any decoder reads (0 without decoders).
    uint32_t span() const { return byte_span; }

private:
    std::vector<std::unique_ptr<ChannelFunction>> decoders;
    std::vector<uint32_t> channel_list;
    uint32_t byte_span = 0;
};

}  // namespace Vis
