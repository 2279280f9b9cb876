/*
 * Blocks come zeroed from calloc unless a pending test failure is used up first; a count of 0
 * gives null without using one up.
 */
#include "core/services/record_memory.h"

#include <cstdlib>

namespace {
int failures_pending = 0;
}  // namespace

void fail_next_show_allocations(int n) { failures_pending = n; }

bool take_show_allocation_failure() {
    if (failures_pending <= 0) return false;
    --failures_pending;
    return true;
}

void* alloc_record_block(size_t count, size_t size) {
    if (count == 0 || take_show_allocation_failure()) return nullptr;
    return std::calloc(count, size);
}
