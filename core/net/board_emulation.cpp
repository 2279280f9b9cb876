#include "core/net/board_emulation.h"

#include "core/input/engine_tick_source.h"
#include "core/input/key_layouts.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_link.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/remote_input.h"

#include <algorithm>
#include <cstring>
#include <iterator>

EmuBoardState emu_board;

namespace {

struct Ring {
    uint8_t bytes[emu_board_ring_size];
    int read, count;
};
Ring emu_board_in_ring;

// The message being assembled.
struct Frame {
    uint8_t command;
    uint8_t data[255];
    int length;     // data bytes held
    int expected;   // data bytes the command takes
    bool open;
};
Frame frame;

constexpr uint32_t main_fader_count = 13, panel_lamp_keys = 71;
constexpr uint8_t key_message = 0x21, fader_message = 0x22, encoder_message = 0x23, key2_message = 0x41,
                  high_fader_message = 0x42;

// Data bytes after the command byte.
int data_length(uint8_t command) {
    switch (command) {
        case 2: case 9: case 24: return 0;
        case 6: case 8: case 10: case 14: return 1;
        case 7: case 36: case 55: return 3;
        default: return 2;
    }
}

void put(uint8_t command, uint8_t first, uint8_t second) {
    const uint8_t m[3] = {command, uint8_t(0x80 | (first & 0x7f)), uint8_t(0x80 | (second & 0x7f))};
    panel_link_write(m, 3);
}

void put_key(uint8_t command, uint32_t key, bool pressed) {
    put(command, uint8_t(key & 0x7f), uint8_t(((key >> 7) & 0x3f) | (pressed ? 0x40 : 0)));
}

void put_fader(uint8_t command, uint32_t fader, uint32_t value) {
    put(command, uint8_t(value & 0x7f), uint8_t(((fader & 0x3f) << 1) | ((value >> 7) & 1)));
}

void handle(const Frame& f) {
    switch (f.command) {
        case 2: {
            const uint8_t present[3] = {0x20, 0x80, 0x80};
            panel_link_write(present, 3);
            break;
        }
        case 5:
            emu_board.settings[0] = f.data[0];
            emu_board.settings[1] = f.data[1];
            break;
        case 6: emu_board.settings[2] = f.data[0]; break;
        case 8: emu_board.settings[3] = f.data[0]; break;
        case 7:
            emu_board.key_lamp[f.data[1]] = f.data[2];
            if (f.data[1] < panel_lamp_keys) call_hook(SubsystemHook::set_panel_lamp, f.data[1], f.data[2]);
            break;
        case 10:
            // A real front panel answers for itself.
            if (panel_hardware.front.kind == 0)
                for (uint32_t fader = 0; fader < main_fader_count; ++fader)
                    put_fader(fader_message, fader, emu_board.fader_position[fader]);
            break;
        case 55:
            if (f.data[1] < emu_board_item_count) {
                emu_board.item_value[f.data[1]] = f.data[2];
                call_hook(SubsystemHook::set_panel_item_value, f.data[1], f.data[2]);
            }
            break;
        default:
            break;
    }
}

void take_byte(uint8_t b) {
    if (b & 0x80) {
        if (!frame.open) return;   // a data byte without its command
        if (frame.length < int(sizeof frame.data)) frame.data[frame.length++] = b & 0x7f;
        if (frame.length == frame.expected) {
            handle(frame);
            // Further data bytes make another message of the same command.
            frame.length = 0;
        }
        return;
    }
    // A command byte always starts a new message; an unfinished one is dropped.
    frame = Frame{};
    frame.command = b;
    frame.expected = data_length(b);
    frame.open = frame.expected > 0;
    if (!frame.open) handle(frame);
}

void press(uint32_t key, bool down) {
    // The built-in wing layouts number their soft keys as the panel's key table does.
    if (halvard_layout_active() && key <= 0xffff) key = builtin_wing_key(uint16_t(key));
    put_key(key_message, key, down);
    if (key < std::size(emu_board.key_pressed)) emu_board.key_pressed[key] = down;
}

void press2(uint32_t key, bool down) {
    put_key(key2_message, key, down);
    if (key < std::size(emu_board.key2_pressed)) emu_board.key2_pressed[key] = down;
}

}  // namespace

int emu_board_in_put(const uint8_t* bytes, int count) {
    const int n = std::clamp(emu_board_ring_size - emu_board_in_ring.count, 0, std::max(count, 0));
    for (int i = 0; i < n; ++i) emu_board_in_ring.bytes[(emu_board_in_ring.read + emu_board_in_ring.count + i) % emu_board_ring_size] = bytes[i];
    emu_board_in_ring.count += n;
    return n;
}

int emu_board_tick() {
    while (emu_board_in_ring.count > 0) {
        const int n = std::min(emu_board_in_ring.count, 255);
        for (int i = 0; i < n; ++i) take_byte(emu_board_in_ring.bytes[(emu_board_in_ring.read + i) % emu_board_ring_size]);
        emu_board_in_ring.read = (emu_board_in_ring.read + n) % emu_board_ring_size;
        emu_board_in_ring.count -= n;
    }
    return 1;
}

void emu_board_clear() {
    emu_board_in_ring = Ring{};
    frame = Frame{};
    std::memset(&emu_board, 0, sizeof emu_board);
    emu_board.link_state[0] = emu_board.link_state[1] = 255;
}

void emu_board_reset() {
    static bool done = false;
    if (done) return;
    done = true;
    emu_board_clear();
}

void emu_panel_key_down(uint32_t key) { press(key, true); }
void emu_panel_key_up(uint32_t key) { press(key, false); }
void emu_panel_key_click(uint32_t key) {
    press(key, true);
    press(key, false);
}
void emu_panel_key2_down(uint32_t key) { press2(key, true); }
void emu_panel_key2_up(uint32_t key) { press2(key, false); }

void emu_panel_fader(uint32_t fader, uint32_t value) {
    put_fader(fader_message, fader, value);
    if (fader < main_fader_count) emu_board.fader_position[fader] = uint8_t(value);
}

void emu_panel_fader_high(uint32_t fader, uint32_t value) {
    put_fader(high_fader_message, fader, value);
    if (fader < std::size(emu_board.high_fader_position)) emu_board.high_fader_position[fader] = uint8_t(value);
}

void emu_panel_encoder(uint32_t encoder, int32_t delta, bool accelerate) {
    // The wire numbers encoders 0 to 7 the other way round.
    const uint32_t wire = encoder <= 7 ? 7 - encoder : encoder;
    int32_t sent = delta;
    if (encoder < uint32_t(emu_board_encoder_count)) {
        const uint32_t now = current_engine_tick();
        const uint32_t since = now - emu_board.encoder_tick[encoder];
        uint16_t& repeat = emu_board.encoder_repeat[encoder];
        bool faster = false;
        if (since > 8) {
            repeat = 1;
        } else if (since > 4) {
            faster = accelerate && repeat > 1;
        } else {
            const uint16_t before = repeat++;
            faster = accelerate && before != 0 && before != 0xffff;
        }
        emu_board.encoder_tick[encoder] = now;
        if (faster) sent = std::clamp(delta * int32_t(repeat), -63, 63);
    }
    put(encoder_message, uint8_t(sent & 0x7f), uint8_t(wire));
}
