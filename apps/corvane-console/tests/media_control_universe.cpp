/*
 * Builds a 512-byte block of control values that selects a file and writes it into the programmer,
 * one channel for each byte. The block starts at the channel found in the player's media server
 * entry, so the entry has to be added before the player is programmed. A start of 0 means there is
 * no control block, and nothing is written.
 */
#include "apps/corvane-console/tests/media_control_universe.h"

#include <cstdio>

// The show records first: Qt's keyword macros would clash with their field names.
#include "core/programmer/programmer.h"
#include "console/media/media_servers.h"
#include "media/library/msex_service.h"

std::array<uint8_t, 512> control_universe(uint8_t file) {
    std::array<uint8_t, 512> u{};
    // Channels count from 1 and the high byte comes first: word(2, 32768) puts 128 in u[1] and 0
    // in u[2].
    auto word = [&u](int channel, int value) {
        u[channel - 1] = uint8_t(value >> 8);
        u[channel] = uint8_t(value & 255);
    };
    for (int base : {0, 100}) {
        u[base] = 255;
        for (int offset : {2, 4, 6, 8, 10}) word(base + offset, 32768);
    }
    u[12] = u[13] = u[14] = 255;
    const int corners[8][2] = {{24, 0}, {26, 65535}, {28, 0}, {30, 0}, {32, 65535}, {34, 65535}, {36, 65535}, {38, 0}};
    for (const auto& c : corners) word(c[0], c[1]);
    u[113] = u[114] = u[115] = 255;
    u[121] = 1;
    u[122] = file;
    word(130, 39321);
    u[131] = 2;
    u[134] = 255;
    return u;
}

void program_universe(uint8_t file, uint32_t first_channel) {
    const std::array<uint8_t, 512> u = control_universe(file);
    for (uint32_t i = 0; i < u.size(); ++i) set_channel_programmer_value(first_channel + i, u[i], nullptr);
}

void add_player_entry() {
    media_server_add(12, "Deck", 0, 10, 1, 0, 0);
    MSEXServer::checkPlayerServerId();
}

uint32_t player_control_start() {
    const unsigned id = MSEXServer::playerServerId();
    // An id outside the table gives 0, so the table is never read past its entries.
    return id < unsigned(media_server_entries) ? media_server_table[id].layer_heads[8].load() : 0;
}

void program_player(uint8_t file) {
    const uint32_t start = player_control_start();
    std::printf("control block at %u\n", unsigned(start));
    std::fflush(stdout);
    if (start) program_universe(file, start);
}
