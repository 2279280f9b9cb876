#pragma once
// Replies to discovery queries (ArtPoll, Pathport device queries) are bounded per asking host and
// in all, so a flood of small queries, or one datagram of many queries, never becomes a larger
// flood of replies from us. Engine thread only.
#include <cstdint>

struct ReplyRateLimit {
    static constexpr int peers = 32;
    uint32_t per_peer_per_second = 2;
    uint32_t total_per_second = 20;
    struct Peer {
        bool used;
        uint32_t address;
        uint64_t window_start_ms;
        uint32_t count;
    } table[peers] = {};
    uint64_t total_window_start_ms = 0;
    uint32_t total_count = 0;
    bool total_started = false;
    uint32_t refused = 0;   // replies not sent
};

// True when a reply to peer (network byte order) may go out now, and counts it.
bool reply_allowed(ReplyRateLimit& limit, uint32_t peer);
void reset_reply_rate_limit(ReplyRateLimit& limit);
