/*
 * Gives the playback tests a clean engine and show, builds cues and stacks in the global tables,
 * and lets a test see queued commands before the engine takes them. Building runs from make_cue
 * and make_stack through place(), which loads the playback; loaded() does all of it and then
 * empties the queue and the hook record. tick() is the one step that moves things on: the engine
 * consumes the queue, then its events are handled. Since the tables are global, setup and teardown
 * both clear them.
 */
#include "core/programmer/tests/playback_fixture.h"

#include <cstring>
#include <mutex>

#include "core/engine/control_surface.h"
#include "core/engine/engine_builders.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_stack_copy.h"
#include "core/engine/engine_tick.h"
#include "core/input/status_line.h"
#include "core/programmer/page_loading.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/tap_tempo.h"
#include "core/programmer/tests/programmer_hook_recorder.h"
#include "core/input/shell_state.h"
#include "core/input/key_codes.h"
#include "core/input/key_state.h"
#include "core/input/console_services.h"

namespace playback_test {

// The engine's base setup runs first. The event handlers are needed for tick(): through them
// engine reports, such as a finished release, reach the playback table.
void PlaybackFixture::SetUp() {
    EngineTest::SetUp();
    programmer_test::record_playback_hooks();
    clear_modifier_keys();
    playback_options = PlaybackOptions{};
    clear_page_table();
    clear_cue_tables();
    engine::reset_control_surface();
    for (uint32_t& word : wing_setup_word) word = 0;   // no wings set up
    reset_playbacks_and_masters();
    for (TapTempo& r : playback_tap_records) r = TapTempo{};
    install_playback_event_handlers();
    // Activation, release and cue jumps read typed text, so a leftover such as "/2" would turn a
    // later test's activation into a timed one.
    command_line_text[0] = 0;
}

// The engine lets go of its playbacks before the show's tables are cleared: pending commands are
// taken first, then the reset is posted and ticked through.
void PlaybackFixture::TearDown() {
    tick();
    engine::engine_post_reset_all_playbacks();
    tick();
    tick();   // the engine takes the cue copies the last events were answered with, and hands them back
    clear_page_table();
    for (uint32_t& word : wing_setup_word) word = 0;
    reset_playbacks_and_masters();
    clear_cue_tables();
    reset_playback_hooks();
    clear_modifier_keys();
    EngineTest::TearDown();
}

// Expects an unused number, since the table entry is simply overwritten. One fade value fills all
// four time fields. The copy for the engine is only queued, so it arrives with the next tick.
Cue* PlaybackFixture::make_cue(uint16_t number, const std::vector<std::pair<uint32_t, uint8_t>>& entries,
                               uint16_t fade) {
    Cue* cue = new_cue(number, uint32_t(entries.size()), 0);
    for (size_t i = 0; i < entries.size(); ++i) cue->entries[i] = {entries[i].first, entries[i].second, 0, 0};
    cue->int_in_fade = cue->int_out_fade = cue->longest_fade = cue->longest_total = fade;
    cue_table[number] = cue;
    engine::engine_post_cue_copy(1, cue, 0);
    return cue;
}

// Reusing a number replaces the old stack and makes earlier pointers to it invalid. It is unloaded
// from playbacks and taken off pages before being freed, because unloading still writes the
// current step into it.
CueStack* PlaybackFixture::make_stack(uint16_t number, const std::vector<TestStep>& steps, uint32_t option_a,
                                      uint32_t option_b) {
    if (CueStack* old = cue_stack_table[number]) {
        for (uint16_t p = 0; p < playback_count; ++p)
            if (playback_state.stack[p] == old) unload_playback_stack(p);
        remove_stack_from_pages(old);
        free_cue_steps(old->steps, old->step_count);
        free_cue_stack(old);
        cue_stack_table[number] = nullptr;
    }
    CueStack* s = new_cue_stack(number);
    const uint16_t n = uint16_t(steps.size());
    s->steps = new_cue_steps(n);
    s->step_count = n;
    for (uint16_t i = 0; i < n; ++i) {
        CueStep& st = s->steps[i];
        // Forward and backward neighbours form a ring: with three steps, step 0 gets 1 and 2, step
        // 2 gets 0 and 1. Adding n before the modulo keeps step 0 from giving a negative index.
        st.next_step = uint16_t((i + 1) % n);
        st.second_step = uint16_t((i + n - 1) % n);
        st.cue_number = steps[i].cue;
        st.step_flags = steps[i].flags;
        st.cue_id = steps[i].id != 0 ? steps[i].id : float(i + 1);
        st.index = i;
    }
    s->option_word_1 = option_a;
    s->option_word_7 = option_b;
    cue_stack_table[number] = s;
    return s;
}

// Loads from the current page of the playback's group, not from the page given. If the two differ,
// the stack is only stored and the playback loads what its current page holds.
void PlaybackFixture::place(uint16_t page, uint16_t playback, CueStack* stack) {
    page_table[page].stacks[playback] = stack;
    load_page_stack_into_playback(playback, current_pages[page_group_of_playback(playback)]);
}

// The stack's number is 10 + p, so a second call for the same playback rebuilds it. The hook
// record is cleared last, since loading and the tick may add to it.
CueStack* PlaybackFixture::loaded(uint16_t p, int n, uint32_t a, uint32_t b, uint32_t step_flags) {
    if (!cue_table[1]) make_cue(1, {{1, 255}});
    std::vector<TestStep> steps(size_t(n), TestStep{1, step_flags | step_wait_for_go});
    CueStack* s = make_stack(uint16_t(10 + p), steps, a, b);
    place(1, p, s);
    drain();
    programmer_test::recorded_hook_calls().clear();
    return s;
}

// Copies under the queue's lock without moving the read index, so the engine still gets the
// commands. Equal indexes mean an empty ring, and the index wraps to 0 after the last slot.
std::vector<EngineCommand> PlaybackFixture::queued() const {
    std::vector<EngineCommand> out;
    engine::EngineRing& r = engine::engine_command_queue;
    std::lock_guard<std::mutex> lock(r.mutex);
    for (uint16_t i = r.read_index; i != r.write_index; i = uint16_t(i + 1 >= engine::ring_slots ? 0 : i + 1))
        out.push_back(r.slots[i]);
    return out;
}

std::vector<EngineCommand> PlaybackFixture::queued(uint16_t type) const {
    std::vector<EngineCommand> out;
    for (const EngineCommand& c : queued())
        if (c.type == type) out.push_back(c);
    return out;
}

std::vector<uint16_t> PlaybackFixture::queued_types() const {
    std::vector<uint16_t> out;
    for (const EngineCommand& c : queued()) out.push_back(c.type);
    return out;
}

// The engine runs before the events are handled, so reports raised in this tick reach the playback
// table within the same call.
void PlaybackFixture::tick() {
    clock.advance_ms(30);
    engine::engine_tick_once();
    engine::process_engine_events();
}

}  // namespace playback_test
