/*
 * Collects the names of the serial, USB serial and HID nodes in a device folder, then asks the HID
 * backend which attached devices carry the Polvane ids. The result goes through HardwareFound into
 * one line of text for the log. The folder scan and the backend query are independent sources, so
 * a Polvane normally shows up in both the HID and the Polvane list.
 */
#include "core/output/hardware_scan.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/input/console_log.h"
#include "core/output/polvane_codec.h"
#include "core/platform/hid_device.h"

namespace {

bool starts_with(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

// Every ttyS node exists whether or not a UART is fitted; the serial driver's type (0 for none) says
// which are real, read without opening the port, which would raise its modem lines.
bool has_uart(const std::string& tty_classes, const char* name) {
    // The "e" sets close-on-exec, so a child process does not inherit the handle.
    FILE* f = std::fopen((tty_classes + "/" + name + "/type").c_str(), "re");
    if (!f) return false;
    int type = 0;
    const bool read = std::fscanf(f, "%d", &type) == 1;
    std::fclose(f);
    return read && type != 0;
}

std::string list(const std::vector<std::string>& names) {
    if (names.empty()) return "none";
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

}  // namespace

HardwareFound scan_hardware_devices(const char* device_folder, const char* tty_classes) {
    HardwareFound found;
    DIR* dir = ::opendir(device_folder);
    // A folder that cannot be opened ends the scan here with four empty lists, before the HID
    // backend is asked.
    if (!dir) return found;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (starts_with(name, "ttyUSB") || starts_with(name, "ttyACM"))
            found.usb_serial.push_back(name);
        else if (starts_with(name, "hidraw"))
            found.hid.push_back(name);
        else if (starts_with(name, "ttyS") && has_uart(tty_classes, name))
            found.serial_ports.push_back(name);
    }
    ::closedir(dir);
    platform::HidDeviceInfo devices[32];
    const int count = platform::hid_backend().list(devices, 32);
    for (int i = 0; i < count; ++i) {
        if (devices[i].vendor != polvane_vendor_id || devices[i].product != polvane_product_id) continue;
        const char* slash = std::strrchr(devices[i].path, '/');
        // Cut to the last path component so the name reads like the folder entries: "/dev/hidraw3"
        // becomes "hidraw3".
        found.polvane.push_back(slash ? slash + 1 : devices[i].path);
    }
    // readdir gives no fixed order. The sort is by text, so ttyS10 comes before ttyS2.
    for (auto* names : {&found.serial_ports, &found.usb_serial, &found.hid, &found.polvane})
        std::sort(names->begin(), names->end());
    return found;
}

std::string describe_hardware(const HardwareFound& found) {
    return "Devices looked for: serial ports " + list(found.serial_ports) + ", USB serial " + list(found.usb_serial) +
           ", HID " + list(found.hid) + ", Polvane USB DMX " + list(found.polvane);
}

void log_hardware_devices() { log_printf_plain("%s", describe_hardware(scan_hardware_devices("/dev", "/sys/class/tty")).c_str()); }
