#include "core/output/hardware_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "core/input/console_log.h"

namespace {

bool starts_with(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

// Every ttyS node exists whether or not a UART is fitted; the driver knows which ones are real.
bool has_uart(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    serial_struct info{};
    const bool real = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return real;
}

std::string list(const std::vector<std::string>& names) {
    if (names.empty()) return "none";
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

}  // namespace

HardwareFound scan_hardware_devices(const char* device_folder) {
    HardwareFound found;
    DIR* dir = ::opendir(device_folder);
    if (!dir) return found;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (starts_with(name, "ttyUSB") || starts_with(name, "ttyACM"))
            found.usb_serial.push_back(name);
        else if (starts_with(name, "hidraw"))
            found.hid.push_back(name);
        else if (starts_with(name, "ttyS") && has_uart(std::string(device_folder) + "/" + name))
            found.serial_ports.push_back(name);
    }
    ::closedir(dir);
    for (auto* names : {&found.serial_ports, &found.usb_serial, &found.hid}) std::sort(names->begin(), names->end());
    return found;
}

std::string describe_hardware(const HardwareFound& found) {
    return "Devices looked for: serial ports " + list(found.serial_ports) + ", USB serial " + list(found.usb_serial) +
           ", HID " + list(found.hid);
}

void log_hardware_devices() { log_printf_plain("%s", describe_hardware(scan_hardware_devices("/dev")).c_str()); }
