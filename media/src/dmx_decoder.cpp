/*
 * Splits each read of the universe into layer blocks twice: first into the display trees, each
 * under its own lock, then into raw blocks whose bytes go to the receivers. Both passes walk the
 * slots in the same order with a running cursor, so the length of one block fixes where the next
 * begins. buildDecodeOrder must run once after the slots are filled, since decode works from its
 * lists; later setController calls rebuild them.
 */
#include "media/src/dmx_decoder.h"

#include "media/src/configuration.h"

#include <cstring>

namespace {
constexpr int decode_order[dmx_slot_count] = {9, 8, 0, 1, 2, 3, 4, 5, 6, 7};
}

DMXDecoder::DMXDecoder(const Configuration* configuration, TimeSource* time) : configuration_(configuration), time_(time) {
    // Makes the first read from a source count as changed, even one of all zeros, unless every
    // byte is 99.
    std::memset(universe_, 99, sizeof universe_);
}

DMXDecoder::~DMXDecoder() = default;

void DMXDecoder::setController(int slot, LayerPersonality* personality, DMXReceiver* receiver) {
    if (slot < 0 || slot >= dmx_slot_count) return;
    const bool built = !raw_blocks_.empty();
    // The slot takes ownership. Resetting with the pointer it already holds would delete the
    // object still in use, hence the comparison.
    if (personality != slots_[slot].personality.get()) slots_[slot].personality.reset(personality);
    if (receiver != slots_[slot].receiver.get()) slots_[slot].receiver.reset(receiver);
    // The lists point at the slots' objects.
    if (built) buildDecodeOrder();
}

LayerPersonality* DMXDecoder::personality(int slot) const {
    return slot >= 0 && slot < dmx_slot_count ? slots_[slot].personality.get() : nullptr;
}

void DMXDecoder::buildDecodeOrder() {
    displays_.clear();
    raw_blocks_.clear();
    receivers_.clear();
    for (const int slot : decode_order) {
        LayerPersonality* display = slots_[slot].personality.get();
        displays_.push_back(display);
        // A slot without a personality still gets a 50-byte block from blank_, so its receiver is
        // served and later blocks stay aligned.
        raw_blocks_.push_back(std::make_unique<DMXRawBlock>(display ? static_cast<const IDMXValue&>(display->root()) : blank_));
        receivers_.emplace_back(raw_blocks_.back().get(), slots_[slot].receiver.get());
    }
}

std::array<uint8_t, 512> DMXDecoder::universe() const {
    std::array<uint8_t, 512> copy;
    std::lock_guard lock(universe_mutex_);
    std::memcpy(copy.data(), universe_, copy.size());
    return copy;
}

void DMXDecoder::readDmx() {
    if (enabled_) decode();
}

// Stores the stamp as it compares, so it must run once per read: a second call would report no
// change.
bool DMXDecoder::inputStampChanged() {
    const uint64_t stamp =
        input_ && configuration_ ? input_->inputStamp(configuration_->dmxUniverse(), configuration_->dmxProtocol()) : 0;
    const bool changed = stamp != last_stamp_;
    last_stamp_ = stamp;
    return changed;
}

void DMXDecoder::decode() {
    const TimeSource::TimeMs t = time_ ? time_->timeMs() : 0;
    uint8_t fresh[512];
    const bool source = input_ && input_->read(fresh);
    const bool stampChanged = inputStampChanged();
    // Without a source the universe is all zeros and counts as unchanged.
    if (!source) std::memset(fresh, 0, sizeof fresh);
    bool changed = false;
    {
        std::lock_guard lock(universe_mutex_);
        changed = source && std::memcmp(universe_, fresh, sizeof universe_) != 0;
        std::memcpy(universe_, fresh, sizeof universe_);
    }
    // The display copies: every tree over the universe, then their change flags cleared.
    const IDMXValue::channel* cursor = fresh;
    for (LayerPersonality* display : displays_) {
        if (!display) {
            cursor += dmx_block_size;
            continue;
        }
        std::lock_guard lock(display->access());
        display->root().update(cursor);
    }
    for (LayerPersonality* display : displays_) {
        if (!display) continue;
        std::lock_guard lock(display->access());
        display->root().clearChanged();
    }
    // The raw blocks, then each block to its controller.
    cursor = fresh;
    // Every block is refreshed before a receiver runs. DMXRawBlock::changed() is constantly true,
    // so receivers are called on each read, even when no channel moved.
    for (const std::unique_ptr<DMXRawBlock>& block : raw_blocks_) block->update(cursor);
    for (const auto& [block, receiver] : receivers_)
        if (receiver && block->changed())
            receiver->receive(reinterpret_cast<const IDMXValue::channel*>(block->current().constData()), t);
    for (const std::unique_ptr<DMXRawBlock>& block : raw_blocks_) block->clearChanged();
    if (!input_ || input_->reportsEveryRead() || stampChanged) emit gotData(changed);
    if (changed) emit universeChanged();
}
