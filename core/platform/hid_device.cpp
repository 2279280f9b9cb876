/*
 * Finds and drives HID devices through hidraw nodes: list() reads the nodes' uevent texts from
 * sysfs, parse_hid_id() takes vendor and product from them, and open_hid_device() opens the first
 * match by its /dev path. Calls go through a current backend that is never null, since installing
 * null puts the real one back. Handles are plain file descriptors.
 */
#include "core/platform/hid_device.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

struct HidrawBackend final : HidBackend {
    int list(HidDeviceInfo* out, int max) override {
        DIR* dir = ::opendir("/sys/class/hidraw");
        if (!dir) return 0;
        int count = 0;
        while (const dirent* entry = ::readdir(dir)) {
            if (count >= max) break;
            if (std::strncmp(entry->d_name, "hidraw", 6) != 0) continue;
            char uevent_path[300];
            std::snprintf(uevent_path, sizeof uevent_path, "/sys/class/hidraw/%s/device/uevent", entry->d_name);
            FILE* f = std::fopen(uevent_path, "re");
            if (!f) continue;
            char text[1024] = {};
            const size_t n = std::fread(text, 1, sizeof text - 1, f);
            std::fclose(f);
            text[n] = 0;
            HidDeviceInfo& info = out[count];
            // count moves on only after a full parse, so the next node reuses a skipped one's slot
            // and the list has no gaps.
            if (!parse_hid_id(text, info.vendor, info.product)) continue;
            std::snprintf(info.path, sizeof info.path, "/dev/%s", entry->d_name);
            ++count;
        }
        ::closedir(dir);
        return count;
    }
    int open(const char* path) override { return ::open(path, O_RDWR | O_CLOEXEC); }
    void close(int handle) override {
        if (handle >= 0) ::close(handle);
    }
    int set_output_report(int handle, const uint8_t* report, size_t length) override {
        const ssize_t n = ::write(handle, report, length);
        return n < 0 ? -1 : int(n);
    }
    int get_input_report(int handle, uint8_t* buffer, size_t length) override {
#ifdef HIDIOCGINPUT
        const int n = ::ioctl(handle, HIDIOCGINPUT(length), buffer);
#else
        const int n = ::ioctl(handle, HIDIOCGFEATURE(length), buffer);
#endif
        return n < 0 ? -1 : n;
    }
    int read_report(int handle, uint8_t* buffer, size_t length, int timeout_ms) override {
        pollfd p{handle, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeout_ms);
        if (ready == 0) return 0;
        // A signal that cuts the wait short is reported like a time-out, so the caller can simply
        // ask again. Below, a read of 0 bytes after poll said ready counts as an error.
        if (ready < 0) return errno == EINTR ? 0 : -1;
        const ssize_t n = ::read(handle, buffer, length);
        return n <= 0 ? -1 : int(n);
    }
};

HidrawBackend real_backend;
HidBackend* current = &real_backend;

}  // namespace

HidBackend& hid_backend() { return *current; }
void set_hid_backend(HidBackend* backend) { current = backend ? backend : &real_backend; }

bool parse_hid_id(const char* uevent, uint16_t& vendor, uint16_t& product) {
    const char* line = std::strstr(uevent, "HID_ID=");
    if (!line) return false;
    unsigned bus = 0, v = 0, p = 0;
    // line + 7 skips "HID_ID=". The fields are hexadecimal: 0003:00001234:00005678 gives vendor
    // 0x1234 and product 0x5678. A value above 0xffff is refused rather than cut to 16 bits, and
    // on failure the outputs stay untouched.
    if (std::sscanf(line + 7, "%x:%x:%x", &bus, &v, &p) != 3 || v > 0xffff || p > 0xffff) return false;
    vendor = uint16_t(v);
    product = uint16_t(p);
    return true;
}

int open_hid_device(uint16_t vendor, uint16_t product) {
    // Only the first 32 nodes listed are searched; between two equal devices the directory order
    // decides.
    HidDeviceInfo devices[32];
    const int count = hid_backend().list(devices, 32);
    for (int i = 0; i < count; ++i)
        if (devices[i].vendor == vendor && devices[i].product == product) return hid_backend().open(devices[i].path);
    return -1;
}

}  // namespace platform
