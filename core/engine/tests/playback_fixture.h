#pragma once
// Playbacks driven through engine commands on an injected 30 ms tick: cues and stacks are built
// here as the show would hold them and handed over by the copy builders.
#include <deque>
#include <vector>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_playback.h"
#include "core/engine/tests/engine_fixture.h"

namespace engine_test {

struct TestEntry {
    uint32_t channel;
    uint8_t level;
    uint16_t delay = 0, fade = 0;   // own times when either is set
    uint32_t mode = 0;              // fade shape bits of the own times
    uint16_t reference = 0;         // the palette the level comes from
};

struct TestStep {
    uint16_t cue;
    uint32_t wait = 0;
    uint32_t flags = 0;
    int next = -1, prev = -1;   // natural links when -1
    float id = 0;               // the step number shown; its index + 1 when 0
};

// Cue times of the attribute classes; those not given are 0.
struct CueTimes {
    uint16_t in_delay = 0, in_fade = 0, out_delay = 0, out_fade = 0;
    uint16_t colour_delay = 0, colour_fade = 0, beam_delay = 0, beam_fade = 0, pos_delay = 0, pos_fade = 0;
};

class PlaybackTest : public EngineTest {
protected:
    void post_cue(uint16_t number, const std::vector<TestEntry>& entries, CueTimes times = {});
    void load(uint16_t slot, const std::vector<TestStep>& steps, const EngineStackOptions& options = {},
              uint32_t chase_ms = 1000, uint16_t priority = 0);
    // Command 18 with the structure bit when `structure` is set.
    void update(uint16_t slot, const std::vector<TestStep>& steps, bool structure, const EngineStackOptions& options = {},
                uint32_t chase_ms = 1000);
    void activate(uint16_t slot, uint16_t time_rate = 256, uint16_t level = 256, uint16_t priority = 0);
    void control(uint16_t slot, uint16_t control, uint16_t step = 0) {
        engine_post_playback_control(slot, step, control, 0);
    }
    // One engine tick; the events it posted are kept in `events`.
    void tick();
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tick();
    }
    // Events of one type seen since the last call, oldest first.
    std::vector<EngineCommand> take(uint16_t type);

    // Class times of the chase block that the stacks loaded or updated from now on carry.
    CueTimes chase_times;

    uint32_t tick_count = 0;
    struct Seen {
        uint32_t tick;
        EngineCommand event;
    };
    std::deque<Seen> events;
};

}  // namespace engine_test
