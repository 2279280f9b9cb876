/*
 * Applies encoder turns and presses to one FX and writes the texts its encoders show. Both the
 * turn and the press function pick a parameter by encoder number, clamp the new value, and
 * recompute the step sizes under a change mask that they also return. A mask of 0 means nothing
 * was changed or recomputed. The stored units are tenths for spread and per mille for width,
 * crossfade and attack, with size 256 as 100 per cent.
 */
#include "console/patch/fx_encoder_turns.h"

#include <algorithm>
#include <cstdio>

#include "core/engine/fx_layout.h"
#include "core/programmer/fx_waves.h"
#include "core/input/formatting_settings.h"
#include "core/programmer/level_format.h"
#include "core/programmer/time_format.h"
#include "core/programmer/fx_apply.h"

uint16_t& fx_attack(FxInstance& f) { return f.extra_words[fx_word_attack]; }

void set_fx_parts_field(FxInstance& f, int parts_less_one) {
    // The low nine bits are other options and are kept. Four parts arrive as 3 and are stored as 3
    // << 9 = 0x600; the clamp keeps the value inside its seven bits.
    f.options = uint16_t((f.options & 0x1FF) | std::clamp(parts_less_one, 0, 127) << 9);
}

uint32_t turn_fx_parameter(FxInstance& f, int encoder, int32_t d, bool shift, uint32_t spread_max) {
    uint32_t mask = 0;
    switch (encoder) {
    // The sum is made in 64 bits because spread is unsigned: turning below 0 would otherwise wrap
    // to a huge value instead of stopping at 0.
    case 400: f.spread = uint32_t(std::clamp<int64_t>(int64_t(f.spread) + d, 0, spread_max)), mask = 0xF008; break;
    case 401:
        set_fx_parts_field(f, int((f.options >> 9) & 0x7f) + d);
        mask = 0xF008;
        break;
    case 402:
        // This encoder serves two parameters: width for waves that have one, direction for the
        // rest.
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
    // The turn is subtracted, so a positive d shortens the period and speeds the FX up. It stops
    // at 10 ms, which also keeps the period from reaching 0.
    case 407: f.period_ms = uint32_t(std::max<int64_t>(10, int64_t(f.period_ms) - d)), mask = 0xF001; break;
    default: break;
    }
    if (mask) compute_fx_step_sizes(&f, mask, 0);
    return mask;
}

uint32_t press_fx_parameter(FxInstance& f, int encoder, const FxPress& p) {
    const int v = p.value;
    uint32_t mask = 0;
    switch (encoder) {
    case 400: {
        // Spread is stored in tenths, so typing 90 stores 900, while an untyped press moves it by
        // 1000.
        const int32_t spread = p.typed ? v * 10 : int32_t(f.spread) + (p.shift ? -1000 : 1000);
        f.spread = uint32_t(std::clamp<int64_t>(spread, 0, p.spread_max));
        mask = 0xF008;
        break;
    }
    case 401: {
        const int parts = (f.options >> 9) & 0x7f;
        set_fx_parts_field(f, p.typed ? v - 1 : parts + (p.shift ? -1 : 1));
        mask = 0xF008;
        break;
    }
    case 402:
        // Width is set only from typed text. An untyped press on a width FX goes to the other
        // branch and steps the direction.
        if (f.wave && (f.wave->flags & wave_width_fx) && p.typed) {
            f.width = uint16_t(std::clamp(v * 10, 0, 1000));
            mask = 0xF010;
        } else {
            const int d = fx_direction_id(&f);
            // A step past either end, 0 or 15, leaves the direction as it is, but the mask is
            // still returned.
            if (p.shift ? d > 0 : d < 15) set_fx_direction(&f, d + (p.shift ? -1 : 1));
            mask = 0xF080;
        }
        break;
    case 403:
        // Per cent to level: 50 becomes 128 and 100 becomes 256. Larger entries give oversize up
        // to 2047.
        if (p.typed) f.size = uint16_t(std::clamp(v * 256 / 100, 0, 2047));
        else f.options ^= fx_flag_zero_size;
        mask = p.typed ? p.typed_size_mask : 0xF040;
        break;
    case 405:
        f.segments = uint16_t(std::clamp(p.typed ? v - 1 : int(f.segments) + (p.shift ? -1 : 1), 0, 127));
        mask = 0xF088;
        break;
    case 406:
        if (p.typed) {
            f.xfade = uint16_t(std::clamp(p.per_cent * 10, 0.0f, 1000.0f));
            mask = 0xF002;
        } else if (p.tapped_ms) {
            f.period_ms = std::max<uint32_t>(p.tapped_ms, 10);
            mask = p.tap_mask;
        }
        break;
    case 407:
        // Untyped, the period doubles, or halves with SHIFT. The floor below applies to typed
        // speeds too, so 15 ms halved ends at 10 and not 7.
        f.period_ms = p.typed ? parse_speed_entry(p.text) : p.shift ? f.period_ms / 2 : f.period_ms * 2;
        if (f.period_ms < 10) f.period_ms = 10;
        mask = 0xF001;
        break;
    default: break;
    }
    if (mask) compute_fx_step_sizes(&f, mask, 0);
    return mask;
}

// Four wave steps of 500 ms take 2000 ms, or 1000 ms when the first entry runs at double speed.
// The product is made in 64 bits and capped, so a long period cannot wrap to a short one.
uint32_t fx_cycle_ms(const FxInstance& f) {
    // The engine runs each member on its own entry; the first one stands for the FX.
    uint64_t period = f.period_ms;
    bool twice = false;
    if (f.channel_count != 0 && f.channels) {
        period = uint64_t(std::max<int32_t>(f.channels[0].period_ms, 0));
        twice = (f.channels[0].options & fx_entry_double) != 0;
    }
    if (twice) period = std::max<uint64_t>(period / 2, 1);
    const uint64_t steps = f.wave && f.wave->steps ? f.wave->steps : 1;
    return uint32_t(std::min<uint64_t>(steps * period, 0xffffffffu));
}

FxLegendText fx_encoder_legend_text(const FxInstance* f, int encoder) {
    FxLegendText t;
    const bool width_fx = f && f->wave && (f->wave->flags & wave_width_fx);
    switch (encoder) {
    case 400:
        t.name = "Spread";
        if (f) format_spread_tenths(t.value, uint16_t(f->spread));
        break;
    case 401:
        t.name = "Parts";
        if (f) format_parts_bits(t.value, f->options);
        break;
    case 402:
        if (width_fx) {
            t.name = "Width";
            std::snprintf(t.value, sizeof t.value, "%i%%", f->width / 10);
        } else {
            t.name = "Direction";
            // At most 19 characters on the legend.
            if (f) format_value_table_name(t.value, 20, fx_direction_names, 16, fx_direction_id(f));
        }
        break;
    case 403:
        t.name = "Size";
        if (f) {
            char level[format_text_capacity] = "";
            format_level_percent(level, f->size);
            std::snprintf(t.value, sizeof t.value, (f->options & fx_flag_zero_size) ? "%s (0 size)"
                                                   : f->size <= 256                 ? "%s"
                                                                                    : "%s oversize",
                          level);
        }
        break;
    case 405:
        t.name = "Segments";
        if (f) format_segments(t.value, f->segments);
        break;
    case 406:
        t.name = "Xfade";
        if (f) {
            std::snprintf(t.value, sizeof t.value, "%d%%", f->xfade / 10);
            const uint16_t attack = f->extra_words[fx_word_attack];
            // The order of these tests matters: an attack of 0 reads Even for any wave, a wave
            // without width reads N/A, and a width of 50 per cent or more asks for a smaller width
            // before a value is shown.
            if (attack == 0) std::snprintf(t.attack, sizeof t.attack, "%s", "Even");
            else if (!width_fx) std::snprintf(t.attack, sizeof t.attack, "%s", "N/A");
            else if (f->width > 499) std::snprintf(t.attack, sizeof t.attack, "%s", "Set Width");
            else std::snprintf(t.attack, sizeof t.attack, "%d%%", attack / 10);
        }
        break;
    case 407:
        t.name = "Speed";
        if (f) {
            char speed[format_text_capacity] = "";
            // The speed is the time of one wave step; the legend says what the whole cycle takes,
            // which is what the operator sees the heads do.
            format_speed(fx_cycle_ms(*f), speed, 0);
            std::snprintf(t.value, sizeof t.value, (f->options & fx_entry_run) ? "%s" : "%s (stop)", speed);
        }
        break;
    default: break;
    }
    return t;
}
