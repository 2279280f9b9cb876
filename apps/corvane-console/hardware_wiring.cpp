#include "apps/corvane-console/hardware_wiring.h"

#include <iterator>

#include "console/setup/setup_window.h"
#include "console/shell/panel_input.h"
#include "console/windows/encoder_order.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_timecode.h"
#include "core/files/dmx_input_wings.h"
#include "core/files/settings_record.h"
#include "core/input/base_task.h"
#include "core/input/console_services.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/halvard_macro_keys.h"
#include "core/input/setup_options.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_lamps.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/board_emulation.h"
#include "core/output/artnet.h"
#include "core/output/ftdi_wing_io.h"
#include "core/output/wing_dmx.h"
#include "core/output/hardware_scan.h"
#include "core/output/polvane.h"
#include "core/output/remote_transport.h"
#include "core/output/scene_setter.h"
#include "core/output/serial_ports.h"
#include "core/output/universe_settings.h"
#include "core/output/usb_interface_senders.h"
#include "core/remote/remote_ports.h"

namespace {

const uint8_t* bytes_of(const HookArgs& a) { return reinterpret_cast<const uint8_t*>(a.text); }
uint8_t* room_of(const HookArgs& a) { return reinterpret_cast<uint8_t*>(a.out); }
int length_of(const HookArgs& a) { return a.out_size > 0xffff ? 0xffff : int(a.out_size); }
// A slot with neither an FTDI device nor a virtual port goes to the serial wing entries.
bool serial_wing_slot(int slot) {
    if (slot < 0 || slot >= ftdi_slot_count) return false;
    const FtdiSlot& s = ftdi_devices.slots[slot];
    return !s.handle && !s.virtual_port;
}

// The panel rows' bytes go through the FTDI slots and the front panel's serial link; the show's
// key lamps reach the front panel's lamps.
void connect_panel_links() {
    using H = SubsystemHook;
    set_subsystem_hook(H::search_usb_devices, [](const HookArgs& a) { return search_panel_devices(a.a != 0); });
    set_subsystem_hook(H::write_usb_device, [](const HookArgs& a) {
        if (!a.text) return 0;
        if (serial_wing_slot(a.a)) return serial_wing_write(a.a, bytes_of(a), size_t(length_of(a)));
        return ftdi_wing_write(a.a, bytes_of(a), size_t(length_of(a)));
    });
    set_subsystem_hook(H::read_usb_device, [](const HookArgs& a) {
        return a.out ? ftdi_wing_read(a.a, room_of(a), size_t(length_of(a))) : 0;
    });
    set_subsystem_hook(H::rewrite_usb_device, [](const HookArgs& a) { return ftdi_rewrite_pending(a.a); });
    set_subsystem_hook(H::write_usb_firmware, [](const HookArgs& a) {
        return a.text ? ftdi_write_firmware(a.a, bytes_of(a), uint16_t(length_of(a))) : 0;
    });
    // The slot's fields are reset whichever link served it.
    set_subsystem_hook(H::close_usb_device, [](const HookArgs& a) {
        if (serial_wing_slot(a.a)) serial_wing_close(a.a);
        return ftdi_close_device(a.a);
    });
    // The key lamps reach the board the on-screen panel plays whatever front panel is there.
    set_subsystem_hook(H::write_emulated_panel, [](const HookArgs& a) {
        return a.text ? emu_board_in_put(reinterpret_cast<const uint8_t*>(a.text), length_of(a)) : 0;
    });
    // Without a serial or USB front panel the on-screen panel plays the board.
    set_subsystem_hook(H::write_front_panel_link, [](const HookArgs& a) {
        if (!a.text) return 0;
        const int taken = board_serial_write(a.text, length_of(a));
        if (!board_serial.board_serial_mode && panel_hardware.front.kind == 0)
            emu_board_in_put(reinterpret_cast<const uint8_t*>(a.text), length_of(a));
        return taken;
    });
    set_subsystem_hook(H::read_front_panel_link, [](const HookArgs& a) {
        return a.out ? board_serial_read(a.out, length_of(a)) : 0;
    });
    // The console's own copy of the universe table: the device search runs on the GUI thread.
    // Both families that sit straight on another maker's FTDI device need it opened.
    set_subsystem_hook(H::first_universe_on_ftdi_interface, [](const HookArgs&) {
        const UniverseTable& t = settings_record_state.universes;
        return (t.flags[0] & universe_enttec_pro_family) || (t.second[0] & universe_usbdmx_family) ? 1 : 0;
    });
    set_subsystem_hook(H::set_key_lamp, [](const HookArgs& a) {
        return a.a >= 0 && a.b >= 0 ? set_front_panel_key_lamp(uint32_t(a.a), uint32_t(a.b)) : 0;
    });
    set_subsystem_hook(H::renumber_wing_encoder, [](const HookArgs& a) { return int(renumber_wing_encoder(a.a)); });
    // A MIDI module's timecode drives the engine's timecode and, when asked, goes out again as Art-Net.
    set_subsystem_hook(H::module_timecode_frame, [](const HookArgs& a) {
        engine::receive_timecode_frame(a.a);
        if (setup_value(opt_timecode_generation) == 3)
            send_artnet_timecode(uint32_t(a.a), int(setup_value(opt_frame_type)));
        return 1;
    });
}

// Scene setters and the wand read the network and wing settings afresh on every pass; a wing of
// remote panels owns the six addresses from the remote start ID set in SETUP.
int run_scene_setter_stage() {
    SceneSetterSettings& s = scene_setter_settings;
    s.own_address = setup_value(opt_ip_address);
    s.subnet_mask = setup_value(opt_subnet_mask);
    for (int e = 0; e < 8; ++e) {
        s.wing_flags[e] = uint16_t(wing_setup_word[e]);
        s.wing_base[e] = wing_remote_start_id(e);
    }
    // While SETUP holds the remote panels in address mode a device's address is its slot.
    s.fixed_addresses = setup_state.remote_address_mode;
    s.serial_remote_protocol = uint16_t(setup_value(opt_serial_remote_protocol));
    s.wand_mode = start_flags.wand != 0;
    s.wand_console_address = wand_console_address;
    scene_setter_stage(current_engine_tick());
    return 0;
}

// The Polvane's worker follows "Polvane mode"; its RDM outcomes reach the RDM layer here, on the
// GUI thread.
}  // namespace

int run_polvane_stage() {
    start_usb_dmx_interface_thread(setup_value(opt_polvane_mode) & 0xffff);
    polvane_flush_rdm_responses(current_engine_tick());
    return 0;
}

void connect_hardware_to_console() {
    using H = SubsystemHook;
    install_usb_interface_senders();
    install_panel_ports_sender();
    set_subsystem_hook(H::init_panel_hardware, [](const HookArgs&) {
        log_hardware_devices();
        start_board_serial_link();
        init_panel_hardware();
        log_panel_devices();
        return 0;
    });
    connect_panel_links();
    // A command half read from the old port must not run on into the first one from the new.
    set_subsystem_hook(H::open_serial_port, [](const HookArgs& a) {
        reset_serial_remote_reader();
        return open_serial_port(a.a);
    });
    // The bytes come as the call's text, their count in out_size.
    set_subsystem_hook(H::inject_serial_bytes, [](const HookArgs& a) {
        return a.text ? inject_serial_input(a.text, a.out_size) : 0;
    });
    set_subsystem_hook(H::open_remote_udp_port, [](const HookArgs&) { return open_remote_udp_port(); });
    set_base_stage_function(BaseStage::remote_ss, &run_scene_setter_stage);
    set_subsystem_hook(H::wand_send_key, [](const HookArgs& a) { return a.a >= 0 ? send_wand_key(uint32_t(a.a), a.b != 0) : 0; });
    set_subsystem_hook(H::wand_send_fader, [](const HookArgs& a) {
        return a.a >= 0 && a.a <= 12 ? send_wand_fader(uint8_t(a.a), uint8_t(a.b)) : 0;
    });
    set_subsystem_hook(H::close_polvane_interface, [](const HookArgs&) { return stop_usb_dmx_interface(), 1; });
    set_subsystem_hook(H::set_panel_button_legend, [](const HookArgs& a) {
        return a.text && a.a >= 0 ? (set_panel_button_legend(uint32_t(a.a), a.text), 1) : 0;
    });
    // DMX-input wings: the engine's report of a wing's changed inputs moves its faders, then the
    // watch is armed again.
    engine::EngineEventHandlers& events = engine::engine_event_handlers();
    events.apply_dmx_input_faders = [](uint16_t wing, const uint8_t* pairs, uint32_t count) {
        take_dmx_input_report(wing, pairs, count);
    };
    events.rearm_input_watch = [](uint16_t wing) { post_dmx_input_watch(wing); };
    // The panel modules fitted and the console's own computer (never, on a PC).
    // A wing of remote panels: its lamps and legends go to the scene setters of its slots (a legend's
    // four lines are a panel's four buttons).
    set_subsystem_hook(H::remote_panel_set_lamp, [](const HookArgs& a) {
        return a.a >= 0 && a.b >= 0 ? set_scene_setter_lamp(uint32_t(a.a), uint32_t(a.b), uint8_t(a.c)) : 0;
    });
    set_subsystem_hook(H::remote_panel_set_legend, [](const HookArgs& a) {
        return a.a >= 0 && a.b >= 0 ? set_scene_setter_text(uint32_t(a.a), uint32_t(a.b), a.text, uint8_t(a.c)) : 0;
    });
    set_subsystem_hook(H::panel_module_detected, [](const HookArgs&) { return panel_module_present() ? 1 : 0; });
    set_subsystem_hook(H::console_hardware_present, [](const HookArgs&) { return console_hardware_present() ? 1 : 0; });
    // The Halvard wing page the status button mirrors: the MACRO buttons' bank (a kind) and page.
    set_subsystem_hook(H::halvard_wing_page_kind, [](const HookArgs&) { return int(halvard_macro_bank_type); });
    set_subsystem_hook(H::halvard_wing_page, [](const HookArgs& a) {
        return a.a >= 0 && a.a < int(std::size(halvard_macro_bank_page)) ? int(halvard_macro_bank_page[a.a]) : 0;
    });
    // Motorised faders follow the levels the software sets.
    engine::engine_hooks().set_motor_fader = &set_motor_fader;
}
