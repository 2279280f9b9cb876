#pragma once
// Serial devices through termios: open, set the line, read without waiting, write. A device is a
// plain descriptor, -1 meaning none.
#include <cstddef>

struct termios;

namespace platform {

enum class SerialParity { keep, none, even, odd, mark, space };

// Line settings; 0 (or keep) leaves that parameter as the device reported it.
struct SerialLine {
    int baud = 0;                      // one of the standard rates
    SerialParity parity = SerialParity::keep;
    int data_bits = 0;                 // 5 to 8
    int stop_bits = 0;                 // 1 or 2
};

// The terminal settings for the line, from the device's current ones: raw bytes, reads that
// return at once. Separate from the device so it can be checked where a pseudo-terminal, which
// keeps its own character size and parity, stands in for the port. False for an unknown rate.
bool serial_settings_for(const termios& current, const SerialLine& line, termios& out);

// Opens an existing device for reading and writing, exclusively and without waiting; -1 on failure.
int open_serial_device(const char* path);
// Raw bytes, reads that return at once, then the given line; false when the device refuses it.
bool configure_serial_device(int device, const SerialLine& line);
// Up to capacity bytes that are already waiting; 0 when none (or on an error).
size_t read_serial_device(int device, void* buffer, size_t capacity);
// Writes all the bytes; false when the device took fewer.
bool write_serial_device(int device, const void* data, size_t length);
void close_serial_device(int& device);

}  // namespace platform
