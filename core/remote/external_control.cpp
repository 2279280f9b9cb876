/*
 * Runs one use of the serial port per tick, chosen by testing the protocol option's bits in a
 * fixed order, and separately tracks a lamp head's levels for the panel lamps. The fader and lamp
 * paths each keep the values last seen, so sending and refreshing happen only on a change. The
 * reset forgets both sets along with the touch and motor controller state.
 */
#include "core/remote/external_control.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "core/engine/control_surface.h"
#include "core/show/control_heads.h"
#include "core/input/console_log.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/output/scene_setter.h"
#include "core/output/serial_ports.h"
#include "core/remote/motor_controllers.h"
#include "core/remote/remote_ports.h"
#include "core/remote/serial_touch.h"
#include "core/show/channel_slots.h"

namespace {

constexpr int wing_fader_first = 10, wing_fader_end = 30;

struct WingFaders {
    bool started = false;
    uint16_t last[wing_fader_end] = {};
} wing_faders;

struct LampHead {
    uint8_t levels[10] = {};
} lamp_head;

bool is_lamp_head(const ChannelSlot* s) {
    return s && s->personality && s->head_offset == 0 && strcasecmp(s->personality->manufacturer, "generic") == 0 &&
           strcasecmp(s->personality->short_name, "cvlamps") == 0;
}

}  // namespace

int external_control_tick() {
    const uint32_t f = setup_value(opt_serial_remote_protocol);
    if (f & serial_protocol_halvard_test) {
        wing_fader_serial_tick();
        return 1;
    }
    // The order decides when several bits are set: with a touch bit and 128 together, the touch
    // controller is polled and the motor controllers get no tick.
    if (f & (touch_ideal | touch_a1)) return poll_five_byte_touch(f & (touch_ideal | touch_a1));
    if (f & touch_elo) return poll_elo_touch();
    if (f & serial_protocol_uirobot) return motor_controller_tick();
    if (f & serial_wand) {
        poll_serial_wand();
        return 1;
    }
    return receive_serial_remote_commands();
}

void wing_fader_serial_tick() {
    if (!wing_faders.started) {
        wing_faders.started = true;
        // No level capped at 255 can equal 0xffff, so the first tick sends all of faders 10 to 29.
        std::fill(std::begin(wing_faders.last), std::end(wing_faders.last), uint16_t(0xffff));
    }
    const engine::ControlSurface& surface = engine::control_surface();
    for (int fader = 0; fader < wing_fader_end; ++fader) {
        // Capped to fit the single level byte: a move from 300 to 280 stays 255 and sends nothing.
        const uint16_t v = uint16_t(std::min<uint32_t>(surface.fader_table[fader].requested, 255));
        if (v == wing_faders.last[fader]) continue;
        if (fader >= wing_fader_first) {
            const uint8_t bytes[3] = {uint8_t(fader), 0, uint8_t(v)};
            write_serial_port(bytes, sizeof bytes);
            log_printf("Wing fader move %i, %i", fader - 9, int(v));
        }
        wing_faders.last[fader] = v;
    }
}

void update_lamp_head() {
    if (!lamp_control_channel) return;
    const ChannelSlot* s = slot_of(lamp_control_channel);
    // The patch may have changed since the channel was set. Clearing it here refreshes the lamps
    // once; later calls then return at the top.
    if (!is_lamp_head(s) || s->head_start != lamp_control_channel) {
        lamp_control_channel = 0;
        lamp_head = LampHead{};
        update_panel_lamps();
        return;
    }
    uint8_t levels[10];
    for (uint32_t k = 0; k < 10; ++k) levels[k] = control_head_level(lamp_control_channel + k);
    if (std::memcmp(levels, lamp_head.levels, sizeof levels) == 0) return;
    std::memcpy(lamp_head.levels, levels, sizeof levels);
    update_panel_lamps();
}

bool lamp_head_levels(uint8_t out[5]) {
    // The first level must be exactly 255; otherwise out is left untouched.
    if (!lamp_control_channel || lamp_head.levels[0] != 255) return false;
    std::memcpy(out, lamp_head.levels + 1, 5);
    return true;
}

void reset_external_control() {
    wing_faders = WingFaders{};
    lamp_head = LampHead{};
    reset_serial_touch();
    reset_motor_controllers();
}
