// The devices on the console's serial port, played on the far end of a pseudo-terminal: touch
// controllers, motor controllers and the wing fader test link; and the lamp head.
#include "core/output/tests/serial_pty.h"
#include "core/input/setup_options.h"
#include "core/platform/tests/test_waits.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/engine/control_surface.h"
#include "core/engine/engine_state.h"
#include "core/heads/builtin_heads.h"
#include "core/show/control_heads.h"
#include "core/heads/personality_registry.h"
#include "core/input/board_test.h"
#include "core/input/command_line_messages.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/touch_input.h"
#include "core/remote/external_control.h"
#include "core/remote/motor_controllers.h"
#include "core/remote/serial_touch.h"
#include "core/output/scene_setter.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/patch_window.h"

namespace {


// Runs the serial-port stage against a pseudo-terminal and judges it by the command line message
// or by the bytes that come out at the far end. A test picks a protocol in the setup values,
// supplies bytes or output levels, then calls a tick by hand, so nothing happens between ticks.
// The engine's output pointer is aimed at the fixture's own 512 levels, which lets tests play a
// cue by writing an array. That pointer, the channel slots and the setup values are global, so
// TearDown has to put them back.
struct SerialDevices : PortOnPty {
    uint8_t output[512] = {};
    uint8_t* saved_output = nullptr;
    uint32_t saved_count = 0;

    void SetUp() override {
        PortOnPty::SetUp();
        ASSERT_EQ(open_serial_port(3), 1);
        reset_external_control();
        reset_board_test_state();
        clear_command_line_message();
        console_settings = ConsoleSettings{};
        console_settings.universe_count = 1;
        clear_personality_list();
        ASSERT_TRUE(allocate_channel_slots());
        // Saved before being replaced: the new buffer is a member of this fixture and dies with
        // it, so the engine must get its old pointer back in TearDown.
        saved_output = engine::es.engine_channel_buffers.output;
        saved_count = engine::es.channel_count;
        engine::es.engine_channel_buffers.output = output;
        engine::es.channel_count = 512;
    }
    void TearDown() override {
        engine::es.engine_channel_buffers.output = saved_output;
        engine::es.channel_count = saved_count;
        reset_channel_slots();
        clear_personality_list();
        reset_external_control();
        reset_board_test_state();
        reset_setup_values();
        PortOnPty::TearDown();
    }
    // Waits until the console's end is readable, because a tick run straight after the write could
    // otherwise find nothing and the test would fail by timing.
    void sends(const std::vector<uint8_t>& bytes) {
        far_end_sends(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        EXPECT_TRUE(test_waits::wait_readable(serial_handle));
    }
    // Everything the port wrote that the far end can read now.
    std::string written() {
        std::string out;
        char b[256];
        pollfd p{master, POLLIN, 0};
        // Reading ends once the line has been silent for 20 ms. The bytes are consumed, so each
        // call returns what was written since the previous one, and an idle tick in between shows
        // up as nothing added.
        while (::poll(&p, 1, 20) == 1) {
            const ssize_t n = ::read(master, b, sizeof b);
            if (n <= 0) break;
            out.append(b, size_t(n));
        }
        return out;
    }
    static Personality* head_type(const char* manufacturer, const char* name, uint16_t channels) {
        uint16_t id = 0;
        Personality* p = nullptr;
        const std::string file = std::string(manufacturer) + "_" + name;
        register_personality(file.c_str(), &id, channels, false, &p);
        std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", manufacturer);
        std::snprintf(p->short_name, sizeof p->short_name, "%s", name);
        finalise_personality_channels(p);
        return p;
    }
    // start is the 1-based first channel. The label goes into that channel's slot after the
    // patching is done, and the motor tests use it to name the motor.
    void patch(uint32_t start, uint32_t number, Personality* p, const char* label = "") {
        ASSERT_EQ(patch_head(start, number, p), 1);
        rebuild_patch_indexes();
        std::snprintf(channel_slot_table[start].text, sizeof channel_slot_table[start].text, "%s", label);
    }
};

// Builds a ten-byte packet: 'U', kind, status, x and y low byte first, two zeros and a checksum.
// The checksum starts at 0xaa and adds the nine bytes modulo 256: for 'T', 0, 300, 400 the x bytes
// are 2c 01, the y bytes 90 01, and the sum comes to 0x11.
std::vector<uint8_t> elo(uint8_t kind, uint8_t status, uint16_t x, uint16_t y) {
    std::vector<uint8_t> p = {'U', kind, status, uint8_t(x), uint8_t(x >> 8), uint8_t(y), uint8_t(y >> 8), 0, 0};
    uint8_t sum = 0xaa;
    for (uint8_t b : p) sum = uint8_t(sum + b);
    p.push_back(sum);
    return p;
}

// Board test mode shows every press of a touch with its raw position.
TEST_F(SerialDevices, TouchControllersReportEachNewPosition) {
    board_test_active = board_test_touch = true;
    // The rows depend on their order, since an empty text means the position equals the one left
    // by the row before. In touch_a1 each coordinate is two 7-bit halves, high half first: 01 00
    // is 128 and 02 00 is 256. The same bytes as touch_halm give 256 and 1920, the axes exchanged
    // and 1920 being 2048 - 128.
    struct Case {
        uint32_t type;
        std::vector<uint8_t> bytes;
        const char* shown;   // "" nothing new
    } cases[] = {
        {touch_a1, {0x81, 0x01, 0x00, 0x02, 0x00}, "Board test mode.  Touch 0 128 256 (0,0)"},
        {touch_a1, {0x81, 0x01, 0x00, 0x02, 0x00}, ""},   // the same again
        // Noise, and a packet cut short by a new start byte, are skipped.
        {touch_a1, {0x05, 0x81, 0x01, 0x81, 0x00, 0x10, 0x00, 0x01}, "Board test mode.  Touch 0 16 1 (0,0)"},
        {touch_halm, {0x81, 0x01, 0x00, 0x02, 0x00}, "Board test mode.  Touch 0 256 1920 (0,0)"},
        {touch_ideal, {0xc0, 0x40, 0x00, 0x00, 0x08}, "Board test mode.  Touch 0 128 255 (0,0)"},
        // Byte order swapped (bit 4): the same position.
        {touch_ideal, {0xd1, 0x00, 0x40, 0x08, 0x00}, ""},
    };
    for (const Case& c : cases) {
        set_setup_value(opt_serial_remote_protocol, c.type);
        // Cleared for each row, otherwise the previous row's text would hide that nothing new was
        // reported.
        clear_command_line_message();
        sends(c.bytes);
        external_control_tick();
        EXPECT_EQ(current_command_line_message().text, c.shown) << c.type;
    }
}

// The last report starts as an untouched screen at 0, 0: a first packet saying just that is no
// news, a press there is.
TEST_F(SerialDevices, AnUntouchedScreenAtTheOriginIsNoNews) {
    board_test_active = board_test_touch = true;
    set_setup_value(opt_serial_remote_protocol, touch_a1);
    // Cleared first so that the flag can only come from the packets below. They differ in bit 0 of
    // the first byte alone, the press, and share the position 0, 0.
    touch_state.touch_seen = false;
    sends({0x80, 0x00, 0x00, 0x00, 0x00});
    external_control_tick();
    EXPECT_FALSE(touch_state.touch_seen) << "a release at 0, 0 reached the touch handler";
    sends({0x81, 0x00, 0x00, 0x00, 0x00});
    external_control_tick();
    EXPECT_TRUE(touch_state.touch_seen);
    EXPECT_EQ(current_command_line_message().text, "Board test mode.  Touch 0 0 0 (0,0)");
    touch_state.touch_seen = false;
}

// Bytes injected to test the text protocols never reach the touch controllers or the motor
// controllers' reply read: only what the port itself delivers does.
TEST_F(SerialDevices, InjectedBytesAreNotTouches) {
    board_test_active = board_test_touch = true;
    const uint8_t a1[] = {0x81, 0x01, 0x00, 0x02, 0x00};
    for (uint32_t type : {touch_a1, touch_elo}) {
        set_setup_value(opt_serial_remote_protocol, type);
        clear_command_line_message();
        if (type == touch_elo) {
            const std::vector<uint8_t> p = elo('T', 0, 300, 400);
            inject_serial_input(p.data(), p.size());
        } else {
            inject_serial_input(a1, sizeof a1);
        }
        external_control_tick();
        EXPECT_EQ(current_command_line_message().text, "") << type;
        uint8_t left[16];
        // This read proves the tick left the injected bytes queued, and it also empties the queue
        // before the next protocol is tried. Sixteen bytes hold either packet, five or ten long.
        EXPECT_GT(read_serial_port(left, sizeof left), 0) << "the injected bytes are still waiting";
    }
    // The same five bytes now arrive through the port and are reported, so it was their source and
    // not their content that kept them out above.
    sends({0x81, 0x01, 0x00, 0x02, 0x00});
    set_setup_value(opt_serial_remote_protocol, touch_a1);
    external_control_tick();
    EXPECT_EQ(current_command_line_message().text, "Board test mode.  Touch 0 128 256 (0,0)");
}

// The touch goes to the monitor the setting names, or the one after it with the monitor offset.
TEST_F(SerialDevices, TouchGoesToTheSetMonitorOrTheNextWithTheMonitorOffset) {
    board_test_active = board_test_touch = true;
    set_setup_value(opt_serial_remote_protocol, touch_a1);
    set_setup_value(opt_serial_touch_monitor, 2);   // "Monitor 3"
    // The setting counts from 0, so 2 reports as touch 2, and an offset of 1 makes it 3. The
    // second row also moves x from 128 to 256, because an unchanged position would not be reported
    // at all.
    const struct {
        uint32_t offset;
        std::vector<uint8_t> bytes;
        const char* shown;
    } cases[] = {
        {0, {0x81, 0x01, 0x00, 0x02, 0x00}, "Board test mode.  Touch 2 128 256 (0,0)"},
        {1, {0x81, 0x02, 0x00, 0x02, 0x00}, "Board test mode.  Touch 3 256 256 (0,0)"},
    };
    for (const auto& c : cases) {
        monitor_offset_flag = c.offset;
        clear_command_line_message();
        sends(c.bytes);
        external_control_tick();
        EXPECT_EQ(current_command_line_message().text, c.shown) << c.offset;
    }
    // The offset is a global that TearDown does not reset.
    monitor_offset_flag = 0;
}

TEST_F(SerialDevices, EloPacketsNeedTheirStartAndChecksum) {
    board_test_active = board_test_touch = true;
    set_setup_value(opt_serial_remote_protocol, touch_elo);
    std::vector<uint8_t> bad = elo('T', 0, 300, 400);
    // Byte 9 is the checksum. Everything else matches the packet accepted below, so the checksum
    // alone decides.
    bad[9] ^= 1;
    sends(bad);
    external_control_tick();
    EXPECT_EQ(current_command_line_message().text, "");
    // Two stray bytes before the 'U' must be skipped without losing the packet behind them.
    std::vector<uint8_t> good = {'x', 'y'};
    const std::vector<uint8_t> touch = elo('T', 0, 300, 400);
    good.insert(good.end(), touch.begin(), touch.end());
    sends(good);
    external_control_tick();
    EXPECT_EQ(current_command_line_message().text, "Board test mode.  Touch 0 300 400 (0,0)");
    // Another kind of packet moves nothing.
    clear_command_line_message();
    sends(elo('Q', 0, 1, 1));
    external_control_tick();
    EXPECT_EQ(current_command_line_message().text, "");
    // Twenty packets a pass; the rest wait on the port for the next.
    std::vector<uint8_t> many;
    // Every packet has its own x, so the message tells which one was taken last: 20 after the
    // first tick, 25 after the second.
    for (uint16_t x = 1; x <= 25; ++x) {
        const std::vector<uint8_t> p = elo('T', 0, x, 9);
        many.insert(many.end(), p.begin(), p.end());
    }
    sends(many);
    external_control_tick();
    EXPECT_EQ(current_command_line_message().text, "Board test mode.  Touch 0 20 9 (0,0)");
    external_control_tick();
    EXPECT_EQ(current_command_line_message().text, "Board test mode.  Touch 0 25 9 (0,0)");
}

// Follows one motor through set-up, running, positioning and offline. Channel 1 enables, channel 2
// picks the mode, 3-4 hold the position, 5-6 the divisor and 7-8 the speed, high byte first. Label
// 1 is addressed as ADR=5, four above the motor number.
TEST_F(SerialDevices, MotorHeadsSendEachChangeOnce) {
    set_setup_value(opt_serial_remote_protocol, serial_protocol_uirobot);
    Personality* motor = head_type("UIRobot", "Stepper", 8);
    patch(1, 1, motor, "1");
    patch(20, 2, motor, "13");   // no such motor
    auto levels = [&](uint32_t start, std::vector<uint8_t> v) { std::copy(v.begin(), v.end(), output + start - 1); };
    // Enabled, mode 100 (set up), speed word 0x8000.
    levels(1, {200, 100, 0, 0, 0, 0, 0x80, 0x00});
    // Enabled and in a running mode, so only its label 13 keeps this head silent.
    levels(20, {200, 250, 0, 0, 0, 0, 0x80, 0x00});
    motor_controller_tick();
    EXPECT_EQ(written(), "ADR=5;CUR=40;MCS=1;ADR=5;SPD=2250;");
    output[1] = 250;
    motor_controller_tick();
    EXPECT_EQ(written(), "ADR=5;SPD=2250;STP=50000;ENABLE;");
    // Neither this tick nor the one at mode 245 may send anything; the read after the position
    // change would otherwise show extra commands.
    motor_controller_tick();
    output[1] = 245;   // the same range
    motor_controller_tick();
    // Position 0x0400 over divisor 2.
    levels(3, {0x04, 0x00, 0x00, 0x02});
    // 0x0400 is 1024, and divided by 2 it goes out as POS=512.
    motor_controller_tick();
    EXPECT_EQ(written(), "ADR=5;SPD=2250;POS=512;ENABLE;");
    output[0] = 100;
    motor_controller_tick();
    // A second tick with the head still disabled must not repeat OFFLINE.
    motor_controller_tick();
    EXPECT_EQ(written(), "ADR=5;OFFLINE;");
}

// The label is read as a decimal number: leading digits name the motor, whatever follows them.
TEST_F(SerialDevices, TheMotorNumberIsTheLabelsLeadingNumber) {
    set_setup_value(opt_serial_remote_protocol, serial_protocol_uirobot);
    Personality* motor = head_type("UIRobot", "Stepper", 8);
    uint32_t start = 1;
    // Only "3 left" and "12" name motors, giving addresses 7 and 16. "x3" has no leading digits,
    // and 0 and 13 lie outside the motors 1 to 12. Heads start at 1, 11, 21 and so on, leaving
    // room for their eight channels.
    for (const char* label : {"3 left", "x3", "12", "0", "13"}) {
        patch(start, uint32_t(start / 10 + 1), motor, label);
        const uint8_t v[8] = {200, 100, 0, 0, 0, 0, 0x80, 0};
        std::copy(v, v + 8, output + start - 1);
        start += 10;
    }
    motor_controller_tick();
    EXPECT_EQ(written(), "ADR=7;CUR=40;MCS=1;ADR=7;SPD=2250;ADR=16;CUR=40;MCS=1;ADR=16;SPD=2250;");
}

// Each fader goes out as three bytes: its index, a zero and its level. The first pass sends all
// twenty, 10 to 29, even those at 0, which makes 60 bytes; later passes send only changes.
TEST_F(SerialDevices, WingFadersGoOutOnceEachAndOnChange) {
    set_setup_value(opt_serial_remote_protocol, serial_protocol_halvard_test);
    engine::ControlSurface& surface = engine::control_surface();
    // The control surface is shared by the whole program, so levels left by other code are zeroed
    // first and the ones used here again at the end.
    for (int f = 0; f < 30; ++f) surface.fader_table[f].requested = 0;
    surface.fader_table[12].requested = 300;
    external_control_tick();
    const std::string first = written();
    ASSERT_EQ(first.size(), 60u);
    // Fader 12 is the third message, at offset 6, and its 300 is limited to 255. The explicit
    // length is needed because the string contains a zero byte.
    EXPECT_EQ(first.substr(6, 3), std::string("\x0c\x00\xff", 3));
    external_control_tick();
    surface.fader_table[29].requested = 7;
    surface.fader_table[3].requested = 9;   // a main fader: not sent
    external_control_tick();
    EXPECT_EQ(written(), std::string("\x1d\x00\x07", 3));
    surface.fader_table[12].requested = 0;
    surface.fader_table[29].requested = 0;
    surface.fader_table[3].requested = 0;
}

// The first of the head's channels is a gate: at 255 the next five levels become the panel lamps,
// at 0 the head supplies none.
TEST_F(SerialDevices, TheLampHeadDrivesThePanelLampsWhileItsFirstLevelIsFull) {
    patch(40, 1, head_type("Generic", "CVLAMPS", 10));
    ASSERT_EQ(lamp_control_channel, 40u);
    uint8_t lamps[5] = {};
    update_lamp_head();
    EXPECT_FALSE(lamp_head_levels(lamps));
    const uint8_t levels[10] = {255, 128, 10, 20, 30, 40};
    // Channel 40 is index 39. The last four of the ten levels stay 0 and have no lamp here.
    std::memcpy(output + 39, levels, sizeof levels);
    update_lamp_head();
    ASSERT_TRUE(lamp_head_levels(lamps));
    EXPECT_EQ(std::vector<uint8_t>(lamps, lamps + 5), (std::vector<uint8_t>{128, 10, 20, 30, 40}));
    // Unpatched: the channel is forgotten.
    channel_slot_table[40].personality = nullptr;
    update_lamp_head();
    EXPECT_EQ(lamp_control_channel, 0u);
    EXPECT_FALSE(lamp_head_levels(lamps));
}

// With the serial wand set, the serial-port stage reads the port as the wand: a compact key
// message presses its playback button.
TEST_F(SerialDevices, TheSerialWandIsReadByTheSerialPortStage) {
    // Static because the hook is a lambda without captures and can reach no local variable. It
    // would keep its contents if the test were repeated, hence the clear.
    static std::vector<std::string> pressed;
    pressed.clear();
    set_subsystem_hook(SubsystemHook::press_fader_button, [](const HookArgs& a) {
        pressed.push_back(std::to_string(a.a) + "," + std::to_string(a.b));
        return 1;
    });
    const uint16_t kept = scene_setter_settings.serial_remote_protocol;
    set_setup_value(opt_serial_remote_protocol, serial_wand | serial_wand_compact);
    // The protocol is set in the scene setter settings as well as in the setup values. TearDown
    // resets only the latter, so this copy is restored by hand.
    scene_setter_settings.serial_remote_protocol = serial_wand | serial_wand_compact;
    sends({0x01, 0x05, 0x00});   // key 9 pressed on slot 0: playback 11's pause button
    external_control_tick();
    scene_setter_settings.serial_remote_protocol = kept;
    reset_subsystem_hooks();
    EXPECT_EQ(pressed, (std::vector<std::string>{"11,1"}));
}

}  // namespace
