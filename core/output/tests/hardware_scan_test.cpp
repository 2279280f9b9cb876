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
    for (const char* name : {"ttyUSB1", "ttyUSB0", "ttyACM0", "hidraw3", "ttyS0", "ttyS1", "ttyS2", "tty0", "null"})
        std::ofstream(folder / name).put('\n');
    // ttyS1 has a 16550A behind it (type 4), ttyS0 none, ttyS2 no driver entry at all.
    const fs::path classes = folder / "class";
    for (const auto& [name, type] : {std::pair{"ttyS0", "0"}, std::pair{"ttyS1", "4"}}) {
        fs::create_directories(classes / name);
        std::ofstream(classes / name / "type") << type << "\n";
    }
    const HardwareFound found = scan_hardware_devices(folder.c_str(), classes.c_str());
    EXPECT_EQ(found.usb_serial, (std::vector<std::string>{"ttyACM0", "ttyUSB0", "ttyUSB1"}));
    EXPECT_EQ(found.hid, (std::vector<std::string>{"hidraw3"}));
    EXPECT_EQ(found.serial_ports, (std::vector<std::string>{"ttyS1"})) << "a node without a UART is no port";
    EXPECT_EQ(describe_hardware(found),
              "Devices looked for: serial ports ttyS1, USB serial ttyACM0 ttyUSB0 ttyUSB1, HID hidraw3");
    fs::remove_all(folder);
    EXPECT_EQ(describe_hardware(scan_hardware_devices(folder.c_str(), classes.c_str())),
              "Devices looked for: serial ports none, USB serial none, HID none");
}

}  // namespace
