// One engine step at full size: 200 universes with every channel patched (6400 heads of 16
// channels), 40 playbacks crossfading, 100 channel FX, and the output stage with two senders.
// The argument is the number of heads each playback crossfades: 0 leaves the patch idle but
// for the FX, 20 is a busy show (12800 channels moving), 160 puts every one of the 102400
// channels on the active list.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_levels.h"
#include "core/engine/engine_output.h"
#include "core/engine/engine_state.h"
#include "core/engine/engine_tick.h"

namespace {

using namespace engine;

constexpr uint32_t artnet_bit = 0x1000;
constexpr uint32_t sacn_bit = 0x2000;
constexpr int head_count = 6400;
constexpr int head_size = 16;
constexpr int playback_count = 40;
constexpr int fx_count = 100;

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
    ChannelSource& s = c.sources[c.source_count++];
    s.value = value;
    s.increment = increment;
    s.playback = &es.slots[slot];
}

void build_show(int heads_per_playback) {
    static int built = -1;
    if (built == heads_per_playback) return;
    built = heads_per_playback;
    set_engine_universe_capacity(max_universes);
    engine_init();
    es.universe_count = max_universes;
    es.channel_count = max_channels;
    for (uint32_t u = 0; u < max_universes; ++u) es.universe_flags[u] = 0x80000000u | artnet_bit | sacn_bit;
    es.settings.output_holdoff = 0;
    if (!es.buffers.last_sent) es.buffers.last_sent = static_cast<uint8_t*>(engine_alloc_zeroed(max_channels, "last sent"));
    for (int p = 0; p < playback_count; ++p) {
        es.slots[p].level = 256;
        es.slots[p].priority = 100;
        es.slots[p].list_position = uint16_t(p);
    }
    const int moving = heads_per_playback * playback_count;
    for (int h = 0; h < head_count; ++h) {
        const int p = h * playback_count / head_count;   // the playback fading this head in
        const int q = (p + 1) % playback_count;          // the one fading it out
        const bool fading = (h % (head_count / playback_count)) < moving / playback_count;
        for (int k = 0; k < head_size; ++k) {
            uint32_t n = uint32_t(h * head_size + k + 1);
            EngineChannel& c = es.live_channels[n];
            c.high_limit = 0xffff;
            c.dark_channel = uint32_t(h * head_size + 1);
            c.attribute = uint16_t(k);
            if (!fading) {
                c.flags = k == 0 ? uint32_t(ch_intensity) : uint32_t(ch_ltp);
                continue;
            }
            if (k == 0) {
                c.flags = ch_intensity;
                add_source(c, p, 0, 0x200);          // in: 0 → full over about 8 s
                add_source(c, q, 0xffffff, -0x200);  // out
            } else if (k == 1) {
                c.flags = ch_ltp | ch_16bit;
                c.fine_channel = n + 1;
                add_source(c, p, 0x100000, 0x100);
            } else {
                c.flags = ch_ltp;
                add_source(c, p, uint32_t(k) << 18, 0x80);
            }
            activate_channel(c);
        }
    }
    for (int i = 0; i < fx_count; ++i) {
        // The intensity channel of the first head of each playback, and of its third, fifth...
        const int head = (i % playback_count) * (head_count / playback_count) + 2 * (i / playback_count);
        EngineChannel& c = es.live_channels[uint32_t(head * head_size + 1)];
        if (c.source_count == 0) {
            add_source(c, i % playback_count, 0, 0);
            activate_channel(c);
        }
        const int owner = c.sources[0].playback->slot_index;
        set_channel_fx_owner(c, &es.slots[owner]);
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
        benchmark::DoNotOptimize(es.buffers.output[0]);
    }
    state.counters["active_channels"] = active;
    state.counters["engine_state_MiB"] = double(engine_state_bytes()) / (1024.0 * 1024.0);
    state.counters["channel_record_bytes"] = double(sizeof(EngineChannel));
    state.counters["playback_channel_bytes"] = double(sizeof(PlaybackChannel));
    state.counters["packets_per_step"] =
        benchmark::Counter(double(artnet.packets + sacn.packets), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EngineStepFullShow)->Arg(0)->Arg(20)->Arg(160)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
