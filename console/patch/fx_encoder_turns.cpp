#include "console/patch/fx_encoder_turns.h"

#include <algorithm>

#include "core/engine/fx_layout.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/fx_apply.h"

uint16_t& fx_attack(FxInstance& f) { return f.extra_words[1]; }

void set_fx_parts_field(FxInstance& f, int parts_less_one) {
    f.options = uint16_t((f.options & 0x1FF) | std::clamp(parts_less_one, 0, 127) << 9);
}

uint32_t turn_fx_parameter(FxInstance& f, int encoder, int32_t d, bool shift) {
    uint32_t mask = 0;
    switch (encoder) {
    case 400: f.spread = uint32_t(std::max<int64_t>(0, int64_t(f.spread) + d)), mask = 0xF008; break;
    case 401:
        set_fx_parts_field(f, int((f.options >> 9) & 0x7f) + d);
        mask = 0xF008;
        break;
    case 402:
        if (f.wave && (f.wave->flags & wave_width_fx)) {
            f.width = uint16_t(std::clamp(int(f.width) + d, 0, 1000)), mask = 0xF010;
        } else {
            set_fx_direction(&f, std::clamp(fx_direction_id(&f) + d, 0, 15)), mask = 0xF080;
        }
        break;
    case 403: f.size = uint16_t(std::clamp(int(f.size) + d, 0, shift ? 2047 : 256)), mask = 0xF004; break;
    case 405: f.segments = uint16_t(std::clamp(int(f.segments) + d, 0, 127)), mask = 0xF088; break;
    case 406:
        if (shift) fx_attack(f) = uint16_t(std::clamp(int(fx_attack(f)) + d, 0, 1000));
        else f.xfade = uint16_t(std::clamp(int(f.xfade) + d, 0, 1000));
        mask = 0xF002;
        break;
    case 407: f.period_ms = uint32_t(std::max<int64_t>(10, int64_t(f.period_ms) - d)), mask = 0xF001; break;
    default: break;
    }
    if (mask) compute_fx_step_sizes(&f, mask, 0);
    return mask;
}
