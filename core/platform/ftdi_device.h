#pragma once
// FTDI USB devices (panels, wings, DMX interfaces) behind one replaceable backend. The real one
// finds them through the kernel's USB serial driver (sysfs and /dev/ttyUSB*); tests install a
// fake that replays and records bytes. Status codes are those of the vendor's driver: 0 ok,
// 1 invalid handle, 2 not found, 3 not opened, 4 I/O error, 18 other error (no serial number).
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr int ftdi_ok = 0, ftdi_invalid_handle = 1, ftdi_not_found = 2, ftdi_not_opened = 3, ftdi_io_error = 4,
              ftdi_other_error = 18;

using FtdiHandle = void*;

struct FtdiBackend {
    virtual ~FtdiBackend() = default;
    virtual int count(int& devices) = 0;
    virtual int serial_number(int index, char* out, size_t size) = 0;
    virtual int description(int index, char* out, size_t size) = 0;
    virtual int open(int index, FtdiHandle& handle) = 0;
    virtual int close(FtdiHandle handle) = 0;
    virtual int write(FtdiHandle handle, const void* data, size_t length, size_t& written) = 0;
    virtual int read(FtdiHandle handle, void* buffer, size_t length, size_t& got) = 0;
    virtual int waiting(FtdiHandle handle, size_t& bytes) = 0;
    // Line set-up of a DMX interface: rate, 8 data bits, no parity, the stop bits, no flow control.
    virtual bool set_line(FtdiHandle handle, int baud, int stop_bits) = 0;
    virtual bool purge(FtdiHandle handle) = 0;
    virtual bool clear_rts(FtdiHandle handle) = 0;
};

// The backend every caller uses; the kernel's unless a test installed another.
FtdiBackend& ftdi_backend();
void set_ftdi_backend(FtdiBackend* backend);   // null restores the real one

}  // namespace platform
