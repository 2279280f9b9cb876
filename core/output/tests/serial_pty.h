#pragma once
// The console's serial port on a pseudo-terminal: port 3's device name is a link to the slave end,
// and the test plays the far end on the master.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/input/panel_link.h"
#include "core/input/setup_options.h"
#include "core/output/serial_ports.h"

// A pseudo-terminal standing in for port 3: the port's device name is a link to its slave end.
struct PortOnPty : ::testing::Test {
    int master = -1;
    std::filesystem::path folder;
    void SetUp() override {
        reset_setup_values();
        serial_port = SerialPortState{};
        board_serial = BoardSerialLink{};
        reset_panel_link();
        int slave = -1;
        char name[128] = {};
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        ::close(slave);
        folder = std::filesystem::temp_directory_path() / ("corvane-serial-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::filesystem::remove(folder / "tty2");
        std::filesystem::create_symlink(name, folder / "tty2");
        std::snprintf(serial_port.device_pattern, sizeof serial_port.device_pattern, "%s/tty%%i", folder.c_str());
        set_setup_value(opt_serial_com_port, 3);
    }
    void TearDown() override {
        close_serial_port();
        if (master >= 0) ::close(master);
        std::filesystem::remove_all(folder);
    }
    std::vector<uint8_t> far_end_reads(size_t count) {
        std::vector<uint8_t> got;
        uint8_t b[64];
        for (int i = 0; i < 200 && got.size() < count; ++i) {
            const ssize_t n = ::read(master, b, sizeof b);
            if (n > 0) got.insert(got.end(), b, b + n);
        }
        return got;
    }
    void far_end_sends(const char* bytes, size_t n) {
        ASSERT_EQ(::write(master, bytes, n), ssize_t(n));
        ::tcdrain(master);
    }
};
