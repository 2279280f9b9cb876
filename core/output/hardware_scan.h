#pragma once
// The devices the console looks for at start: serial ports with a real UART behind them, USB
// serial adapters (FTDI panels, wings and DMX widgets), HID devices and among them the Polvane
// USB DMX interfaces.
#include <string>
#include <vector>

struct HardwareFound {
    std::vector<std::string> serial_ports;
    std::vector<std::string> usb_serial;
    std::vector<std::string> hid;
    std::vector<std::string> polvane;   // HID nodes with the Polvane's vendor and product
};

// Looks in the device folder ("/dev" on a console), with the serial ports' driver types in the
// tty class folder ("/sys/class/tty"), the Polvanes on the HID backend's bus; names sorted.
HardwareFound scan_hardware_devices(const char* device_folder, const char* tty_classes);
// The start-up log line: "Devices looked for: serial ports <names>, USB serial <names>, HID <names>,
// Polvane USB DMX <names>", each list "none" when empty.
std::string describe_hardware(const HardwareFound& found);
// Scans the console's own folders and logs what it found.
void log_hardware_devices();
