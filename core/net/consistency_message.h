#pragma once
// The consistency table (link message type 31), 44 + 4 n bytes, little-endian: sync flags, the
// item kind, the first id (16 and 32 bits), the entry count n, the sender's patch change count and
// show counter, then one signed change counter per item from the first id on. A slave sends its
// counters to the master (flags 1) block by block; a master sends the same message with kind 1
// and no entries to tell its slaves and visualisers that its patch changed, or with kind 255 and
// flag 8 to have them fetch the show whatever the counts. The one codec of the type: the console's
// check and the visualiser's reaction both read it here. Pure functions over byte buffers.
#include <cstddef>
#include <cstdint>

constexpr uint32_t consistency_header_bytes = 44;
constexpr uint16_t consistency_kind_patch = 1, consistency_kind_show = 255;
// With the master-to-slaves flag: fetch the show even when the patch counts agree.
constexpr uint16_t consistency_fetch_always = 8;

struct ConsistencyTable {
    uint16_t flags = 0, kind = 0;
    uint32_t first = 0;   // the 32-bit first id, or the 16-bit one when that is 0
    uint32_t count = 0;   // the entries the message holds (never more than its length carries)
    uint32_t patch_change_count = 0, show_counter = 0;
    const uint8_t* entries = nullptr;
    int32_t entry(uint32_t i) const;
};

// Writes the header (bytes 8-43: type, flags, kind, ids, count, counts; 0 elsewhere) and zeroed
// entries; the caller fills the entries with put_consistency_entry and stamps bytes 0-7. The
// message length.
size_t build_consistency_table(uint8_t* out, uint16_t flags, uint16_t kind, uint32_t first, uint32_t count,
                               uint32_t patch_change_count, uint32_t show_counter);
void put_consistency_entry(uint8_t* message, uint32_t i, int32_t ct);
// False for a message shorter than its header or of another type.
bool read_consistency_table(const uint8_t* message, uint32_t length, ConsistencyTable& out);
// A master's announcement (flags 2) that asks a follower whose own patch count is own_count to
// fetch the show again: flag 8, or a patch count that differs from its own.
bool announcement_asks_fetch(const ConsistencyTable& table, uint32_t own_count);
