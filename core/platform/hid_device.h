#pragma once
// USB HID devices through the kernel's hidraw nodes, behind one replaceable backend: the real one
// lists /sys/class/hidraw and opens /dev/hidrawN; tests install a fake that replays and records
// reports. The first byte of every report is its report ID.
#include <cstddef>
#include <cstdint>

namespace platform {

struct HidDeviceInfo {
    char path[64] = {};
    uint16_t vendor = 0, product = 0;
};

struct HidBackend {
    virtual ~HidBackend() = default;
    // Up to max devices into out; their count.
    virtual int list(HidDeviceInfo* out, int max) = 0;
    // A handle of 0 or more, or -1.
    virtual int open(const char* path) = 0;
    virtual void close(int handle) = 0;
    // An output report: the bytes sent, or -1.
    virtual int set_output_report(int handle, const uint8_t* report, size_t length) = 0;
    // The input report whose ID is buffer[0]: its length, or -1.
    virtual int get_input_report(int handle, uint8_t* buffer, size_t length) = 0;
    // One report as it arrives: its length, 0 when none came within the time-out, -1 on error.
    virtual int read_report(int handle, uint8_t* buffer, size_t length, int timeout_ms) = 0;
};

// The backend every caller uses; the kernel's unless a test installed another.
HidBackend& hid_backend();
void set_hid_backend(HidBackend* backend);   // null restores the real one

// Opens the first device with this vendor and product ID: its handle, or -1.
int open_hid_device(uint16_t vendor, uint16_t product);
// The vendor and product of a hidraw node's "HID_ID=bus:vendor:product" uevent line.
bool parse_hid_id(const char* uevent, uint16_t& vendor, uint16_t& product);

}  // namespace platform
