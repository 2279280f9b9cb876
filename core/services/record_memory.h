#pragma once
// The heap every recorded-show block comes from, with a switch tests use to make it run out.
#include <cstddef>

// count zeroed elements of size bytes, null for count 0 or when the heap is exhausted.
void* alloc_record_block(size_t count, size_t size);
// One failure of the heap is pending: the caller reports and returns null.
bool take_show_allocation_failure();
// Tests: make the next n block allocations fail as if the heap were exhausted.
void fail_next_show_allocations(int n);
