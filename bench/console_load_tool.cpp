// The two ends of bench/console_load.sh: "write HOME UNIVERSES [fading]" writes the load show's data
// folder through the show folder writer (with "fading", every channel fades on every tick); "receive SECONDS UNIVERSES" counts the ArtDmx that reach the
// directed broadcast 127.255.255.255 per Port-Address and prints the frames per second and how many
// frames brought new levels.
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "core/output/tests/peer_tools.h"

#include <sys/socket.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int write_folder(const char* home, int universes, bool fading) {
    ShowFolderSpec spec;
    spec.home = home;
    spec.show_name = "load";
    spec.ip_address = "127.0.0.1";
    spec.subnet_mask = "255.0.0.0";
    spec.artnet_universes = universes;
    spec.dimmer_universes = universes;
    spec.fading_load = fading;
    spec.activate_playbacks = 1;   // the chase on PB1 starts at start-up
    std::string why;
    if (!write_show_folder(spec, why)) {
        std::fprintf(stderr, "console_load_tool: %s\n", why.c_str());
        return 1;
    }
    std::printf("%s\n", show_folder_show_path(spec).c_str());
    return 0;
}

int receive(double seconds, int universes) {
    Listener peer("127.255.255.255", 6454);
    if (peer.socket <= 0) {
        std::fprintf(stderr, "console_load_tool: cannot bind 127.255.255.255:6454\n");
        return 1;
    }
    int buffer = 8 << 20;
    setsockopt(peer.socket, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    // The writer gives universe index u the Port-Address u + 1.
    std::vector<uint64_t> frames(size_t(universes) + 1, 0), changed(size_t(universes) + 1, 0);
    std::vector<std::vector<uint8_t>> last(size_t(universes) + 1);
    uint64_t others = 0;
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
    while (clock::now() < end) {
        auto p = peer.take(100);
        if (!p || p->size() < 18 || std::memcmp(p->data(), "Art-Net", 8) != 0 || (*p)[8] != 0x00 || (*p)[9] != 0x50)
            continue;
        const int address = (*p)[14] | (*p)[15] << 8;
        if (address < 1 || address > universes) {
            ++others;
            continue;
        }
        ++frames[size_t(address)];
        // A frame whose levels differ from the universe's last one: the chase is moving.
        std::vector<uint8_t> levels(p->begin() + 18, p->end());
        if (!last[size_t(address)].empty() && levels != last[size_t(address)]) ++changed[size_t(address)];
        last[size_t(address)] = std::move(levels);
    }
    std::vector<double> rates;
    for (int u = 1; u <= universes; ++u) rates.push_back(double(frames[size_t(u)]) / seconds);
    std::sort(rates.begin(), rates.end());
    std::vector<uint64_t> moving(changed.begin() + 1, changed.end());
    std::sort(moving.begin(), moving.end());
    std::printf("frames/s per universe over %d universes: min %.1f median %.1f max %.1f", universes, rates.front(),
                rates[rates.size() / 2], rates.back());
    std::printf(", frames with new levels per universe: median %llu", static_cast<unsigned long long>(moving[moving.size() / 2]));
    if (others) std::printf(" (%llu ArtDmx on other addresses)", static_cast<unsigned long long>(others));
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int universes = argc > 3 ? std::atoi(argv[3]) : 0;
    const bool fading = argc == 5 && std::strcmp(argv[4], "fading") == 0;
    if ((argc == 4 || fading) && std::strcmp(argv[1], "write") == 0 && universes >= 1 && universes <= 200)
        return write_folder(argv[2], universes, fading);
    if (argc == 4 && std::strcmp(argv[1], "receive") == 0 && universes >= 1 && universes <= 200 && std::atof(argv[2]) > 0)
        return receive(std::atof(argv[2]), universes);
    std::fprintf(stderr, "usage: %s write HOME UNIVERSES [fading] | receive SECONDS UNIVERSES (UNIVERSES 1-200)\n", argv[0]);
    return 2;
}
