#pragma once
// The show heap's blocks: zeroed, and reported on the command line ("Out of space for ... data")
// when the heap cannot supply them. Every show object, from head types to cues, comes from here.
#include <cstddef>

#include "core/services/record_memory.h"

void* alloc_show_memory(size_t size);
// A zeroed block of size bytes (1 for 0); null, reported as kind, when the heap is exhausted.
void* show_block(size_t size, const char* kind);
// The same without the report: the caller says what ran out.
void* show_heap_block(size_t size);

// A record T with `extra` bytes after it, from show_block.
template <typename T>
T* show_record(size_t extra, const char* kind) {
    return static_cast<T*>(show_block(sizeof(T) + extra, kind));
}

// The T at `offset` bytes into a block: the array a record carries after itself.
template <typename T>
T* block_after(void* base, size_t offset) {
    return reinterpret_cast<T*>(static_cast<char*>(base) + offset);
}
