#pragma once
// Playbacks on a fresh engine: stacks and cues are built in the show's tables and put on pages;
// the commands the playback operations queue are read before the engine's tick takes them.
#include <vector>

#include "core/engine/engine_command.h"
#include "core/engine/tests/engine_fixture.h"
#include "core/show/cue_table.h"

namespace playback_test {

using engine::EngineCommand;

struct TestStep {
    uint16_t cue;
    uint32_t flags = 0;
    float id = 0;   // index + 1 when 0
};

class PlaybackFixture : public engine_test::EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A cue of (channel, level) entries with an intensity fade in ticks, also copied to the engine.
    Cue* make_cue(uint16_t number, const std::vector<std::pair<uint32_t, uint8_t>>& entries, uint16_t fade = 0);
    // A stack of steps in natural ring order, in the stack table.
    CueStack* make_stack(uint16_t number, const std::vector<TestStep>& steps, uint32_t option_a = 0,
                         uint32_t option_b = 0);
    // Puts the stack on (page, playback) and loads the playback from its current page.
    void place(uint16_t page, uint16_t playback, CueStack* stack);
    // A stack of n steps of cue 1 (each waiting for GO) on playback p of page 1, loaded, with the
    // queue and the recorded hook calls (programmer_hook_recorder.h) emptied.
    CueStack* loaded(uint16_t p, int n, uint32_t a = 0, uint32_t b = 0, uint32_t step_flags = 0);

    // The commands waiting in the engine queue, oldest first (left in the queue).
    std::vector<EngineCommand> queued() const;
    // The waiting commands of one type.
    std::vector<EngineCommand> queued(uint16_t type) const;
    // The waiting command types in order.
    std::vector<uint16_t> queued_types() const;
    // One engine tick (it drains the queue), then the console handles the engine's events.
    void tick();
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tick();
    }
    // Forgets the waiting commands by letting the engine take them.
    void drain() { tick(); }
};

}  // namespace playback_test
