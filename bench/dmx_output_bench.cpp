// One engine output tick with 200 universes of Art-Net and 200 of sACN, sent to a receiver on
// loopback (inside a private network namespace when the process may make one).
#include "core/output/artnet.h"
#include "core/output/sacn.h"
#include "core/output/tests/private_network.h"
#include "core/output/universe_settings.h"
#include "core/platform/socket.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The peer: one socket per port with room for a whole tick's packets, drained between ticks
// outside the timed part, so the console's sends never wait on a receiver that is reading.
struct Receiver {
    int sockets[2] = {};
    uint64_t received = 0;
    Receiver() {
        const uint16_t ports[2] = {artnet_port, sacn_port};
        for (int i = 0; i < 2; ++i) {
            sockets[i] = create_socket(AF_INET, SOCK_DGRAM, 0);
            enable_socket_reuse(sockets[i]);
            bind_socket_to_interface(sockets[i], "lo");   // more specific than the console's own socket
            int size = 8 << 20;
            // Past the system's cap when allowed, so a tick of 200 packets fits.
            if (setsockopt(sockets[i], SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
                setsockopt(sockets[i], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
            bind_socket(sockets[i], inet_addr("127.0.0.2"), ports[i]);
        }
    }
    ~Receiver() {
        for (int& s : sockets) close_socket(s);
    }
    void drain() {
        uint8_t buffer[2000];
        for (int s : sockets)
            while (receive_datagram(s, buffer, sizeof buffer, nullptr, nullptr) >= 0) ++received;
    }
};

void BM_OutputTick_200ArtnetAnd200Sacn(benchmark::State& state) {
    std::string why;
    if (!enter_private_network(why)) std::fprintf(stderr, "on the host's loopback: %s\n", why.c_str());
    reset_output_seams();
    reset_artnet_state();
    reset_sacn_state();
    output_engine.ip_address = inet_addr("127.0.0.1");
    output_engine.subnet_mask = inet_addr("255.0.0.0");
    uint32_t flags[max_universes], second[max_universes] = {}, third[max_universes] = {};
    for (int u = 0; u < max_universes; ++u) {
        flags[u] = universe_output_enabled | universe_artnet_output | universe_sacn_output | uint32_t(u % 16);
        second[u] = uint32_t((u / 16) % 16) << 24;
        universe_unicast_table[u].first = inet_addr("127.0.0.2");
    }
    take_universe_table(max_universes, flags, second, third);
    Receiver receiver;
    if (open_artnet_socket() != 1 || open_sacn_socket() != 1) {
        state.SkipWithError("cannot open the Art-Net and sACN sockets");
        return;
    }
    std::vector<uint8_t> out(size_t(max_universes) * dmx_slots), in(out.size());
    for (auto _ : state) {
        ++output_engine.engine_tick;
        for (int u = 0; u < max_universes; ++u) out[size_t(u) * dmx_slots] = uint8_t(output_engine.engine_tick);
        artnet_output(out.data(), in.data(), rate_mode_changes_only);
        sacn_output(out.data(), in.data(), rate_mode_changes_only);
        state.PauseTiming();
        receiver.drain();
        state.ResumeTiming();
    }
    state.counters["packets_per_s"] = benchmark::Counter(400, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["received_share"] = double(receiver.received) / (400.0 * double(state.iterations()));
    reset_artnet_state();
    reset_sacn_state();
}
BENCHMARK(BM_OutputTick_200ArtnetAnd200Sacn)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The codecs alone: building one ArtDmx and one E1.31 packet.
void BM_BuildPackets(benchmark::State& state) {
    uint8_t slots[512] = {};
    uint8_t cid[16] = {};
    uint8_t artnet[artnet_dmx_size];
    uint8_t sacn[sacn_packet_size];
    for (auto _ : state) {
        ++slots[0];
        build_artnet_dmx(artnet, slots, 0x12, 5, slots[0]);
        build_sacn_packet(sacn, cid, 100, slots[0], 1, slots);
        benchmark::DoNotOptimize(artnet);
        benchmark::DoNotOptimize(sacn);
    }
}
BENCHMARK(BM_BuildPackets);

}  // namespace
