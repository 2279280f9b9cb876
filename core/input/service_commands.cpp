/*
 * Compares the start of the typed line with a chain of service words and runs the first that
 * matches. run_service_command works on its own copy of the line, because several branches clear
 * the live one while they still need the text. Arguments are parsed right behind the word and go
 * through hooks to the input handlers, or to the lamps, the overlay colour or the ping. What has
 * to outlast one command, such as the lamps in use and the last ping address, is kept in
 * service_commands.
 */
#include "core/input/service_commands.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/panel_lamps.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

ServiceCommandState service_commands;

namespace {

using H = SubsystemHook;

// What one injected message may carry.
constexpr size_t serial_byte_capacity = 200;

// Case matters, and anything may follow the word, so a longer word with the same start matches
// too.
bool starts_with(const char* text, const char* word) { return std::strncmp(text, word, std::strlen(word)) == 0; }

// A %i number after the word; false when none follows.
bool read_int(const char* rest, long* out) {
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hexadecimal and octal with a leading 0, so 010 reads as 8.
    const long v = std::strtol(rest, &end, 0);
    // strtol leaves end at rest when it finds no number, which tells a missing number from a typed
    // 0. *out is then untouched.
    if (end == rest) return false;
    *out = v;
    return true;
}

bool read_hex(const char* rest, unsigned long* out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(rest, &end, 16);
    if (end == rest) return false;
    *out = v;
    return true;
}

// After the word and the one character that separates it.
const char* after(const char* text, const char* word) {
    const char* rest = text + std::strlen(word);
    // At the end of the text nothing is skipped, so the result is an empty string and not a
    // pointer past the NUL.
    return *rest ? rest + 1 : rest;
}

// The bytes go as the call's text with their count; a 0 after them ends them for readers of text.
int hand_bytes(H hook, std::vector<uint8_t> bytes, int a, int b, int c) {
    // Counted before the closing 0 is added, so the hook is told the payload's length alone.
    const size_t count = bytes.size();
    bytes.push_back(0);
    HookArgs args;
    args.a = a;
    args.b = b;
    args.c = c;
    // The pointer is good only during the call, as bytes is destroyed on return.
    args.text = reinterpret_cast<const char*>(bytes.data());
    args.out_size = count;
    return call_hook(hook, args);
}

void light_test_lamp(uint16_t& lamp, const char* rest, int state) {
    // The old lamp is put out before its number can change, so it is not left lit. Without a
    // number from 0 to 65535 the same lamp is lit again.
    set_front_panel_lamp_direct(lamp, 0);
    long n = 0;
    if (read_int(rest, &n) && n >= 0 && n <= 0xffff) lamp = uint16_t(n);
    set_front_panel_lamp_direct(lamp, uint32_t(state));
    clear_command_line_message();
}

// The address goes to the ping as one argument; only a dotted IPv4 address is pinged.
void ping(const char* typed) {
    post_command_line_message("Waiting for reply", false);
    std::string address;
    // After "..." the address follows at once, while "ping" needs a space. Reading typed[4] stays
    // within the text, since four letters have matched and at worst the NUL follows.
    if (starts_with(typed, "...")) address = typed + 3;
    else if (typed[4] == ' ') address = typed + 5;
    // Lets one more space stand before the address, as in "... " followed by it.
    if (!address.empty() && address[0] == ' ') address.erase(0, 1);
    if (address.empty()) address = service_commands.last_ping_address;
    std::snprintf(service_commands.last_ping_address, sizeof service_commands.last_ping_address, "%s", address.c_str());
    char text[240];
    in_addr parsed{};
    if (!address.empty() && inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
        std::snprintf(text, sizeof text, "Invalid address %.160s", address.c_str());
        show_message(text, true);
        return;
    }
    const int ms = call_hook_text(H::ping_host, service_commands.last_ping_address, 3);
    // A result of 0 or below counts as no reply.
    if (ms > 0) std::snprintf(text, sizeof text, "Reply from %s time %i", service_commands.last_ping_address, ms);
    else std::snprintf(text, sizeof text, "No reply from %s", service_commands.last_ping_address);
    show_message(text, false);
}

}  // namespace

void run_timecode_test(int n) {
    // Each mode starts with generation, decoding and MIDI in and out switched off, so nothing of
    // an earlier test stays active. Decoding is off at 2, not at 0. These are the real setup
    // options, and their former values are not kept.
    set_setup_value(opt_timecode_generation, 0);
    set_setup_value(opt_timecode_decode, 2);
    set_setup_value(opt_midi_out_type, 0);
    set_setup_value(opt_midi_in_type, 0);
    switch (n) {
    case 1:
    case 2:
        // The setting uses the same numbers, 1 for LTC and 2 for MIDI, so n is stored as it is.
        set_setup_value(opt_timecode_generation, uint32_t(n));
        send_timecode_settings_to_modules();
        send_timecode_to_modules(true, true, 0);
        post_command_line_message(n == 1 ? "Setting LTC gen" : "Setting MIDI TC gen", false);
        break;
    case 3:
    case 4:
        send_timecode_to_modules(false, false, 0);
        // Turns 3 into 0 for LTC and 4 into 1 for MIDI, the values of the decode setting.
        set_setup_value(opt_timecode_decode, uint32_t(n - 3));
        send_timecode_settings_to_modules();
        post_command_line_message(n == 3 ? "Setting LTC rx" : "Setting MIDI TC rx", false);
        break;
    default:
        send_timecode_settings_to_modules();
        post_command_line_message("TC test mode cleared", false);
        break;
    }
}

int run_service_command() {
    const std::string typed_copy = command_line_text;
    const char* typed = typed_copy.c_str();
    char text[640];
    if (starts_with(typed, "palvrine")) {
        unsigned long colour = 0;
        // Without a hexadecimal number the colour stays, and the message shows the one in use.
        if (read_hex(typed + 8, &colour)) playback_overlay_colour = uint32_t(colour);
        std::snprintf(text, sizeof text, "Set overlay col %08x", playback_overlay_colour);
        show_message(text, false);
        return 1;
    }
    if (starts_with(typed, "hostrum")) {
        // No separator is skipped here: a space typed after the word goes along with the text.
        const char* rest = typed + 7;
        call_hook_text(H::run_remote_command_text, rest, int(std::strlen(rest)));
        show_message("Sent remote command", false);
        return 1;
    }
    if (starts_with(typed, "bexlind")) {
        uint8_t bytes[serial_byte_capacity];
        HookArgs parse;
        parse.text = after(typed, "bexlind");
        parse.out = reinterpret_cast<char*>(bytes);
        parse.out_size = sizeof bytes;
        const int parsed = call_hook(H::parse_byte_list, parse);
        // A failed parse counts as no bytes. The cap keeps the vector and the message below from
        // reading past the buffer.
        const size_t n = parsed > 0 ? std::min(size_t(parsed), sizeof bytes) : 0;
        hand_bytes(H::inject_serial_bytes, std::vector<uint8_t>(bytes, bytes + n), int(n), 0, 0);
        std::string shown = "Sent serial command ";
        for (size_t i = 0; i < n; ++i) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
            shown += hex;
        }
        show_message(shown.c_str(), false);
        return 1;
    }
    if (starts_with(typed, "corrigant")) {
        const char* rest = after(typed, "corrigant");
        call_hook_text(H::handle_msc_test_text, rest, int(std::strlen(rest)));
        show_message("Sent sysex command", false);
        return 1;
    }
    if (starts_with(typed, "umbletor")) {
        const char* rest = after(typed, "umbletor");
        // The reader takes a number at the separator after it: a last number without one ends at
        // the text's terminating NUL, which goes along.
        size_t length = std::strlen(rest);
        // For "90,64" the length passed is 6 instead of 5.
        if (length && std::isdigit(static_cast<unsigned char>(rest[length - 1]))) ++length;
        call_hook_text(H::handle_midi_test_text, rest, int(length));
        show_message("Sent MIDI command", false);
        return 1;
    }
    if (starts_with(typed, "nivelth")) {
        int q = 0, l = 0;
        // Numbers that are missing stay 0.
        std::sscanf(typed + 7, "%i,%i", &q, &l);
        auto digit = [](int v) { return 48 + v; };
        char hex[64];
        // With 12 and 3 this gives 7F7F0201013132003033F7: each number as two ASCII digits, with
        // 00 between them. A second number of 0 drops the 00 and its digits. The two-digit form
        // holds for 0 to 99.
        if (l) std::snprintf(hex, sizeof hex, "7F7F020101%02x%02x00%02x%02xF7", digit(q / 10), digit(q % 10), digit(l / 10), digit(l % 10));
        else std::snprintf(hex, sizeof hex, "7F7F020101%02x%02xF7", digit(q / 10), digit(q % 10));
        call_hook_text(H::handle_msc_test_text, hex, int(std::strlen(hex)));
        show_message("Sent MSC command", false);
        return 1;
    }
    if (starts_with(typed, "zandor")) {
        long n = 0;
        // With no number n stays 0, which clears the test mode.
        read_int(typed + 6, &n);
        // The line is cleared first, because the test posts its own message, which a later clear
        // would remove.
        clear_command_line_message();
        command_line_text[0] = 0;
        run_timecode_test(int(n));
        return 1;
    }
    if (starts_with(typed, "pleckon")) {
        // Six digits at most: what follows them is not part of the colour.
        unsigned int colour = 0;
        // Text without a hexadecimal number sets the colour to 0, where "palvrine" would leave it
        // alone.
        if (std::sscanf(typed + 7, "%6x", &colour) != 1) colour = 0;
        playback_overlay_colour = colour;
        clear_command_line_message();
        command_line_text[0] = 0;
        return 1;
    }
    if (starts_with(typed, "traviel") || starts_with(typed, "wostrend") || starts_with(typed, "gammerly")) {
        // The first letter tells the three words apart. It picks the lamp field, the length to
        // skip (7 letters for "traviel", 8 for the others) and the lamp state, which is 2 for
        // "gammerly" and 1 otherwise.
        const bool r = typed[0] == 'w', g = typed[0] == 'g';
        ServiceCommandState& c = service_commands;
        light_test_lamp(r ? c.service_lamp_r : g ? c.service_lamp_g : c.service_lamp,
                        typed + (r || g ? 8 : 7), g ? 2 : 1);
        command_line_text[0] = 0;
        return 1;
    }
    if (starts_with(typed, "yarbent")) {
        service_commands.led_follow_keys = !service_commands.led_follow_keys;
        show_message(service_commands.led_follow_keys ? "LED test one on" : "LED test one off", false);
        return 1;
    }
    if (starts_with(typed, "sulpick")) {
        // The reset goes out before the lamp command, so it cannot undo the lamp just lit.
        send_panel_reset();
        set_front_panel_lamp_direct(service_commands.service_lamp_counter, 1);
        std::snprintf(text, sizeof text, "Test LED %u", service_commands.service_lamp_counter);
        show_message(text, false);
        uint32_t& next = service_commands.service_lamp_counter;
        // After lamp 70 the count starts again at 0, so 71 calls step through the whole range.
        next = next >= 70 ? 0 : next + 1;
        return 1;
    }
    if (starts_with(typed, "ping") || starts_with(typed, "...")) {
        ping(typed);
        return 1;
    }
    // When the hook declines the text, the line falls through and counts as no service command.
    if (typed[0] == '!' && call_hook_text(H::run_bang_command, typed)) {
        show_message("Message broadcasted", false);
        return 1;
    }
    return 0;
}
