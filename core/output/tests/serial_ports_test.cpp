/*
 * Checks the serial port on a pseudo-terminal, and the board link's rings directly in memory. The
 * setup values choose the port and its line, open_serial_port leaves the result in serial_handle,
 * and the far end of the terminal plays the attached device. Reads take the port's bytes before
 * injected ones. The board link counts outgoing bytes in a transmit ring, passes them to the port
 * in board mode and copies them to the traffic capture when that is on; its reads empty the
 * receive ring first. Port, link and capture are globals shared between tests, so a test must
 * reset the ones it relies on.
 */
#include "core/output/serial_ports.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/input/panel_link.h"
#include "core/input/panel_traffic.h"
#include "core/input/setup_options.h"
#include "core/output/tests/serial_pty.h"

namespace {

namespace fs = std::filesystem;

TEST_F(PortOnPty, OpensFromTheSettingsAndCarriesBytesBothWays) {
    ASSERT_EQ(open_serial_port(3), 1);
    ASSERT_TRUE(write_serial_port("ping\r", 5));
    EXPECT_EQ(far_end_reads(5), (std::vector<uint8_t>{'p', 'i', 'n', 'g', '\r'}));

    inject_serial_input("zz", 2);
    far_end_sends("ok", 2);
    char buffer[16] = {};
    int got = 0;
    // The two bytes may arrive in separate reads, so the loop appends at buffer + got and asks
    // only for the room left. The limit of 100 tries keeps a lost byte from hanging the test.
    for (int i = 0; i < 100 && got < 2; ++i) got += read_serial_port(buffer + got, uint16_t(sizeof buffer - got));
    ASSERT_EQ(got, 2);
    EXPECT_EQ(std::string(buffer, 2), "ok") << "the port's own bytes come before injected ones";
    EXPECT_EQ(read_serial_port(buffer, sizeof buffer), 2) << "then the injected bytes, once";
    EXPECT_EQ(std::string(buffer, 2), "zz");
    EXPECT_EQ(read_serial_port(buffer, sizeof buffer), 0);
}

TEST_F(PortOnPty, PortZeroClosesAndAFailedOpenLeavesNoPort) {
    ASSERT_EQ(open_serial_port(3), 1);
    // The setup value decides here, not the argument: with 0 stored, asking for port 3 closes the
    // open port and returns 0.
    set_setup_value(opt_serial_com_port, 0);
    EXPECT_EQ(open_serial_port(3), 0);
    EXPECT_EQ(serial_handle, -1);
    EXPECT_EQ(write_serial_port("x", 1), 0);

    set_setup_value(opt_serial_com_port, 5);
    EXPECT_EQ(open_serial_port(5), 0) << "no such device";
    EXPECT_EQ(serial_handle, -1);
    set_setup_value(opt_serial_baud_rate, 0);
    set_setup_value(opt_serial_com_port, 3);
    // Port 3 has to be open at this point. Only then does the -1 after the failed open of port 5
    // show that the old port was closed first.
    ASSERT_EQ(open_serial_port(3), 1);
    EXPECT_EQ(open_serial_port(5), 0) << "opening another port closes this one first";
    EXPECT_EQ(serial_handle, -1);
}

TEST_F(PortOnPty, BoardSerialModeOpensTheBoardLineAndWritesThrough) {
    board_serial.board_serial_mode = 1;
    // In board mode a return of 0 does not mean that nothing was opened: the handle is valid, but
    // it belongs to the board link.
    EXPECT_EQ(open_serial_port(3), 0) << "the board takes the port";
    ASSERT_GE(serial_handle, 0);
    // Emptying the link gives the write its full room, so all 4 bytes are taken.
    reset_board_serial_link();
    EXPECT_EQ(board_serial_write("\x07\x82\xa0\x84", 4), 4);
    EXPECT_EQ(far_end_reads(4), (std::vector<uint8_t>{0x07, 0x82, 0xa0, 0x84}));
    far_end_sends("\x20\x81\x82", 3);
    uint8_t in[8] = {};
    int got = 0;
    for (int i = 0; i < 100 && got < 3; ++i) got += board_serial_read(in + got, int(sizeof in) - got);
    EXPECT_EQ(got, 3);
    EXPECT_EQ(std::memcmp(in, "\x20\x81\x82", 3), 0);
}

TEST(SerialLine, FollowsTheSetupChoices) {
    using P = platform::SerialParity;
    struct Case {
        uint32_t rate, parity, size, stop;
        int baud;
        P want_parity;
        int bits, stops;
    };
    // The first four columns are positions in the setup lists, not values. Row {4, 1, 1, 2} reads
    // as 115200 baud, even parity, 7 data bits and 2 stop bits. Stop choices 1 and 2 both give 2,
    // and choices past the end of a list give 0 or keep.
    const Case cases[] = {
        {0, 0, 0, 0, 9600, P::none, 8, 1},
        {4, 1, 1, 2, 115200, P::even, 7, 2},
        {5, 2, 2, 1, 110, P::odd, 6, 2},
        {9, 3, 3, 0, 4800, P::mark, 5, 1},
        {1, 4, 0, 0, 19200, P::mark, 8, 1},     // "Space" has always meant mark parity
        {10, 5, 4, 3, 0, P::keep, 0, 0},        // outside the lists: the device's own
    };
    for (const Case& c : cases) {
        reset_setup_values();
        set_setup_value(opt_serial_baud_rate, c.rate);
        set_setup_value(opt_serial_parity, c.parity);
        set_setup_value(opt_serial_data_bits, c.size);
        set_setup_value(opt_serial_stop_bits, c.stop);
        const platform::SerialLine line = serial_line_from_setup();
        EXPECT_EQ(line.baud, c.baud) << c.rate;
        EXPECT_EQ(line.parity, c.want_parity) << c.parity;
        EXPECT_EQ(line.data_bits, c.bits) << c.size;
        EXPECT_EQ(line.stop_bits, c.stops) << c.stop;
    }
}

TEST(SerialInjection, WithoutAPortInjectedBytesAreReadOnceWithinTheLimit) {
    serial_port = SerialPortState{};
    serial_handle = -1;
    uint8_t many[300];
    // Each of the first 256 bytes equals its index, so out[9] == 9 shows that the read began at
    // the first byte and kept the order.
    for (size_t i = 0; i < sizeof many; ++i) many[i] = uint8_t(i);
    EXPECT_EQ(inject_serial_input(many, sizeof many), 1);
    uint8_t out[300] = {};
    EXPECT_EQ(read_serial_port(out, 10), 10);
    EXPECT_EQ(out[9], 9);
    // A short read uses up the whole injection: after 10 of the bytes are taken, the others are
    // gone. A caller must offer a buffer large enough for everything it wants.
    EXPECT_EQ(read_serial_port(out, sizeof out), 0) << "taken once, the rest dropped with it";
    inject_serial_input(many, sizeof many);
    // The count stops at its limit and does not wrap: 300 injected bytes give 255, where a wrapped
    // 8-bit count would give 44.
    EXPECT_EQ(read_serial_port(out, sizeof out), 255) << "an 8-bit count holds at most 255";
    EXPECT_EQ(serial_port_read(nullptr, out, 10), 0) << "the table's read never sees injected bytes";
    EXPECT_EQ(serial_port_write(nullptr, "x", 1), 0);
}

TEST(BoardSerialLink, RingsTakeWhatFitsAndWrap) {
    board_serial = BoardSerialLink{};
    std::vector<uint8_t> block(1000, 0x11);
    EXPECT_EQ(board_serial_write(block.data(), 1000), 1000);
    std::vector<uint8_t> more(100, 0x22);
    // 1000 bytes are already counted, so 1024 - 1000 = 24 of these 100 fit and the other 76 are
    // refused. Callers have to look at the returned count.
    EXPECT_EQ(board_serial_write(more.data(), 100), 24) << "the running count stops at 1024";
    EXPECT_EQ(board_serial.transmit_position, 0u) << "a position landing on 1024 becomes 0";
    EXPECT_EQ(board_serial.transmit[1023], 0x22);
    EXPECT_EQ(board_serial_write(more.data(), 0), 0);
    // Position 0 does not mean an empty ring. The running count is still 1024, and it alone
    // decides how much is accepted.
    EXPECT_EQ(board_serial_write(more.data(), 5), 0) << "full until the link is reset";
    reset_board_serial_link();
    EXPECT_EQ(board_serial_write(more.data(), 5), 5);

    uint8_t out[8];
    reset_panel_link();
    EXPECT_EQ(board_serial_read(out, 8), 0) << "nothing waiting and no board port";
    // The on-screen panel's bytes have one reader, the board check: a second one here would split
    // its messages between two parsers.
    const uint8_t key[] = {0x21, 0x81, 0x82, 0x22, 0x83};
    ASSERT_EQ(panel_link_write(key, 5), 5);
    EXPECT_EQ(board_serial_read(out, 8), 0) << "the panel link is not this link";
    EXPECT_EQ(emu_board_out_get(out, 8), 5) << "all of it waits for the panel link's reader";
    EXPECT_EQ(std::memcmp(out, key, 5), 0);
}

// What the link takes is captured for the board test while the capture flag is set: the bytes a
// full transmit ring refuses are not.
TEST(BoardSerialLink, TakenBytesAreCapturedWhileTheCaptureFlagIsSet) {
    using Bytes = std::vector<uint8_t>;
    board_serial = BoardSerialLink{};
    reset_panel_traffic();
    panel_traffic_ring.capture = true;
    // 1020 bytes leave room for 4, so the 6-byte message below is cut. The capture then ends at
    // 1020 + 4 = 1024, and the two refused bytes stay 0 in it.
    std::vector<uint8_t> block(1020, 0x11);
    board_serial_write(block.data(), int(block.size()));
    const uint8_t lamp[] = {0x07, 0x82, 0x85, 0x81, 0x99, 0x98};
    EXPECT_EQ(board_serial_write(lamp, 6), 4);
    EXPECT_EQ(panel_traffic_ring.write_pos, 1024);
    EXPECT_EQ(panel_traffic_ring.bytes[1019], 0x11);
    EXPECT_EQ(Bytes(panel_traffic_ring.bytes + 1020, panel_traffic_ring.bytes + 1026), (Bytes{0x07, 0x82, 0x85, 0x81, 0, 0}));
    // The ring is full here. Without this reset the next write would take nothing, and an
    // unchanged capture position would not prove that the flag was off.
    reset_board_serial_link();
    panel_traffic_ring.capture = false;
    EXPECT_EQ(board_serial_write(lamp, 2), 2);
    EXPECT_EQ(panel_traffic_ring.write_pos, 1024) << "capture off";
    panel_traffic_ring.capture = true;
    reset_panel_traffic();
    board_serial = BoardSerialLink{};
}

// Bytes waiting in the receive ring are read first, wrapping at its end; the board's start-up
// empties both rings, whether or not the board has a serial port of its own.
TEST(BoardSerialLink, TheReceiveRingIsReadFirstAndStartUpEmptiesBothRings) {
    board_serial = BoardSerialLink{};
    // Three bytes are laid across the end of the ring: two in its last places and one at index 0.
    // Reading two brings the position round to 0, and the third read leaves it at 1.
    board_serial.receive_position = board_ring_size - 2;
    board_serial.receive[board_ring_size - 2] = 0x31;
    board_serial.receive[board_ring_size - 1] = 0x32;
    board_serial.receive[0] = 0x33;
    board_serial.receive_waiting = 3;
    uint8_t out[8] = {};
    EXPECT_EQ(board_serial_read(out, 2), 2);
    EXPECT_EQ(out[0], 0x31);
    EXPECT_EQ(out[1], 0x32);
    // Eight bytes are asked for but one is waiting, so the read returns 1 and does not wait for
    // more.
    EXPECT_EQ(board_serial_read(out, 8), 1);
    EXPECT_EQ(out[0], 0x33);
    EXPECT_EQ(board_serial.receive_position, 1u);
    EXPECT_EQ(board_serial_read(out, 8), 0);

    const uint8_t sent[] = {0x07, 0x82, 0x85, 0x81};
    // Both rings get counts and positions other than zero, so the zeros checked after start-up can
    // only come from the start-up itself.
    board_serial_write(sent, 4);
    board_serial.receive_waiting = 5;
    board_serial.receive_position = 7;
    start_board_serial_link();   // no "boardserial" marker in the data folder
    EXPECT_EQ(board_serial.transmit_total, 0u);
    EXPECT_EQ(board_serial.transmit_position, 0u);
    // The stored bytes are wiped too, not just the counters: this place held 0x07 before.
    EXPECT_EQ(board_serial.transmit[0], 0);
    EXPECT_EQ(board_serial.receive_waiting, 0u);
    EXPECT_EQ(board_serial.receive_position, 0u);
    EXPECT_EQ(board_serial.board_serial_mode, 0);
}

}  // namespace
