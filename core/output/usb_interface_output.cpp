/*
 * Turns the settings words of universe 0 into one interface family and hands the frame to that
 * family's driver. Both words are read again on every call and nothing is kept between calls, so a
 * changed setting takes effect at the next pass.
 */
#include "core/output/usb_interface_output.h"

#include "core/output/ftdi_devices.h"
#include "core/output/interface_libraries.h"
#include "core/output/universe_settings.h"

UsbInterfaceFamily usb_interface_family(uint32_t flags, uint32_t mapping) {
    using F = UsbInterfaceFamily;
    // The first match wins: mapping 0x00020004 gives usbdmx_ftdi, not interface_manager. Bit
    // 0x00010000 selects enttec_pro in flags but dmx4all in mapping, so swapped arguments compile
    // and pick another driver.
    if (flags & 0x00010000) return F::enttec_pro;
    if (mapping & 0x00020000) return F::usbdmx_ftdi;
    if (mapping & 0x00000004) return F::interface_manager;
    if (mapping & 0x00010000) return F::dmx4all;
    if (mapping & 0x00040000) return F::peperoni;
    if (mapping & 0x00080000) return F::velleman;
    if (mapping & 0x00100000) return F::nicolaudie;
    return F::none;
}

int usb_interface_output(const uint8_t* frame, uint8_t* dmx_input, uint32_t output_rate_mode) {
    const uint32_t flags = engine_universe_table.flags[0], mapping = engine_universe_table.second[0];
    const int count = (output_rate_mode & 0x2) ? 120 : 512;
    // A disabled universe still reaches its driver, which gets enable as false.
    const bool enable = (flags & universe_output_enabled) != 0;
    switch (usb_interface_family(flags, mapping)) {
    case UsbInterfaceFamily::enttec_pro: return enttec_pro_output(frame, count, (mapping & 0x2) != 0, enable, dmx_input);
    case UsbInterfaceFamily::usbdmx_ftdi: return usbdmx_ftdi_output(frame, count, enable);
    // This driver takes no channel count, so the 120-channel limit does not reach it.
    case UsbInterfaceFamily::interface_manager: return interface_manager_output(frame, enable);
    case UsbInterfaceFamily::dmx4all: return dmx4all_output(frame, count, enable, flags);
    case UsbInterfaceFamily::peperoni: return usbdmx_output(frame, count, enable);
    case UsbInterfaceFamily::nicolaudie: return dashard_output(frame, count, enable);
    case UsbInterfaceFamily::velleman:   // its library is bound nowhere: nothing is sent
    case UsbInterfaceFamily::none: return 0;
    }
    return 0;
}
