/*
 * Lays the screens of the block clients end to end. take_window_block stores one link's size, then
 * allocate_window_blocks rebuilds the total and every base, so a change on one link can move the
 * others.
 */
#include "core/net/window_blocks.h"

#include "core/net/comms_links.h"
#include "core/net/comms_message.h"

uint16_t window_block_total = 1;

namespace {

bool block_client(const CommsLink& l) { return l.socket && !(l.link_flags & (link_full_remote | link_single_window)); }

}  // namespace

void allocate_window_blocks() {
    uint32_t total = 0;
    for (CommsLink& l : comms_links) {
        l.window_base = 0;
        if (block_client(l)) total += l.window_block_size;
    }
    window_block_total = uint16_t(total ? total : 1);
    uint16_t next = 1;
    // Each round places the lowest address still waiting; base 0 marks a link as unplaced, so
    // bases start at 1. Sizes 2 and 3 give bases 1 and 3 and a total of 5.
    for (int round = 0; round < comms_link_count; ++round) {
        CommsLink* pick = nullptr;
        for (CommsLink& l : comms_links)
            if (block_client(l) && l.window_block_size && !l.window_base && l.ip &&
                (!pick || l.ip < pick->ip))   // the address read with its first octet lowest
                pick = &l;
        if (!pick) break;
        pick->window_base = next;
        next = uint16_t(next + pick->window_block_size);
    }
}

void take_window_block(int n) {
    CommsLink& l = comms_links[n];
    if (!block_client(l)) return;
    const uint16_t size = uint16_t((l.link_flags & link_block_size_mask) >> 1);
    l.window_block_size = size ? size : 1;
    l.has_window_block = true;
    allocate_window_blocks();
}
