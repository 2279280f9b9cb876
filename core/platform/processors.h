#pragma once
// The number of processor cores work may be shared among, behind a replaceable value so a test
// program sees the same count on every machine.
#include <cstdint>

namespace platform {

uint32_t processor_count();             // the machine's count unless one was set
void set_processor_count(uint32_t n);   // 0 goes back to the machine's count

}  // namespace platform
