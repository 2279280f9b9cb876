/*
 * Opens a serial port exclusively, switches it to raw bytes with the wanted rate and format, and
 * moves bytes without waiting. The order is open, configure, then reads and writes, then close;
 * the caller's descriptor is the only state. Configuring reads the device's current termios,
 * changes a copy in memory and writes it back only when the whole line was accepted, so an unknown
 * rate leaves the device as it was.
 */
#include "core/platform/serial_port.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

speed_t speed_for(int baud) {
    switch (baud) {
    case 110: return B110;
    case 300: return B300;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    // B0 marks a rate not in the table. As a real speed it would mean hang up, so
    // serial_settings_for() turns it into a failure.
    default: return B0;
    }
}

tcflag_t size_for(int bits) {
    switch (bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

}  // namespace

int open_serial_device(const char* path) {
    // O_NONBLOCK keeps the open from waiting for a carrier and stays on for later reads and
    // writes.
    const int device = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (device < 0) return -1;
    // Not shared: a second opener is refused while we hold it.
    if (::ioctl(device, TIOCEXCL) != 0) {
        ::close(device);
        return -1;
    }
    return device;
}

bool serial_settings_for(const termios& current, const SerialLine& line, termios& out) {
    termios t = current;
    // Raw bytes: no translation, no echo, no signals, no flow control; the size and parity bits
    // stay as they are unless the line names them.
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~tcflag_t(CRTSCTS);
    // CLOCAL ignores the modem status lines, so a three-wire cable works; CREAD turns the receiver
    // on.
    t.c_cflag |= CREAD | CLOCAL;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (line.baud != 0) {
        const speed_t speed = speed_for(line.baud);
        if (speed == B0 || ::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0) return false;
    }
    // The size is a field of several bits and must be cleared first: CS7 or-ed onto CS8 would
    // still read as CS8.
    if (line.data_bits != 0) t.c_cflag = (t.c_cflag & ~tcflag_t(CSIZE)) | size_for(line.data_bits);
    if (line.stop_bits == 1) t.c_cflag &= ~tcflag_t(CSTOPB);
    if (line.stop_bits == 2) t.c_cflag |= CSTOPB;
    // CMSPAR makes the parity bit constant: with PARODD it is mark, without it space. Clearing all
    // three bits first keeps an earlier choice from mixing in.
    const tcflag_t parity_bits = PARENB | PARODD | CMSPAR;
    switch (line.parity) {
    case SerialParity::keep: break;
    case SerialParity::none: t.c_cflag &= ~parity_bits; break;
    case SerialParity::even: t.c_cflag = (t.c_cflag & ~parity_bits) | PARENB; break;
    case SerialParity::odd: t.c_cflag = (t.c_cflag & ~parity_bits) | PARENB | PARODD; break;
    case SerialParity::mark: t.c_cflag |= parity_bits; break;
    case SerialParity::space: t.c_cflag = (t.c_cflag & ~parity_bits) | PARENB | CMSPAR; break;
    }
    out = t;
    return true;
}

bool configure_serial_device(int device, const SerialLine& line) {
    termios current{}, wanted{};
    if (::tcgetattr(device, &current) != 0) return false;
    if (!serial_settings_for(current, line, wanted)) return false;
    return ::tcsetattr(device, TCSANOW, &wanted) == 0;
}

size_t read_serial_device(int device, void* buffer, size_t capacity) {
    if (device < 0 || capacity == 0) return 0;
    const ssize_t n = ::read(device, buffer, capacity);
    return n > 0 ? size_t(n) : 0;
}

bool write_serial_device(int device, const void* data, size_t length) {
    if (device < 0) return false;
    const auto* p = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(device, p + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        // A full output queue ends the write here with EAGAIN. Bytes already taken may still go
        // out, and the caller does not learn how many.
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

void close_serial_device(int& device) {
    if (device >= 0) ::close(device);
    device = -1;
}

}  // namespace platform
