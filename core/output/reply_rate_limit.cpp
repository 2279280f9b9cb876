#include "core/output/reply_rate_limit.h"

#include "core/platform/clock.h"

namespace {

constexpr uint64_t window_ms = 1000;

}  // namespace

bool reply_allowed(ReplyRateLimit& limit, uint32_t peer) {
    const uint64_t now = platform::monotonic_ms();
    if (!limit.total_started || now - limit.total_window_start_ms >= window_ms) {
        limit.total_started = true;
        limit.total_window_start_ms = now;
        limit.total_count = 0;
    }
    // The peer's entry, else the one idle longest (a flood from many addresses reuses entries).
    ReplyRateLimit::Peer* entry = nullptr;
    ReplyRateLimit::Peer* oldest = &limit.table[0];
    for (ReplyRateLimit::Peer& p : limit.table) {
        if (p.used && p.address == peer) {
            entry = &p;
            break;
        }
        if (!oldest->used) continue;
        if (!p.used || p.window_start_ms < oldest->window_start_ms) oldest = &p;
    }
    if (!entry) {
        entry = oldest;
        *entry = {true, peer, now, 0};
    } else if (now - entry->window_start_ms >= window_ms) {
        entry->window_start_ms = now;
        entry->count = 0;
    }
    if (entry->count >= limit.per_peer_per_second || limit.total_count >= limit.total_per_second) {
        ++limit.refused;
        return false;
    }
    ++entry->count;
    ++limit.total_count;
    return true;
}

void reset_reply_rate_limit(ReplyRateLimit& limit) {
    const uint32_t per_peer = limit.per_peer_per_second, total = limit.total_per_second;
    limit = ReplyRateLimit{};
    limit.per_peer_per_second = per_peer;
    limit.total_per_second = total;
}
