#include "core/show/display_times.h"
#include "core/input/tick_seconds.h"
#include "core/platform/clock.h"

#include <cstdio>
#include <ctime>

uint8_t dmx_percent_table[256];

namespace {
// Filled before the first selection text, whatever the start-up order.
struct PercentTableInit {
    PercentTableInit() { build_dmx_percent_table(); }
} percent_table_init;
}  // namespace

void build_dmx_percent_table() {
    for (int v = 0; v < 256; ++v) dmx_percent_table[v] = static_cast<uint8_t>((v * 100 + 127) / 255);
    dmx_percent_table[1] = 1;
    dmx_percent_table[254] = 99;
}

// Only the low 16 bits of a time count here.
double ms_to_seconds(uint32_t ms) { return ms / 1000.0; }

int current_time_text(char* buffer, size_t size) {
    if (!buffer || size < 26) return 0;
    const std::time_t now = std::time_t(platform::wall_time_s());
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(buffer, size, "%a %b %e %H:%M:%S %Y", &local);
    return 1;
}
