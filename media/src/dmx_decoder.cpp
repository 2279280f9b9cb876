#include "media/src/dmx_decoder.h"

#include <cstring>

DMXDecoder::DMXDecoder(DmxInput* input, TimeSource* time) : input_(input), time_(time) {
    std::memset(universe_, 99, sizeof universe_);
}

DMXDecoder::~DMXDecoder() = default;

void DMXDecoder::setController(int slot, LayerPersonality* personality, DMXReceiver* receiver) {
    if (slot < 0 || slot >= dmx_slot_count) return;
    if (personality != slots_[slot].personality.get()) slots_[slot].personality.reset(personality);
    if (receiver != slots_[slot].receiver.get()) slots_[slot].receiver.reset(receiver);
}

LayerPersonality* DMXDecoder::personality(int slot) const {
    return slot >= 0 && slot < dmx_slot_count ? slots_[slot].personality.get() : nullptr;
}

void DMXDecoder::buildDecodeOrder() { order_ = {9, 8, 0, 1, 2, 3, 4, 5, 6, 7}; }

std::array<uint8_t, 512> DMXDecoder::universe() const {
    std::array<uint8_t, 512> copy;
    std::lock_guard lock(universe_mutex_);
    std::memcpy(copy.data(), universe_, copy.size());
    return copy;
}

void DMXDecoder::readDmx() {
    if (enabled_) decode();
}

bool DMXDecoder::inputStampChanged(uint64_t stamp) {
    const bool changed = stamp != last_stamp_;
    last_stamp_ = stamp;
    return changed;
}

void DMXDecoder::decode() {
    const TimeSource::TimeMs t = time_ ? time_->timeMs() : 0;
    uint8_t fresh[512];
    uint64_t stamp = last_stamp_;
    const bool source = input_ && input_->read(fresh, &stamp);
    if (!source) std::memset(fresh, 0, sizeof fresh);
    const bool stampChanged = inputStampChanged(stamp);
    bool differs = false;
    {
        std::lock_guard lock(universe_mutex_);
        differs = !read_once_ || std::memcmp(universe_, fresh, sizeof universe_) != 0;
        std::memcpy(universe_, fresh, sizeof universe_);
    }
    read_once_ = true;
    // Each block in universe order: the display copy, then the controller.
    for (size_t k = 0; k < order_.size(); ++k) {
        const IDMXValue::channel* block = fresh + k * dmx_block_size;
        Slot& s = slots_[order_[k]];
        if (s.personality) {
            std::lock_guard lock(s.personality->access());
            const IDMXValue::channel* cursor = block;
            s.personality->root().update(cursor);
            s.personality->root().clearChanged();
        }
        if (s.receiver) s.receiver->receive(block, t);
    }
    if (!input_ || input_->reportsEveryRead() || stampChanged) emit gotData(source && differs);
    if (differs) emit universeChanged();
}
