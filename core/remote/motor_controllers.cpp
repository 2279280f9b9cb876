/*
 * Turns channel levels of patched heads into text commands on the serial port.
 * motor_controller_tick walks the patched heads and hands the matching ones to drive, which
 * compares eight levels with the state kept for that motor and sends a command where they differ.
 * That state has to be updated along with the commands, or the same command would go out again on
 * the next pass.
 */
#include "core/remote/motor_controllers.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/engine/engine_clock.h"
#include "core/show/control_heads.h"
#include "core/input/console_log.h"
#include "core/output/serial_ports.h"
#include "core/show/channel_slots.h"

namespace {

// speed keeps the raw 16-bit word, not the scaled value; mode keeps the raw level, from which
// drive works out the band it lay in.
struct MotorState {
    uint16_t enable = 0;
    uint16_t mode = 0;
    uint32_t position = 0;
    uint16_t speed = 0;
    uint32_t off_tick = 0;
};
MotorState motors[motor_count + 1];

// The head's label as a motor number 1-12; 0 for anything else.
int motor_number(const ChannelSlot& head) {
    // One byte longer than the field, so a label that fills it still ends in NUL for strtol.
    char label[sizeof head.text + 1] = {};
    std::memcpy(label, head.text, sizeof head.text);
    const long n = std::strtol(label, nullptr, 10);
    if (n < 1 || n > motor_count) return 0;
    return int(n);
}

bool in(uint16_t v, uint16_t low, uint16_t high) { return v >= low && v <= high; }

// Storing the position keeps drive from finding it changed later in the same pass, which would
// send ENABLE right after OFFLINE.
void switch_off(MotorState& m, uint32_t address, uint32_t position) {
    send_motor_command(0, address, "OFFLINE;", sizeof "OFFLINE;" - 1);
    m.off_tick = engine::engine_tick.load();
    m.position = position;
}

void drive(const ChannelSlot& head) {
    const int n = motor_number(head);
    if (!n) return;
    MotorState& m = motors[n];
    const uint32_t address = uint32_t(n) + 4;
    uint8_t ch[9] = {};
    for (int k = 1; k <= 8; ++k) ch[k] = control_head_level(head.channel + uint32_t(k) - 1);
    uint16_t speed_word = uint16_t(ch[7] << 8 | ch[8]);
    // Levels 128 and 0 give the word 32768, and 32768 * 4500 / 65536 = 2250; the highest result is
    // 4499.
    const int speed = speed_word ? int(uint32_t(speed_word) * 4500 / 65536) : 0;
    // Zero is kept as 1, which differs from the 0 of a fresh state, so the first enabled pass
    // sends a speed.
    if (!speed_word) speed_word = 1;
    const uint32_t position = uint32_t(ch[3] << 8 | ch[4]);
    uint32_t divisor = uint32_t(ch[5] << 8 | ch[6]);
    if (!divisor) divisor = 1;
    char text[64];

    if (m.enable >= 128 && ch[1] < 128) switch_off(m, address, position);
    m.enable = ch[1];
    // Nothing below is stored while disabled, so changes made meanwhile count as differences once
    // enabled.
    if (ch[1] < 128) return;

    const uint16_t mode = ch[2], was = m.mode;
    // Commands go out on entering a band: 200 to 245 sends one, 245 to 250 does not.
    if (mode != was) {
        if (mode == 255) {
            send_motor_command(0, address, "ORG;CUR=40;MCS=1;", sizeof "ORG;CUR=40;MCS=1;" - 1);
        } else if (in(mode, 240, 254) && !in(was, 240, 254)) {
            std::snprintf(text, sizeof text, "SPD=%i;STP=50000;ENABLE;", speed);
            send_motor_command(0, address, text, std::strlen(text));
        } else if (in(mode, 224, 239) && !in(was, 224, 239)) {
            std::snprintf(text, sizeof text, "SPD=%i;STP=-50000;ENABLE;", speed);
            send_motor_command(0, address, text, std::strlen(text));
        } else if (in(mode, 64, 128) && !in(was, 64, 128)) {
            send_motor_command(0, address, "CUR=40;MCS=1;", sizeof "CUR=40;MCS=1;" - 1);
        } else if (mode < 64 && was >= 64) {
            switch_off(m, address, position);
        }
        m.mode = mode;
    }
    if (position != m.position) {
        std::snprintf(text, sizeof text, "SPD=%i;POS=%u;ENABLE;", speed, unsigned(position / divisor));
        send_motor_command(0, address, text, std::strlen(text));
        m.position = position;
        m.speed = speed_word;
    } else if (speed_word != m.speed) {
        std::snprintf(text, sizeof text, "SPD=%i;", speed);
        send_motor_command(0, address, text, std::strlen(text));
        m.speed = speed_word;
    }
}

}  // namespace

int send_motor_command(int /*port*/, uint32_t address, const char* command, size_t length) {
    char text[96];
    const int n = std::snprintf(text, sizeof text, "ADR=%u;%.*s", unsigned(address), int(length), command);
    // A command that would be cut off is dropped whole.
    if (n <= 0 || size_t(n) >= sizeof text) return 0;
    log_printf("%s", text);
    return serial_port_write(nullptr, text, n) ? n : 0;
}

int motor_controller_tick() {
    int heads = 0;
    for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (s->head_offset != 0 || !s->personality || strcasecmp(s->personality->manufacturer, "uirobot") != 0) continue;
        drive(*s);
        ++heads;
    }
    // The controllers' replies are not used.
    uint8_t replies[1000];
    serial_port_read(nullptr, replies, sizeof replies);
    return heads;
}

void reset_motor_controllers() {
    for (MotorState& m : motors) m = MotorState{};
}
