/*
 * Runs the serial device functions against a pseudo-terminal, so no real port is needed, and the
 * termios calculation on plain structs. The test holds the master end and opens the other end by
 * name through the platform functions; bytes written at one end must come out unchanged at the
 * other. Character size and parity are checked on the calculated settings, while the pty test
 * reads back rate and stop bits.
 */
#include "core/platform/serial_port.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

// A pseudo-terminal pair: our side opens the device by its name, the far end is the master.
struct PtyPair {
    int master = -1;
    // Tests assign this through a reference, so the destructor closes the device even when an
    // ASSERT leaves the test early.
    int opened_by_name = -1;
    // Stays empty when openpty fails.
    std::string name;
    PtyPair() {
        int slave = -1;
        char path[128] = {};
        // openpty returns both ends open; the slave is closed again so that the test's own open by
        // name is the one that counts.
        if (::openpty(&master, &slave, path, nullptr, nullptr) == 0) {
            name = path;
            ::close(slave);
        }
    }
    ~PtyPair() {
        if (master >= 0) ::close(master);
        // Also reached with -1, when the test opened no device.
        platform::close_serial_device(opened_by_name);
    }
};

TEST(SerialDevice, CarriesBytesBothWaysWithoutWaiting) {
    PtyPair pty;
    ASSERT_FALSE(pty.name.empty());
    int& dev = pty.opened_by_name = platform::open_serial_device(pty.name.c_str());
    ASSERT_GE(dev, 0);
    // A Linux pty carries no parity bit, yet asking for even parity must still succeed.
    ASSERT_TRUE(platform::configure_serial_device(dev, {19200, platform::SerialParity::even, 8, 1}));

    char buffer[16];
    EXPECT_EQ(platform::read_serial_device(dev, buffer, sizeof buffer), 0u) << "nothing waiting";

    ASSERT_EQ(::write(pty.master, "\x20\x81\x82", 3), 3);
    ::tcdrain(pty.master);
    size_t got = 0;
    // A read returns at once, perhaps with only part of the bytes, so up to 100 reads gather them
    // behind one another.
    for (int i = 0; i < 100 && got < 3; ++i) got += platform::read_serial_device(dev, buffer + got, sizeof buffer - got);
    ASSERT_EQ(got, 3u);
    EXPECT_EQ(std::memcmp(buffer, "\x20\x81\x82", 3), 0);

    ASSERT_TRUE(platform::write_serial_device(dev, "\x07\x82\xa0\x84", 4));
    got = 0;
    for (int i = 0; i < 100 && got < 4; ++i) {
        const ssize_t n = ::read(pty.master, buffer + got, sizeof buffer - got);
        // A failed read gives -1, which must not be added to the count.
        if (n > 0) got += size_t(n);
    }
    ASSERT_EQ(got, 4u);
    EXPECT_EQ(std::memcmp(buffer, "\x07\x82\xa0\x84", 4), 0) << "raw mode: no byte is translated";
}

TEST(SerialSettings, SetTheLineAsAsked) {
    struct Case {
        platform::SerialLine line;
        speed_t speed;
        tcflag_t size, parity_bits;
        bool two_stop;
    };
    using P = platform::SerialParity;
    // CMSPAR fixes the parity bit: with PARODD it is mark, without it space.
    const Case cases[] = {
        {{9600, P::none, 8, 1}, B9600, CS8, 0, false},
        {{115200, P::even, 7, 2}, B115200, CS7, PARENB, true},
        {{300, P::odd, 6, 1}, B300, CS6, PARENB | PARODD, false},
        {{57600, P::mark, 5, 2}, B57600, CS5, PARENB | PARODD | CMSPAR, true},
        {{110, P::space, 8, 1}, B110, CS8, PARENB | CMSPAR, false},
    };
    // Starts from flags that most cases must clear: 8 data bits without parity, for example, has
    // to remove PARENB, PARODD, CMSPAR and CSTOPB, so merely adding the new flags would fail.
    termios start{};
    start.c_cflag = CS7 | PARENB | PARODD | CMSPAR | CSTOPB;
    start.c_lflag = ICANON | ECHO;
    for (const Case& c : cases) {
        termios t{};
        ASSERT_TRUE(platform::serial_settings_for(start, c.line, t));
        EXPECT_EQ(::cfgetospeed(&t), c.speed) << c.line.baud;
        EXPECT_EQ(::cfgetispeed(&t), c.speed) << c.line.baud;
        EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.line.baud;
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parity_bits) << c.line.baud;
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop) << c.line.baud;
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << "raw bytes";
        // With VMIN and VTIME both 0 a read returns at once, even when nothing is waiting.
        EXPECT_EQ(t.c_cc[VMIN], 0);
        EXPECT_EQ(t.c_cc[VTIME], 0);
    }
}

TEST(SerialSettings, KeepWhatIsNotGivenAndRefuseUnknownRates) {
    termios start{};
    ::cfsetospeed(&start, B38400);
    ::cfsetispeed(&start, B38400);
    start.c_cflag |= CS7 | PARENB | PARODD | CSTOPB;
    termios t{};
    // An empty line setting asks for nothing, so rate, size, parity and stop bits must come
    // through from the start value.
    ASSERT_TRUE(platform::serial_settings_for(start, {}, t));
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B38400));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS7));
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), tcflag_t(PARENB | PARODD));
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    // 12345 is no termios rate constant; the call is refused, not rounded to a near rate.
    EXPECT_FALSE(platform::serial_settings_for(start, {12345, platform::SerialParity::none, 8, 1}, t));
}

TEST(SerialDevice, TakesRateAndStopBitsOnAPty) {
    PtyPair pty;
    int& dev = pty.opened_by_name = platform::open_serial_device(pty.name.c_str());
    ASSERT_GE(dev, 0);
    ASSERT_TRUE(platform::configure_serial_device(dev, {57600, platform::SerialParity::none, 8, 2}));
    termios t{};
    ASSERT_EQ(::tcgetattr(dev, &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B57600));
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_FALSE(platform::configure_serial_device(dev, {12345, platform::SerialParity::none, 8, 1}));
}

TEST(SerialDevice, MissingDeviceAndSecondOpenerAreRefused) {
    EXPECT_EQ(platform::open_serial_device("/nonexistent/ttyS9"), -1);
    PtyPair pty;
    int& dev = pty.opened_by_name = platform::open_serial_device(pty.name.c_str());
    ASSERT_GE(dev, 0);
    int second = platform::open_serial_device(pty.name.c_str());
    // Root can open a terminal that is held exclusively, so the refusal is expected of other users
    // only.
    if (::geteuid() != 0) {
        EXPECT_EQ(second, -1) << "the port is not shared";
    }
    // Takes -1 after a refusal, or a real descriptor when root got through.
    platform::close_serial_device(second);
    char b;
    EXPECT_FALSE(platform::write_serial_device(-1, "x", 1));
    EXPECT_EQ(platform::read_serial_device(-1, &b, 1), 0u);
}

}  // namespace
