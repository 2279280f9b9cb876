#include "apps/corvane-console/hardware_wiring.h"

#include "core/input/panel_devices.h"
#include "core/input/panel_lamps.h"
#include "core/input/subsystem_hooks.h"
#include "core/output/ftdi_wing_io.h"
#include "core/output/wing_dmx.h"
#include "core/output/hardware_scan.h"
#include "core/output/remote_transport.h"
#include "core/output/serial_ports.h"
#include "core/output/usb_interface_senders.h"

namespace {

const uint8_t* bytes_of(const HookArgs& a) { return reinterpret_cast<const uint8_t*>(a.text); }
uint8_t* room_of(const HookArgs& a) { return reinterpret_cast<uint8_t*>(a.out); }
int length_of(const HookArgs& a) { return a.out_size > 0xffff ? 0xffff : int(a.out_size); }

// The panel rows' bytes go through the FTDI slots and the front panel's serial link; the panel
// operations the shell reaches by hook are those of its panel code.
void connect_panel_links() {
    using H = SubsystemHook;
    set_subsystem_hook(H::search_usb_devices, [](const HookArgs& a) { return search_panel_devices(a.a != 0); });
    set_subsystem_hook(H::write_usb_device, [](const HookArgs& a) {
        return a.text ? ftdi_wing_write(a.a, bytes_of(a), size_t(length_of(a))) : 0;
    });
    set_subsystem_hook(H::read_usb_device, [](const HookArgs& a) {
        return a.out ? ftdi_wing_read(a.a, room_of(a), size_t(length_of(a))) : 0;
    });
    set_subsystem_hook(H::rewrite_usb_device, [](const HookArgs& a) { return ftdi_rewrite_pending(a.a); });
    set_subsystem_hook(H::write_usb_firmware, [](const HookArgs& a) {
        return a.text ? ftdi_write_firmware(a.a, bytes_of(a), uint16_t(length_of(a))) : 0;
    });
    set_subsystem_hook(H::close_usb_device, [](const HookArgs& a) { return ftdi_close_device(a.a); });
    set_subsystem_hook(H::write_front_panel_link, [](const HookArgs& a) {
        return a.text ? board_serial_write(a.text, length_of(a)) : 0;
    });
    set_subsystem_hook(H::read_front_panel_link, [](const HookArgs& a) {
        return a.out ? board_serial_read(a.out, length_of(a)) : 0;
    });
    set_subsystem_hook(H::first_universe_on_ftdi_interface, [](const HookArgs&) {
        return first_universe_on_ftdi_interface() ? 1 : 0;
    });
    set_subsystem_hook(H::set_key_lamp, [](const HookArgs& a) {
        return a.a >= 0 && a.b >= 0 ? set_front_panel_key_lamp(uint32_t(a.a), uint32_t(a.b)) : 0;
    });
    set_subsystem_hook(H::set_front_panel_lamp_direct, [](const HookArgs& a) {
        return set_front_panel_lamp_direct(uint32_t(a.a), uint32_t(a.b)), 1;
    });
    set_subsystem_hook(H::resend_key_lamps, [](const HookArgs& a) { return resend_key_lamps(a.a != 0), 1; });
    set_subsystem_hook(H::set_panel_display_level, [](const HookArgs& a) {
        return set_panel_display_level(uint32_t(a.a), uint32_t(a.b)), 1;
    });
    set_subsystem_hook(H::set_wing_display_level, [](const HookArgs& a) {
        return set_wing_display_level(uint32_t(a.a), uint32_t(a.b), uint32_t(a.c)), 1;
    });
    set_subsystem_hook(H::send_panel_reset, [](const HookArgs&) { return send_panel_reset(), 1; });
    set_subsystem_hook(H::send_wing_clear, [](const HookArgs& a) { return send_wing_clear(uint32_t(a.a)), 1; });
    set_subsystem_hook(H::send_wing_init, [](const HookArgs& a) { return send_wing_init(uint32_t(a.a)), 1; });
    set_subsystem_hook(H::send_timecode_settings_to_modules, [](const HookArgs&) {
        return send_timecode_settings_to_modules(), 1;
    });
    set_subsystem_hook(H::send_timecode_to_modules, [](const HookArgs& a) {
        return send_timecode_to_modules(a.a != 0, a.b != 0, uint32_t(a.c)), 1;
    });
    set_subsystem_hook(H::set_keepalive_holdoff, [](const HookArgs& a) {
        return set_keepalive_holdoff(a.a > 0 ? uint32_t(a.a) : 0), 1;
    });
    // All panel work runs in the base task: there is no panel thread to stop.
    set_subsystem_hook(H::stop_panel_thread, [](const HookArgs&) { return 0; });
}

}  // namespace

void connect_hardware_to_console() {
    using H = SubsystemHook;
    install_usb_interface_senders();
    install_panel_ports_sender();
    set_subsystem_hook(H::init_panel_hardware, [](const HookArgs&) {
        log_hardware_devices();
        read_enttec_marker();
        start_board_serial_link();
        init_panel_hardware();
        log_panel_devices();
        return 0;
    });
    connect_panel_links();
    set_subsystem_hook(H::open_serial_port, [](const HookArgs& a) { return open_serial_port(a.a); });
    // The bytes come as the call's text, their count in out_size.
    set_subsystem_hook(H::inject_serial_bytes, [](const HookArgs& a) {
        return a.text ? inject_serial_input(a.text, a.out_size) : 0;
    });
    set_subsystem_hook(H::open_remote_udp_port, [](const HookArgs&) { return open_remote_udp_port(); });
}
