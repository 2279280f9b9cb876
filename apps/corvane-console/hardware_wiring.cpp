#include "apps/corvane-console/hardware_wiring.h"

#include "core/input/subsystem_hooks.h"
#include "core/output/hardware_scan.h"
#include "core/output/remote_transport.h"
#include "core/output/serial_ports.h"
#include "core/output/usb_interface_senders.h"

void connect_hardware_to_console() {
    using H = SubsystemHook;
    install_usb_interface_senders();
    set_subsystem_hook(H::init_panel_hardware, [](const HookArgs&) {
        log_hardware_devices();
        return 0;
    });
    set_subsystem_hook(H::open_serial_port, [](const HookArgs& a) { return open_serial_port(a.a); });
    // The bytes come as the call's text, their count in out_size.
    set_subsystem_hook(H::inject_serial_bytes, [](const HookArgs& a) {
        return a.text ? inject_serial_input(a.text, a.out_size) : 0;
    });
    set_subsystem_hook(H::open_remote_udp_port, [](const HookArgs&) { return open_remote_udp_port(); });
}
