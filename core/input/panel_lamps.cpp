#include "core/input/panel_lamps.h"

#include <algorithm>

#include <cstring>

#include "core/input/console_log.h"
#include "core/input/console_services.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/formatting_settings.h"
#include "core/input/key_layouts.h"
#include "core/input/panel_devices.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"

namespace {

using H = SubsystemHook;

constexpr uint32_t front_lamps = 71, wing_lamps = 119;
constexpr uint8_t broad_states = 0xf7;   // 0, 1, 2, 4, 5, 6, 7
constexpr uint8_t narrow_states = 0x53;  // 0, 1, 4, 6

uint8_t halvard_lamp[wing_lamps];
// The on-screen Halvard panel's lamps: in Halvard mode both the Halvard-layout lamps and the wings'
// lamp messages reach it, the last one sent showing.
uint8_t onscreen_wing_lamp[wing_lamps];
bool rgb_test_on = false;

PanelHardware& hw() { return panel_hardware; }
bool shutting_down() { return shutdown_step != 0; }
bool halvard_mode() { return halvard_layout_active(); }
bool front_present() { return hw().front.flags & 1; }
// Wing 0's first four playbacks are copied to remote panel 0 while the wand is on the serial port
// or wing 0 is set up with its remote panel copy.
bool remote_panel_copy_on() {
    return (setup_value(opt_serial_remote_protocol) & 0x20) || (wing_setup_word[0] & 0x100);
}
bool wing_present(uint32_t wing) { return wing < panel_wing_count && (wing_detected_state[wing] & 1); }
uint8_t data(uint32_t v) { return uint8_t(0x80 | (v & 0x7f)); }
// The panels take 7-bit levels: a brighter one goes out full, never as its low bits (200 was 72).
uint8_t level_data(uint32_t v) { return data(std::min<uint32_t>(v, 0x7f)); }

uint8_t front_permission(uint32_t key) {
    if (key == 36) return 0x01;
    if (key >= 70) return 0;
    if ((key >= 32 && key <= 35) || (key >= 39 && key <= 63)) return narrow_states;
    return broad_states;
}

void send_row(int row, const uint8_t* bytes, int n) {
    if (row >= 0) send_to_panel_device(row, bytes, n);
}

int wing_row(uint32_t wing) { return wing < panel_wing_count ? int(hw().wings[wing].row) : -1; }

void send_to_level_panels(const uint8_t* bytes, int n) {
    send_to_front_panel(bytes, n);
    send_row(hw().kw812e_row, bytes, n);
    send_row(hw().halvard_wing_row, bytes, n);
}

bool level_panel_present() { return front_present() || hw().kw812e_row >= 0 || hw().halvard_wing_row >= 0; }

void send_halvard_lamp(uint32_t lamp, uint32_t state) {
    halvard_lamp[lamp] = uint8_t(state);
    if (halvard_mode()) onscreen_wing_lamp[lamp] = uint8_t(state);
    const uint8_t m[] = {0x07, 0x82, data(lamp), data(state)};
    send_row(hw().halvard_lamp_row, m, 4);
}

void send_legend(int row, uint32_t code, const char* text, uint16_t flag) {
    uint8_t m[16] = {0x3c, data(code)};
    uint8_t cells[12];
    legend_cells(text, cells);
    std::memcpy(m + 2, cells, 12);
    m[14] = uint8_t(0x80 | (flag & 0x7f));
    send_row(row, m, 15);
}

}  // namespace

int set_front_panel_key_lamp(uint32_t key, uint32_t state) {
    if (halvard_mode() && key <= 48) {
        struct Range { uint32_t first, last, group; };
        static const Range ranges[] = {{0, 9, 0}, {10, 19, 2}, {20, 29, 1}, {39, 48, 3}};
        if (key == 30) set_halvard_lamp(0, 5, state);
        else if (key == 31) set_halvard_lamp(0, 4, state);
        for (const Range& r : ranges)
            if (key >= r.first && key <= r.last) set_halvard_lamp(key - r.first, r.group, state);
        return 1;
    }
    if (key >= 256) key -= 256;
    if (key >= front_lamps || state > 7) return 0;
    if (!(front_permission(key) >> state & 1)) return 0;
    FrontPanelState& f = hw().front;
    if (f.key_lamp[key] == state && !f.key_lamp_changed[key]) return 1;
    f.key_lamp[key] = uint8_t(state);
    f.key_lamp_changed[key] = false;
    const uint32_t sent = shutting_down() ? 0 : state;
    // The board the on-screen panel plays hears every lamp; a front panel when it is there.
    const uint8_t m[] = {0x07, 0x82, data(key), data(sent)};
    hand_bytes_to_link(H::write_emulated_panel, 0, m, 4);
    if (front_present()) send_to_front_panel(m, 4);
    static const uint32_t wand_keys[] = {52, 53, 60, 62, 63, 64, 67, 68};
    for (uint32_t k : wand_keys)
        if (k == key) call_hook(H::wand_remote_recently_seen);
    if (hw().debug_options & debug_trace_lamps) log_trace(19, key, state, 0);
    return 1;
}

void set_front_panel_lamp_direct(uint32_t key, uint32_t state) {
    if (key >= front_lamps || state > 7) return;
    const uint8_t m[] = {0x07, 0x82, data(key), data(state)};
    send_to_front_panel(m, 4);
    const PanelDeviceRow& r0 = hw().rows[0];
    if (r0.device_type == panel_kw812a || r0.device_type == panel_kw812b) send_to_panel_device(0, m, 4);
}

void resend_key_lamps(bool all) {
    FrontPanelState& f = hw().front;
    // The next set of each lamp goes out whatever its state.
    std::fill(std::begin(f.key_lamp_changed), std::end(f.key_lamp_changed), true);
    if (!all) {
        call_hook(H::mark_playbacks_dirty);
        return;
    }
    if (!front_present()) return;
    for (uint32_t key = 0; key < front_lamps; ++key) {
        const uint8_t m[] = {0x07, 0x82, data(key), data(shutting_down() ? 0 : f.key_lamp[key])};
        send_to_front_panel(m, 4);
    }
}

void set_motor_fader(uint32_t fader, uint32_t value) {
    if (fader > 9 || !front_present()) return;
    const uint8_t m[] = {0x1c, data(fader), value >= 256 ? uint8_t(0xff) : data(value >> 1)};
    send_to_front_panel(m, 3);
}

void set_front_panel_rgb(uint32_t index, uint32_t rgb) {
    if (index >= 22) return;
    uint32_t& cached = hw().front.rgb[index];
    if (cached == rgb) return;
    cached = rgb;
    const uint32_t sent = shutting_down() ? 0 : rgb;
    const uint8_t m[] = {0x14, data(index), data(sent >> 17), data(sent >> 9), data(sent >> 1)};
    send_to_front_panel(m, 5);
    if (hw().debug_options & debug_trace_lamps) log_trace(19, index, rgb, 0x8000);
}

void set_front_panel_rgb_if_present(uint32_t index, uint32_t rgb) {
    if (!rgb_test_on && front_present()) set_front_panel_rgb(index, rgb);
}

void set_panel_display_level(uint32_t index, uint32_t value) {
    if (index > 4) return;
    uint8_t* level = hw().front.display_level;
    level[index] = uint8_t(value);
    if (!level_panel_present()) return;
    if (index <= 1) {
        const uint8_t m[] = {0x05, level_data(level[0]), level_data(level[1])};
        send_to_level_panels(m, 3);
    } else if (index == 2) {
        const uint8_t m[] = {0x06, level_data(level[2])};
        send_to_level_panels(m, 2);
    } else if (index == 3) {
        const uint8_t m[] = {0x08, level_data(level[3])};
        send_to_level_panels(m, 2);
    }
}

void send_panel_display_levels() {
    const uint8_t* level = hw().front.display_level;
    const uint8_t desk[] = {0x05, level_data(level[0]), level_data(level[1])}, backlight[] = {0x06, level_data(level[2])},
                  leds[] = {0x08, level_data(level[3])};
    send_to_level_panels(desk, 3);
    send_to_level_panels(backlight, 2);
    send_to_level_panels(leds, 2);
}

void send_panel_reset() {
    const uint8_t m[] = {0x09};
    // The on-screen panel is reset with the front panel, so its lamps start dark alike.
    hand_bytes_to_link(H::write_emulated_panel, 0, m, 1);
    send_to_front_panel(m, 1);
}

void set_halvard_lamp(uint32_t button, uint32_t group, uint32_t state) {
    uint32_t lamp = 0;
    switch (group) {
        case 0: lamp = button < 15 ? button : button + 45; break;
        case 1: lamp = button + 30; break;
        case 2: lamp = button + 15; break;
        case 3: lamp = button + 45; break;
        case 4: lamp = 75; break;
        case 5: lamp = 76; break;
        default: return;
    }
    if ((group >= 1 && group <= 3 && button > 14) || lamp >= wing_lamps || state > 7) return;
    if (halvard_lamp[lamp] == state) return;
    send_halvard_lamp(lamp, shutting_down() ? 0 : state);
}

void clear_halvard_lamp_cache() {
    std::memset(halvard_lamp, 0, sizeof halvard_lamp);
    std::memset(onscreen_wing_lamp, 0, sizeof onscreen_wing_lamp);
}

const uint8_t* builtin_wing_lamp_states() { return halvard_lamp; }

const uint8_t* onscreen_wing_lamp_states() { return onscreen_wing_lamp; }

void set_builtin_wing_lamp(uint32_t lamp, uint32_t state) {
    if (lamp >= wing_lamps || state > 7 || halvard_lamp[lamp] == state) return;
    send_halvard_lamp(lamp, shutting_down() ? 0 : state);
}

void set_wing_lamp(uint32_t wing, uint32_t lamp, uint32_t state) {
    if (wing >= panel_wing_count || lamp >= wing_lamps || state > 7) return;
    WingRecord& w = hw().wings[wing];
    if (w.lamp[lamp] == state) return;
    w.lamp[lamp] = uint8_t(state);
    // In Halvard mode every wing's lamps are drawn on the on-screen panel.
    if (halvard_mode()) onscreen_wing_lamp[lamp] = uint8_t(shutting_down() ? 0 : state);
    int row = wing_row(wing);
    uint32_t sent_lamp = lamp;
    if (wing_setup_word[wing] & 0x80) {   // a Wexley Top: the Wexley Wing below carries it
        sent_lamp += 64;
        if (wing > 0) row = wing_present(wing - 1) ? wing_row(wing - 1) : -1;
    } else if (!wing_present(wing)) {
        return;
    }
    if (row < 0 || sent_lamp >= wing_lamps + 64) return;
    const uint16_t type = hw().rows[row].device_type;
    const uint8_t code = type == panel_kw812b || type == panel_kw812b_external ? 0x07 : 0x37;
    const uint8_t m[] = {code, 0x82, data(sent_lamp), data(shutting_down() ? 0 : state)};
    send_row(row, m, 4);
}

namespace {

constexpr uint32_t no_lamp = 0xffff;

enum class WingLampLayout { none, normal, halvard, wexley_top };

WingLampLayout wing_lamp_layout(uint32_t wing) {
    const uint32_t word = wing_setup_word[wing];
    if (word & 0x10) return WingLampLayout::none;   // remote panels
    if (word & 0x80) {
        const bool below = wing > 0 && wing_present(wing - 1) && (wing_setup_word[wing - 1] & 0x40);
        return below ? WingLampLayout::wexley_top : WingLampLayout::none;
    }
    if (word & 0x1000) {
        const bool below = wing > 0 && wing_present(wing - 1) && (wing_setup_word[wing - 1] & 0x800);
        return below ? WingLampLayout::normal : WingLampLayout::none;
    }
    if (halvard_mode()) {
        const bool own_section = wing == 0 && setup_value(opt_console_mode) != 2;
        return own_section || (word & 0x800) ? WingLampLayout::halvard : WingLampLayout::normal;
    }
    if (!wing_present(wing)) return WingLampLayout::none;
    return (word & 0x800) ? WingLampLayout::halvard : WingLampLayout::normal;
}

uint32_t wing_button_lamp_number(uint32_t wing, WingLampLayout layout, uint32_t b, uint32_t f) {
    switch (layout) {
    case WingLampLayout::halvard:
        if (f == 0) return b < 15 ? b : (b + 45 <= 118 ? b + 45 : no_lamp);
        if (f >= 1 && f <= 3 && b > 14) return no_lamp;
        if (f == 1) return b + 30;
        if (f == 2) return b + 15;
        if (f == 3) return b + 45;
        return f == 4 ? 75 : f == 5 ? 76 : no_lamp;
    case WingLampLayout::normal:
        if (f == 0) return b < 12 ? b : b + 12;
        // The GO lamps of buttons 12 and up exist on the 76-lamp wings alone.
        if (f == 1) return b < 12 ? b + 12 : (wing_detected_state[wing] & 0x10) ? b + 52 : no_lamp;
        if (f == 3) return b < 12 ? b + 48 : b + 24;
        return no_lamp;
    case WingLampLayout::wexley_top:
        if (f == 0) return b < 12 ? b : b + 14;
        if (f == 3) return b < 12 ? b + 12 : b + 26;
        return no_lamp;
    case WingLampLayout::none: return no_lamp;
    }
    return no_lamp;
}

}  // namespace

void set_wing_button_lamp(uint32_t wing, uint32_t button, uint32_t function, uint32_t state) {
    if (wing >= panel_wing_count || state > 7) return;
    if (wing == 0 && button <= 3 && remote_panel_copy_on()) {
        static const uint32_t offset[] = {0, 8, 4, 12};
        const uint32_t index = function <= 3 ? button + offset[function] : 0;
        const uint32_t shown = state == 2 && function >= 1 && function <= 3 ? 1 : state;
        call_hook(H::remote_panel_set_lamp, 0, int(index), int(shown));
    }
    const WingLampLayout layout = wing_lamp_layout(wing);
    const uint32_t lamp = wing_button_lamp_number(wing, layout, button, function);
    if (lamp == no_lamp) return;
    // The normal and Wexley Top lamps 0-75 take every state but 3, those above none.
    if (layout != WingLampLayout::halvard && (lamp >= 76 || state == 3)) return;
    set_wing_lamp(wing, lamp, state);
}

void set_wing_rgb(uint32_t wing, uint32_t index, uint32_t rgb) {
    if (!wing_present(wing) || index >= 32) return;
    uint32_t& cached = hw().wings[wing].rgb[index];
    if (cached == rgb) return;
    cached = rgb;
    const uint32_t sent = shutting_down() ? 0 : rgb;
    const uint8_t m[] = {0x14, data(index), data(sent >> 17), data(sent >> 9), data(sent >> 1)};
    send_row(wing_row(wing), m, 5);
    if (hw().debug_options & debug_trace_lamps) log_trace(19, index, rgb, wing + 0x8001);
}

void set_wing_rgb_if_free(uint32_t wing, uint32_t index, uint32_t rgb) {
    if (!rgb_test_on) set_wing_rgb(wing, index, rgb);
}

namespace {

// A key colour's five bits a colour spread over the LED's eight.
uint32_t key_colour_rgb(uint32_t colour) {
    auto full = [colour](int shift) { return ((colour >> shift) & 0x1f) * 255 / 31 << shift; };
    return full(16) | full(8) | full(0);
}

}  // namespace

void set_wing_key_colour(uint32_t wing, uint32_t key, uint32_t colour) {
    set_wing_rgb_if_free(wing, key, key_colour_rgb(colour));
}

void set_panel_key_colour(uint32_t key, uint32_t colour) { set_front_panel_rgb_if_present(key, key_colour_rgb(colour)); }

void set_wing_display_level(uint32_t wing, uint32_t index, uint32_t value) {
    if (wing >= panel_wing_count || index > 4) return;
    uint8_t* level = hw().wings[wing].display_level;
    level[index] = uint8_t(value);
    if (!wing_present(wing)) return;
    const int row = wing_row(wing);
    if (index <= 1) {
        const uint8_t a[] = {0x35, level_data(level[0]), level_data(level[0])}, b[] = {0x34, level_data(level[0]), level_data(level[1])};
        send_row(row, a, 3);
        send_row(row, b, 3);
        return;
    }
    static const uint8_t codes[] = {0, 0, 0x36, 0x38, 0x3b};
    const uint8_t m[] = {codes[index], level_data(level[index])};
    send_row(row, m, 2);
}

void send_wing_display_levels(uint32_t wing) {
    if (!wing_present(wing)) return;
    const uint8_t* level = hw().wings[wing].display_level;
    const int row = wing_row(wing);
    const uint8_t a[] = {0x35, data(level[0]), data(level[0])}, b[] = {0x34, data(level[0]), data(level[1])},
                  c[] = {0x36, data(level[2])}, d[] = {0x3b, data(level[4])};
    send_row(row, a, 3);
    send_row(row, b, 3);
    send_row(row, c, 2);
    send_row(row, d, 2);
}

void set_wing_lcd_full(uint32_t wing) {
    if (!wing_present(wing)) return;
    const int row = wing_row(wing);
    const uint8_t brightness[] = {0x36, level_data(255)}, contrast[] = {0x3b, level_data(255)};
    send_row(row, brightness, 2);
    send_row(row, contrast, 2);
}

void legend_cells(const char* text, uint8_t (&cells)[12]) {
    size_t length = std::strlen(text);
    if (length > 12) length = 12;
    size_t cell = 0;
    for (size_t i = 0; i < length && cell < 12; ++i) {
        if (text[i] == ' ' && cell <= 4 && length - i - 1 <= 7) {
            // A short second word starts the second line of six cells.
            while (cell < 6) cells[cell++] = 0xa0;
            continue;
        }
        cells[cell++] = uint8_t(0x80 | (uint8_t(text[i]) & 0x7f));
    }
    while (cell < 12) cells[cell++] = 0xa0;
}

void set_wing_encoder_legend(uint32_t wing, uint32_t encoder, const char* text, uint16_t flag) {
    if (wing >= panel_wing_count || encoder >= 24 || !text) return;
    char cut[13];
    std::snprintf(cut, sizeof cut, "%s", text);
    apply_text_case_option(cut);
    const uint32_t word = wing_setup_word[wing];
    // A wing of remote panels: four legends on each of its six panels.
    auto to_remote_panel = [&](uint32_t panel) {
        HookArgs a;
        a.a = int(panel), a.b = int(encoder & 3), a.c = flag, a.text = cut;
        call_hook(H::remote_panel_set_legend, a);
    };
    if (word & 0x10) return to_remote_panel(wing * 6 + encoder / 4);
    if (wing == 0 && encoder < 4 && remote_panel_copy_on()) {
        to_remote_panel(0);
        if (word & 0x80) return;
    }
    int row = -1;
    uint32_t code = encoder;
    if (word & 0x80) {
        if (wing == 0 || !wing_present(wing - 1) || !(wing_setup_word[wing - 1] & 0x40)) return;
        row = wing_row(wing - 1);
        code = encoder + 24;
    } else {
        if (!wing_present(wing)) return;
        row = wing_row(wing);
    }
    WingRecord& w = hw().wings[wing];
    if (!std::strcmp(w.legend_text[encoder], cut) && w.legend_flag[encoder] == flag) return;
    std::memcpy(w.legend_text[encoder], cut, sizeof cut);
    w.legend_flag[encoder] = flag;
    send_legend(row, code, cut, flag);
}

void send_wing_clear(uint32_t wing) {
    const uint8_t m[] = {0x39};
    if (wing < panel_wing_count) send_row(wing_row(wing), m, 1);
}

void send_wing_init(uint32_t wing) {
    const uint8_t a[] = {0x3d}, b[] = {0x3e};
    if (wing >= panel_wing_count) return;
    send_row(wing_row(wing), a, 1);
    send_row(wing_row(wing), b, 1);
}

void show_lamp_test_pattern(uint32_t v) {
    if (v > 10) return;
    PanelHardware& p = hw();
    p.lamp_test_pattern = uint8_t(v);
    if (front_present())
        for (uint32_t key = 0; key < front_lamps; ++key) {
            const uint32_t s = v == 0 ? p.front.key_lamp[key] : v == 8 ? 0 : v == 9 ? 4 : v == 10 ? 5 : v;
            const uint8_t m[] = {0x07, 0x82, data(key), data(s)};
            send_to_front_panel(m, 4);
        }
    for (uint32_t wing = 0; wing < panel_wing_count; ++wing) set_all_wing_lamps(wing, v);
    p.lamp_test_shown_at = (v >= 1 && v <= 7) ? current_engine_tick() | 1 : 0;
}

void set_all_wing_lamps(uint32_t wing, uint32_t v) {
    if (!wing_present(wing)) return;
    const bool halvard_wing0 = wing == 0 && halvard_mode();
    uint32_t count = wing_lamps;
    if ((wing_setup_word[wing] & 0x800) || halvard_wing0) count = 80;
    else if (wing_detected_state[wing] & 0x10) count = 76;
    const bool own_section = halvard_wing0 && setup_value(opt_console_mode) != 2;   // not "Ostrel as Cv223"
    const uint8_t code = own_section || (wing_detected_state[wing] & 0x40) ? 0x07 : 0x37;
    for (uint32_t lamp = 0; lamp < count; ++lamp) {
        const uint32_t s = v == 0 ? hw().wings[wing].lamp[lamp] : v == 8 ? 0 : v;
        const uint8_t m[] = {code, 0x82, data(lamp), data(s)};
        send_row(wing_row(wing), m, 4);
    }
}

void set_all_rgb(uint32_t rgb) {
    rgb_test_on = rgb != 0;
    const uint8_t r = data(rgb >> 17), g = data(rgb >> 9), b = data(rgb >> 1);
    if (front_present())
        for (uint32_t index = 0; index <= 10; ++index) {
            const uint8_t m[] = {0x14, data(index), r, g, b};
            send_to_front_panel(m, 5);
        }
    for (uint32_t wing = 0; wing < panel_wing_count; ++wing) {
        if ((wing != 0 && !(wing_setup_word[wing] & 0x800)) || !wing_present(wing)) continue;
        for (uint32_t index = 0; index < 32; ++index) {
            const uint8_t m[] = {0x14, data(index), r, g, b};
            send_row(wing_row(wing), m, 5);
        }
    }
}


void send_midi_to_modules(const uint8_t* bytes, int n) {
    if (setup_value(opt_midi_out_type) == 0 || n <= 0 || !bytes) return;
    // The length byte holds twice the count in seven bits: a longer block goes in several messages.
    constexpr int most_per_message = 63;
    for (int first = 0; first < n; first += most_per_message) {
        const int k = std::min(n - first, most_per_message);
        uint8_t m[2 + 2 * most_per_message] = {0x67, uint8_t(0x80 | (2 * k))};
        for (int i = 0; i < k; ++i) {
            m[2 + 2 * i] = uint8_t(0x80 | (bytes[first + i] & 0x0f));
            m[3 + 2 * i] = uint8_t(0x80 | (bytes[first + i] >> 4));
        }
        for (const ModuleSlot& s : hw().midi_modules)
            if (s.in_use) send_row(s.row, m, 2 + 2 * k);
    }
}

void enable_audio_modules() {
    const uint8_t m[] = {0x19, 0x81};
    for (const ModuleSlot& s : hw().audio_modules)
        if (s.in_use) send_to_panel_device(s.row, m, 2);
}

void enable_front_panel_audio() {
    const uint32_t input = setup_value(opt_audio_input);
    const FrontPanelState& f = hw().front;
    // 0 is no audio input, 5 the PC's sound card: neither comes through the panel.
    if (!front_present() || !f.on_usb || input == 0 || input == 5) return;
    if (f.kind != 4 && f.kind != 5 && f.kind != 7) return;
    const uint8_t m[] = {0x19, 0x81};
    send_to_panel_device(f.row, m, 2);
}

namespace {

constexpr uint32_t generation_ltc = 1, generation_midi = 2;

uint8_t timecode_frame_byte() {
    static const uint8_t frame_bytes[] = {0x84, 0x80, 0x82, 0x86};   // EBU 25, SMPTE 30, NTSC 30, Film 24
    const uint32_t frame = setup_value(opt_frame_type);
    return frame_bytes[frame < 4 ? frame : 0];
}

}  // namespace

void send_timecode_to_modules(bool running, bool with_time, uint32_t time) {
    const uint32_t generation = setup_value(opt_timecode_generation);
    const bool generating = generation == generation_ltc || generation == generation_midi;
    for (const ModuleSlot& s : hw().midi_modules) {
        if (!s.in_use) continue;
        if (with_time) {
            uint8_t m[8] = {0x64, uint8_t(generation == generation_midi ? 0x84 : 0x80), timecode_frame_byte(), 0x80};
            uint32_t rest = time;
            for (int pair = 0; pair < 4; ++pair, rest /= 100)
                m[4 + pair] = uint8_t(0x80 | ((rest % 100) / 10) << 4 | (rest % 10));
            send_row(s.row, m, 8);
        }
        const uint8_t run[] = {0x65, uint8_t(generating && running ? 0x81 : 0x80)};
        send_row(s.row, run, 2);
    }
}

void send_timecode_settings_to_modules() {
    static bool midi_input_on = false;
    const uint32_t generation = setup_value(opt_timecode_generation), decode = setup_value(opt_timecode_decode);
    const uint32_t midi_in = setup_value(opt_midi_in_type);
    const uint8_t frame_byte = timecode_frame_byte();
    bool switched_off = false;
    for (const ModuleSlot& s : hw().midi_modules) {
        if (!s.in_use) continue;
        auto send = [&](std::initializer_list<uint8_t> bytes) { send_row(s.row, bytes.begin(), int(bytes.size())); };
        if (generation != 1 && generation != 2) send({0x65, 0x80});
        send({0x60, uint8_t(decode == 1 ? 0x84 : 0x80), frame_byte});
        send({0x61, uint8_t(decode == 0 || decode == 1 ? 0x81 : 0x80)});
        if (midi_in != 0) {
            // "Any chan" (1) or "Requested chan only".
            send({0x62, uint8_t(midi_in == 1 ? 0x80 : data(setup_value(opt_midi_in_chan))), 0x80});
            send({0x63, 0x81});
            midi_input_on = true;
        } else if (midi_input_on) {
            send({0x63, 0x80});
            switched_off = true;
        }
    }
    if (switched_off) midi_input_on = false;
}

void clear_lamp_caches() {
    PanelHardware& p = hw();
    for (WingRecord& w : p.wings) {
        std::memset(w.lamp, 0, sizeof w.lamp);
        std::memset(w.legend_flag, 0, sizeof w.legend_flag);
        std::memset(w.fader_seen, 0, sizeof w.fader_seen);
        std::memset(w.rgb, 0, sizeof w.rgb);
    }
    std::memset(p.front.rgb, 0, sizeof p.front.rgb);
    clear_halvard_lamp_cache();
    rgb_test_on = false;
}
