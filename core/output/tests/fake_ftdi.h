#pragma once
// FTDI devices that exist only in tests: each replays the bytes given to it and records what it
// is sent. Installed with platform::set_ftdi_backend.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "core/platform/ftdi_device.h"

using Bytes = std::vector<uint8_t>;

struct FakeFtdi : platform::FtdiBackend {
    struct Device {
        std::string serial, description;
        int serial_status = platform::ftdi_ok;
        bool opened = false;
        int line_baud = 0, line_stop = 0;
        std::vector<Bytes> writes;
        std::deque<uint8_t> incoming;
        bool fail_writes = false;
    };
    std::vector<Device> devices;
    int opens = 0;
    Device& at(platform::FtdiHandle h) { return *static_cast<Device*>(h); }
    int count(int& n) override {
        n = int(devices.size());
        return platform::ftdi_ok;
    }
    int serial_number(int i, char* out, size_t size) override {
        std::snprintf(out, size, "%s", devices[size_t(i)].serial.c_str());
        return devices[size_t(i)].serial_status;
    }
    int description(int i, char* out, size_t size) override {
        std::snprintf(out, size, "%s", devices[size_t(i)].description.c_str());
        return platform::ftdi_ok;
    }
    int open(int i, platform::FtdiHandle& h) override {
        ++opens;
        devices[size_t(i)].opened = true;
        h = &devices[size_t(i)];
        return platform::ftdi_ok;
    }
    int close(platform::FtdiHandle h) override {
        at(h).opened = false;
        return platform::ftdi_ok;
    }
    int write(platform::FtdiHandle h, const void* data, size_t length, size_t& written) override {
        if (at(h).fail_writes) return platform::ftdi_io_error;
        const auto* p = static_cast<const uint8_t*>(data);
        at(h).writes.emplace_back(p, p + length);
        written = length;
        return platform::ftdi_ok;
    }
    int read(platform::FtdiHandle h, void* buffer, size_t length, size_t& got) override {
        auto& in = at(h).incoming;
        got = std::min(length, in.size());
        std::copy_n(in.begin(), got, static_cast<uint8_t*>(buffer));
        in.erase(in.begin(), in.begin() + long(got));
        return platform::ftdi_ok;
    }
    int waiting(platform::FtdiHandle h, size_t& bytes) override {
        bytes = at(h).incoming.size();
        return platform::ftdi_ok;
    }
    bool set_line(platform::FtdiHandle h, int baud, int stop) override {
        at(h).line_baud = baud;
        at(h).line_stop = stop;
        return true;
    }
    bool purge(platform::FtdiHandle) override { return true; }
    bool clear_rts(platform::FtdiHandle) override { return true; }
};

inline FakeFtdi::Device device(const char* serial, const char* description) {
    FakeFtdi::Device d;
    d.serial = serial;
    d.description = description;
    return d;
}

