/*
 * Runs at most one DMX input test at a time and copies receiver counters out on request. A command
 * installs, continues or replaces the test, and each engine step then folds the current input into
 * the block that the test owns. Every block that arrives leaves again in one of two ways: inside
 * an answering event, or through post_engine_free.
 */
#include "core/engine/engine_input_stats.h"

#include <algorithm>
#include <cstring>

#include "core/engine/engine_drain.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_state.h"

namespace engine {

namespace {

struct DmxTest {
    EngineReadBlock* block = nullptr;   // the engine's own copy of the test bytes
    uint16_t mode = 0;
    uint32_t first = 0, end = 0;
    uint32_t check_steps = 0;
} test;

uint16_t kind(uint16_t mode) { return uint16_t(mode & 0xf); }

void answer(EngineReadBlock* b, uint32_t end, uint16_t mode) {
    EngineCommand ev;
    ev.type = ev_dmx_test_done;
    ev.args[0] = 0;
    ev.args[1] = end;
    put_pointer(ev, 2, b);
    ev.args[4] = mode;
    post_engine_event(ev);
}

// Clearing the whole record with the block keeps a later step from writing to a block already
// handed back.
void give_back_test() {
    if (test.block) post_engine_free(test.block);
    test = DmxTest{};
}

// The smallest of the three limits: end 600 with 512 channels and 1024 bytes gives 512. Without a
// block it is 0, so no loop runs.
uint32_t test_end() { return std::min({test.end, es.channel_count, test.block ? test.block->capacity : 0u}); }

}  // namespace

void engine_dmx_test(const EngineCommand& c) {
    auto* b = get_pointer<EngineReadBlock>(c, 3);
    const uint32_t first = c.args[0], end = c.args[1];
    const uint16_t mode = uint16_t(c.args[2]);
    // A missing or empty block is logged and leaves a running test untouched.
    if (!b || !b->capacity) {
        log_engine_event(8, end, first);
        if (b) post_engine_free(b);
        return;
    }
    // Equal capacities also make the copy below fit both blocks.
    const bool continues = test.block && !(mode & dmx_test_restart) && kind(mode) == kind(test.mode) &&
                           first == test.first && end == test.end && b->capacity == test.block->capacity;
    if (continues) {
        // The poster's bytes are an older copy of these: the engine's counts go on.
        if (kind(mode) == dmx_test_input_check) {
            post_engine_free(b);
            return;
        }
        std::memcpy(b->data, test.block->data, b->capacity);
        b->first = first;
        b->count = b->capacity;
        answer(b, end, mode);
        return;
    }
    // Must come before the new block is stored, or the old one would be lost.
    give_back_test();
    if (kind(mode) == dmx_test_off) {
        post_engine_free(b);
        return;
    }
    test.block = b;
    test.mode = mode;
    test.first = first;
    test.end = end;
    if (mode & dmx_test_restart) {
        // The minimum starts at 255 so that any lower input replaces it; 128 is a value the
        // non-mid test never stores itself.
        uint8_t fill = 0;
        if (kind(mode) == dmx_test_min) fill = 255;
        else if (kind(mode) == dmx_test_non_mid_data) fill = 128;
        std::memset(b->data, fill, b->capacity);
        if (kind(mode) == dmx_test_input_check) test.check_steps = input_check_steps;
    }
}

void run_dmx_test() {
    if (!test.block || !es.engine_channel_buffers.dmx_input) return;
    uint8_t* t = test.block->data;
    const uint8_t* in = es.engine_channel_buffers.dmx_input;
    // Block bytes are indexed by channel, not by distance from `first`.
    const uint32_t end = test_end();
    switch (kind(test.mode)) {
    case dmx_test_input_check: {
        if (!test.check_steps) return;
        const uint32_t n = std::min(es.channel_count, test.block->capacity);
        for (uint32_t i = 0; i < n; ++i) {
            // The bits gather only while the input stays at its extremes: 255 then 0 gives 0x81,
            // and a following 90 clears it to 0.
            if (in[i] == 255) t[i] |= 0x80;
            else if (in[i] == 0) t[i] |= 0x01;
            else t[i] = 0;
        }
        if (--test.check_steps == 0) {
            EngineReadBlock* done = test.block;
            done->count = n;
            // The test lets go of the block before the event takes it, so a later reset cannot
            // free it.
            test = DmxTest{};
            answer(done, 0, dmx_test_input_check);
        }
        break;
    }
    case dmx_test_max:
        for (uint32_t i = test.first; i < end; ++i) t[i] = std::max(t[i], in[i]);
        break;
    case dmx_test_min:
        for (uint32_t i = test.first; i < end; ++i) t[i] = std::min(t[i], in[i]);
        break;
    case dmx_test_non_mid_data:
        for (uint32_t i = test.first; i < end; ++i)
            if (in[i] != 127 && in[i] != 128) t[i] = in[i];
        break;
    case dmx_test_non_mid_count:
        // Stops at 255 instead of wrapping to 0.
        for (uint32_t i = test.first; i < end; ++i)
            if (in[i] != 127 && in[i] != 128 && t[i] < 255) ++t[i];
        break;
    default: break;
    }
}

void reset_dmx_test() { give_back_test(); }

void engine_read_receiver_counters(const EngineCommand& c) {
    auto* b = get_pointer<EngineReadBlock>(c, 2);
    if (!b) return;
    const uint16_t protocol = low16(c.args[0]);
    const uint32_t capacity = b->capacity / sizeof(ReceiverCounter);
    // The hook writes records; the block's bytes carry no alignment, so they pass through a copy.
    ReceiverCounter counters[256] = {};
    // At most 256 records fit the local array, and the hook's answer is clamped again so the copy
    // stays inside both buffers. A 1024-byte block holds 128 records of 8 bytes.
    uint32_t n = engine_hooks().receiver_counters(protocol, counters, std::min<uint32_t>(capacity, 256));
    n = std::min<uint32_t>(n, std::min<uint32_t>(capacity, 256));
    std::memcpy(b->data, counters, n * sizeof(ReceiverCounter));
    b->first = 0;
    // The block counts bytes, while the event carries the number of records.
    b->count = n * uint32_t(sizeof(ReceiverCounter));
    EngineCommand ev;
    ev.type = ev_receiver_counters_read;
    ev.args[0] = protocol;
    ev.args[1] = n;
    put_pointer(ev, 2, b);
    post_engine_event(ev);
}

}  // namespace engine
