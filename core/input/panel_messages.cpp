/*
 * Turns the bytes of the front panel's serial link and of the USB panel devices into key, fader,
 * encoder, touch, timecode, MIDI, power and shut-down events. Both kinds of link share one framer,
 * where a byte below 0x80 opens a message and higher bytes carry seven bits of data each. Keys,
 * faders and encoders from the serial link go straight to the handlers, while those from USB are
 * renumbered by device type and posted. Last values in panel_hardware stop repeated keys and
 * faders; link timing, damping and acceleration live in one state object. A pass serves the serial
 * link, then the on-screen board, then the USB devices.
 */
#include "core/input/panel_messages.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <thread>

#include "core/input/base_task.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/faders.h"
#include "core/input/input_events.h"
#include "core/input/key_layouts.h"
#include "core/input/key_sources.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_firmware.h"
#include "core/input/panel_lamps.h"
#include "core/input/panel_link.h"
#include "core/input/power_services.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/touch_input.h"
#include "core/input/console_services.h"

namespace {

using H = SubsystemHook;

// A tick is about 30 ms; cast to an integer, one second is 33 ticks.
constexpr double ticks_per_second = 33.3333;
constexpr uint32_t audio_sound_card = 5, power_fail_enabled = 0, timecode_decode_midi = 1;
constexpr int max_reads_per_pass = 64;

uint32_t now() { return current_engine_tick(); }
PanelHardware& hw() { return panel_hardware; }
bool ostrel_as_cv223() { return setup_value(opt_console_mode) == 2; }

// Recent movement of one encoder in a sliding window: ten buckets of three ticks each, with index
// the bucket last written.
struct Acceleration {
    uint32_t last_report = 0;
    int32_t buckets[10] = {};
    int index = 0;
};

// The front panel's serial link.
struct SerialLink {
    uint8_t message[panel_message_capacity] = {};
    // While received is 0 no message is open; the first command byte replaces expected.
    int32_t expected = panel_message_capacity, received = 0;
    // Has an effect only with debug_serial_hello set: the first hello then restarts the link
    // instead of being taken.
    bool reset_on_hello = true;
    bool hello_seen = false;
    bool grand_master_pending = false;   // 0x0A 0x80 goes out with the next '&'
    // Goes false after a silence and true again with a hello or a flash message, whereas
    // hello_seen stays set until the state is reset.
    bool alive = false;
    uint32_t reset_at = 0;               // 0: no hard reset waiting for the hello
    uint32_t last_message = 0, last_flash = 0;
    int32_t previous_delta[2] = {};
};

struct ModuleTimecode {
    uint32_t last = 0;       // the last accepted value
    uint32_t backward = 0;   // steps back ignored in a row
};

struct MessageState {
    SerialLink serial;
    Acceleration acceleration[44];
    int32_t usb_previous_delta[2] = {};
    uint32_t encoder2_at = 0;
    bool power_fail_seen = false, power_restore_seen = false;
    bool beat = false;
    ModuleTimecode timecode;
};
MessageState state;

// Lengths include the command byte. 'o' and 'p' start at 2 because their second byte is a count,
// from which frame_byte sets the real length.
int usb_length(uint8_t command) {
    switch (command) {
        case '%': return 15;
        case '&': case '/': case 'E': case 'S': case 'T': case 'o': case 'p': return 2;
        case ',': case 'O': case 'n': return 5;
        case 'F': return 55;
        case 'l': return 1;
        case 'm': return 6;
        default: return 3;
    }
}

int serial_length(uint8_t command) { return command == '&' ? 2 : command == '$' ? 4 : 3; }

// One byte into a link's message; true when the message is complete (then it starts afresh).
bool frame_byte(uint8_t b, uint8_t* message, int32_t& expected, int32_t& received, int (*length_of)(uint8_t),
                bool variable) {
    // A command byte discards whatever message was unfinished, so the link finds its place again
    // after lost bytes. A one-byte message such as 'l' is complete at once.
    if (b < 0x80) {
        message[0] = b;
        received = 1;
        expected = length_of(b);
    } else {
        if (received == 0) return false;   // data without its command byte
        // Bit 7 is stripped here, so the message handlers see data values of 0 to 127.
        if (received < panel_message_capacity) message[received++] = b & 0x7f;
        // This must come before the length check below, or the message would end at its count: a
        // count of 6 makes 8 bytes in all.
        if (variable && received == 2 && (message[0] == 'o' || message[0] == 'p')) expected = message[1] + 2;
    }
    if (received < expected) return false;
    // The bytes stay in message for the caller to read; stray data after them is ignored until the
    // next command.
    received = 0;
    return true;
}

void serial_send(std::initializer_list<uint8_t> bytes) {
    hand_bytes_to_link(H::write_front_panel_link, 0, bytes.begin(), int(bytes.size()));
}

// Seven-bit two's complement: 63 is 63 steps forward, 64 is 64 back and 127 is one back.
int32_t signed_delta(uint8_t d) { return d < 64 ? int32_t(d) : int32_t(d) - 128; }

// The total keeps the raw steps, while the event carries the accelerated ones. The callers have
// already limited number to 43, as the total is indexed without a check.
void report_encoder(uint32_t number, int32_t delta, bool post) {
    hw().front.encoder_total[number] += delta;
    const int32_t reported = accelerate_encoder(number, delta);
    if (post) post_encoder(number, reported);
    else handle_encoder(number, reported);
}

void main_fader(uint32_t n, uint8_t v, bool post, bool module_panel) {
    FrontPanelState& f = hw().front;
    // The serial link has its own pending grand-master message, sent with the flash clock.
    if (post && n == 10 && v == 0 && f.gm_zero_pending) {
        // Placed ahead of the repeat check, so the pending message goes out even when the fader is
        // already recorded at 0.
        const uint8_t grand_master[] = {0x0a, 0x80};
        send_to_front_panel(grand_master, 2);
        f.gm_zero_pending = false;
    }
    // fader_seen lets the first report through even when it equals the value the record started
    // with.
    if (f.fader_seen[n] && f.fader_value[n] == v) return;
    f.fader_seen[n] = 1;
    f.fader_value[n] = v;
    if (!post) {
        handle_main_fader(n, v);
        return;
    }
    post_main_fader(n, v);
    // On this device every accepted change of fader 10 also posts fader 11 at full.
    if (module_panel && n == 10) post_main_fader(11, 255);
}

// A fader resting at 0 that reports 8, 16 or 32 is a glitch of the wing's converter.
void wing_fader(uint32_t wing, uint32_t n, uint8_t v) {
    WingRecord& w = hw().wings[wing];
    if (w.fader_value[n] == v && w.fader_seen[n]) return;
    w.fader_seen[n] = 1;
    // The dropped value is not stored, so from 0 a repeated 8 stays dropped, while 9 is taken and
    // an 8 after it as well. Option value 255 turns the filter off.
    if (setup_value(opt_hysteresis) == 255 || w.fader_value[n] != 0 || (v != 8 && v != 16 && v != 32)) {
        w.fader_value[n] = v;
        post_wing_fader(wing, n, v);
    }
}

void wing_key(uint32_t wing, uint32_t key, uint8_t pressed) {
    if (wing >= panel_wing_count || key > 130) return;
    WingRecord& w = hw().wings[wing];
    if (w.key_state[key] == pressed) return;
    w.key_state[key] = pressed;
    post_wing_key(wing, key, pressed);
}

// State is kept per board key, not per device: if two devices hold the same key, the second press
// posts nothing and the first release ends it. The key number must already be renumbered.
void board_key(uint32_t key, uint8_t pressed, bool post) {
    if (key > 222) return;
    FrontPanelState& f = hw().front;
    if (f.key_state[key] == pressed) return;
    f.key_state[key] = pressed;
    if (post) post_board_key(key, pressed, 0);
    else handle_board_key(key, pressed, 0);
}

void usb_key(const PanelDeviceRow& r, const uint8_t* m) {
    // Data 5 and 0x41 give key 1 * 128 + 5 = 133, with bit 6 of the second byte as the press.
    uint32_t key = (m[2] & 0x3f) * 128u + m[1];
    uint8_t pressed = (m[2] >> 6) & 1;
    if (key > 222) return;
    switch (r.device_type) {
        case panel_kw812a:
            // Keys 0-11 become 141-152, and 168-171 are keys 80-83 of wing 0.
            if (key <= 11) key += 141;
            else if (key >= 168 && key <= 171) return wing_key(0, key - 88, pressed);
            break;
        case panel_kw812b: {
            // Codes below 336 name board keys; the rest stay keys of the wing under their own
            // number.
            const uint32_t code = wing_key_code(0, key, true);
            if (code < 336) {
                key = board_key_for_code(code);
                break;
            }
            // An Ostrel as Cv223 keeps the playback section's other keys off wing 0.
            if (ostrel_as_cv223()) return;
            return wing_key(0, key, pressed);
        }
        case panel_kw812b_external: {
            const uint32_t code = wing_key_code(r.wing, key, false);
            if (code < 336) {
                key = board_key_for_code(code);
                break;
            }
            return wing_key(r.wing, key, pressed);
        }
        case panel_kw812e:
            if (key < 4 || key > 7) return;
            // Reverses the order: 4 becomes 140 and 7 becomes 137.
            key = 144 - key;
            break;
        case panel_halvard_wing:
            // This device reports the press in bit 7 of the key number, replacing the usual bit:
            // number 130 is a press of 215 + 2 = 217.
            pressed = uint8_t((key / 128) & 1);
            key = 215 + (key & 3);
            break;
        default:
            // Keys 34 and 36 change places, and 51 counts as 50 unless the front panel is of kind
            // 3 or 4.
            if (key == 36) key = 34;
            else if (key == 34) key = 36;
            else if (key == 51) key = hw().front.kind == 3 || hw().front.kind == 4 ? 51 : 50;
            break;
    }
    board_key(key, pressed, true);
}

void usb_fader(const PanelDeviceRow& r, const uint8_t* m) {
    // Same packing as on the serial link: the number in bits 1-6 of the second byte, the level's
    // top bit in bit 0.
    uint32_t n = (m[2] >> 1) & 0x3f;
    const uint8_t v = uint8_t(m[1] + (m[2] & 1) * 128);
    switch (r.device_type) {
        case panel_wing:
        case panel_kw812b_external:
            if (n <= 23 && r.wing < panel_wing_count) wing_fader(r.wing, n, v);
            return;
        case panel_kw812a:
            if (n == 0) n = 10;
            else if (n > 12) return;
            break;
        case panel_kw812b:
            // The panel's faders 10-14 are wing faders 0-4, so its own 15 and 16 stand in for main
            // faders 12 and 11.
            if (n >= 10 && n <= 14) {
                if (r.wing < panel_wing_count && !ostrel_as_cv223()) wing_fader(r.wing, n - 10, v);
                return;
            }
            if (n == 15) n = 12;
            else if (n == 16) n = 11;
            else if (n > 12) return;
            break;
        default:
            if (n > 12) return;
            break;
    }
    // Main fader 11 is taken only from a front panel of kind 3 or from the KW812B.
    if (n == 11 && hw().front.kind != 3 && r.device_type != panel_kw812b) return;
    main_fader(n, v, true, r.device_type == panel_front_with_module);
}

// Encoders 0 and 1 of a USB device jump when a turn is read in two halves: a large step against
// the last direction is dropped.
bool usb_damped(uint32_t n, int32_t delta) {
    // True means the step is taken. Bit 0 of the option switches the damping off.
    if (n > 1 || (setup_value(opt_encoder_damping) & 1)) return true;
    if (delta > 31 || delta < -31) return false;
    int32_t& previous = state.usb_previous_delta[n];
    // A dropped step leaves previous alone: after -2, steps of +9 go on being dropped until a
    // smaller one, say +5, turns the direction.
    if ((delta >= 8 && previous < 0) || (delta <= -8 && previous > 0)) return false;
    previous = delta;
    return true;
}

void usb_encoder(const PanelDeviceRow& r, const uint8_t* m) {
    const int32_t delta = signed_delta(m[1]);
    uint32_t n = m[2];
    switch (r.device_type) {
        case panel_kw812a: if (n == 4) n = 12; break;
        // Encoders 4-7 run in reverse order on this device: 4 becomes 7 and 5 becomes 6.
        case panel_kw812e: if (n >= 4 && n <= 7) n = 11 - n; break;
        case panel_halvard_wing: if (n <= 3) n += 8; break;
        default: {
            // The Halvard layout orders a wing module's eight encoders as its windows lay them out.
            const uint8_t kind = hw().front.kind;
            if (halvard_layout_active() && (kind == 1 || kind == 3 || kind == 5)) {
                const int placed = call_hook(H::renumber_wing_encoder, int(n));
                if (placed >= 0) n = uint32_t(placed);
            }
            break;
        }
    }
    // A turn of encoder 2 mutes encoder 0 for the next five ticks, about 150 ms. Both tests use
    // the number after renumbering, and a time of 0 means encoder 2 has not turned yet.
    if (n == 2) state.encoder2_at = now();
    if (n == 0 && now() - state.encoder2_at <= 5 && state.encoder2_at) return;
    if (n > 43 || !usb_damped(n, delta)) return;
    report_encoder(n, delta, true);
}

// The device asked for the shut-down: no restart follows it and no delayed one is left waiting.
void end_requested_restart() {
    shutdown_reset = false;
    delayed_shutdown_tick = 0;
}

// Two BCD-like digits: units in the low four bits, tens in the bits above (mask of their width).
uint32_t timecode_digits(uint8_t d, uint8_t tens_mask) { return (d & 0x0fu) + ((d >> 4) & tens_mask) * 10u; }

// A MIDI module's timecode frame: a step back is taken only when it persists (a module resends
// the odd stale frame), and only a step of 1 to 499 hundredths reaches the engine.
void module_timecode(const uint8_t* m) {
    uint32_t hours = timecode_digits(m[4], 7);
    if (setup_value(opt_timecode_decode) == timecode_decode_midi) hours &= 0x1f;
    // The fields are packed as hours, minutes, seconds and a last part below 100: 1, 2, 3 and 4
    // give 360000 + 12000 + 300 + 4 = 372304.
    const uint32_t value = hours * 360000u + timecode_digits(m[3], 7) * 6000u + timecode_digits(m[2], 7) * 100u +
                           timecode_digits(m[1], 3);
    ModuleTimecode& tc = state.timecode;
    const char* reserved = setup_text_value(opt_reserved);
    const uint32_t patience = reserved && strcasecmp(reserved, "midi") == 0 ? 25 : 5;
    // With a patience of 5, five smaller values in a row are ignored and the sixth is taken; a
    // value that is not smaller starts the count again.
    if (value < tc.last && tc.backward < patience) {
        ++tc.backward;
        return;
    }
    tc.backward = 0;
    const uint32_t previous = tc.last;
    // Stored even when the step is too large to pass on, so after a jump the next frame is
    // measured from the new position and gets through.
    tc.last = value;
    const uint32_t step = value > previous ? value - previous : previous - value;
    if (step >= 1 && step <= 499) call_hook(H::module_timecode_frame, int(value));
}

// A failure or a restore takes effect from its second message; the first only sets the flag. The
// flags are shared by all links, and a '.' message with other contents clears both.
void power_message(const uint8_t* m, bool usb) {
    if (setup_value(opt_power_fail) != power_fail_enabled) return;
    if (m[1] == '*' && m[2] == 5) {
        if (!state.power_fail_seen) {
            state.power_fail_seen = true;
            return;
        }
        if (usb) post_power_fail();
        else handle_power_fail();
    } else if (m[1] == 5 && m[2] == '*') {
        if (!state.power_restore_seen) {
            state.power_restore_seen = true;
            return;
        }
        if (usb) {
            post_power_restored();
        } else {
            shutdown_step = 0;
            handle_power_restored();
        }
    } else {
        state.power_fail_seen = state.power_restore_seen = false;
    }
}

// Copies at most size - 1 characters and then ends the text, so size must be at least 1.
void copy_text(char* out, size_t size, const uint8_t* from, size_t count) {
    size_t n = 0;
    for (; n < count && n + 1 < size; ++n) out[n] = char(from[n]);
    out[n] = 0;
}

void identity_message(int row, PanelDeviceRow& r, const uint8_t* m) {
    // A module already identified repeats its identity as a sign of life; only the time is noted,
    // so it is not set up again. Other devices go through the whole identification each time.
    if (r.identity_received) {
        const bool module_family = (m[1] >= 0x08 && m[1] <= 0x0f) || (m[1] >= 0x30 && m[1] <= 0x3f);
        if ((r.device_type == panel_usb_module && module_family) || r.device_type == panel_midi_module ||
            r.device_type == panel_audio_module) {
            r.last_heard = now();
            return;
        }
    }
    r.identity_received = true;
    r.last_heard = 0;
    r.identity = m[1];
    r.identity_version = m[2];
    r.stats.identity_tick = now();
    // Such a device posts no module event. If no forced upgrade starts it is sent a single byte,
    // and its later 'F' message identifies it by description.
    if (m[1] == 'z' && m[2] == 'z') {
        if (!start_forced_firmware_upgrade(row)) {
            const uint8_t loader[] = {0x31};
            send_to_panel_device(row, loader, 1);
        }
        return;
    }
    post_module_event(uint32_t(row));
}

void usb_message(int row) {
    PanelDeviceRow& r = hw().rows[row];
    const uint8_t* m = r.message;
    switch (m[0]) {
        case ' ': case '@': identity_message(row, r, m); return;
        case '!': usb_key(r, m); return;
        case '"': usb_fader(r, m); return;
        case '#': usb_encoder(r, m); return;
        case '%':
            if (setup_value(opt_audio_input) != audio_sound_card) post_audio_frame(m + 1);
            return;
        case '&':
            // Only 0x7f gives the true phase; flash_due is raised for either phase.
            flash_phase = m[1] == 0x7f;
            flash_due = true;
            r.last_heard = now();
            return;
        case '.': power_message(m, true); return;
        case '/': post_remote_key(m[1], 1); return;
        case 'A': {
            if (r.wing >= panel_wing_count) return;
            wing_key(r.wing, (m[2] & 0x3f) * 128u + m[1], (m[2] >> 6) & 1);
            return;
        }
        case 'B': {
            const uint32_t n = (m[2] >> 1) & 0x3f;
            if (n <= 23 && r.wing < panel_wing_count) wing_fader(r.wing, n, uint8_t(m[1] + (m[2] & 1) * 128));
            return;
        }
        case 'C': {
            const uint32_t n = m[2];
            if (n > 43 || r.wing >= panel_wing_count) return;
            const int32_t delta = signed_delta(m[1]);
            // Wing encoders share totals and acceleration windows with the front panel's encoders
            // of the same number.
            hw().front.encoder_total[n] += delta;
            post_wing_encoder(r.wing, n, accelerate_encoder(n, delta));
            return;
        }
        case 'E':
            r.wing_switch = m[1];
            // The switch position is recorded whatever it is, but only 0-7 are reported as a wing
            // number.
            if (m[1] < 8) post_wing_id_change(uint32_t(row));
            return;
        case 'F':
            // The 'F' text is laid out in two ways. A 'z' device has 22 characters of description,
            // then the name from byte 25 and no serial; others have 20, 24 and 10 characters,
            // which fill the 55-byte message.
            if (r.identity == 'z' && r.identity_version == 'z') {
                copy_text(r.description, sizeof r.description, m + 1, 22);
                copy_text(r.name, sizeof r.name, m + 25, 24);
                r.serial[0] = 0;
                identify_by_description(row);
            } else {
                copy_text(r.description, sizeof r.description, m + 1, 20);
                copy_text(r.name, sizeof r.name, m + 21, 24);
                copy_text(r.serial, sizeof r.serial, m + 45, 10);
            }
            return;
        case 'S':
            if (m[1] != '*') return;
            {
                // The acknowledgement is sent before the shut-down is started.
                const uint8_t ack[] = {0x56, 0xc0};
                send_to_panel_device(row, ack, 2);
            }
            shutdown_console(1, 6);
            end_requested_restart();
            return;
        case 'T':
            if (m[1] != '%') return;
            shutdown_console(1, 5);
            end_requested_restart();
            return;
        case 'l': r.last_heard = now(); return;
        case 'm':
            if (r.device_type == panel_midi_module) module_timecode(m);
            r.last_heard = now();
            return;
        case 'o': {
            const uint32_t n = m[1];
            if (n >= 40) return;
            const uint32_t newer = r.device_type == panel_midi_module ? 6 : 2;
            // The first data byte is the low half of the first MIDI byte, so 0x93 arrives as 3 and
            // 9 and gives channel 3, or 4 from a device with a newer version.
            const uint32_t channel = (m[2] & 0x0f) + (r.identity_version > newer ? 1 : 0);
            uint8_t bytes[20];
            // Each byte comes as two halves, low one first. The count is below 40, so at most 19
            // bytes reach the 20-byte buffer.
            for (uint32_t k = 0; k < n / 2; ++k) bytes[k] = uint8_t(m[2 + 2 * k] + 16 * m[3 + 2 * k]);
            post_midi_event(channel, 0, n / 2, bytes);
            return;
        }
        case 'p': {
            // A count of 1 cannot hold a whole byte in halves; it marks the beat message.
            if (m[1] == 1) {
                if (m[2] != 'x') return;
                // The beat value flips on every beat, whether or not a MIDI beat trigger takes it.
                const uint32_t trigger = setup_value(opt_remote_trigger_type);
                if (trigger >= 4 && trigger <= 6) post_remote_key(state.beat ? 1 : 0, 2);
                state.beat = !state.beat;
                return;
            }
            if (m[1] >= 40) return;
            uint8_t bytes[20];
            const uint32_t n = m[1] / 2;
            for (uint32_t k = 0; k < n; ++k) bytes[k] = uint8_t(m[2 + 2 * k] + 16 * m[3 + 2 * k]);
            post_msc_event(n, bytes);
            return;
        }
        default: return;
    }
}

// The serial link's encoders 0 and 1: a large step is taken only after another in its direction.
bool serial_damped(uint32_t n, int32_t delta) {
    // True means the step is taken, as in usb_damped.
    if (n > 1 || (setup_value(opt_encoder_damping) & 1)) return true;
    if (delta > 31 || delta < -31) return false;
    int32_t& previous = state.serial.previous_delta[n];
    const bool dropped = (delta >= 12 && previous < 8) || (delta <= -12 && previous > -8);
    // Recorded even for a dropped step, unlike on USB: after rest a first +14 is dropped, but a
    // second one passes because previous is then 14.
    previous = delta;
    return !dropped;
}

void serial_hello(const uint8_t* m) {
    SerialLink& s = state.serial;
    if (!(hw().debug_options & debug_serial_hello)) s.reset_on_hello = false;
    // Cancels the repeated restarts that check_main_board makes while a hard reset waits for its
    // hello.
    s.reset_at = 0;
    log_trace(22, 1, 0, 0);
    if (s.reset_on_hello) {
        restart_front_panel_link();
        s.reset_on_hello = false;
        return;
    }
    FrontPanelState& f = hw().front;
    f.flags |= 1;
    f.version = uint16_t((m[1] << 8) | m[2]);
    s.alive = true;
    log_trace(22, 4, m[1], m[2]);
    std::memset(f.key_lamp, 0, sizeof f.key_lamp);
    // The first hello sends this pair at once; after a later one it waits for the next flash
    // message.
    if (!s.hello_seen) serial_send({0x0a, 0x80});
    else s.grand_master_pending = true;
    s.hello_seen = true;
    serial_send({0x09});
    send_panel_display_levels();
    serial_send({0x1c});
    update_wing_fitted_flags();
    call_hook(H::update_all_playback_legends);
}

void serial_message(const uint8_t* m) {
    SerialLink& s = state.serial;
    s.last_message = now();
    // Anything but a power message clears the flags, so on this link the two power messages must
    // follow each other directly.
    if (m[0] != '.') state.power_fail_seen = state.power_restore_seen = false;
    switch (m[0]) {
        case ' ': serial_hello(m); return;
        case '!': board_key((m[2] & 0x3f) * 128u + m[1], (m[2] >> 6) & 1, false); return;
        case '"': {
            const uint32_t n = (m[2] >> 1) & 0x3f;
            if (n <= 12) main_fader(n, uint8_t(m[1] + (m[2] & 1) * 128), false, false);
            return;
        }
        case '#': {
            const int32_t delta = signed_delta(m[1]);
            const uint32_t n = m[2];
            if (n > 43 || !serial_damped(n, delta)) return;
            report_encoder(n, delta, false);
            return;
        }
        case '$': {
            // Coordinates have eight bits, the lowest ones packed into the last byte: data 50, 30
            // and 0x42 give x 101, y 60, pressed.
            const int x = m[1] * 2 + ((m[3] >> 1) & 1), y = m[2] * 2 + (m[3] & 1), pressed = (m[3] >> 6) & 1;
            handle_touch(0, uint32_t(x), uint32_t(y), pressed);
            return;
        }
        case '&':
            flash_due = true;
            s.last_flash = now();
            s.alive = true;
            flash_phase = m[1] == 0x7f;
            if (s.grand_master_pending) serial_send({0x0a, 0x80});
            s.grand_master_pending = false;
            return;
        case '.': power_message(m, false); return;
        default: return;
    }
}

}  // namespace

int32_t accelerate_encoder(uint32_t n, int32_t delta) {
    // Encoders 0 and 1 are never accelerated, numbers above 43 have no window, and bit 1 of the
    // option switches acceleration off.
    if (n <= 1 || n > 43 || (setup_value(opt_encoder_damping) & 2)) return delta;
    Acceleration& a = state.acceleration[n];
    const uint32_t t = now();
    // The bucket number comes round every 30 ticks, so after a long pause old movement could pass
    // for recent; it is cleared instead.
    if (double(t - a.last_report) > ticks_per_second) std::memset(a.buckets, 0, sizeof a.buckets);
    a.last_report = t;
    const int index = int((t / 3) % 10);
    // Clears every bucket passed over since the last report, the one now entered included.
    while (a.index != index) {
        a.index = (a.index + 1) % 10;
        a.buckets[a.index] = 0;
    }
    // The sum is signed, so turning back and forth cancels out and does not speed up.
    a.buckets[a.index] += delta;
    int32_t sum = 0;
    for (int32_t b : a.buckets) sum += b;
    const int32_t size = std::abs(sum);
    // Whole-number division: a sum of 45 doubles the step, while 21 to 39 still gives a factor of
    // 1, so the speed-up starts at 40.
    return size > 20 ? delta * (size / 20) : delta;
}

// The pause between the two messages holds up the calling thread.
void restart_front_panel_link() {
    serial_send({0x02});
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    serial_send({0x03, 0xaf, 0xcf});
}

// The guard value the front panel's firmware takes as a hard reset.
void send_front_panel_hard_reset() {
    serial_send({0x55, 0xaa});
    serial_send({0x55, 0xaa});
    state.serial.reset_at = now() + uint32_t(ticks_per_second);
    // 0 means that no reset is waiting, so a time that wraps to exactly 0 is moved to 1.
    if (!state.serial.reset_at) state.serial.reset_at = 1;
}

void check_main_board() {
    SerialLink& s = state.serial;
    // The signed difference stays right when the tick counter wraps. Until a hello arrives, the
    // restart and the device reset repeat about once a second.
    if (s.reset_at && int32_t(now() - s.reset_at) >= 0) {
        s.reset_at = now() + uint32_t(ticks_per_second);
        restart_front_panel_link();
        reset_panel_devices(true);
    }
    uint8_t block[panel_message_capacity];
    // A link that never falls quiet still leaves the pass: what is left is read next time.
    for (int reads = 0; reads < max_reads_per_pass; ++reads) {
        HookArgs a;
        a.out = reinterpret_cast<char*>(block);
        a.out_size = sizeof block;
        const int n = call_hook(H::read_front_panel_link, a);
        if (n <= 0) break;
        // The second bound keeps the loop inside block even if the hook reports more bytes than it
        // was given room for.
        for (int i = 0; i < n && i < int(sizeof block); ++i)
            if (frame_byte(block[i], s.message, s.expected, s.received, &serial_length, false)) serial_message(s.message);
    }
    const uint32_t t = now();
    if (s.hello_seen) {
        // An idle link: the panel is asked to start again every 4 s; after 8 s it counts as gone.
        if (double(t - s.last_flash) > 4 * ticks_per_second) {
            // Restarts the 4-second wait, so the panel is not asked again on every pass.
            s.last_flash = t;
            restart_front_panel_link();
        }
        // Any message holds this off, while only '&' holds off the restart above. Clearing alive
        // makes the trace appear once per silence.
        if (s.alive && double(t - s.last_message) > 8 * ticks_per_second) {
            s.alive = false;
            log_trace(22, 2, 0, 0);
        }
    }
}

void poll_panel_device(int row) {
    if (row < 0 || row >= panel_row_count) return;
    PanelDeviceRow& r = panel_hardware.rows[row];
    uint8_t block[panel_message_capacity];
    for (int reads = 0; reads < max_reads_per_pass; ++reads) {
        const int n = read_panel_device(row, block, int(sizeof block));
        if (n <= 0) return;
        for (int i = 0; i < n; ++i) {
            // Checked before each byte, so a row that goes away while a message is handled gets
            // none of the rest of the block.
            if (!r.present) return;
            if (frame_byte(block[i], r.message, r.expected_length, r.received_length, &usb_length, true))
                usb_message(row);
        }
    }
}

void check_board() {
    begin_base_task("check main board");
    check_main_board();
    begin_base_task("check em board");
    read_panel_messages();
    begin_base_task("uw check wings");
    check_usb_panels();
    end_base_task();
}

// Also drops a half-received serial message and a waiting hard reset. The USB rows keep their own
// partly received messages, and the last key and fader values in panel_hardware stay.
void reset_panel_message_state() { state = MessageState{}; }
