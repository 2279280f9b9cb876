#include "core/output/hardware_scan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <fstream>

#include "core/platform/hid_device.h"

namespace {

namespace fs = std::filesystem;

// The HID bus holds a Polvane on hidraw3 and a keyboard on hidraw0, or nothing when unplugged.
struct HidBus final : platform::HidBackend {
    bool plugged = true;
    int list(platform::HidDeviceInfo* out, int max) override {
        if (max < 2 || !plugged) return 0;
        out[0] = platform::HidDeviceInfo{};
        std::strcpy(out[0].path, "/dev/hidraw0");
        out[0].vendor = 0x046D;
        out[1] = platform::HidDeviceInfo{};
        std::strcpy(out[1].path, "/dev/hidraw3");
        out[1].vendor = 0x10C4;
        out[1].product = 0x857E;
        return 2;
    }
    int open(const char*) override { return -1; }
    void close(int) override {}
    int set_output_report(int, const uint8_t*, size_t) override { return -1; }
    int get_input_report(int, uint8_t*, size_t) override { return -1; }
    int read_report(int, uint8_t*, size_t, int) override { return -1; }
};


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
    HidBus bus;
    platform::set_hid_backend(&bus);
    const HardwareFound found = scan_hardware_devices(folder.c_str(), classes.c_str());
    EXPECT_EQ(found.usb_serial, (std::vector<std::string>{"ttyACM0", "ttyUSB0", "ttyUSB1"}));
    EXPECT_EQ(found.hid, (std::vector<std::string>{"hidraw3"}));
    EXPECT_EQ(found.polvane, (std::vector<std::string>{"hidraw3"})) << "the keyboard is no Polvane";
    EXPECT_EQ(found.serial_ports, (std::vector<std::string>{"ttyS1"})) << "a node without a UART is no port";
    EXPECT_EQ(describe_hardware(found),
              "Devices looked for: serial ports ttyS1, USB serial ttyACM0 ttyUSB0 ttyUSB1, HID hidraw3, "
              "Polvane USB DMX hidraw3");
    fs::remove_all(folder);
    bus.plugged = false;
    EXPECT_EQ(describe_hardware(scan_hardware_devices(folder.c_str(), classes.c_str())),
              "Devices looked for: serial ports none, USB serial none, HID none, Polvane USB DMX none");
    platform::set_hid_backend(nullptr);
}

}  // namespace
