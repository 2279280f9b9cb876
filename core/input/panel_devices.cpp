#include "core/input/panel_devices.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "core/input/base_task.h"
#include "core/input/console_log.h"
#include "core/input/console_services.h"
#include "core/input/engine_tick_source.h"
#include "core/input/input_events.h"
#include "core/input/key_sources.h"
#include "core/input/panel_encoders.h"
#include "core/input/panel_firmware.h"
#include "core/input/panel_lamps.h"
#include "core/input/panel_messages.h"
#include "core/input/panel_wings.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/services/data_paths.h"

PanelHardware panel_hardware;

namespace {

using H = SubsystemHook;

constexpr double ticks_per_second = 33.3333;
constexpr uint32_t audio_none = 0, audio_sound_card = 5;

PanelHardware& hw() { return panel_hardware; }
uint32_t now() { return current_engine_tick(); }
bool valid_row(int row) { return row >= 0 && row < panel_row_count; }
uint32_t wings_option() { return setup_value(opt_wings_and_interfaces); }

// The panel firmware wants a short gap between a start byte and the enable mask.
void pause_a_millisecond() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

void send_bytes(int row, std::initializer_list<uint8_t> bytes) {
    send_to_panel_device(row, bytes.begin(), int(bytes.size()));
}

bool audio_input_wanted() {
    const uint32_t a = setup_value(opt_audio_input);
    return a != audio_none && a != audio_sound_card;
}

bool marker_file_exists(const char* name) {
    FILE* f = std::fopen(data_path_utf8(name), "rbe");
    if (!f) return false;
    std::fclose(f);
    return true;
}

void take_module_slot(ModuleSlot (&slots)[4], int row, uint16_t mode, bool logged) {
    for (const ModuleSlot& s : slots)
        if (s.in_use && s.row == row) return;
    for (int i = 0; i < 4; ++i) {
        ModuleSlot& s = slots[i];
        if (s.in_use) continue;
        s = ModuleSlot{1, uint16_t(row), mode, now()};
        if (logged) {
            log_printf_plain("Opened Keldwyn USB module %i %i", i + 1, int(mode));
            hw().rows[row].first_dmx_write = true;
        }
        return;
    }
}

int leave_module_slot(ModuleSlot (&slots)[4], int row, bool logged) {
    for (int i = 0; i < 4; ++i) {
        ModuleSlot& s = slots[i];
        if (!s.in_use || s.row != row) continue;
        if (logged) {
            log_printf_plain("Closed Keldwyn USB module %i", i + 1);
            hw().rows[row].first_dmx_write = true;
        }
        s = ModuleSlot{};
        return 1;
    }
    return 0;
}

// Supervision of a present row once a second: a firmware step, or a start until it identifies.
// Any timecode or MIDI setting other than "None" ("Timecode decode" None is 2).
bool timecode_or_midi_in_use() {
    return setup_value(opt_timecode_generation) != 0 || setup_value(opt_timecode_decode) != 2 ||
           setup_value(opt_midi_out_type) != 0 || setup_value(opt_midi_in_type) != 0;
}

void supervise_present_row(int row) {
    PanelDeviceRow& r = hw().rows[row];
    if (r.firmware_state != 0) {
        step_panel_firmware_upgrade(row);
        return;
    }
    if (r.wing != panel_no_wing || r.device_type == panel_other_interface) return;
    if (!r.identity_received) start_panel_device(row);
    if (r.device_type == panel_midi_module) send_bytes(row, {0x68});
}

void check_keepalive(int row) {
    PanelDeviceRow& r = hw().rows[row];
    const uint32_t t = now();
    if (r.last_heard == 0 || double(t - r.last_heard) <= 5 * ticks_per_second) return;
    if (int32_t(t - hw().keepalive_holdoff_until) < 0) return;
    if (r.device_type >= panel_usb_module && r.device_type <= panel_audio_module) {
        close_panel_device(row, close_no_keepalive);
        r.last_heard = 0;
        return;
    }
    start_panel_device(row);
    r.last_heard = t;
}

// Slow encoders hand out their steps in units of 24 counts while a panel module with
// high-resolution encoders is connected: the flag follows the rows' device types.
void refresh_high_resolution_encoders() {
    bool found = false;
    for (const PanelDeviceRow& r : hw().rows)
        found = found || (r.present && (r.device_type == panel_kw812b_external || r.device_type == 80 ||
                                        r.device_type == 96));
    panel_high_resolution_encoders = found;
}

}  // namespace

bool wings_option_serial_driver() { return (wings_option() & 0x04) != 0; }

void stop_panel_thread() {}

void panel_device_opened(int row, uint16_t device_type) {
    if (row < 0 || row >= panel_search_rows) return;
    PanelDeviceRow& r = hw().rows[row];
    const PanelDeviceStats stats = r.stats;
    r = PanelDeviceRow{};
    r.stats = stats;
    r.present = true;
    r.device_type = device_type;
    r.opened_at = now();
    refresh_high_resolution_encoders();
}

void search_usb_devices() {
    if (wings_option_serial_driver()) return;
    call_hook(H::search_usb_devices, call_hook(H::first_universe_on_ftdi_interface));
}

void rescan_usb_devices() {
    for (int row = 0; row < panel_search_rows; ++row) {
        PanelDeviceRow& r = hw().rows[row];
        r.present = r.identity_received = false;
        r.wing = panel_no_wing;
    }
    bool any_fendral = false;
    for (uint32_t word : wing_setup_word) any_fendral = any_fendral || (word & 0x08);
    if (!any_fendral && wings_option() == 0) return;
    search_usb_devices();
}

void check_usb_panels() {
    PanelHardware& p = hw();
    p.pass_tick = now();
    bool searched = false;
    if (p.search_at_start) {
        // The first search can take a while; a long one is logged under its own step.
        begin_base_task("vosk_ser_search_usb");
        search_usb_devices();
        begin_base_task("uw check wings");
        searched = true;
    }
    drain_input_events();
    for (int row = 0; row < panel_row_count; ++row) {
        PanelDeviceRow& r = p.rows[row];
        const bool due = double(p.pass_tick - r.supervised_at) > ticks_per_second || p.search_at_start;
        if (!r.present) {
            if (!due) continue;
            r.supervised_at = p.pass_tick;
            if (!searched) {
                search_usb_devices();
                searched = true;
            }
            continue;
        }
        if (!due) continue;
        r.supervised_at = p.pass_tick;
        supervise_present_row(row);
    }
    for (int row = 0; row < panel_row_count; ++row) {
        PanelDeviceRow& r = p.rows[row];
        if (!r.present || r.firmware_state != 0) continue;
        flush_panel_device_writes(row);
        poll_panel_device(row);
        if (!r.present) continue;
        check_keepalive(row);
        if (r.present && r.device_type == panel_named_wing && double(now() - r.opened_at) > 3 * ticks_per_second &&
            call_hook(H::first_universe_on_ftdi_interface))
            r.device_type = panel_other_interface;
    }
    p.search_at_start = false;
    // A lamp test pattern goes back to the lamps' states after five seconds, unless the marker
    // file "noledtimeout" keeps it up.
    // The stamp is the tick made odd, so it can lie one tick ahead of now: that is no wrap.
    if (p.lamp_test_shown_at && double(int32_t(now() - p.lamp_test_shown_at)) > 5 * ticks_per_second) {
        if (marker_file_exists("noledtimeout")) p.lamp_test_shown_at = 0;
        else show_lamp_test_pattern(0);
    }
    drain_input_events();
}

bool panel_row_served(int row) {
    if (!valid_row(row)) return false;
    const PanelDeviceRow& r = hw().rows[row];
    if (!r.present) return false;
    if (r.wing != panel_no_wing)
        return wings_option() != 0 || (r.wing < panel_wing_count && (wing_setup_word[r.wing] & 0x08));
    if (r.device_type == panel_front) return wings_option() != 0;
    return r.device_type != panel_other_interface;
}

int start_panel_device(int row) {
    if (!valid_row(row) || !hw().rows[row].present) return 0;
    PanelDeviceRow& r = hw().rows[row];
    pause_a_millisecond();
    const uint8_t start[] = {0x02};
    int sent = send_to_panel_device(row, start, 1);
    pause_a_millisecond();
    const bool module = r.device_type == panel_midi_module || r.device_type == panel_audio_module;
    const uint8_t mask[] = {0x03, uint8_t(module ? 0xff : 0xaf), uint8_t(module ? 0xff : 0xcf)};
    sent = send_to_panel_device(row, mask, 3) && sent;
    pause_a_millisecond();
    r.supervised_at = now();
    if (!sent) {
        close_panel_device(row, close_start_failed);
        return 0;
    }
    return 1;
}

int send_to_panel_device(int row, const uint8_t* bytes, int length) {
    if (!valid_row(row) || length <= 0) return 0;
    const PanelDeviceRow& r = hw().rows[row];
    if (!r.present || r.firmware_state != 0 || !panel_row_served(row)) return 0;
    return hand_bytes_to_link(H::write_usb_device, row, bytes, length) ? 1 : 0;
}

int send_to_front_panel(const uint8_t* bytes, int length) {
    if (length <= 0) return 0;
    const int written = hand_bytes_to_link(H::write_front_panel_link, 0, bytes, length);
    const FrontPanelState& f = hw().front;
    if (wings_option() == 0 || !f.on_usb) return written;
    if (f.kind == 1 && bytes[0] == 0x07 && length >= 3) {
        const uint8_t key = bytes[2] & 0x7f;
        if (key == 51) return written;
        if (key >= 39 && key <= 48) {
            uint8_t moved[4] = {bytes[0], bytes[1], uint8_t((key - 1) | 0x80), length > 3 ? bytes[3] : uint8_t(0x80)};
            send_to_panel_device(f.row, moved, length < 4 ? length : 4);
            return written;
        }
    }
    send_to_panel_device(f.row, bytes, length);
    return written;
}

int read_panel_device(int row, uint8_t* buffer, int max) {
    if (!valid_row(row) || max <= 0) return 0;
    const PanelDeviceRow& r = hw().rows[row];
    if (!r.present) return 0;
    if (r.device_type != panel_other_interface && !panel_row_served(row)) return 0;
    HookArgs a;
    a.a = row;
    a.out = reinterpret_cast<char*>(buffer);
    a.out_size = size_t(max);
    const int n = call_hook(H::read_usb_device, a);
    return n > 0 ? n : 0;
}

int flush_panel_device_writes(int row) {
    if (!valid_row(row)) return 0;
    const PanelDeviceRow& r = hw().rows[row];
    if (!r.present || r.firmware_state != 0) return 0;
    return call_hook(H::rewrite_usb_device, row) ? 1 : 0;
}

int close_panel_device(int row, uint16_t reason) {
    if (!valid_row(row)) return 0;
    PanelHardware& p = hw();
    PanelDeviceRow& r = p.rows[row];
    r.present = r.identity_received = false;
    r.opened_at = 0;
    r.first_dmx_write = true;
    release_panel_firmware(row);
    if (r.wing == panel_no_wing) {
        switch (r.device_type) {
            case panel_front:
            case panel_front_with_module:
            case panel_kw812a: p.front.on_usb = false; break;
            case panel_kw812e: p.kw812e_row = -1; break;
            case panel_halvard_wing:
                p.halvard_wing_row = -1;
                close_usb_module(row);
                call_hook(H::open_halvard_wing_window, 0);   // 0: the wing's window goes
                break;
            case panel_usb_module: close_usb_module(row); break;
            case panel_midi_module:
                leave_module_slot(p.midi_modules, row, false);
                p.timecode_module_row = -1;
                break;
            case panel_audio_module: leave_module_slot(p.audio_modules, row, false); break;
            default: break;
        }
    } else if (r.wing < panel_wing_count) {
        wing_detected_state[r.wing] &= ~1u;
        p.wings[r.wing].version = 0;
    }
    r.wing = panel_no_wing;
    update_wing_fitted_flags();
    call_hook(H::close_usb_device, row);
    r.device_type = 0;
    refresh_high_resolution_encoders();
    r.wing_switch = 0;
    r.expected_length = panel_message_capacity;
    r.received_length = 0;
    r.identity = r.identity_version = 0;
    r.description[0] = r.name[0] = r.serial[0] = 0;
    ++r.stats.closes;
    r.stats.last_close_reason = reason;
    log_trace(14, 2, uint32_t(row), reason);
    return 1;
}

void start_usb_front_panel(int row, uint32_t kind) {
    FrontPanelState& f = hw().front;
    f.on_usb = true;
    f.row = uint16_t(row);
    f.kind = kind;
    f.flags |= 1;
    f.identified_at = now();
    f.gm_zero_pending = true;
    std::memset(f.key_lamp, 0, sizeof f.key_lamp);
    std::memset(f.fader_seen, 0, sizeof f.fader_seen);
    send_bytes(row, {0x03, 0xaf, 0xcf});
    send_bytes(row, {0x0a, 0x80});
    send_bytes(row, {0x3a, 0x80});
    send_bytes(row, {0x09});
    const bool module_panel = hw().rows[row].device_type == panel_front_with_module;
    if (kind == 5 && !module_panel && audio_input_wanted()) send_bytes(row, {0x19, 0x81});
    send_panel_display_levels();
    if (module_panel && audio_input_wanted()) send_bytes(row, {0x19, 0x81});
    send_bytes(row, {0x1c});
    if (kind == 5 || module_panel) send_bytes(row, {0x31});
    update_wing_fitted_flags();
    // A panel plugged in mid-show has dark playback lamps and blank legends until they are sent.
    call_hook(H::mark_playbacks_dirty);
}

void identify_panel_device(int row) {
    if (!valid_row(row) || !hw().rows[row].present) return;
    PanelDeviceRow& r = hw().rows[row];
    const uint8_t i = r.identity & 0x7f;
    log_trace(14, 3, uint32_t(row), i);
    auto module = [&](uint16_t type) {
        r.device_type = type;
        r.wing = panel_no_wing;
    };
    if ((i >= 0x10 && i <= 0x17) || (i >= 0x50 && i <= 0x67)) {
        module(panel_front);
        start_usb_front_panel(row, i <= 0x12 ? 1 : i <= 0x17 ? 5 : i <= 0x5f ? 2 : 3);
    } else if ((i >= 0x30 && i <= 0x3f) || (i >= 0x08 && i <= 0x0f)) {
        module(panel_usb_module);
        open_usb_module(row, i >= 0x30 ? 2 : 4);
        send_bytes(row, {0x03, 0xaf, 0xcf});
    } else if (i >= 0x68 && i <= 0x6f) {
        module(panel_front_with_module);
        open_usb_module(row, 4);
        start_usb_front_panel(row, 4);
        if (timecode_or_midi_in_use()) send_timecode_settings_to_modules();
    } else if (i == 0x49) {
        module(panel_audio_module);
        open_audio_module(row);
        send_bytes(row, {0x03, 0xff, 0xff});
        enable_audio_modules();
    } else if (i >= 0x40 && i <= 0x4f) {
        module(panel_midi_module);
        open_midi_module(row);
        send_bytes(row, {0x03, 0xff, 0xff});
        send_timecode_settings_to_modules();
    } else if (i == 0x7f && (r.identity_version & 0x7f) == 0x7f) {
        r.device_type = panel_named_wing;
        r.firmware_state = 9;
    } else {
        r.device_type = panel_wing;
        if (!assign_wing(row, i)) close_panel_device(row, close_no_wing);
        else start_wing_device(row, i);
    }
}

int identify_by_description(int row) {
    if (!valid_row(row)) return 0;
    PanelHardware& p = hw();
    PanelDeviceRow& r = p.rows[row];
    const char* code = std::strstr(r.description, "KW812");
    const char letter = code ? code[5] : 0;
    const bool external = std::strstr(r.description, "ExternalWi") != nullptr;
    const char* halvard = std::strstr(r.description, "KW847");
    if (code && letter == 'A') {
        r.device_type = panel_kw812a;
        FrontPanelState& f = p.front;
        f.on_usb = true;
        f.row = uint16_t(row);
        f.kind = 8;
        f.flags |= 1;
        f.identified_at = now();
        f.gm_zero_pending = true;
        std::memset(f.key_lamp, 0, sizeof f.key_lamp);
        f.fader_seen[10] = 0;
        std::memset(f.rgb, 0, sizeof f.rgb);
        send_bytes(row, {0x03, 0xaf, 0xcf});
        send_bytes(row, {0x0a, 0x80});
        send_bytes(row, {0x3a, 0x80});
        send_bytes(row, {0x09});
        send_panel_display_levels();
        update_wing_fitted_flags();
        call_hook(H::mark_playbacks_dirty);
    } else if (code && letter == 'B' && external) {
        r.device_type = panel_kw812b_external;
        if (!assign_external_wing(row)) {
            close_panel_device(row, close_no_wing);
            return 0;
        }
        start_kw812b_wing(row, r.wing);
    } else if (code && letter == 'B') {
        r.device_type = panel_kw812b;
        p.halvard_lamp_row = row;
        for (int f = 0; f <= 12; ++f)
            if (f != 10) p.front.fader_seen[f] = 0;
        clear_halvard_lamp_cache();
        // An Ostrel as Cv223 keeps its playback panel off wing 0.
        if (setup_value(opt_console_mode) != 2) {
            r.wing = 0;
            p.wings[0].row = uint16_t(row);
            start_kw812b_wing(row, 0);
        }
    } else if (code && letter == 'C') {
        r.device_type = panel_usb_module;
        open_usb_module(row, 4);
        send_bytes(row, {0x03, 0xaf, 0xcf});
    } else if (code && letter == 'E' && !external) {
        r.device_type = panel_kw812e;
        p.kw812e_row = row;
        send_bytes(row, {0x03, 0xaf, 0xcf});
        send_bytes(row, {0x09});
        send_panel_display_levels();
    } else if (halvard && (halvard[5] == 'A' || halvard[5] == 'F')) {
        r.device_type = panel_halvard_wing;
        p.halvard_wing_row = row;
        open_usb_module(row, 4);
        send_bytes(row, {0x03, 0xaf, 0xcf});
        send_panel_display_levels();
        call_hook(H::open_halvard_wing_window, 1);
    } else {
        return 0;
    }
    log_trace(14, 3, uint32_t(row), uint32_t(r.device_type) * 256);
    refresh_high_resolution_encoders();
    return 1;
}

void reset_panel_devices(bool close_all) {
    clear_lamp_caches();
    PanelHardware& p = hw();
    if (close_all) {
        for (int row = 0; row < panel_row_count; ++row)
            if (p.rows[row].present) close_panel_device(row, close_reset);
        p.front.on_usb = false;
        return;
    }
    for (int row = 0; row < panel_row_count; ++row) {
        if (!p.rows[row].present) continue;
        p.rows[row].first_dmx_write = true;
        start_panel_device(row);
    }
}

void reset_front_panel(bool hard) {
    static bool running = false;
    if (running) return;
    running = true;
    log_trace(22, 3, 0, 0);
    PanelHardware& p = hw();
    std::memset(p.front.key_lamp, 0, sizeof p.front.key_lamp);
    for (WingRecord& w : p.wings) std::memset(w.lamp, 0, sizeof w.lamp);
    clear_halvard_lamp_cache();
    for (uint32_t key = 0; key < 223; ++key)
        if (p.front.key_state[key] == 1) handle_board_key(key, 0, 0);
    for (uint32_t wing = 0; wing < panel_wing_count; ++wing)
        for (uint32_t key = 0; key < 131; ++key)
            if (p.wings[wing].key_state[key] == 1) handle_wing_key(wing, key, 0);
    std::memset(p.front.key_state, 0, sizeof p.front.key_state);
    for (WingRecord& w : p.wings) std::memset(w.key_state, 0, sizeof w.key_state);
    if (hard) {
        send_front_panel_hard_reset();
    } else {
        restart_front_panel_link();
        reset_panel_devices(true);
    }
    running = false;
}

void init_panel_hardware() {
    PanelHardware& p = hw();
    for (int row = 0; row < panel_row_count; ++row) release_panel_firmware(row);
    p = PanelHardware{};
    p.external_wing_override = marker_file_exists("ostrelwing");
    for (uint32_t& flags : wing_detected_state) flags = 0;
    reset_panel_message_state();
    clear_lamp_caches();
    refresh_high_resolution_encoders();
    restart_front_panel_link();
    rescan_usb_devices();
}

void open_usb_module(int row, uint16_t mode) { take_module_slot(hw().usb_modules, row, mode, true); }
int close_usb_module(int row) { return leave_module_slot(hw().usb_modules, row, true); }
void open_midi_module(int row) { take_module_slot(hw().midi_modules, row, 0, false); }
void open_audio_module(int row) { take_module_slot(hw().audio_modules, row, 0, false); }

bool console_hardware_present() { return false; }

bool panel_module_present() {
    if (hw().external_wing_override) return true;
    for (const PanelDeviceRow& r : hw().rows)
        if (r.present && r.device_type == panel_kw812b_external) return true;
    return false;
}

void front_panel_device_name(char* out, size_t size) {
    if (!size) return;
    const FrontPanelState& f = hw().front;
    const char* name = f.kind == 5 && f.row < panel_row_count ? hw().rows[f.row].name : "";
    std::snprintf(out, size, "%s", name);
}

void set_keepalive_holdoff(uint32_t seconds) {
    hw().keepalive_holdoff_until = now() + uint32_t(double(seconds ? seconds : 5) * ticks_per_second);
}

int hand_bytes_to_link(SubsystemHook hook, int row, const uint8_t* bytes, int length) {
    if (length <= 0) return 0;
    std::string text(reinterpret_cast<const char*>(bytes), size_t(length));
    HookArgs a;
    a.a = row;
    a.text = text.c_str();
    a.out_size = size_t(length);
    return call_hook(hook, a);
}

void clear_panel_hardware() {
    for (int row = 0; row < panel_row_count; ++row) release_panel_firmware(row);
    panel_hardware = PanelHardware{};
    for (uint32_t& flags : wing_detected_state) flags = 0;
    reset_panel_message_state();
    clear_lamp_caches();
    refresh_high_resolution_encoders();
}
