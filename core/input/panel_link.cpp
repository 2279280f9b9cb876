/*
 * Carries input from the on-screen panel's board to the console's key, fader and encoder handlers.
 * Writers queue bytes in a ring; one reading pass empties it, frames the bytes into messages and
 * decodes each into a number and a state, level or step count. Keys and faders with a last-seen
 * entry go on only when they change, while encoder steps are relative and skip that check. A
 * half-received message is kept beside the last-seen states and so survives from one pass to the
 * next.
 */
#include "core/input/panel_link.h"

#include <algorithm>
#include <iterator>

#include "core/input/console_log.h"
#include "core/input/console_services.h"
#include "core/input/faders.h"
#include "core/input/input_events.h"
#include "core/input/key_layouts.h"
#include "core/input/key_sources.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_messages.h"
#include "core/input/power_on_keys.h"
#include "core/input/subsystem_hooks.h"

namespace {

constexpr uint32_t max_panel_key = 222;
constexpr uint32_t max_main_fader = 12;
constexpr uint32_t max_extra_key = 130;
constexpr uint32_t max_wing_fader = 23;
constexpr uint32_t max_encoder = 43;
constexpr int key_space = 8192;   // 13 bits of key number on the wire

// The write position is not stored: it is read + count, wrapped. Keeping the count tells a full
// ring from an empty one.
struct Ring {
    uint8_t bytes[panel_link_size];
    int read = 0, count = 0;
};
Ring emu_board_out_ring;

// What the reader saw last, so only changes reach the handlers.
struct Seen {
    bool key[key_space] = {};
    bool extra_key[max_extra_key + 1] = {};
    int fader[max_main_fader + 1] = {};
    int wing_fader[max_wing_fader + 1] = {};
    uint8_t message[4] = {};
    int length = 0, expected = 3;
};
// The first level of each fader reaches the handler whatever it is.
Seen fresh_seen() {
    Seen s;
    std::fill(std::begin(s.fader), std::end(s.fader), -1);
    std::fill(std::begin(s.wing_fader), std::end(s.wing_fader), -1);
    return s;
}
Seen seen = fresh_seen();

// The board the on-screen panel plays announced itself: it counts as the front panel.
void panel_hello(uint8_t d1, uint8_t d2) {
    FrontPanelState& f = panel_hardware.front;
    f.flags |= 1;
    f.version = uint16_t((d1 << 8) | d2);
    log_trace(22, 4, d1, d2);
    std::fill(std::begin(f.key_lamp), std::end(f.key_lamp), 0);
    const uint8_t refresh[] = {0x1c};
    hand_bytes_to_link(SubsystemHook::write_emulated_panel, 0, refresh, 1);
    update_wing_fitted_flags();
    call_hook(SubsystemHook::update_all_playback_legends);
}

void main_fader(uint32_t fader, int level) {
    if (seen.fader[fader] == level) return;
    seen.fader[fader] = level;
    handle_main_fader(fader, uint32_t(level));
}

// Halvard extra keys arrive here under their board number, so both sources share one state per key
// and a second press of a key already down is dropped.
void board_key(uint32_t key, bool pressed) {
    if (seen.key[key] == pressed) return;
    seen.key[key] = pressed;
    handle_board_key(key, pressed ? 1 : 0, 1);
}

// The Halvard layouts play their playback section as wing 0 of the panel.
bool halvard_panel() {
    const int mode = call_hook(SubsystemHook::panel_mode);
    return mode == 16 || mode == 18;
}

void handle_message(const uint8_t* m) {
    const uint32_t low = m[1] & 127, high = m[2] & 127;
    switch (m[0]) {
        case panel_message_hello: return panel_hello(uint8_t(low), uint8_t(high));
        case panel_message_key: {
            // Seven low bits, then six high ones; bit 6 of the second byte is the press. Data 5
            // and 0x41 give key 5 + 128 = 133, pressed.
            const uint32_t key = low | ((high & 0x3f) << 7);
            const bool pressed = high & 0x40;
            // Keys above the front panel's are the panel's extra buttons.
            if (key > max_panel_key) return handle_panel_extra_key(key, pressed ? 1 : 0);
            return board_key(key, pressed);
        }
        case panel_message_fader:
        case panel_message_wing_fader: {
            // Bit 0 of the second byte is the level's top bit and the fader number sits above it:
            // data 44 and 7 give fader 3 at 44 + 128 = 172.
            uint32_t fader = (high >> 1) & 0x3f;
            const int level = int(low | ((high & 1) << 7));
            if (m[0] == panel_message_fader) {
                // The faders after the masters set channel levels, on every report.
                if (fader > max_main_fader) return void(call_hook(SubsystemHook::set_channel_level_from_panel, int(fader - 13), level));
                return main_fader(fader, level);
            }
            // Under these layouts faders 0-9 act as main faders and 10-14 become wing faders 0-4;
            // higher ones keep their number.
            if (halvard_panel()) {
                if (fader <= 9) return main_fader(fader, level);
                if (fader <= 14) fader -= 10;
            }
            if (fader > max_wing_fader || seen.wing_fader[fader] == level) return;
            seen.wing_fader[fader] = level;
            post_wing_fader(0, fader, uint32_t(level));
            return;
        }
        case panel_message_encoder: {
            if (high > max_encoder) return;
            // Seven-bit two's complement: 127 is one step back, 64 is 64 back.
            const int32_t steps = low >= 64 ? int32_t(low) - 128 : int32_t(low);
            panel_hardware.front.encoder_total[high] += steps;
            handle_encoder(high, accelerate_encoder(high, steps));
            return;
        }
        case panel_message_extra_key: {
            const uint32_t key = low | ((high & 0x3f) << 7);
            const bool pressed = high & 0x40;
            if (halvard_panel()) {
                // Codes up to 335 stand for board keys; any other key goes on below as a key of
                // wing 0.
                const uint32_t code = wing_key_code(0, key, false);
                if (code <= 335) return board_key(board_key_for_code(code), pressed);
            }
            if (key > max_extra_key || seen.extra_key[key] == pressed) return;
            seen.extra_key[key] = pressed;
            post_wing_key(0, key, pressed ? 1 : 0);
            return;
        }
        default: return;   // unknown codes
    }
}

// Message lengths, the code byte included.
int message_length(uint8_t code) { return code == '&' ? 2 : code == '$' ? 4 : 3; }

}  // namespace

// Bytes beyond the free space are dropped: with 1020 queued, a write of 6 stores 4 and returns 4.
// A negative count writes nothing.
int panel_link_write(const uint8_t* bytes, int count) {
    const int n = std::clamp(panel_link_size - emu_board_out_ring.count, 0, std::max(count, 0));
    for (int i = 0; i < n; ++i) emu_board_out_ring.bytes[(emu_board_out_ring.read + emu_board_out_ring.count + i) % panel_link_size] = bytes[i];
    emu_board_out_ring.count += n;
    return n;
}

int emu_board_out_get(uint8_t* out, int size) {
    const int n = std::clamp(emu_board_out_ring.count, 0, std::max(size, 0));
    for (int i = 0; i < n; ++i) out[i] = emu_board_out_ring.bytes[(emu_board_out_ring.read + i) % panel_link_size];
    emu_board_out_ring.read = (emu_board_out_ring.read + n) % panel_link_size;
    emu_board_out_ring.count -= n;
    return n;
}

// The ring is emptied into a local copy first, so bytes queued while the handlers run wait for the
// next pass.
void read_panel_messages() {
    uint8_t bytes[panel_link_size];
    const int n = emu_board_out_get(bytes, panel_link_size);
    for (int i = 0; i < n; ++i) {
        const uint8_t b = bytes[i];
        // A code byte starts a new message even when the last one is incomplete, so a lost data
        // byte costs only that message.
        if (b < 0x80) {
            seen.message[0] = b;
            seen.length = 1;
            seen.expected = message_length(b);
            continue;
        }
        if (seen.length == 0) continue;   // a data byte without its code
        seen.message[seen.length++] = b;
        if (seen.length == seen.expected) {
            seen.length = 0;
            handle_message(seen.message);
        }
    }
}

// Keys count as released afterwards, so a first release report is dropped, while a first fader
// level passes.
void reset_panel_link() {
    emu_board_out_ring = Ring{};
    seen = fresh_seen();
}
