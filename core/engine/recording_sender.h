#pragma once
// A sender that keeps what it was handed, for tests and for checking an output path by hand.
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/engine/engine_output.h"

namespace engine {

struct SentUniverse {
    uint32_t tick;
    uint32_t universe;   // from 0
    std::vector<uint8_t> data;   // 512 bytes
};

struct RecordingSender : DmxSender {
    explicit RecordingSender(uint32_t protocol_bits) : protocol_bits(protocol_bits) {}
    void send(const DmxFrame& frame) override;
    void poll_input(uint8_t* input) override;
    void reopen() override { ++reopens; }
    void reset_universe_state() override { ++resets; }

    std::vector<SentUniverse> taken();   // the universes sent so far, then forgets them
    uint32_t pass_count();
    uint32_t poll_count();

    uint32_t protocol_bits;
    uint32_t reopens = 0;
    uint32_t resets = 0;

private:
    std::mutex mutex;
    std::vector<SentUniverse> sent;
    uint32_t passes = 0;
    uint32_t polls = 0;
};

}  // namespace engine
