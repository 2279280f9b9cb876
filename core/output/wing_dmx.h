#pragma once
// DMX out of the USB modules the panel code found (two or four ports each), on the engine thread.
// The GUI thread publishes which modules there are once a second under the FTDI busy flag; the
// engine reads that copy under the same flag, so neither side reads the other's tables.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/engine/engine_output.h"
#include "core/output/ftdi_devices.h"

struct WingDmxModule {
    bool present = false;
    int slot = 0;
    int ports = 2;
};
struct WingDmxPlan {
    WingDmxModule modules[4];
    bool serial_driver = false;   // the virtual-COM-port driver: the panel ports go through its path
    bool auto_dmx = false;        // with no universe naming a module, the first universes go out
};

// The first DMX frame after a device opens is preceded by its enable bytes.
extern std::atomic<bool> ftdi_first_dmx_write[ftdi_slot_count];

// The four values of a seven-bit group: the top bits in the first byte, then the values' low bits.
void seven_bit_group(const uint8_t (&values)[4], uint8_t (&out)[5]);
// A universe as eight 83-byte chunks for port; the bytes written to out (8 × 83).
size_t seven_bit_universe(const uint8_t* universe, uint8_t port, uint8_t* out);

// One DMX message to an FTDI slot: 1 when it went out (0 while the busy flag is taken).
int ftdi_dmx_write(int slot, const uint8_t* message, size_t length);
// The GUI thread's copy of the module table; false when the engine held the flag (try again).
bool publish_wing_dmx_plan(const WingDmxPlan& plan);
// The engine's output stage: every enabled "Cv Dual DMX" or "Cv Direct" universe to its module.
int wing_dmx_output(const engine::DmxFrame& frame);
// Wing DMX through the virtual COM port path: that path has no devices on this platform (0).
int vcp_wing_dmx_output(const engine::DmxFrame& frame);
// The engine's output stage hands its frame to the panel ports through this: the virtual COM port
// path when "Corvane Wings and Interfaces" chooses it, else wing_dmx_output.
void send_dmx_to_panel_ports(const engine::DmxFrame& frame);
// Installs the sender of the console's own panel ports.
void install_panel_ports_sender();
