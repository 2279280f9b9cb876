#include "core/input/show_heap.h"

#include <cstdio>
#include <cstdlib>

#include "core/input/command_line_messages.h"

namespace {

void* raw_alloc(size_t size, bool zero) {
    if (take_show_allocation_failure()) return nullptr;
    if (size == 0) size = 1;
    return zero ? std::calloc(1, size) : std::malloc(size);
}

void report(const char* kind) {
    char text[64];
    std::snprintf(text, sizeof text, "Out of space for %s data", kind);
    post_command_line_message(text, true);
}

}  // namespace

void* show_block(size_t size, const char* kind) {
    void* p = raw_alloc(size, true);
    if (!p) report(kind);
    return p;
}

void* show_heap_block(size_t size) { return raw_alloc(size, true); }

void* alloc_show_memory(size_t size) {
    void* p = raw_alloc(size, false);
    if (!p) post_command_line_message("Out of space for general malloc", true);
    return p;
}
