// Any run of playback commands, as the console's keys, faders and remotes can post them: cues
// and stacks with any numbers and times, then GO, jumps, releases, rates and reads on any slot,
// with engine ticks between. Numbers mostly stay near a small rig so that playbacks really run,
// and now and then take any 16- or 32-bit value so the engine's range checks are met. The rest
// check is on: a channel left resting with a stale value stops the run, and so does a channel
// still held by a playback once every playback is released.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_channel_setup.h"
#include "core/engine/engine_command.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_rest.h"
#include "core/engine/engine_stack_copy.h"
#include "core/engine/engine_state.h"
#include "core/engine/engine_tick.h"
#include "core/platform/clock.h"
#include "core/show/cue_table.h"

using namespace engine;

namespace {

constexpr uint32_t rig_universes = 2;
constexpr uint32_t rig_channels = 48;   // 1-40 patched, 41-48 not
constexpr uint32_t head_channels = 8;

// Time moves by the 30 ms that run_ticks adds for each tick and not with real time, so fades do
// not depend on the speed of the machine.
platform::ManualClock fuzz_clock;

// Turns the fuzzer's bytes into values. Once they run out every read gives 0, so a command cut off
// in the middle is completed with zeros and no caller has to check for the end.
struct Input {
    const uint8_t* data;
    size_t size;
    bool empty() const { return size == 0; }
    uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    uint16_t u16() { return uint16_t(byte() | (byte() << 8)); }
    uint32_t u32() { return uint32_t(u16()) | (uint32_t(u16()) << 16); }
    // Mostly a small number below `small`; one time in four any 16-bit value.
    uint16_t near(uint32_t small) {
        const uint8_t b = byte();
        // With both top bits set the value comes from the bytes that follow. Otherwise the byte is
        // 0 to 191: with small at 6, 191 gives 5. A small above 191 has no effect, so near(600)
        // gives 0 to 191 or a 16-bit value.
        return (b & 0xc0) == 0xc0 ? u16() : uint16_t(b % small);
    }
    uint32_t channel() {
        const uint8_t b = byte();
        // One byte value in eight leads to any 32-bit channel; the others give 1 to 48, so 50
        // becomes 3. Channel 0 can come only from the 32-bit read.
        return (b & 0xe0) == 0xe0 ? u32() : 1 + b % rig_channels;
    }
    uint16_t ticks() {
        const uint8_t b = byte();
        // Half the byte values give 0 to 23 ticks, at most 690 ms, so that many fades and waits
        // end during the run; the other half lead to any 16-bit time.
        return (b & 0x80) ? u16() : uint16_t(b % 24);
    }
};

uint16_t slot(Input& in) { return in.near(6); }
// Mostly 1 to 8; a 65535 from near wraps to cue number 0.
uint16_t cue_number(Input& in) { return uint16_t(1 + in.near(8)); }
uint16_t step(Input& in) { return in.near(8); }

void patch_channel(uint32_t channel, uint32_t flags, uint32_t fine) {
    // Zeroed, so the fields not set below are 0. The record goes to the engine by pointer and is
    // not freed here.
    auto* rec = static_cast<ChannelPatchRecord*>(std::calloc(1, sizeof(ChannelPatchRecord)));
    rec->channel = channel;
    rec->flags = flags;
    rec->high_limit = 0xffff;
    rec->fine_channel = fine;
    rec->attribute = uint16_t((channel - 1) % head_channels);
    rec->head_offset = uint16_t((channel - 1) % head_channels);
    EngineCommand c;
    c.type = cmd_channel_patch;
    c.args[0] = 1;
    put_pointer(c, 1, rec);
    apply_engine_command(c);
}

// Five heads of eight: intensity, a 16-bit LTP pair, colour, beam, position, a never-fading
// channel and an inverted one.
void build_rig() {
    // Seven words for two universes: the first two are set and the other five stay 0.
    auto* block = static_cast<uint32_t*>(std::calloc(3 * rig_universes + 1, sizeof(uint32_t)));
    for (uint32_t u = 0; u < rig_universes; ++u) block[u] = 0x80000000u;
    EngineCommand c;
    c.type = cmd_universe_config;
    c.args[0] = rig_universes;
    put_pointer(c, 1, block);
    apply_engine_command(c);
    for (uint32_t n = 1; n <= 40; ++n) {
        switch ((n - 1) % head_channels) {
            case 0: patch_channel(n, ch_intensity, 0); break;
            // The fine half is the next channel, so channel 2 names 3 and channel 10 names 11.
            case 1: patch_channel(n, ch_ltp | ch_16bit | 0x30, n + 1); break;
            case 2: patch_channel(n, ch_ltp | 0x30, 0); break;
            case 3: patch_channel(n, ch_ltp | 0x20, 0); break;
            case 4: patch_channel(n, ch_ltp | 0x10, 0); break;
            case 5: patch_channel(n, ch_ltp | 0x30, 0); break;
            case 6: patch_channel(n, ch_ltp | ch_never_fades, 0); break;
            default: patch_channel(n, ch_intensity | ch_inverted, 0); break;
        }
    }
    rebuild_channel_index();
}

void post_cue(Input& in) {
    const uint16_t number = cue_number(in);
    // Gives 0 to 16 entries. A channel may appear twice or lie outside the rig, so the engine
    // meets both.
    const uint32_t count = in.byte() % 17;
    const bool own_times = in.byte() & 1;
    std::vector<CueEntry> entries(count);
    std::vector<CueTimeEntry> times(count);
    for (uint32_t i = 0; i < count; ++i) {
        // A braced list is evaluated from left to right, so the channel takes its bytes before the
        // level does.
        entries[i] = CueEntry{in.channel(), in.byte(), 0, 0};
        if (own_times) times[i] = CueTimeEntry{in.ticks(), in.ticks(), in.byte() & 1u};
    }
    Cue cue{};
    cue.number = number;
    cue.entry_count = count;
    cue.entries = entries.data();
    cue.channel_time_count = own_times ? count : 0;
    cue.channel_times = own_times ? times.data() : nullptr;
    cue.int_in_delay = in.ticks();
    cue.int_in_fade = in.ticks();
    cue.int_out_delay = in.ticks();
    cue.int_out_fade = in.ticks();
    cue.colour_fade = in.ticks();
    cue.beam_fade = in.ticks();
    cue.pos_delay = in.ticks();
    cue.pos_fade = in.ticks();
    cue.cue_options = in.byte() & 1u;
    // Has to come after the times above, since it works on the finished cue.
    recalc_cue_max_times(&cue);
    engine_post_cue_copy(0, &cue, 0);
}

void post_stack(Input& in, bool update) {
    const uint16_t target = slot(in);
    // Gives 0 to 8 steps. With none the loop is skipped, so the remainders by count never divide
    // by zero.
    const uint32_t count = in.byte() % 9;
    std::vector<CueStep> steps(count);
    for (uint32_t i = 0; i < count; ++i) {
        CueStep& s = steps[i];
        s = CueStep{};
        const uint8_t links = in.byte();
        // Mostly the natural ring; sometimes any step numbers, out of range ones too.
        s.next_step = (links & 1) ? in.near(10) : uint16_t((i + 1) % count);
        // Adding count first keeps step 0 from going below zero: with four steps it links back to
        // step 3.
        s.second_step = (links & 2) ? in.near(10) : uint16_t((i + count - 1) % count);
        s.cue_number = cue_number(in);
        s.wait = in.ticks();
        // Bit 2 wins over bit 3: links 0x0c takes any 32 flag bits, 0x08 gives a plain chase, and
        // with neither bit there are no flags.
        s.step_flags = (links & 4) ? in.u32() : (links & 8) ? st_chase : 0u;
        s.cue_id = float(i + 1);
    }
    CueStack stack{};
    stack.number = 1;
    stack.step_count = uint16_t(count);
    stack.steps = steps.data();
    stack.chase_step_ms = in.u16();
    stack.int_in_fade = in.ticks();
    stack.int_out_fade = in.ticks();
    EngineStackOptions o;
    // Bits 0 to 3 each open one option field to any value; a clear bit leaves that field 0 and
    // takes no bytes from the input.
    const uint8_t pick = in.byte();
    o.option_a = (pick & 1) ? in.u32() : 0;
    o.option_b = (pick & 2) ? in.u32() : 0;
    o.summary = (pick & 4) ? in.u32() : 0;
    o.release_time = in.ticks();
    o.release_attributes = in.u16();
    o.function_code = (pick & 8) ? in.u16() : 0;
    o.xfade_share = in.near(300);
    o.repeat_type = in.byte() % 4;
    o.direction = in.byte() % 3;
    o.repeats = in.near(4);
    if (update) {
        engine_post_stack_update(target, &stack, o, in.u16());
    } else {
        // Drawn into locals because C++ does not fix the order in which call arguments are
        // evaluated; here priority takes its bytes first.
        const uint16_t priority = in.near(4), start_step = in.near(4);
        engine_post_load_stack(target, &stack, o, priority, start_step);
    }
}

void run_ticks(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        // The clock moves before the tick, so the tick finds 30 ms gone by, and waiting events are
        // handled before the next one.
        fuzz_clock.advance_ms(30);
        engine_tick_once();
        process_engine_events();
    }
}

// One byte picks the command: 0 to 22 post something and 23 lets time run. A new case should draw
// its values into locals and leave at most one read inside the call, as these do, so that the
// bytes are dealt out in the written order.
void run_command(Input& in) {
    switch (in.byte() % 24) {
        case 0: post_cue(in); break;
        case 1: post_stack(in, false); break;
        case 2: post_stack(in, true); break;
        case 3: {
            // Read in this order: the seeds are written so.
            const uint16_t s = slot(in), level = in.near(300), rate = in.near(600), solo = in.byte() & 1,
                           options = in.u16(), fx_rate = in.near(600), priority = in.near(4), go_time = in.ticks();
            engine_post_activate_playback(s, level, solo, 0, options, level, rate, fx_rate, priority, go_time);
            break;
        }
        case 4: {
            const uint16_t s = slot(in), at = step(in), control = in.near(40), go_time = in.ticks();
            engine_post_playback_control(s, at, control, go_time);
            break;
        }
        case 5: {
            const uint16_t s = slot(in);
            engine_post_playback_step(s, step(in), 0);
            break;
        }
        case 6: {
            const uint16_t s = slot(in), time = in.ticks();
            engine_post_release_playback(s, time, in.u16());
            break;
        }
        case 7: {
            const uint16_t s = slot(in), a = in.u16();
            engine_post_manual_crossfade(s, a, in.u16());
            break;
        }
        case 8: {
            const uint16_t s = slot(in), rate = in.near(1000), options = in.u16();
            engine_post_playback_rates(s, rate, options, in.near(1000));
            break;
        }
        case 9: {
            const uint16_t s = slot(in), level = in.near(300), solo = in.byte() & 1, level_b = in.near(300);
            engine_post_playback_levels(s, level, solo, level_b, in.u32());
            break;
        }
        case 10: engine_post_remove_cue(cue_number(in)); break;
        case 11: {
            const uint16_t s = slot(in), first = step(in);
            engine_post_reload_step_cues(s, first, step(in));
            break;
        }
        case 12: {
            const uint32_t first = in.channel(), count = in.near(64);
            engine_post_release_channels(first, count, in.u32());
            break;
        }
        case 13: {
            const uint32_t channel = in.channel();
            engine_post_channel_test_level(channel, in.u16());
            break;
        }
        case 14: {
            const uint16_t from = slot(in);
            // Both slots may be the same, so moving a playback onto itself is tried too.
            engine_post_move_playback(from, slot(in), 0);
            break;
        }
        case 15: engine_post_reset_playback(slot(in)); break;
        case 16: {
            const uint16_t s = slot(in);
            engine_post_playback_reassert(s, in.u16());
            break;
        }
        case 17: {
            const uint16_t s = slot(in), options = in.u16(), first = step(in);
            engine_post_step_range_lock(s, options, first, step(in));
            break;
        }
        case 18: {
            const uint16_t s = slot(in);
            const uint32_t seconds = in.u32();
            engine_post_playback_time_offset(s, seconds, in.u32());
            break;
        }
        case 19: {
            const uint16_t s = slot(in);
            engine_post_cue_to_playback(s, cue_number(in), 0, nullptr);
            break;
        }
        case 20: {
            const uint32_t first = in.channel(), count = in.near(128);
            const uint8_t which = in.byte() % 3;
            if (which == 0) engine_post_read_channel_levels(first, count, 1);
            else if (which == 1) engine_post_read_channel_sources(first, count, in.u16(), 2);
            else engine_post_read_engine_values(first, count, in.u16(), 3);
            break;
        }
        case 21: engine_post_reset_all_playbacks(); break;
        case 22: engine_post_remote_solo(in.byte() & 1); break;
        // Runs 1 to 40 ticks, up to 1.2 s, so a fade of 23 ticks can finish within one command.
        default: run_ticks(1 + in.byte() % 40); break;
    }
}

// A channel still holding a source of a released playback would keep its stale value.
void check_nothing_held() {
    for (uint32_t n = 1; n <= rig_channels; ++n) {
        const EngineChannel& c = es.live_channels[n];
        // The count is capped at source_slot_count, so no slot past the last one is read.
        for (int i = 0; i < std::min<int>(c.source_count(), source_slot_count); ++i) {
            const EnginePlayback* p = c.source(i).playback;
            // Slots from 202 up are not released at the end of a run, so their sources may stay.
            if (p && p->slot_index < 202) {
                std::fprintf(stderr, "channel %u still held by released playback %u\n", n, p->slot_index);
                std::abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The clock, the capacity, the resting check and the engine are set up once per process and
    // reused by later inputs. The manual clock is in place before engine_init, so the engine
    // starts on it.
    static bool ready = false;
    if (!ready) {
        fuzz_clock.wall_base_s = 1700000000;
        platform::set_clock(&fuzz_clock);
        set_engine_universe_capacity(rig_universes);
        set_resting_check(true);
        engine_init();
        ready = true;
    }
    // Every input starts from a fresh engine with the same rig: the engine reset hands back the
    // stacks, cues and groups of the last input, as it does when a show is cleared.
    engine_post_reset(0);
    // The reset is only posted, so it is drained here: build_rig applies its commands at once, and
    // a reset still in the queue would come after the new patch.
    drain_engine_commands();
    process_engine_events();
    reset_tick_state();
    build_rig();
    process_engine_events();

    Input in{data, size};
    // Each command takes at least one byte, so the loop ends. The tick after it gives the engine a
    // step to act on it before the next is posted.
    while (!in.empty()) {
        run_command(in);
        run_ticks(1);
    }
    // Released at once, every playback lets go of every channel it held.
    for (uint16_t s = 0; s < 202; ++s) engine_post_release_playback(s, 0, 0);
    // The releases are only posted; these ticks let the engine carry them out before the check.
    run_ticks(3);
    check_nothing_held();
    return 0;
}
