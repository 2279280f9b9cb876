// DMX to the USB modules on fake FTDI devices that record what they are sent.
#include "core/output/wing_dmx.h"

#include <gtest/gtest.h>

#include <vector>

#include <cstdlib>
#include <cstring>

#include "core/engine/engine_command.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_state.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_traffic.h"
#include "core/output/ftdi_wing_io.h"
#include "core/output/universe_settings.h"
#include "core/output/tests/fake_ftdi.h"

namespace {

TEST(SevenBitGroup, TopBitsTravelInTheFirstByte) {
    uint8_t out[5];
    seven_bit_group({0xff, 0x00, 0x80, 0x7f}, out);
    EXPECT_EQ(Bytes(out, out + 5), (Bytes{0x85, 0xff, 0x80, 0x80, 0xff}));
    std::vector<uint8_t> universe(512);
    for (size_t i = 0; i < universe.size(); ++i) universe[i] = uint8_t(i);
    std::vector<uint8_t> chunks(8 * 83);
    ASSERT_EQ(seven_bit_universe(universe.data(), 3, chunks.data()), chunks.size());
    EXPECT_EQ(Bytes(chunks.begin() + 83, chunks.begin() + 86), (Bytes{0x11, 0x83, 0x81})) << "chunk 1 of port 3";
    EXPECT_EQ(chunks[83 + 3 + 1], 0x80 | 64) << "its first channel is 64";
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (i % 83 == 0) continue;   // the command byte
        EXPECT_TRUE(chunks[i] & 0x80) << i;
    }
}

struct ModuleDmx : ::testing::Test {
    FakeFtdi fake;
    std::vector<uint8_t> frame_bytes = std::vector<uint8_t>(2 * 512, 0);
    void SetUp() override {
        ftdi_devices = FtdiDevices{};
        ftdi_wing_io = FtdiWingIo{};
        ftdi_end();
        platform::set_ftdi_backend(&fake);
        fake.devices.push_back(device("M1", "Corvane Dual DMX"));
        ASSERT_EQ(ftdi_list_devices(false, 0, false), 1);
        ASSERT_TRUE(ftdi_devices.slots[0].handle);
        ftdi_first_dmx_write[0] = true;
        frame_bytes[0] = 11;
        frame_bytes[512] = 22;
    }
    void TearDown() override {
        publish_wing_dmx_plan(WingDmxPlan{});
        platform::set_ftdi_backend(nullptr);
    }
    void plan(int ports, bool serial_driver = false) {
        WingDmxPlan p;
        p.modules[0] = {true, 0, ports};
        p.auto_dmx = true;
        p.serial_driver = serial_driver;
        ASSERT_TRUE(publish_wing_dmx_plan(p));
    }
    void pass(uint32_t tick) {
        engine::DmxFrame f{};
        f.output = frame_bytes.data();
        f.universe_count = 2;
        f.tick = tick;
        send_dmx_to_panel_ports(f);
    }
    std::vector<Bytes>& writes() { return fake.devices[0].writes; }
};

TEST_F(ModuleDmx, ATwoPortModuleTakesTheFirstUniversesAfterItsFirstTicks) {
    plan(2);
    pass(5);
    EXPECT_TRUE(writes().empty()) << "nothing in the first 10 ticks after opening";
    pass(20);
    ASSERT_EQ(writes().size(), 3u);
    EXPECT_EQ(writes()[0].size(), 514u);
    EXPECT_EQ(Bytes(writes()[0].begin(), writes()[0].begin() + 3), (Bytes{0x10, 0x80, 11}));
    EXPECT_EQ(writes()[1], (Bytes{0x03, 0xaf, 0xdf})) << "the enable bytes after the first frame";
    EXPECT_EQ(Bytes(writes()[2].begin(), writes()[2].begin() + 3), (Bytes{0x10, 0x81, 22}));
    pass(21);
    EXPECT_EQ(writes().size(), 5u) << "no enable bytes again";
}

// A universe set to a dual device, enabled or not, names the devices: the first universes no longer
// go to the first module by themselves. One set to the main wing names no dual device.
TEST_F(ModuleDmx, AnyNamedUniverseStopsTheAutomaticUniverses) {
    struct Case {
        uint32_t flags;
        bool automatic;
    };
    for (const Case c : {Case{universe_dual_dmx_output, false}, Case{universe_direct_usb_output, false},
                         Case{universe_dual_dmx_output | universe_output_enabled, false},
                         Case{universe_wing_output | universe_output_enabled, true}}) {
        fake.devices[0].writes.clear();
        engine::es.universe_flags[1] = c.flags | 0x4;   // the second module, which is not fitted
        plan(2);
        pass(20);
        EXPECT_EQ(writes().empty(), !c.automatic) << std::hex << c.flags;
    }
    engine::es.universe_flags[1] = 0;
    plan(2);
    pass(20);
    EXPECT_FALSE(writes().empty()) << "no universe named: universes 1 and 2 go out";
}

TEST_F(ModuleDmx, AFourPortModuleTakesSevenBitChunks) {
    plan(4);
    pass(40);
    ASSERT_GE(writes().size(), 1u);
    EXPECT_EQ(writes()[0].size(), 8u * 83u);
    EXPECT_EQ(writes()[0][0], 0x11);
}

TEST_F(ModuleDmx, NothingWithTheSerialDriverOrWhileTheFlagIsTaken) {
    plan(2, true);
    pass(40);
    EXPECT_TRUE(writes().empty());
    plan(2);
    ASSERT_TRUE(ftdi_try_begin());
    pass(40);
    ftdi_end();
    EXPECT_TRUE(writes().empty()) << "the wing I/O holds the device: the pass is skipped";
    ASSERT_TRUE(ftdi_try_begin());
    EXPECT_EQ(ftdi_wing_write(0, reinterpret_cast<const uint8_t*>("\x30"), 1), 0) << "queued";
    ftdi_end();
    pass(40);
    ASSERT_GE(writes().size(), 2u);
    EXPECT_EQ(writes()[0], (Bytes{0x30})) << "queued wing bytes go before the DMX";
}

// The board test captures wing traffic, written and read, while the capture mode has its wing bit;
// the engine's DMX to the same device is not wing traffic.
TEST_F(ModuleDmx, WingBytesBothWaysAreCapturedWithTheWingCaptureBit) {
    struct Case {
        uint32_t debug_options;
        int captured;
    };
    for (const Case c : {Case{debug_capture_usb, 5}, Case{0, 0}}) {
        reset_panel_traffic();
        panel_traffic_ring.capture = true;
        panel_hardware.debug_options = c.debug_options;
        const uint8_t lamp[] = {0x07, 0x82, 0x85};
        EXPECT_EQ(ftdi_wing_write(0, lamp, 3), 1);
        fake.devices[0].incoming = {0x21, 0x81};
        uint8_t in[8];
        EXPECT_EQ(ftdi_wing_read(0, in, sizeof in), 2);
        plan(2);
        pass(40);
        EXPECT_EQ(panel_traffic_ring.write_pos, c.captured) << c.debug_options;
        if (c.captured) {
            EXPECT_EQ(Bytes(panel_traffic_ring.bytes, panel_traffic_ring.bytes + 5), (Bytes{0x07, 0x82, 0x85, 0x21, 0x81}));
        }
    }
    panel_hardware.debug_options = 0;
    reset_panel_traffic();
}

// A frame the module did not take is sent again in the next pass, though the output did not
// change again and its refresh is not due.
TEST_F(ModuleDmx, AFrameThatDidNotGetThroughIsSentAgainInTheNextPass) {
    engine::engine_init();
    engine::EngineCommand settings;
    settings.type = engine::cmd_settings_b;
    settings.args[4] = 166;
    engine::apply_engine_command(settings);   // the engine keeps its copy of the frame last sent
    ASSERT_NE(engine::es.engine_channel_buffers.last_sent, nullptr);
    std::memset(engine::es.engine_channel_buffers.last_sent, 0, 2 * 512);
    std::memset(engine::es.engine_channel_buffers.output, 0, 2 * 512);
    engine::es.engine_channel_buffers.output[0] = 11;   // universe 1 changed
    plan(2);
    fake.devices[0].fail_writes = true;
    std::memset(engine::es.pass_state, 0, sizeof engine::es.pass_state);
    pass(20);
    EXPECT_TRUE(writes().empty());
    fake.devices[0].fail_writes = false;
    std::memset(engine::es.pass_state, 0, sizeof engine::es.pass_state);
    pass(21);
    ASSERT_FALSE(writes().empty()) << "the universe is due again";
    EXPECT_EQ(Bytes(writes()[0].begin(), writes()[0].begin() + 3), (Bytes{0x10, 0x80, 11}));
    // The other tests run without the engine's copy: every universe counts as changed.
    std::free(engine::es.engine_channel_buffers.last_sent);
    engine::es.engine_channel_buffers.last_sent = nullptr;
}

}  // namespace
