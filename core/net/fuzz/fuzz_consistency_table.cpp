// Consistency tables as a link delivers them: any length and any count, every entry read.
#include "core/net/consistency_message.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 70000) return 0;
    ConsistencyTable t;
    if (!read_consistency_table(data, uint32_t(size), t)) return 0;
    // One past the last entry too: it must read as 0, never beyond the message.
    static volatile int64_t sum = 0;
    for (uint32_t i = 0; i <= t.count; ++i) sum = sum + t.entry(i);
    sum = sum + (announcement_asks_fetch(t, uint32_t(sum)) ? 1 : 0);
    return 0;
}
