#include "core/output/hardware_scan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(HardwareScan, NamesTheDevicesFoundAndSkipsPortsWithoutAUart) {
    const fs::path folder = fs::temp_directory_path() / ("corvane-dev-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const char* name : {"ttyUSB1", "ttyUSB0", "ttyACM0", "hidraw3", "ttyS0", "tty0", "null"})
        std::ofstream(folder / name).put('\n');
    const HardwareFound found = scan_hardware_devices(folder.c_str());
    EXPECT_EQ(found.usb_serial, (std::vector<std::string>{"ttyACM0", "ttyUSB0", "ttyUSB1"}));
    EXPECT_EQ(found.hid, (std::vector<std::string>{"hidraw3"}));
    EXPECT_TRUE(found.serial_ports.empty()) << "a node that is no UART is no port";
    EXPECT_EQ(describe_hardware(found),
              "Devices looked for: serial ports none, USB serial ttyACM0 ttyUSB0 ttyUSB1, HID hidraw3");
    fs::remove_all(folder);
    EXPECT_EQ(describe_hardware(scan_hardware_devices(folder.c_str())),
              "Devices looked for: serial ports none, USB serial none, HID none");
}

}  // namespace
