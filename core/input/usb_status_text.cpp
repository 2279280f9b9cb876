/*
 * Builds the text of a status item from the device rows and module slots in panel_hardware.
 * usb_status_text picks the builder by item number: module slots, the row of USB ports, one
 * device's diagnostic line, or the version of a particular board. Boards are recognised by a code
 * inside the USB description, which takes precedence over the device type when a name is chosen.
 * No text is kept between calls, so each line shows the rows as they stand, and a board's
 * diagnostic line also depends on the modifier keys held.
 */
#include "core/input/usb_status_text.h"

#include "core/input/engine_tick_source.h"
#include "core/input/key_codes.h"
#include "core/input/panel_devices.h"
#include "core/input/setup_options.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int usb_port_count = 10;
constexpr int usb_line_count = 9;
constexpr size_t line_width = 39;

// The detailed lines wait for the identity; usb_ports asks only for present, so a device can
// appear there earlier.
bool seen(const PanelDeviceRow& r) { return r.present && r.identity_received; }

// The maker's module boards carry their board code in the USB description.
struct BoardName {
    const char* code;
    const char* name;
};
constexpr BoardName board_names[] = {
    {"KW792B", "Prog"}, {"KW792J", "Disp"}, {"KW792A", "PSU"},  {"KW792C", "Pb"},   {"KW792F", "IO"},
    {"KW792D", "DMX"},  {"KW812A", "SPr"},  {"KW812B", "SPb"},  {"KW812C", "SDMX"}, {"KW812E", "SDsp"},
    {"KW847A", "SwDC"}, {"KW847F", "SwDC"},
};

// Returns a pointer into the row's description, starting at the family letters and running on to
// the end of the description, so callers limit themselves to six characters. KW792 is looked for
// first, wherever it stands in the text; null means no family was found.
const char* board_code(const PanelDeviceRow& r) {
    for (const char* family : {"KW792", "KW812", "KW847"})
        if (const char* at = std::strstr(r.description, family)) return at;
    return nullptr;
}

bool has_board_code(const PanelDeviceRow& r, const char* code) {
    const char* at = board_code(r);
    return at && std::strncmp(at, code, 6) == 0;
}

const char* board_short_name(const PanelDeviceRow& r) {
    for (const BoardName& b : board_names)
        if (has_board_code(r, b.code)) return b.name;
    return "Unkn";
}

bool is_panel(uint16_t type) {
    return type == panel_named_wing || type == panel_front || type == panel_wing || type == panel_front_with_module;
}

// Up to four characters naming the kind of device on a USB port.
const char* port_code(const PanelDeviceRow& r) {
    if (board_code(r)) return board_short_name(r);
    switch (r.device_type) {
    case panel_named_wing: return "Wng?";
    case panel_front: return "FP";
    case panel_wing: return "Wing";
    case panel_other_interface: return "DMX";
    case panel_usb_module: return "UDMX";
    case panel_midi_module: return "MIDI";
    case panel_audio_module: return "Aud";
    case panel_front_with_module: return "FPM";
    default: return "Unkn";
    }
}

// With only slot 0 in use the line reads "0 Det 1 --- 2 --- 3 --- ", trailing space included.
std::string module_slots(const ModuleSlot (&slots)[4]) {
    std::string out;
    char part[16];
    for (int n = 0; n < 4; ++n) {
        std::snprintf(part, sizeof part, "%i %s ", n, slots[n].in_use ? "Det" : "---");
        out += part;
    }
    return out;
}

std::string usb_ports(bool status) {
    std::string out;
    char part[16];
    for (int n = 0; n < usb_port_count; ++n) {
        const PanelDeviceRow& r = panel_hardware.rows[n];
        // An empty port still takes its place as "--", so the position in the line tells the port
        // number.
        if (!r.present)
            std::snprintf(part, sizeof part, "%s ", "--");
        else if (status)
            std::snprintf(part, sizeof part, "%02d ", int(r.firmware_state));
        else
            std::snprintf(part, sizeof part, "%s ", port_code(r));
        out += part;
    }
    return out;
}

// The build named in a panel's device name, as "Bld<build>".
std::string build_text(const PanelDeviceRow& r) {
    // The 6 skips "Build_" and the rest of the name follows whole: a name ending in "Build_123"
    // gives "Bld123".
    const char* at = std::strstr(r.name, "Build_");
    return at ? "Bld" + std::string(at + 6) : std::string();
}

std::string device_line(int row) {
    const PanelDeviceRow& r = panel_hardware.rows[row];
    if (!seen(r)) return {};
    const uint32_t now = current_engine_tick();
    // Whole seconds, rounded down: 99 ticks give 2 and 100 give 3. A last_heard of 0, or one ahead
    // of the current tick, gives 0 instead of a wrapped unsigned difference.
    const int since = r.last_heard && now >= r.last_heard ? int(double(now - r.last_heard) / 33.3333) : 0;
    const int wing = r.wing == panel_no_wing ? -1 : int(r.wing);
    // The record's numbers: type, seconds since heard, wing, identity, firmware step, version.
    const int numbers[6] = {int(r.device_type), since, wing, int(r.identity), int(r.firmware_state),
                            int(r.identity_version)};
    char text[160];
    // Shift shows the six-character board code and the version, Ctrl the device name even when
    // empty; with neither, an empty name is replaced by the serial.
    if (board_code(r)) {
        if (shift_held())
            std::snprintf(text, sizeof text, "%i %is %i %i %i %i %s Sw %.6s %i", numbers[0], numbers[1], numbers[2],
                          numbers[3], numbers[4], numbers[5], board_short_name(r), board_code(r),
                          int(r.identity_version));
        else if (ctrl_held())
            std::snprintf(text, sizeof text, "%i %is %i %i %i %i %s Sw %s", numbers[0], numbers[1], numbers[2],
                          numbers[3], numbers[4], numbers[5], board_short_name(r), r.name);
        else
            std::snprintf(text, sizeof text, "%i %is %i %i %i %i %s Sw %s", numbers[0], numbers[1], numbers[2],
                          numbers[3], numbers[4], numbers[5], board_short_name(r), r.name[0] ? r.name : r.serial);
    } else if (r.device_type == panel_midi_module) {
        std::snprintf(text, sizeof text, "%i %is %i %i %i %i SMidi %s", numbers[0], numbers[1], numbers[2],
                      numbers[3], numbers[4], numbers[5], r.name);
    } else if (!is_panel(r.device_type)) {
        std::snprintf(text, sizeof text, "%i %is %i %i %i %i Sw%s Hw%02x", numbers[0], numbers[1], numbers[2],
                      numbers[3], numbers[4], numbers[5], r.name, unsigned(r.identity));
    } else {
        // "V" when the wings run on the serial (VCP) driver, "F" on the FTDI one.
        std::snprintf(text, sizeof text, "%i %is %i %i %i %i Sw%02x Hw%02x %s %s", numbers[0], numbers[1], numbers[2],
                      numbers[3], numbers[4], numbers[5], unsigned(r.identity_version), unsigned(r.identity),
                      wings_option_serial_driver() ? "V" : "F", build_text(r).c_str());
    }
    std::string line(text);
    // The cut comes before the serial bytes are added, so a long name can't push them out: the
    // line is at most 39 + 20 = 59 characters.
    if (line.size() > line_width) line.resize(line_width);
    if (numbers[4] != 0 && r.device_type != panel_midi_module) {
        char pair[4];
        for (int i = 0; i < 10; ++i) {
            // The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended where char
            // is signed; without it %02x would write eight digits, of which pair holds only three.
            std::snprintf(pair, sizeof pair, "%02x", unsigned(uint8_t(r.serial[i])));
            line += pair;
        }
    }
    return line;
}

// The version text of the first device seen that fits; empty when none does.
template <typename Fits>
std::string board_version(Fits fits, const char* without_version = "") {
    // The first seen device that fits settles the answer: if it has no name, later rows are not
    // tried and without_version is returned.
    for (const PanelDeviceRow& r : panel_hardware.rows) {
        if (!seen(r) || !fits(r)) continue;
        if (r.name[0]) return r.name;
        return without_version;
    }
    return {};
}

std::string hardware_line(int item) {
    switch (item) {
    case 199: return board_version([](const PanelDeviceRow& r) { return has_board_code(r, "KW812A"); });
    case 200:
        // Items 200 and 209 look for the same board code and are told apart by device type alone.
        return board_version(
            [](const PanelDeviceRow& r) { return has_board_code(r, "KW812B") && r.device_type == panel_kw812b; });
    case 201: return board_version([](const PanelDeviceRow& r) { return has_board_code(r, "KW812E"); });
    case 202: return board_version([](const PanelDeviceRow& r) { return has_board_code(r, "KW812C"); });
    case 203:
        return board_version([](const PanelDeviceRow& r) { return r.device_type == panel_midi_module; },
                             "Fitted, no version info");
    case 208:
        return board_version(
            [](const PanelDeviceRow& r) { return has_board_code(r, "KW847F") && r.device_type == panel_halvard_wing; });
    case 209:
        return board_version([](const PanelDeviceRow& r) {
            return has_board_code(r, "KW812B") && r.device_type == panel_kw812b_external;
        });
    // Items 204 to 207 also end here: they give an empty line, yet usb_status_text still returns
    // true.
    default: return {};   // the hardware monitor has no readings on this platform
    }
}

}  // namespace

bool usb_status_text(int item, char* dst, size_t size) {
    std::string text;
    if (item == 38) text = module_slots(panel_hardware.usb_modules);
    else if (item == 39) text = module_slots(panel_hardware.audio_modules);
    else if (item == 40) text = module_slots(panel_hardware.midi_modules);
    else if (item == 41 || item == 42) text = usb_ports(item == 42);
    else if (item >= 67 && item < 67 + usb_line_count) text = device_line(item - 67);
    else if (item >= 199 && item <= 209) text = hardware_line(item);
    else return false;
    // Text longer than size - 1 is cut and dst is terminated; a size of 0 writes nothing.
    std::snprintf(dst, size, "%s", text.c_str());
    return true;
}
