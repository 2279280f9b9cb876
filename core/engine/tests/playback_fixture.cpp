/*
 * Turns the short test descriptions of cues and stacks into engine structures, posts them as
 * commands and steps the engine on an injected clock. Cues and stacks are built in local vectors
 * and handed to the builders by pointer, so the data lasts only for the call. Posting alone does
 * not run a tick: a test posts, then calls tick, which advances time, runs the engine and collects
 * its events for take to pick out by type.
 */
#include "core/engine/tests/playback_fixture.h"

#include <algorithm>

#include "core/engine/engine_tick.h"

namespace engine_test {

// Entry times are kept in an array parallel to the entries, and the longest delay, fade and total
// are worked out over class times and entry times together.
void PlaybackTest::post_cue(uint16_t number, const std::vector<TestEntry>& entries, CueTimes times) {
    std::vector<CueEntry> e(entries.size());
    std::vector<CueTimeEntry> t(entries.size());
    bool own = false;
    uint16_t longest_delay = std::max({times.in_delay, times.out_delay, times.colour_delay, times.beam_delay, times.pos_delay});
    uint16_t longest_fade = std::max({times.in_fade, times.out_fade, times.colour_fade, times.beam_fade, times.pos_fade});
    // Taken over the sums, not from the two maxima: a delay of 10 without fade beside a fade of 8
    // without delay gives 10, not 18. Sums are cut to 16 bits.
    uint16_t longest_total = std::max<uint16_t>({uint16_t(times.in_delay + times.in_fade), uint16_t(times.out_delay + times.out_fade),
                                                 uint16_t(times.colour_delay + times.colour_fade),
                                                 uint16_t(times.beam_delay + times.beam_fade), uint16_t(times.pos_delay + times.pos_fade)});
    for (size_t i = 0; i < entries.size(); ++i) {
        e[i] = CueEntry{entries[i].channel, entries[i].level, 0, entries[i].reference};
        if (entries[i].delay || entries[i].fade) {
            own = true;
            // Bit 0 is set only for entries with their own times; the others keep a zeroed record.
            t[i] = CueTimeEntry{entries[i].delay, entries[i].fade, 1 | entries[i].mode};
            longest_delay = std::max(longest_delay, entries[i].delay);
            longest_fade = std::max(longest_fade, entries[i].fade);
            longest_total = std::max<uint16_t>(longest_total, entries[i].delay + entries[i].fade);
        }
    }
    Cue cue{};
    cue.number = number;
    cue.entry_count = uint32_t(e.size());
    cue.entries = e.data();
    // One entry with own times sends the whole array, so index i still belongs to entry i; with
    // none, the cue carries a null pointer and a count of 0.
    cue.channel_time_count = own ? uint32_t(t.size()) : 0;
    cue.channel_times = own ? t.data() : nullptr;
    cue.int_in_delay = times.in_delay;
    cue.int_in_fade = times.in_fade;
    cue.int_out_delay = times.out_delay;
    cue.int_out_fade = times.out_fade;
    cue.colour_delay = times.colour_delay;
    cue.colour_fade = times.colour_fade;
    cue.beam_delay = times.beam_delay;
    cue.beam_fade = times.beam_fade;
    cue.pos_delay = times.pos_delay;
    cue.pos_fade = times.pos_fade;
    cue.longest_delay = longest_delay;
    cue.longest_fade = longest_fade;
    cue.longest_total = longest_total;
    // A failed assertion leaves only this helper, and the calling test goes on.
    ASSERT_EQ(engine_post_cue_copy(1, &cue, 0), 1);
}

namespace {

// Posts the stack through the load (10) or update (18) builder.
void post_stack(uint16_t slot, const std::vector<TestStep>& steps, const EngineStackOptions& options, uint32_t chase_ms,
                uint16_t priority, int update_options, const CueTimes& chase) {
    std::vector<CueStep> s(steps.size());
    const int n = int(steps.size());
    for (int i = 0; i < n; ++i) {
        s[i] = CueStep{};
        // Natural links form a ring: with four steps, step 3 leads to 0 and step 0 goes back to 3.
        // Adding n before the modulo keeps the index from going negative, and an empty list never
        // reaches the division.
        s[i].next_step = uint16_t(steps[i].next >= 0 ? steps[i].next : (i + 1) % n);
        s[i].second_step = uint16_t(steps[i].prev >= 0 ? steps[i].prev : (i + n - 1) % n);
        s[i].cue_number = steps[i].cue;
        s[i].wait = steps[i].wait;
        s[i].step_flags = steps[i].flags;
        // An id of 0 means not given, so a step cannot be numbered 0 here.
        s[i].cue_id = steps[i].id != 0 ? steps[i].id : float(i + 1);
    }
    CueStack stack{};
    stack.number = 1;
    stack.step_count = uint16_t(n);
    stack.steps = s.data();
    stack.chase_step_ms = chase_ms;
    stack.int_in_delay = chase.in_delay;
    stack.int_in_fade = chase.in_fade;
    stack.int_out_delay = chase.out_delay;
    stack.int_out_fade = chase.out_fade;
    stack.colour_delay = chase.colour_delay;
    stack.colour_fade = chase.colour_fade;
    stack.beam_delay = chase.beam_delay;
    stack.beam_fade = chase.beam_fade;
    stack.pos_delay = chase.pos_delay;
    stack.pos_fade = chase.pos_fade;
    // A negative update_options chooses the load builder, the only one of the two that takes the
    // priority; otherwise the value is passed on as the update's option bits.
    if (update_options < 0) ASSERT_EQ(engine_post_load_stack(slot, &stack, options, priority, 0), 1);
    else ASSERT_EQ(engine_post_stack_update(slot, &stack, options, uint16_t(update_options)), 1);
}

}  // namespace

void PlaybackTest::load(uint16_t slot, const std::vector<TestStep>& steps, const EngineStackOptions& options,
                        uint32_t chase_ms, uint16_t priority) {
    post_stack(slot, steps, options, chase_ms, priority, -1, chase_times);
}

// The 0 given as priority is unused on this path.
void PlaybackTest::update(uint16_t slot, const std::vector<TestStep>& steps, bool structure,
                          const EngineStackOptions& options, uint32_t chase_ms) {
    post_stack(slot, steps, options, chase_ms, 0, structure ? 1 : 0, chase_times);
}

// The level goes in twice, as level and as level b, so both faders start at the same place.
void PlaybackTest::activate(uint16_t slot, uint16_t time_rate, uint16_t level, uint16_t priority) {
    engine_post_activate_playback(slot, level, 0, 0, 0, level, time_rate, 256, priority, 0);
}

// The clock moves before the engine runs, so the tick sees its 30 ms. The count is raised before
// events are stored, so those of the first tick carry 1.
void PlaybackTest::tick() {
    clock.advance_ms(30);
    engine_tick_once();
    ++tick_count;
    for (const EngineCommand& e : take_events()) events.push_back({tick_count, e});
}

// Takes matching events out of the store and leaves other types in their order, so a second call
// returns only what came since.
std::vector<EngineCommand> PlaybackTest::take(uint16_t type) {
    std::vector<EngineCommand> out;
    for (auto it = events.begin(); it != events.end();) {
        if (it->event.type == type) {
            out.push_back(it->event);
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
            it = events.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

}  // namespace engine_test
