/*
 * Checks HID lookup without hardware: first the reading of ids out of uevent text, then the choice
 * of which listed device to open. For the choice, a backend that lists two devices and records
 * each path passed to open takes the place of the real one, so the test sees both the handle
 * returned and the path that was tried.
 */
#include "core/platform/hid_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::HidDeviceInfo;

TEST(HidDevice, ReadsTheVendorAndProductOfAUeventLine) {
    struct Case {
        const char* uevent;
        bool ok;
        uint16_t vendor, product;
    } cases[] = {
        {"DRIVER=hid-generic\nHID_ID=0003:000010C4:0000857E\nHID_NAME=x\n", true, 0x10C4, 0x857E},
        {"HID_ID=0005:0000046D:0000B342\n", true, 0x046D, 0xB342},
        {"HID_NAME=no id\n", false, 0, 0},
        {"HID_ID=0003:000110C4:0000857E\n", false, 0, 0},   // beyond 16 bits
        {"HID_ID=garbage\n", false, 0, 0},
    };
    for (const Case& c : cases) {
        uint16_t vendor = 0, product = 0;
        EXPECT_EQ(platform::parse_hid_id(c.uevent, vendor, product), c.ok) << c.uevent;
        if (!c.ok) continue;
        EXPECT_EQ(vendor, c.vendor) << c.uevent;
        EXPECT_EQ(product, c.product) << c.uevent;
    }
}

// Two devices listed; only the opened paths are recorded.
struct ListingBackend final : platform::HidBackend {
    std::vector<std::string> opened;
    int list(HidDeviceInfo* out, int max) override {
        // Both entries are written or none, so a short array is never overrun.
        if (max < 2) return 0;
        out[0] = HidDeviceInfo{};
        std::strcpy(out[0].path, "/dev/hidraw0");
        out[0].vendor = 0x046D;
        out[1] = HidDeviceInfo{};
        std::strcpy(out[1].path, "/dev/hidraw3");
        out[1].vendor = 0x10C4;
        out[1].product = 0x857E;
        return 2;
    }
    int open(const char* path) override {
        opened.push_back(path);
        // An arbitrary handle that the test recognises when open_hid_device returns it.
        return 7;
    }
    void close(int) override {}
    int set_output_report(int, const uint8_t*, size_t) override { return -1; }
    int get_input_report(int, uint8_t*, size_t) override { return -1; }
    int read_report(int, uint8_t*, size_t, int) override { return -1; }
};

TEST(HidDevice, OpensOnlyTheDeviceOfTheVendorAndProductAsked) {
    ListingBackend fake;
    platform::set_hid_backend(&fake);
    EXPECT_EQ(platform::open_hid_device(0x10C4, 0x857E), 7);
    // The vendor matches the second entry but the product does not, so no further path may be
    // recorded.
    EXPECT_EQ(platform::open_hid_device(0x10C4, 0x0001), -1);
    // The backend is a local object, so it is taken out before it goes out of scope.
    platform::set_hid_backend(nullptr);
    EXPECT_EQ(fake.opened, (std::vector<std::string>{"/dev/hidraw3"}));
}

}  // namespace
