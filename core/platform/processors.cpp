/*
 * Returns the count set by the program, otherwise the machine's, which the standard library may
 * give as 0 when unknown.
 */
#include "core/platform/processors.h"

#include <atomic>
#include <thread>

namespace platform {
namespace {
std::atomic<uint32_t> fixed_count{0};
}

uint32_t processor_count() {
    const uint32_t n = fixed_count.load();
    return n ? n : std::thread::hardware_concurrency();
}

void set_processor_count(uint32_t n) { fixed_count = n; }

}  // namespace platform
