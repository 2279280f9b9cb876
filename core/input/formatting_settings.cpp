#include "core/input/formatting_settings.h"

FormattingSettings formatting_settings;

uint32_t timecode_frame_rate() {
    switch (formatting_settings.timecode_frame_type) {
        case 1:
        case 2: return 30;
        case 3: return 24;
        default: return 25;
    }
}

float ticks_to_seconds(float ticks) { return float(ticks / engine_ticks_per_second); }
