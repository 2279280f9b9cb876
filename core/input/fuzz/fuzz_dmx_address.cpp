// A DMX address as the operator types it ("net-sub-universe", a plain number, anything else).
#include "core/input/console_services.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    parse_dmx_address(text.c_str());
    return 0;
}
