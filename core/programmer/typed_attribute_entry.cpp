/*
 * Shows attribute values in the units of the "Attribute display" option and stores a typed number
 * in matching units. Formatting picks a writer by option, attribute and head type: percent,
 * degrees, raw levels or a coarse-fine pair. Storing goes the other way: the typed text becomes a
 * level of the attribute's width, is checked against the range, is turned round for an inverted
 * patch and is then set on the selected heads. Level 0-255 or 0-65535 is the common form between
 * the two.
 */
#include "core/programmer/typed_attribute_entry.h"

#include <cstdio>
#include <cstring>

#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/programmer_services.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/display_times.h"

namespace {

constexpr uint32_t white_percent = 0x2000;   // head flags: white and amber shown in percent
constexpr uint32_t amber_percent = 0x1000;
constexpr uint32_t lime_uv_percent = 0x10;   // in the second flag word

// Attribute 4 takes the head's pan range and 5 its tilt range.
bool is_pan_tilt(uint32_t attribute) { return attribute == 4 || attribute == 5; }
bool is_colour_mix(uint32_t attribute) { return attribute >= 16 && attribute <= 18; }
bool is_rotation(uint32_t attribute) { return attribute == 10 || attribute == 11 || attribute == 30 || attribute == 31; }

const Personality* personality_of(uint32_t channel) {
    const ChannelSlot* s = slot_of(channel);
    return s ? s->personality : nullptr;
}

// A result of 0 means that degrees cannot be used, and the callers go on to percent or raw
// numbers.
uint16_t pan_tilt_range(const Personality* p, uint32_t attribute) {
    if (!p) return 0;
    return attribute == 4 ? p->pan_range : attribute == 5 ? p->tilt_range : 0;
}

// Full scale is 65535 or 255, so an 8-bit 128 shows as 50.2%.
void write_percent(char* out, size_t size, uint32_t value, bool wide, bool fine) {
    const double percent = value * 100.0 / (wide ? 65535.0 : 255.0);
    snprintf(out, size, fine ? "%2.3f%%" : "%2.1f%%", percent);
}

// Without fine, a 16-bit value shows its coarse byte alone: 32768 gives "128".
void write_raw(char* out, size_t size, uint32_t value, bool wide, bool fine) {
    if (!wide) snprintf(out, size, "%03u", value);
    else if (fine) snprintf(out, size, "%u", value);
    else snprintf(out, size, "%03u", value >> 8);
}

void write_coarse_fine(char* out, size_t size, uint32_t value) {
    snprintf(out, size, "%03u-%03u", (value >> 8) & 0xff, value & 0xff);
}

void write_normal(char* out, size_t size, uint32_t value, bool wide, bool fine, uint32_t attribute,
                  const Personality* p) {
    if (!p) return write_raw(out, size, value, wide, fine);
    if (const uint16_t range = pan_tilt_range(p, attribute)) {
        // Degrees are measured from the centre, 32768 or 128. With a range of 540, a wide 0 shows
        // as -270 and 65535 as 270.
        const double degrees = wide ? range * (static_cast<double>(value) - 32768) / 65535.0
                                    : range * (static_cast<double>(value) - 128) / 255.0;
        snprintf(out, size, fine ? "%2.2f" : "%2.0f", degrees);
        return;
    }
    const bool percent = is_colour_mix(attribute) || (attribute == 19 && (p->options & white_percent)) ||
                         (attribute == 27 && (p->options & amber_percent)) ||
                         (attribute == 60 && (p->options2 & lime_uv_percent));
    if (percent) write_percent(out, size, value, wide, fine);
    else write_raw(out, size, value, wide, fine);
}

// v keeps its 0 when the text does not begin with a number.
int read_int(const char* text, const char* format) {
    int v = 0;
    sscanf(text, format, &v);
    return v;
}

float read_real(const char* text) {
    float v = 0;
    sscanf(text, "%f", &v);
    return v;
}

// The typed number in the attribute's units; may lie outside the attribute's range.
long long typed_value(const char* text, uint32_t attribute, uint32_t channel, bool wide) {
    const long long top = wide ? 65535 : 255;
    const uint32_t option = setup_value(opt_attribute_display);
    // Percent entry is clamped before scaling: 50 becomes 32767 on a 16-bit attribute and 127 on
    // an 8-bit one.
    if (option == 1 || (option == 3 && is_pan_tilt(attribute))) {
        float percent = read_real(text);
        if (percent > 100) percent = 100;
        if (percent < 0) percent = 0;
        return static_cast<long long>(percent * top / 100);
    }
    // The remaining options take the number as a level in the attribute's full width, without
    // scaling.
    if (option != 0 && option != 3) return read_int(text, "%d");
    const long long p = read_int(text, "%d");
    const Personality* person = personality_of(channel);
    if (!person) return p;
    if (const uint16_t range = pan_tilt_range(person, attribute)) {
        // The reverse of the degrees in write_normal. With a range of 540, a typed 90 gives (270 +
        // 90) * 65535 / 540 = 43690, or 170 as a coarse level.
        double v = (range / 2 + read_real(text)) * 65535.0 / range;
        if (v > 65535) v = 65535;
        if (v < 0) v = 0;
        const long long whole = static_cast<long long>(v);
        return wide ? whole : whole >> 8;
    }
    const bool percent = is_colour_mix(attribute) ||
                         (attribute == 19 && (person->options & (white_percent | amber_percent))) ||
                         (attribute == 27 && (person->options & white_percent));
    if (percent) return p * top / 100;
    if (!wide) return p;
    // The typed number is the coarse byte unless shift is held, in line with what write_raw shows:
    // 128 stores 32768. A 256 becomes 65536, which the caller refuses as out of range.
    return shift_held() ? p : p * 256;
}

// Ends the command and reports it. The refusals return 0 without coming here, which is why the
// typed text survives them.
int finish(const char* message) {
    clear_command_mode(0);
    show_message(message, false);
    return 1;
}

}  // namespace

int format_attribute_value(char* out, size_t size, uint32_t value, int width, uint32_t attribute, uint32_t channel) {
    if (!out || size == 0) return 0;
    const bool wide = width >= 2;
    // The mask keeps a narrow value within 0-255, which the percent table below relies on for its
    // index.
    value &= wide ? 0xffff : 0xff;
    // Shift asks for the finer form on any attribute, pan_tilt_fine for pan and tilt alone.
    const bool fine = shift_held() || (is_pan_tilt(attribute) && pan_tilt_fine);
    // Attribute 0 is shown in percent whatever the display option says, except for the coarse-fine
    // pair of a wide value in fine mode.
    if (attribute == 0) {
        if (wide && fine) {
            write_coarse_fine(out, size, value);
            return 1;
        }
        const uint32_t level = wide ? value >> 8 : value;
        // A typed 50 is stored as 127 (50 * 255 / 100), so 127 has to read back as 50%.
        if (level == 127) snprintf(out, size, "50%%");
        else snprintf(out, size, "%d%%", dmx_percent_table[level]);
        return 1;
    }
    switch (setup_value(opt_attribute_display)) {
        case 0: write_normal(out, size, value, wide, fine, attribute, personality_of(channel)); break;
        case 1: write_percent(out, size, value, wide, fine); break;
        case 2: snprintf(out, size, wide ? "%u" : "%03u", value); break;
        case 3:
            if (is_pan_tilt(attribute)) write_percent(out, size, value, wide, fine);
            else write_normal(out, size, value, wide, fine, attribute, personality_of(channel));
            break;
        // Option 4, and values outside the list, show the DMX bytes: 32769 gives "128-001".
        default:
            if (wide) write_coarse_fine(out, size, value);
            else snprintf(out, size, "%03u", value);
            break;
    }
    return 1;
}

int store_typed_attribute_value(uint32_t attribute, uint32_t channel) {
    const char* text = command_line_text;
    const ChannelSlot* slot = slot_of(channel);
    const bool inverted = slot && (slot->patch_flags & patch_inverted);
    // A lone "-" is a command here, not a number; on a rotation attribute it steps the selected
    // heads' rotation range.
    if (strcmp(text, "-") == 0) {
        if (!is_rotation(attribute)) return finish("Stored value to attribute");
        step_selected_heads_rotation_range(attribute);
        return finish("Reversed attribute");
    }
    if (attribute == 0) {
        const int percent = read_int(text, "%i");
        // A negative percentage would wrap into a high level.
        if (percent < 0 || percent > 100) return 0;
        // Integer division drops the rest: 50 gives 127, and 128 on an inverted patch.
        const uint32_t level = static_cast<uint32_t>(percent) * 255 / 100;
        set_selected_heads_attribute(0, inverted ? 255 - level : level, nullptr, 1);
        return finish("Stored value to attribute");
    }
    uint32_t current = 0;
    int bytes = 0;
    // The selected heads decide the width, and with it the top of the range and how the number is
    // scaled.
    get_selected_attribute_value16(attribute, &current, &bytes);
    const bool wide = bytes >= 2;
    const long long top = wide ? 65535 : 255;
    const long long v = typed_value(text, attribute, channel, wide);
    // Checked before the inversion and the cast, since a negative result would turn into a huge
    // unsigned level.
    if (v < 0 || v > top) return 0;
    // Colour mixing on RGB heads is turned round by set_selected_heads_attribute itself.
    const long long stored = inverted ? top - v : v;
    set_selected_heads_attribute(attribute, static_cast<uint32_t>(stored), nullptr, wide ? 2 : 1);
    return finish("Stored value to attribute");
}
