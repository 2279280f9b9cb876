/*
 * Lays out and parses the type-31 table at fixed offsets; a sender builds the zeroed message and
 * then fills its entries, while a reader decodes entries on demand from the received buffer.
 */
#include "core/net/consistency_message.h"

#include "core/net/comms_message.h"

#include <cstring>

namespace {
constexpr uint16_t flag_to_slaves = 2;
}

int32_t ConsistencyTable::entry(uint32_t i) const {
    return i < count && entries ? int32_t(get_u32(entries + 4 * i)) : 0;
}

size_t build_consistency_table(uint8_t* m, uint16_t flags, uint16_t kind, uint32_t first, uint32_t count,
                               uint32_t patch_change_count, uint32_t show_counter) {
    const size_t length = consistency_header_bytes + 4 * size_t(count);
    std::memset(m + 8, 0, length - 8);
    put_u16(m + 8, comms_consistency_table);
    put_u16(m + 10, flags);
    put_u16(m + 12, kind);
    // Ids above 65535 lose their high bits here (102900 becomes 37364); offset 28 carries the full
    // id.
    put_u16(m + 14, uint16_t(first));
    put_u16(m + 16, uint16_t(count));
    put_u32(m + 20, patch_change_count);
    put_u32(m + 24, show_counter);
    put_u32(m + 28, first);
    return length;
}

void put_consistency_entry(uint8_t* m, uint32_t i, int32_t ct) { put_u32(m + consistency_header_bytes + 4 * i, uint32_t(ct)); }

bool read_consistency_table(const uint8_t* m, uint32_t length, ConsistencyTable& t) {
    if (!m || length < consistency_header_bytes || get_u16(m + 8) != comms_consistency_table) return false;
    t.flags = get_u16(m + 10);
    t.kind = get_u16(m + 12);
    t.first = get_u32(m + 28);
    if (t.first == 0) t.first = get_u16(m + 14);
    t.count = get_u16(m + 16);
    // A 52-byte message has room for (52 - 44) / 4 = 2 entries; the length check above keeps the
    // subtraction from wrapping.
    const uint32_t room = (length - consistency_header_bytes) / 4;
    if (t.count > room) t.count = room;
    t.patch_change_count = get_u32(m + 20);
    t.show_counter = get_u32(m + 24);
    // Not a copy: the table is usable only while the message buffer lives.
    t.entries = m + consistency_header_bytes;
    return true;
}

bool announcement_asks_fetch(const ConsistencyTable& t, uint32_t own_count) {
    if (!(t.flags & flag_to_slaves)) return false;
    // Inequality, not order: a master count below the follower's own also asks for a fetch.
    return (t.flags & consistency_fetch_always) || t.patch_change_count != own_count;
}
