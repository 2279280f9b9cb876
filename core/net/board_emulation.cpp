#include "core/net/board_emulation.h"

#include "core/input/panel_devices.h"
#include "core/input/panel_link.h"

#include <algorithm>
#include <cstring>

EmuBoardState emu_board;

namespace {

struct Ring {
    uint8_t bytes[emu_board_ring_size];
    int read, count;
};
Ring in_ring;

// The message being assembled.
struct Frame {
    uint8_t command;
    uint8_t data[255];
    int length;     // data bytes held
    int expected;   // data bytes the command takes
    bool open;
};
Frame frame;

constexpr uint32_t main_fader_count = 13;

// Data bytes after the command byte.
int data_length(uint8_t command) {
    switch (command) {
        case 2: case 9: case 24: return 0;
        case 6: case 8: case 10: case 14: return 1;
        case 7: case 36: case 55: return 3;
        default: return 2;
    }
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
            break;
        case 10:
            // A real front panel answers for itself.
            if (panel_hardware.front.kind == 0)
                for (uint32_t fader = 0; fader < main_fader_count; ++fader) resend_panel_fader(fader);
            break;
        case 55:
            if (f.data[1] < emu_board_item_count) emu_board.item_value[f.data[1]] = f.data[2];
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
            frame.open = false;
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

}  // namespace

int emu_board_in_put(const uint8_t* bytes, int count) {
    const int n = std::clamp(emu_board_ring_size - in_ring.count, 0, std::max(count, 0));
    for (int i = 0; i < n; ++i) in_ring.bytes[(in_ring.read + in_ring.count + i) % emu_board_ring_size] = bytes[i];
    in_ring.count += n;
    return n;
}

int emu_board_tick() {
    while (in_ring.count > 0) {
        const int n = std::min(in_ring.count, 255);
        for (int i = 0; i < n; ++i) take_byte(in_ring.bytes[(in_ring.read + i) % emu_board_ring_size]);
        in_ring.read = (in_ring.read + n) % emu_board_ring_size;
        in_ring.count -= n;
    }
    return 1;
}

void emu_board_reset() {
    in_ring = Ring{};
    frame = Frame{};
    std::memset(&emu_board, 0, sizeof emu_board);
}
