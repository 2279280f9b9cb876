#include "core/output/serial_ports.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/input/setup_options.h"
#include "core/input/console_log.h"
#include "core/input/panel_traffic.h"
#include "core/platform/serial_port.h"
#include "core/services/data_paths.h"

SerialPortState serial_port;
int serial_handle = -1;
BoardSerialLink board_serial;

namespace {

using platform::SerialParity;

}  // namespace

platform::SerialLine serial_line_from_setup() {
    static const int rates[] = {9600, 19200, 38400, 57600, 115200, 110, 300, 1200, 2400, 4800};
    // "Space" has always given mark parity; kept so existing devices keep working.
    static const SerialParity parities[] = {SerialParity::none, SerialParity::even, SerialParity::odd,
                                            SerialParity::mark, SerialParity::mark};
    static const int sizes[] = {8, 7, 6, 5};
    // termios has no 1.5 stop bits: the UART gives 1.5 for two stop bits at 5 data bits.
    static const int stops[] = {1, 2, 2};
    platform::SerialLine line;
    const uint32_t rate = setup_value(opt_serial_baud_rate), parity = setup_value(opt_serial_parity);
    const uint32_t size = setup_value(opt_serial_data_bits), stop = setup_value(opt_serial_stop_bits);
    if (rate < std::size(rates)) line.baud = rates[rate];
    if (parity < std::size(parities)) line.parity = parities[parity];
    if (size < std::size(sizes)) line.data_bits = sizes[size];
    if (stop < std::size(stops)) line.stop_bits = stops[stop];
    return line;
}

namespace {

int open_device_with_line(const char* name, const platform::SerialLine& line) {
    int device = platform::open_serial_device(name);
    if (device < 0) return 0;
    if (!platform::configure_serial_device(device, line)) {
        platform::close_serial_device(device);
        return 0;
    }
    serial_handle = device;
    return 1;
}

int open_with_line(int port, const platform::SerialLine& line) {
    char name[160];
    if (!serial_device_name(port, name, sizeof name)) return 0;
    return open_device_with_line(name, line);
}

constexpr platform::SerialLine board_line{19200, SerialParity::even, 8, 1};

void append_wrapping(uint8_t* ring, size_t size, size_t& position, const uint8_t* data, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        ring[position] = data[i];
        if (++position == size) position = 0;
    }
}

}  // namespace

bool serial_device_name(int port, char* out, size_t size) {
    if (port <= 0) return false;
    const int n = std::snprintf(out, size, serial_port.device_pattern, port - 1);
    return n > 0 && size_t(n) < size;
}

void close_serial_port() { platform::close_serial_device(serial_handle); }

int open_serial_port(int port) {
    // A board link on a device of its own stays open on it whatever port the settings name.
    if (board_serial.board_serial_mode && board_serial.device_path[0]) {
        if (serial_handle < 0) open_board_serial_port();
        return 0;
    }
    close_serial_port();
    if (setup_value(opt_serial_com_port) == 0) return 0;
    if (board_serial.board_serial_mode) {
        open_board_serial_port();
        return 0;
    }
    return open_with_line(port, serial_line_from_setup());
}

int open_board_serial_port() {
    close_serial_port();
    if (board_serial.device_path[0]) return open_device_with_line(board_serial.device_path, board_line);
    return open_with_line(int(setup_value(opt_serial_com_port)), board_line);
}

int write_serial_port(const void* data, uint16_t length) {
    if (serial_handle < 0) return 0;
    return platform::write_serial_device(serial_handle, data, length) ? 1 : 0;
}

int read_serial_port(void* buffer, uint16_t limit) {
    if (serial_handle >= 0) {
        const size_t n = platform::read_serial_device(serial_handle, buffer, limit);
        if (n > 0) return int(n);
    }
    if (serial_port.injected_count == 0) return 0;
    const size_t n = std::min<size_t>(serial_port.injected_count, limit);
    std::memcpy(buffer, serial_port.injected, n);
    serial_port.injected_count = 0;
    return int(n);
}

int inject_serial_input(const void* data, size_t length) {
    length = std::min(length, serial_inject_capacity);
    if (length) std::memcpy(serial_port.injected, data, length);
    serial_port.injected_count = uint8_t(length);
    return 1;
}

int serial_port_write(void*, const void* data, int length) {
    if (length < 0 || length > 0xffff) return 0;
    return write_serial_port(data, uint16_t(length));
}

int serial_port_read(void*, void* buffer, int limit) {
    if (serial_handle < 0 || limit <= 0) return 0;
    return int(platform::read_serial_device(serial_handle, buffer, size_t(limit)));
}

int serial_port_ready() { return 1; }

void reset_board_serial_link() {
    std::memset(board_serial.transmit, 0, sizeof board_serial.transmit);
    std::memset(board_serial.receive, 0, sizeof board_serial.receive);
    board_serial.transmit_position = board_serial.transmit_total = 0;
    board_serial.receive_position = board_serial.receive_waiting = 0;
}

int board_serial_write(const void* data, int length) {
    if (length <= 0) return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const size_t taken = std::min(size_t(length), board_ring_size - board_serial.transmit_total);
    append_wrapping(board_serial.transmit, board_ring_size, board_serial.transmit_position, bytes, taken);
    append_panel_traffic(bytes, int(taken));   // only while the capture flag is set
    if (board_serial.board_serial_mode && serial_handle >= 0)
        platform::write_serial_device(serial_handle, bytes, size_t(length));
    board_serial.transmit_total += taken;
    return int(taken);
}

// The on-screen panel's bytes are not read here: the panel link has one reader, the board check.
int board_serial_read(void* buffer, int limit) {
    if (limit <= 0) return 0;
    if (board_serial.receive_waiting) {
        auto* out = static_cast<uint8_t*>(buffer);
        const size_t n = std::min(size_t(limit), board_serial.receive_waiting);
        for (size_t i = 0; i < n; ++i) {
            out[i] = board_serial.receive[board_serial.receive_position];
            if (++board_serial.receive_position == board_ring_size) board_serial.receive_position = 0;
        }
        board_serial.receive_waiting -= n;
        return int(n);
    }
    if (board_serial.board_serial_mode && serial_handle >= 0)
        return int(platform::read_serial_device(serial_handle, buffer, size_t(limit)));
    return 0;
}

// Where a build with the board's own serial electronics sets the link up; this one has none.
void board_serial_hook() {}

void start_board_serial_link() {
    // Whatever a run before left in the link's rings is gone, with or without the board's port.
    reset_board_serial_link();
    board_serial_hook();
    FILE* marker = std::fopen(data_path_utf8("boardserial"), "rbe");
    if (!marker) return;
    char device[128] = {};
    if (!std::fgets(device, sizeof device, marker)) device[0] = 0;
    std::fclose(marker);
    device[std::strcspn(device, "\r\n")] = 0;
    board_serial.board_serial_mode = 1;
    if (!device[0]) {
        const int open = open_board_serial_port();
        log_printf_plain("Front panel serial link on port %u %s", unsigned(setup_value(opt_serial_com_port)),
                         open ? "open" : "could not be opened");
        return;
    }
    // Only a terminal device under /dev is taken: the line set-up refuses anything else.
    close_serial_port();
    bool open = false;
    if (std::strncmp(device, "/dev/", 5) == 0 && !std::strstr(device, "/../")) {
        std::snprintf(board_serial.device_path, sizeof board_serial.device_path, "%s", device);
        open = open_board_serial_port() == 1;
    }
    log_printf_plain("Front panel serial link on %s %s", device, open ? "open" : "could not be opened");
}
