#pragma once
// The output stage's one USB DMX interface: the first universe's interface family picks exactly
// one driver per output pass (engine thread).
#include <cstdint>

enum class UsbInterfaceFamily { none, enttec_pro, usbdmx_ftdi, interface_manager, dmx4all, peperoni, velleman, nicolaudie };

// The family the first universe's flags word (F) and mapping word (B) select, tested in order.
UsbInterfaceFamily usb_interface_family(uint32_t flags, uint32_t mapping);
// Sends the first universe's frame through its family's driver; 120 channels with the
// short-packet bit (0x2) of output_rate_mode. The driver's result, 0 without a family.
int usb_interface_output(const uint8_t* frame, uint8_t* dmx_input, uint32_t output_rate_mode);
