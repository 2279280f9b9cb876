#include "core/output/usb_interface_senders.h"

#include "core/engine/engine_output.h"
#include "core/output/ftdi_devices.h"
#include "core/output/interface_libraries.h"
#include "core/output/polvane.h"
#include "core/output/universe_settings.h"

#include <cstring>

namespace {

using engine::DmxFrame;
using engine::SenderSlot;

// The drivers take the first universe's frame: the start of the output frame.
struct EnttecSender : engine::DmxSender {
    void send(const DmxFrame& f) override {
        enttec_pro_output(f.output, int(f.usb_channels), f.usb_flag, f.usb_enabled, f.input);
    }
};
struct UsbdmxFtdiSender : engine::DmxSender {
    void send(const DmxFrame& f) override { usbdmx_ftdi_output(f.output, int(f.usb_channels), f.usb_enabled); }
};
struct InterfaceManagerSender : engine::DmxSender {
    void send(const DmxFrame& f) override { interface_manager_output(f.output, f.usb_enabled); }
};
struct Dmx4allSender : engine::DmxSender {
    void send(const DmxFrame& f) override {
        dmx4all_output(f.output, int(f.usb_channels), f.usb_enabled, engine::engine_universe_flags(0));
    }
};
struct UsbdmxSender : engine::DmxSender {
    void send(const DmxFrame& f) override { usbdmx_output(f.output, int(f.usb_channels), f.usb_enabled); }
};
struct DashardSender : engine::DmxSender {
    void send(const DmxFrame& f) override { dashard_output(f.output, int(f.usb_channels), f.usb_enabled); }
};
// The Polvane's worker paces its own output and reads the engine's published frame for it; what
// it received is taken here, on the engine thread, into the first universe's input frame (the
// worker never writes the engine's buffers).
struct PolvaneSender : engine::DmxSender {
    void send(const DmxFrame&) override {}
    void poll_input(uint8_t* input) override {
        if (!polvane_status.running) return;
        uint8_t levels[polvane_slots];
        bool frame_start = false;
        if (!input || !polvane_take_input_frame(levels, &frame_start)) return;
        std::memcpy(input, levels, polvane_slots);
        if (frame_start) note_universe_input_level(0, levels[0]);
    }
};

}  // namespace

engine::DmxSender* usb_interface_sender(SenderSlot slot) {
    static EnttecSender enttec;
    static UsbdmxFtdiSender usbdmx_ftdi;
    static InterfaceManagerSender manager;
    static Dmx4allSender dmx4all;
    static UsbdmxSender usbdmx;
    static DashardSender dashard;
    static PolvaneSender polvane;
    switch (slot) {
    case SenderSlot::ftdi_a: return &enttec;
    case SenderSlot::ftdi_b: return &usbdmx_ftdi;
    case SenderSlot::usbdmx_manager: return &manager;
    case SenderSlot::dmx4all: return &dmx4all;
    case SenderSlot::usbdmx: return &usbdmx;
    case SenderSlot::dashard: return &dashard;
    case SenderSlot::polvane: return &polvane;
    default: return nullptr;   // the Velleman library is bound nowhere: its place sends nothing
    }
}

void install_usb_interface_senders() {
    for (SenderSlot s : {SenderSlot::ftdi_a, SenderSlot::ftdi_b, SenderSlot::usbdmx_manager, SenderSlot::dmx4all,
                         SenderSlot::usbdmx, SenderSlot::dashard, SenderSlot::polvane})
        engine::install_dmx_sender(s, usb_interface_sender(s));
}
