#include "core/output/ftdi_devices.h"

#include <gtest/gtest.h>

#include "core/input/panel_devices.h"
#include "core/services/data_paths.h"
#include "core/input/subsystem_hooks.h"
#include "core/output/tests/fake_ftdi.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace {

struct FtdiTable : ::testing::Test {
    FakeFtdi fake;
    void SetUp() override {
        ftdi_devices = FtdiDevices{};
        ftdi_end();
        platform::set_ftdi_backend(&fake);
    }
    void TearDown() override {
        platform::set_ftdi_backend(nullptr);
        reset_subsystem_hooks();
    }
};

TEST(FtdiClassification, DescriptionsGiveTheirKinds) {
    const std::pair<const char*, uint16_t> cases[] = {
        {"Corvane Vantel Wing", ftdi_kind_wing},
        {"Corvane Fendral Wing", ftdi_kind_wing},
        {"Corvane Vantel Wing 2", ftdi_kind_compact},   // wing names match whole
        {"Corvane Dual DMX", ftdi_kind_dual_dmx},
        {"Corvane Audio Box", ftdi_kind_audio},
        {"Corvane MIDI", ftdi_kind_midi},
        {"Corvane Other", ftdi_kind_compact},
        {"Keldwyn Lorin Wing Compact", ftdi_kind_compact},
        {"Keldwyn Lorin Wing", ftdi_kind_wing},
        {"DMX USB PRO", ftdi_kind_dmx_interface},
    };
    for (const auto& [description, kind] : cases) EXPECT_EQ(classify_ftdi_device(description), kind) << description;
}

TEST(FtdiStatus, TextsForEveryCode) {
    EXPECT_STREQ(ftdi_status_text(1), " ftdi: Invalid Handle");
    EXPECT_STREQ(ftdi_status_text(18), " ftdi: Other Error");
    EXPECT_STREQ(ftdi_status_text(19), " ftdi: Status Unknown");
    EXPECT_STREQ(ftdi_status_text(-1), " ftdi: Status Unknown");
}

TEST_F(FtdiTable, ListingOpensOursTakesOtherInterfacesOnlyWhenChosenAndKeepsSlots) {
    fake.devices = {device("A1", "Corvane Vantel Wing"), device("B2", "DMX USB PRO")};
    ASSERT_EQ(ftdi_list_devices(false, 5, false), 1);
    EXPECT_EQ(ftdi_devices.open_count, 1u);
    EXPECT_FALSE(fake.devices[1].opened) << "another maker's interface, not chosen for output";
    EXPECT_EQ(ftdi_devices.slots[0].kind, ftdi_kind_wing);
    EXPECT_EQ(ftdi_devices.slots[0].open_tick, 5u);

    ASSERT_EQ(ftdi_list_devices(true, 6, false), 1);
    EXPECT_EQ(ftdi_devices.open_count, 2u);
    EXPECT_EQ(ftdi_devices.slots[1].kind, ftdi_kind_dmx_interface);
    const int opens = fake.opens;
    ASSERT_EQ(ftdi_list_devices(true, 7, false), 1);
    EXPECT_EQ(fake.opens, opens) << "the same devices open nothing new";
    EXPECT_EQ(ftdi_devices.slots[0].open_tick, 5u);

    fake.devices.clear();
    ASSERT_EQ(ftdi_list_devices(true, 8, false), 1);
    EXPECT_EQ(ftdi_devices.open_count, 0u) << "no devices: every slot closed";
}

TEST_F(FtdiTable, AListingRefusesToRunInsideAnotherSequence) {
    fake.devices = {device("A1", "Corvane Vantel Wing")};
    ASSERT_TRUE(ftdi_try_begin());
    EXPECT_FALSE(ftdi_try_begin()) << "test-and-set: a second sequence does not start";
    EXPECT_EQ(ftdi_list_devices(false, 1, false), 1);
    EXPECT_EQ(fake.opens, 0) << "skipped while the flag is held";
    ftdi_end();
    EXPECT_EQ(ftdi_list_devices(false, 1, false), 1);
    EXPECT_EQ(fake.opens, 1);
    EXPECT_TRUE(ftdi_try_begin()) << "the listing gave the flag back";
    ftdi_end();
}

TEST_F(FtdiTable, TwoThreadsNeverHoldTheBusyFlagTogether) {
    std::atomic<int> inside{0}, overlaps{0};
    auto worker = [&] {
        for (int i = 0; i < 20000; ++i) {
            if (!ftdi_try_begin()) continue;
            if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
            inside.fetch_sub(1);
            ftdi_end();
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_EQ(overlaps.load(), 0);
}

TEST_F(FtdiTable, EnttecProSetsUpOnceThenSendsFramedUniverses) {
    fake.devices = {device("E1", "DMX USB PRO")};
    ASSERT_EQ(ftdi_list_devices(true, 1, false), 1);
    uint8_t frame[512];
    for (int i = 0; i < 512; ++i) frame[i] = uint8_t(i);
    EXPECT_EQ(enttec_pro_output(frame, 512, false, true, nullptr), 0) << "not ready";
    ASSERT_EQ(enttec_pro_output(frame, 512, true, true, nullptr), 1);
    ASSERT_EQ(enttec_pro_output(frame, 120, true, true, nullptr), 1);
    auto& d = fake.devices[0];
    EXPECT_EQ(d.line_baud, 500000);
    EXPECT_EQ(d.line_stop, 2);
    ASSERT_EQ(d.writes.size(), 5u);
    EXPECT_EQ(d.writes[0], Bytes{0xe7});
    EXPECT_EQ(d.writes[1], (Bytes{0x7e, 0x03, 0x02, 0x00, 0x00, 0x00, 0xe7}));
    EXPECT_EQ(d.writes[2], (Bytes{0x7e, 0x04, 0x05, 0x00, 0x00, 0x00, 0x78, 0x0a, 0x28, 0xe7}));
    const Bytes& full = d.writes[3];
    ASSERT_EQ(full.size(), 518u);
    EXPECT_EQ(Bytes(full.begin(), full.begin() + 5), (Bytes{0x7e, 0x06, 0x01, 0x02, 0x00}));
    EXPECT_EQ(full[5 + 511], 255);
    EXPECT_EQ(full.back(), 0xe7);
    const Bytes& short_packet = d.writes[4];
    ASSERT_EQ(short_packet.size(), 126u);
    EXPECT_EQ(short_packet[2] | short_packet[3] << 8, 121);
}

TEST_F(FtdiTable, EnttecInputModeCopiesReceivedDmx) {
    fake.devices = {device("E1", "DMX USB PRO")};
    ASSERT_EQ(ftdi_list_devices(true, 1, false), 1);
    char folder[] = "/tmp/cv-enttec-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    set_data_folder(QString::fromUtf8(folder));
    EXPECT_FALSE(enttec_marker_present());
    const std::string marker = std::string(folder) + "/enttec";
    FILE* f = std::fopen(marker.c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
    EXPECT_TRUE(enttec_marker_present()) << "looked up when the widget is set up, not at start-up";
    auto& d = fake.devices[0];
    // Noise, a packet of another label, then a DMX packet: status 0, start code 0, three slots.
    d.incoming = {0x11, 0x7e, 0x09, 0x01, 0x00, 0xaa, 0x7e, 0x05, 0x05, 0x00, 0x00, 0x00, 10, 20, 30, 0xe7};
    uint8_t input[512] = {};
    const uint8_t frame[512] = {};
    ASSERT_EQ(enttec_pro_output(frame, 512, true, true, input), 1);
    EXPECT_EQ(d.writes[1], (Bytes{0x7e, 0x08, 0x01, 0x00, 0x00, 0xe7, 0x00}));
    EXPECT_EQ(input[0], 10);
    EXPECT_EQ(input[2], 30);
    EXPECT_EQ(input[3], 0);
    set_data_folder(QString());
    std::remove(marker.c_str());
    std::remove(folder);
}

TEST_F(FtdiTable, AFailedEnttecWriteClosesTheDeviceForTheNextListing) {
    // The panel code closes a failed device through the hook the console's wiring installs.
    set_subsystem_hook(SubsystemHook::close_usb_device, [](const HookArgs& a) { return ftdi_close_device(a.a); });
    fake.devices = {device("E1", "DMX USB PRO")};
    ASSERT_EQ(ftdi_list_devices(true, 1, false), 1);
    const uint8_t frame[512] = {};
    ASSERT_EQ(enttec_pro_output(frame, 512, true, true, nullptr), 1);
    fake.devices[0].fail_writes = true;
    enttec_pro_output(frame, 512, true, true, nullptr);
    EXPECT_EQ(ftdi_devices.slots[0].handle, nullptr);
    EXPECT_EQ(panel_hardware.rows[0].stats.last_close_reason, close_write_failed) << "the write-failure code";
    EXPECT_EQ(enttec_pro_output(frame, 512, true, true, nullptr), 0);
    fake.devices[0].fail_writes = false;
    ASSERT_EQ(ftdi_list_devices(true, 2, false), 1);
    EXPECT_EQ(enttec_pro_output(frame, 512, true, true, nullptr), 1) << "set up again after the re-open";
}

TEST_F(FtdiTable, UsbdmxSendsThreeBytesPerChannel) {
    fake.devices = {device("U1", "USBDMX")};
    EXPECT_EQ(usbdmx_ftdi_output(nullptr, 512, true), 0) << "no device";
    ASSERT_EQ(ftdi_list_devices(true, 1, false), 1);
    uint8_t frame[512] = {};
    frame[256] = 0x77;
    ASSERT_EQ(usbdmx_ftdi_output(frame, 512, true), 1);
    auto& d = fake.devices[0];
    EXPECT_EQ(d.line_stop, 1);
    ASSERT_EQ(d.writes.size(), 2u);
    EXPECT_EQ(d.writes[0], (Bytes{'&', 'f', 'D', 'O', 0}));
    ASSERT_EQ(d.writes[1].size(), 1536u);
    EXPECT_EQ(Bytes(d.writes[1].begin() + 3 * 256, d.writes[1].begin() + 3 * 257), (Bytes{0x49, 0x00, 0x77}));
    EXPECT_EQ(d.writes[1][3 * 255], 0x48);
}

}  // namespace

#include "core/engine/engine_output.h"
#include "core/output/usb_interface_senders.h"

namespace {

TEST_F(FtdiTable, TheEnttecPlaceSendsTheFirstUniverseWithTheStagesChannelCount) {
    fake.devices = {device("E1", "DMX USB PRO")};
    ASSERT_EQ(ftdi_list_devices(true, 1, false), 1);
    uint8_t output[2 * 512] = {7};
    engine::DmxFrame f{};
    f.output = output;
    f.usb_channels = 120;
    f.usb_enabled = true;
    f.usb_flag = true;
    usb_interface_sender(engine::SenderSlot::ftdi_a)->send(f);
    ASSERT_FALSE(fake.devices[0].writes.empty());
    EXPECT_EQ(fake.devices[0].writes.back().size(), 126u) << "short packets: 120 channels";
    EXPECT_EQ(fake.devices[0].writes.back()[5], 7);
    EXPECT_EQ(usb_interface_sender(engine::SenderSlot::k8062), nullptr) << "Velleman sends nothing";
    EXPECT_EQ(usb_interface_sender(engine::SenderSlot::artnet), nullptr);
}

}  // namespace
