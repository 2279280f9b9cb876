#include "core/engine/control_surface.h"

#include <cstring>

#include "core/engine/engine_builders.h"
#include "core/input/console_log.h"

namespace engine {

namespace {

ControlSurface surface;
ControlSurfaceHooks hooks;

constexpr uint16_t second_master_slot = 202;
constexpr uint16_t programmer_slot = 203;

FaderSlot* fader_at(uint32_t fader) { return fader < fader_count ? &surface.fader_table[fader] : nullptr; }

uint32_t tick_now() { return hooks.engine_tick_count ? hooks.engine_tick_count() : 0; }

void reset_fader(FaderSlot& f) {
    f.current = f.requested = f.pickup = f.target = f.last_move_tick = 0;
}

}  // namespace

ControlSurface& control_surface() { return surface; }
ControlSurfaceHooks& control_surface_hooks() { return hooks; }

void reset_control_surface() {
    for (uint32_t i = 0; i < fader_count; ++i) {
        reset_fader(surface.fader_table[i]);
        for (FaderButton& b : surface.fader_buttons[i]) b.state = b.parameter = 0;
    }
}

void clear_fader(uint32_t fader) {
    if (FaderSlot* f = fader_at(fader)) reset_fader(*f);
}

uint32_t get_fader_value(uint32_t fader) { return fader_at(fader) ? fader_at(fader)->current : 0; }
uint32_t get_fader_requested(uint32_t fader) { return fader_at(fader) ? fader_at(fader)->requested : 0; }
uint32_t get_fader_target(uint32_t fader) { return fader_at(fader) ? fader_at(fader)->target : 0; }

void take_fader_position(uint32_t fader) {
    FaderSlot* f = fader_at(fader);
    if (!f || (f->pickup & pickup_taken)) return;
    f->pickup |= pickup_taken;
    f->current = f->requested;
}

void move_fader(uint32_t fader, uint32_t level) {
    FaderSlot* f = fader_at(fader);
    if (!f) return;
    if (level > 255) level = 255;
    f->requested = level;
    if (level == f->current) {
        f->pickup = pickup_taken;
        return;
    }
    if (surface.motorised_faders) {
        log_printf("Main fader move %i, %i", int(fader + 1), int(level));
        if (hooks.set_motor_fader) hooks.set_motor_fader(fader, level);
    }
    f->pickup = f->current < level ? pickup_below : 0;
}

void set_fader_touch_state(uint32_t fader, uint32_t position, bool touched) {
    FaderSlot* f = fader_at(fader);
    if (!f) return;
    if (position > 255) position = 255;
    const uint32_t v = position;
    if (f->pickup & pickup_taken) {
        const bool begins = touched && !(f->pickup & pickup_touched);
        const bool ends = !touched && (f->pickup & pickup_touched);
        if (begins || ends) {
            f->pickup = (v < f->current ? pickup_below : 0) | (begins ? pickup_touched : 0);
            f->requested = f->current;
        }
    } else if (touched) {
        f->pickup |= pickup_touched;
    }
    if (v != f->current) {
        uint32_t value = v;
        if (!(f->pickup & pickup_taken)) {
            const bool ignored = (f->pickup & pickup_below) ? v + 3 < f->requested : f->requested + 3 < v;
            if (ignored) {
                f->current = v;
                f->last_move_tick = tick_now();
                return;
            }
            f->pickup = (f->pickup & pickup_touched) | pickup_taken;
            if (surface.motorised_faders) value = f->requested;
        }
        apply_fader_value(fader, value);
    }
    f->current = v;
    f->last_move_tick = tick_now();
}

void apply_fader_value(uint32_t fader, uint32_t level) {
    FaderSlot* f = fader_at(fader);
    if (!f) return;
    switch (f->type) {
        case fader_playback:
            if (hooks.set_playback_fader_level) hooks.set_playback_fader_level(fader, level >= 255 ? 256 : level);
            break;
        case fader_channel:
        case fader_head:
            if (hooks.set_channel_programmer_value) hooks.set_channel_programmer_value(f->target, level);
            if (level == 0 && hooks.remove_channel_from_programmer) hooks.remove_channel_from_programmer(f->target);
            break;
        default: break;
    }
}

void apply_all_fader_levels() {
    surface.applying_fader_levels = true;
    for (uint32_t i = 0; i < fader_count; ++i) {
        const FaderSlot& f = surface.fader_table[i];
        if (f.type != fader_playback || !hooks.set_playback_fader_level) continue;
        const uint32_t l = (f.pickup & pickup_taken) ? f.current : f.requested;
        hooks.set_playback_fader_level(i, l >= 255 ? 256 : l);
    }
    surface.applying_fader_levels = false;
    post_programmer_level();
    const uint16_t second = surface.second_master_level > 256 ? 256 : surface.second_master_level;
    engine_post_playback_levels(second_master_slot, second, 0, second, 0);
}

uint32_t programmer_level() {
    const uint32_t own =
        surface.programmer_level_override == 0xffff ? surface.programmer_master_level : surface.programmer_level_override;
    const uint64_t l = (uint64_t(own) * surface.grand_master_level) >> 8;
    return l > 256 ? 256 : uint32_t(l);
}

void post_programmer_level() {
    const uint16_t l = uint16_t(programmer_level());
    engine_post_playback_levels(programmer_slot, l, 0, l, 0);
}

void sync_all_faders() {
    for (FaderSlot& f : surface.fader_table) {
        if (f.type != fader_playback && f.type != fader_channel && f.type != fader_head && f.type != fader_group)
            continue;
        f.pickup = pickup_taken;
        f.requested = f.current;
    }
    apply_all_fader_levels();
}

uint32_t run_fader_button(uint32_t fader, uint32_t button, uint32_t pressed) {
    if (fader >= fader_count || button >= fader_button_count) return 0;
    const FaderButton& b = surface.fader_buttons[fader][button];
    // Function 4 selects heads and groups, which the selection side owns.
    if (b.function != 0 && b.function != 4 && hooks.handle_playback_button)
        hooks.handle_playback_button(b.parameter, b.function, pressed);
    return 1;
}

uint32_t press_fader_button(uint32_t fader, uint32_t button, uint32_t pressed) {
    if (fader >= fader_count || button >= fader_button_count) return 0;
    surface.fader_buttons[fader][button].state = pressed;
    return run_fader_button(fader, button, pressed);
}

void apply_dmx_input_faders(uint32_t wing) {
    if (wing >= wing_count || !(surface.wing_setup_word[wing] & 0x04)) return;
    const uint32_t first = (wing == 0 && (surface.wing_mode[0] & 1)) ? 0 : 10 + 24 * wing;
    const uint32_t count = surface.wing_fader_count[wing] > 24 ? 24 : surface.wing_fader_count[wing];
    for (uint32_t p = 0; p < count && first + p < fader_count; ++p) {
        if (surface.wing_input[wing][p][1] != 1) continue;
        const uint32_t n = first + p;
        FaderSlot& f = surface.fader_table[n];
        const uint32_t value = surface.wing_input[wing][p][0];
        const uint32_t button = (surface.command_mode & 0x100) ? 3 : 0;
        if (value > 248) {
            if (!surface.fader_buttons[n][button].state) {
                run_fader_button(n, button, 1);
                surface.fader_buttons[n][button].state = 1;
            }
            continue;
        }
        for (uint32_t b : {0u, 3u}) {
            if (surface.fader_buttons[n][b].state) {
                run_fader_button(n, b, 0);
                surface.fader_buttons[n][b].state = 0;
            }
        }
        const uint32_t h = value > 240 ? 255 : (value * 272) >> 8;
        if (h != f.current) {
            bool apply = f.pickup & pickup_taken;
            if (!apply && ((f.pickup & pickup_below) ? h >= f.requested : h <= f.requested)) {
                f.pickup |= pickup_taken;
                apply = true;
            }
            if (apply) apply_fader_value(n, h);
        }
        f.current = h;
    }
}

void set_playback_go_function(uint32_t fader, uint32_t code) {
    if (fader >= fader_count) return;
    uint32_t& f = surface.fader_buttons[fader][0].function;
    if (f == 1 || f == 2 || f == 12) f = code;
}

char fader_pickup_mark(uint32_t fader) {
    const FaderSlot* f = fader_at(fader);
    if (!f || (f->pickup & pickup_taken)) return ' ';
    return (f->pickup & pickup_below) ? '^' : 'v';
}

}  // namespace engine
