/*
 * Bytes from the serial link gather in one global ring and are cut into messages only when someone
 * wants to read them. frame_panel_traffic finds the oldest message, measures the captured span and
 * makes the first message current; seek_panel_message then walks forward from there, and
 * fetch_panel_message copies each message out for decode_panel_message to turn into text. Framing
 * has to come before seeking, because seeking relies on the start and span it stores. Appending
 * moves only the write position, so the ring must be framed again before new bytes count.
 */
#include "core/input/panel_traffic.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/input/board_test.h"
#include "core/input/command_line_messages.h"
#include "core/input/panel_devices.h"

PanelTrafficRing panel_traffic_ring;

namespace {

PanelTrafficRing& ring() { return panel_traffic_ring; }

// Expects a position of zero or more, since the remainder of a negative one would be negative too.
int wrap(int position) { return position % panel_traffic_size; }

// Lengths include the command byte. Anything unlisted, a stray data byte with bit 7 set included,
// counts as one byte, so a walk over the ring moves on by at least one each time.
int fixed_length(uint8_t command) {
    switch (command) {
    case 6: case 8: case 10: case 25: case 38: case 54: case 56: case 58: case 59: case 69: case 83: case 84:
    case 97: case 101: return 2;
    case 3: case 4: case 5: case 32: case 33: case 34: case 35: case 46: case 53: case 64: case 65: case 66:
    case 86: case 96: return 3;
    case 7: case 36: case 55: return 4;
    case 20: case 44: case 79: case 92: return 5;
    case 109: return 6;
    case 100: case 111: return 8;
    case 37: case 60: return 15;
    case 19: case 63: return 17;
    case 70: return 55;
    default: return 1;
    }
}

const char* pressed(int d) { return (d & 0x40) ? "pressed" : "released"; }

// Units are in the low four bits and tens in the three above: 0x59 gives 9 + 10 * 5 = 59.
int bcd(int d) { return (d & 0x0f) + 10 * ((d >> 4) & 0x07); }

}  // namespace

// A block longer than the ring simply overwrites its own beginning, leaving the newest bytes.
void append_panel_traffic(const uint8_t* bytes, int length) {
    PanelTrafficRing& r = ring();
    if (!r.capture || !bytes) return;
    for (int i = 0; i < length; ++i) {
        r.bytes[r.write_pos] = bytes[i];
        if (++r.write_pos >= panel_traffic_size) r.write_pos = 0;
    }
}

// The zeroes matter to framing: frame_panel_traffic takes a nonzero byte at the write position as
// the sign that the ring has wrapped. The capture switch and the view options keep their values.
void reset_panel_traffic() {
    PanelTrafficRing& r = ring();
    std::memset(r.bytes, 0, sizeof r.bytes);
    r.write_pos = 0;
    r.current = -1;
    r.current_number = 0;
    r.current_length = 0;
}

int panel_message_length(int position) {
    const PanelTrafficRing& r = ring();
    const uint8_t command = r.bytes[wrap(position)];
    // These two commands carry their own length: the low 7 bits of the next byte count what
    // follows it, and 2 is added for the command and the count. A count byte of 0x85 gives 5 + 2 =
    // 7; the largest possible is 127 + 2 = 129, which fits the message buffer.
    if (command == 18 || command == 112) {
        const int n = (r.bytes[wrap(position + 1)] & 0x7f) + 2;
        return n > 255 ? 255 : n;
    }
    return fixed_length(command);
}

int decode_panel_message(char* out, size_t size, const uint8_t* m, int length) {
    // Data values are the low 7 bits; values past the message read as 0.
    auto d = [&](int k) { return k < length ? int(m[k] & 0x7f) : 0; };
    // An empty message takes code 0 and ends in the default case as an unknown command.
    const int code = length > 0 ? m[0] : 0;
    switch (code) {
    case 2: std::snprintf(out, size, "Initialise"); return 1;
    case 3: std::snprintf(out, size, "Start tasks %02x %02x", d(1), d(2)); return 1;
    case 4: std::snprintf(out, size, "Stop tasks %02x %02x", d(1), d(2)); return 1;
    case 5: std::snprintf(out, size, "Working light brightness %i %i", d(1), d(2)); return 1;
    case 6: std::snprintf(out, size, "Backlight LCD brightness %i", d(1)); return 1;
    case 7: std::snprintf(out, size, "LED update %i state %i", d(2), d(3)); return 1;
    case 8: std::snprintf(out, size, "LED brightness %i", d(1)); return 1;
    case 9: std::snprintf(out, size, "LED clear"); return 1;
    case 10: std::snprintf(out, size, "Board resend options %i", d(1)); return 1;
    case 17: std::snprintf(out, size, "XON"); return 1;
    case 18: std::snprintf(out, size, "Echo %i %i %i", d(1), d(2), d(3)); return 0;
    case 19:
    case 63: std::snprintf(out, size, "heartbeat"); return 1;
    case 20: std::snprintf(out, size, "RGB LED %i %i %i %i", d(1), d(2), d(3), d(4)); return 1;
    case 25: std::snprintf(out, size, "Enable audio %i", d(1)); return 1;
    case 32: std::snprintf(out, size, "Acknowledge hw %02x sw %02x", d(1), d(2)); return 0;
    // The key number is split over two 7-bit values, with bit 6 of the second as the pressed flag:
    // d(1) = 5 and d(2) = 0x41 read as button 1 * 128 + 5 = 133, pressed.
    case 33: std::snprintf(out, size, "Button %i %s", (d(2) & 0x3f) * 128 + d(1), pressed(d(2))); return 0;
    // Bit 0 of the second value is the top bit of the level and the five bits above it are the
    // fader: d(1) = 127 and d(2) = 7 give fader 3 at level 255.
    case 34: std::snprintf(out, size, "Fader %i level %i", (d(2) >> 1) & 0x1f, d(1) + (d(2) & 1) * 128); return 0;
    // The change is a signed 7-bit number: 1 stays 1, 127 becomes -1 and 64 becomes -64.
    case 35: std::snprintf(out, size, "Encoder %i change %i", d(2), d(1) >= 64 ? d(1) - 128 : d(1)); return 0;
    case 36:
        std::snprintf(out, size, "Touch panel %i %i %s", d(1) + ((d(3) & 2) ? 128 : 0), d(2) + ((d(3) & 2) ? 128 : 0),
                      pressed(d(3)));
        return 0;
    case 37:
        std::snprintf(out, size, "Audio  %i %i %i %i %i %i %i", d(1), d(2), d(3), d(4), d(5), d(6), d(7));
        return 0;
    case 38: std::snprintf(out, size, "Test ack %i", d(1)); return 0;
    case 44:
    case 79: std::snprintf(out, size, "heartbeat status"); return 0;
    case 46: std::snprintf(out, size, "Power fail detect"); return 0;
    case 48: std::snprintf(out, size, "Get serial"); return 1;
    case 49: std::snprintf(out, size, "Get serial string"); return 1;
    case 53: std::snprintf(out, size, "Wing working light brightness %i", d(1)); return 1;
    case 54: std::snprintf(out, size, "Wing LCD brightness %i", d(1)); return 1;
    case 55: std::snprintf(out, size, "Wing LED update %i state %i", d(2), d(3)); return 1;
    case 56: std::snprintf(out, size, "Wing LED brightness %i", d(1)); return 1;
    case 57: std::snprintf(out, size, "Wing LED clear"); return 1;
    case 58: std::snprintf(out, size, "Wing resend options %i", d(1)); return 1;
    case 59: std::snprintf(out, size, "Wing contrast %i", d(1)); return 1;
    case 60: {
        char text[13];
        // Zero bytes become spaces, as a zero would end the string early and hide the characters
        // after it.
        for (int k = 0; k < 12; ++k) text[k] = char(d(2 + k) ? d(2 + k) : ' ');
        text[12] = 0;
        std::snprintf(out, size, "Wing master %i text \"%s\" %s", d(1), text, d(14) ? "flash" : "");
        return 1;
    }
    case 61: std::snprintf(out, size, "Wing top LCD clear"); return 1;
    case 62: std::snprintf(out, size, "Wing bottom LCD clear"); return 1;
    case 64: std::snprintf(out, size, "Wing ack hw %02x sw %02x", d(1), d(2)); return 0;
    case 65: std::snprintf(out, size, "Wing button %i %s", (d(2) & 0x3f) * 128 + d(1), pressed(d(2))); return 0;
    case 66: std::snprintf(out, size, "Wing fader %i level %i", (d(2) >> 1) & 0x1f, d(1) + (d(2) & 1) * 128); return 0;
    case 70:
        std::snprintf(out, size, "Serial String %02x %02x %02x %02x %02x %02x", 70, d(1), d(2), d(3), d(4), d(5));
        return 0;
    case 83: std::snprintf(out, size, "Power 5 ssec kill"); return 0;
    case 84: std::snprintf(out, size, "Power off button"); return 0;
    case 85: std::snprintf(out, size, "Reset state"); return 1;
    case 86: std::snprintf(out, size, "Turn off power"); return 1;
    case 92: std::snprintf(out, size, "Upgrade firmware"); return 1;
    case 96: std::snprintf(out, size, "Config timecode rx %i %i %i", d(1), d(2), d(3)); return 1;
    case 97: std::snprintf(out, size, "Timecode rx %s", d(1) ? "on" : "off"); return 1;
    case 100: std::snprintf(out, size, "Config timecode tx %i %i %i", d(1), d(2), d(3)); return 1;
    case 101: std::snprintf(out, size, "Timecode tx %s", d(1) ? "on" : "off"); return 1;
    case 104: std::snprintf(out, size, "Request timecode"); return 1;
    case 108: std::snprintf(out, size, "Timecode resend"); return 0;
    case 109: std::snprintf(out, size, "TC %02x <%i:%i:%i/%i>", d(1), bcd(d(5)), bcd(d(4)), bcd(d(3)), bcd(d(2))); return 0;
    case 111: {
        // A full 8-bit value cannot travel in one data byte, so it comes as two halves, high one
        // first: 9 then 12 gives 0x90 + 0x0c = 0x9c.
        auto byte = [&](int k) { return ((d(k) * 16) & 0x7f0) + d(k + 1); };
        std::snprintf(out, size, "Midi %02x %02x %02x", byte(2), byte(4), byte(6));
        return 0;
    }
    case 112: {
        int n = ((d(1) >> 1) & 0x3f) + 1 + 1;
        if (n > 12) n = 12;
        std::snprintf(out, size, "MidiSysX ");
        for (int k = 0; k < n; ++k) {
            const size_t used = std::strlen(out);
            // Two hex digits and the terminating zero need three bytes; with less room the dump
            // stops at a whole value.
            if (used + 3 > size) break;
            std::snprintf(out + used, size - used, "%02x", ((d(2 + 2 * k) * 16) & 0x7f0) + d(3 + 2 * k));
        }
        return 0;
    }
    default: {
        // Raw bytes are shown here instead of the masked values, so that bit 7 stays visible and a
        // stray data byte can be told from a command.
        const int b0 = length > 0 ? m[0] : 0, b1 = length > 1 ? m[1] : 0, b2 = length > 2 ? m[2] : 0;
        std::snprintf(out, size, (code & 0x80) ? "Unknown data hex %02x %02x %02x" : "Unknown cmd hex %02x %02x %02x", b0,
                      b1, b2);
        return 1;
    }
    }
}

// Copying gives the decoder one contiguous message even when it runs over the ring's end. The
// length stored here is also the step seek_panel_message uses to reach the next message, so the
// two must stay together.
int fetch_panel_message(int position) {
    PanelTrafficRing& r = ring();
    const int n = panel_message_length(position);
    r.current_length = uint16_t(n);
    for (int k = 0; k < n; ++k) r.message[k] = r.bytes[wrap(position + k)];
    return n;
}

int frame_panel_traffic() {
    PanelTrafficRing& r = ring();
    // The write position holds the next byte to be overwritten; it is zero until the ring has been
    // filled once, and then everything from index 0 up to it is the capture.
    const bool wrapped = r.bytes[r.write_pos] != 0;
    int start = 0;
    if (wrapped) {
        // The oldest whole message starts at the first command byte from the write position on.
        start = r.write_pos;
        // Data bytes at this point belong to a message whose command byte was already overwritten.
        // The count bounds the loop when the ring holds no command byte at all.
        for (int k = 0; k < panel_traffic_size && (r.bytes[start] & 0x80); ++k) start = wrap(start + 1);
    }
    int span = wrapped ? (r.write_pos + panel_traffic_size - start) % panel_traffic_size : r.write_pos;
    // With the start exactly at the write position the remainder is 0, though the whole ring is
    // filled. Otherwise, a write position of 100 and a start of 103 give a span of 9997.
    if (wrapped && span == 0) span = panel_traffic_size;
    r.first_start = uint16_t(start);
    r.span = span;
    int messages = 0;
    // The offset may run past the ring's end because panel_message_length wraps it. A message cut
    // off at the end of the span still counts as one.
    for (int offset = 0; offset < span; offset += panel_message_length(start + offset)) ++messages;
    r.current_number = 0;
    r.current_offset = 0;
    r.current = messages ? start : -1;
    if (messages) fetch_panel_message(start);
    return messages;
}

// Lengths vary, so messages can only be found by walking forward. The current message costs
// nothing, the next one a single step, and any other target, an earlier one included, a walk from
// the first.
void seek_panel_message(uint16_t n) {
    PanelTrafficRing& r = ring();
    if (r.current >= 0 && n == r.current_number) return;
    if (r.current >= 0 && n == r.current_number + 1) {
        const int offset = r.current_offset + r.current_length;
        if (offset >= r.span) {
            // The number and offset stay on the last message, but with no current message the next
            // call starts over from the first.
            r.current = -1;
            return;
        }
        r.current_offset = offset;
        r.current = wrap(r.first_start + offset);
        r.current_number = n;
        fetch_panel_message(r.current);
        return;
    }
    // Back to message 0, from where the loop below calls this function for one number higher each
    // time. Those calls take the single-step branch, so the recursion goes one level deep, and the
    // loop ends early if the span runs out.
    r.current_offset = 0;
    r.current_number = 0;
    r.current = r.span > 0 ? r.first_start : -1;
    if (r.current < 0) return;
    fetch_panel_message(r.current);
    while (r.current >= 0 && r.current_number < n) seek_panel_message(uint16_t(r.current_number + 1));
}
