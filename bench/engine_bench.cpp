// One engine step at full size: 200 universes with every channel patched (6400 heads of 16
// channels), 40 playbacks crossfading, 100 channel FX, and the output stage with two senders.
// The argument is the number of heads each playback crossfades: 0 leaves the patch idle but
// for the FX, 20 is a busy show (12800 channels moving), 160 puts every one of the 102400
// channels on the active list.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_levels.h"
#include "core/engine/engine_output.h"
#include "core/engine/engine_rest.h"
#include "core/engine/engine_state.h"
#include "core/engine/engine_tick.h"
#include "core/engine/engine_walk_team.h"

namespace {

using namespace engine;

constexpr uint32_t artnet_bit = 0x1000;
constexpr uint32_t sacn_bit = 0x2000;
constexpr int head_count = 6400;
constexpr int head_size = 16;
constexpr int playback_count = 40;
constexpr int fx_count = 100;
// The benchmarks given a number of helpers share walks from this size on; the console walks alone.
constexpr uint32_t shared_walk_size = 8192;

// Stands in for a protocol: packs every due universe into a packet buffer.
struct PackingSender : DmxSender {
    explicit PackingSender(uint32_t bit) : bit(bit) {}
    void send(const DmxFrame& f) override {
        for (uint32_t u = 0; u < f.universe_count; ++u) {
            if (!universe_send_due(u, bit)) continue;
            std::memcpy(packet + 18, f.output + u * universe_size, universe_size);
            packet[14] = uint8_t(u);
            ++packets;
        }
    }
    uint32_t bit;
    uint8_t packet[18 + 512] = {};
    uint64_t packets = 0;
};

PackingSender artnet(artnet_bit), sacn(sacn_bit);

void add_source(EngineChannel& c, int slot, uint32_t value, int32_t increment) {
    ChannelSource& s = c.source(c.source_count()++);
    s.value = value;
    s.increment = increment;
    s.playback = &es.engine_playback_slots[slot];
}

void build_show(int heads_per_playback) {
    static int built = -1;
    if (built == heads_per_playback) return;
    built = heads_per_playback;
    install_dmx_sender(SenderSlot::artnet, nullptr);
    install_dmx_sender(SenderSlot::sacn, nullptr);
    set_engine_universe_capacity(max_universes);
    engine_init();
    es.universe_count = max_universes;
    es.channel_count = max_channels;
    for (uint32_t u = 0; u < max_universes; ++u) es.universe_flags[u] = 0x80000000u | artnet_bit | sacn_bit;
    es.settings.output_holdoff = 0;
    if (!es.engine_channel_buffers.last_sent) es.engine_channel_buffers.last_sent = static_cast<uint8_t*>(engine_alloc_zeroed(max_channels, "last sent"));
    for (int p = 0; p < playback_count; ++p) {
        es.engine_playback_slots[p].level = 256;
        es.engine_playback_slots[p].priority = 100;
        es.engine_playback_slots[p].list_position = uint16_t(p);
    }
    const int moving = heads_per_playback * playback_count;
    for (int h = 0; h < head_count; ++h) {
        const int p = h * playback_count / head_count;   // the playback fading this head in
        const int q = (p + 1) % playback_count;          // the one fading it out
        const bool fading = (h % (head_count / playback_count)) < moving / playback_count;
        for (int k = 0; k < head_size; ++k) {
            uint32_t n = uint32_t(h * head_size + k + 1);
            EngineChannel& c = es.live_channels[n];
            c.high_limit() = 0xffff;
            c.dark_channel = uint32_t(h * head_size + 1);
            c.attribute = uint16_t(k);
            if (!fading) {
                c.flags() = k == 0 ? uint32_t(ch_intensity) : uint32_t(ch_ltp);
                continue;
            }
            if (k == 0) {
                c.flags() = ch_intensity;
                add_source(c, p, 0, 0x200);          // in: 0 → full over about 8 s
                add_source(c, q, 0xffffff, -0x200);  // out
            } else if (k == 1) {
                c.flags() = ch_ltp | ch_16bit;
                c.fine_channel = n + 1;
                add_source(c, p, 0x100000, 0x100);
            } else {
                c.flags() = ch_ltp;
                add_source(c, p, uint32_t(k) << 18, 0x80);
            }
            activate_channel(c);
        }
    }
    for (int i = 0; i < fx_count; ++i) {
        // The intensity channel of the first head of each playback, and of its third, fifth...
        const int head = (i % playback_count) * (head_count / playback_count) + 2 * (i / playback_count);
        EngineChannel& c = es.live_channels[uint32_t(head * head_size + 1)];
        if (c.source_count() == 0) {
            add_source(c, i % playback_count, 0, 0);
            activate_channel(c);
        }
        const int owner = c.source(0).playback->slot_index;
        set_channel_fx_owner(c, &es.engine_playback_slots[owner]);
        FxLayer& f = c.fx_layer[0];
        f.steps = 2;
        f.step_levels[0] = 0;
        f.step_levels[1] = 255;
        f.step_shapes[0] = 1;
        f.step_shapes[1] = 1;
        f.count = 1;
        f.amplitude = 256;
        f.duty = 1000;
        f.speed = 0x800;
        f.next_step = 1;
        f.fade_level = 0x10000;
    }
    install_dmx_sender(SenderSlot::artnet, &artnet);
    install_dmx_sender(SenderSlot::sacn, &sacn);
}

void BM_EngineStepFullShow(benchmark::State& state) {
    build_show(int(state.range(0)));
    const uint32_t active = es.live_active.count;
    artnet.packets = sacn.packets = 0;
    for (auto _ : state) {
        run_engine_step();
        benchmark::DoNotOptimize(es.engine_channel_buffers.output[0]);
    }
    state.counters["active_channels"] = active;
    state.counters["engine_state_MiB"] = double(engine_state_bytes()) / (1024.0 * 1024.0);
    state.counters["engine_resident_MiB"] = double(engine_state_resident_bytes()) / (1024.0 * 1024.0);
    state.counters["channel_record_bytes"] = double(sizeof(EngineChannel));
    state.counters["playback_channel_bytes"] = double(sizeof(PlaybackChannel));
    state.counters["packets_per_step"] =
        benchmark::Counter(double(artnet.packets + sacn.packets), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EngineStepFullShow)->Arg(0)->Arg(20)->Arg(160)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The same steps at the engine's pace (helpers asleep before each step), with the second argument's
// number of walk helpers: the step's time and the whole process's CPU time per step, so the walk
// size from which sharing pays shows side by side with walking alone.
void BM_EngineStepFullShowPaced(benchmark::State& state) {
    build_show(int(state.range(0)));
    const uint32_t helpers = walk_helper_count(), threshold = walk_share_threshold();
    set_walk_helper_count(uint32_t(state.range(1)));
    set_walk_share_threshold(1);
    const uint32_t active = es.live_active.count;
    auto process_cpu_us = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
    };
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const double before = process_cpu_us();
        state.ResumeTiming();
        run_engine_step();
        benchmark::DoNotOptimize(es.engine_channel_buffers.output[0]);
        state.PauseTiming();
        cpu += process_cpu_us() - before;
        state.ResumeTiming();
    }
    state.counters["active_channels"] = active;
    state.counters["process_cpu_us"] = cpu / double(state.iterations());
    set_walk_share_threshold(threshold);
    set_walk_helper_count(helpers);
}
BENCHMARK(BM_EngineStepFullShowPaced)
    ->ArgsProduct({{2, 5, 10, 20, 40, 160}, {0, 3}})->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

// 200 playbacks running their cue stacks over 100000 patched channels (6250 heads of 16, one
// intensity and 15 LTP channels each): every playback drives its own 500 channels, the even ones
// with a four-step chase that crossfades, the odd ones with a two-step stack whose cues fade with
// a delay and own channel times. The argument is the chase speed in milliseconds.
constexpr int stack_playbacks = 200;
constexpr uint32_t patched_channels = 100000;
constexpr uint32_t channels_per_playback = patched_channels / stack_playbacks;

void post_playback_cue(uint16_t number, uint32_t first, uint8_t level, bool timed) {
    std::vector<CueEntry> entries(channels_per_playback);
    std::vector<CueTimeEntry> times(channels_per_playback);
    for (uint32_t i = 0; i < channels_per_playback; ++i) {
        entries[i] = CueEntry{first + i, uint8_t(level + i), 0, 0};
        times[i] = CueTimeEntry{uint16_t(i % 7), uint16_t(20 + i % 13), (i % 5 == 0) ? 1u : 0u};
    }
    Cue cue{};
    cue.number = number;
    cue.entry_count = channels_per_playback;
    cue.entries = entries.data();
    cue.channel_time_count = timed ? channels_per_playback : 0;
    cue.channel_times = timed ? times.data() : nullptr;
    cue.int_in_delay = 5;
    cue.int_in_fade = 40;
    cue.int_out_fade = 30;
    cue.pos_fade = 35;
    cue.colour_fade = 25;
    cue.beam_fade = 15;
    cue.longest_delay = 6;
    cue.longest_fade = 40;
    cue.longest_total = 45;
    engine_post_cue_copy(0, &cue, 0);
}

void build_playback_show(uint32_t chase_ms) {
    static uint32_t built = 0;
    if (built == chase_ms) return;
    built = chase_ms;
    install_dmx_sender(SenderSlot::artnet, nullptr);
    install_dmx_sender(SenderSlot::sacn, nullptr);
    set_engine_universe_capacity(max_universes);
    engine_init();
    while (process_engine_events() > 0) {
    }
    es.universe_count = max_universes;
    es.channel_count = max_channels;
    for (uint32_t u = 0; u < max_universes; ++u) es.universe_flags[u] = 0x80000000u | artnet_bit | sacn_bit;
    es.settings.output_holdoff = 0;
    if (!es.engine_channel_buffers.last_sent) es.engine_channel_buffers.last_sent = static_cast<uint8_t*>(engine_alloc_zeroed(max_channels, "last sent"));
    for (uint32_t n = 1; n <= patched_channels; ++n) {
        EngineChannel& c = es.live_channels[n];
        c.high_limit() = 0xffff;
        const uint32_t k = (n - 1) % head_size;
        c.dark_channel = n - k;
        c.attribute = uint16_t(k);
        c.flags() = k == 0 ? uint32_t(ch_intensity) : uint32_t(ch_ltp) | (k < 4 ? 0x30u : k < 8 ? 0x20u : 0x10u);
    }
    for (int p = 0; p < stack_playbacks; ++p) {
        const uint32_t first = uint32_t(p) * channels_per_playback + 1;
        const bool chase = p % 2 == 0;
        const int steps = chase ? 4 : 2;
        std::vector<CueStep> s(static_cast<size_t>(steps));
        for (int i = 0; i < steps; ++i) {
            const uint16_t cue = uint16_t(p * 4 + i + 1);
            post_playback_cue(cue, first, uint8_t(40 * i + 10), !chase);
            s[size_t(i)] = CueStep{};
            s[size_t(i)].next_step = uint16_t((i + 1) % steps);
            s[size_t(i)].second_step = uint16_t((i + steps - 1) % steps);
            s[size_t(i)].cue_number = cue;
            s[size_t(i)].wait = 60;
            s[size_t(i)].step_flags = chase ? uint32_t(st_chase) : 0u;
        }
        CueStack stack{};
        stack.number = uint16_t(p + 1);
        stack.step_count = uint16_t(steps);
        stack.steps = s.data();
        stack.chase_step_ms = chase_ms;
        stack.int_in_fade = 6;
        stack.int_out_fade = 6;
        EngineStackOptions o;
        o.xfade_share = 128;
        o.repeat_type = uint8_t(p % 6 == 0 ? 1 : p % 6 == 2 ? 2 : 0);
        engine_post_load_stack(uint16_t(p), &stack, o, uint16_t(p % 3), 0);
        engine_post_activate_playback(uint16_t(p), 256, 0, 0, 0, 256, 256, 256, uint16_t(p % 3), 0);
        drain_engine_commands();
        while (process_engine_events() > 0) {
        }
    }
    // Settle: every stack past its first step.
    for (int i = 0; i < 200; ++i) {
        run_engine_step();
        process_engine_events();
    }
    install_dmx_sender(SenderSlot::artnet, &artnet);
    install_dmx_sender(SenderSlot::sacn, &sacn);
}

// Resident memory of the process (what the slots' channel records really occupy shows here).
double resident_mib() {
    unsigned long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu %lu", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * 4096.0 / (1024.0 * 1024.0);
}

void BM_EngineStepPlaybacks(benchmark::State& state) {
    build_playback_show(uint32_t(state.range(0)));
    uint32_t running = 0;
    for (EnginePlayback* p = es.active_playbacks; p; p = p->next) ++running;
    artnet.packets = sacn.packets = 0;
    for (auto _ : state) {
        run_engine_step();
        benchmark::DoNotOptimize(es.engine_channel_buffers.output[0]);
        process_engine_events();   // the GUI side's share: the step and fade events of the step
    }
    state.counters["playbacks"] = running;
    state.counters["engine_state_MiB"] = double(engine_state_bytes()) / (1024.0 * 1024.0);
    state.counters["engine_resident_MiB"] = double(engine_state_resident_bytes()) / (1024.0 * 1024.0);
    state.counters["resident_MiB"] = resident_mib();
    state.counters["active_channels"] = es.live_active.count;
    state.counters["packets_per_step"] =
        benchmark::Counter(double(artnet.packets + sacn.packets), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EngineStepPlaybacks)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same step at the engine's own pace: each step follows a pause in which the walk helpers
// went to sleep, as at every 30 ms tick (back-to-back steps keep the helpers awake). The second
// argument is the number of helpers, so the hand-off's cost and gain show side by side.
void BM_EngineStepPlaybacksPaced(benchmark::State& state) {
    build_playback_show(uint32_t(state.range(0)));
    const uint32_t helpers = walk_helper_count(), threshold = walk_share_threshold();
    set_walk_helper_count(uint32_t(state.range(1)));
    set_walk_share_threshold(shared_walk_size);
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        state.ResumeTiming();
        run_engine_step();
        benchmark::DoNotOptimize(es.engine_channel_buffers.output[0]);
        process_engine_events();
    }
    set_walk_share_threshold(threshold);
    set_walk_helper_count(helpers);
}
BENCHMARK(BM_EngineStepPlaybacksPaced)->Args({300, 3})->Args({300, 0})->Args({1000, 3})->Args({1000, 0})->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The playback runtime's share of that step: step timers, step starts with their channel fades
// and source hand-overs, without the per-channel level computation and output.
void BM_PlaybackTickOnly(benchmark::State& state) {
    build_playback_show(uint32_t(state.range(0)));
    for (auto _ : state) {
        tick_all_playbacks();
        engine_tick.fetch_add(1, std::memory_order_acq_rel);
        process_engine_events();
    }
}
BENCHMARK(BM_PlaybackTickOnly)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

namespace {

// The per-channel level computation alone over the same show: the walk of the active list, cut
// to its first range(1) channels (a short walk stays in the caches, the whole one does not).
// Every channel is woken before each walk, so each one is computed: without the playbacks' step
// the whole show would rest and the walk would pass it by.
// "in_order" counts list neighbours that lie close in memory.
void BM_ChannelLevelsOnly(benchmark::State& state) {
    build_playback_show(uint32_t(state.range(0)));
    const uint32_t keep = es.live_active.count;
    const uint32_t walked = std::min<uint32_t>(keep, uint32_t(state.range(1)));
    es.live_active.count = walked;
    for (auto _ : state) {
        wake_all_channels();
        run_active_channels();
        benchmark::DoNotOptimize(es.engine_channel_buffers.output[0]);
    }
    state.counters["active_channels"] = es.live_active.count;
    uint32_t in_order = 0;
    for (uint32_t i = 1; i < es.live_active.count; ++i)
        in_order += es.live_active.channels[i] > es.live_active.channels[i - 1] &&
                    es.live_active.channels[i] - es.live_active.channels[i - 1] < 8;
    state.counters["in_order"] = in_order;
    // Every channel of this show keeps a source, so none left the cut list and the rest is intact.
    if (es.live_active.count == walked) es.live_active.count = keep;
    else state.SkipWithError("a channel left the active list; the show is no longer whole");
}
BENCHMARK(BM_ChannelLevelsOnly)->Args({300, 2000})->Args({300, 20000})->Args({300, 200000})->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

#if defined(__x86_64__)
// Drops [p, p + bytes) from every cache level.
void flush_from_caches(const void* p, size_t bytes) {
    const char* c = static_cast<const char*>(p);
    for (size_t i = 0; i < bytes; i += 64) __builtin_ia32_clflush(c + i);
}

// The same walk of every channel with none of its memory in the caches, as in the running
// console, where the 30 ms between two walks and the other threads' work leave none of the
// records there: the walk then waits on memory, not on its arithmetic ("ns_a_channel").
void BM_ChannelLevelsFromMemory(benchmark::State& state) {
    build_playback_show(300);
    for (auto _ : state) {
        state.PauseTiming();
        wake_all_channels();
        flush_from_caches(es.live_channels, sizeof(EngineChannel) * (size_t(es.channel_count) + 1));
        flush_from_caches(es.live_lane, sizeof(ChannelLane) * (size_t(es.channel_count) + 1));
        flush_from_caches(es.live_active.channels, sizeof(uint32_t) * es.live_active.count);
        flush_from_caches(es.rest_marks, sizeof(uint32_t) * (size_t(es.channel_count) + 1));
        flush_from_caches(es.engine_channel_buffers.output, es.channel_count);
        __builtin_ia32_mfence();
        state.ResumeTiming();
        run_active_channels();
        benchmark::DoNotOptimize(es.engine_channel_buffers.output[0]);
    }
    state.counters["active_channels"] = es.live_active.count;
    state.counters["ns_a_channel"] = benchmark::Counter(double(state.iterations()) * es.live_active.count,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChannelLevelsFromMemory)->Unit(benchmark::kMicrosecond)->Iterations(40)->Repetitions(5)->ReportAggregatesOnly(true);
#endif

}  // namespace

namespace {

// Where the time of that step goes: the channel walk, the playback runtime, and the output with
// the GUI side's events, each timed on its own. The second argument is the number of walk helpers.
// The steps are not alike: in one step of each chase step every chase starts its next cue, so
// the median step, the slowest tenth of the steps and the slowest step are reported beside the means.
void BM_EngineStepParts(benchmark::State& state) {
    build_playback_show(uint32_t(state.range(0)));
    const uint32_t helpers = walk_helper_count(), threshold = walk_share_threshold();
    set_walk_helper_count(uint32_t(state.range(1)));
    set_walk_share_threshold(shared_walk_size);
    using clock = std::chrono::steady_clock;
    double walk = 0, tick = 0, output = 0;
    double worst = 0, worst_walk = 0, worst_tick = 0;   // the slowest step and its parts
    std::vector<double> steps;
    steps.reserve(size_t(state.max_iterations));
    for (auto _ : state) {
        const auto a = clock::now();
        run_active_channels();
        const auto b = clock::now();
        tick_all_playbacks();
        const auto c = clock::now();
        dispatch_dmx_output(1);
        engine_tick.fetch_add(1, std::memory_order_acq_rel);
        process_engine_events();
        const auto d = clock::now();
        walk += std::chrono::duration<double, std::micro>(b - a).count();
        tick += std::chrono::duration<double, std::micro>(c - b).count();
        output += std::chrono::duration<double, std::micro>(d - c).count();
        steps.push_back(std::chrono::duration<double, std::micro>(d - a).count());
        if (steps.back() > worst) {
            worst = steps.back();
            worst_walk = std::chrono::duration<double, std::micro>(b - a).count();
            worst_tick = std::chrono::duration<double, std::micro>(c - b).count();
        }
    }
    const double n = double(state.iterations());
    std::sort(steps.begin(), steps.end());
    state.counters["median_step_us"] = steps[steps.size() / 2];
    state.counters["p90_step_us"] = steps[steps.size() * 9 / 10];
    state.counters["worst_step_us"] = steps.back();
    state.counters["worst_walk_us"] = worst_walk;
    state.counters["worst_playbacks_us"] = worst_tick;
    state.counters["walk_us"] = walk / n;
    state.counters["playbacks_us"] = tick / n;
    state.counters["output_us"] = output / n;
    uint32_t resting = 0;
    for (uint32_t i = 0; i < es.live_active.count; ++i)
        resting += (es.rest_marks[es.live_active.channels[i]] >> 8) == es.rest_epoch;
    state.counters["resting_channels"] = resting;
    set_walk_share_threshold(threshold);
    set_walk_helper_count(helpers);
}
BENCHMARK(BM_EngineStepParts)
    ->Args({300, 0})->Args({300, 3})->Args({1000, 0})->Args({1000, 3})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
