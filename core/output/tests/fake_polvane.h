#pragma once
// A Polvane on the fake HID bus, for the tests of the interface's worker and of its users: it
// answers the information and status reports, takes the mode, records every output report and
// replays the reports a test queues, one per read.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "core/output/polvane.h"
#include "core/platform/hid_device.h"

namespace fake_polvane {

using Bytes = std::vector<uint8_t>;

// The interface's side of the scramble, to read what the console sent and to build what it reads.
struct Decoded {
    uint16_t offset = 0;
    Bytes data;
};
inline Decoded decode_output_report(const Bytes& r, const PolvaneKeys& k) {
    const uint8_t g = uint8_t(r[59] ^ k.a);
    const uint8_t rotated = uint8_t((r[60] >> (k.b % 8)) | (r[60] << ((8 - k.b % 8) % 8)));
    Decoded d;
    d.offset = uint16_t(((g & 1) << 8) | uint8_t(rotated ^ g ^ k.b));
    uint8_t u = uint8_t(k.b + r[60] + g), v = uint8_t(g + polvane_scramble.output_step);
    for (size_t i = 1; i <= polvane_report_channels; ++i) {
        d.data.push_back(uint8_t(r[i] ^ u));
        u = rotate_left8(uint8_t(uint8_t((u + 57) ^ k.a) + v), 1);
        v = uint8_t(v + g);
    }
    return d;
}
inline Bytes encode_data_report(uint16_t offset, const Bytes& data, const PolvaneKeys& k, uint8_t h = 0x37) {
    Bytes r(64, 0);
    r[0] = polvane_data;
    r[60] = uint8_t(h ^ k.a);
    r[2] = uint8_t((offset & 0xFF) ^ k.b ^ h);
    r[1] = uint8_t((offset >> 8) ^ h ^ polvane_scramble.offset);
    uint8_t t = uint8_t(h + polvane_scramble.input_running), o = uint8_t(h + polvane_scramble.input_step);
    for (size_t i = 0; i < polvane_report_channels; ++i) {
        r[3 + i] = uint8_t(t ^ (i < data.size() ? data[i] : 0));
        t = rotate_left8(uint8_t(o + uint8_t(uint8_t(t + polvane_scramble.input_add) ^ k.b)), 1);
        o = uint8_t(o + h);
    }
    return r;
}
inline const PolvaneKeys keys{0x21, 0x8B, 0x44};
inline Bytes clock_report(uint8_t rdm_state = 0, uint8_t rdm_length = 0) {
    Bytes r(64, 0);
    r[0] = polvane_clock;
    r[1] = uint8_t(keys.b ^ polvane_scramble.key_b);
    r[2] = uint8_t(keys.a ^ polvane_scramble.key_a);
    r[5] = keys.c;
    r[6] = rdm_state;
    r[7] = rdm_length;
    return r;
}

// A Polvane on the fake HID bus: it answers the information and status reports, takes the mode,
// records every output report and replays the reports the test queues, one per read.
struct FakePolvane final : platform::HidBackend {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Bytes> to_read;
    std::vector<Bytes> written;
    uint8_t mode = 0, application_running = 1, firmware = 2, application = 8;
    int reads_done = 0, empty_reads = 0;

    int list(platform::HidDeviceInfo* out, int max) override {
        if (max < 1) return 0;
        out[0] = platform::HidDeviceInfo{};
        std::strcpy(out[0].path, "/dev/hidraw9");
        out[0].vendor = polvane_vendor_id;
        out[0].product = polvane_product_id;
        return 1;
    }
    int open(const char*) override { return 5; }
    void close(int) override {}
    int set_output_report(int, const uint8_t* report, size_t length) override {
        std::lock_guard<std::mutex> guard(lock);
        written.emplace_back(report, report + length);
        if (report[0] == polvane_set_mode) mode = report[3];
        if (report[0] == polvane_start_application) application_running = 1;
        changed.notify_all();
        return int(length);
    }
    int get_input_report(int, uint8_t* buffer, size_t length) override {
        std::lock_guard<std::mutex> guard(lock);
        if (buffer[0] == polvane_information_report && length >= 13) {
            buffer[1] = 0x01, buffer[2] = 0x02, buffer[3] = firmware, buffer[4] = application, buffer[9] = application_running;
        } else if (buffer[0] == polvane_status_report && length >= 2) {
            buffer[1] = mode;
        }
        return int(length);
    }
    int read_report(int, uint8_t* buffer, size_t length, int timeout_ms) override {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait_for(guard, std::chrono::milliseconds(timeout_ms), [&] { return !to_read.empty(); });
        if (to_read.empty()) {
            ++empty_reads;
            changed.notify_all();
            return 0;
        }
        const Bytes r = to_read.front();
        to_read.pop_front();
        ++reads_done;
        changed.notify_all();
        std::memcpy(buffer, r.data(), std::min(length, r.size()));
        return int(std::min(length, r.size()));
    }
    void queue(const Bytes& report) {
        std::lock_guard<std::mutex> guard(lock);
        to_read.push_back(report);
        changed.notify_all();
    }
    // Hands over one clock report once the worker has sent count output reports and then found
    // nothing to read twice (the calibration's own reads included).
    bool clock_after(size_t count) {
        std::unique_lock<std::mutex> guard(lock);
        const bool sent = changed.wait_for(guard, std::chrono::seconds(2), [&] {
            size_t n = 0;
            for (const Bytes& r : written) n += r[0] == polvane_output;
            return n >= count;
        });
        const int quiet = empty_reads + 2;
        const bool idle = changed.wait_for(guard, std::chrono::seconds(2), [&] { return empty_reads >= quiet; });
        to_read.push_back(clock_report());
        changed.notify_all();
        return sent && idle;
    }
    // Waits until every queued report was taken and handled: the worker came back to read again.
    bool drained() {
        std::unique_lock<std::mutex> guard(lock);
        if (!changed.wait_for(guard, std::chrono::seconds(2), [&] { return to_read.empty(); })) return false;
        const int handled = empty_reads + 1;
        return changed.wait_for(guard, std::chrono::seconds(2), [&] { return empty_reads >= handled; });
    }
    std::vector<Bytes> output_reports() {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<Bytes> out;
        for (const Bytes& r : written)
            if (r[0] == polvane_output) out.push_back(r);
        return out;
    }
};

}  // namespace fake_polvane
