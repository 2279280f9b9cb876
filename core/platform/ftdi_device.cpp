/*
 * Serves the FTDI calls through Linux: ports are found in sysfs, opened as /dev/ttyUSB nodes and
 * driven with read, write and ioctl. An index is a place in a list read afresh by each call that
 * takes one, so plugging or unplugging between count() and open() can shift it. An open handle is
 * a heap-allocated Port holding the descriptor, made by open() and freed by close(). Callers reach
 * all this through ftdi_backend().
 */
#include "core/platform/ftdi_device.h"

#include <asm/termbits.h>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

namespace {

// The FTDI chips the kernel's ftdi_sio driver serves, in name order.
std::vector<std::string> ftdi_ports() {
    std::vector<std::string> ports;
    DIR* dir = ::opendir("/sys/bus/usb-serial/drivers/ftdi_sio");
    if (!dir) return ports;
    while (const dirent* e = ::readdir(dir))
        if (std::strncmp(e->d_name, "ttyUSB", 6) == 0) ports.push_back(e->d_name);
    ::closedir(dir);
    // readdir promises no order, so sorting keeps an index on the same port from call to call. The
    // order is by text: ttyUSB10 comes before ttyUSB2.
    std::sort(ports.begin(), ports.end());
    return ports;
}

// A text of the USB device the port belongs to ("serial", "product").
bool usb_text(const std::string& port, const char* field, char* out, size_t size) {
    // The port's entry is a symbolic link, so the two steps up start at its target: from the port
    // to the USB interface, then to the device that holds the text files.
    const std::string path = "/sys/bus/usb-serial/devices/" + port + "/../../" + field;
    FILE* f = std::fopen(path.c_str(), "re");
    if (!f) return false;
    const bool got = std::fgets(out, int(size), f) != nullptr;
    std::fclose(f);
    if (got) out[std::strcspn(out, "\r\n")] = 0;
    return got;
}

struct Port {
    int fd = -1;
};

// A null handle becomes descriptor -1, so the system calls fail and the methods report an error
// instead of dereferencing null.
int fd_of(FtdiHandle h) { return h ? static_cast<Port*>(h)->fd : -1; }

struct KernelBackend : FtdiBackend {
    int count(int& devices) override {
        devices = int(ftdi_ports().size());
        return ftdi_ok;
    }
    int serial_number(int index, char* out, size_t size) override {
        const auto ports = ftdi_ports();
        if (index < 0 || size_t(index) >= ports.size()) return ftdi_not_found;
        return usb_text(ports[size_t(index)], "serial", out, size) ? ftdi_ok : ftdi_other_error;
    }
    int description(int index, char* out, size_t size) override {
        const auto ports = ftdi_ports();
        if (index < 0 || size_t(index) >= ports.size()) return ftdi_not_found;
        return usb_text(ports[size_t(index)], "product", out, size) ? ftdi_ok : ftdi_other_error;
    }
    int open(int index, FtdiHandle& handle) override {
        const auto ports = ftdi_ports();
        if (index < 0 || size_t(index) >= ports.size()) return ftdi_not_found;
        // O_NONBLOCK makes a read with nothing waiting return at once and lets a write take only
        // part of the data, which the caller must check in written.
        const int fd = ::open(("/dev/" + ports[size_t(index)]).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return ftdi_not_opened;
        handle = new Port{fd};
        return ftdi_ok;
    }
    int close(FtdiHandle handle) override {
        if (!handle) return ftdi_invalid_handle;
        ::close(fd_of(handle));
        delete static_cast<Port*>(handle);
        return ftdi_ok;
    }
    int write(FtdiHandle handle, const void* data, size_t length, size_t& written) override {
        written = 0;
        const ssize_t n = ::write(fd_of(handle), data, length);
        if (n < 0) return ftdi_io_error;
        written = size_t(n);
        return ftdi_ok;
    }
    int read(FtdiHandle handle, void* buffer, size_t length, size_t& got) override {
        got = 0;
        const ssize_t n = ::read(fd_of(handle), buffer, length);
        // EAGAIN only means that nothing has arrived yet: success with got at 0.
        if (n < 0) return errno == EAGAIN ? ftdi_ok : ftdi_io_error;
        got = size_t(n);
        return ftdi_ok;
    }
    int waiting(FtdiHandle handle, size_t& bytes) override {
        int n = 0;
        if (::ioctl(fd_of(handle), FIONREAD, &n) != 0) return ftdi_io_error;
        bytes = size_t(std::max(n, 0));
        return ftdi_ok;
    }
    bool set_line(FtdiHandle handle, int baud, int stop_bits) override {
        // DMX's 250000 and the widgets' 500000 are no standard rates: termios2 takes any.
        termios2 t{};
        if (::ioctl(fd_of(handle), TCGETS2, &t) != 0) return false;
        t.c_iflag = 0;
        t.c_oflag = 0;
        t.c_lflag = 0;
        // BOTHER makes the kernel take the rate as a plain number from the speed fields. Assigning
        // the whole word also clears the parity and RTS/CTS bits.
        t.c_cflag = CS8 | CREAD | CLOCAL | BOTHER | (stop_bits == 2 ? CSTOPB : 0);
        t.c_ispeed = t.c_ospeed = speed_t(baud);
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        return ::ioctl(fd_of(handle), TCSETS2, &t) == 0;
    }
    bool purge(FtdiHandle handle) override { return ::ioctl(fd_of(handle), TCFLSH, TCIOFLUSH) == 0; }
    bool clear_rts(FtdiHandle handle) override {
        int rts = TIOCM_RTS;
        return ::ioctl(fd_of(handle), TIOCMBIC, &rts) == 0;
    }
};

KernelBackend kernel_backend;
// Not owned: an installed backend must outlive its use here.
FtdiBackend* current = nullptr;

}  // namespace

FtdiBackend& ftdi_backend() { return current ? *current : kernel_backend; }
void set_ftdi_backend(FtdiBackend* backend) { current = backend; }

}  // namespace platform
