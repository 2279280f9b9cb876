#pragma once
// The devices the console looks for at start: serial ports with a real UART behind them, USB
// serial adapters (FTDI panels, wings and DMX widgets) and HID devices.
#include <string>
#include <vector>

struct HardwareFound {
    std::vector<std::string> serial_ports;
    std::vector<std::string> usb_serial;
    std::vector<std::string> hid;
};

// Looks in the device folder ("/dev" on a console), with the serial ports' driver types in the
// tty class folder ("/sys/class/tty"); names sorted.
HardwareFound scan_hardware_devices(const char* device_folder, const char* tty_classes);
// The start-up log line: "Devices looked for: serial ports <names>, USB serial <names>, HID <names>",
// each list "none" when empty.
std::string describe_hardware(const HardwareFound& found);
// Scans the console's own folders and logs what it found.
void log_hardware_devices();
