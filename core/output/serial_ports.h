#pragma once
// The console's one general-purpose serial port, opened from the serial setup options, and the
// byte link to the console's own front-panel electronics, which uses the port only in board serial
// mode and otherwise ends in a transmit ring here. Everything here runs on the GUI thread.
#include <cstddef>
#include <cstdint>

#include "core/platform/serial_port.h"

constexpr size_t serial_inject_capacity = 255;
constexpr size_t board_ring_size = 1024;

// The open port's device, -1 for none.
extern int serial_handle;

struct SerialPortState {
    // The device of port n is this pattern formatted with n - 1 ("COM1" is /dev/ttyS0).
    char device_pattern[128] = "/dev/ttyS%i";
    uint8_t injected[serial_inject_capacity] = {};
    uint8_t injected_count = 0;
};
extern SerialPortState serial_port;

// What the link takes is captured, while the capture flag is set, in the panel traffic ring the
// board test shows.
struct BoardSerialLink {
    uint8_t transmit[board_ring_size] = {};
    size_t transmit_position = 0;
    size_t transmit_total = 0;   // running count of bytes taken, at most the ring's size
    uint8_t receive[board_ring_size] = {};
    size_t receive_position = 0;   // the next byte to read
    size_t receive_waiting = 0;
    uint16_t board_serial_mode = 0;   // nonzero: the link goes to the serial port
    char device_path[128] = {};       // the board's own device, else the "Serial com port" one
};
extern BoardSerialLink board_serial;

// The device name of a port number into out; false for port 0 or a name that does not fit.
bool serial_device_name(int port, char* out, size_t size);

// The line the serial setup options name; a choice outside its list keeps the device's own.
platform::SerialLine serial_line_from_setup();

// Closes the port, then opens the given one with the line from the setup options: 1 when open.
// Setting "Serial com port" 0 leaves it closed; board serial mode opens the board's line instead
// and returns 0.
int open_serial_port(int port);
int open_board_serial_port();
void close_serial_port();
// Nonzero when all the bytes went to the open port.
int write_serial_port(const void* data, uint16_t length);
// Bytes waiting on the port, else the injected bytes once, else 0.
int read_serial_port(void* buffer, uint16_t limit);
// Stores bytes to be read as if they had come in (a service command tests the protocols with it).
int inject_serial_input(const void* data, size_t length);
// The same without the injected bytes, for tables of serial operations.
int serial_port_write(void* context, const void* data, int length);
int serial_port_read(void* context, void* buffer, int limit);
int serial_port_ready();

// Both rings back to empty, their positions and counts 0.
void reset_board_serial_link();
int board_serial_write(const void* data, int length);
// In board serial mode what the port has waiting, else nothing.
int board_serial_read(void* buffer, int limit);
// Board serial mode: the front panel's link goes to the serial port "Serial com port" names.
// The "boardserial" marker file in the data folder asks for it at start.
void start_board_serial_link();
void board_serial_hook();
